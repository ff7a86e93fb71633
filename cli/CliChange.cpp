// set, shift and take: the change run of the window, from the command line.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "filetime/NativePath.h"
#include "filetime/SavedList.h"
#include "filetime/StampText.h"
#include "filetime/TakeSource.h"
#include "filetime/exif/RecordingDateWrite.h"
#include "journal/ChangeSession.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace Kronel::Cli {

namespace {

// Ties one time stamp to its German label, its JSON key and the members that hold it, so that the
// text and JSON writers loop over one table. With the first row, `plan.before.*slot.stamp` is the
// old lastWrite and `plan.after.*slot.stamp` the new one.
struct StampSlot
{
    const char* label;
    const char* key;
    // Pointers to members rather than to values: the same row serves the stamps before and after,
    // of whichever plan is being printed.
    std::optional<StampTime> RawStamps::*stamp;
    bool StampChoice::*chosen;
};

// In the order of the window's columns.
constexpr StampSlot Slots[] = {
    {"Änderungsdatum", "modified", &RawStamps::lastWrite, &StampChoice::lastWrite},
    {"Erstelldatum", "created", &RawStamps::creation, &StampChoice::creation},
    {"Letzter Zugriff", "accessed", &RawStamps::lastAccess, &StampChoice::lastAccess},
};

// "PFAD: Änderungsdatum 24.12.2023 18:30:00 → 24.12.2023 19:30:00, Letzter Zugriff …", and where
// a chain of sources was given, which one gave the value: " (Quelle: Datum im Dateinamen)".
void AppendPlanText(QByteArray& out, const QByteArray& shown, const ChangePlan& plan, bool nameSource)
{
    AppendShownPath(out, shown);
    out.append(':');
    // Picks the separator, and still being true at the end means that neither a stamp nor the
    // recording date was chosen, which prints "keine Änderung".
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
    if (plan.chosen.recorded) {
        out.append(first ? " " : ", ");
        first = false;
        // The plan holds only the new recording date, so the old one is read from the file here.
        // It is the old value only as long as nothing has been written, which holds for the dry
        // run that calls this.
        RecordingDate found;
        const bool has = ReadRecordingDate(plan.path, found);
        out.append("Aufnahmedatum ");
        AppendRecordingDate(out, has ? &found : nullptr, false);
        out.append(" → ");
        // A new date is known only when the plan has content with checkDate set; otherwise null is
        // passed, just as for an old date that wasn't found.
        AppendRecordingDate(out, plan.content && plan.content->checkDate ? &plan.content->expected : nullptr,
                            false);
    }
    if (first)
        out.append(" keine Änderung");
    else if (nameSource)
        out.append(" (Quelle: " + TakeSourceName(plan.source).toUtf8() + ')');
    out.append('\n');
}

// Appends one JSON object and a line end, so that the output can be read line by line. An entry
// whose planning failed has its path and "error" only; readers can't count on "chosen", "before"
// or "after" being there.
void AppendPlanJson(QByteArray& out, const QByteArray& shown, const ChangePlan& plan, bool take)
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
            // The comma comes before each key but the first: with lastWrite and lastAccess chosen
            // the list reads ["modified","accessed"].
            out.append(first ? "\"" : ",\"");
            first = false;
            out.append(slot.key);
            out.append('"');
        }
        if (plan.chosen.recorded)
            out.append(first ? "\"recorded\"" : ",\"recorded\"");
        out.append(']');
        if (take) {
            out.append(",\"source\":");
            AppendJsonString(out, TakeSourceName(plan.source));
        }
        RecordingDate found;
        // The && keeps the file from being read when the recording date isn't part of the change.
        const bool has = plan.chosen.recorded && ReadRecordingDate(plan.path, found);
        const RecordingDate* after =
            plan.content && plan.content->checkDate ? &plan.content->expected : nullptr;
        out.append(",\"before\":{");
        // AppendJsonStamps gets no braces of its own here, and "recorded" follows with a leading
        // comma, so it has to have written at least one member for the object to be valid.
        AppendJsonStamps(out, plan.before);
        if (plan.chosen.recorded) {
            out.append(",\"recorded\":");
            AppendRecordingDate(out, has ? &found : nullptr, true);
        }
        out.append("},\"after\":{");
        AppendJsonStamps(out, plan.after);
        if (plan.chosen.recorded) {
            out.append(",\"recorded\":");
            AppendRecordingDate(out, after, true);
        }
        out.append('}');
    }
    out.append("}\n");
}

