#pragma once
// TCursorManager: a scoped busy pointer. Making one shows the wait pointer,
// destroying it restores the previous one. Loading a project, checking and
// fixing errors, exporting to WAV and extracting audio hold one for their
// whole run. UI thread.
#include <QCursor>

namespace orv {

class TCursorManager {
public:
    explicit TCursorManager(Qt::CursorShape shape = Qt::WaitCursor);
    ~TCursorManager();
    TCursorManager(const TCursorManager&) = delete;
    TCursorManager& operator=(const TCursorManager&) = delete;

private:
    bool FActive;
};

} // namespace orv
