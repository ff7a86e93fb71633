// Undo of change runs, the history window, and the journal every change run writes first.
#include "BusyCursor.h"
#include "HistoryWindow.h"
#include "KronelMain.h"
#include "UserDialogs.h"
#include "filetime/FolderWalk.h"
#include "journal/JournalWriter.h"
#include "journal/RunLock.h"
#include "journal/Undo.h"
#include "settings/Registry.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>

namespace {

// Entries named in a summary at most; the rest are counted.
constexpr int NamedFailures = 10;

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
    return int(qHash(runId) & 0x7fffffff);
}

QAction* FindMenuItem(QMenu* menu, const char* name)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    return nullptr;
}

} // namespace

void TfrmKronelMain::setupUndo()
{
    actRueckgaengig = new QAction(QStringLiteral("Rückgängig"), this);
    actRueckgaengig->setObjectName(QStringLiteral("actRueckgaengig"));
    actRueckgaengig->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    actVerlauf = new QAction(QStringLiteral("Verlauf…"), this);
    actVerlauf->setObjectName(QStringLiteral("actVerlauf"));
    addActions({actRueckgaengig, actVerlauf});
    connect(actRueckgaengig, &QAction::triggered, this, &TfrmKronelMain::actRueckgaengigExecute);
    connect(actVerlauf, &QAction::triggered, this, &TfrmKronelMain::actVerlaufExecute);

    // Both under "Ändern" in the hamburger menu; undo also at the end of the list's popup.
    QAction* before = FindMenuItem(popHamMenu, "popHamMenuItemTrenner3");
    for (auto [name, action] : {std::pair{"popHamMenuItemRueckgaengig", actRueckgaengig},
                                std::pair{"popHamMenuItemVerlauf", actVerlauf}}) {
        QAction* item = addMenuItem(popHamMenu, name, action);
        if (before) {
            popHamMenu->removeAction(item);
            popHamMenu->insertAction(before, item);
        }
    }
    popXFiles->addSeparator()->setObjectName(QStringLiteral("popXFilesItemTrenner1"));
    addMenuItem(popXFiles, "popXFilesItemRueckgaengig", actRueckgaengig);
}

bool TfrmKronelMain::askWithoutUndo(const QString& reason)
{
    return m_dialogs->ask(
               {.caption = QStringLiteral("Achtung"),
                .title = QStringLiteral("Ohne Rückgängig-Möglichkeit ändern?"),
                .text = QStringLiteral("Das Protokoll für „Rückgängig“ kann nicht geschrieben werden (%1). "
                                       "Die Änderung ließe sich dann nicht zurücknehmen.")
                            .arg(reason),
                .icon = TUserDialogs::Warning,
                .buttons = TUserDialogs::Yes | TUserDialogs::No,
                .defaultButton = TUserDialogs::No}) == TUserDialogs::Yes;
}

bool TfrmKronelMain::openChangeJournal(Kronel::JournalWriter& journal, const Kronel::ChangeRequest& request,
                                       int total)
{
    if (journal.Runs().TryLock() == Kronel::RunLock::Busy) {
        m_dialogs->tell({.caption = QStringLiteral("Ändern"),
                         .title = QStringLiteral("Ändern"),
                         .text = OtherRunText(),
                         .icon = TUserDialogs::Warning});
        return false;
    }
    if (journal.Open(Kronel::HeaderForChange(request, CurrentFolder, total)))
        return true;
    return askWithoutUndo(journal.ErrorText());
}

void TfrmKronelMain::reportJournalStop(const Kronel::JournalWriter& journal,
                                       const Kronel::ChangeOutcome& outcome)
{
    if (!outcome.stoppedByJournal)
        return;
    m_dialogs->tell(
        {.caption = QStringLiteral("Achtung"),
         .title = QStringLiteral("Achtung"),
         .text = QStringLiteral("Das Protokoll für „Rückgängig“ konnte nicht weitergeschrieben werden (%1). "
                                "Die Änderung wurde angehalten; %2 Einträge wurden nicht geändert. "
                                "Was bis dahin geändert wurde, lässt sich zurücknehmen.")
                     .arg(journal.ErrorText())
                     .arg(outcome.notReached),
         .icon = TUserDialogs::Warning});
}

