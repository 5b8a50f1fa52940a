#include "scenechange/FrameTimes.h"

#include "model/Rounding.h"

#include <algorithm>
#include <climits>

namespace orv {

namespace {

int ToMs(int64_t us)
{
    return int(std::clamp<int64_t>(RoundHalfEven(double(us) / 1000.0), INT_MIN, INT_MAX));
}

} // namespace

int TFrameTimes::FrameAt(int ms) const
{
    // Frames whose rounded time is ms or earlier: what the program's
    // millisecond times can name.
    const auto it
        = std::upper_bound(TimesUs.begin(), TimesUs.end(), ms, [](int t, int64_t us) { return t < ToMs(us); });
    return int(it - TimesUs.begin()) - 1;
}

int TFrameTimes::FrameMs(int i) const
{
    return ToMs(TimesUs[size_t(i)]);
}

int TFrameTimes::Snap(int ms) const
{
    if (TimesUs.empty())
        return ms;
    const int i = FrameAt(ms);
    return FrameMs(std::max(i, 0));
}

QString TFrameTimes::Timecode(int ms) const
{
    if (TimesUs.empty())
        return QString();
    const int i = std::max(FrameAt(ms), 0);
    const int start = FrameMs(i);
    const int second = start >= 0 ? start / 1000 : 0;
    const int first = FrameAt(second * 1000 - 1) + 1; // the first frame starting in that second
    const int ff = i - first;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'))
        .arg(ff, 2, 10, QLatin1Char('0'));
}

} // namespace orv
