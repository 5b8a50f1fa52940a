/*
 * Checks the subtitle editor's text logic on plain values, mostly through tables of input and
 * expected result. The first half picks opening and closing tags by file extension, wraps a
 * selection or a list of rows in them, and strips them again. The second half sends a selection
 * through DictionaryTermsOf and LookupRequests, then compares the encoded addresses, so a change
 * in splitting, letter case or escaping shows up as a differing string. The tests share no mutable
 * state, since AllServices returns a fresh settings value on each call. The PrintTo overloads make
 * GoogleTest failures readable.
 */
#include "app/SubtitleEditorLogic.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace orv;

namespace orv {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TWrapResult. A mismatch then prints as the quoted text followed by start and length, for
// example sel 1+10.
inline void PrintTo(const TWrapResult& r, std::ostream* os)
{
    *os << '"' << r.Text.toStdString() << "\" sel " << r.SelStart << "+" << r.SelLength;
}
inline void PrintTo(const TTagPair& t, std::ostream* os)
{
    *os << '"' << t.Opening.toStdString() << "\" \"" << t.Closing.toStdString() << '"';
}
} // namespace orv

// QString lives in the global namespace, so its overload must be here and not in orv to be found.
// It also serves the elements when a QStringList comparison fails.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST(EditorTags, TagsFollowTheSubtitleFile)
{
    struct TCase {
        TTextTagKind Kind;
        const char* File;
        // An empty optional means that the file type offers no such tag. This differs from a pair
        // with an empty Closing, which is a valid tag that has nothing to close, as with the
        // position tags.
        std::optional<TTagPair> Tags;
    };
    // The mixed-case names A.SRT and a.Ssa require a case-insensitive match of the extension. The
    // last two rows have ".srt" in a directory name, once with each kind of separator, so
    // searching for the last dot without regard to slashes and backslashes would wrongly give
    // tags.
    const TCase cases[] = {
        {TTextTagKind::Italic, "/films/a.srt", TTagPair{"<i>", "</i>"}},
        {TTextTagKind::Italic, "C:\\Films\\A.SRT", TTagPair{"<i>", "</i>"}},
        {TTextTagKind::Bold, "a.ass", TTagPair{"{\\b1}", "{\\b0}"}},
        {TTextTagKind::Underline, "a.Ssa", TTagPair{"{\\u1}", "{\\u0}"}},
        {TTextTagKind::Underline, "a.srt", TTagPair{"<u>", "</u>"}},
        {TTextTagKind::Color, "a.srt", TTagPair{"<font color=\"#FFFFFF\">", "</font>"}},
        {TTextTagKind::Color, "a.ass", TTagPair{"{\\1c&HFFFFFF&}", "{\\1c}"}},
        {TTextTagKind::Size, "a.srt", TTagPair{"<font size=\"16\">", "</font>"}},
        {TTextTagKind::Size, "a.ssa", TTagPair{"{\\fs16}", "{\\fs}"}},
        {TTextTagKind::BottomLeft, "a.srt", TTagPair{"{\\an1}", ""}},
        {TTextTagKind::BottomMiddle, "a.srt", TTagPair{"{\\an2}", ""}},
        {TTextTagKind::BottomRight, "a.srt", TTagPair{"{\\an3}", ""}},
        {TTextTagKind::TopLeft, "a.srt", TTagPair{"{\\an7}", ""}},
        {TTextTagKind::TopMiddle, "a.srt", TTagPair{"{\\an8}", ""}},
        {TTextTagKind::TopRight, "a.srt", TTagPair{"{\\an9}", ""}},
        {TTextTagKind::MiddleRight, "a.srt", TTagPair{"{\\an6}", ""}},
        {TTextTagKind::MiddleLeft, "a.srt", TTagPair{"{\\an4}", ""}},
        {TTextTagKind::MiddleMiddle, "a.srt", TTagPair{"{\\an5}", ""}},
        // Position tags are left out for SSA/ASS, everything for other files.
        {TTextTagKind::TopMiddle, "a.ass", std::nullopt},
        {TTextTagKind::BottomLeft, "a.ssa", std::nullopt},
        {TTextTagKind::Italic, "a.txt", std::nullopt},
        {TTextTagKind::Italic, "", std::nullopt},
        {TTextTagKind::Italic, "/films.srt/a", std::nullopt},
        {TTextTagKind::Italic, "C:\\films.srt\\a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.Kind) << " " << c.File);
        EXPECT_EQ(TagsForKind(c.Kind, QString::fromUtf8(c.File)), c.Tags);
    }
}

TEST(EditorTags, WrapSelectionGivesTextAndSelection)
{
    const TTagPair italic{"<i>", "</i>"};
    const TTagPair top{"{\\an8}", ""};
    struct TCase {
        const char* Name;
        const char* Text;
        // A Length of 0 means a caret. It is a separate case from a selection: at position 0 the
        // whole text is wrapped, elsewhere an empty pair is inserted at the caret.
        int Start, Length;
        TTagPair Tags;
        TWrapResult Result;
    };
    // For a selection the result covers the tags too: 3 characters plus 3 for the opening and 4
    // for the closing tag give length 10. For a caret the new position is the old one plus the
    // opening tag, so 1 becomes 4. Out-of-range input is clamped before this: start 7 in "ab"
    // becomes 2, and the caret ends at 5.
    const TCase cases[] = {
        {"selection wrapped and kept with its tags", "xabcx", 1, 3, italic, {"x<i>abc</i>x", 1, 10}},
        {"caret inside: empty pair, caret between", "xabcx", 1, 0, italic, {"x<i></i>abcx", 4, 0}},
        {"caret at 0: whole text, caret stays", "xabcx", 0, 0, italic, {"<i>xabcx</i>", 0, 0}},
        {"caret at the end", "ab", 2, 0, italic, {"ab<i></i>", 5, 0}},
        {"whole text selected", "ab", 0, 2, italic, {"<i>ab</i>", 0, 9}},
        {"over a line break", "ab\r\ncd", 1, 4, italic, {"a<i>b\r\nc</i>d", 1, 11}},
        {"caret after a break", "ab\r\ncd", 4, 0, italic, {"ab\r\n<i></i>cd", 7, 0}},
        {"position tag alone", "ab", 1, 1, top, {"a{\\an8}b", 1, 7}},
        {"empty text", "", 0, 0, italic, {"<i></i>", 0, 0}},
        {"selection past the end is clamped", "ab", 1, 9, italic, {"a<i>b</i>", 1, 8}},
        {"start past the end is clamped", "ab", 7, 0, italic, {"ab<i></i>", 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WrapSelection(QString::fromUtf8(c.Text), c.Start, c.Length, c.Tags), c.Result);
    }
}

TEST(EditorTags, ListCommandsListOnlyChangedTexts)
{
    // The indexes have gaps on purpose of the check: an edit must carry the index of its row, not
    // its position in the vector. That is why wrapped[1] is expected to name row 3.
    const std::vector<TIndexedText> rows = {{0, "one"}, {3, "<i>two</i>"}, {5, "{\\b1}x{\\b0} y"}};
    const auto wrapped = WrapTexts(rows, {"{\\an8}", ""});
    // The size is asserted, not just expected, because the next check indexes into the vector and
    // would read past its end if an edit were lacking.
    ASSERT_EQ(wrapped.size(), 3u);
    EXPECT_EQ(wrapped[1], (TSubtitleTextEdit{3, "<i>two</i>", "{\\an8}<i>two</i>"}));

    // Italic twice wraps twice: tags already there are not looked for.
    const auto twice = WrapTexts({{1, "<i>a</i>"}}, {"<i>", "</i>"});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].NewText, "<i><i>a</i></i>");

    // Row 0 has no tags and yields no edit, so the first edit belongs to row 3. Both the
    // angle-bracket form and the brace form are removed, whatever file type they come from.
    const auto stripped = StripTagsTexts(rows);
    ASSERT_EQ(stripped.size(), 2u);
    EXPECT_EQ(stripped[0], (TSubtitleTextEdit{3, "<i>two</i>", "two"}));
    EXPECT_EQ(stripped[1], (TSubtitleTextEdit{5, "{\\b1}x{\\b0} y", "x y"}));

    // Nothing to strip: no edit, so no undo step.
    EXPECT_TRUE(StripTagsTexts({{0, "plain"}, {1, ""}}).empty());
    // An empty pair changes nothing either.
    EXPECT_TRUE(WrapTexts(rows, {"", ""}).empty());
}

