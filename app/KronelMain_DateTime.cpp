// The change command, and the window's side of the stamp panel.
#include "BusyCursor.h"
#include "ChangeProgress.h"
#include "FileSystemRange.h"
#include "KronelMain.h"
#include "PlatformTexts.h"
#include "StampPanel.h"
#include "TaskDialog.h"
#include "UserDialogs.h"
#include "filelist/FileListModel.h"
#include "filetime/ChangeRun.h"
#include "filetime/FolderWalk.h"
#include "filetime/NativePath.h"
#include "journal/JournalWriter.h"
#include "ui_KronelMain.h"

#include <QActionGroup>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>

// The panel's commands and fields act on their own; the window hands it what it needs of the
// list and keeps the menu's mode items and the change command's state in step with it.
void TfrmKronelMain::setupStamps()
{
    StampPanel::Seams seams;
    seams.folder = [this] { return CurrentFolder; };
    seams.filling = [this] { return m_filling; };
    seams.changing = [this] { return m_changing; };
    seams.currentRow = [this](QString& name, QByteArray& path) {
        const int row = selectedRow();
        if (row < 0)
            return false;
        name = m_files->caption(row);
        path = rowPath(row);
        return true;
    };
    m_stamps = new StampPanel(*ui, *m_dialogs, this, std::move(seams));
    connect(ui->actAendern, &QAction::triggered, this, &TfrmKronelMain::actAendernExecute);
    for (QSpinBox* spin : m_stamps->shiftFields())
        connect(spin, &QSpinBox::valueChanged, this, &TfrmKronelMain::ActionListUpdate);
    connect(ui->nbDatZeit, &QStackedWidget::currentChanged, this, &TfrmKronelMain::ActionListUpdate);

    // The radio item goes right after the other two modes, in their group.
    popHamMenuItemUebernehmen = addMenuItem(popHamMenu, "popHamMenuItemUebernehmen", m_stamps->takeAction());
    popHamMenu->removeAction(popHamMenuItemUebernehmen);
    const QList<QAction*> items = popHamMenu->actions();
    const qsizetype after = items.indexOf(popHamMenuItemTimeshift);
    popHamMenu->insertAction(items.value(after + 1), popHamMenuItemUebernehmen);
    popHamMenuItemUebernehmen->setCheckable(true);
    if (QActionGroup* modes = popHamMenuItemTimeshift->actionGroup())
        modes->addAction(popHamMenuItemUebernehmen);
    connect(m_stamps, &StampPanel::modeShown, this, [this](int page) {
        QAction* const items[] = {popHamMenuItemDatumUndZeit, popHamMenuItemTimeshift,
                                  popHamMenuItemUebernehmen};
        if (items[page])
            items[page]->setChecked(true);
    });

    // The take page's preview follows the list's current row, and a fill once it has settled.
    connect(ui->XFiles->selectionModel(), &QItemSelectionModel::currentChanged, m_stamps,
            &StampPanel::updateSourcePreview);
    connect(ui->XFiles->selectionModel(), &QItemSelectionModel::selectionChanged, m_stamps,
            &StampPanel::updateSourcePreview);
    connect(m_files, &QAbstractItemModel::modelReset, m_stamps, &StampPanel::updateSourcePreview,
            Qt::QueuedConnection);
}

StampPanel& TfrmKronelMain::stamps()
{
    return *m_stamps;
}

