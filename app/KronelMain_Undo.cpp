// Undo of change runs, the history window, and the journal every change run writes first.
#include "BusyCursor.h"
#include "ChangeProgress.h"
#include "HistoryWindow.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "TaskDialog.h"
#include "filetime/FolderWalk.h"
#include "journal/JournalWriter.h"
#include "journal/RunLock.h"
#include "journal/Undo.h"
#include "settings/Registry.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <optional>

namespace {

// Entries named in a summary at most; the rest are counted.
constexpr int NamedFailures = 10;

// The limit is tested before a line is appended, so exactly 10 failures give ten lines and no
// remainder. With 12, the eleventh pass adds "… und 2 weitere" and ends the loop.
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

// Holds the mark of the run last offered by offerCrashedRunUndo, which has to outlive the program
// for that method to ask once only.
const QString KeyVerlauf = QStringLiteral("Software\\Telvar\\Kronel\\Verlauf");

QString OtherRunText()
{
    return QStringLiteral(
        "Gerade läuft eine andere Änderung oder ein Rückgängig (in einem anderen Kronel-Fenster "
        "oder in kronel-cli). Bitte warten, bis sie beendet ist, und es dann noch einmal "
        "versuchen.");
}

// The settings keep numbers only; a run's id is remembered by its hash.
int RunMark(const QString& runId)
{
    // The mask clears the sign bit, so a mark lies between 0 and 2147483647 and can't equal the -1
    // that offerCrashedRunUndo reads when nothing is stored. qHash is called without a seed, so
    // the per-process seed of QHash plays no part and the mark can be compared after a restart.
    return int(qHash(runId) & 0x7fffffff);
}

QAction* FindMenuItem(QMenu* menu, const char* name)
{
    // Looks at the menu's own actions only, not into submenus. A null result is allowed for:
    // setupUndo then leaves its items where addMenuItem put them.
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    return nullptr;
}

} // namespace

// Has to run before undoRun can be reached, because that method switches actRueckgaengig off and
// on without a null check.
void TfrmKronelMain::setupUndo()
{
    actRueckgaengig = new QAction(QStringLiteral("Rückgängig"), this);
    actRueckgaengig->setObjectName(QStringLiteral("actRueckgaengig"));
    actRueckgaengig->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    actVerlauf = new QAction(QStringLiteral("Verlauf…"), this);
    actVerlauf->setObjectName(QStringLiteral("actVerlauf"));
    // Adding the actions to the window itself lets Ctrl+Z work without a menu being open.
    addActions({actRueckgaengig, actVerlauf});
    connect(actRueckgaengig, &QAction::triggered, this, &TfrmKronelMain::actRueckgaengigExecute);
    connect(actVerlauf, &QAction::triggered, this, &TfrmKronelMain::actVerlaufExecute);

    // Both under "Ändern" in the hamburger menu; undo also at the end of the list's popup.
    QAction* before = FindMenuItem(popHamMenu, "popHamMenuItemTrenner3");
    // Each item goes directly before the same separator, so the order here is the order shown:
    // undo first, then the history.
    for (auto [name, action] : {std::pair{"popHamMenuItemRueckgaengig", actRueckgaengig},
                                std::pair{"popHamMenuItemVerlauf", actVerlauf}}) {
        QAction* item = addMenuItem(popHamMenu, name, action);
        if (before) {
            // removeAction only takes the item out of the menu and doesn't delete it, so the same
            // object can be inserted again.
            popHamMenu->removeAction(item);
            popHamMenu->insertAction(before, item);
        }
    }
    popXFiles->addSeparator()->setObjectName(QStringLiteral("popXFilesItemTrenner1"));
    addMenuItem(popXFiles, "popXFilesItemRueckgaengig", actRueckgaengig);
}

// True means the user accepts a change that can't be taken back. Both openChangeJournal and
// undoRun ask through here. "Nein" is the default button, so a hasty Enter changes nothing.
bool TfrmKronelMain::askWithoutUndo(const QString& reason)
{
    TaskDialog->Caption = QStringLiteral("Achtung");
    TaskDialog->Title = QStringLiteral("Ohne Rückgängig-Möglichkeit ändern?");
    TaskDialog->Text = QStringLiteral("Das Protokoll für „Rückgängig“ kann nicht geschrieben werden (%1). "
                                      "Die Änderung ließe sich dann nicht zurücknehmen.")
                           .arg(reason);
    // The dialog object is shared by all callers, so details left by an earlier question must be
    // cleared.
    TaskDialog->ExpandedText.clear();
    TaskDialog->MainIcon = TTaskDialog::tdiWarning;
    TaskDialog->CommonButtons = TTaskDialog::tcbYes | TTaskDialog::tcbNo;
    TaskDialog->DefaultButton = TTaskDialog::tcbNo;
    return TaskDialog->Execute() == TTaskDialog::tcbYes;
}

