// history and undo: the runs of the journal, shared with the window's "Verlauf".
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "journal/ChangeSession.h"
#include "journal/RunLock.h"
#include "journal/Undo.h"

namespace Kronel::Cli {

namespace {

// A dash where the counts can't be known, so that a run without a readable header doesn't show
// zeros that look counted.
QByteArray CountText(bool known, qint64 n)
{
    return known ? QByteArray::number(n) : QByteArray("–");
}

// The state for scripts: a keyword that stays as it is whatever language the texts are in.
QByteArray StateKeyword(RunSummary::State state)
{
    // Has no default, so that a compiler can warn when a state is added without a keyword;
    // "unknown" is left for a value outside the list.
    switch (state) {
    case RunSummary::Finished:
        return "finished";
    case RunSummary::Undone:
        return "undone";
    case RunSummary::Cancelled:
        return "cancelled";
    case RunSummary::Crashed:
        return "crashed";
    case RunSummary::Damaged:
        return "damaged";
    case RunSummary::Running:
        return "running";
    case RunSummary::NewerVersion:
        return "newer_version";
    case RunSummary::PartlyUndone:
        return "partly_undone";
    }
    return "unknown";
}

// The run named on the command line: the number history shows (1 = newest) or the run's id.
// Empty when there is none; `message` then says why.
QString FindRun(const QList<RunSummary>& runs, const QByteArray& wanted, QString& message)
{
    const RunSummary* run = nullptr;
    QString id = QString::fromUtf8(wanted);
    bool isNumber = false;
    // A number counts as a position only within the list: with 5 runs "2" is `runs.at(1)`, while
    // "7" falls through and is compared with the ids.
    const int number = wanted.toInt(&isNumber);
    if (wanted.isEmpty()) {
        id = LatestUndoableRun(runs);
        if (id.isEmpty()) {
            message = QStringLiteral("Es gibt keine Änderung, die sich noch zurücknehmen lässt.");
            return {};
        }
    } else if (isNumber && number >= 1 && number <= runs.size()) {
        run = &runs.at(number - 1);
    }
    // Skipped when the number already found its run; otherwise it looks for the id, be it typed or
    // the one LatestUndoableRun chose.
    for (qsizetype i = 0; i < runs.size() && !run; ++i) {
        if (runs[i].id == id)
            run = &runs[i];
    }
    if (!run) {
        message = QStringLiteral("Den Lauf „%1“ gibt es nicht; „kronel-cli history“ zeigt die Läufe.")
                      .arg(QString::fromUtf8(ShownPath(wanted)));
        return {};
    }
    // Named, not passed over: an older run undone in its place would not be what the user wants.
    message = UndoRefusalText(*run);
    if (!message.isEmpty())
        return {};
    if (!run->journal.hasHeader) {
        message = QStringLiteral("Das Protokoll dieses Laufs ist nicht lesbar.");
        return {};
    }
    if (run->state == RunSummary::Undone) {
        message = QStringLiteral("Dieser Lauf ist schon rückgängig gemacht.");
        return {};
    }
    // Returns the id even if a number was given: positions move when a run is added, the id still
    // names the same run. `message` is empty at this point.
    return run->id;
}

} // namespace

// Prints the runs as ListRuns orders them, counting from 1. FindRun takes the same numbers as
// positions in the same list, so neither may sort or filter on its own.
int RunHistoryCommand(const CliOptions& options)
{
    const QList<RunSummary> runs = ListRuns();
    Output out(stdout);
    int number = 0;
    for (const RunSummary& run : runs) {
        ++number;
        const JournalContents& j = run.journal;
        const RunCounts counts = CountsOf(j);
        QByteArray& b = out.Buffer();
        if (options.json) {
            b.append("{\"number\":" + QByteArray::number(number) + ",\"id\":");
            AppendJsonString(b, run.id);
            if (j.hasHeader) {
                // Local time with its offset, as the stamps of show --json.
                const qint64 ms = j.header.startMs;
                b.append(",\"time\":\"");
                // Division cuts toward zero, so times before 1970 need one second less to round
                // down: -1500 ms gives -1 with remainder -500 and becomes -2, while 1500 gives 1.
                // The milliseconds are dropped.
                AppendStampIso(b, StampTime{ms / 1000 - (ms % 1000 < 0 ? 1 : 0), 0}, &ProgramOffsets());
                b.append("\",");
                QByteArray folder;
                AppendJsonPath(folder, j.header.folder);
                b.append(folder.replace("\"path", "\"folder"));
                b.append(",\"change\":");
                AppendJsonString(b, RunModeText(j.header));
            }
            b.append(",\"entries\":" + QByteArray::number(counts.entries));
            // Left out rather than written as 0 when the header is missing; scripts have to expect
            // objects without these keys.
            if (j.hasHeader) {
                b.append(",\"changed\":" + QByteArray::number(counts.changed) +
                         ",\"failed\":" + QByteArray::number(counts.failed) +
                         ",\"not_reached\":" + QByteArray::number(counts.notReached));
            }
            b.append(",\"state\":\"" + StateKeyword(run.state) + "\",\"state_text\":");
            AppendJsonString(b, RunStateText(run.state));
            b.append("}\n");
        } else {
            // Nr., Zeit, Ordner, Änderung, Einträge, geändert/fehlgeschlagen/nicht erreicht, Zustand.
            b.append(QByteArray::number(number).rightJustified(3) + "  ");
            if (j.hasHeader) {
                b.append(RunTimeText(j.header).toUtf8() + "  ");
                AppendShownPath(b, j.header.folder);
                b.append("  " + RunModeText(j.header).toUtf8());
            } else {
                // Without a header there is no time, folder or kind of change to show, so the id
                // stands in for all three and still names the run for undo.
                b.append(run.id.toUtf8());
            }
            b.append("  " + EntriesText(counts.entries).toUtf8() + ": " +
                     CountText(j.hasHeader, counts.changed) + " geändert, " +
                     CountText(j.hasHeader, counts.failed) + " fehlgeschlagen, " +
                     CountText(j.hasHeader, counts.notReached) + " nicht erreicht  " +
                     RunStateText(run.state).toUtf8() + '\n');
        }
        out.Ready();
    }
    // An empty history isn't a failure: the status stays ExitDone, and with JSON the output is
    // simply empty.
    if (runs.isEmpty() && !options.json && !options.quiet)
        PrintError(QStringLiteral("Der Verlauf ist leer."));
    return ExitDone;
}

// Finds the run, waits for the lock, finds it again and undoes it. The outcomes that return early
// are tested before the failures and counts are printed.
int RunUndoCommand(const CliOptions& options)
{
    QString message;
    QList<RunSummary> runs = ListRuns();
    // Looked up before waiting, so that a wrong number or a run already undone is refused at once.
    QString runId = FindRun(runs, options.run, message);
    if (runId.isEmpty()) {
        PrintError(message);
        return ExitFailed;
    }
    // Must come before WaitForOtherRuns, which ends its wait only on an interrupt caught this way.
    CatchInterrupt();
    // Held until the function returns, so it covers the whole undo and the report.
    RunLock lock;
    if (!WaitForOtherRuns(lock, options))
        return ExitFailed;
    // The run waited for may have undone this one meanwhile.
    runs = ListRuns();
    // By id this time, since the run waited for may have moved the numbers. It also keeps an undo
    // without a named run on the one chosen first, instead of turning to whatever is newest now.
    runId = FindRun(runs, runId.toUtf8(), message);
    if (runId.isEmpty()) {
        PrintError(message);
        return ExitFailed;
    }
    Progress progress(options.quiet);
    const UndoOutcome outcome =
        UndoRun(runId, options.noJournal ? UndoJournal::Without : UndoJournal::Required,
                [&progress](int done, int total) { return progress.Step(done, total); });
    progress.Clear();

    if (outcome.targetRunning) {
        // The outcome only says that the run is still going; its header, needed for the message,
        // comes from the list read under the lock.
        for (const RunSummary& run : runs) {
            if (run.id == runId)
                PrintError(RunStillGoingText(run.journal.header));
        }
        return ExitFailed;
    }
    if (outcome.journalMissing) {
        PrintError(UndoJournalMissingText());
        return ExitFailed;
    }
    if (outcome.unknownVersion) {
        PrintError(UndoNewerVersionText());
        return ExitFailed;
    }
    if (outcome.noUndoJournal) {
        PrintError(
            JournalUnwritableText(outcome.journalError) +
            QStringLiteral(" Es wurde nichts zurückgenommen; mit --no-journal geht es ohne Protokoll."));
        return ExitNoJournal;
    }
    // The journal holds absolute paths; they are shown as they are.
    for (const ChangeFailure& f : outcome.failures)
        PrintLine(ShownPath(f.path) + ": " + ChangeFailureText(f).toUtf8());
    // Told without returning, so that the counts of what was restored can still follow.
    if (outcome.journalDamaged)
        PrintError(UndoJournalDamagedText());
    // Unlike a missing undo journal, this one stopped after the undo had begun, so the message
    // says how many entries weren't reached.
    if (outcome.undoJournalFailed) {
        PrintError(UndoJournalStoppedText(outcome.journalError, outcome.notReached));
        return ExitNoJournal;
    }
    if (!options.quiet) {
        // Failed entries are called skipped here: 3 restored, 1 unchanged and none failed give "3
        // zurückgesetzt, 1 unverändert, 0 übersprungen."
        const QString counts = QStringLiteral("%1 zurückgesetzt, %2 unverändert, %3 übersprungen")
                                   .arg(outcome.restored)
                                   .arg(outcome.unchanged)
                                   .arg(outcome.failed);
        PrintError(
            outcome.cancelled
                ? QStringLiteral("Abgebrochen: %1, %2 nicht erreicht.").arg(counts).arg(outcome.notReached)
                : counts + u'.');
    }
    return outcome.failed > 0 || outcome.cancelled ? ExitFailed : ExitDone;
}

} // namespace Kronel::Cli
