#pragma once
// TMultiReadSingleWrite: a multiple-reader single-writer lock whose writer
// may take the writer side again on its own thread and may also take the
// reader side under it. The process has one, SubtitleListLock(), guarding the
// subtitle list, the subtitles' contents and the project's file names: the
// UI thread writes, web workers read. Held only through the guards below.
// A waiting writer keeps new readers out (no writer starvation), except that
// a thread already reading may read again. A thread that reads without being
// the writer cannot upgrade: BeginWrite throws std::logic_error there rather
// than deadlock.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orv {

class TMultiReadSingleWrite {
public:
    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();
    // True while the calling thread holds the writer side.
    bool IsWriter() const;
    // Threads blocked in BeginWrite (diagnostics and tests).
    int WaitingWriters() const;

private:
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    // guarded by FMutex
    int FReaders = 0;
    int FWriterDepth = 0;
    int FWriterReads = 0;
    int FWaitingWriters = 0;
    std::thread::id FWriter;
};

TMultiReadSingleWrite& SubtitleListLock();

class TReadGuard {
public:
    explicit TReadGuard(TMultiReadSingleWrite& lock = SubtitleListLock()) : FLock(lock) { FLock.BeginRead(); }
    ~TReadGuard() { FLock.EndRead(); }
    TReadGuard(const TReadGuard&) = delete;
    TReadGuard& operator=(const TReadGuard&) = delete;

private:
    TMultiReadSingleWrite& FLock;
};

class TWriteGuard {
public:
    explicit TWriteGuard(TMultiReadSingleWrite& lock = SubtitleListLock()) : FLock(lock) { FLock.BeginWrite(); }
    ~TWriteGuard() { FLock.EndWrite(); }
    TWriteGuard(const TWriteGuard&) = delete;
    TWriteGuard& operator=(const TWriteGuard&) = delete;

private:
    TMultiReadSingleWrite& FLock;
};

} // namespace orv
