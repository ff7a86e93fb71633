// Undo of change runs and the history window.
#include "BusyCursor.h"
#include "ChangeController.h"
#include "HistoryWindow.h"
#include "KeyFence.h"
#include "UserDialogs.h"
#include "filetime/NativePath.h"
#include "journal/ChangeSession.h"
#include "journal/History.h"
#include "journal/RunLock.h"
#include "journal/Undo.h"
#include "settings/Registry.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QWidget>
#include <optional>

namespace {

// Entries named in a summary at most; the rest are counted.
constexpr int NamedFailures = 10;

// The limit is checked before each append, so ten failures give ten lines and no tail, while 13
// give ten lines and "… und 3 weitere". An empty list gives an empty string.
QString FailureLines(const QList<Kronel::ChangeFailure>& failures)
{
    QStringList lines;
    for (const Kronel::ChangeFailure& f : failures) {
        if (lines.size() == NamedFailures) {
            lines.append(QStringLiteral("… und %1 weitere").arg(failures.size() - NamedFailures));
            break;
        }
        lines.append(Kronel::FailureLine(f, {}));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The result points into the caller's list, so that list must outlive it and stay unchanged. Null
// when no run has the id.
const Kronel::RunSummary* FindRun(const QList<Kronel::RunSummary>& runs, const QString& runId)
{
    for (const Kronel::RunSummary& run : runs) {
        if (run.id == runId)
            return &run;
    }
    return nullptr;
}

const QString KeyVerlauf = QStringLiteral("Software\\Telvar\\Kronel\\Verlauf");

// The settings keep numbers only; a run's id is remembered by its hash.
int RunMark(const QString& runId)
{
    // The mask clears the sign bit, so a mark is never negative and cannot equal the -1 that
    // offerCrashedRunUndo reads when nothing is stored yet.
    return int(qHash(runId) & 0x7fffffff);
}

} // namespace

void ChangeController::actRueckgaengigExecute()
{
    QList<Kronel::RunSummary> runs;
    QString run;
    {
        TBusyCursor busy;
        runs = Kronel::ListRuns();
        run = Kronel::LatestUndoableRun(runs);
    }
    if (run.isEmpty()) {
        tell(QStringLiteral("Rückgängig"), QStringLiteral("Rückgängig"), TUserDialogs::Information,
             QStringLiteral("Es gibt keine Änderung, die sich noch zurücknehmen lässt."));
        return;
    }
    // Named, not passed over: an older run undone in its place would not be what the user wants.
    if (const Kronel::RunSummary* summary = FindRun(runs, run)) {
        if (const QString refusal = Kronel::UndoRefusalText(*summary); !refusal.isEmpty()) {
            tell(QStringLiteral("Rückgängig"), QStringLiteral("Rückgängig"), TUserDialogs::Warning, refusal);
            return;
        }
        // Ctrl+Z reads as "take back what I just did here": a run elsewhere is named first.
        const QByteArray folder = summary->journal.header.folder;
        if (Kronel::WithoutEndSeparator(folder) != Kronel::WithoutEndSeparator(m_window.currentFolder())) {
            TUserDialogs::Message question;
            question.caption = QStringLiteral("Rückgängig");
            question.title = QStringLiteral("Rückgängig");
            question.text = QStringLiteral("Der letzte Lauf betraf %1. Trotzdem rückgängig machen?")
                                .arg(Kronel::RunFolderText(folder));
            question.icon = TUserDialogs::Warning;
            question.buttons = TUserDialogs::Yes | TUserDialogs::No;
            question.defaultButton = TUserDialogs::No;
            if (m_dialogs.ask(question) != TUserDialogs::Yes)
                return;
        }
    }
    undoRun(run);
}

void ChangeController::actVerlaufExecute()
{
    if (!m_history) {
        m_history = new THistoryWindow(m_parentWindow, Kronel::HistoryFolder());
        connect(m_history, &THistoryWindow::undoRequested, this, &ChangeController::undoRun);
    } else if (!m_history->isVisible()) {
        m_history->Refresh(false); // opened anew: the newest run first, as the first time
    } else {
        m_history->Refresh();
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void ChangeController::undoRun(const QString& runId)
{
    if (m_changing)
        return;
    Kronel::RunLock lock;
    if (lock.TryLock() == Kronel::RunLock::Busy) {
        tell(QStringLiteral("Rückgängig"), QStringLiteral("Rückgängig"), TUserDialogs::Warning,
             Kronel::OtherRunText());
        return;
    }
    m_actRueckgaengig->setEnabled(false);
    const TKeyFence fence(m_parentWindow);
    const auto restore = qScopeGuard([&] {
        setChanging(false);
        m_actRueckgaengig->setEnabled(true);
        m_window.updateActions();
    });

    // What the run was, for the line that says what its undo did.
    std::optional<Kronel::JournalHeader> undone;
    const QList<Kronel::RunSummary> runs = Kronel::ListRuns();
    if (const Kronel::RunSummary* run = FindRun(runs, runId); run && run->journal.hasHeader)
        undone = run->journal.header;

    Kronel::UndoOutcome outcome;
    for (Kronel::UndoJournal journal : {Kronel::UndoJournal::Required, Kronel::UndoJournal::Without}) {
        {
            TBusyCursor busy;
            setChanging(true);
            std::unique_ptr<TUserDialogs::Progress> progress;
            outcome = Kronel::UndoRun(runId, journal, [&](int done, int total) {
                if (!progress)
                    progress = m_dialogs.progress(ChangeSteps(total));
                return progress->step(done);
            });
            setChanging(false);
        }
        if (!outcome.noUndoJournal || !askWithoutUndo(outcome.journalError))
            break;
    }

    QString text;
    TUserDialogs::Icon icon = TUserDialogs::Warning;
    if (outcome.targetRunning) {
        for (const Kronel::RunSummary& run : Kronel::ListRuns()) {
            if (run.id == runId)
                text = Kronel::RunStillGoingText(run.journal.header);
        }
    } else if (outcome.journalMissing || outcome.unknownVersion) {
        text = outcome.unknownVersion ? Kronel::UndoNewerVersionText() : Kronel::UndoJournalMissingText();
        icon = TUserDialogs::Error;
    } else if (outcome.noUndoJournal) {
        text.clear(); // the user said no: nothing was written
    } else {
        if (outcome.failed > 0)
            text = Kronel::EntriesNotDoneText(outcome.failed, QStringLiteral("zurückgesetzt")) +
                   QStringLiteral(":\r\n\r\n") + FailureLines(outcome.failures);
        if (outcome.undoJournalFailed)
            text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                    Kronel::UndoJournalStoppedText(outcome.journalError, outcome.notReached);
        if (outcome.journalDamaged)
            text +=
                (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) + Kronel::UndoJournalDamagedText();
    }
    if (!text.isEmpty())
        tell(QStringLiteral("Achtung"), QStringLiteral("Achtung"), icon, text);
    const bool ran = !outcome.targetRunning && !outcome.journalMissing && !outcome.unknownVersion &&
                     !outcome.noUndoJournal;
    if (ran && undone)
        showUndone(*undone, outcome);
    if (m_history)
        m_history->Refresh();
    m_window.refillAfterRun();
}

// In the status bar for a while: what was undone, where, and how many entries got their stamps back.
void ChangeController::showUndone(const Kronel::JournalHeader& run, const Kronel::UndoOutcome& outcome)
{
    const QString what = Kronel::RunModeText(run, QStringLiteral(" ")) + QStringLiteral(" in ") +
                         Kronel::RunFolderText(run.folder);
    QString line;
    if (outcome.restored > 0)
        line = QStringLiteral("Rückgängig: %1 (%2)").arg(what, Kronel::EntriesText(outcome.restored));
    else if (outcome.failed == 0 && !outcome.cancelled && !outcome.undoJournalFailed)
        line = QStringLiteral("Rückgängig: %1 – nichts zurückzusetzen, die Einträge haben ihre alten "
                              "Zeitstempel.")
                   .arg(what);
    else
        return; // the box has told it
    showStatus(line);
}

void ChangeController::offerCrashedRunUndo()
{
    QList<Kronel::RunSummary> runs;
    {
        TBusyCursor busy;
        // A run killed at its very start left a journal without its header: it holds no change.
        // Only under the lock, so that none is a run being started right now.
        if (QFileInfo(Kronel::HistoryFolder()).isDir()) {
            Kronel::RunLock lock;
            if (lock.TryLock() == Kronel::RunLock::Taken)
                Kronel::RemoveEmptyJournals(Kronel::HistoryFolder());
        }
        runs = Kronel::ListRuns();
    }
    // The newest run not undone; a crash may also have torn its last record.
    const QString latest = Kronel::LatestUndoableRun(runs);
    const Kronel::RunSummary* crashed = nullptr;
    for (const Kronel::RunSummary& run : std::as_const(runs)) {
        if (run.id == latest && run.journal.hasHeader && !run.journal.hasClosing &&
            (run.state == Kronel::RunSummary::Crashed || run.state == Kronel::RunSummary::Damaged))
            crashed = &run;
    }
    if (!crashed || RegReadInteger(KeyVerlauf, QStringLiteral("AbsturzAngeboten"), -1) == RunMark(latest))
        return;
    // Asked once: after "Nein" the run stays in the history, and the next start says nothing more.
    RegWriteInteger(KeyVerlauf, QStringLiteral("AbsturzAngeboten"), RunMark(latest));

    // The same numbers as the history shows for the run.
    const Kronel::RunCounts counts = Kronel::CountsOf(crashed->journal);
    TUserDialogs::Message question;
    question.caption = QStringLiteral("Rückgängig");
    question.title = QStringLiteral("Rückgängig");
    // Entries journaled after the last confirmed batch may or may not have been written.
    const bool unconfirmed = counts.changed > crashed->journal.confirmedChanged;
    question.text = QStringLiteral("Der Lauf vom %1 wurde nicht beendet (%2%3 von %4 Einträgen geändert). "
                                   "Jetzt rückgängig machen?")
                        .arg(Kronel::RunTimeText(crashed->journal.header),
                             unconfirmed ? QStringLiteral("bis zu ") : QString())
                        .arg(counts.changed)
                        .arg(counts.entries);
    question.icon = TUserDialogs::Warning;
    question.buttons = TUserDialogs::Yes | TUserDialogs::No;
    question.defaultButton = TUserDialogs::No;
    if (m_dialogs.ask(question) == TUserDialogs::Yes)
        undoRun(latest);
}