// ---- look-ups

TOnlineDictionarySettings AllServices()
{
    TOnlineDictionarySettings s;
    s.Enabled = true;
    // The flags are indexed by the integer value of TDictionaryService, as the later tests do with
    // a cast. Adding or reordering a service therefore affects this list as well.
    s.Services = {true, true, true, true, true};
    // The key mixes upper and lower case, which lets the expected addresses show that a term is
    // lowered but the key is left as it is.
    s.WordReferenceKey = "k3y0Z";
    return s;
}

QStringList Addresses(const std::vector<TLookupRequest>& requests)
{
    QStringList out;
    for (const auto& r : requests) {
        // One request may hold several addresses; Word Reference has two, so five requests flatten
        // to six strings. The encoded form is compared because a decoded one could hide whether a
        // slash was escaped.
        for (const auto& url : r.Urls)
            out << QString::fromLatin1(url.toEncoded());
    }
    return out;
}

TEST(EditorLookups, TwoWordsLookUpTheWordAndThePhrase)
{
    const auto terms = DictionaryTermsOf(u"Run Away");
    EXPECT_EQ(terms, (TDictionaryTerms{"Run", "Run Away"}));
    const auto requests = LookupRequests(AllServices(), terms);
    ASSERT_EQ(requests.size(), 5u);
    // Opening order: Word Reference, TheFreeDictionary, WordNet, Urban Dictionary, OneLook.
    EXPECT_EQ(requests[0].Service, TDictionaryService::WordReference);
    EXPECT_EQ(requests[1].Service, TDictionaryService::TheFreeDictionary);
    EXPECT_EQ(requests[2].Service, TDictionaryService::WordNet);
    EXPECT_EQ(requests[3].Service, TDictionaryService::UrbanDictionary);
    EXPECT_EQ(requests[4].Service, TDictionaryService::OneLook);
    // Urban Dictionary alone gets the whole phrase, with its space written as a plus sign; the
    // others get the first word. Addresses use lower case while captions use upper case.
    EXPECT_EQ(Addresses(requests),
              (QStringList{
                  "https://api.wordreference.com/k3y0Z/enit/run",
                  "https://api.wordreference.com/k3y0Z/thesaurus/run",
                  "https://www.thefreedictionary.com/run",
                  "https://wordnetweb.princeton.edu/perl/webwn?s=run&sub=Search+WordNet&o2=&o0=1&o7=&o5=&o1=1&o6=&o4=&o3=&h=",
                  "https://www.urbandictionary.com/define.php?term=run+away",
                  "https://www.onelook.com/?w=run&ls=a",
              }));
    EXPECT_EQ(requests[0].Caption, "Word Reference [ RUN ]");
    EXPECT_EQ(requests[1].Caption, "TheFreeDictionary [ RUN ]");
    EXPECT_EQ(requests[3].Caption, "Urban Dictionary [ RUN AWAY ]");
}

