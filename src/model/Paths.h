#pragma once
// Path helpers. Paths are written with "/"; stored paths written on Windows
// ("..\video\a.mkv", "C:\x", "\\server\share") are still understood: "\" is a
// separator in stored paths, and "X:" or "\\" paths are foreign absolute
// paths that are never glued onto a project folder.
#include <QString>

namespace orv {

bool IsAbsolutePath(QStringView path);
QString NormalizePath(QStringView path);
QString ResolvePath(const QString& baseFile, const QString& path);
QString RelativePath(const QString& baseFile, const QString& target);
// When the exact name is missing, a file in the same folder whose name
// differs only in letter case (projects made on Windows); else the input.
QString FindFileIgnoringCase(const QString& path);

// $XDG_DATA_HOME or ~/.local/share, with a trailing "/"; empty if unknown.
QString AppDataFolder();
// The shared temporary folder, with a trailing "/". Callers that build fixed
// names must use a private per-user folder instead (PrivateTempFolder).
QString TempFolder();
// $XDG_RUNTIME_DIR/Orvelle or a per-user folder under the temporary folder,
// created 0700 and checked to be ours and not a symlink; with a trailing "/";
// empty on failure.
QString PrivateTempFolder();

} // namespace orv
