#pragma once
// Platform layer: who holds what in the history folder.
// RunLock_unix.cpp (flock) and RunLock_win.cpp (LockFileEx, share modes).
//
// A run's own journal is held by its DurableFile from its creation until it is closed; an undo
// holds the journal of the run it undoes. Retention removes only journals no one holds.

#include "journal/HistoryFolder.h"

#include <QString>
#include <QThread>
#include <functional>

namespace Kronel {

// One change run or undo at a time per user, through a lock file in the history folder: two runs
// must never interleave on the same entries. Given up when the object goes, or with its process.
class RunLock
{
  public:
    explicit RunLock(QString folder = HistoryFolder()) : m_folder(std::move(folder)) {}
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    enum Result
    {
        Taken,
        Busy,       // another run holds it
        Unavailable // the lock file can't be made; ErrorText says why
    };
    // Does not wait.
    Result TryLock();
    // Waits while another run holds it, as long as keepWaiting (asked a few times a second) says so.
    Result Lock(const std::function<bool()>& keepWaiting)
    {
        for (;;) {
            const Result r = TryLock();
            if (r != Busy || !keepWaiting())
                return r;
            QThread::msleep(100);
        }
    }
    void Unlock();
    bool IsLocked() const { return m_handle != -1; }
    QString ErrorText() const { return m_error; }

  private:
    QString m_folder;
    qintptr m_handle = -1;
    QString m_error;
};

// An undo's hold on the journal of the run it undoes, for as long as the object lives.
class JournalHold
{
  public:
    JournalHold() = default;
    ~JournalHold();
    JournalHold(const JournalHold&) = delete;
    JournalHold& operator=(const JournalHold&) = delete;

    enum Result
    {
        Held,
        Written, // its run is still writing it
        Missing  // gone, or removed just before the hold
    };
    Result Hold(const QString& path);
    void Release();

  private:
    qintptr m_handle = -1;
};

// Its run is still going: the journal is held by the run's DurableFile.
bool JournalBeingWritten(const QString& path);
// Removes a journal no one holds; false when it stays.
bool RemoveUnheldJournal(const QString& path);

} // namespace Kronel