TEST(EditorLookups, TermsCannotChangeTheAddressShape)
{
    TOnlineDictionarySettings s = AllServices();
    struct TCase {
        const char* Selection;
        QStringList Addresses;
    };
    // A term may end up in a path or in a query. Escaping makes "../admin" harmless to the path as
    // "..%2Fadmin", but dots need no escaping, so for ".." the two services with path addresses
    // are left out and the three with query addresses remain. In the last row the word ends at the
    // space, and the literal plus of the phrase becomes %2B so that it differs from a space.
    const TCase cases[] = {
        {"../admin?x=1#top",
         {"https://api.wordreference.com/k3y0Z/enit/..%2Fadmin%3Fx%3D1%23top",
          "https://api.wordreference.com/k3y0Z/thesaurus/..%2Fadmin%3Fx%3D1%23top",
          "https://www.thefreedictionary.com/..%2Fadmin%3Fx%3D1%23top",
          "https://wordnetweb.princeton.edu/perl/webwn?s=..%2Fadmin%3Fx%3D1%23top&sub=Search+WordNet&o2=&o0=1&o7=&o5=&o1=1&o6=&o4=&o3=&h=",
          "https://www.urbandictionary.com/define.php?term=..%2Fadmin%3Fx%3D1%23top",
          "https://www.onelook.com/?w=..%2Fadmin%3Fx%3D1%23top&ls=a"}},
        // Non-ASCII words are UTF-8, not "?"; only A to Z change case.
        {"\xC3\x89T\xC3\x89 a&b",
         {"https://api.wordreference.com/k3y0Z/enit/%C3%89t%C3%89",
          "https://api.wordreference.com/k3y0Z/thesaurus/%C3%89t%C3%89",
          "https://www.thefreedictionary.com/%C3%89t%C3%89",
          "https://wordnetweb.princeton.edu/perl/webwn?s=%C3%89t%C3%89&sub=Search+WordNet&o2=&o0=1&o7=&o5=&o1=1&o6=&o4=&o3=&h=",
          "https://www.urbandictionary.com/define.php?term=%C3%89t%C3%89+a%26b",
          "https://www.onelook.com/?w=%C3%89t%C3%89&ls=a"}},
        // A term of dots never becomes a path segment.
        {"..",
         {"https://wordnetweb.princeton.edu/perl/webwn?s=..&sub=Search+WordNet&o2=&o0=1&o7=&o5=&o1=1&o6=&o4=&o3=&h=",
          "https://www.urbandictionary.com/define.php?term=..",
          "https://www.onelook.com/?w=..&ls=a"}},
        // Characters a partial encoding would leave raw.
        {"a[b]{c}|d^e`~\\ +",
         {"https://api.wordreference.com/k3y0Z/enit/a%5Bb%5D%7Bc%7D%7Cd%5Ee%60~%5C",
          "https://api.wordreference.com/k3y0Z/thesaurus/a%5Bb%5D%7Bc%7D%7Cd%5Ee%60~%5C",
          "https://www.thefreedictionary.com/a%5Bb%5D%7Bc%7D%7Cd%5Ee%60~%5C",
          "https://wordnetweb.princeton.edu/perl/webwn?s=a%5Bb%5D%7Bc%7D%7Cd%5Ee%60~%5C&sub=Search+WordNet&o2=&o0=1&o7=&o5=&o1=1&o6=&o4=&o3=&h=",
          "https://www.urbandictionary.com/define.php?term=a%5Bb%5D%7Bc%7D%7Cd%5Ee%60~%5C+%2B",
          "https://www.onelook.com/?w=a%5Bb%5D%7Bc%7D%7Cd%5Ee%60~%5C&ls=a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Selection);
        const auto requests = LookupRequests(s, DictionaryTermsOf(QString::fromUtf8(c.Selection)));
        EXPECT_EQ(Addresses(requests), c.Addresses);
    }
    // The caption keeps the readable term.
    const auto requests = LookupRequests(s, DictionaryTermsOf(u"a/b"));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Caption, "Word Reference [ A/B ]");
}

TEST(EditorLookups, WhatIsNotLookedUp)
{
    // One letter: nothing.
    EXPECT_TRUE(LookupRequests(AllServices(), DictionaryTermsOf(u"a")).empty());
    // A selection that starts with a space has an empty word.
    EXPECT_TRUE(LookupRequests(AllServices(), DictionaryTermsOf(u" run")).empty());
    // The feature off.
    TOnlineDictionarySettings off = AllServices();
    off.Enabled = false;
    EXPECT_TRUE(LookupRequests(off, DictionaryTermsOf(u"run")).empty());

    // Word Reference needs a key, and sends it over https only.
    TOnlineDictionarySettings wr;
    wr.Enabled = true;
    // Settings start with the services off, so this switches on a single one. The checks below
    // then change one condition at a time: first no key, then a key with an http address, then
    // https.
    wr.Services[static_cast<int>(TDictionaryService::WordReference)] = true;
    EXPECT_TRUE(LookupRequests(wr, DictionaryTermsOf(u"run")).empty());
    wr.WordReferenceKey = "abcde";
    wr.WordReferenceAddress = "http://api.wordreference.com/";
    EXPECT_TRUE(LookupRequests(wr, DictionaryTermsOf(u"run")).empty());
    // This base address lacks the trailing slash that the previous one had, yet the result must
    // still have exactly one slash before the key.
    wr.WordReferenceAddress = "https://api.wordreference.com";
    EXPECT_EQ(Addresses(LookupRequests(wr, DictionaryTermsOf(u"run"))),
              (QStringList{"https://api.wordreference.com/abcde/enit/run",
                           "https://api.wordreference.com/abcde/thesaurus/run"}));
    // A key cannot add path segments either.
    wr.WordReferenceKey = "a/../b";
    // Using value(0) gives an empty string if no request was made, so the comparison fails
    // normally where indexing would go out of range.
    EXPECT_EQ(Addresses(LookupRequests(wr, DictionaryTermsOf(u"run"))).value(0),
              "https://api.wordreference.com/a%2F..%2Fb/enit/run");

    // Only the selected services, and no other address scheme.
    TOnlineDictionarySettings one;
    one.Enabled = true;
    one.Services[static_cast<int>(TDictionaryService::OneLook)] = true;
    EXPECT_EQ(Addresses(LookupRequests(one, DictionaryTermsOf(u"run"))),
              QStringList{"https://www.onelook.com/?w=run&ls=a"});
    one.OneLookAddress = "file:///etc/";
    EXPECT_TRUE(LookupRequests(one, DictionaryTermsOf(u"run")).empty());
}

TEST(EditorLookups, TermsOfASelection)
{
    // Line breaks of a selection over several lines separate words.
    EXPECT_EQ(DictionaryTermsOf(u"run\r\naway"), (TDictionaryTerms{"run", "run  away"}));
    // U+2029 is the paragraph separator that Qt puts between lines in the selected text of a text
    // cursor.
    EXPECT_EQ(DictionaryTermsOf(u"run\u2029away"), (TDictionaryTerms{"run", "run away"}));
    EXPECT_EQ(DictionaryTermsOf(u"solo"), (TDictionaryTerms{"solo", "solo"}));
    // Case changes are limited to ASCII, so the accented letter stays as it is in both directions.
    EXPECT_EQ(LowerAsciiLetters(u"\u00C9A-Z"), QString::fromUtf16(u"\u00C9a-z"));
    EXPECT_EQ(UpperAsciiLetters(u"\u00E9a-z"), QString::fromUtf16(u"\u00E9A-Z"));
}

} // namespace
