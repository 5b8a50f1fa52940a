#pragma once
// The one checked path for writing files: data goes to a temporary file in
// the target's folder, every write is checked, and the file replaces the
// target by rename only when everything was written. On failure the old file
// is untouched and TFileError says why.
#include "model/Errors.h"
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <memory>

namespace orv {

class TAtomicFileWriter {
public:
    // permissions: e.g. 0600 for files that hold settings; -1 keeps the
    // existing file's mode (or the default for new files).
    explicit TAtomicFileWriter(const QString& fileName, int permissions = -1);
    ~TAtomicFileWriter(); // discards the temporary file unless committed

    void Write(QByteArrayView bytes);
    QIODevice& Device();
    void Commit();

private:
    QString FFileName;
    int FPermissions;
    std::unique_ptr<QSaveFile> FFile;
    bool FCommitted = false;
};

void WriteFileAtomically(const QString& fileName, QByteArrayView bytes, int permissions = -1);

// Copies `source` over `target` through a temporary file and rename (an
// existing target is replaced only when the copy is complete).
void CopyFileAtomically(const QString& source, const QString& target, int permissions = -1);

} // namespace orv