// Plans every entry and writes nothing.
int DryRun(const CliOptions& options, const RunPaths& paths)
{
    Output out(stdout);
    bool failed = false;
    const bool take = options.request.mode == ChangeRequest::Take;
    Progress progress(options.quiet);
    // A copy, since the options are const and the set of named paths has to be added. The dry run
    // plans without the session's Run, so the set is built here, once for all entries instead of
    // once per entry.
    ChangeRequest request = options.request;
    if (!request.sourceFolder.isEmpty())
        request.namedSet = NamedPathSet(request.namedPaths);
    for (qsizetype i = 0; i < paths.Size(); ++i) {
        ChangePlan plan;
        PlanChange(paths.Absolute(i), request, plan);
        const QByteArray shown = paths.Shown(i);
        if (options.json) {
            AppendPlanJson(out.Buffer(), shown, plan, take);
        } else if (plan.error == StampError::None) {
            // The source is named only where fallbacks exist; with a single source it would be the
            // same on each line.
            AppendPlanText(out.Buffer(), shown, plan, take && !options.request.fallbacks.isEmpty());
        } else {
            // The plans waiting in the buffer go out first, so that the error line comes after
            // those of the entries before it.
            out.Flush();
            PrintLine(ShownPath(shown) + ": " + StampErrorText(plan.error).toUtf8());
        }
        // One failed plan doesn't end the loop; the remaining entries are still planned and only
        // the exit status remembers it.
        failed = failed || plan.error != StampError::None;
        out.Ready();
        // False from Step means cancelled. The progress is cleared and the finished plans are
        // written before the message, and the status is ExitFailed even if no plan had an error.
        if (!progress.Step(int(i + 1), int(paths.Size()))) {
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
    // The journal may be null; the recorder then accepts each batch and only records it. It isn't
    // owned and must outlive the recorder.
    explicit PlanRecorder(ChangeJournal* journal) : m_journal(journal) {}
    bool BeginBatch(const QList<ChangePlan>& batch) override
    {
        // The journal is asked first: a batch it refuses isn't recorded, and false goes back to
        // the run as it would without the recorder in between.
        if (m_journal && !m_journal->BeginBatch(batch))
            return false;
        for (const ChangePlan& plan : batch) {
            after.append(plan.after);
            sources.append(plan.source);
        }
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
    // Grows by one element per plan, in the order of the batches. PrintResultsJson uses the
    // entry's index in the run as the index here, so a plan must not be skipped when appending,
    // nor `sources` filled differently.
    QList<RawStamps> after;
    QList<TakeSource> sources;

  private:
    ChangeJournal* m_journal;
};

// Goes through entries and failures side by side with one cursor, which works because the failures
// keep the order of the paths. With 4 entries, 3 processed and a failure at index 1, the results
// are changed, failed, changed, not_reached.
void PrintResultsJson(const ChangeOutcome& outcome, const RunPaths& paths, const PlanRecorder& recorder,
                      bool take)
{
    const QList<RawStamps>& after = recorder.after;
    Output out(stdout);
    qsizetype nextFailure = 0;
    for (qsizetype i = 0; i < paths.Size(); ++i) {
        QByteArray& b = out.Buffer();
        b.append('{');
        AppendJsonPath(b, paths.Shown(i));
        // Tested first: an entry beyond the processed ones has neither a failure nor a result,
        // even if its batch was already planned and recorded.
        if (i >= outcome.processed) {
            b.append(",\"result\":\"not_reached\"");
        } else if (nextFailure < outcome.failures.size() &&
                   outcome.failures.at(nextFailure).path == paths.Absolute(i)) {
            b.append(",\"result\":\"failed\",\"error\":");
            // The cursor moves on only when its failure has been printed; moved earlier or later,
            // the failures after it would no longer meet their entries.
            AppendJsonString(b, ChangeFailureText(outcome.failures.at(nextFailure++)));
        } else {
            b.append(",\"result\":\"changed\"");
            // The size checks let an entry without a recorded plan still get its result, just
            // without source or stamps.
            if (take && i < recorder.sources.size()) {
                b.append(",\"source\":");
                AppendJsonString(b, TakeSourceName(recorder.sources.at(i)));
            }
            if (i < after.size()) {
                b.append(',');
                AppendJsonStamps(b, after.at(i));
            }
        }
        b.append("}\n");
        out.Ready();
    }
}

// Only 1 takes the singular; 0 gives "0 Einträge".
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

// Reads what the sources need before anything is written: the saved list, and for the folder its
// place and the named paths. The message of a refusal, empty when the run may go on.
QString PrepareSources(ChangeRequest& request, const QList<QByteArray>& given, bool recursive)
{
    // The first source and its fallbacks together: a folder or list needed only as a fallback must
    // be ready too, as any entry may come to it.
    const QList<TakeSource> chain = QList<TakeSource>{request.source} + request.fallbacks;
    const QByteArray cwd = CurrentFolderBytes();
    if (chain.contains(TakeSource::SameNameInFolder)) {
        // Kept before the path is made absolute, so that a refusal shows the folder as it was
        // typed.
        const QString typed = QString::fromUtf8(ShownPath(request.sourceFolder));
        request.sourceFolder = AbsolutePath(request.sourceFolder, cwd);
        if (!QFileInfo(PathText(request.sourceFolder)).isDir())
            return QStringLiteral("Der Ordner „%1“ ist nicht vorhanden.").arg(typed);
        // Without -r each entry is a named one: its counterpart is found by its own name.
        if (recursive)
            request.namedPaths = AbsolutePaths(given);
    }
    if (chain.contains(TakeSource::SavedList)) {
        const QString shownList = QString::fromUtf8(ShownPath(request.savedList));
        QFile file(PathText(request.savedList));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Die Liste „%1“ lässt sich nicht lesen.").arg(shownList);
        // Filled apart from the request and handed over only after the list was read without a
        // problem, so a refused list leaves the request without stamps.
        auto saved = std::make_shared<SavedStamps>();
        // The first callback resolves relative paths in the list against the working folder, as
        // the run's own entries are; the second only spells paths for the message.
        const QString problem = LoadSavedList(
            file, [&cwd](const QByteArray& p) { return AbsolutePath(p, cwd); },
            [](const QByteArray& p) { return QString::fromUtf8(ShownPath(p)); }, *saved);
        if (!problem.isEmpty())
            return QStringLiteral("Die Liste „%1“ ist beschädigt: %2.").arg(shownList, problem);
        request.savedList = AbsolutePath(request.savedList, cwd);
        request.savedStamps = std::move(saved);
    }
    return {};
}

} // namespace

// The lock calls the lambda while it waits, and false from it ends the wait. CatchInterrupt must
// have been called before, since Ctrl+C is noticed only through InterruptRequested.
bool WaitForOtherRuns(RunLock& lock, const CliOptions& options)
{
    bool told = false;
    lock.Lock([&] {
        // The lambda may be called many times during one wait; the message is printed once.
        if (!told && !options.quiet)
            PrintError(QStringLiteral("Eine andere Änderung oder ein Rückgängig läuft gerade; kronel-cli "
                                      "wartet, bis sie beendet ist (Strg+C bricht ab)."));
        told = true;
        return !InterruptRequested();
    });
    // What Lock returned isn't looked at: only an interrupt stops the run. Asking again here also
    // catches a Ctrl+C that came after the lambda's last call.
    if (!InterruptRequested())
        return true;
    PrintError(QStringLiteral("Abgebrochen; es wurde nichts geändert."));
    return false;
}

// Prepares the sources, walks the folders if asked, leaves out what a take run doesn't count, then
// either plans only or has the session begin and carry out the run, and reports last. Works on a
// copy of the options because PrepareSources fills in the request.
int RunChangeCommand(const CliOptions& given)
{
    CliOptions options = given;
    int emptyNames = 0;
    const QList<QByteArray> named = GivenPaths(options, &emptyNames);
    if (options.request.mode == ChangeRequest::Take) {
        // Refused as the command line is: nothing was touched.
        if (const QString problem = PrepareSources(options.request, named, options.recursive);
            !problem.isEmpty()) {
            PrintError(problem);
            PrintLine("Hilfe: kronel-cli --help");
            return ExitUsage;
        }
    }
    const QString skippedNames = SkippedNames(emptyNames, options.nullSeparated);
    CatchInterrupt();
    // Each step's progress is shown while it goes and cleared when it is done.
    std::optional<Progress> progress;
    ChangeSession::Hooks hooks;
    // This hook and the next dereference `progress` unchecked, so it must hold a value whenever
    // the session walks or runs: hence the emplace before IncludeSubfolders and before Run.
    hooks.walkProgress = [&progress](int found) { return progress->Found(found); };
    hooks.runProgress = [&progress](int done, int total) { return progress->Step(done, total); };
    hooks.takeLock = [&options](RunLock& lock) { return WaitForOtherRuns(lock, options); };
    hooks.changeWithoutUndo = [](const QString& reason) {
        PrintError(JournalUnwritableText(reason) +
                   QStringLiteral(" Es wurde nichts geändert; mit --no-journal ändert kronel-cli ohne "
                                  "Rückgängig-Möglichkeit."));
        return false;
    };
    // Scripts must not block on a question: told, and the run goes on unless --keep-undo says no.
    hooks.giveUpUndo = [&options](const QString& message) {
        PrintError(options.keepUndo ? message + QStringLiteral(" Wegen --keep-undo wurde nichts geändert.")
                                    : message);
        return !options.keepUndo;
    };
    hooks.told = [](ChangeSession::Told, const QString& message) { PrintError(message); };
    // The hooks refer to `options` and `progress`, which are declared earlier and so outlive the
    // session. They are moved in, so a hook set after this line would have no effect.
    ChangeSession session(std::move(hooks));

    QList<ChangeFailure> walkFailures;
    PathList shown;
    if (options.recursive) {
        progress.emplace(options.quiet);
        const bool walked = session.IncludeSubfolders(named, shown, WalkOptions{options.crossMounts});
        // Ends the walk's display before messages are printed; the run gets a fresh one further
        // down.
        progress.reset();
        if (!walked) {
            PrintError(QStringLiteral("Abgebrochen; es wurde nichts geändert."));
            return ExitFailed;
        }
        walkFailures = session.WalkFailures();
    } else {
        shown = PathList(named);
    }
    for (const ChangeFailure& f : std::as_const(walkFailures))
        PrintLine(ShownPath(f.path) + ": " + StampErrorText(f.reason).toUtf8());
    // The walked folders in the run's spelling of the paths, which are made absolute when asked for.
    const QByteArray cwd = CurrentFolderBytes();
    session.SpellWalkedFolders([&cwd](const QByteArray& p) { return AbsolutePath(p, cwd); });
    // Companion files and folders without a value of a take run are counted, not failed.
    LeftOutCounts leftOut;
    if (options.request.mode == ChangeRequest::Take) {
        PathList kept;
        // Entries are fetched by index from `shown` while the kept ones go to a second list:
        // changing `shown` during the call would shift the indices.
        leftOut = session.LeaveOutOfTake(
            shown.Size(), [&](qsizetype i) { return AbsolutePath(shown.At(i), cwd); }, options.request,
            [&](qsizetype i) { kept.Append(shown.At(i)); });
        shown = std::move(kept);
    }
    // Each part starts with its own ", ", so it fits behind any of the summaries, or is empty: 3
    // changed entries and one empty line give "3 Einträge geändert, 1 leere Zeile übersprungen."
    const QString skipped =
        (leftOut.any() ? QStringLiteral(", ") + LeftOutText(leftOut) : QString()) + skippedNames;
    const RunPaths paths(std::move(shown));

    // Leaves before Begin, so that no run is begun for it. A folder that couldn't be walked makes
    // the status ExitFailed even when all plans succeeded.
    if (options.dryRun) {
        const int status = DryRun(options, paths);
        return walkFailures.isEmpty() ? status : ExitFailed;
    }

    // Only when entries were left out; a run that is empty for another reason still goes on to
    // Begin.
    if (paths.Size() == 0 && leftOut.any()) {
        // Nothing left to change: no run for the history.
        if (!options.quiet)
            PrintError(Entries(0) + QStringLiteral(" geändert") + skipped + u'.');
        return walkFailures.isEmpty() ? ExitDone : ExitFailed;
    }
    // The refusals return without a message of their own, because the hooks above have already
    // told the reason. The entry count is the one after the leaving out.
    switch (session.Begin(options.request, CommonFolder(paths), int(paths.Size()), !options.noJournal)) {
    case ChangeSession::Started:
        break;
    case ChangeSession::OtherRun:
        return ExitFailed;
    case ChangeSession::WithoutUndo:
        return ExitNoJournal;
    case ChangeSession::KeptUndo:
        return ExitKeptUndo;
    }
    PlanRecorder recorder(session.Journal());
    // The recorder keeps the stamps of each planned entry in memory, so it is put in front of the
    // journal only for JSON; otherwise the run talks to the journal directly.
    ChangeJournal* watcher = options.json ? &recorder : session.Journal();

    progress.emplace(options.quiet);
    const ChangeOutcome outcome = session.Run(
        paths.Size(), [&paths](qsizetype index) { return paths.Absolute(index); }, options.request, watcher);
    progress->Clear();

    if (options.json)
        PrintResultsJson(outcome, paths, recorder, options.request.mode == ChangeRequest::Take);
    PrintFailures(outcome.failures, paths);
    // Comes after the results and failures are printed: when the journal stopped midway, what
    // happened to the entries has still been reported.
    if (session.TellJournalStop(outcome))
        return ExitNoJournal;
    if (!options.quiet) {
        // Tested before the failures, as a cancelled run can have some too; its text gives
        // changed, failed and not reached together.
        if (outcome.cancelled)
            PrintError(CancelledText({QStringLiteral("%1 geändert").arg(outcome.changed),
                                      QStringLiteral("%1 fehlgeschlagen").arg(outcome.failed),
                                      QStringLiteral("%1 nicht erreicht").arg(outcome.notReached)}) +
                       skipped + u'.');
        else if (outcome.failed > 0)
            PrintError(EntriesNotChangedText(outcome.failed) + skipped + u'.');
        else
            PrintError(Entries(outcome.changed) + QStringLiteral(" geändert") + skipped + u'.');
    }
    // Walk failures count as well: folders that couldn't be read may hold entries this run never
    // saw.
    return outcome.failed > 0 || outcome.cancelled || !walkFailures.isEmpty() ? ExitFailed : ExitDone;
}

} // namespace Kronel::Cli
