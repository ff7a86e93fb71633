// The file list: the fill, sorting, the status counts and the folder tree beside it.
#include "FileListPane.h"

#include "BusyCursor.h"
#include "LinkIcon.h"
#include "ListScan.h"
#include "NameColumnFit.h"
#include "PathSpelling.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderTreeModel.h"
#include "filetime/NativePath.h"
#include "ui_KronelMain.h"

#include <QDir>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Calls back whenever the watched widget changes its size.
class ResizeWatch : public QObject
{
  public:
    ResizeWatch(QObject* parent, std::function<void()> resized)
        : QObject(parent), m_resized(std::move(resized))
    {
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> m_resized;
};

// The icon of a list row: the theme's icon for the mime type, its generic family, then our own.
QIcon lookUpIcon(const QString& iconName, bool isFolder)
{
    QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull() && !iconName.isEmpty()) {
        const QString generic = iconName.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-x-generic");
        icon = QIcon::fromTheme(generic);
    }
    if (icon.isNull())
        icon = QIcon(isFolder ? QStringLiteral(":/icons/folder.svg") : QStringLiteral(":/icons/file.svg"));
    return icon;
}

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

QString FileListPane::withTrailingSlash(const QString& path)
{
    return WithTrailingDelimiter(path);
}

QByteArray FileListPane::withTrailingSlash(const QByteArray& path)
{
    return WithTrailingDelimiter(path);
}

// --- set-up -------------------------------------------------------------------------------------

FileListPane::FileListPane(Ui::TfrmKronelMain& form, TUserDialogs& dialogs, QWidget* window,
                           std::shared_ptr<const TListScanner> scanner)
    : QObject(window), ui(form), m_dialogs(dialogs), m_window(window),
      m_listScan(std::make_unique<TListScan>(std::move(scanner)))
{
    m_files = new Kronel::FileListModel(this);
    connect(m_listScan.get(), &TListScan::finished, this, &FileListPane::scanFinished);
    connect(m_listScan.get(), &TListScan::stampsRead, this, &FileListPane::stampsRead);
    m_filterButton = ui.editFilterMaske->addAction(QIcon(QStringLiteral(":/icons/filter.svg")),
                                                   QLineEdit::TrailingPosition);
    m_filterButton->setObjectName(QStringLiteral("editFilterMaskeButton"));
    setupTree();
    setupFileList();
    setupNavigation();
}

FileListPane::~FileListPane() = default;

void FileListPane::setupIcons()
{
    m_treeModel->setFolderIcon(
        QIcon::fromTheme(QStringLiteral("folder"), QIcon(QStringLiteral(":/icons/folder.svg"))));
    auto cache = std::make_shared<QHash<QString, QIcon>>();
    m_files->setIconProvider([cache](const QString& iconName, bool isFolder) -> QVariant {
        const QString key = iconName + (isFolder ? QStringLiteral("|d") : QStringLiteral("|f"));
        auto it = cache->constFind(key);
        if (it == cache->constEnd())
            it = cache->insert(key, lookUpIcon(iconName, isFolder));
        return *it;
    });
    m_files->setLinkMarker(
        [](const QVariant& target) -> QVariant { return WithLinkEmblem(target.value<QIcon>()); });
}

void FileListPane::setupTree()
{
    // Folders only, read a level at a time; nothing watches them, so a change run's stamps
    // never make the tree read a folder again.
    m_treeModel = new Kronel::FolderTreeModel(this);
    ui.XTree->setModel(m_treeModel);
    connect(ui.XTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A chosen folder's level is read, so that its expander tells the truth.
                if (m_treeModel->canFetchMore(current))
                    m_treeModel->fetchMore(current);
                // The tree reports a move only after the code that moved it has finished.
                QMetaObject::invokeMethod(this, &FileListPane::XTreeChange, Qt::QueuedConnection);
            });

    // A narrow tree would cut the names of deep folders down to their icons: it scrolls sideways
    // instead, the selection still across the whole width.
    QHeaderView* header = ui.XTree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Once for a burst of them, such as the steps of a scroll.
    const auto fitLater = [this] {
        if (std::exchange(m_treeFitQueued, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_treeFitQueued = false;
                fitTreeColumn();
            },
            Qt::QueuedConnection);
    };
    connect(ui.XTree, &QTreeView::expanded, this, fitLater);
    connect(ui.XTree, &QTreeView::collapsed, this, fitLater);
    connect(m_treeModel, &QAbstractItemModel::rowsInserted, this, fitLater);
    connect(m_treeModel, &QAbstractItemModel::modelReset, this, fitLater);
    connect(ui.XTree->verticalScrollBar(), &QScrollBar::valueChanged, this, fitLater);
    ui.XTree->viewport()->installEventFilter(new ResizeWatch(ui.XTree, fitLater));
}

