#pragma once
// Undoing one run from its journal, entry by entry.

#include "journal/History.h"

namespace Kronel {

struct UndoOutcome
{
    bool journalMissing = false;    // no such run in the history
    bool targetRunning = false;     // the run still goes: nothing undone
    bool journalDamaged = false;    // read up to its last whole record only
    bool unknownVersion = false;    // written by a newer program: nothing undone
    bool noUndoJournal = false;     // the undo's own journal could not be started: nothing written
    bool undoJournalFailed = false; // stopped because the undo's journal could not be written
    QString journalError;           // why the undo's journal failed
    QString undoRunId;              // the undo's own journal, when it has one
    int restored = 0;               // old stamps put back
    int unchanged = 0;              // still had the old stamps
    int failed = 0;                 // changed since, deleted, or the write failed
    int notReached = 0;             // cancelled before
    int processed = 0;
    bool cancelled = false;
    QList<ChangeFailure> failures; // reason ChangedSince for an entry changed after the run
};

enum class UndoJournal
{
    Required, // no journal, no undo: the caller asks the user first
    Without
};

// Puts back what the run runId wrote, skipping entries changed since. The undo writes its own
// journal (unless Without), so it can be undone in turn. The caller holds the RunLock.
UndoOutcome UndoRun(const QString& runId, UndoJournal journal = UndoJournal::Required,
                    const ChangeProgressFn& progress = {}, const QString& folder = HistoryFolder());

// What an undo tells, in the window and in kronel-cli alike.
QString UndoJournalMissingText();
QString UndoNewerVersionText();
QString UndoJournalDamagedText();
// The undo's own journal could not be written on; it stopped there.
QString UndoJournalStoppedText(const QString& reason, int notReached);

} // namespace Kronel
