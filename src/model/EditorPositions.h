#pragma once
// Positions in a text editor against positions in the program's texts.
//
// Program texts separate lines with CR LF (two UTF-16 code units per break);
// a QTextDocument holds one paragraph separator (U+2029) per break. Editor
// positions count the document's units, text positions the CR LF text's,
// both 0-based. Only a CR LF pair differs between the two: a lone CR or LF
// (a text that was never normalised) is one unit in both, as the editor
// turns each of them into one break.
//
// The subtitle editor, the spell checker's marks and find all convert
// through these functions. Plain functions; any thread.
#include <QList>
#include <QString>
#include <QStringView>

namespace orv {

struct TTextSpan {
    int Start = 0;
    int Length = 0;
    bool operator==(const TTextSpan&) const = default;
};

// The break table of one CR LF text, for many conversions over it.
class TEditorPositionMap {
public:
    explicit TEditorPositionMap(QStringView text);

    int TextLength() const { return FTextLength; }
    int EditorLength() const { return FTextLength - static_cast<int>(FPairs.size()); }

    // Clamped into the text. A text position between the CR and the LF of a
    // break maps to the break itself (the editor position before it).
    int ToEditor(int textPos) const;
    // Clamped into the editor's text. An editor position just after a break
    // maps to the text position after its LF.
    int ToText(int editorPos) const;

    // A span's ends are converted one by one, so a span that covers a break
    // grows by one per break in text positions.
    TTextSpan SpanToEditor(TTextSpan textSpan) const;
    TTextSpan SpanToText(TTextSpan editorSpan) const;

private:
    QList<int> FPairs; // text position of the CR of every CR LF pair, ascending
    int FTextLength = 0;
};

int TextPosToEditorPos(QStringView text, int textPos);
int EditorPosToTextPos(QStringView text, int editorPos);

// The editor's raw text (QTextDocument::toRawText: U+2029 between paragraphs,
// U+2028 for Shift+Enter, or LF from plain text) as a program text: every
// paragraph separator, line separator, CR LF, lone CR and lone LF becomes
// CR LF. Everything else, the no-break space U+00A0 included, is kept.
QString EditorTextToCrLf(QStringView editorText);

// A program text as the editor is given it (QTextEdit::setPlainText): one LF
// per break, where a CR LF pair, a lone CR and a lone LF are one break each.
// QTextDocument would make two paragraphs of a CR LF pair.
QString CrLfToEditorText(QStringView text);

} // namespace orv
