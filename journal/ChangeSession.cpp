/*
 * Carries one change of file dates from the selected paths to the closing message. A walk turns
 * the selection into a flat list and leaves its failures and folder records in the session; the
 * filter for Take requests then drops entries and renumbers those records. Begin takes the run
 * lock and opens the journal, Run hands list and records to RunChange, and the outcome is turned
 * into German text at the end. The folder records hold indexes into the list, so the list given to
 * Run has to be the one they were last adjusted to. Questions and messages go through hooks, most
 * of which may be unset.
 */
#include "journal/ChangeSession.h"

#include "filetime/ChangeError.h"
#include "filetime/NativePath.h"
#include "filetime/TakeSource.h"
#include "journal/History.h"

#include <QLocale>

namespace Kronel {

ChangeSession::ChangeSession(Hooks hooks, QString historyFolder)
    : m_hooks(std::move(hooks)), m_journal(std::move(historyFolder))
{
}

bool ChangeSession::IncludeSubfolders(QList<QByteArray>& paths, WalkOptions options)
{
    FolderWalk walk = ExpandFolders(paths, m_hooks.walkProgress, options);
    // A cancelled walk returns before the session's failures and folder records are replaced, so
    // both stay as they were.
    if (walk.cancelled)
        return false;
    paths = std::move(walk.paths);
    m_walkFailures = std::move(walk.failures);
    m_walkedFolders = std::move(walk.folders);
    return true;
}

// Calls keep with the old index of each entry that stays, in ascending order, and counts the
// others by reason. Requests other than Take keep everything, so the walked folders' indexes need
// no change there.
LeftOutCounts LeaveOutOfTake(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& request,
                             const std::function<void(qsizetype index)>& keep, QList<WalkedFolder>* walked)
{
    LeftOutCounts counts;
    if (request.mode != ChangeRequest::Take) {
        for (qsizetype i = 0; i < count; ++i)
            keep(i);
        return counts;
    }
    // keptBefore[i]: the new place of entry i, or of the next one kept.
    std::vector<int> keptBefore;
    // The index table costs one int per entry, so it is built only when there are folders to
    // renumber.
    const bool remap = walked && !walked->isEmpty();
    if (remap)
        keptBefore.reserve(size_t(count) + 1);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Stored before the entry is judged, so a dropped entry gets the number of the next one
        // kept. With entries 0 and 2 of four dropped, the table becomes 0, 0, 1, 1 and, with the
        // closing value, 2.
        if (remap)
            keptBefore.push_back(int(kept));
        switch (LeftOutOfTake(pathAt(i), request)) {
        // The continue statements go on with the for loop, past keep and the counter; only
        // LeftOut::No breaks out of the switch and reaches them.
        case LeftOut::Companion:
            ++counts.companions;
            continue;
        case LeftOut::Folder:
            ++counts.folders;
            continue;
        case LeftOut::File:
            ++counts.files;
            continue;
        case LeftOut::No:
            break;
        }
        keep(i);
        ++kept;
    }
    if (remap) {
        // One value past the last entry, because a folder's end may equal count and the test of
        // self looks one place ahead.
        keptBefore.push_back(int(kept));
        for (WalkedFolder& f : *walked) {
            // An entry was kept exactly when the number rises behind it. In the example above, a
            // folder with self 0, first 1 and end 4 gets self -1, first 0 and end 2: its own entry
            // is gone, its range covers the two that stay.
            const bool selfKept = f.self >= 0 && keptBefore[size_t(f.self) + 1] > keptBefore[size_t(f.self)];
            f.self = selfKept ? keptBefore[size_t(f.self)] : -1;
            f.first = keptBefore[size_t(f.first)];
            f.end = keptBefore[size_t(f.end)];
        }
    }
    return counts;
}

// Filters the list in place by moving kept entries forward. The write position never passes the
// read position, so each path is judged and copied before anything overwrites it. A list given as
// alongside must be at least as long as paths, as both are read at the same index.
LeftOutCounts LeaveOutOfTake(QList<QByteArray>& paths, const ChangeRequest& request,
                             QList<QByteArray>* alongside, QList<WalkedFolder>* walked)
{
    qsizetype kept = 0;
    const LeftOutCounts counts = LeaveOutOfTake(
        paths.size(), [&paths](qsizetype i) { return paths.at(i); }, request,
        [&](qsizetype i) {
            if (kept != i) {
                paths[kept] = paths.at(i);
                if (alongside)
                    (*alongside)[kept] = alongside->at(i);
            }
            ++kept;
        },
        walked);
    paths.resize(kept);
    if (alongside)
        alongside->resize(kept);
    return counts;
}

LeftOutCounts ChangeSession::LeaveOutOfTake(QList<QByteArray>& paths, const ChangeRequest& request,
                                            QList<QByteArray>* alongside)
{
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return Kronel::LeaveOutOfTake(paths, request, alongside, &m_walkedFolders);
}

