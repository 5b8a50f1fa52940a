#include "formats/SSAParser.h"
#include "formats/SRTParser.h"
#include "formats/SSAStyle.h"
#include "model/Errors.h"
#include "model/ColorFont.h"
#include "model/IntConv.h"
#include "model/TimeFormat.h"
#include <QFile>

namespace orv {

static bool StartsWithCI(QStringView s, QStringView prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

void TScriptInfoParser::ParseLine(QStringView line)
{
    if (line.startsWith(u';') || !line.contains(u':'))
        return;
    FLines.append(line.toString());
}

QString TScriptInfoParser::Value(QStringView name) const
{
    for (const QString& l : FLines) {
        const qsizetype colon = l.indexOf(u':');
        if (QStringView(l).first(colon).compare(name, Qt::CaseInsensitive) == 0)
            return l.sliced(colon + 1);
    }
    return QString();
}

void TFormatedParser::ParseLine(QStringView line)
{
    if (StartsWithCI(line, u"Format:"))
        ParseFormat(line.sliced(7));
    else if (StartsWithCI(line, FRowPrefix))
        ParseRow(line.sliced(FRowPrefix.size()));
}

void TFormatedParser::ParseFormat(QStringView rest)
{
    for (QStringView piece : rest.split(u','))
        FFieldNames.append(TrimControl(piece).toString());
}

void TFormatedParser::ParseRow(QStringView rest)
{
    // The last field takes the rest of the line, so texts keep their commas.
    // Without a Format line every comma splits.
    const qsizetype limit = FFieldNames.isEmpty() ? -1 : FFieldNames.size();
    const size_t first = FValues.size();
    qsizetype pos = 0;
    while (true) {
        if (limit > 0 && qsizetype(FValues.size() - first) == limit - 1) {
            FValues.push_back(TrimControl(rest.sliced(pos)));
            break;
        }
        const qsizetype comma = rest.indexOf(u',', pos);
        if (comma < 0) {
            FValues.push_back(TrimControl(rest.sliced(pos)));
            break;
        }
        FValues.push_back(TrimControl(rest.sliced(pos, comma - pos)));
        pos = comma + 1;
    }
    FRows.push_back(TRow{first, FValues.size() - first});
}

int TFormatedParser::FieldIndex(QStringView name) const
{
    for (qsizetype i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringView TFormatedParser::ValueView(int row, int field) const
{
    if (row < 0 || row >= RowCount() || field < 0)
        return QStringView();
    const TRow& r = FRows[size_t(row)];
    return size_t(field) < r.Count ? FValues[r.First + size_t(field)] : QStringView();
}

QString TFormatedParser::Value(int row, int field) const
{
    return ValueView(row, field).toString();
}

void TMemorizerParser::ParseLine(QStringView line)
{
    // Appending keeps the growth amortised: [Fonts] sections reach megabytes.
    if (FAny)
        FText += u"\r\n";
    FText += line;
    FAny = true;
}

int TSSAParser::Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file.errorString()));
    return LoadFromBytes(bytes);
}

int TSSAParser::LoadFromStream(QIODevice& stream)
{
    return LoadFromBytes(stream.readAll());
}

int TSSAParser::LoadFromBytes(QByteArrayView bytes)
{
    return ParseText(MyTTntStringList::Decode(bytes, true, &FEncoding));
}

int TSSAParser::ParseText(const QString& text)
{
    FText = text;
    QStringView all(FText);
    // Same split as the string list (CR LF, CR, LF, U+2028; NUL ends the
    // text), over views of the decoded text.
    if (qsizetype nul = all.indexOf(QChar(0)); nul >= 0)
        all.truncate(nul);
    // A second byte-order mark (files converted twice) is not text.
    while (all.startsWith(QChar(0xFEFF)))
        all = all.sliced(1);

    TAbstractLineParser* current = &FMemorizer;
    auto handle = [&](QStringView line) {
        if (line.startsWith(u'[')) {
            const QStringView t = TrimControl(line);
            if (t.endsWith(u']')) {
                if (StartsWithCI(t, u"[Script Info]")) {
                    current = &FScriptInfo;
                    FHasKnownSection = true;
                } else if (StartsWithCI(t, u"[v4") && t.endsWith(u"Styles]", Qt::CaseInsensitive)) {
                    current = &FStyles;
                    FStyles.IsV4Plus = StartsWithCI(t, u"[v4+");
                    FHasKnownSection = true;
                } else if (StartsWithCI(t, u"[Events]")) {
                    current = &FDialogues;
                    FHasKnownSection = true;
                } else
                    current = &FMemorizer;
            }
        }
        current->ParseLine(line);
    };

    const QChar* p = all.data();
    const qsizetype n = all.size();
    qsizetype begin = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n' || c == 0x2028) {
            handle(all.sliced(begin, i - begin));
            if (c == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
                ++i;
            begin = i + 1;
        }
    }
    if (begin < n)
        handle(all.sliced(begin));

