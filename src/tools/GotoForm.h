#pragma once
// TGotoForm: the modal "Go to" dialog: a subtitle number or a time. Typing
// in a box selects its choice; Enter means "Go", Escape cancels. Created
// for one use by the tool controller, which acts on the answer
// (TFindReplace::GotoLineIndex / GotoTimeIndex). UI thread.
#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace orv {

class TGotoForm : public QDialog {
    Q_OBJECT
public:
    explicit TGotoForm(QWidget* parent = nullptr);

    bool GotoLine() const;
    QString LineText() const;
    // "HH:MM:SS.mmm" as typed ("HH:MM:SS:FF" after UseFrameTimecode); a box
    // not filled in reads as no time.
    QString TimeText() const;
    // The time box takes a frame timecode instead of milliseconds.
    void UseFrameTimecode();

    QLineEdit& LineBox() { return *FLine; }
    QLineEdit& TimeBox() { return *FTime; }

private:
    QRadioButton* FGotoLine;
    QRadioButton* FGotoTime;
    QLineEdit* FLine;
    QLineEdit* FTime;
};

} // namespace orv