void TfrmKronelMain::actRueckgaengigExecute()
{
    QList<Kronel::RunSummary> runs;
    QString run;
    {
        TBusyCursor busy;
        runs = Kronel::ListRuns();
        run = Kronel::LatestUndoableRun(runs);
    }
    if (run.isEmpty()) {
        m_dialogs->tell({.caption = QStringLiteral("Rückgängig"),
                         .title = QStringLiteral("Rückgängig"),
                         .text = QStringLiteral("Es gibt keine Änderung, die sich noch zurücknehmen lässt."),
                         .icon = TUserDialogs::Information});
        return;
    }
    // Named, not passed over: an older run undone in its place would not be what the user wants.
    for (const Kronel::RunSummary& summary : std::as_const(runs)) {
        if (summary.id != run)
            continue;
        if (const QString refusal = Kronel::UndoRefusalText(summary); !refusal.isEmpty()) {
            m_dialogs->tell({.caption = QStringLiteral("Rückgängig"),
                             .title = QStringLiteral("Rückgängig"),
                             .text = refusal,
                             .icon = TUserDialogs::Warning});
            return;
        }
    }
    undoRun(run);
}

void TfrmKronelMain::actVerlaufExecute()
{
    if (!m_history) {
        m_history = new THistoryWindow(this, Kronel::HistoryFolder());
        connect(m_history, &THistoryWindow::undoRequested, this, &TfrmKronelMain::undoRun);
    } else {
        m_history->Refresh();
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void TfrmKronelMain::undoRun(const QString& runId)
{
    if (m_changing)
        return;
    Kronel::RunLock lock;
    if (lock.TryLock() == Kronel::RunLock::Busy) {
        m_dialogs->tell({.caption = QStringLiteral("Rückgängig"),
                         .title = QStringLiteral("Rückgängig"),
                         .text = OtherRunText(),
                         .icon = TUserDialogs::Warning});
        return;
    }
    actRueckgaengig->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        m_changing = false;
        actRueckgaengig->setEnabled(true);
        ActionListUpdate();
    });

    Kronel::UndoOutcome outcome;
    for (Kronel::UndoJournal journal : {Kronel::UndoJournal::Required, Kronel::UndoJournal::Without}) {
        {
            TBusyCursor busy;
            m_changing = true;
            std::unique_ptr<TUserDialogs::Progress> progress;
            outcome = Kronel::UndoRun(runId, journal, [&](int done, int total) {
                if (!progress)
                    progress = m_dialogs->progress(ChangeSteps(total));
                return progress->step(done);
            });
            m_changing = false;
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
        text = outcome.unknownVersion
                   ? QStringLiteral("Das Protokoll dieser Änderung stammt von einer neueren "
                                    "Programmversion; es wurde nichts zurückgenommen.")
                   : QStringLiteral("Das Protokoll dieser Änderung gibt es nicht mehr.");
        icon = TUserDialogs::Error;
    } else if (outcome.noUndoJournal) {
        text.clear(); // the user said no: nothing was written
    } else {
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
        m_dialogs->tell({.caption = QStringLiteral("Achtung"),
                         .title = QStringLiteral("Achtung"),
                         .text = text,
                         .icon = icon});
    if (m_history)
        m_history->Refresh();
    m_listAllOnActivation = isActiveWindow() ? QDeadlineTimer() : QDeadlineTimer(2000);
    FillFileList(QStringLiteral("*"), ShowFolders);
}

void TfrmKronelMain::offerCrashedRunUndo()
{
    QList<Kronel::RunSummary> runs;
    {
        TBusyCursor busy;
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
    const int answer = m_dialogs->ask(
        {.caption = QStringLiteral("Rückgängig"),
         .title = QStringLiteral("Rückgängig"),
         .text = QStringLiteral("Der Lauf vom %1 wurde nicht beendet (%2 von %3 Einträgen geändert). "
                                "Jetzt rückgängig machen?")
                     .arg(Kronel::RunTimeText(crashed->journal.header))
                     .arg(counts.changed)
                     .arg(counts.entries),
         .icon = TUserDialogs::Warning,
         .buttons = TUserDialogs::Yes | TUserDialogs::No,
         .defaultButton = TUserDialogs::No});
    if (answer == TUserDialogs::Yes)
        undoRun(latest);
}
