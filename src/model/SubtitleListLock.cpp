#include "model/SubtitleListLock.h"

#include <stdexcept>
#include <unordered_map>

namespace orv {

// Rules (beyond "many readers or one writer"):
// - The writer thread may call BeginWrite again (counted) and BeginRead under
//   its write (counted apart, never waits).
// - A waiting writer keeps new readers out, so readers cannot starve it; but a
//   thread that already holds a read lock gets further read locks at once, or
//   it would wait for a writer that waits for it.
// - A thread that holds a read lock and is not the writer must not ask for the
//   writer side: that can never be granted (it would wait for itself), so
//   BeginWrite throws std::logic_error instead of deadlocking.
// - When the writer ends its last write while still holding reads taken under
//   it, those become ordinary reads and are released by EndRead as usual.

namespace {

// Read locks held by the calling thread, per lock object.
thread_local std::unordered_map<const TMultiReadSingleWrite*, int> tReadsHeld;

int& ReadsHeld(const TMultiReadSingleWrite* lock)
{
    return tReadsHeld[lock];
}

void ForgetIfZero(const TMultiReadSingleWrite* lock)
{
    auto it = tReadsHeld.find(lock);
    if (it != tReadsHeld.end() && it->second <= 0)
        tReadsHeld.erase(it);
}

} // namespace

void TMultiReadSingleWrite::BeginRead()
{
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(FMutex);
    int& held = ReadsHeld(this);
    if (FWriterDepth > 0 && FWriter == me) {
        ++FWriterReads;
        ++held;
        return;
    }
    // A thread that already reads cannot face an active writer (the writer
    // waits for all readers), so it passes even a waiting one.
    if (held == 0)
        FChanged.wait(lock, [&] { return FWriterDepth == 0 && FWaitingWriters == 0; });
    ++FReaders;
    ++held;
}

void TMultiReadSingleWrite::EndRead()
{
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(FMutex);
    auto it = tReadsHeld.find(this);
    if (it == tReadsHeld.end() || it->second <= 0)
        return; // unbalanced call: nothing of this thread's to release
    --it->second;
    if (FWriterDepth > 0 && FWriter == me && FWriterReads > 0) {
        --FWriterReads;
    } else if (FReaders > 0) {
        --FReaders;
        if (FReaders == 0)
            FChanged.notify_all();
    }
    ForgetIfZero(this);
}

void TMultiReadSingleWrite::BeginWrite()
{
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(FMutex);
    if (FWriterDepth > 0 && FWriter == me) {
        ++FWriterDepth;
        return;
    }
    auto it = tReadsHeld.find(this);
    if (it != tReadsHeld.end() && it->second > 0)
        throw std::logic_error("BeginWrite while this thread holds the read side of the same lock");
    ++FWaitingWriters;
    FChanged.wait(lock, [&] { return FReaders == 0 && FWriterDepth == 0; });
    --FWaitingWriters;
    FWriter = me;
    FWriterDepth = 1;
}

void TMultiReadSingleWrite::EndWrite()
{
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(FMutex);
    if (FWriterDepth == 0 || FWriter != me)
        return; // unbalanced call or not ours
    if (--FWriterDepth > 0)
        return;
    FReaders += FWriterReads;
    FWriterReads = 0;
    FWriter = std::thread::id();
    FChanged.notify_all();
}

bool TMultiReadSingleWrite::IsWriter() const
{
    std::lock_guard lock(FMutex);
    return FWriterDepth > 0 && FWriter == std::this_thread::get_id();
}

int TMultiReadSingleWrite::WaitingWriters() const
{
    std::lock_guard lock(FMutex);
    return FWaitingWriters;
}

TMultiReadSingleWrite& SubtitleListLock()
{
    static TMultiReadSingleWrite lock;
    return lock;
}

} // namespace orv
