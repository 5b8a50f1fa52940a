#include "model/EditorPositions.h"

#include "TextPrinters.h"

#include <gtest/gtest.h>

using namespace orv;

namespace orv {
inline void PrintTo(const TTextSpan& span, std::ostream* os)
{
    *os << "{" << span.Start << ", " << span.Length << "}";
}
} // namespace orv

namespace {

QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Every text position of the CR LF text, with the editor position it maps to
// and the text position that editor position maps back to.
struct TPosCase {
    const char* Name;
    const char16_t* Text;
    std::vector<int> ToEditor;     // one per text position 0..length
    std::vector<int> EditorToText; // one per editor position 0..editor length
};

TEST(EditorPositions, MapsEveryPositionBothWays)
{
    const TPosCase cases[] = {
        {"no break", u"abc", {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"empty", u"", {0}, {0}},
        // "ab" CR LF "c": the position between CR and LF is the break's.
        {"two lines", u"ab\r\nc", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 4, 5}},
        {"break first", u"\r\nx", {0, 0, 1, 2}, {0, 2, 3}},
        {"final break", u"x\r\n", {0, 1, 1, 2}, {0, 1, 3}},
        {"only a break", u"\r\n", {0, 0, 1}, {0, 2}},
        {"empty middle line", u"a\r\n\r\nb", {0, 1, 1, 2, 2, 3, 4}, {0, 1, 3, 5, 6}},
        // Lone CR and LF are one unit on both sides.
        {"lone breaks", u"a\nb\rc", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"CR CR LF", u"\r\r\n", {0, 1, 1, 2}, {0, 1, 3}},
        {"LF CR", u"\n\r", {0, 1, 2}, {0, 1, 2}},
        {"three lines", u"ab\r\ncd\r\nef", {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8}, {0, 1, 2, 4, 5, 6, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = S(c.Text);
        const TEditorPositionMap map(text);
        ASSERT_EQ(c.ToEditor.size(), static_cast<size_t>(text.size() + 1));
        ASSERT_EQ(c.EditorToText.size(), static_cast<size_t>(map.EditorLength() + 1));
        EXPECT_EQ(map.EditorLength(), CrLfToEditorText(text).size());
        for (int pos = 0; pos <= text.size(); ++pos) {
            SCOPED_TRACE(pos);
            EXPECT_EQ(map.ToEditor(pos), c.ToEditor[pos]);
            EXPECT_EQ(TextPosToEditorPos(text, pos), c.ToEditor[pos]);
        }
        for (int pos = 0; pos <= map.EditorLength(); ++pos) {
            SCOPED_TRACE(pos);
            EXPECT_EQ(map.ToText(pos), c.EditorToText[pos]);
            EXPECT_EQ(EditorPosToTextPos(text, pos), c.EditorToText[pos]);
            // Back and forth lands where it started.
            EXPECT_EQ(map.ToEditor(map.ToText(pos)), pos);
        }
    }
}

TEST(EditorPositions, ClampsOutsidePositions)
{
    const TEditorPositionMap map(u"ab\r\nc");
    EXPECT_EQ(map.ToEditor(-3), 0);
    EXPECT_EQ(map.ToEditor(99), 4);
    EXPECT_EQ(map.ToText(-1), 0);
    EXPECT_EQ(map.ToText(99), 5);
}

TEST(EditorPositions, SpansGrowByOnePerCoveredBreak)
{
    const TEditorPositionMap map(u"ab\r\ncd\r\nef");
    struct TCase {
        TTextSpan Editor;
        TTextSpan Text;
    };
    const TCase cases[] = {
        {{0, 0}, {0, 0}},
        {{1, 3}, {1, 4}},  // "b", break, "c"
        {{2, 1}, {2, 2}},  // the break alone
        {{0, 8}, {0, 10}}, // everything
        {{3, 0}, {4, 0}},  // caret at the start of the second line
        {{4, 2}, {5, 3}},  // "d" and the second break
        {{5, 2}, {6, 3}},  // the second break and "e"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Editor.Start << "," << c.Editor.Length);
        EXPECT_EQ(map.SpanToText(c.Editor), c.Text);
        EXPECT_EQ(map.SpanToEditor(c.Text), c.Editor);
    }
    // A text span that starts inside a break starts at the break.
    EXPECT_EQ(map.SpanToEditor({3, 2}), (TTextSpan{2, 2}));
}

TEST(EditorPositions, EditorTextBecomesCrLf)
{
    struct TCase {
        const char* Name;
        const char16_t* Editor;
        const char16_t* Text;
    };
    const TCase cases[] = {
        {"paragraphs", u"a\u2029b\u2029", u"a\r\nb\r\n"},
        {"line separator", u"a\u2028b", u"a\r\nb"},
        {"plain LF", u"a\nb", u"a\r\nb"},
        {"CR LF stays one break", u"a\r\nb", u"a\r\nb"},
        {"lone CR", u"a\rb", u"a\r\nb"},
        {"empty lines", u"\u2029\u2029", u"\r\n\r\n"},
        {"no-break space kept", u"Oui\u00a0!", u"Oui\u00a0!"},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = EditorTextToCrLf(S(c.Editor));
        EXPECT_EQ(text, S(c.Text));
        // And the editor form of that text has the editor's length.
        EXPECT_EQ(CrLfToEditorText(text).size(), TEditorPositionMap(text).EditorLength());
    }
    EXPECT_EQ(CrLfToEditorText(u"a\r\nb\rc\nd\r\n"), S(u"a\nb\nc\nd\n"));
}

} // namespace
