// The main window's file list: the fill, sorting, the status counts, and the folder tree beside it.
#include "BusyCursor.h"
#include "KronelMain.h"
#include "ListScan.h"
#include "PathSpelling.h"
#include "StampPanel.h"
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
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString countText(int count, const QString& one, const QString& many)
{
    return count == 1 ? one : QString::number(count) + many;
}

// Rows selected in full. The list selects whole rows, so every range spans all columns and the
// ranges alone give the count; selectedRows() would visit each of 100,000 rows after Ctrl+A.
int selectedRowCount(const QItemSelectionModel* selection, int columns)
{
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.left() != 0 || range.right() != columns - 1)
            return int(selection->selectedRows().size());
        spans.emplace_back(range.top(), range.bottom());
    }
    // Ranges may overlap.
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int end = -1;
    for (const auto& [top, bottom] : spans) {
        const int from = std::max(top, end + 1);
        if (bottom >= from)
            count += bottom - from + 1;
        end = std::max(end, bottom);
    }
    return count;
}

} // namespace

QString TfrmKronelMain::withTrailingSlash(const QString& path)
{
    return WithTrailingDelimiter(path);
}

QByteArray TfrmKronelMain::withTrailingSlash(const QByteArray& path)
{
    return WithTrailingDelimiter(path);
}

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
    // One fixed height: no row of 100,000 is ever measured.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
        keepListView();
        m_files->clear();
        // A scan that reads something else is of no use any more; one of the same is the answer.
        if (!m_listScan->isRunning(withTrailingSlash(CurrentFolder), mask, showFolders))
            m_listScan->cancel();
        return;
    }
    // The change run refills when it ends; nothing may replace its rows under it.
    if (m_changing)
        return;
    keepListView();
    m_filling = true;
    while (m_fillPending) {
        m_fillPending = false;
        fillOnce(m_pendingMask, m_pendingShowFolders);
    }
    m_filling = false;
    m_keptView = {};
    m_stamps->updateCreationAvailability();
    ActionListUpdate();
    if (m_activated)
        applyStartupSelection();
}

void TfrmKronelMain::fillOnce(const QString& mask, bool showFolders)
{
    TBusyCursor busy;
    CurrentFolder = WithTrailingDelimiter(CurrentFolder);
    m_files->clear();
    QCoreApplication::processEvents();
    if (m_fillPending)
        return;
    m_folderGone = !isExistingDirectory(CurrentFolder);
    if (!m_folderGone && !scanIntoList(CurrentFolder, mask, showFolders))
        return;
    SortFileList(SortColumn, SortAscending);
    m_listedFolder = CurrentFolder;
    restoreListView();
    updateStatusCounts();
    ui->lblPfad->setText(Kronel::PathText(CurrentFolder));
    QCoreApplication::processEvents();
}

// The scan runs on a worker thread; the window paints and takes keys and clicks meanwhile. The rows
// come in only once the scan is complete. False when the scan was dropped, or when a fill asked for
// meanwhile wants another folder, filter or folder display.
bool TfrmKronelMain::scanIntoList(const QByteArray& folder, const QString& mask, bool showFolders)
{
    std::optional<Kronel::FileListRows> rows = m_listScan->run(folder, mask, showFolders);
    if (!rows)
        return false;
    if (m_fillPending) {
        if (withTrailingSlash(CurrentFolder) != folder ||
            Kronel::MakeSearchPattern(m_pendingMask) != Kronel::MakeSearchPattern(mask) ||
            m_pendingShowFolders != showFolders)
            return false;
        m_fillPending = false;
    }
    m_files->adopt(std::move(*rows));
    return true;
}

