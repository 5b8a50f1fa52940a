#include "model/FileVersion.h"

#include <QFileInfo>

namespace orv {

namespace {

constexpr int KProgramNumbers[4] = {ORV_VERSION_NUMBERS};

// Our own executable, resolved through the kernel so that a symlink or a
// relative argv[0] names it too.
bool IsProgramFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return true;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString file = QFileInfo(fileName).canonicalFilePath();
    return !self.isEmpty() && self == file;
}

} // namespace

TFileVersion::TFileVersion(const QString& fileName)
    : FFileName(fileName)
{
    // Only the program carries version numbers; Linux executables have no
    // version resource.
    if (IsProgramFile(fileName))
        for (int i = 0; i < 4; ++i)
            FNumbers[i] = KProgramNumbers[i];
}

QString TFileVersion::VersionString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(FNumbers[0]).arg(FNumbers[1]).arg(FNumbers[2]).arg(FNumbers[3]);
}

const TFileVersion& TFileVersion::Program()
{
    static const TFileVersion version;
    return version;
}

} // namespace orv
