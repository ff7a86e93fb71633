// The rows' stamps: a fill shows the names as soon as the folder is listed, then reads sizes and
// stamps on the worker thread, the rows in view first, and puts them in batch by batch.
#include "BusyCursor.h"
#include "FileListPane.h"
#include "ListScan.h"
#include "filelist/FileListModel.h"
#include "ui_KronelMain.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace {

// The shown rows the list's viewport holds, first to last.
std::pair<int, int> rowsInView(const QTableView* list)
{
    const int height = std::max(list->viewport()->height(), 1);
    const int rowHeight = std::max(list->verticalHeader()->defaultSectionSize(), 1);
    int first = list->rowAt(0);
    if (first < 0)
        first = 0;
    int last = list->rowAt(height - 1);
    if (last < 0)
        last = first + height / rowHeight;
    return {first, last};
}

} // namespace

bool FileListPane::sortNeedsStamps(int column)
{
    using Model = Kronel::FileListModel;
    return column == Model::ColSize || column == Model::ColLastWrite || column == Model::ColCreation ||
           column == Model::ColLastAccess;
}

// Sorting by a stamp waits under the busy cursor until every stamp is in.
void FileListPane::SortFileList(int column, bool ascending)
{
    if (sortNeedsStamps(column) && !m_files->stampsComplete()) {
        m_sortWaiting = true;
        if (!m_busyCursor)
            m_busyCursor = std::make_unique<TBusyCursor>();
        return;
    }
    m_sortWaiting = false;
    m_files->sortRows(column, ascending);
}

void FileListPane::startStamps()
{
    const auto [first, last] = rowsInView(ui.XFiles);
    Kronel::PendingStamps pending = m_files->pendingStamps(first, last);
    pending.folder = m_currentFolder;
    m_listScan->readStamps(std::move(pending), size_t(last - first + 1));
    // Rows scrolled into view while the stamps come are read next.
    connect(ui.XFiles->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileListPane::preferShownRows,
            Qt::UniqueConnection);
}

void FileListPane::preferShownRows()
{
    if (!m_listScan->isReadingStamps())
        return;
    const auto [first, last] = rowsInView(ui.XFiles);
    m_listScan->prefer(m_files->pendingSourceRows(first, last));
}

void FileListPane::stampsRead()
{
    m_files->fillStamps(m_listScan->takeStamps());
    if (!m_listScan->stampsDone())
        return;
    // A sort by a stamp chosen meanwhile comes now; selection and current row go along with their rows.
    if (m_sortWaiting) {
        m_sortWaiting = false;
        SortFileList(m_sortColumn, m_sortAscending);
    }
    endFill();
}
