#pragma once
// File tests of the project operations. Any thread.
#include <QString>

namespace orv {

// The file opens for reading.
bool FileCanBeOpened(const QString& fileName);
// The file opens for reading, or a file of that name can be created. The
// trial file is created exclusively and only that file is removed again: an
// existing file is never touched.
bool FileNameUsable(const QString& fileName);
// No write permission bit is set (the Windows read-only attribute). Not
// access(W_OK), which succeeds for root whatever the mode.
bool IsReadOnlyFile(const QString& fileName);
// Lower-case extension with the dot ("" when none).
QString LowerExtension(const QString& fileName);
// The name with its extension replaced (ext with its dot).
QString ChangeFileExt(const QString& fileName, const QString& ext);

} // namespace orv