LeftOutCounts ChangeSession::LeaveOutOfTake(qsizetype count, const PathAtFn& pathAt,
                                            const ChangeRequest& request,
                                            const std::function<void(qsizetype index)>& keep)
{
    return Kronel::LeaveOutOfTake(count, pathAt, request, keep, &m_walkedFolders);
}

// Changes only the folders' paths; their indexes into the list stay valid.
void ChangeSession::SpellWalkedFolders(const std::function<QByteArray(const QByteArray&)>& spell)
{
    for (WalkedFolder& f : m_walkedFolders)
        f.path = spell(f.path);
}

bool ChangeSession::IncludeSubfolders(const QList<QByteArray>& selection, PathList& paths,
                                      WalkOptions options)
{
    PathList found;
    // The path is appended first, so the progress hook is told a count that includes it. Without a
    // hook the answer is always to go on.
    const WalkFoundFn take = [&](const QByteArray& path) {
        found.Append(path);
        return !m_hooks.walkProgress || m_hooks.walkProgress(int(found.Size()));
    };
    FolderWalk walk = ExpandFolders(selection, take, options);
    if (walk.cancelled)
        return false;
    paths = std::move(found);
    m_walkFailures = std::move(walk.failures);
    m_walkedFolders = std::move(walk.folders);
    return true;
}

ChangeSession::Start ChangeSession::Begin(const ChangeRequest& request, const QByteArray& folder, int total,
                                          bool withJournal)
{
    // Taken before the run reads any stamp, also for a run without journal.
    if (m_hooks.takeLock) {
        // A takeLock hook replaces the attempt below, and its refusal is not reported through told
        // here.
        if (!m_hooks.takeLock(m_journal.Runs()))
            return OtherRun;
    } else if (m_journal.Runs().TryLock() == RunLock::Busy) {
        if (m_hooks.told)
            m_hooks.told(Told::OtherRun, OtherRunText());
        return OtherRun;
    }
    if (!withJournal)
        return Started;
    // Asked under the lock: no other run can change the history until this one has its journal.
    QStringList givenUp;
    if (const QList<RunSummary> runs = m_journal.RunsGivenUp(); !runs.isEmpty()) {
        // Without a hook to ask, the older runs keep their undo and this change does not start.
        if (!m_hooks.giveUpUndo || !m_hooks.giveUpUndo(RunsGivenUpText(runs)))
            return KeptUndo;
        for (const RunSummary& run : runs)
            givenUp.append(run.id);
    }
    if (m_journal.Open(HeaderForChange(request, folder, total), givenUp))
        return Started;
    // Going on without a journal takes an explicit yes; a missing hook counts as no.
    if (m_hooks.changeWithoutUndo && m_hooks.changeWithoutUndo(m_journal.ErrorText()))
        return Started;
    return WithoutUndo;
}

ChangeOutcome ChangeSession::Run(const QList<QByteArray>& paths, const ChangeRequest& request)
{
    return Run(paths, request, Journal());
}

ChangeOutcome ChangeSession::Run(const QList<QByteArray>& paths, const ChangeRequest& request,
                                 ChangeJournal* watcher)
{
    return RunChange(paths, request, m_hooks.runProgress, watcher, m_walkedFolders);
}

ChangeOutcome ChangeSession::Run(qsizetype count, const PathAtFn& pathAt, const ChangeRequest& request,
                                 ChangeJournal* watcher)
{
    return RunChange(count, pathAt, request, m_hooks.runProgress, watcher, m_walkedFolders);
}

bool ChangeSession::TellJournalStop(const ChangeOutcome& outcome)
{
    // The result tells whether the journal stopped the run, even when no hook was there to show
    // the message.
    if (!outcome.stoppedByJournal)
        return false;
    if (m_hooks.told)
        m_hooks.told(Told::JournalStopped, JournalStoppedText(m_journal.ErrorText(), outcome.notReached));
    return true;
}

void ChangeSession::AddWalkFailures(ChangeOutcome& outcome) const
{
    // Puts the walk's failures ahead of the run's and raises the count to match. Each call adds
    // them again, so call it once per outcome, before the report is made.
    outcome.failed += int(m_walkFailures.size());
    outcome.failures = m_walkFailures + outcome.failures;
}

QString OtherRunText()
{
    return QStringLiteral(
        "Gerade läuft eine andere Änderung oder ein Rückgängig (in einem anderen Kronel-Fenster "
        "oder in kronel-cli). Bitte warten, bis sie beendet ist, und es dann noch einmal "
        "versuchen.");
}

QString JournalUnwritableText(const QString& reason)
{
    return QStringLiteral("Das Protokoll für „Rückgängig“ kann nicht geschrieben werden (%1).").arg(reason);
}