    FIsASS = TrimControl(FScriptInfo.Value(u"ScriptType")).startsWith(u"v4.00+", Qt::CaseInsensitive)
             || FStyles.IsV4Plus;
    return GetDialogueCount();
}

int TSSAParser::GetStyleInt(int row, QStringView name) const
{
    return StrToIntDef(FStyles.Value(row, name), 0);
}

double TSSAParser::GetStyleFloat(int row, QStringView name) const
{
    double v = 0;
    return SsaTryStrToFloat(FStyles.Value(row, name), v) ? v : 0.0;
}

QString TSSAParser::GetScriptInfoText() const
{
    QString s;
    for (const QString& l : FScriptInfo.Lines()) {
        s += l;
        s += u"\r\n";
    }
    return s;
}

// Fills a style list from the parser's rows: missing fields read 0 or empty,
// ScaleX/ScaleY stay 100 unless named, SSA alignments become numpad ones.
void FillStyleList(const TSSAParser& parser, TSSAStyleList& styles)
{
    const TStyleParser& rows = parser.Styles();
    const int iName = rows.FieldIndex(u"Name"), iFont = rows.FieldIndex(u"Fontname"),
              iSize = rows.FieldIndex(u"Fontsize"), iPrimary = rows.FieldIndex(u"PrimaryColour"),
              iSecondary = rows.FieldIndex(u"SecondaryColour"), iBack = rows.FieldIndex(u"BackColour"),
              iTertiary = rows.FieldIndex(u"TertiaryColour"), iOutlineColour = rows.FieldIndex(u"OutlineColour"),
              iBold = rows.FieldIndex(u"Bold"), iItalic = rows.FieldIndex(u"Italic"),
              iUnderline = rows.FieldIndex(u"Underline"), iStrike = rows.FieldIndex(u"Strikeout"),
              iScaleX = rows.FieldIndex(u"ScaleX"), iScaleY = rows.FieldIndex(u"ScaleY"),
              iSpacing = rows.FieldIndex(u"Spacing"), iAngle = rows.FieldIndex(u"Angle"),
              iBorder = rows.FieldIndex(u"BorderStyle"), iOutline = rows.FieldIndex(u"Outline"),
              iShadow = rows.FieldIndex(u"Shadow"), iAlign = rows.FieldIndex(u"Alignment"),
              iMarginL = rows.FieldIndex(u"MarginL"), iMarginR = rows.FieldIndex(u"MarginR"),
              iMarginV = rows.FieldIndex(u"MarginV"), iAlpha = rows.FieldIndex(u"AlphaLevel"),
              iEncoding = rows.FieldIndex(u"Encoding");
    const int iOutlineFrom = iTertiary >= 0 ? iTertiary : iOutlineColour;
    const bool ass = parser.IsASS();
    for (int r = 0; r < rows.RowCount(); ++r) {
        auto text = [&](int f) { return rows.Value(r, f); };
        auto integer = [&](int f) { return StrToIntDef(rows.ValueView(r, f), 0); };
        auto real = [&](int f) {
            double v = 0;
            return SsaTryStrToFloat(rows.ValueView(r, f), v) ? v : 0.0;
        };
        auto s = std::make_unique<TSSAStyle>();
        s->Name = text(iName);
        s->Fontname = text(iFont);
        s->Fontsize = real(iSize);
        s->PrimaryColour = SsaStringToColor(text(iPrimary));
        s->SecondaryColour = SsaStringToColor(text(iSecondary));
        s->OutlineColour = SsaStringToColor(text(iOutlineFrom));
        s->BackColour = SsaStringToColor(text(iBack));
        s->Bold = integer(iBold);
        s->Italic = integer(iItalic);
        s->Underline = integer(iUnderline);
        s->StrikeOut = integer(iStrike);
        if (iScaleX >= 0)
            s->ScaleX = real(iScaleX);
        if (iScaleY >= 0)
            s->ScaleY = real(iScaleY);
        s->Spacing = real(iSpacing);
        s->Angle = real(iAngle);
        s->BorderStyle = integer(iBorder);
        s->Outline = real(iOutline);
        s->Shadow = real(iShadow);
        s->Alignment = ass ? integer(iAlign) : SSAToASSAlignment(integer(iAlign));
        s->MarginL = integer(iMarginL);
        s->MarginR = integer(iMarginR);
        s->MarginV = integer(iMarginV);
        s->AlphaLevel = integer(iAlpha);
        s->Encoding = integer(iEncoding);
        styles.Add(std::move(s));
    }
    if (styles.Count() == 0)
        styles.AddDefaultStyle();
}

