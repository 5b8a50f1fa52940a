#include "model/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace orv {

namespace {

QString Describe(const QString& fileName)
{
    return QStringLiteral("\"%1\"").arg(fileName);
}

[[noreturn]] void Fail(const QString& what, const QString& fileName, const QString& reason)
{
    throw TFileError(QStringLiteral("%1 %2: %3").arg(what, Describe(fileName),
                                                   reason.isEmpty() ? QStringLiteral("unknown error") : reason));
}

} // namespace

TAtomicFileWriter::TAtomicFileWriter(const QString& fileName, int permissions)
    : FFileName(fileName), FPermissions(permissions), FFile(std::make_unique<QSaveFile>(fileName))
{
    if (fileName.isEmpty())
        throw TFileError(QStringLiteral("Cannot write a file without a name"));
    // Never fall back to writing the target in place: that is what this
    // class exists to avoid.
    FFile->setDirectWriteFallback(false);
    if (!FFile->open(QIODevice::WriteOnly))
        Fail(QStringLiteral("Cannot create"), fileName, FFile->errorString());
    // Set on the temporary file before any data is in it, so the exact mode
    // holds from the rename on (a file of secrets is never briefly readable
    // by others) and the umask does not apply.
    if (permissions >= 0 && ::fchmod(FFile->handle(), static_cast<mode_t>(permissions & 07777)) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        FFile->cancelWriting();
        Fail(QStringLiteral("Cannot set permissions of"), fileName, reason);
    }
}

TAtomicFileWriter::~TAtomicFileWriter()
{
    if (FFile && !FCommitted)
        FFile->cancelWriting(); // QSaveFile removes the temporary file
}

void TAtomicFileWriter::Write(QByteArrayView bytes)
{
    if (FCommitted)
        throw TFileError(QStringLiteral("Cannot write %1: already committed").arg(Describe(FFileName)));
    if (bytes.isEmpty())
        return;
    const qint64 written = FFile->write(bytes.data(), bytes.size());
    if (written != bytes.size())
        Fail(QStringLiteral("Cannot write"), FFileName, FFile->errorString());
}

QIODevice& TAtomicFileWriter::Device()
{
    return *FFile;
}

void TAtomicFileWriter::Commit()
{
    if (FCommitted)
        return;
    // commit() flushes, fails if any earlier write through Device() failed,
    // and renames over the target; on failure the target is untouched.
    if (!FFile->commit())
        Fail(QStringLiteral("Cannot write"), FFileName, FFile->errorString());
    FCommitted = true;
}

void WriteFileAtomically(const QString& fileName, QByteArrayView bytes, int permissions)
{
    TAtomicFileWriter writer(fileName, permissions);
    writer.Write(bytes);
    writer.Commit();
}

void CopyFileAtomically(const QString& source, const QString& target, int permissions)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot open"), source, in.errorString());
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()
        && QFileInfo::exists(target))
        return; // copying a file onto itself: nothing to do
    TAtomicFileWriter writer(target, permissions);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            Fail(QStringLiteral("Cannot read"), source, in.errorString());
        if (got == 0)
            break;
        writer.Write(QByteArrayView(buffer.constData(), got));
    }
    writer.Commit();
}

} // namespace orv
