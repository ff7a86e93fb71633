// Undo and the history, driven through the main window: the actions and where they sit, the history
// window's rows, its buttons, and the question when no journal can be written.
#include "../StampFixture.h"
#include "HistoryWindow.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "ShownWindow.h"
#include "TaskDialog.h"
#include "filelist/FileListModel.h"
#include "journal/History.h"
#include "journal/JournalWriter.h"
#include "journal/RunLock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

struct Shown
{
    QString title;
    QString text;
    int buttons = 0;
    int defaultButton = 0;
};

QList<Shown> g_shown;
int g_answer = TTaskDialog::tcbOk;

// Three files and a folder, all with the original stamps.
struct Folder
{
    QTemporaryDir dir;
    QByteArray base;

    Folder()
    {
        base = QFile::encodeName(dir.path()) + '/';
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            MakeFile(base + name);
        MakeFolder(base + "sub");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"})
            setStamps(base + name, OriginalAccess, OriginalWrite);
    }
    QByteArray path(const char* name) const { return base + name; }
};

struct Window : ShownWindow
{
    using ShownWindow::ShownWindow;

    void selectAll()
    {
        list()->setFocus();
        list()->selectAll();
    }
    // Datum+Zeit 24.12.2023 18:30:00 on last write and last access of every entry. Where creation
    // times can be set (Windows) its box starts ticked.
    void changeToChristmas()
    {
        get<QCheckBox>("cbErstellt")->setChecked(false);
        get<QLineEdit>("mskDatum")->setText(QStringLiteral("24.12.2023"));
        get<QLineEdit>("mskZeit")->setText(QStringLiteral("18:30:00"));
        selectAll();
        get<QAction>("actAendern")->trigger();
        waitForFill(w);
    }
    void shiftOneHour()
    {
        get<QAction>("actTimeshift")->trigger();
        get<QSpinBox>("seStunden")->setValue(1);
        selectAll();
        get<QAction>("actAendern")->trigger();
        waitForFill(w);
    }
};

QAction* MenuItem(QMenu* menu, const char* name)
{
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    return nullptr;
}

// Forwards the batches but never closes the journal, as a run killed before its end leaves it.
class UnclosedJournal : public Kronel::ChangeJournal
{
  public:
    explicit UnclosedJournal(Kronel::JournalWriter& writer) : m_writer(writer) {}
    bool BeginBatch(const QList<Kronel::ChangePlan>& batch) override { return m_writer.BeginBatch(batch); }
    void EndRun(const Kronel::ChangeOutcome&) override {}

  private:
    Kronel::JournalWriter& m_writer;
};

// A journal newer than any run made now, that no one has closed.
bool AddNewestJournal(const QByteArray& bytes, Kronel::DurableFile& holder)
{
    const QString path =
        Kronel::HistoryFolder() + QStringLiteral("/99991231-235959-999-1") + Kronel::JournalSuffix;
    return holder.Create(path) && holder.Append(bytes) && holder.Flush();
}

QStringList Row(QTreeWidget* list, int row)
{
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->topLevelItem(row)->text(c);
    return texts;
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void actionsAndMenus();
    void undo_data();
    void undo();
    void history();
    void entries();
    void changedSinceIsReported();
    void nothingToUndo();
    void noJournal_data();
    void noJournal();
    void undoRefused_data();
    void undoRefused();
    void crashedRunIsOffered_data();
    void crashedRunIsOffered();

  private:
    QTemporaryDir m_config;
    QTemporaryDir m_state;
};

void TestUndo::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TTaskDialog::setExecuteHook([](const TTaskDialog& d) {
        g_shown.append({d.Title, d.Text, d.CommonButtons, d.DefaultButton});
        return g_answer;
    });
}

void TestUndo::init()
{
    g_shown.clear();
    g_answer = TTaskDialog::tcbOk;
    QDir(m_state.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_state.path()));
    qputenv(HistoryBaseVariable(), QFile::encodeName(m_state.path()));
}

