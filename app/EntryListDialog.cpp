/*
 * Shows name and reason pairs in a two-column table and copies them as text. The dialog takes the
 * list over into m_entries, and the model reads its cells from there through a reference, without
 * a second copy. The copy button turns the same list into text, so it yields every entry whatever
 * is selected. The model announces no changes, so the list has to stay as it is once the table has
 * been built.
 */
#include "EntryListDialog.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A model over the list as it is: a table widget would make two items for every entry.
class TEntryModel : public QAbstractTableModel
{
  public:
    // Stores a reference, so it must be given the dialog's member and not a temporary list.
    TEntryModel(const TEntryListDialog::Entries& entries, QObject* parent)
        : QAbstractTableModel(parent), m_entries(entries)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A valid parent would ask for the children of a cell; a flat table has none.
        return parent.isValid() ? 0 : int(m_entries.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The tooltip gives the same text as the cell, so a name or reason cut short by the column
        // width can still be read in full.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const auto& entry = m_entries.at(index.row());
        return index.column() == 0 ? entry.first : entry.second;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Name") : QStringLiteral("Grund");
    }

  private:
    const TEntryListDialog::Entries& m_entries;
};

} // namespace

TEntryListDialog::TEntryListDialog(QWidget* parent, const QString& caption, Entries entries)
    : QDialog(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(caption);
    setSizeGripEnabled(true);

    auto* table = new QTableView(this);
    table->setObjectName(QStringLiteral("lvDetails"));
    // Built from m_entries, not from the parameter entries, which has been moved from by now.
    table->setModel(new TEntryModel(m_entries, table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    // Cutting in the middle keeps both the start of a long name and its ending visible.
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // The name column takes whatever width the reason column leaves, so enlarging the dialog
    // benefits the names; the reason column starts at 220 pixels and can be dragged.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    table->horizontalHeader()->resizeSection(1, 220);

    auto* buttons = new QDialogButtonBox(this);
    // The action role raises neither accepted nor rejected, so copying leaves the dialog open. The
    // reject role of the other button is what closes it, through the rejected signal.
    auto* copy = buttons->addButton(QStringLiteral("Kopieren"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnKopieren"));
    auto* close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnSchliessen"));
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(ListText(m_entries)); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(640, 420);
}

// Each entry ends with a line break, the last one included: "a.txt" with reason "x" gives "a.txt",
// a tab, "x" and a newline. An empty list gives an empty string.
QString TEntryListDialog::ListText(const Entries& entries)
{
    QString text;
    for (const auto& [name, reason] : entries)
        text += name + u'\t' + reason + u'\n';
    return text;
}