// Returns whether the change may go ahead, which is not the same as the journal being open: true
// also comes back when Open failed and the user agreed to go on without undo.
bool TfrmKronelMain::openChangeJournal(Kronel::JournalWriter& journal, const Kronel::ChangeRequest& request,
                                       int total)
{
    // The lock comes before Open, so no journal is begun while another run is active. Only Busy
    // stops the change; any other result of TryLock goes on.
    if (journal.Runs().TryLock() == Kronel::RunLock::Busy) {
        TaskDialog->ShowMessage(QStringLiteral("Ändern"), QStringLiteral("Ändern"), TTaskDialog::tdiWarning,
                                OtherRunText());
        return false;
    }
    if (journal.Open(Kronel::HeaderForChange(request, m_fileList->currentFolder(), total)))
        return true;
    return askWithoutUndo(journal.ErrorText());
}

void TfrmKronelMain::reportJournalStop(const Kronel::JournalWriter& journal,
                                       const Kronel::ChangeOutcome& outcome)
{
    // Callers may pass any outcome; nothing is shown unless the journal was what stopped the run.
    if (!outcome.stoppedByJournal)
        return;
    TaskDialog->ShowMessage(
        QStringLiteral("Achtung"), QStringLiteral("Achtung"), TTaskDialog::tdiWarning,
        QStringLiteral("Das Protokoll für „Rückgängig“ konnte nicht weitergeschrieben werden (%1). "
                       "Die Änderung wurde angehalten; %2 Einträge wurden nicht geändert. "
                       "Was bis dahin geändert wurde, lässt sich zurücknehmen.")
            .arg(journal.ErrorText())
            .arg(outcome.notReached));
}

void TfrmKronelMain::actRueckgaengigExecute()
{
    QList<Kronel::RunSummary> runs;
    QString run;
    {
        // The inner block ends the busy cursor before a dialog can open.
        TBusyCursor busy;
        runs = Kronel::ListRuns();
        run = Kronel::LatestUndoableRun(runs);
    }
    if (run.isEmpty()) {
        TaskDialog->ShowMessage(QStringLiteral("Rückgängig"), QStringLiteral("Rückgängig"),
                                TTaskDialog::tdiInformation,
                                QStringLiteral("Es gibt keine Änderung, die sich noch zurücknehmen lässt."));
        return;
    }
    // Named, not passed over: an older run undone in its place would not be what the user wants.
    for (const Kronel::RunSummary& summary : std::as_const(runs)) {
        if (summary.id != run)
            continue;
        // An empty refusal text means the run may be undone. Otherwise the reason is shown and
        // undoRun isn't called.
        if (const QString refusal = Kronel::UndoRefusalText(summary); !refusal.isEmpty()) {
            TaskDialog->ShowMessage(QStringLiteral("Rückgängig"), QStringLiteral("Rückgängig"),
                                    TTaskDialog::tdiWarning, refusal);
            return;
        }
    }
    undoRun(run);
}

void TfrmKronelMain::actVerlaufExecute()
{
    // The window is created at first use and kept, so later calls only refresh it. Its
    // undoRequested signal leads to the same undoRun as the menu action.
    if (!m_history) {
        m_history = new THistoryWindow(this, Kronel::HistoryFolder());
        connect(m_history, &THistoryWindow::undoRequested, this, &TfrmKronelMain::undoRun);
    } else {
        m_history->Refresh();
    }
    m_history->show();
    // show() does nothing for a window that is already visible, so raising and activating bring it
    // forward.
    m_history->raise();
    m_history->activateWindow();
}

