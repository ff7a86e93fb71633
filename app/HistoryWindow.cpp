#include "HistoryWindow.h"

#include "BusyCursor.h"
#include "filetime/NativePath.h"
#include "filetime/StampText.h"
#include "journal/History.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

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

QString CountText(bool known, qint64 n)
{
    return known ? QString::number(n) : QStringLiteral("–");
}

} // namespace

THistoryWindow::THistoryWindow(QWidget* parent, QString folder) : QDialog(parent), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("frmVerlauf"));
    setWindowTitle(QStringLiteral("Verlauf"));
    resize(900, 420);

    lvVerlauf = new QTreeWidget(this);
    lvVerlauf->setObjectName(QStringLiteral("lvVerlauf"));
    lvVerlauf->setRootIsDecorated(false);
    lvVerlauf->setUniformRowHeights(true);
    lvVerlauf->setSelectionMode(QAbstractItemView::SingleSelection);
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

void THistoryWindow::Refresh()
{
    TBusyCursor busy;
    const QString selected = selectedRun();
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
        if (j.hasHeader) {
            item->setText(ColZeit, Kronel::RunTimeText(j.header));
            item->setText(ColOrdner, QDir::toNativeSeparators(Kronel::PathText(j.header.folder)));
            item->setText(ColAenderung, Kronel::RunModeText(j.header));
        } else {
            item->setText(ColZeit, run.id);
        }
        // Counts add up to the entries, also for a run without its closing record.
        const Kronel::RunCounts counts = Kronel::CountsOf(j);
        item->setText(ColEintraege, QString::number(counts.entries));
        item->setText(ColGeaendert, CountText(j.hasHeader, counts.changed));
        item->setText(ColFehler, CountText(j.hasHeader, counts.failed));
        item->setText(ColNichtErreicht, CountText(j.hasHeader, counts.notReached));
        item->setText(ColZustand, Kronel::RunStateText(run.state));
        for (int c : {ColEintraege, ColGeaendert, ColFehler, ColNichtErreicht})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        if (run.id == selected)
            reselect = item;
    }
    for (int c = 0; c < lvVerlauf->columnCount(); ++c)
        lvVerlauf->resizeColumnToContents(c);
    if (!reselect)
        reselect = lvVerlauf->topLevelItem(0);
    if (reselect)
        lvVerlauf->setCurrentItem(reselect);
    updateButtons();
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
                               .arg(items.first()->text(ColZeit), items.first()->text(ColAenderung)));
    entries.exec();
}

TEntriesWindow::TEntriesWindow(QWidget* parent, const QString& journalPath, const QString& caption)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEintraege"));
    setWindowTitle(caption);
    resize(1000, 480);

    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lvEintraege"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    QStringList labels{QStringLiteral("Pfad")};
    for (const char* name : {Kronel::LastWriteName, Kronel::CreationName, Kronel::LastAccessName})
        labels << QString::fromUtf8(name) + QStringLiteral(" alt") << QString::fromUtf8(name) + QStringLiteral(" neu");
    list->setHeaderLabels(labels);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("lblEintraegeHinweis"));
    note->setWordWrap(true);

    Kronel::JournalContents j;
    {
        TBusyCursor busy;
        j = Kronel::ReadJournal(journalPath);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(j.entries.size());
        for (const Kronel::JournalEntry& e : std::as_const(j.entries)) {
            auto* item = new QTreeWidgetItem;
            item->setText(0, QDir::toNativeSeparators(Kronel::PathText(e.path)));
            // Only the stamps the run was to change have an old and a new value worth showing.
            if (e.chosen.lastWrite) {
                item->setText(1, Kronel::StampText(e.before.lastWrite));
                item->setText(2, Kronel::StampText(e.after.lastWrite));
            }
            if (e.chosen.creation) {
                item->setText(3, Kronel::StampText(e.before.creation));
                item->setText(4, Kronel::StampText(e.after.creation));
            }
            if (e.chosen.lastAccess) {
                item->setText(5, Kronel::StampText(e.before.lastAccess));
                item->setText(6, Kronel::StampText(e.after.lastAccess));
            }
            rows.append(item);
        }
        list->addTopLevelItems(rows);
        list->header()->resizeSections(QHeaderView::ResizeToContents);
    }
    if (j.unknownVersion)
        note->setText(QStringLiteral("Dieser Verlauf stammt von einer neueren Programmversion und kann nicht "
                                     "gelesen werden."));
    else if (j.damaged)
        note->setText(QStringLiteral("Der Verlauf ist beschädigt; gezeigt wird alles bis zur letzten "
                                     "vollständigen Angabe."));
    note->setVisible(!note->text().isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(list);
    layout->addWidget(buttons);
}
