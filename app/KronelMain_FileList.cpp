// The main window's file list: the fill, sorting, the status counts, and the folder tree beside it.
#include "BusyCursor.h"
#include "KronelMain.h"
#include "PathSpelling.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderTreeModel.h"
#include "filetime/NativePath.h"
#include "ui_KronelMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <algorithm>

namespace {

QString countText(int count, const QString& one, const QString& many)
{
    return count == 1 ? one : QString::number(count) + many;
}

} // namespace

// --- set-up -------------------------------------------------------------------------------------

void TfrmKronelMain::setupTree()
{
    // Folders only, read a level at a time; nothing watches them, so a change run's stamps
    // never make the tree read a folder again.
    m_treeModel = new Kronel::FolderTreeModel(this);
    ui->XTree->setModel(m_treeModel);
    connect(ui->XTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A chosen folder's level is read, so that its expander tells the truth.
                if (m_treeModel->canFetchMore(current))
                    m_treeModel->fetchMore(current);
                // The tree reports a move only after the code that moved it has finished.
                QMetaObject::invokeMethod(this, &TfrmKronelMain::XTreeChange, Qt::QueuedConnection);
            });
}

void TfrmKronelMain::setupFileList()
{
    QTableView* list = ui->XFiles;
    list->setModel(m_files);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->setSortingEnabled(false);
    QHeaderView* header = list->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmKronelMain::XFilesColumnClick);

    // The selection stays visible when the list loses the focus.
    QPalette pal = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);

    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmKronelMain::ActionListUpdate);
    connect(m_files, &QAbstractItemModel::modelReset, this, &TfrmKronelMain::ActionListUpdate);
    connect(m_files, &QAbstractItemModel::rowsInserted, this, &TfrmKronelMain::ActionListUpdate);
    connect(m_files, &QAbstractItemModel::rowsRemoved, this, &TfrmKronelMain::ActionListUpdate);
}

// --- file list ------------------------------------------------------------------------------------

// A fill asked for while one runs (from the events it lets through) is deferred and runs once,
// with the latest arguments, when the running one ends; the rows are dropped at once so that
// nothing acts on rows of a folder that is no longer current.
void TfrmKronelMain::FillFileList(const QString& mask, bool showFolders)
{
    m_pendingMask = mask;
    m_pendingShowFolders = showFolders;
    m_fillPending = true;
    if (m_filling) {
        m_files->clear();
        return;
    }
    // The change run refills when it ends; nothing may replace its rows under it.
    if (m_changing)
        return;
    m_filling = true;
    while (m_fillPending) {
        m_fillPending = false;
        fillOnce(m_pendingMask, m_pendingShowFolders);
    }
    m_filling = false;
    updateCreationAvailability();
    ActionListUpdate();
}

void TfrmKronelMain::fillOnce(const QString& mask, bool showFolders)
{
    TBusyCursor busy;
    CurrentFolder = WithTrailingDelimiter(CurrentFolder);
    m_files->clear();
    QCoreApplication::processEvents();
    if (m_fillPending)
        return;
    m_files->populate(Kronel::NativePath(CurrentFolder), mask, showFolders);
    SortFileList(SortColumn, SortAscending);
    updateStatusCounts();
    ui->lblPfad->setText(CurrentFolder);
    QCoreApplication::processEvents();
}

void TfrmKronelMain::updateStatusCounts()
{
    const int rows = m_files->rowCount();
    const int selected = static_cast<int>(ui->XFiles->selectionModel()->selectedRows().size());
    ui->lblStatusElemente->setText(countText(rows, QStringLiteral("1 Element"), QStringLiteral(" Elemente")));
    ui->lblStatusElementeAusgewaehlt->setText(
        countText(selected, QStringLiteral("1 Element ausgewählt"), QStringLiteral(" Elemente ausgewählt")));
}

void TfrmKronelMain::SortFileList(int column, bool ascending)
{
    m_files->sortRows(column, ascending);
}

void TfrmKronelMain::XFilesColumnClick(int column)
{
    if (column == SortColumn) {
        SortAscending = !SortAscending;
    } else {
        SortColumn = column;
        SortAscending = true;
    }
    SortFileList(SortColumn, SortAscending);
}

QByteArray TfrmKronelMain::rowPath(int row) const
{
    return Kronel::NativePath(CurrentFolder) + m_files->nativeName(row);
}

QList<int> TfrmKronelMain::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : ui->XFiles->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TfrmKronelMain::selectedRow() const
{
    const QItemSelectionModel* selection = ui->XFiles->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// --- folder tree ----------------------------------------------------------------------------------

QString TfrmKronelMain::treePath() const
{
    const QModelIndex node = ui->XTree->currentIndex();
    return node.isValid() ? Kronel::PathText(m_treeModel->filePath(node)) : QString();
}

bool TfrmKronelMain::setTreePath(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !QFileInfo(clean).isDir())
        return false;
    const QModelIndex node = m_treeModel->index(Kronel::NativePath(clean));
    if (!node.isValid())
        return false;
    ui->XTree->setCurrentIndex(node);
    ui->XTree->scrollTo(node);
    return true;
}

void TfrmKronelMain::XTreeChange()
{
    const QString path = WithTrailingDelimiter(PlatformFolderPath(treePath()));
    if (!path.isEmpty() && QFileInfo(path).isDir() && path != CurrentFolder) {
        CurrentFolder = path;
        FillFileList(QStringLiteral("*"), ShowFolders);
        ui->editFilterMaske->clear();
        return;
    }
    setTreePath(CurrentFolder);
    const QModelIndex node = ui->XTree->currentIndex();
    if (node.isValid())
        ui->XTree->collapse(node);
    ui->XFiles->setFocus();
}