void FileListPane::fitTreeColumn()
{
    QTreeView* tree = ui.XTree;
    QHeaderView* header = tree->header();
    header->resizeSections(QHeaderView::ResizeToContents);
    if (header->sectionSize(0) < tree->viewport()->width())
        header->resizeSection(0, tree->viewport()->width());
}

void FileListPane::showTreeNode(const QModelIndex& node)
{
    QTreeView* tree = ui.XTree;
    fitTreeColumn();
    tree->scrollTo(node);
    // Where the node's icon and name start, with a level of its parents to the left of it.
    const QRect item = tree->visualRect(node);
    const int room = tree->viewport()->width();
    if (item.isValid() && (item.left() < 0 || item.left() + tree->indentation() * 2 > room)) {
        QScrollBar* bar = tree->horizontalScrollBar();
        bar->setValue(bar->value() + item.left() - tree->indentation());
    }
}

void FileListPane::setupFileList()
{
    QTableView* list = ui.XFiles;
    list->setModel(m_files);
    // One fixed height: no row of 100,000 is ever measured.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->setSortingEnabled(false);
    QHeaderView* header = list->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this, &FileListPane::XFilesColumnClick);
    m_nameFit = new NameColumnFit(list);

    // The selection stays visible when the list loses the focus.
    QPalette pal = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    list->setPalette(pal);
}

// --- file list ------------------------------------------------------------------------------------

// The scan runs on a worker thread; the window paints and takes keys and clicks meanwhile, and the
// names come in once listed, their stamps later. A fill asked for while one runs replaces it, unless it
// lists the same, when the running scan is the answer; the rows are dropped at once so that nothing
// acts on rows of a folder that is no longer current.
void FileListPane::FillFileList(const QString& mask, bool showFolders)
{
    m_pendingMask = mask;
    m_pendingShowFolders = showFolders;
    m_fillPending = true;
    if (m_filling) {
        // The rows are the folder's and their stamps are being read: they answer this fill as they
        // are, sorted once more like every fill's rows, and the stamps go on coming.
        if (m_listScan->isReadingStamps() &&
            m_listScan->isRunning(withTrailingSlash(m_currentFolder), mask, showFolders)) {
            m_fillPending = false;
            SortFileList(m_sortColumn, m_sortAscending);
            return;
        }
        if (!m_busyCursor)
            m_busyCursor = std::make_unique<TBusyCursor>();
        keepListView();
        m_files->clear();
        // A scan that reads something else is of no use any more; one of the same is the answer.
        if (!m_listScan->isRunning(withTrailingSlash(m_currentFolder), mask, showFolders))
            startScan();
        return;
    }
    // A change run goes on: nothing may replace its rows under it.
    if (m_busy)
        return;
    keepListView();
    m_filling = true;
    m_busyCursor = std::make_unique<TBusyCursor>();
    startScan();
}

void FileListPane::refill()
{
    FillFileList(QStringLiteral("*"), m_showFolders);
}

void FileListPane::setBusy(bool busy)
{
    m_busy = busy;
    if (!busy && m_fillPending && !m_filling)
        FillFileList(m_pendingMask, m_pendingShowFolders);
}

void FileListPane::stopFill()
{
    m_listScan->cancel();
    m_sortWaiting = false;
    if (!m_filling)
        return;
    m_fillPending = false;
    endFill();
}

// The fill asked for last: its scan starts, or, with the folder gone, the fill ends without rows.
void FileListPane::startScan()
{
    const bool startListing = std::exchange(m_startListing, false);
    const bool startListed = std::exchange(m_startListed, false);
    m_fillPending = false;
    m_currentFolder = WithTrailingDelimiter(m_currentFolder);
    m_files->clear();
    m_scanMask = m_pendingMask;
    m_scanShowFolders = m_pendingShowFolders;
    m_folderGone = !isExistingDirectory(m_currentFolder);
    if (m_folderGone) {
        m_listScan->cancel();
        showRows();
        endFill();
        return;
    }
    // A list sorted by a stamp can show no row before every stamp is in.
    const bool withStamps = sortNeedsStamps(m_sortColumn);
    if (startListing && m_listScan->lists(m_currentFolder, m_scanMask, m_scanShowFolders, withStamps)) {
        if (startListed)
            scanFinished();
        return;
    }
    m_listScan->start(m_currentFolder, m_scanMask, m_scanShowFolders, withStamps);
}

void FileListPane::scanFinished()
{
    // The start's scan has read the folder before anybody asked: its rows wait for the first fill.
    if (m_startListing && !m_filling) {
        m_startListed = true;
        return;
    }
    Kronel::FileListRows rows = m_listScan->takeRows();
    if (m_fillPending) {
        // A fill asked for meanwhile that wants something else has dropped this scan already; one
        // that lists the same takes these rows.
        if (Kronel::MakeSearchPattern(m_pendingMask) != Kronel::MakeSearchPattern(m_scanMask) ||
            m_pendingShowFolders != m_scanShowFolders) {
            startScan();
            return;
        }
        m_fillPending = false;
    }
    m_files->adopt(std::move(rows));
    // Sorting by a stamp was chosen while the names were read: the stamps come with the rows.
    if (sortNeedsStamps(m_sortColumn) && !m_files->stampsComplete()) {
        startScan();
        return;
    }
    showRows();
    if (!m_files->stampsComplete())
        startStamps();
    endFill();
}

