#pragma once
// How code below the windows shows a message box: through this interface.
// The main window shows a real box; tests and the command-line tool record
// or print. Titles are the program's own ("Error", "Warning", "Information").
#include <QString>
#include <QList>

namespace orv {

enum class TMessageKind { Error, Warning, Information };

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void ShowMessage(TMessageKind kind, const QString& title, const QString& text) = 0;
};

// Keeps every message; for tests and for callers that report later.
class TRecordingMessageSink : public IMessageSink {
public:
    struct TMessage {
        TMessageKind Kind;
        QString Title;
        QString Text;
    };
    void ShowMessage(TMessageKind kind, const QString& title, const QString& text) override
    {
        Messages.append({kind, title, text});
    }
    QList<TMessage> Messages;
};

} // namespace orv
