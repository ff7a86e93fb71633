#include "NameColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <numeric>

NameColumnFit::NameColumnFit(QTableView* list) : QObject(list), m_list(list)
{
    list->viewport()->installEventFilter(this);
    connect(list->horizontalHeader(), &QHeaderView::sectionResized, this, &NameColumnFit::sectionResized);
}

void NameColumnFit::start(const QList<int>& least)
{
    const int columns = m_list->horizontalHeader()->count();
    m_least = least;
    m_least.resize(columns);
    m_wanted.clear();
    for (int column = 0; column < columns; ++column) {
        // A stored width below the least stays what it is.
        m_wanted << m_list->columnWidth(column);
        if (column > 0)
            m_least[column] = std::min(m_least[column], m_wanted[column]);
    }
    m_active = columns > 0;
    fit();
}

int NameColumnFit::widthToKeep(int column) const
{
    if (!m_active || column >= m_wanted.size())
        return m_list->columnWidth(column);
    return column == 0 ? 0 : m_wanted[column];
}

void NameColumnFit::fit()
{
    if (!m_active || m_list->horizontalHeader()->count() != m_wanted.size())
        return;
    const int room = m_list->viewport()->width();
    QList<int> widths = m_wanted;
    const int others = std::accumulate(widths.begin() + 1, widths.end(), 0);
    // Short of room, each other column gives in proportion to what it can give.
    const int missing = others + m_least[0] - room;
    int spare = 0;
    for (int column = 1; column < widths.size(); ++column)
        spare += widths[column] - m_least[column];
    if (missing > 0 && spare > 0) {
        for (int column = 1; column < widths.size(); ++column) {
            const int canGive = widths[column] - m_least[column];
            widths[column] -= std::min(canGive, int((qint64(missing) * canGive + spare - 1) / spare));
        }
    }
    widths[0] = std::max(m_least[0], room - std::accumulate(widths.begin() + 1, widths.end(), 0));
    m_fitting = true;
    for (int column = 0; column < widths.size(); ++column) {
        if (m_list->columnWidth(column) != widths[column])
            m_list->setColumnWidth(column, widths[column]);
    }
    m_fitting = false;
}

bool NameColumnFit::eventFilter(QObject* watched, QEvent* e)
{
    // The viewport narrows when the vertical scroll bar comes, as well as with the window.
    if (e->type() == QEvent::Resize && watched == m_list->viewport())
        fit();
    return false;
}

// Any width set by someone else, the user dragging a divider above all, is kept from then on.
void NameColumnFit::sectionResized()
{
    if (!m_fitting)
        m_active = false;
}