// Selection, current row and scroll position of the listed folder, for the refill to restore.
// An emptied list has nothing to give; what was taken from the rows before stays.
void TfrmKronelMain::keepListView()
{
    if (m_files->rowCount() == 0 || m_listedFolder.isEmpty())
        return;
    ListView view;
    view.folder = m_listedFolder;
    // From the ranges: selectedRows() would visit every row once more for each range.
    for (const QItemSelectionRange& range : ui->XFiles->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            view.selected.insert(m_files->nativeName(row));
    }
    const QModelIndex current = ui->XFiles->currentIndex();
    view.hasCurrent = current.isValid();
    if (view.hasCurrent)
        view.current = m_files->nativeName(current.row());
    view.vertical = ui->XFiles->verticalScrollBar()->value();
    view.horizontal = ui->XFiles->horizontalScrollBar()->value();
    view.valid = true;
    m_keptView = view;
}

void TfrmKronelMain::restoreListView()
{
    const ListView view = std::exchange(m_keptView, {});
    if (!view.valid || view.folder != CurrentFolder)
        return;
    QTableView* list = ui->XFiles;
    const int lastColumn = m_files->columnCount() - 1;
    // Runs of neighbouring rows make one range each: a fully selected list is a single range.
    QItemSelection selection;
    int first = -1;
    const int rows = m_files->rowCount();
    for (int row = 0; row <= rows; ++row) {
        const QByteArray name = row < rows ? m_files->nativeName(row) : QByteArray();
        const bool selected = row < rows && !view.selected.isEmpty() && view.selected.contains(name);
        if (selected && first < 0)
            first = row;
        if (!selected && first >= 0) {
            selection.select(m_files->index(first, 0), m_files->index(row - 1, lastColumn));
            first = -1;
        }
        if (row < rows && view.hasCurrent && name == view.current)
            list->selectionModel()->setCurrentIndex(m_files->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    if (!selection.isEmpty())
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(view.vertical);
    list->horizontalScrollBar()->setValue(view.horizontal);
}

void TfrmKronelMain::updateStatusCounts()
{
    if (m_folderGone) {
        ui->lblStatusElemente->setText(QStringLiteral("Ordner nicht mehr vorhanden"));
        ui->lblStatusElementeAusgewaehlt->clear();
        return;
    }
    const int rows = m_files->rowCount();
    const int selected = selectedRowCount(ui->XFiles->selectionModel(), m_files->columnCount());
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
    return CurrentFolder + m_files->nativeName(row);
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

bool TfrmKronelMain::setTreePath(const QByteArray& path)
{
    QByteArray clean = path;
    // Only a name that survives the round trip through text may be cleaned as text; cleaning keeps
    // the delimiter of a root ("/", "C:/").
    const QString text = Kronel::PathText(path);
    if (Kronel::NativePath(text) == path) {
        clean = Kronel::NativePath(QDir::cleanPath(text));
    } else {
        while (clean.size() > 1 && clean.endsWith('/'))
            clean.chop(1);
    }
    if (clean.isEmpty() || !isExistingDirectory(clean))
        return false;
    const QModelIndex node = m_treeModel->index(clean);
    if (!node.isValid())
        return false;
    ui->XTree->setCurrentIndex(node);
    ui->XTree->scrollTo(node);
    return true;
}

bool TfrmKronelMain::setTreePath(const QString& path)
{
    return setTreePath(Kronel::NativePath(path));
}

void TfrmKronelMain::XTreeChange()
{
    const QModelIndex node = ui->XTree->currentIndex();
    const QByteArray path =
        node.isValid() ? withTrailingSlash(PlatformFolderPath(m_treeModel->filePath(node))) : QByteArray();
    if (!path.isEmpty() && isExistingDirectory(path) && path != CurrentFolder) {
        CurrentFolder = path;
        FillFileList(QStringLiteral("*"), ShowFolders);
        ui->editFilterMaske->clear();
        return;
    }
    setTreePath(CurrentFolder);
    const QModelIndex current = ui->XTree->currentIndex();
    if (current.isValid())
        ui->XTree->collapse(current);
    ui->XFiles->setFocus();
}