// Undoes one run, from the menu, the history window or the offer after a crash. It takes the run
// lock, tries with an undo journal first, gathers what went wrong into one message and finally
// reloads the list.
void TfrmKronelMain::undoRun(const QString& runId)
{
    if (m_changing)
        return;
    // Lives until the method returns, so it covers both attempts, the question between them and
    // the final message.
    Kronel::RunLock lock;
    if (lock.TryLock() == Kronel::RunLock::Busy) {
        TaskDialog->ShowMessage(QStringLiteral("Rückgängig"), QStringLiteral("Rückgängig"),
                                TTaskDialog::tdiWarning, OtherRunText());
        return;
    }
    actRueckgaengig->setEnabled(false);
    // Runs on every way out from here on, so the window can't stay busy or the action disabled.
    const auto restore = qScopeGuard([&] {
        setBusy(false);
        actRueckgaengig->setEnabled(true);
        ActionListUpdate();
    });

    Kronel::UndoOutcome outcome;
    // At most two passes. The second, without a journal, is reached only if the first reported
    // noUndoJournal and the user said yes; every other result breaks out.
    for (Kronel::UndoJournal journal : {Kronel::UndoJournal::Required, Kronel::UndoJournal::Without}) {
        {
            TBusyCursor busy;
            setBusy(true);
            // Created at the first callback, when the total is known. The scope closes it before
            // askWithoutUndo can open its dialog. The result of step() goes back to UndoRun.
            std::optional<TChangeProgress> progress;
            outcome = Kronel::UndoRun(runId, journal, [&](int done, int total) {
                if (!progress)
                    progress.emplace(this, total);
                return progress->step(done);
            });
            setBusy(false);
        }
        if (!outcome.noUndoJournal || !askWithoutUndo(outcome.journalError))
            break;
    }

    // Stays empty after a complete undo, and then no message appears.
    QString text;
    TTaskDialog::TTaskDialogIcon icon = TTaskDialog::tdiWarning;
    if (outcome.targetRunning) {
        // The runs are listed afresh for the header. If the run is no longer among them, the text
        // stays empty and nothing is shown.
        for (const Kronel::RunSummary& run : Kronel::ListRuns()) {
            if (run.id == runId)
                text = Kronel::RunStillGoingText(run.journal.header);
        }
    } else if (outcome.journalMissing || outcome.unknownVersion) {
        text = outcome.unknownVersion
                   ? QStringLiteral("Das Protokoll dieser Änderung stammt von einer neueren "
                                    "Programmversion; es wurde nichts zurückgenommen.")
                   : QStringLiteral("Das Protokoll dieser Änderung gibt es nicht mehr.");
        icon = TTaskDialog::tdiError;
    } else if (outcome.noUndoJournal) {
        text.clear(); // the user said no: nothing was written
    } else {
        // These three parts can occur together, so each later one puts a blank line before itself
        // if there is text already.
        if (outcome.failed > 0)
            text = QString::number(outcome.failed) +
                   QStringLiteral(" Datei(en) konnte(n) nicht zurückgesetzt werden:\r\n\r\n") +
                   FailureLines(outcome.failures);
        if (outcome.undoJournalFailed)
            text +=
                (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                QStringLiteral("Das Protokoll für „Rückgängig“ konnte nicht weitergeschrieben werden (%1); "
                               "%2 Einträge wurden nicht zurückgesetzt.")
                    .arg(outcome.journalError)
                    .arg(outcome.notReached);
        if (outcome.journalDamaged)
            text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
                    QStringLiteral("Das Protokoll war beschädigt; zurückgenommen wurde alles bis zur letzten "
                                   "vollständigen Angabe.");
    }
    if (!text.isEmpty())
        TaskDialog->ShowMessage(QStringLiteral("Achtung"), QStringLiteral("Achtung"), icon, text);
    if (m_history)
        m_history->Refresh();
    // A default QDeadlineTimer has already expired, so an active window gets no waiting time, an
    // inactive one 2000 ms. It is set before refill() starts.
    m_listAllOnActivation = isActiveWindow() ? QDeadlineTimer() : QDeadlineTimer(2000);
    m_fileList->refill();
}

// Considers only the run that LatestUndoableRun names, so an older crashed run behind a newer
// undoable one is not offered.
void TfrmKronelMain::offerCrashedRunUndo()
{
    QList<Kronel::RunSummary> runs;
    {
        TBusyCursor busy;
        runs = Kronel::ListRuns();
    }
    // The newest run not undone; a crash may also have torn its last record.
    const QString latest = Kronel::LatestUndoableRun(runs);
    // Points into runs, which must therefore stay unchanged until the question has been put.
    const Kronel::RunSummary* crashed = nullptr;
    for (const Kronel::RunSummary& run : std::as_const(runs)) {
        // A header without a closing record marks a run that began but didn't finish. The header
        // also supplies the time shown in the question.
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
    TaskDialog->Caption = QStringLiteral("Rückgängig");
    TaskDialog->Title = QStringLiteral("Rückgängig");
    TaskDialog->Text = QStringLiteral("Der Lauf vom %1 wurde nicht beendet (%2 von %3 Einträgen geändert). "
                                      "Jetzt rückgängig machen?")
                           .arg(Kronel::RunTimeText(crashed->journal.header))
                           .arg(counts.changed)
                           .arg(counts.entries);
    TaskDialog->ExpandedText.clear();
    TaskDialog->MainIcon = TTaskDialog::tdiWarning;
    TaskDialog->CommonButtons = TTaskDialog::tcbYes | TTaskDialog::tcbNo;
    TaskDialog->DefaultButton = TTaskDialog::tcbNo;
    if (TaskDialog->Execute() == TTaskDialog::tcbYes)
        undoRun(latest);
}
