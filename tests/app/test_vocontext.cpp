#include "app/VOContext.h"

#include <gtest/gtest.h>

using namespace orv;

namespace {

struct TSub {
    int Start, Stop;
    const char* Text;
};

void Fill(TRangeList& list, std::initializer_list<TSub> subs)
{
    for (const TSub& s : subs) {
        auto r = std::make_unique<TSubtitleRange>();
        r->Start = s.Start;
        r->Stop = s.Stop;
        r->Text = QString::fromUtf8(s.Text);
        list.InsertSorted(std::move(r));
    }
}

} // namespace

TEST(VOContextTest, SpanAndContextsBetweenTheNeighbours)
{
    // Reference lines every second; the subtitles cover some of them.
    TRangeList vo, subs;
    Fill(vo, {{0, 900, "v0"},
                                  {1000, 1900, "v1"},
                                  {2000, 2900, "v2\r\nsecond"},
                                  {3000, 3900, "a|b"},
                                  {4000, 4900, "v4"},
                                  {5000, 5900, "v5"},
                                  {6000, 6900, "v6\r\nend"}});
    Fill(subs, {{1000, 1500, "s0"}, {2950, 3500, "s1"}, {6100, 6200, "s2"}, {8000, 9000, "s3"}});
    struct TCase {
        const char* Name;
        int Index;
        TVOContext Expected;
        const char* Column;
    } cases[] = {
        // A reference line between two subtitles is context to both.
        {"first subtitle: everything before is context", 0, {"v0", "v1", "v2 second"}, "[<<<] v1 [>>>]"},
        // v2 ends at 2900, before s1 starts, and after s0's stop: context; a
        // text's own "|" is a space.
        {"middle", 1, {"v2 second", "a b", "v4 v5"}, "[<<<] a b [>>>]"},
        // CR LF becomes "|" in the span; the column is one line.
        {"after the span up to the next subtitle", 2, {"v4 v5", "v6|end", ""}, "[<<<] v6 end"},
        {"spans no reference line", 3, {}, ""},
        {"outside the list", 4, {}, ""},
        {"negative index", -1, {}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TVOContext got = VOContext(subs, c.Index, vo);
        EXPECT_EQ(got.Before.toStdString(), c.Expected.Before.toStdString());
        EXPECT_EQ(got.Main.toStdString(), c.Expected.Main.toStdString());
        EXPECT_EQ(got.After.toStdString(), c.Expected.After.toStdString());
        EXPECT_EQ(VOColumnText(got).toStdString(), c.Column);
    }
    EXPECT_EQ(VOEditorText(VOContext(subs, 1, vo)), QStringLiteral("v2 second|a b|v4 v5"));
    EXPECT_EQ(VOEditorText(VOContext(subs, 3, vo)), QString());
    EXPECT_TRUE(VOContext(subs, 0, TRangeList()).IsEmpty());
}

TEST(VOContextTest, ContextStopsOnceItPassesTheLimit)
{
    const QByteArray line(40, 'x');
    TRangeList vo;
    for (int i = 0; i < 10; ++i) {
        auto r = std::make_unique<TSubtitleRange>();
        r->Start = i * 1000;
        r->Stop = i * 1000 + 900;
        r->Text = QString::fromLatin1(line) + QString::number(i);
        vo.InsertSorted(std::move(r));
    }
    TRangeList subs;
    Fill(subs, {{5000, 5500, "s"}});
    const TVOContext c = VOContext(subs, 0, vo);
    // Three 41-character lines pass 100: the nearest three, no more.
    EXPECT_EQ(c.Before, QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(line) + u'2', QString::fromLatin1(line) + u'3',
                                                        QString::fromLatin1(line) + u'4'));
    EXPECT_EQ(c.After, QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(line) + u'6', QString::fromLatin1(line) + u'7',
                                                       QString::fromLatin1(line) + u'8'));
}
