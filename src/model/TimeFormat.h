#pragma once
// Millisecond times and their text forms: SRT "HH:MM:SS,mmm", display
// "HH:MM:SS.mmm", SSA "H:MM:SS.cc" and CUE "MM:SS:FF" (frames of 1/75 s).
// Divisions truncate toward zero; negative times format field by field.
#include <QString>

namespace orv {

QString TimeMsToString(int timeMs, QStringView separator = u".");
QString TimeMsToSsaString(int timeMs);
// The same text as TimeMsToSsaString, written to `out` (room for
// SsaTimeMaxChars characters) without an allocation; returns its length.
constexpr int SsaTimeMaxChars = 32;
int TimeMsToSsaChars(int timeMs, char16_t* out);
// Rounds the whole time to frames, so 994 ms and above carry into the next
// second and no frame 75 is ever written.
QString TimeMsToCueString(int timeMs);

// Each returns -1 on failure. Hour fields of three or more digits are
// accepted (times of 100 h and more round-trip); a one-digit SRT hour is not.
int TimeStringToMs(QStringView text);
int SsaTimeStringToMs(QStringView text);
// The same result as SsaTimeStringToMs, quicker on the "H:MM:SS.CC" layout
// that nearly every file uses.
int SsaTimeStringToMsFast(QStringView text);
bool ParseSrtTimeLine(QStringView line, int& start, int& stop);

} // namespace orv
