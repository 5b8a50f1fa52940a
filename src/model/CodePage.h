#pragma once
// The process-wide 8-bit ("ANSI") code page. Linux has no system ANSI page, so
// it is one setting, default windows-1252, limited to single-byte pages
// (windows-125x, ISO-8859-x, KOI8-x, CP437/850...). The tables are built once
// with iconv when the page is set and are then read-only, so conversion is
// the same on every thread. Characters the page lacks become "?". A byte the
// page leaves undefined (0x81 in windows-1252) decodes to the code unit of the
// same value and encodes back to that byte, so it survives a load and a save.
#include <QByteArray>
#include <QString>

namespace orv {

// Selects the page by its iconv name ("CP1252", "windows-1251", "ISO-8859-2").
// Returns false and keeps the current page when the name is unknown or the
// page is not single-byte. Not to be called while other threads convert.
bool SetAnsiCodePage(const QByteArray& iconvName);
QByteArray AnsiCodePage();

QByteArray WideToAnsi(QStringView text);
QString AnsiToWide(QByteArrayView bytes);

// True when every UTF-16 code unit of the text survives a round trip through
// the page (the non-ANSI check of the writers).
bool IsAnsiRepresentable(QStringView text);

} // namespace orv