QString WithoutUndoQuestion(const QString& reason)
{
    return JournalUnwritableText(reason) +
           QStringLiteral(" Die Änderung ließe sich dann nicht zurücknehmen.");
}

QString JournalStoppedText(const QString& reason, int notReached)
{
    return QStringLiteral("Das Protokoll für „Rückgängig“ konnte nicht weitergeschrieben werden (%1). "
                          "Die Änderung wurde angehalten; %2 Einträge wurden nicht geändert. "
                          "Was bis dahin geändert wurde, lässt sich zurücknehmen.")
        .arg(reason)
        .arg(notReached);
}

QString EntriesNotChangedText(int failed)
{
    return EntriesNotDoneText(failed, QStringLiteral("geändert"));
}

QString CancelledText(const QStringList& counts)
{
    return QStringLiteral("Abgebrochen: ") + counts.join(QStringLiteral(", "));
}

// Failures name each entry with its reason; a stopped run says how far it got and which entries
// it did not reach.
QString LeftOutText(const LeftOutCounts& counts)
{
    // Plain numbers, as the counts beside them on the same line.
    QStringList parts;
    if (counts.companions > 0)
        parts.append(counts.companions == 1 ? QStringLiteral("1 Begleitdatei")
                                            : QStringLiteral("%1 Begleitdateien").arg(counts.companions));
    // "Ordner" is the same in singular and plural, so one form is enough.
    if (counts.folders > 0)
        parts.append(QStringLiteral("%1 Ordner").arg(counts.folders));
    if (counts.files > 0)
        parts.append(counts.files == 1 ? QStringLiteral("1 Datei")
                                       : QStringLiteral("%1 Dateien").arg(counts.files));
    if (parts.isEmpty())
        return {};
    // The last part is taken off to be joined with "und": 1, 2 and 3 give "1 Begleitdatei, 2
    // Ordner und 3 Dateien übersprungen".
    const QString last = parts.takeLast();
    return (parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last) +
           QStringLiteral(" übersprungen");
}

// Gives a report with shown set only for failures or a cancelled run. The advice is used only when
// the run was not cancelled.
ChangeReport ReportOf(const ChangeOutcome& outcome, const QList<QByteArray>& paths, const QByteArray& folder,
                      const QString& range, const QString& advice)
{
    ChangeReport report;
    if (outcome.stoppedByJournal)
        return report; // told as the run stopped
    if (outcome.failed == 0 && !outcome.cancelled)
        return report;
    report.shown = true;
    report.cancelled = outcome.cancelled;

    constexpr int MaxLines = 1000;
    QStringList details;
    // Past the limit a single closing line stands for the rest: of 1200 lines, 1000 are listed,
    // then "… und 200 weitere". The counter keeps rising after that, so the closing line appears
    // once.
    auto addLine = [&details](const QString& line, int total, int& shown) {
        if (shown < MaxLines)
            details.append(line);
        else if (shown == MaxLines)
            details.append(QStringLiteral("… und %1 weitere").arg(QLocale().toString(total - MaxLines)));
        ++shown;
    };
    int shown = 0;
    for (const ChangeFailure& failure : outcome.failures) {
        addLine(FailureLine(failure, folder, range), int(outcome.failures.size()), shown);
        // The entries have no limit, unlike the text lines.
        report.entries.append(
            {MessageName(RelativeToFolder(failure.path, folder)), ChangeFailureText(failure, range)});
    }
    if (outcome.cancelled && outcome.notReached > 0) {
        if (!details.isEmpty())
            details.append(QString());
        details.append(QStringLiteral("Nicht erreicht:"));
        // A counter of its own gives this second list its own 1000 lines, however many failures
        // came before.
        int notReachedShown = 0;
        // The entries not reached are taken to be the tail of the list: with 10 paths and 3 not
        // reached, indexes 7 to 9. The paths must therefore be the list that was run, in the same
        // order.
        for (qsizetype i = paths.size() - outcome.notReached; i < paths.size(); ++i) {
            const QString name = MessageName(RelativeToFolder(paths.at(i), folder));
            addLine(name, outcome.notReached, notReachedShown);
            report.entries.append({name, QStringLiteral("Nicht erreicht")});
        }
    }
    report.details = details.join(u'\n');

    const QLocale locale;
    if (outcome.cancelled) {
        QStringList counts{
            QStringLiteral("%1 von %2 Einträgen geändert")
                .arg(locale.toString(outcome.changed), locale.toString(qlonglong(paths.size())))};
        if (outcome.failed > 0)
            counts.append(QStringLiteral("%1 fehlgeschlagen").arg(locale.toString(outcome.failed)));
        counts.append(QStringLiteral("%1 nicht erreicht.").arg(locale.toString(outcome.notReached)));
        report.text = CancelledText(counts);
        return report;
    }
    report.text = EntriesNotChangedText(outcome.failed) + QStringLiteral(".\r\n\r\n") + advice;
    return report;
}

} // namespace Kronel
