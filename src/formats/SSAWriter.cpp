#include "formats/SSAWriter.h"
#include "formats/SRTParser.h"
#include "model/FileVersion.h"
#include "model/TextUtils.h"
#include "model/TimeFormat.h"
#include <QRegularExpression>

namespace orv {

static bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028;
}

QString TextToSsaField(QStringView text)
{
    bool hasBreak = false;
    for (QChar c : text)
        if (IsLineBreak(c.unicode())) {
            hasBreak = true;
            break;
        }
    if (!hasBreak)
        return text.toString();
    QString s;
    s.reserve(text.size() + 8);
    const qsizetype n = text.size();
    qsizetype run = 0; // start of the text since the last break
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!IsLineBreak(c))
            continue;
        s += text.sliced(run, i - run);
        s += u"\\N";
        if (c == u'\r' && i + 1 < n && text[i + 1].unicode() == u'\n')
            ++i;
        run = i + 1;
    }
    s += text.sliced(run);
    return s;
}

// Fields other than the text (style, actor, effect, margins, style and font
// names) cannot hold a line break: it would split the line and lose what
// follows on the next load. They are stored from files without one; a break
// set by a plugin becomes a blank.
static QString OneLineField(const QString& field)
{
    for (QChar c : field)
        if (IsLineBreak(c.unicode())) {
            QString s = field;
            for (QChar& d : s)
                if (IsLineBreak(d.unicode()))
                    d = u' ';
            return s;
        }
    return field;
}

static void Line(QByteArray& out, QByteArrayView ascii)
{
    out.append(ascii);
    out.append("\r\n");
}

static void Line(QByteArray& out, TTextEncoder& encoder, QStringView text)
{
    encoder.Append(out, text);
    out.append("\r\n");
}

static void FormatSsaOrAss(QByteArray& out, const TRangeList& subtitles, const TSSAHeader& header,
                           QStringView previousExtension, const TTranslator& translator, TTextEncoder& encoder,
                           bool ass)
{
    const bool fromSrt = previousExtension == u".srt";
    if (encoder.Utf8())
        out.append("\xEF\xBB\xBF");
    // Non-Latin texts take up to three bytes per character in UTF-8.
    qsizetype estimate = header.KeptExtraSections.size() + 4096;
    for (int i = 0; i < subtitles.Count(); ++i)
        estimate += 80 + subtitles.Subtitle(i)->Text.size() * (encoder.Utf8() ? 3 : 1);
    if (!encoder.Streaming())
        out.reserve(out.size() + estimate);

    Line(out, "[Script Info]");
    TTextEncoder::AppendAscii(out, QStringLiteral("; Written by Orvelle ") + TFileVersion::Program().VersionString());
    out.append("\r\n");
    if (!header.KeptScriptInfo.isEmpty()) {
        static const QRegularExpression scriptType(QStringLiteral("ScriptType: v4\\.00\\+?"));
        QString info = header.KeptScriptInfo;
        info.replace(scriptType, ass ? QStringLiteral("ScriptType: v4.00+") : QStringLiteral("ScriptType: v4.00"));
        Line(out, encoder, TrimControl(info));
    } else {
        Line(out, "Title: <untitled>");
        Line(out, "Original Script: <unknown>");
        Line(out, ass ? "ScriptType: v4.00+" : "ScriptType: v4.00");
        if (header.VideoWidth > 0 && header.VideoHeight > 0) {
            Line(out, QByteArray("PlayResX: ") + QByteArray::number(header.VideoWidth));
            Line(out, QByteArray("PlayResY: ") + QByteArray::number(header.VideoHeight));
        }
        Line(out, "PlayDepth: 0");
        Line(out, "Timer: 100.0");
        if (ass)
            Line(out, "WrapStyle: 0");
    }

    out.append("\r\n");
    if (ass) {
        Line(out, "[v4+ Styles]");
        // Two blanks after "Italic," are what this line has always held.
        Line(out, "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
                  "Bold, Italic,  Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                  "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding");
    } else {
        Line(out, "[v4 Styles]");
        Line(out, "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, BackColour, "
                  "Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, "
                  "Encoding");
    }
    for (int i = 0; i < header.Styles.Count(); ++i) {
        TSSAStyle style = header.Styles.GetStyle(i);
        style.Name = OneLineField(style.Name);
        style.Fontname = OneLineField(style.Fontname);
        Line(out, encoder, ass ? style.ToASSLine() : style.ToSSALine());
    }

    out.append("\r\n");
    Line(out, "[Events]");
    Line(out, ass ? "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"
                  : "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
    // Lines are gathered into blocks before encoding: one conversion per
    // block rather than per line.
    QString block;
    block.reserve(1 << 16);
    for (int i = 0; i < subtitles.Count(); ++i) {
        const TSubtitleRange* s = subtitles.Subtitle(i);
        block += u"Dialogue: ";
        block += OneLineField(ass ? s->Layer : s->Marked);
        block += u',';
        block += TimeMsToSsaString(s->Start);
        block += u',';
        block += TimeMsToSsaString(s->Stop);
        for (const QString* f : {&s->Style, &s->Actor, &s->MarginL, &s->MarginR, &s->MarginV, &s->Effect}) {
            block += u',';
            block += OneLineField(*f);
        }
        block += u',';
        QString text = translator.Translate(s->Text);
        if (fromSrt)
            text = HtmlTagsToSsa(text);
        block += TextToSsaField(text);
        block += u"\r\n";
        if (block.size() >= (1 << 16) - 4096) {
            encoder.Append(out, block);
            block.resize(0);
        }
    }
    encoder.Append(out, block);

    if (!header.KeptExtraSections.isEmpty()) {
        out.append("\r\n");
        Line(out, encoder, TrimControl(header.KeptExtraSections));
    }
}

void FormatSSA(QByteArray& out, const TRangeList& subtitles, const TSSAHeader& header,
               QStringView previousExtension, const TTranslator& translator, TTextEncoder& encoder)
{
    FormatSsaOrAss(out, subtitles, header, previousExtension, translator, encoder, false);
}

void FormatASS(QByteArray& out, const TRangeList& subtitles, const TSSAHeader& header,
               QStringView previousExtension, const TTranslator& translator, TTextEncoder& encoder)
{
    FormatSsaOrAss(out, subtitles, header, previousExtension, translator, encoder, true);
}

} // namespace orv
