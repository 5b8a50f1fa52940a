#pragma once
// The karaoke tag numbers of a subtitle's text rewritten from its boundaries,
// so that the text and KaraokeTimes agree again after a time change, and the
// boundaries carried along when the subtitle's times change.
#include "model/Range.h"

#include <QList>
#include <QString>
#include <vector>

namespace orv {

// The text with new durations when the subtitle has boundaries and its text
// has exactly one karaoke tag more than boundaries; otherwise the text
// unchanged. Durations are centiseconds rounded halves to even; the running
// time advances by the rounded durations, so errors do not add up.
QString RewriteKaraokeText(const TSubtitleRange& subtitle);

// The boundaries of a range that went from [oldStart, oldStop] to
// [newStart, newStop]: each keeps its place as a share of the duration
// (rounded halves to even), so the syllables keep their proportions, stay in
// order and inside the new range, and the last one ends at the new stop.
// Boundaries outside the old range are first brought into it. A range that
// only moved keeps its syllables' exact lengths.
QList<int> ScaleKaraokeTimes(const QList<int>& times, int oldStart, int oldStop, int newStart, int newStop);

// After the subtitle's times changed from [oldStart, oldStop] to its present
// ones: its boundaries scaled into the new range and its tags rewritten from
// them. True when its boundaries or its text changed.
bool RefitKaraoke(TSubtitleRange& subtitle, int oldStart, int oldStop);

// The boundaries brought into [Start, Stop] (those outside land on the edge
// they passed) and the tags rewritten from them. True when anything changed.
bool ClampKaraoke(TSubtitleRange& subtitle);

// The boundaries of subtitles merged into one, in merge order: each part's
// own, and the start of every part after the first (its first syllable
// begins there; a gap before it lengthens the syllable before). Empty when no
// part has boundaries, or when a part's tags do not match its boundaries
// (one tag more than boundaries), since its syllables are then unknown.
QList<int> MergedKaraokeTimes(const std::vector<const TSubtitleRange*>& parts);

} // namespace orv