QString SsaFieldToText(QStringView value)
{
    // Only "\N" (case-sensitive) is a line break; "\n" and "\h" stay.
    qsizetype at = value.indexOf(u"\\N");
    if (at < 0)
        return value.toString();
    QString s;
    s.reserve(value.size() + 8);
    qsizetype from = 0;
    for (; at >= 0; at = value.indexOf(u"\\N", from)) {
        s += value.sliced(from, at - from);
        s += u"\r\n";
        from = at + 2;
    }
    s += value.sliced(from);
    return s;
}

namespace {
// Style, layer, margins and actor repeat from row to row: equal values share
// one string instead of allocating their own.
class TSharedValue {
public:
    const QString& Get(QStringView v)
    {
        if (!FValid || v != FLast) {
            FLast = v.toString();
            FValid = true;
        }
        return FLast;
    }

private:
    QString FLast;
    bool FValid = false;
};
} // namespace

void FillSubtitleList(const TSSAParser& parser, const TSubtitleRangeFactory& factory, bool karaoke,
                      TRangeList& list)
{
    const TDialogueParser& rows = parser.Dialogues();
    const int iStart = rows.FieldIndex(u"Start"), iEnd = rows.FieldIndex(u"End"), iText = rows.FieldIndex(u"Text"),
              iLayer = rows.FieldIndex(u"Layer"), iMarked = rows.FieldIndex(u"Marked"),
              iEffect = rows.FieldIndex(u"Effect"), iMarginR = rows.FieldIndex(u"MarginR"),
              iMarginL = rows.FieldIndex(u"MarginL"), iMarginV = rows.FieldIndex(u"MarginV"),
              iStyle = rows.FieldIndex(u"Style"), iName = rows.FieldIndex(u"Name");
    const bool ass = parser.IsASS();
    TSharedValue layer, marked, effect, marginR, marginL, marginV, style, name;
    for (int r = 0; r < rows.RowCount(); ++r) {
        const int start = SsaTimeStringToMs(rows.ValueView(r, iStart));
        const int stop = SsaTimeStringToMs(rows.ValueView(r, iEnd));
        if (start < 0 || stop < 0)
            continue;
        std::unique_ptr<TSubtitleRange> sub = factory.CreateSubtitle(start, stop);
        sub->Text = SsaFieldToText(rows.ValueView(r, iText));
        if (ass)
            sub->Layer = layer.Get(rows.ValueView(r, iLayer));
        else
            sub->Marked = marked.Get(rows.ValueView(r, iMarked));
        // An absent field reads as the empty text, not the range default.
        sub->Effect = effect.Get(rows.ValueView(r, iEffect));
        sub->MarginR = marginR.Get(rows.ValueView(r, iMarginR));
        sub->MarginL = marginL.Get(rows.ValueView(r, iMarginL));
        sub->MarginV = marginV.Get(rows.ValueView(r, iMarginV));
        sub->Style = style.Get(rows.ValueView(r, iStyle));
        sub->Actor = name.Get(rows.ValueView(r, iName));
        if (karaoke)
            sub->UpdateKaraokeFromText(sub->Text);
        list.Append(std::move(sub));
    }
    list.Sort();
}

void FillVOList(const TSSAParser& parser, const TSubtitleRangeFactory& factory, TRangeList& list)
{
    const TDialogueParser& rows = parser.Dialogues();
    const int iStart = rows.FieldIndex(u"Start"), iEnd = rows.FieldIndex(u"End"), iText = rows.FieldIndex(u"Text");
    for (int r = 0; r < rows.RowCount(); ++r) {
        const int start = SsaTimeStringToMs(rows.ValueView(r, iStart));
        const int stop = SsaTimeStringToMs(rows.ValueView(r, iEnd));
        if (start < 0 || stop < 0)
            continue;
        std::unique_ptr<TSubtitleRange> sub = factory.CreateSubtitle(start, stop);
        sub->Text = SsaFieldToText(rows.ValueView(r, iText));
        list.Append(std::move(sub));
    }
    list.Sort();
}

} // namespace orv
