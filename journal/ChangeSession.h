#pragma once
// One change run from start to end, the same for the window and kronel-cli: the walk into the
// selected folders, the run lock, the journal, the run, and the texts that tell what happened.
// The caller keeps its own way of showing them (a dialog, the terminal).

#include "filetime/ChangeRun.h"
#include "filetime/FolderWalk.h"
#include "filetime/PathList.h"
#include "journal/JournalWriter.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace Kronel {

// What a take run leaves alone (LeftOutOfTake), taken out of its paths before it starts.
struct LeftOutCounts
{
    int companions = 0;
    int folders = 0;
    int files = 0;
    bool any() const { return companions > 0 || folders > 0 || files > 0; }
};

// The run lock and the journal are held until the session goes.
class ChangeSession
{
  public:
    enum class Told
    {
        OtherRun,      // another change or undo holds the lock: nothing was changed
        JournalStopped // the journal could not be written on; the run stopped
    };

    // How the session talks to its caller. Any of them may be left empty: no progress is shown,
    // nothing is told, and a run whose journal can't be written, or that would cost another run its
    // undo, does not go on.
    struct Hooks
    {
        WalkProgressFn walkProgress;                                  // (found) -> keep going
        ChangeProgressFn runProgress;                                 // (done, total) -> keep going
        std::function<bool(const QString& reason)> changeWithoutUndo; // the journal can't be written
        // The new run's journal would take runs that can still be undone out of the history; true
        // goes on all the same. message names them.
        std::function<bool(const QString& message)> giveUpUndo;
        std::function<void(Told what, const QString& message)> told;
        // Set: takes the run lock its own way (waiting for it, say); false: the run does not start.
        // Empty: a lock held by another run is told and refused at once.
        std::function<bool(RunLock& lock)> takeLock;
    };

    explicit ChangeSession(Hooks hooks, QString historyFolder = HistoryFolder());

    // "Unterordner einbeziehen": each selected folder is followed by its whole content. False when
    // the walk was cancelled; paths are then as they were.
    bool IncludeSubfolders(QList<QByteArray>& paths, WalkOptions options = {});
    // The same into `paths` kept compactly, for a tree of millions of entries.
    bool IncludeSubfolders(const QList<QByteArray>& selection, PathList& paths, WalkOptions options = {});
    // Folders whose content could not be listed, and links not taken, by the walk.
    const QList<ChangeFailure>& WalkFailures() const { return m_walkFailures; }
    // The selected folders the walk went into; Run reaches the entries found below them from there.
    const QList<WalkedFolder>& WalkedFolders() const { return m_walkedFolders; }
    // LeaveOutOfTake for the paths of this session, whose walked folders follow them.
    LeftOutCounts LeaveOutOfTake(QList<QByteArray>& paths, const ChangeRequest& request,
                                 QList<QByteArray>* alongside = nullptr);
    // The same over `count` entries at pathAt; `keep` is given each kept entry's place, in order.
    LeftOutCounts LeaveOutOfTake(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& request,
                                 const std::function<void(qsizetype index)>& keep);
    // The walked folders in the spelling the run gives its paths (the command line makes them
    // absolute after the walk): the entries below them are reached from there.
    void SpellWalkedFolders(const std::function<QByteArray(const QByteArray&)>& spell);

    enum Start
    {
        Started,
        OtherRun,    // the lock is held by another run, or takeLock said no
        WithoutUndo, // the journal can't be written and the caller did not want to go on
        KeptUndo,    // the run would cost another its undo and the caller did not want to go on
    };
    // Takes the run lock, then starts the journal of a run over `total` entries of `folder`
    // (unless withJournal is false). Nothing has been written when it returns other than Started.
    Start Begin(const ChangeRequest& request, const QByteArray& folder, int total, bool withJournal = true);
    // The journal, while it is open; null for a run without one.
    ChangeJournal* Journal() { return m_journal.IsOpen() ? &m_journal : nullptr; }

    // Runs the change with the journal, or with `watcher` where one stands in front of it (the
    // watcher then hands the batches on). `paths` are those IncludeSubfolders gave, or as many in
    // the same order (made absolute, say).
    ChangeOutcome Run(const QList<QByteArray>& paths, const ChangeRequest& request);
    ChangeOutcome Run(const QList<QByteArray>& paths, const ChangeRequest& request, ChangeJournal* watcher);
    ChangeOutcome Run(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& request,
                      ChangeJournal* watcher);

    // Tells when the journal stopped the run; the caller's report of the outcome comes after.
    // True when it did.
    bool TellJournalStop(const ChangeOutcome& outcome);

    // The walk's failures ahead of the run's, counted with them.
    void AddWalkFailures(ChangeOutcome& outcome) const;

  private:
    Hooks m_hooks;
    JournalWriter m_journal;
    QList<ChangeFailure> m_walkFailures;
    QList<WalkedFolder> m_walkedFolders;
};

// Takes them out of `paths`, and the same positions out of `alongside` where given (the paths as
// the user typed them); the walked folders' places in `paths` move with them.
LeftOutCounts LeaveOutOfTake(QList<QByteArray>& paths, const ChangeRequest& request,
                             QList<QByteArray>* alongside = nullptr, QList<WalkedFolder>* walked = nullptr);
// The same over `count` entries at pathAt, each kept one's place handed to `keep` in order.
LeftOutCounts LeaveOutOfTake(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& request,
                             const std::function<void(qsizetype index)>& keep,
                             QList<WalkedFolder>* walked = nullptr);

// --- The texts of a change run and of an undo ---

// "3 Begleitdateien und 2 Ordner übersprungen", "1 Begleitdatei übersprungen"; empty when nothing
// was left out.
QString LeftOutText(const LeftOutCounts& counts);

// The lock refusal of the window.
QString OtherRunText();
// "Das Protokoll für „Rückgängig“ kann nicht geschrieben werden (reason)."
QString JournalUnwritableText(const QString& reason);
// The question before a change or undo without journal.
QString WithoutUndoQuestion(const QString& reason);
// A run stopped because its journal could not be written on.
QString JournalStoppedText(const QString& reason, int notReached);
// "1 Eintrag konnte nicht geändert werden", "22 Einträge konnten nicht geändert werden", without the
// full stop.
QString EntriesNotChangedText(int failed);
// "Abgebrochen: " and the counts, each a piece of the caller's own wording.
QString CancelledText(const QStringList& counts);

// The report of a run that failed in part or was cancelled, for a box with details.
struct ChangeReport
{
    bool shown = false;     // false: nothing to tell
    bool cancelled = false; // else some entries failed
    QString text;
    QString details; // one line per failure and per entry not reached, at most 1000 of each
    // Every failure and every entry not reached, name (relative to the folder) and reason.
    QList<std::pair<QString, QString>> entries;
};
// `paths` as run; the failures relative to `folder`, out-of-range dates with the file system's
// `range`; `advice` follows the count of failures.
ChangeReport ReportOf(const ChangeOutcome& outcome, const QList<QByteArray>& paths, const QByteArray& folder,
                      const QString& range, const QString& advice);

} // namespace Kronel
