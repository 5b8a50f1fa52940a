#include "model/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

inline bool IsSep(QChar c)
{
    return c == u'/' || c == u'\\';
}

inline bool IsDriveLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The part of a path that ".." never climbs above: "/", "\\" (a network
// path), "X:" or "X:/", or nothing for a relative path.
struct TRoot {
    QString Prefix;    // as written in the output
    qsizetype Length;  // characters of the input it covers
};

TRoot RootOf(QStringView path)
{
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\')
        return {QStringLiteral("\\\\"), 2};
    if (path.size() >= 2 && path[1] == u':' && IsDriveLetter(path[0])) {
        if (path.size() >= 3 && IsSep(path[2]))
            return {path.first(2).toString() + u'/', 3};
        return {path.first(2).toString(), 2};
    }
    if (!path.isEmpty() && IsSep(path[0]))
        return {QStringLiteral("/"), 1};
    return {QString(), 0};
}

QList<QStringView> Segments(QStringView path)
{
    QList<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSep(path[i]))
            continue;
        QStringView seg = path.sliced(start, i - start);
        start = i + 1;
        if (seg.isEmpty() || seg == u".")
            continue;
        if (seg == u"..") {
            // A relative path keeps the ".." steps it cannot resolve;
            // NormalizePath drops them above a root.
            if (!out.isEmpty() && out.last() != u"..")
                out.removeLast();
            else
                out.append(seg);
            continue;
        }
        out.append(seg);
    }
    return out;
}

QStringView FolderOf(QStringView file)
{
    for (qsizetype i = file.size() - 1; i >= 0; --i)
        if (IsSep(file[i]))
            return file.first(i + 1);
    return {};
}

bool IsBlank(QStringView s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// An existing directory that is ours, not a symlink, with mode 0700 (fixed
// when it is wider). Created when missing.
bool EnsurePrivateDir(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok)
        return false;
    // The name must still be that directory and not a symlink put in its place.
    struct stat lst;
    return ::lstat(path.constData(), &lst) == 0 && S_ISDIR(lst.st_mode) && lst.st_ino == st.st_ino
           && lst.st_dev == st.st_dev;
}

// The runtime folder is usable only when it is ours and nobody else may
// write into it (someone who can could swap our folder inside it).
bool IsOwnClosedDir(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString WithSlash(QString s)
{
    if (!s.endsWith(u'/'))
        s += u'/';
    return s;
}

} // namespace

bool IsAbsolutePath(QStringView path)
{
    if (path.startsWith(u'/') || path.startsWith(u"\\\\"))
        return true;
    return path.size() >= 2 && path[1] == u':';
}

QString NormalizePath(QStringView path)
{
    TRoot root = RootOf(path);
    QList<QStringView> segs = Segments(path.sliced(root.Length));
    // Above the root of an absolute path there is only the root.
    if (!root.Prefix.isEmpty())
        while (!segs.isEmpty() && segs.first() == u"..")
            segs.removeFirst();
    QString out = root.Prefix;
    for (qsizetype i = 0; i < segs.size(); ++i) {
        if (i > 0)
            out += u'/';
        out += segs[i];
    }
    return out;
}

QString ResolvePath(const QString& baseFile, const QString& path)
{
    if (IsBlank(path))
        return QString();
    if (IsAbsolutePath(path))
        return path;
    QString joined = FolderOf(baseFile).toString() + path;
    return NormalizePath(joined);
}

QString RelativePath(const QString& baseFile, const QString& target)
{
    QString folder = NormalizePath(FolderOf(baseFile));
    QString dest = NormalizePath(target);
    TRoot fr = RootOf(folder), tr = RootOf(dest);
    // Different drives (or a relative side) have no relative path.
    if (fr.Prefix.isEmpty() || tr.Prefix.isEmpty() || fr.Prefix.compare(tr.Prefix, Qt::CaseInsensitive) != 0)
        return target;
    QList<QStringView> a = Segments(QStringView(folder).sliced(fr.Length));
    QList<QStringView> b = Segments(QStringView(dest).sliced(tr.Length));
    // Windows paths compare without case, ours with it.
    Qt::CaseSensitivity cs = fr.Prefix == u"/" ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype common = 0;
    while (common < a.size() && common < b.size() && a[common].compare(b[common], cs) == 0)
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < a.size(); ++i)
        parts.append(QStringLiteral(".."));
    for (qsizetype i = common; i < b.size(); ++i)
        parts.append(b[i].toString());
    if (parts.isEmpty())
        return QStringLiteral(".");
    return parts.join(u'/');
}

QString FindFileIgnoringCase(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    QFileInfo info(path);
    QDir dir = info.dir();
    if (!dir.exists())
        return path;
    const QString name = info.fileName();
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return path;
}

QString AppDataFolder()
{
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (!xdg.isEmpty() && xdg.startsWith(u'/'))
        return WithSlash(xdg);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !home.startsWith(u'/')) {
        const passwd* pw = ::getpwuid(::geteuid());
        if (!pw || !pw->pw_dir || pw->pw_dir[0] != '/')
            return QString();
        home = QString::fromLocal8Bit(pw->pw_dir);
    }
    return WithSlash(home) + QStringLiteral(".local/share/");
}

QString TempFolder()
{
    QString t = QDir::tempPath();
    if (t.isEmpty())
        return QString();
    return WithSlash(t);
}

QString PrivateTempFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith(u'/') && IsOwnClosedDir(QFile::encodeName(runtime))) {
        QString dir = WithSlash(runtime) + QStringLiteral("Orvelle");
        if (EnsurePrivateDir(QFile::encodeName(dir)))
            return dir + u'/';
    }
    QString tmp = QDir::tempPath();
    if (tmp.isEmpty())
        return QString();
    QString dir = WithSlash(tmp) + QStringLiteral("orvelle-") + QString::number(::geteuid());
    if (EnsurePrivateDir(QFile::encodeName(dir)))
        return dir + u'/';
    return QString();
}

} // namespace orv
