#pragma once
// The karaoke tag numbers of a subtitle's text rewritten from its boundaries,
// so that the text and KaraokeTimes agree again after a time change.
#include "model/Range.h"

#include <QString>

namespace orv {

// The text with new durations when the subtitle has boundaries and its text
// has exactly one karaoke tag more than boundaries; otherwise the text
// unchanged. Durations are centiseconds rounded halves to even; the running
// time advances by the rounded durations, so errors do not add up.
QString RewriteKaraokeText(const TSubtitleRange& subtitle);

} // namespace orv