void TestUndo::actionsAndMenus()
{
    Folder f;
    Window win(f.base);
    QAction* undo = win.get<QAction>("actRueckgaengig");
    QAction* history = win.get<QAction>("actVerlauf");
    QVERIFY(undo && history);
    QCOMPARE(undo->text(), QStringLiteral("Rückgängig"));
    QCOMPARE(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(history->text(), QStringLiteral("Verlauf…"));

    // In the hamburger menu right after "Ändern", before the help; undo also in the list's popup.
    QStringList names;
    for (QAction* a : win.w.popHamMenu->actions())
        names << a->objectName();
    const qsizetype aendern = names.indexOf("popHamMenuItemAendern");
    QCOMPARE(names.mid(aendern, 3),
             (QStringList{"popHamMenuItemAendern", "popHamMenuItemRueckgaengig", "popHamMenuItemVerlauf"}));
    QVERIFY(MenuItem(win.w.popHamMenu, "popHamMenuItemRueckgaengig")->text().startsWith("Rückgängig\t"));
    QVERIFY(MenuItem(win.w.popXFiles, "popXFilesItemRueckgaengig"));
}

void TestUndo::undo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+Z in the list") << "key";
    QTest::newRow("hamburger menu") << "menu";
    QTest::newRow("list popup") << "popup";
    QTest::newRow("history window") << "history";
}

// The newest run not yet undone is undone; a second undo goes one run further back.
void TestUndo::undo()
{
    QFETCH(QString, how);
    Folder f;
    Window win(f.base);
    win.changeToChristmas();
    QCOMPARE(writeOf(f.path("a.txt")), ChristmasEve);
    win.shiftOneHour();
    const Stamp shifted{ChristmasEve.sec + 3600, 0};
    QCOMPARE(writeOf(f.path("b.txt")), shifted);
    QVERIFY(g_shown.isEmpty());

    auto trigger = [&] {
        if (how == "key") {
            win.list()->setFocus();
            QTest::keyClick(win.list(), Qt::Key_Z, Qt::ControlModifier);
        } else if (how == "menu") {
            MenuItem(win.w.popHamMenu, "popHamMenuItemRueckgaengig")->trigger();
        } else if (how == "popup") {
            MenuItem(win.w.popXFiles, "popXFilesItemRueckgaengig")->trigger();
        } else {
            win.get<QAction>("actVerlauf")->trigger();
            auto* history = win.w.findChild<THistoryWindow*>("frmVerlauf");
            QVERIFY(history && history->isVisible());
            // The window shows the newest run selected; the runs undone are marked and skipped.
            auto* list = history->findChild<QTreeWidget*>("lvVerlauf");
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                if (Row(list, row).last() != QStringLiteral("rückgängig gemacht") &&
                    !Row(list, row)[2].startsWith(QStringLiteral("Rückgängig"))) {
                    list->setCurrentItem(list->topLevelItem(row));
                    break;
                }
            }
            QTest::mouseClick(history->findChild<QPushButton*>("btnRueckgaengigMachen"), Qt::LeftButton);
        }
        waitForFill(win.w);
    };
    trigger();
    QTRY_COMPARE(writeOf(f.path("b.txt")), ChristmasEve);
    QCOMPARE(accessOf(f.path("sub")), ChristmasEve);
    QTRY_COMPARE(win.w.fileList().model()->rowCount(), 4);
    trigger();
    QTRY_COMPARE(writeOf(f.path("b.txt")), OriginalWrite);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"}) {
        QCOMPARE(writeOf(f.path(name)), OriginalWrite);
        QCOMPARE(accessOf(f.path(name)), OriginalAccess);
    }
    QVERIFY(g_shown.isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestUndo::history()
{
    Folder f;
    Window win(f.base);
    win.changeToChristmas();
    win.shiftOneHour();
    win.get<QAction>("actRueckgaengig")->trigger();

    win.get<QAction>("actVerlauf")->trigger();
    auto* history = win.w.findChild<THistoryWindow*>("frmVerlauf");
    QVERIFY(history);
    auto* list = history->findChild<QTreeWidget*>("lvVerlauf");
    QCOMPARE(list->topLevelItemCount(), 3);
    const QString folder = QDir::toNativeSeparators(QFile::decodeName(f.base));
    // Zeit, Ordner, Änderung, Einträge, Geändert, Fehlgeschlagen, Nicht erreicht, Zustand; newest first.
    QCOMPARE(Row(list, 2).mid(1),
             (QStringList{folder, "Datum+Zeit 24.12.2023 18:30:00", "4", "4", "0", "0", "abgeschlossen"}));
    QCOMPARE(Row(list, 1).mid(1),
             (QStringList{folder, "Timeshift +1 Std.", "4", "4", "0", "0", "rückgängig gemacht"}));
    QVERIFY(Row(list, 0)[2].startsWith("Rückgängig: Lauf vom "));
    QCOMPARE(Row(list, 0).mid(3), (QStringList{"4", "4", "0", "0", "abgeschlossen"}));
    QVERIFY(QDateTime::fromString(Row(list, 0)[0], "dd.MM.yyyy HH:mm:ss").isValid());

    // A run already undone can't be undone from here again; the others can.
    auto* undoButton = history->findChild<QPushButton*>("btnRueckgaengigMachen");
    list->setCurrentItem(list->topLevelItem(1));
    QVERIFY(!undoButton->isEnabled());
    list->setCurrentItem(list->topLevelItem(2));
    QVERIFY(undoButton->isEnabled());
    QTest::mouseClick(undoButton, Qt::LeftButton);
    QTRY_COMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(Row(list, 3).last(), QStringLiteral("rückgängig gemacht"));
    QCOMPARE(history->selectedRun(), list->topLevelItem(3)->data(0, Qt::UserRole).toString());
}

// "Einträge…" lists a run's entries with the old and new stamps of the chosen ones.
void TestUndo::entries()
{
    Folder f;
    Window win(f.base);
    win.changeToChristmas();
    win.get<QAction>("actVerlauf")->trigger();
    auto* history = win.w.findChild<THistoryWindow*>("frmVerlauf");
    QVERIFY(history);

    QStringList row;
    int rows = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "frmEintraege")
            return;
        auto* list = dialog->findChild<QTreeWidget*>("lvEintraege");
        rows = list->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            if (list->topLevelItem(i)->text(0).endsWith("a.txt"))
                row = Row(list, i);
        }
        dialog->reject();
    });
    QTest::mouseClick(history->findChild<QPushButton*>("btnEintraege"), Qt::LeftButton);
    QCOMPARE(rows, 4);
    // Pfad, Änderungsdatum alt/neu, Erstelldatum alt/neu, Letzter Zugriff alt/neu.
    const auto ticks = [](Stamp s) { return QStringLiteral(",%1").arg(s.nsec, 9, 10, QLatin1Char('0')); };
    QCOMPARE(row, (QStringList{QDir::toNativeSeparators(QFile::decodeName(f.path("a.txt"))),
                               "10.06.2021 14:00:00" + ticks(OriginalWrite), "24.12.2023 18:30:00", "", "",
                               "11.06.2021 14:00:00" + ticks(OriginalAccess), "24.12.2023 18:30:00"}));
}

