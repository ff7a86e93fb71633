// set, shift and take: the change run of the window, from the command line.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "filetime/FolderWalk.h"
#include "filetime/StampText.h"
#include "journal/JournalWriter.h"

namespace Kronel::Cli {

namespace {

struct StampSlot
{
    const char* label;
    const char* key;
    std::optional<StampTime> RawStamps::*stamp;
    bool StampChoice::*chosen;
};

// In the order of the window's columns.
constexpr StampSlot Slots[] = {
    {"Änderungsdatum", "modified", &RawStamps::lastWrite, &StampChoice::lastWrite},
    {"Erstelldatum", "created", &RawStamps::creation, &StampChoice::creation},
    {"Letzter Zugriff", "accessed", &RawStamps::lastAccess, &StampChoice::lastAccess},
};

// "PFAD: Änderungsdatum 24.12.2023 18:30:00 → 24.12.2023 19:30:00, Letzter Zugriff …"
void AppendPlanText(QByteArray& out, const QByteArray& shown, const ChangePlan& plan)
{
    AppendShownPath(out, shown);
    out.append(':');
    bool first = true;
    for (const StampSlot& slot : Slots) {
        if (!(plan.chosen.*slot.chosen))
            continue;
        out.append(first ? " " : ", ");
        first = false;
        out.append(slot.label);
        out.append(' ');
        AppendStampOrDash(out, plan.before.*slot.stamp);
        out.append(" → ");
        AppendStampOrDash(out, plan.after.*slot.stamp);
    }
    if (first)
        out.append(" keine Änderung");
    out.append('\n');
}

void AppendPlanJson(QByteArray& out, const QByteArray& shown, const ChangePlan& plan)
{
    out.append('{');
    AppendJsonPath(out, shown);
    if (plan.error != StampError::None) {
        out.append(",\"error\":");
        AppendJsonString(out, StampErrorText(plan.error));
    } else {
        out.append(",\"chosen\":[");
        bool first = true;
        for (const StampSlot& slot : Slots) {
            if (!(plan.chosen.*slot.chosen))
                continue;
            out.append(first ? "\"" : ",\"");
            first = false;
            out.append(slot.key);
            out.append('"');
        }
        out.append("],\"before\":{");
        AppendJsonStamps(out, plan.before);
        out.append("},\"after\":{");
        AppendJsonStamps(out, plan.after);
        out.append('}');
    }
    out.append("}\n");
}

// Plans every entry and writes nothing.
int DryRun(const CliOptions& options, const QList<QByteArray>& paths, const QList<QByteArray>& shown)
{
    Output out(stdout);
    bool failed = false;
    Progress progress(options.quiet);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        ChangePlan plan;
        PlanChange(paths.at(i), options.request, plan);
        if (options.json) {
            AppendPlanJson(out.Buffer(), shown.at(i), plan);
        } else if (plan.error == StampError::None) {
            AppendPlanText(out.Buffer(), shown.at(i), plan);
        } else {
            out.Flush();
            PrintLine(ShownPath(shown.at(i)) + ": " + StampErrorText(plan.error).toUtf8());
        }
        failed = failed || plan.error != StampError::None;
        out.Ready();
        if (!progress.Step(int(i + 1), int(paths.size()))) {
            progress.Clear();
            out.Flush();
            PrintError(QStringLiteral("Abgebrochen."));
            return ExitFailed;
        }
    }
    return failed ? ExitFailed : ExitDone;
}

// Keeps the planned new stamps for the JSON results, and hands each batch on to the journal.
class PlanRecorder : public ChangeJournal
{
  public:
    explicit PlanRecorder(ChangeJournal* journal) : m_journal(journal) {}
    bool BeginBatch(const QList<ChangePlan>& batch) override
    {
        if (m_journal && !m_journal->BeginBatch(batch))
            return false;
        for (const ChangePlan& plan : batch)
            after.append(plan.after);
        return true;
    }
    void BatchWritten(const QList<ChangePlan>& batch, const WrittenBatch& written) override
    {
        if (m_journal)
            m_journal->BatchWritten(batch, written);
    }
    void EndRun(const ChangeOutcome& outcome) override
    {
        if (m_journal)
            m_journal->EndRun(outcome);
    }
    QList<RawStamps> after;

  private:
    ChangeJournal* m_journal;
};

void PrintResultsJson(const ChangeOutcome& outcome, const QList<QByteArray>& paths,
                      const QList<QByteArray>& shown, const QList<RawStamps>& after)
{
    Output out(stdout);
    qsizetype nextFailure = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QByteArray& b = out.Buffer();
        b.append('{');
        AppendJsonPath(b, shown.at(i));
        if (i >= outcome.processed) {
            b.append(",\"result\":\"not_reached\"");
        } else if (nextFailure < outcome.failures.size() &&
                   outcome.failures.at(nextFailure).path == paths.at(i)) {
            b.append(",\"result\":\"failed\",\"error\":");
            AppendJsonString(b, StampErrorText(outcome.failures.at(nextFailure++).reason));
        } else {
            b.append(",\"result\":\"changed\"");
            if (i < after.size()) {
                b.append(',');
                AppendJsonStamps(b, after.at(i));
            }
        }
        b.append("}\n");
        out.Ready();
    }
}

