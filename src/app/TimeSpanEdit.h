#pragma once
// The selection and view boxes of the main window: a time typed into the
// start, stop or length box of a span, and the span that results. Plain
// functions; any thread.
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>

namespace orv {

enum class TSpanBox { Start, Stop, Length };

// A typed time: the display form "HH:MM:SS.mmm" and what the subtitle
// readers also take ("H:M:S", "," for ".", a short fraction). Nothing for a
// text that is no time, or a negative one.
std::optional<int> TypedTime(QStringView text);

// The span [start, stop] after `text` was typed into `box`: a new start
// keeps the stop, or the length when it would pass the stop; a new stop
// keeps the start, or the length when it would come before it; a new
// length keeps the start. Nothing when the text is no time or the span
// would not change.
std::optional<std::pair<int, int>> TypedSpan(TSpanBox box, QStringView text, int start, int stop);

// How time boxes show and read times besides the display form: with
// "Times as frames", frame timecodes. An empty member leaves that part to
// the display form; a text the reader refuses is read in the display form.
struct TTimeFormat {
    std::function<QString(int ms)> Show;
    std::function<QString(int start, int stop)> ShowLength;
    std::function<std::optional<int>(QStringView text)> Read;
    // A typed length: the stop it gives after `start`.
    std::function<std::optional<int>(QStringView text, int start)> ReadLength;
    // A text in the format's own form (a timecode): what Read or
    // ReadLength refuse of it is refused, not read in the display form,
    // which may take it for another time.
    std::function<bool(QStringView text)> Owns;

    QString ShowTime(int ms) const;
    QString ShowSpanLength(int start, int stop) const;
};

// TypedSpan with the times read in `format` as well.
std::optional<std::pair<int, int>> TypedSpan(
    TSpanBox box, QStringView text, int start, int stop, const TTimeFormat& format);

} // namespace orv
