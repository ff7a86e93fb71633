// The window's side of the stamp panel.
#include "FileListPane.h"
#include "KronelMain.h"
#include "StampPanel.h"
#include "filelist/FileListModel.h"
#include "ui_KronelMain.h"

#include <QActionGroup>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSpinBox>
#include <QStackedWidget>

// The panel's commands and fields act on their own; the window hands it what it needs of the
// list and keeps the menu's mode items and the change command's state in step with it.
void TfrmKronelMain::setupStamps()
{
    StampPanel::Seams seams;
    seams.folder = [this] { return m_fileList->currentFolder(); };
    seams.filling = [this] { return m_fileList->isFilling(); };
    seams.changing = [this] { return m_changing; };
    seams.currentRow = [this](QString& name, QByteArray& path) {
        const int row = m_fileList->selectedRow();
        if (row < 0)
            return false;
        name = m_fileList->model()->caption(row);
        path = m_fileList->rowPath(row);
        return true;
    };
    m_stamps = new StampPanel(*ui, *m_dialogs, this, std::move(seams));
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
    connect(m_fileList->model(), &QAbstractItemModel::modelReset, m_stamps, &StampPanel::updateSourcePreview,
            Qt::QueuedConnection);
}

StampPanel& TfrmKronelMain::stamps()
{
    return *m_stamps;
}
