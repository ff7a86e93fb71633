// The file list at the start and on activation, and the columns' state.
#include "FileListPane.h"
#include "ListScan.h"
#include "NameColumnFit.h"
#include "PathSpelling.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderTreeModel.h"
#include "filetime/NativePath.h"
#include "filetime/StampText.h"
#include "settings/Registry.h"
#include "ui_KronelMain.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace {

struct ColumnSetting
{
    const char* name;
    int defaultWidth;
    const char* caption;
};

const ColumnSetting Columns[] = {
    {"SpalteName", 200, "Name"},
    {"SpalteGroesse", 80, "Größe"},
    {"SpalteTyp", 155, "Typ"},
    {"SpalteAenderungsdatum", 120, Kronel::LastWriteName},
    {"SpalteErstelldatum", 120, Kronel::CreationName},
    {"SpalteLetzterZugriff", 120, Kronel::LastAccessName},
};

// The start folder: on Linux the user's home takes the place of the program's drive root.
QByteArray homeFolder()
{
    return Kronel::NativePath(StartFolder());
}

} // namespace

// --- start, activation and the columns' state ----------------------------------------------------

void FileListPane::openStart(const QList<QByteArray>& arguments)
{
    m_startupSelection.clear();
    m_currentFolder = startFolder(arguments);
    readCommandLine(arguments);
    if (!setTreePath(m_currentFolder))
        setTreePath(homeFolder());
}

// The platform decides what separates and where a relative path counts from.
void FileListPane::readCommandLine(const QList<QByteArray>& arguments)
{
    for (const QByteArray& argument : arguments)
        m_startupSelection.append(FileNamePart(argument));
}

// The first path's folder, or the start folder.
QByteArray FileListPane::startFolder(const QList<QByteArray>& arguments)
{
    if (!arguments.isEmpty()) {
        const QByteArray folder = FolderPart(arguments.first());
        if (isExistingDirectory(folder))
            return folder;
    }
    return homeFolder();
}

// A big folder takes a while to read, and building the window takes a while too: the reading
// starts first. The first activation's fill lists every entry of this folder, as the settings sort
// and show them.
void FileListPane::startListing(const QList<QByteArray>& arguments)
{
    loadListState();
    m_startListing = true;
    m_startListed = false;
    m_listScan->start(withTrailingSlash(startFolder(arguments)), QStringLiteral("*"), m_showFolders,
                      sortNeedsStamps(m_sortColumn));
}

// The widest of the fixed width, the caption and, for the time columns, a full time stamp in
// the list's font.
int FileListPane::defaultColumnWidth(int column) const
{
    const ColumnSetting& setting = Columns[column];
    // Cell and header padding of the usual styles, with room for the sort mark.
    const int padding = 2 * ui.XFiles->style()->pixelMetric(QStyle::PM_HeaderMargin) + 16;
    int width = std::max(setting.defaultWidth, ui.XFiles->horizontalHeader()->fontMetrics().horizontalAdvance(
                                                   QString::fromUtf8(setting.caption)) +
                                                   padding);
    if (column >= 3)
        width = std::max(width,
                         ui.XFiles->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) +
                             padding);
    return width;
}

void FileListPane::setupColumns()
{
    for (int column = 0; column < Kronel::FileListModel::ColumnCount; ++column) {
        const ColumnSetting& setting = Columns[column];
        const int fallback = defaultColumnWidth(column);
        int width = RegReadInteger(KeyListe, QString::fromLatin1(setting.name), fallback);
        // A column dragged to nothing could never be found again.
        if (width < 20)
            width = fallback;
        ui.XFiles->setColumnWidth(column, width);
        m_files->setColumnCaption(column, QString::fromUtf8(setting.caption));
    }
    // Without a width of its own the name column takes what the others leave.
    if (RegReadInteger(KeyListe, QString::fromLatin1(Columns[0].name), 0) < 20) {
        // Where room is short: a few characters of a name, a size, a short type, a whole time stamp.
        const int stamp =
            ui.XFiles->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 10;
        m_nameFit->start({100, 60, 90, stamp, stamp, stamp});
    } else {
        m_nameFit->stop();
    }
}

void FileListPane::loadListState()
{
    m_sortColumn = RegReadInteger(KeyListe, QStringLiteral("SortSpalte"), 0);
    m_sortAscending = RegReadBool(KeyListe, QStringLiteral("SortRichtung"), true);
    m_showFolders = RegReadBool(KeyListe, QStringLiteral("OrdnerAnzeigen"), true);
    if (m_sortColumn < 0 || m_sortColumn >= Kronel::FileListModel::ColumnCount) {
        m_sortColumn = 0;
        m_sortAscending = true;
    }
}

void FileListPane::saveListState() const
{
    for (int column = 0; column < Kronel::FileListModel::ColumnCount; ++column)
        RegWriteInteger(KeyListe, QString::fromLatin1(Columns[column].name), m_nameFit->widthToKeep(column));
    RegWriteInteger(KeyListe, QStringLiteral("SortSpalte"), m_sortColumn);
    RegWriteBool(KeyListe, QStringLiteral("SortRichtung"), m_sortAscending);
    RegWriteBool(KeyListe, QStringLiteral("OrdnerAnzeigen"), m_showFolders);
}

void FileListPane::activate(bool listAll)
{
    m_activated = true;
    // The folder was found gone at the last fill and still is: its nearest parent takes its place.
    if (m_folderGone && !isExistingDirectory(m_currentFolder)) {
        QByteArray parent = m_currentFolder;
        while (parent.size() > 1 && !isExistingDirectory(parent)) {
            parent.chop(1);
            parent = parent.left(LastDelimiterIndex(parent) + 1);
        }
        m_currentFolder = parent.isEmpty() ? homeFolder() : parent;
        setTreePath(m_currentFolder);
    }
    FillFileList(listAll ? QStringLiteral("*") : ui.editFilterMaske->text(), m_showFolders);
}

void FileListPane::refreshTree()
{
    const QModelIndex node = ui.XTree->currentIndex();
    if (node.isValid()) {
        // Nothing watches the folders: folders made or removed meanwhile show up now.
        m_treeModel->refresh(node);
        ui.XTree->expand(node);
        showTreeNode(node);
    }
}

// Names compare by their exact bytes, so case counts and odd encodings still match.
void FileListPane::applyStartupSelection()
{
    if (m_startupSelection.isEmpty())
        return;
    QItemSelection selection;
    int first = m_files->rowCount();
    for (const QByteArray& name : std::as_const(m_startupSelection)) {
        for (int row = 0; row < m_files->rowCount(); ++row) {
            if (!name.isEmpty() && m_files->nativeName(row) == name) {
                selection.select(m_files->index(row, 0), m_files->index(row, m_files->columnCount() - 1));
                first = std::min(first, row);
            }
        }
    }
    if (!selection.isEmpty()) {
        ui.XFiles->selectionModel()->select(selection, QItemSelectionModel::Select);
        // The keyboard goes on from the given entry, not from the first row.
        ui.XFiles->selectionModel()->setCurrentIndex(m_files->index(first, 0), QItemSelectionModel::NoUpdate);
        // The rows just came in: the scroll range must know them before it can scroll.
        ui.XFiles->doItemsLayout();
        ui.XFiles->scrollTo(m_files->index(first, 0));
    }
    m_startupSelection.clear();
}
