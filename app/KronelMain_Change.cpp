// The frame's wiring of the change runs: the controller's seams into the window, and its menu items.
#include "ChangeController.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "StampPanel.h"
#include "ui_KronelMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <algorithm>

void TfrmKronelMain::setupChangeController()
{
    ChangeController::Window seams;
    seams.selectedPaths = [this] { return m_fileList->selectedPaths(); };
    seams.currentFolder = [this] { return m_fileList->currentFolder(); };
    seams.buildRequest = [this](Kronel::ChangeRequest& request) { return m_stamps->buildRequest(request); };
    seams.includeSubfolders = [this] { return m_stamps->includeSubfolders(); };
    seams.filling = [this] { return m_fileList->isFilling(); };
    seams.refillAfterRun = [this] {
        // The warning or the progress took the activation; the window gets it back only around the
        // refill, and that activation must not hide entries behind the filter again. A desktop hands
        // it back at once; one that doesn't must not make a much later return ignore the filter.
        m_listAllOnActivation = isActiveWindow() ? QDeadlineTimer() : QDeadlineTimer(2000);
        m_fileList->refill();
    };
    seams.setBusy = [this](bool busy) { setBusy(busy); };
    seams.updateActions = [this] { ActionListUpdate(); };
    seams.focusAfterRun = [this](QWidget* startedFrom) { focusAfterRun(startedFrom); };
    m_changeController = new ChangeController(*ui, *m_dialogs, std::move(seams), this);

    // Where the user worked last, the list or a field, for a run started from a button or the menu.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isListOrField(now))
            m_lastWorkFocus = now;
    });

    // Both under "Ändern" in the hamburger menu; undo also at the end of the list's popup.
    QAction* before = nullptr;
    for (QAction* a : popHamMenu->actions()) {
        if (a->objectName() == QLatin1String("popHamMenuItemTrenner3"))
            before = a;
    }
    for (auto [name, action] : {std::pair{"popHamMenuItemRueckgaengig", m_changeController->undoAction()},
                                std::pair{"popHamMenuItemVerlauf", m_changeController->historyAction()}}) {
        QAction* item = addMenuItem(popHamMenu, name, action);
        if (before) {
            popHamMenu->removeAction(item);
            popHamMenu->insertAction(before, item);
        }
    }
    popXFiles->addSeparator()->setObjectName(QStringLiteral("popXFilesItemTrenner1"));
    addMenuItem(popXFiles, "popXFilesItemRueckgaengig", m_changeController->undoAction());
}

bool TfrmKronelMain::isListOrField(const QWidget* widget) const
{
    return widget == ui->XFiles || ui->XFiles->isAncestorOf(widget) ||
           ui->nbDatZeit->currentWidget()->isAncestorOf(widget);
}

// A run started from the list goes back to the list, one started in a field to that field; one
// started from a button or the menu goes back to where the user was before, else to the first field
// of the page shown. The run's progress or report took the activation: when it comes back, the date
// page would take the focus for its field.
void TfrmKronelMain::focusAfterRun(QWidget* startedFrom)
{
    QWidget* target = nullptr;
    QWidget* page = ui->nbDatZeit->currentWidget();
    // Ändern reached with Tab: the run came from where the user was before.
    if (startedFrom && !isListOrField(startedFrom) && m_lastWorkFocus && isListOrField(m_lastWorkFocus))
        startedFrom = m_lastWorkFocus;
    if (startedFrom && (startedFrom == ui->XFiles || ui->XFiles->isAncestorOf(startedFrom))) {
        target = ui->XFiles;
    } else if (startedFrom && page->isAncestorOf(startedFrom) && startedFrom->isEnabled() &&
               startedFrom->isVisible()) {
        target = startedFrom;
    } else {
        const auto fields = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        const auto first = std::find_if(fields.begin(), fields.end(), [](const QWidget* field) {
            return (field->focusPolicy() & Qt::TabFocus) && field->isEnabled() && field->isVisible();
        });
        target = first != fields.end() ? *first : ui->XFiles;
    }
    target->setFocus(Qt::OtherFocusReason);
    m_focusAfterRun = isActiveWindow() ? nullptr : target;
}