void FileListPane::showRows()
{
    SortFileList(m_sortColumn, m_sortAscending);
    m_listedFolder = m_currentFolder;
    restoreListView();
    updateStatusCounts();
    ui.lblPfad->setText(Kronel::PathText(m_currentFolder));
}

// The rows are in; with stamps still to come the fill goes on without the busy cursor.
void FileListPane::endFill()
{
    const bool stampsToCome = m_listScan->isReadingStamps();
    m_filling = stampsToCome;
    m_keptView = {};
    if (!m_sortWaiting)
        m_busyCursor.reset();
    const CurrentAfterFill after = std::exchange(m_currentAfterFill, {});
    if (!stampsToCome)
        emit filled();
    if (m_activated)
        applyStartupSelection();
    if (!after.folder.isEmpty() && after.folder == m_currentFolder && (stampsToCome || !m_filling))
        makeCurrent(after.name);
}

// Selection, current row and scroll position of the listed folder, for the refill to restore.
// An emptied list has nothing to give; what was taken from the rows before stays.
void FileListPane::keepListView()
{
    if (m_files->rowCount() == 0 || m_listedFolder.isEmpty())
        return;
    ListView view;
    view.folder = m_listedFolder;
    // From the ranges: selectedRows() would visit every row once more for each range.
    for (const QItemSelectionRange& range : ui.XFiles->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            view.selected.insert(m_files->nativeName(row));
    }
    const QModelIndex current = ui.XFiles->currentIndex();
    view.hasCurrent = current.isValid();
    if (view.hasCurrent)
        view.current = m_files->nativeName(current.row());
    view.vertical = ui.XFiles->verticalScrollBar()->value();
    view.horizontal = ui.XFiles->horizontalScrollBar()->value();
    view.valid = true;
    m_keptView = view;
}

void FileListPane::restoreListView()
{
    const ListView view = std::exchange(m_keptView, {});
    if (!view.valid || view.folder != m_currentFolder)
        return;
    QTableView* list = ui.XFiles;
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

void FileListPane::updateStatusCounts()
{
    if (m_folderGone) {
        ui.lblStatusElemente->setText(QStringLiteral("Ordner nicht mehr vorhanden"));
        ui.lblStatusElementeAusgewaehlt->clear();
        return;
    }
    const int rows = m_files->rowCount();
    const int selected = selectedRowCount(ui.XFiles->selectionModel(), m_files->columnCount());
    ui.lblStatusElemente->setText(countText(rows, QStringLiteral("1 Element"), QStringLiteral(" Elemente")));
    ui.lblStatusElementeAusgewaehlt->setText(
        countText(selected, QStringLiteral("1 Element ausgewählt"), QStringLiteral(" Elemente ausgewählt")));
}

void FileListPane::XFilesColumnClick(int column)
{
    if (column == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    SortFileList(m_sortColumn, m_sortAscending);
}

QByteArray FileListPane::rowPath(int row) const
{
    return m_currentFolder + m_files->nativeName(row);
}

QList<QByteArray> FileListPane::selectedPaths() const
{
    QList<QByteArray> paths;
    for (int row : selectedRows())
        paths.append(rowPath(row));
    return paths;
}

QList<int> FileListPane::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : ui.XFiles->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int FileListPane::selectedRow() const
{
    const QItemSelectionModel* selection = ui.XFiles->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

// --- folder tree ----------------------------------------------------------------------------------

QString FileListPane::treePath() const
{
    const QModelIndex node = ui.XTree->currentIndex();
    return node.isValid() ? Kronel::PathText(m_treeModel->filePath(node)) : QString();
}

bool FileListPane::setTreePath(const QByteArray& path)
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
    ui.XTree->setCurrentIndex(node);
    showTreeNode(node);
    return true;
}

bool FileListPane::setTreePath(const QString& path)
{
    return setTreePath(Kronel::NativePath(path));
}

void FileListPane::XTreeChange()
{
    const QModelIndex node = ui.XTree->currentIndex();
    const QByteArray path =
        node.isValid() ? withTrailingSlash(PlatformFolderPath(m_treeModel->filePath(node))) : QByteArray();
    if (!path.isEmpty() && isExistingDirectory(path) && path != m_currentFolder) {
        m_currentFolder = path;
        FillFileList(QStringLiteral("*"), m_showFolders);
        ui.editFilterMaske->clear();
        return;
    }
    setTreePath(m_currentFolder);
    const QModelIndex current = ui.XTree->currentIndex();
    if (current.isValid())
        ui.XTree->collapse(current);
    ui.XFiles->setFocus();
}
