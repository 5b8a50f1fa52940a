#pragma once
// Temporary folders for the configuration tests: every test gets its own
// program folder and per-user base, and XDG_DATA_HOME points into it, so the
// real home folder is never touched.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::test {

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline int ModeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

struct TTestDirs {
    QTemporaryDir Root;
    QString App;     // the program folder, with "/"
    QString DataHome; // XDG_DATA_HOME, with "/"
    TTestDirs()
    {
        App = Root.path() + QStringLiteral("/bin/");
        DataHome = Root.path() + QStringLiteral("/xdg/");
        QDir().mkpath(App);
        QDir().mkpath(DataHome);
        ::setenv("XDG_DATA_HOME", QFile::encodeName(DataHome).constData(), 1);
    }
};

// Makes a folder unwritable even for root (chattr +i) or by its mode for
// other users; undone when the guard ends. Ok() is false when neither works.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& path) : FPath(path)
    {
        if (::geteuid() != 0) {
            FOk = ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
            FChmod = true;
        } else {
            FOk = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        }
        FOk = FOk && ::access(QFile::encodeName(path).constData(), W_OK) != 0;
    }
    ~TReadOnlyFolder()
    {
        if (FChmod)
            ::chmod(QFile::encodeName(FPath).constData(), 0755);
        else
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FPath});
    }
    bool Ok() const { return FOk; }

private:
    QString FPath;
    bool FOk = false;
    bool FChmod = false;
};

} // namespace orv::test