// An entry changed after the run is left alone and named with its reason.
void TestUndo::changedSinceIsReported()
{
    Folder f;
    Window win(f.base);
    win.changeToChristmas();
    const Stamp later = AsKept({1'750'000'000, 42});
    QVERIFY(setStamps(f.path("b.txt"), later, later));
    win.get<QAction>("actRueckgaengig")->trigger();
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(writeOf(f.path("b.txt")), later);
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown[0].text, "1 Datei(en) konnte(n) nicht zurückgesetzt werden:\r\n\r\n" +
                                  QDir::toNativeSeparators(QFile::decodeName(f.path("b.txt"))) +
                                  ": seit dem Lauf geändert");
}

void TestUndo::nothingToUndo()
{
    Folder f;
    Window win(f.base);
    win.get<QAction>("actRueckgaengig")->trigger();
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown[0].text, QStringLiteral("Es gibt keine Änderung, die sich noch zurücknehmen lässt."));
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
}

void TestUndo::noJournal_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Nein writes nothing") << int(TTaskDialog::tcbNo);
    QTest::newRow("Ja changes without undo") << int(TTaskDialog::tcbYes);
}

// A history folder that can't be made: the change asks first, with Nein as the default.
void TestUndo::noJournal()
{
    QFETCH(int, answer);
    Folder f;
    Window win(f.base);
    const QString blocked = m_state.path() + "/blocked";
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv(HistoryBaseVariable(), QFile::encodeName(blocked));
    g_answer = answer;

    win.changeToChristmas();
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown[0].title, QStringLiteral("Ohne Rückgängig-Möglichkeit ändern?"));
    QCOMPARE(g_shown[0].buttons, int(TTaskDialog::tcbYes | TTaskDialog::tcbNo));
    QCOMPARE(g_shown[0].defaultButton, int(TTaskDialog::tcbNo));
    const bool yes = answer == TTaskDialog::tcbYes;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"}) {
        QCOMPARE(writeOf(f.path(name)), yes ? ChristmasEve : OriginalWrite);
        QCOMPARE(accessOf(f.path(name)), yes ? ChristmasEve : OriginalAccess);
    }
    QVERIFY(QFileInfo(blocked).isFile());
}

