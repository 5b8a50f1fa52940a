#include "model/CodePage.h"

#include "TextPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace orv;

namespace {

// Restores windows-1252 whatever a test selected.
class CodePage : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(SetAnsiCodePage("CP1252")); }
};

TEST_F(CodePage, DefaultsToWindows1252)
{
    EXPECT_EQ(AnsiCodePage(), QByteArray("CP1252"));
    EXPECT_EQ(AnsiToWide(QByteArrayView("caf\xe9 \x80\x96\x9f")), QString::fromUtf8("café €–Ÿ"));
    EXPECT_EQ(WideToAnsi(QString::fromUtf8("café €–Ÿ")), QByteArray("caf\xe9 \x80\x96\x9f"));
    EXPECT_EQ(WideToAnsi(QString::fromUtf8("–")), QByteArray("\x96"));
}

TEST_F(CodePage, UndefinedBytesKeepTheirValueAndRoundTrip)
{
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are not defined in windows-1252.
    const QByteArray undefined("\x81\x8d\x8f\x90\x9d");
    QString wide = AnsiToWide(undefined);
    ASSERT_EQ(wide.size(), 5);
    EXPECT_EQ(wide[0].unicode(), 0x81);
    EXPECT_EQ(wide[4].unicode(), 0x9D);
    EXPECT_EQ(WideToAnsi(wide), undefined);

    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    QString allWide = AnsiToWide(all);
    EXPECT_EQ(allWide.size(), 256);
    EXPECT_EQ(WideToAnsi(allWide), all);
    EXPECT_TRUE(IsAnsiRepresentable(allWide));
}

TEST_F(CodePage, MissingCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(WideToAnsi(QString::fromUtf8("мир ok")), QByteArray("??? ok"));
    // A character outside the BMP is one character: one "?".
    EXPECT_EQ(WideToAnsi(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
    // U+0080 is a C1 control that windows-1252 lacks (0x80 is the euro sign).
    EXPECT_EQ(WideToAnsi(QString(QChar(0x80))), QByteArray("?"));
    EXPECT_FALSE(IsAnsiRepresentable(QString::fromUtf8("мир")));
    EXPECT_FALSE(IsAnsiRepresentable(QString(QChar(0x80))));
    EXPECT_TRUE(IsAnsiRepresentable(QString::fromUtf8("Ærø €")));
    EXPECT_TRUE(IsAnsiRepresentable(u""));
}

TEST_F(CodePage, SwitchesPages)
{
    ASSERT_TRUE(SetAnsiCodePage("windows-1251"));
    EXPECT_EQ(AnsiCodePage(), QByteArray("windows-1251"));
    EXPECT_EQ(AnsiToWide(QByteArrayView("\xec\xe8\xf0")), QString::fromUtf8("мир"));
    EXPECT_EQ(WideToAnsi(QString::fromUtf8("мир é")), QByteArray("\xec\xe8\xf0 ?"));
    EXPECT_TRUE(IsAnsiRepresentable(QString::fromUtf8("мир")));
    EXPECT_FALSE(IsAnsiRepresentable(QString::fromUtf8("é")));

    ASSERT_TRUE(SetAnsiCodePage("ISO-8859-2"));
    EXPECT_EQ(AnsiToWide(QByteArrayView("\xb1")), QString::fromUtf8("ą"));
}

TEST_F(CodePage, RefusesUnknownAndMultiBytePages)
{
    for (const char* name : {"", "no-such-page", "UTF-8", "UTF-16", "UTF-16LE", "SHIFT_JIS", "GB18030",
                             "UTF-7", "EBCDIC-US"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SetAnsiCodePage(name));
        EXPECT_EQ(AnsiCodePage(), QByteArray("CP1252"));
    }
    EXPECT_EQ(AnsiToWide(QByteArrayView("\x80")), QString::fromUtf8("€"));
}

TEST_F(CodePage, ConvertsOnManyThreads)
{
    const QString text = QString::fromUtf8("Ça va? €5 – мир");
    const QByteArray expected("\xc7" "a va? \x80" "5 \x96 ???");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (WideToAnsi(text) != expected || AnsiToWide(expected).size() != expected.size())
                    ++failures;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
