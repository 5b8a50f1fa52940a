#pragma once
// TFileVersion: the program's version string "%d.%d.%d.%d". The numbers are
// build-time constants (the project version); any other file gives "0.0.0.0".
// An empty file name stands for the program itself. Immutable once made, so
// Program() may be read from any thread (the web workers show it).
#include <QString>

namespace orv {

class TFileVersion {
public:
    explicit TFileVersion(const QString& fileName = QString());
    int Major() const { return FNumbers[0]; }
    int Minor() const { return FNumbers[1]; }
    int Release() const { return FNumbers[2]; }
    int Build() const { return FNumbers[3]; }
    QString VersionString() const;

    // The version of this program.
    static const TFileVersion& Program();

private:
    QString FFileName;
    int FNumbers[4] = {0, 0, 0, 0};
};

} // namespace orv
