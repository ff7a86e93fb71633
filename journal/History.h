#pragma once
// The runs kept in the history folder, their states, and what the window and the command line show
// of them.

#include "journal/HistoryFolder.h"
#include "journal/JournalFormat.h"

#include <QCache>
#include <QStringList>
#include <vector>

namespace Kronel {

struct RunSummary
{
    enum State
    {
        Finished,
        Undone, // a finished undo run puts its stamps back, and that undo is not undone itself
        Cancelled,
        Crashed,      // no closing record, and its run is gone
        Damaged,      // read only up to the last whole record
        Running,      // its run still writes it
        NewerVersion, // written by a newer program: nothing of it can be read
        PartlyUndone  // an undo put back some of its entries, not all: undo takes it again for the rest
    };
    QString id;
    QString path;
    qint64 bytes = 0;
    State state = Finished;
    JournalContents journal; // without the entries
};

// Newest first; with newerThan, only the runs started after that one. A journal without a whole
// header, and not being written, holds no run and is not listed.
QList<RunSummary> ListRuns(const QString& folder = HistoryFolder(), const QString& newerThan = {});
// The newest run that is no undo itself and is not (wholly) undone yet; empty when there is none.
// That run may be one that can't be undone now (Running, NewerVersion): an undo then refuses and
// says why, rather than take an older run behind the user's back.
QString LatestUndoableRun(const QList<RunSummary>& runs);
// The journal of a run by its id, or an empty path when there is none.
QString JournalPath(const QString& folder, const QString& runId);

// Newest runs kept, and the most their journals may take together.
constexpr int HistoryMaxRuns = 100;
constexpr qint64 HistoryMaxBytes = 200LL << 20;

// Whether undo may still put back something of the run: a change run not wholly undone, or a journal
// of a newer program, which may be one.
bool CanStillBeUndone(const RunSummary& run);

// Removes journals until at most maxRuns are left and those take at most maxBytes. Journals of no
// run that can still be undone go first, oldest first; of the runs that can, only those named in
// givenUp ever go, each with the undos that put back part of it, the newest kept first. The newest
// run that can still be undone does not count against maxBytes, however large its journal.
// keep is never removed (the run being written), nor any journal someone holds (a run in progress,
// an undo, the run an undo is undoing); those count as kept.
void PruneHistory(const QString& folder, int maxRuns, qint64 maxBytes, const QString& keep = {},
                  const QStringList& givenUp = {});
// The runs that can still be undone and that a new change run would take out of the history to keep
// within the limits, oldest first; the caller asks or tells before that run writes anything.
QList<RunSummary> RunsGivenUpForNewRun(const QString& folder, int maxRuns = HistoryMaxRuns,
                                       qint64 maxBytes = HistoryMaxBytes);
// Prunes for a new journal, before it is made: room for one more, and for a change run none of the
// runs there now is the newest that can be undone any longer.
void PruneForNewJournal(const QString& folder, bool changeRun, const QStringList& givenUp);
// "Der Lauf vom 24.12.2023 18:30:00 lässt sich danach nicht mehr rückgängig machen", for the runs a
// new run gives up, with why.
QString RunsGivenUpText(const QList<RunSummary>& runs);
// Journals that hold no run: empty, or cut off before their header was whole, as a run killed at its
// very start leaves one. The caller holds the run lock, so none is one being started.
void RemoveEmptyJournals(const QString& folder);

QString RunStateText(RunSummary::State state);
// A folder without the separator at its end, unless it is a root ("/", "C:\").
QByteArray WithoutEndSeparator(QByteArray folder);
// A run's folder as the history and the undo's messages show it: "/pfad", "C:\Fotos".
QString RunFolderText(const QByteArray& folder);
// "1 Eintrag", "31 Einträge".
QString EntriesText(qint64 entries);
// "1 Eintrag konnte nicht <done> werden", "22 Einträge konnten nicht <done> werden": folders fail
// as well as files, so the count is of entries.
QString EntriesNotDoneText(qint64 entries, const QString& done);
// One form, "<mode>: <what>": "Datum+Zeit: 24.12.2023 18:30:00", "Timeshift: +1 Std.",
// "Übernehmen: Aufnahmedatum (Foto/Video)", "Rückgängig: Lauf vom 24.12.2023 18:30:00".
// joiner goes between the mode and what it set: ": " in lists, " " inside a sentence.
QString RunModeText(const JournalHeader& header, const QString& joiner = QStringLiteral(": "));
// Start time of the run, local: "16.12.2026 05:30:12".
QString RunTimeText(const JournalHeader& header);
// Why a run can't be undone now (still going, or from a newer program); empty when it can.
QString UndoRefusalText(const RunSummary& run);
// The refusal for a run that was still going when its undo was asked for.
QString RunStillGoingText(const JournalHeader& header);
// One stamp as the history shows it, local time with nanoseconds where there are any.
QString StampText(const std::optional<StampTime>& stamp);

// What became of an entry of a run, as far as its journal tells.
struct RunEntry
{
    enum Result
    {
        Changed,
        Failed,
        NotReached
    };
    QByteArray path;
    Result result = Changed;
    QString reason;        // why it failed or was not reached
    qsizetype record = -1; // in JournalContents::entries; -1: the journal holds no stamps of it
    qint64 unnamed = 0;    // > 0: stands for that many entries the journal counts but does not name
};
// A run's entries (j read with them): the failed first, then those not reached, then the changed
// ones, each in the run's order. running: the run still writes the journal.
// A run with its closing record tried its entries in order, so after its failures are taken out,
// the first entries of the journal are the changed ones and the rest were never reached. An undo
// journals only what it puts back, not what it finds as it was: a stopped undo that found such
// entries shows as many of its last journaled ones as changed, though not reached. Without the
// closing record, every entry in the journal counts as changed (it may have been written), as in
// the history's counts.
QList<RunEntry> EntriesOf(const JournalContents& j, bool running = false);

// A run's entries in the order of EntriesOf, read from its journal a part at a time: a run of a
// million entries read whole, with a row of texts for each, took 1.9 GB.
class RunEntryList
{
  public:
    // running: the run still writes the journal. False when it can't be opened.
    bool Open(const QString& journalPath, bool running = false);
    const JournalContents& Contents() const { return m_stream.Contents(); } // without the entries
    qint64 Size() const;
    // The entry in that row, and where entry.record >= 0 the journal's record of it (with the stamps
    // the file system kept). False where the journal can't be read there (any more).
    bool At(qint64 row, RunEntry& entry, JournalEntry& record);

  private:
    const JournalEntry* Record(qint64 index);

    JournalStream m_stream;
    QList<RunEntry> m_failed;         // the named failures, then a row for those not named
    std::vector<qint64> m_notReached; // records
    RunEntry m_notReachedUnnamed;     // a row where unnamed > 0
    std::vector<qint64> m_changed;    // records
    QString m_notReachedReason;
    // The parts of the journal read last: a view paints rows of a few parts at a time, the failed
    // ones from anywhere in the run.
    QCache<qint64, QList<JournalEntry>> m_parts{16};
};
// "geändert", "fehlgeschlagen", "nicht erreicht".
QString RunEntryResultText(RunEntry::Result result);

constexpr char JournalSuffix[] = ".kronel-verlauf";

} // namespace Kronel