void TfrmKronelMain::actAendernExecute()
{
    // Never under a fill: the rows it would work on are not the folder's yet.
    if (m_changing || m_filling)
        return;

    Kronel::ChangeRequest request;
    if (!m_stamps->buildRequest(request))
        return;

    // Paths are taken before the run: nothing that happens during it may change which entries
    // it works on.
    QList<QByteArray> paths;
    for (int row : selectedRows())
        paths.append(rowPath(row));
    // A folder's counterpart elsewhere is found below that folder's own name, also for its content.
    if (request.mode == Kronel::ChangeRequest::Take)
        request.namedPaths = paths;

    // With "Unterordner einbeziehen" the folders' content joins them, before the journal learns the count.
    QList<Kronel::ChangeFailure> unlisted; // folders whose content could not be read
    {
        TBusyCursor busy;
        m_changing = true;
        const bool walked = includeSubfolders(paths, unlisted);
        m_changing = false;
        if (!walked)
            return;
    }

    // Written ahead of every batch, so that the run can be undone, also after a crash.
    Kronel::JournalWriter journal;
    if (!openChangeJournal(journal, request, int(paths.size())))
        return;

    ui->actAendern->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        m_changing = false;
        ui->actAendern->setEnabled(true);
        ActionListUpdate();
    });

    Kronel::ChangeOutcome outcome;
    {
        TBusyCursor busy;
        m_changing = true;
        TChangeProgress progress(this, int(paths.size()));
        outcome = Kronel::RunChange(
            paths, request, [&progress](int done, int) { return progress.step(done); },
            journal.IsOpen() ? &journal : nullptr);
    }
    m_changing = false;
    reportJournalStop(journal, outcome);
    outcome.failed += int(unlisted.size());
    outcome.failures = unlisted + outcome.failures;

    reportChangeOutcome(outcome, paths);
    // The warning or the progress took the activation; the window gets it back only around the
    // refill, and that activation must not hide entries behind the filter again. A desktop hands
    // it back at once; one that doesn't must not make a much later return ignore the filter.
    m_listAllOnActivation = isActiveWindow() ? QDeadlineTimer() : QDeadlineTimer(2000);
    FillFileList(QStringLiteral("*"), ShowFolders);
}

// Failures name each entry with its reason; a stopped run says how far it got and which entries
// it did not reach.
void TfrmKronelMain::reportChangeOutcome(const Kronel::ChangeOutcome& outcome, const QList<QByteArray>& paths)
{
    if (outcome.stoppedByJournal)
        return; // its own message has been shown
    if (outcome.failed == 0 && !outcome.cancelled)
        return;
    constexpr int MaxLines = 1000;
    QStringList details;
    auto addLine = [&details](const QString& line, int total, int& shown) {
        if (shown < MaxLines)
            details.append(line);
        else if (shown == MaxLines)
            details.append(QStringLiteral("… und %1 weitere").arg(QLocale().toString(total - MaxLines)));
        ++shown;
    };
    int shown = 0;
    const QString range = FileSystemDateRange(CurrentFolder);
    for (const Kronel::ChangeFailure& failure : outcome.failures)
        addLine(Kronel::FailureLine(failure, CurrentFolder, range), int(outcome.failures.size()), shown);
    if (outcome.cancelled && outcome.notReached > 0) {
        if (!details.isEmpty())
            details.append(QString());
        details.append(QStringLiteral("Nicht bearbeitet:"));
        int notReachedShown = 0;
        for (qsizetype i = paths.size() - outcome.notReached; i < paths.size(); ++i)
            addLine(Kronel::PathText(Kronel::RelativeToFolder(paths.at(i), CurrentFolder)),
                    outcome.notReached, notReachedShown);
    }

    const QLocale locale;
    if (outcome.cancelled) {
        QString text = QStringLiteral("Abgebrochen: %1 von %2 Einträgen geändert")
                           .arg(locale.toString(outcome.changed), locale.toString(qlonglong(paths.size())));
        if (outcome.failed > 0)
            text += QStringLiteral(", %1 fehlgeschlagen").arg(locale.toString(outcome.failed));
        text += QStringLiteral(", %1 nicht bearbeitet.").arg(locale.toString(outcome.notReached));
        TaskDialog->ShowMessage(QStringLiteral("Ändern"), QStringLiteral("Abgebrochen"),
                                outcome.failed > 0 ? TTaskDialog::tdiWarning : TTaskDialog::tdiInformation,
                                text, details.join(u'\n'));
        return;
    }
    TaskDialog->ShowMessage(QStringLiteral("Achtung"), QStringLiteral("Achtung"), TTaskDialog::tdiWarning,
                            QString::number(outcome.failed) +
                                QStringLiteral(" Datei(en) konnte(n) nicht geändert werden.\r\n\r\n") +
                                ChangeFailureAdvice(),
                            details.join(u'\n'));
}
