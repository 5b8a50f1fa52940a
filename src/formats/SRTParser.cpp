#include "formats/SRTParser.h"
#include "model/Errors.h"
#include "model/IntConv.h"
#include "model/TimeFormat.h"
#include <QFile>

namespace orv {

QStringView TrimControlRight(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= 32)
        --n;
    return s.first(n);
}

QStringView TrimControl(QStringView s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= 32)
        ++b;
    return TrimControlRight(s.sliced(b));
}

static bool IsTimingLine(QStringView line, int& start, int& stop)
{
    // Cheap rejection first: most lines are text.
    if (!line.contains(u"-->"))
        return false;
    return ParseSrtTimeLine(line, start, stop);
}

int TSRTParser::Load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file.errorString()));
    return LoadFromBytes(bytes);
}

int TSRTParser::LoadFromStream(QIODevice& stream)
{
    return LoadFromBytes(stream.readAll());
}

int TSRTParser::LoadFromBytes(QByteArrayView bytes)
{
    QString text = MyTTntStringList::Decode(bytes, true, &FEncoding);
    return ParseText(text);
}

int TSRTParser::ParseLines(const QStringList& lines)
{
    std::vector<QStringView> views;
    views.reserve(size_t(lines.size()) + 1);
    for (const QString& l : lines)
        views.push_back(l);
    return Parse(views);
}

int TSRTParser::ParseText(const QString& text)
{
    // Same split as the string list (CR LF, CR, LF, U+2028; NUL ends the
    // text), as views into the decoded text to keep large files cheap.
    QStringView all(text);
    if (qsizetype nul = all.indexOf(QChar(0)); nul >= 0)
        all.truncate(nul);
    std::vector<QStringView> lines;
    lines.reserve(size_t(all.size() / 16) + 1);
    const QChar* p = all.data();
    const qsizetype n = all.size();
    qsizetype begin = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n' || c == 0x2028) {
            lines.push_back(all.sliced(begin, i - begin));
            if (c == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
                ++i;
            begin = i + 1;
        }
    }
    if (begin < n)
        lines.push_back(all.sliced(begin));
    return Parse(lines);
}

int TSRTParser::Parse(const std::vector<QStringView>& input)
{
    FCues.clear();
    FTimesAdjusted = false;
    // The list gets one empty line at its end.
    const size_t count = input.size() + 1;
    auto line = [&](size_t i) { return i < input.size() ? input[i] : QStringView(); };

    size_t i = 0;
    int start = 0, stop = 0;
    while (i < count && !IsTimingLine(line(i), start, stop))
        ++i;
    if (i >= count)
        return 0;
    ++i;

    QString text;
    while (true) {
        text.clear();
        int nextStart = 0, nextStop = 0;
        bool endedOnTiming = false;
        for (; i < count; ++i) {
            QStringView l = line(i);
            if (IsTimingLine(l, nextStart, nextStop)) {
                endedOnTiming = true;
                break;
            }
            text.append(TrimControl(l));
            text.append(u"\r\n");
        }
        text.truncate(TrimControlRight(text).size());
        if (endedOnTiming && stop == nextStart) {
            stop = int(int64_t(stop) - 1 < INT32_MIN ? INT32_MIN : stop - 1);
            FTimesAdjusted = true;
        }
        if (endedOnTiming) {
            // The last line of a cue followed by another cue is the next
            // cue's number when it reads as an integer; a real text line
            // made of a number is removed too (files rely on this rule).
            qsizetype crlf = text.lastIndexOf(u"\r\n");
            if (crlf >= 0) {
                QStringView tail = QStringView(text).sliced(crlf + 2);
                if (StrToIntDef(tail, -1) != -1)
                    text.truncate(crlf);
            }
        }
        FCues.push_back(TSRTSubtitle{start, stop, TrimControl(text).toString()});
        if (!endedOnTiming)
            break;
        start = nextStart;
        stop = nextStop;
        ++i;
    }
    return int(FCues.size());
}

} // namespace orv
