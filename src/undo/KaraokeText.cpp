#include "undo/KaraokeText.h"

#include "model/Rounding.h"

#include <QStringList>

namespace orv {

QString RewriteKaraokeText(const TSubtitleRange& subtitle)
{
    if (subtitle.KaraokeTimes.isEmpty())
        return subtitle.Text;
    QStringList pieces;
    QList<int> durations;
    SplitKaraokeTextKeepTags(subtitle.Text, pieces, durations);
    const qsizetype n = subtitle.KaraokeTimes.size();
    if (durations.size() != n + 1)
        return subtitle.Text;
    // A text that ends with a tag has no piece after it to hold its "}".
    if (pieces.size() == n + 1)
        pieces.append(QStringLiteral("}"));
    if (pieces.size() != n + 2)
        return subtitle.Text;
    int64_t t = subtitle.Start;
    QString result = pieces[0];
    for (qsizetype i = 0; i < n; ++i) {
        const int64_t d = RoundHalfEven((double(subtitle.KaraokeTimes[i]) - double(t)) / 10.0);
        t += 10 * d;
        result += QString::number(d) + pieces[i + 1];
    }
    const int64_t last = RoundHalfEven((double(subtitle.Stop) - double(t)) / 10.0);
    result += QString::number(last) + pieces[n + 1];
    return result;
}

} // namespace orv