QString Entries(int n)
{
    return n == 1 ? QStringLiteral("1 Eintrag") : QStringLiteral("%1 Einträge").arg(n);
}

// The empty names standard input held, for the end of the summary: ", 2 leere Zeilen übersprungen".
QString SkippedNames(int n, bool nullSeparated)
{
    if (n == 0)
        return {};
    if (nullSeparated)
        return n == 1 ? QStringLiteral(", 1 leerer Name übersprungen")
                      : QStringLiteral(", %1 leere Namen übersprungen").arg(n);
    return n == 1 ? QStringLiteral(", 1 leere Zeile übersprungen")
                  : QStringLiteral(", %1 leere Zeilen übersprungen").arg(n);
}

} // namespace

bool WaitForOtherRuns(RunLock& lock, const CliOptions& options)
{
    bool told = false;
    lock.Lock([&] {
        if (!told && !options.quiet)
            PrintError(QStringLiteral("Eine andere Änderung oder ein Rückgängig läuft gerade; kronel-cli "
                                      "wartet, bis sie beendet ist (Strg+C bricht ab)."));
        told = true;
        return !InterruptRequested();
    });
    if (!InterruptRequested())
        return true;
    PrintError(QStringLiteral("Abgebrochen; es wurde nichts geändert."));
    return false;
}

int RunChangeCommand(const CliOptions& options)
{
    int emptyNames = 0;
    QList<QByteArray> shown = GivenPaths(options, &emptyNames);
    const QString skipped = SkippedNames(emptyNames, options.nullSeparated);
    CatchInterrupt();
    QList<ChangeFailure> walkFailures;
    if (options.recursive) {
        Progress progress(options.quiet);
        FolderWalk walk = ExpandFolders(
            shown, [&progress](int found) { return progress.Found(found); },
            WalkOptions{options.crossMounts});
        progress.Clear();
        if (walk.cancelled) {
            PrintError(QStringLiteral("Abgebrochen; es wurde nichts geändert."));
            return ExitFailed;
        }
        shown = std::move(walk.paths);
        walkFailures = std::move(walk.failures);
    }
    for (const ChangeFailure& f : std::as_const(walkFailures))
        PrintLine(ShownPath(f.path) + ": " + StampErrorText(f.reason).toUtf8());
    const QList<QByteArray> paths = AbsolutePaths(shown);

    if (options.dryRun) {
        const int status = DryRun(options, paths, shown);
        return walkFailures.isEmpty() ? status : ExitFailed;
    }

    JournalWriter journal;
    if (!WaitForOtherRuns(journal.Runs(), options))
        return ExitFailed;
    if (!options.noJournal &&
        !journal.Open(HeaderForChange(options.request, CommonFolder(paths), int(paths.size())))) {
        PrintError(
            QStringLiteral("Das Protokoll für „Rückgängig“ kann nicht geschrieben werden (%1). Es wurde "
                           "nichts geändert; mit --no-journal ändert kronel-cli ohne "
                           "Rückgängig-Möglichkeit.")
                .arg(journal.ErrorText()));
        return ExitNoJournal;
    }
    PlanRecorder recorder(journal.IsOpen() ? &journal : nullptr);
    ChangeJournal* watcher = nullptr;
    if (options.json)
        watcher = &recorder;
    else if (journal.IsOpen())
        watcher = &journal;

    Progress progress(options.quiet);
    const ChangeOutcome outcome = RunChange(
        paths, options.request, [&progress](int done, int total) { return progress.Step(done, total); },
        watcher);
    progress.Clear();

    if (options.json)
        PrintResultsJson(outcome, paths, shown, recorder.after);
    PrintFailures(outcome.failures, paths, shown);
    if (outcome.stoppedByJournal) {
        PrintError(
            QStringLiteral("Das Protokoll für „Rückgängig“ konnte nicht weitergeschrieben werden (%1). "
                           "Die Änderung wurde angehalten; %2 Einträge wurden nicht geändert. Was bis "
                           "dahin geändert wurde, lässt sich zurücknehmen.")
                .arg(journal.ErrorText())
                .arg(outcome.notReached));
        return ExitNoJournal;
    }
    if (!options.quiet) {
        if (outcome.cancelled)
            PrintError(QStringLiteral("Abgebrochen: %1 geändert, %2 fehlgeschlagen, %3 nicht erreicht%4.")
                           .arg(outcome.changed)
                           .arg(outcome.failed)
                           .arg(outcome.notReached)
                           .arg(skipped));
        else if (outcome.failed > 0)
            PrintError(QString::number(outcome.failed) +
                       QStringLiteral(" Datei(en) konnte(n) nicht geändert werden") + skipped + u'.');
        else
            PrintError(Entries(outcome.changed) + QStringLiteral(" geändert") + skipped + u'.');
    }
    return outcome.failed > 0 || outcome.cancelled || !walkFailures.isEmpty() ? ExitFailed : ExitDone;
}

} // namespace Kronel::Cli
