#pragma once
// The subtitle text editor's decisions, as plain functions over values: which
// tags a style or position command inserts, the text and selection after a
// tag command, the texts the list commands ("Strip tags", tags on selected
// rows) produce, and the online dictionary look-ups of the reference editor.
// Positions and lengths count UTF-16 code units of CR LF texts. No widgets;
// any thread.
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

namespace orv {

class TConfigObject;

// The "QuickStyle" commands, numbered as ApplyTextTag's kinds.
enum class TTextTagKind : int {
    Italic = 0,
    Bold = 1,
    Underline = 2,
    Color = 3,
    Size = 4,
    BottomLeft = 5,
    BottomMiddle = 6,
    BottomRight = 7,
    TopLeft = 8,
    TopMiddle = 9,
    TopRight = 10,
    MiddleRight = 11,
    MiddleLeft = 12,
    MiddleMiddle = 13,
};

struct TTagPair {
    QString Opening;
    QString Closing; // empty for the position tags
    bool operator==(const TTagPair&) const = default;
};

// The tags of a command for the project's subtitle file, by its lower-cased
// extension: none for a file that is neither ".srt", ".ssa" nor ".ass", and
// none for the position commands on ".ssa"/".ass" (SSA numbers its legacy
// alignment tags differently from ASS; those commands leave such texts alone).
std::optional<TTagPair> TagsForKind(TTextTagKind kind, QStringView subtitlesFile);

struct TWrapResult {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
    bool operator==(const TWrapResult&) const = default;
};

// WrapEditorSelection's text and selection. A selection wraps its text and
// stays on tags and text; a caret inside the text gets both tags with the
// caret between them; a caret at 0 wraps the whole text and stays at 0. The
// selection is clamped into the text first.
TWrapResult WrapSelection(QStringView text, int selStart, int selLength, const TTagPair& tags);

// One subtitle a list command changes: its position, text before and after.
struct TSubtitleTextEdit {
    int Index = -1;
    QString OldText;
    QString NewText;
    bool operator==(const TSubtitleTextEdit&) const = default;
};

struct TIndexedText {
    int Index = -1;
    QString Text;
};

// WrapSelectedSubtitles: tags around each text, in row order. Tags already
// present are not looked for (italic twice wraps twice). Only texts that
// change are listed; an empty result means no undo step.
std::vector<TSubtitleTextEdit> WrapTexts(const std::vector<TIndexedText>& rows, const TTagPair& tags);
// "Strip tags": every "{\...}" and "<...>" block removed; texts without tags
// are not listed.
std::vector<TSubtitleTextEdit> StripTagsTexts(const std::vector<TIndexedText>& rows);

// ---- Online dictionary look-ups from the reference editor

// In the settings' order: OnLineSearchDict1 ... OnLineSearchDict5.
enum class TDictionaryService : int {
    WordReference = 0,
    WordNet = 1,
    UrbanDictionary = 2,
    OneLook = 3,
    TheFreeDictionary = 4,
};

struct TOnlineDictionarySettings {
    bool Enabled = false;                  // DictionaryOnLineEnabled
    std::array<bool, 5> Services = {};    // OnLineSearchDict1..5
    // The Word Reference access key travels in the address's path: empty
    // (the default) skips the service, and it is sent over https only.
    // Never logged.
    QString WordReferenceKey;
    QString WordReferenceAddress = QStringLiteral("https://api.wordreference.com/");
    QString TheFreeDictionaryAddress = QStringLiteral("https://www.thefreedictionary.com/");
    QString WordNetAddress = QStringLiteral("https://wordnetweb.princeton.edu/perl/webwn");
    QString UrbanDictionaryAddress = QStringLiteral("https://www.urbandictionary.com/define.php");
    QString OneLookAddress = QStringLiteral("https://www.onelook.com/");

    // Enabled and the five service switches from the configuration; the key
    // and the addresses keep their values.
    void ReadFrom(const TConfigObject& config);
};

// DictionaryPhrase: the selection with its line breaks as spaces;
// DictionaryWord: the phrase up to its first space.
struct TDictionaryTerms {
    QString Word;
    QString Phrase;
    bool operator==(const TDictionaryTerms&) const = default;
};
TDictionaryTerms DictionaryTermsOf(QStringView selection);

struct TLookupRequest {
    TDictionaryService Service = TDictionaryService::WordReference;
    QList<QUrl> Urls; // Word Reference: dictionary, then thesaurus
    QString Caption;  // label, the readable term in upper case, " ]"
};

// The pages to open, in the order Word Reference, TheFreeDictionary, WordNet,
// Urban Dictionary, OneLook; nothing when the feature is off or the word has
// fewer than two characters. Terms are percent-encoded UTF-8 (a path segment
// or a query value), so no "/", "?", "&" or "#" of the term changes the
// address's shape; a term that is all dots is never put into a path.
std::vector<TLookupRequest> LookupRequests(const TOnlineDictionarySettings& settings,
                                           const TDictionaryTerms& terms);

// Case changes of the look-ups touch A to Z only.
QString LowerAsciiLetters(QStringView text);
QString UpperAsciiLetters(QStringView text);

} // namespace orv