void TestUndo::undoRefused_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("action"); // Ctrl+Z, or Ändern
    QTest::addColumn<QString>("message");

    const QString other =
        QStringLiteral("Gerade läuft eine andere Änderung oder ein Rückgängig (in einem anderen "
                       "Kronel-Fenster oder in kronel-cli). Bitte warten, bis sie beendet ist, "
                       "und es dann noch einmal versuchen.");
    QTest::newRow("newest run still going") << "running"
                                            << "undo"
                                            << "läuft noch; rückgängig machen lässt er "
                                               "sich erst, wenn er beendet ist.";
    QTest::newRow("newest run from a newer program")
        << "newer"
        << "undo"
        << "Der Lauf „99991231-235959-999-1“ stammt von einer neueren Programmversion und kann hier nicht "
           "gelesen werden; es wurde nichts zurückgenommen.";
    QTest::newRow("another run goes on, undo") << "lock"
                                               << "undo" << other;
    QTest::newRow("another run goes on, change") << "lock"
                                                 << "change" << other;
}

// What can't be undone now, or while another run goes on, is refused with the reason, and nothing
// is written; never is an older run undone in its place.
void TestUndo::undoRefused()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, action);
    QFETCH(QString, message);
    Folder f;
    Window win(f.base);
    win.changeToChristmas();
    QCOMPARE(writeOf(f.path("a.txt")), ChristmasEve);

    Kronel::DurableFile holder;
    Kronel::RunLock other;
    if (obstacle == "lock") {
        QCOMPARE(other.TryLock(), Kronel::RunLock::Taken);
    } else {
        Kronel::JournalHeader h;
        h.mode = Kronel::JournalHeader::Shift;
        h.startMs = QDateTime::currentMSecsSinceEpoch();
        h.shift.hours = 1;
        h.folder = f.base;
        QByteArray bytes = Kronel::EncodeJournalStart() + Kronel::EncodeHeader(h);
        if (obstacle == "newer")
            bytes[8] = char(Kronel::JournalFormatVersion + 1);
        QVERIFY(AddNewestJournal(bytes, holder));
        if (obstacle == "newer")
            holder.Close();
    }
    const qsizetype runs = Kronel::ListRuns().size();

    if (action == "change")
        win.shiftOneHour();
    else
        win.get<QAction>("actRueckgaengig")->trigger();
    QCOMPARE(g_shown.size(), 1);
    QVERIFY2(g_shown[0].text.endsWith(message), qPrintable(g_shown[0].text));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"})
        QCOMPARE(writeOf(f.path(name)), ChristmasEve);
    QCOMPARE(Kronel::ListRuns().size(), runs);
}

void TestUndo::crashedRunIsOffered_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja undoes it") << int(TTaskDialog::tcbYes);
    QTest::newRow("Nein leaves it, and the next start does not ask again") << int(TTaskDialog::tcbNo);
}

// The first start after a run that did not end offers its undo, with Nein as the default.
void TestUndo::crashedRunIsOffered()
{
    QFETCH(int, answer);
    Folder f;
    QList<QByteArray> paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"})
        paths << f.path(name);
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Shift;
    request.shift.hours = 1;
    request.creation = false;
    {
        Kronel::JournalWriter writer;
        QVERIFY(writer.Open(Kronel::HeaderForChange(request, f.base, 6)));
        UnclosedJournal unclosed(writer);
        QCOMPARE(Kronel::RunChange(paths, request, {}, &unclosed).changed, 4);
    }
    QList<Stamp> shifted;
    for (const QByteArray& path : std::as_const(paths))
        shifted << writeOf(path);
    QVERIFY(shifted[0] != OriginalWrite);
    const QList<Kronel::RunSummary> runs = Kronel::ListRuns();
    QCOMPARE(runs.size(), 1);

    g_answer = answer;
    {
        Window win(f.base);
        QTRY_COMPARE(g_shown.size(), 1);
        QCOMPARE(g_shown[0].text,
                 "Der Lauf vom " + Kronel::RunTimeText(runs[0].journal.header) +
                     " wurde nicht beendet (4 von 6 Einträgen geändert). Jetzt rückgängig machen?");
        QCOMPARE(g_shown[0].buttons, int(TTaskDialog::tcbYes | TTaskDialog::tcbNo));
        QCOMPARE(g_shown[0].defaultButton, int(TTaskDialog::tcbNo));
    }
    const bool yes = answer == TTaskDialog::tcbYes;
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(writeOf(paths[i]), yes ? OriginalWrite : shifted[i]);

    // Asked once: the next start is quiet, whatever the answer was.
    Window again(f.base);
    QCoreApplication::processEvents();
    QCOMPARE(g_shown.size(), 1);
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
