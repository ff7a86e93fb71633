#include "HistoryWindow.h"

#include "BusyCursor.h"
#include "filetime/NativePath.h"
#include "filetime/StampText.h"
#include "journal/History.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

enum Column
{
    ColZeit,
    ColOrdner,
    ColAenderung,
    ColEintraege,
    ColGeaendert,
    ColFehler,
    ColNichtErreicht,
    ColZustand
};

constexpr int RunIdRole = Qt::UserRole;
constexpr int UndoableRole = Qt::UserRole + 1;
constexpr int RunningRole = Qt::UserRole + 2;

QString CountText(bool known, qint64 n)
{
    return known ? QLocale().toString(n) : QStringLiteral("–");
}

// A window opens at its size, or at what its screen leaves for it where that is smaller.
void ResizeWithin(QWidget* window, QSize size)
{
    if (const QScreen* screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
}

// What a column needs to show its header and every row whole.
int WantedWidth(QTreeWidget* list, int column)
{
    list->resizeColumnToContents(column);
    return list->header()->sectionSize(column);
}

enum EntryColumn
{
    ColPfad,
    ColErgebnis,
    ColGrund,
    ColStempel, // the old and new value of each stamp follow
    EntryColumns = ColStempel + 6
};

// A run's entries as the journal gives them, a part at a time: a table of items would hold a row of
// texts for each of a million entries.
class TRunEntryModel : public QAbstractTableModel
{
  public:
    TRunEntryModel(std::unique_ptr<Kronel::RunEntryList> entries, QObject* parent)
        : QAbstractTableModel(parent), m_entries(std::move(entries))
    {
        for (const char* name : {Kronel::LastWriteName, Kronel::CreationName, Kronel::LastAccessName})
            m_labels << QString::fromUtf8(name) + QStringLiteral(" alt")
                     << QString::fromUtf8(name) + QStringLiteral(" neu");
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries->Size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : EntryColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        Kronel::RunEntry e;
        Kronel::JournalEntry r;
        if (!m_entries->At(index.row(), e, r))
            return {};
        if (role == Qt::ToolTipRole)
            return index.column() == ColPfad && e.unnamed > 0
                       ? QStringLiteral("Das Protokoll nennt diese Einträge nicht einzeln.")
                       : QVariant();
        switch (index.column()) {
        case ColPfad:
            if (e.unnamed > 0)
                return e.unnamed == 1 ? QStringLiteral("1 weiterer Eintrag")
                                      : QStringLiteral("%1 weitere Einträge").arg(e.unnamed);
            return QDir::toNativeSeparators(Kronel::PathText(e.path));
        case ColErgebnis:
            return Kronel::RunEntryResultText(e.result);
        case ColGrund:
            return e.reason;
        default:
            break;
        }
        // Only the stamps the run was to change have an old and a new value worth showing; an entry
        // not changed keeps its old ones.
        if (e.record < 0)
            return {};
        const int stamp = (index.column() - ColStempel) / 2;
        const bool chosen[] = {r.chosen.lastWrite, r.chosen.creation, r.chosen.lastAccess};
        const bool after = (index.column() - ColStempel) % 2 == 1;
        if (!chosen[stamp] || (after && e.result != Kronel::RunEntry::Changed))
            return {};
        using Stamp = std::optional<Kronel::StampTime> Kronel::RawStamps::*;
        constexpr Stamp stamps[] = {&Kronel::RawStamps::lastWrite, &Kronel::RawStamps::creation,
                                    &Kronel::RawStamps::lastAccess};
        return Kronel::StampText((after ? r.after : r.before).*stamps[stamp]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section < ColStempel)
            return section == ColPfad       ? QStringLiteral("Pfad")
                   : section == ColErgebnis ? QStringLiteral("Ergebnis")
                                            : QStringLiteral("Grund");
        return m_labels.value(section - ColStempel);
    }

  private:
    std::unique_ptr<Kronel::RunEntryList> m_entries;
    QStringList m_labels;
};

} // namespace

