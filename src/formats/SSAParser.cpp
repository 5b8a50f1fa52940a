#include "formats/SSAParser.h"
#include "formats/SRTParser.h"
#include "formats/SSAStyle.h"
#include "model/Errors.h"
#include "model/IntConv.h"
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
    QStringList row;
    row.reserve(limit > 0 ? limit : 10);
    qsizetype pos = 0;
    while (true) {
        if (limit > 0 && row.size() == limit - 1) {
            row.append(TrimControl(rest.sliced(pos)).toString());
            break;
        }
        const qsizetype comma = rest.indexOf(u',', pos);
        if (comma < 0) {
            row.append(TrimControl(rest.sliced(pos)).toString());
            break;
        }
        row.append(TrimControl(rest.sliced(pos, comma - pos)).toString());
        pos = comma + 1;
    }
    FRows.push_back(std::move(row));
}

int TFormatedParser::FieldIndex(QStringView name) const
{
    for (qsizetype i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TFormatedParser::Value(int row, int field) const
{
    if (row < 0 || row >= RowCount() || field < 0)
        return QString();
    const QStringList& r = FRows[size_t(row)];
    return field < r.size() ? r[field] : QString();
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
    const QString text = MyTTntStringList::Decode(bytes, true, &FEncoding);
    return ParseText(text);
}

int TSSAParser::ParseText(QStringView all)
{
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

} // namespace orv
