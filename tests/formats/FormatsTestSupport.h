#pragma once
// Small helpers the subtitle-file tests share: whole-file reads and writes,
// readable QString failures, and a document with both lists and a recording
// message sink.
#include "formats/SubtitleFiles.h"
#include "model/Messages.h"
#include "model/RangeList.h"
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace orv::test {

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The two lists and the file entry points over them, as the main window has.
struct TTestDocument {
    TRangeList Subs, VO;
    TSubtitleRangeFactory Factory;
    TRecordingMessageSink Messages;
    TSubtitleFiles Files{Subs, VO, Factory, Messages};

    TSubtitleRange& Add(int start, int stop, const QString& text)
    {
        auto s = Factory.CreateSubtitle(start, stop);
        s->Text = text;
        TSubtitleRange& ref = *s;
        Subs.InsertSorted(std::move(s));
        return ref;
    }
};

} // namespace orv::test