THistoryWindow::THistoryWindow(QWidget* parent, QString folder) : QDialog(parent), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("frmVerlauf"));
    setWindowTitle(QStringLiteral("Verlauf"));
    ResizeWithin(this, {1000, 480});

    lvVerlauf = new QTreeWidget(this);
    lvVerlauf->setObjectName(QStringLiteral("lvVerlauf"));
    lvVerlauf->setRootIsDecorated(false);
    lvVerlauf->setUniformRowHeights(true);
    lvVerlauf->setSelectionMode(QAbstractItemView::SingleSelection);
    // A long folder keeps its start and its last folders in sight.
    lvVerlauf->setTextElideMode(Qt::ElideMiddle);
    lvVerlauf->header()->setStretchLastSection(false);
    lvVerlauf->installEventFilter(this);
    lvVerlauf->setHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Ordner"), QStringLiteral("Änderung"),
                                QStringLiteral("Einträge"), QStringLiteral("Geändert"),
                                QStringLiteral("Fehlgeschlagen"), QStringLiteral("Nicht erreicht"),
                                QStringLiteral("Zustand")});

    btnRueckgaengigMachen = new QPushButton(QStringLiteral("Rückgängig machen"), this);
    btnRueckgaengigMachen->setObjectName(QStringLiteral("btnRueckgaengigMachen"));
    btnEintraege = new QPushButton(QStringLiteral("Einträge…"), this);
    btnEintraege->setObjectName(QStringLiteral("btnEintraege"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("bbVerlauf"));
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    buttons->addButton(btnRueckgaengigMachen, QDialogButtonBox::ActionRole);
    buttons->addButton(btnEintraege, QDialogButtonBox::ActionRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvVerlauf);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lvVerlauf, &QTreeWidget::itemSelectionChanged, this, &THistoryWindow::updateButtons);
    connect(lvVerlauf, &QTreeWidget::itemDoubleClicked, this, &THistoryWindow::showEntries);
    connect(btnEintraege, &QPushButton::clicked, this, &THistoryWindow::showEntries);
    connect(btnRueckgaengigMachen, &QPushButton::clicked, this, [this] {
        const QString run = selectedRun();
        if (!run.isEmpty())
            emit undoRequested(run);
    });
    Refresh();
}

void THistoryWindow::Refresh(bool keepSelection)
{
    TBusyCursor busy;
    const QString selected = keepSelection ? selectedRun() : QString();
    lvVerlauf->clear();
    QTreeWidgetItem* reselect = nullptr;
    for (const Kronel::RunSummary& run : Kronel::ListRuns(m_folder)) {
        const Kronel::JournalContents& j = run.journal;
        auto* item = new QTreeWidgetItem(lvVerlauf);
        item->setData(0, RunIdRole, run.id);
        // A journal from a newer program or without its header holds nothing to undo; a run that
        // still goes can be undone once it has ended.
        item->setData(0, UndoableRole,
                      j.hasHeader && run.state != Kronel::RunSummary::Undone &&
                          run.state != Kronel::RunSummary::Running);
        item->setData(0, RunningRole, run.state == Kronel::RunSummary::Running);
        if (j.hasHeader) {
            item->setText(ColZeit, Kronel::RunTimeText(j.header));
            item->setText(ColOrdner, Kronel::RunFolderText(j.header.folder));
            item->setText(ColAenderung, Kronel::RunModeText(j.header));
            // Both may be cut to fit the window.
            item->setToolTip(ColOrdner, item->text(ColOrdner));
            item->setToolTip(ColAenderung, item->text(ColAenderung));
        } else {
            item->setText(ColZeit, run.id);
        }
        // Counts add up to the entries, also for a run without its closing record.
        const Kronel::RunCounts counts = Kronel::CountsOf(j);
        item->setText(ColEintraege, QLocale().toString(counts.entries));
        item->setText(ColGeaendert, CountText(j.hasHeader, counts.changed));
        item->setText(ColFehler, CountText(j.hasHeader, counts.failed));
        item->setText(ColNichtErreicht, CountText(j.hasHeader, counts.notReached));
        item->setText(ColZustand, Kronel::RunStateText(run.state));
        for (int c : {ColEintraege, ColGeaendert, ColFehler, ColNichtErreicht})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (run.id == selected)
            reselect = item;
    }
    fitColumns();
    if (!reselect)
        reselect = lvVerlauf->topLevelItem(0);
    if (reselect)
        lvVerlauf->setCurrentItem(reselect);
    updateButtons();
}

// The columns fit the window: the counts, the time and the state show whole, the change takes
// what it needs up to half of what is left, the folder the rest.
void THistoryWindow::fitColumns()
{
    QHeaderView* header = lvVerlauf->header();
    int fixed = 0;
    for (int c = 0; c < lvVerlauf->columnCount(); ++c) {
        if (c == ColOrdner || c == ColAenderung)
            continue;
        fixed += WantedWidth(lvVerlauf, c);
    }
    // Room for a vertical scroll bar is kept, so that one showing up does not bring a horizontal one.
    const int room = qMax(0, lvVerlauf->contentsRect().width() -
                                 lvVerlauf->verticalScrollBar()->sizeHint().width() - fixed);
    const int folder = WantedWidth(lvVerlauf, ColOrdner);
    const int change = qMin(WantedWidth(lvVerlauf, ColAenderung), qMax(room / 2, room - folder));
    const int least = header->minimumSectionSize();
    header->resizeSection(ColAenderung, qMax(least, change));
    header->resizeSection(ColOrdner, qMax(least, room - change));
}

bool THistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvVerlauf && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

QString THistoryWindow::selectedRun() const
{
    const QList<QTreeWidgetItem*> items = lvVerlauf->selectedItems();
    return items.isEmpty() ? QString() : items.first()->data(0, RunIdRole).toString();
}

void THistoryWindow::updateButtons()
{
    const QList<QTreeWidgetItem*> items = lvVerlauf->selectedItems();
    const bool hasRun = !items.isEmpty();
    btnRueckgaengigMachen->setEnabled(hasRun && items.first()->data(0, UndoableRole).toBool());
    btnEintraege->setEnabled(hasRun && items.first()->text(ColEintraege) != QLatin1String("0"));
}

void THistoryWindow::showEntries()
{
    const QList<QTreeWidgetItem*> items = lvVerlauf->selectedItems();
    if (items.isEmpty())
        return;
    const QString path = Kronel::JournalPath(m_folder, items.first()->data(0, RunIdRole).toString());
    if (path.isEmpty())
        return;
    TEntriesWindow entries(this, path,
                           QStringLiteral("Einträge – %1 – %2")
                               .arg(items.first()->text(ColZeit), items.first()->text(ColAenderung)),
                           items.first()->data(0, RunningRole).toBool());
    entries.exec();
}

TEntriesWindow::TEntriesWindow(QWidget* parent, const QString& journalPath, const QString& caption,
                               bool running)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEintraege"));
    setWindowTitle(caption);
    ResizeWithin(this, {1000, 480});

    auto* list = new QTreeView(this);
    list->setObjectName(QStringLiteral("lvEintraege"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("lblEintraegeHinweis"));
    note->setWordWrap(true);

    auto entries = std::make_unique<Kronel::RunEntryList>();
    {
        TBusyCursor busy;
        entries->Open(journalPath, running);
        const Kronel::JournalContents& j = entries->Contents();
        if (j.unknownVersion)
            note->setText(QStringLiteral("Dieser Verlauf stammt von einer neueren Programmversion und kann "
                                         "nicht gelesen werden."));
        else if (j.damaged)
            note->setText(QStringLiteral("Der Verlauf ist beschädigt; gezeigt wird alles bis zur letzten "
                                         "vollständigen Angabe."));
        list->setModel(new TRunEntryModel(std::move(entries), list));
        // Fitted to the first rows: the view measures a part of them, not all of a big run.
        list->header()->resizeSections(QHeaderView::ResizeToContents);
    }
    note->setVisible(!note->text().isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(list);
    layout->addWidget(buttons);
}
