// Undo and the history, driven through the main window: the actions and where they sit, the history
// window's rows, its buttons, and the question when no journal can be written.
#include "../JournalFixture.h"
#include "../StampFixture.h"
#include "FileListPane.h"
#include "HistoryWindow.h"
#include "KronelMain.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/DateTime.h"
#include "journal/History.h"
#include "journal/JournalWriter.h"
#include "journal/RunLock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A reference into the recorder, not a copy: each dialog raised during a test shows up here at
// once, so the tests read it after the action that should have asked or stayed quiet.
QList<TDialogRecorder::Shown>& g_shown = Dialogs().shown;

// Three files and a folder, all with the original stamps.
struct Folder
{
    // Deletes the folder with its contents when it goes out of scope. The tests declare their
    // Folder before their Window, so the window is destroyed first and never outlives the files it
    // lists.
    QTemporaryDir dir;
    // Ends in a slash, so path() can simply append a name. It is also the form handed to the
    // window and written into journal headers; FolderText() takes the slash off again for texts
    // shown to the user.
    QByteArray base;

    Folder()
    {
        base = QFile::encodeName(dir.path()) + '/';
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            MakeFile(base + name);
        MakeFolder(base + "sub");
        // Done in a second loop, once all four entries exist, so that whatever times their
        // creation left behind are overwritten. Most comparisons later on rest on these two
        // values.
        for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"})
            setStamps(base + name, OriginalAccess, OriginalWrite);
    }
    QByteArray path(const char* name) const { return base + name; }
};

// Drives the main window the way a user would, by filling in its fields and triggering its
// actions, each looked up by object name. The inherited constructor takes the folder to show.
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
        // With creation unticked, a run journals only last write and last access. entries() relies
        // on that: it expects both creation columns to be empty.
        get<QCheckBox>("cbErstellt")->setChecked(false);
        get<QLineEdit>("mskDatum")->setText(QStringLiteral("24.12.2023"));
        get<QLineEdit>("mskZeit")->setText(QStringLiteral("18:30:00"));
        // Selecting everything right before the change makes the run cover three files and the
        // subfolder. That is where the 4 in the history's count columns comes from.
        selectAll();
        get<QAction>("actAendern")->trigger();
        // Waits for the list after the run, so that a following call selects in the list as this
        // run left it.
        waitForFill(w);
    }
    void shiftOneHour()
    {
        // The mode is switched before its value is filled in. Only the hours are set, so a write
        // time of 18:30:00 becomes 19:30:00, which is ChristmasEve.sec + 3600 in undo().
        get<QAction>("actTimeshift")->trigger();
        get<QSpinBox>("seStunden")->setValue(1);
        selectAll();
        get<QAction>("actAendern")->trigger();
        waitForFill(w);
    }
};

// Looks through the menu's own actions, not those of submenus, and gives null when no object name
// matches.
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
    // Keeps only a reference, so the writer has to outlive this object; crashedRunIsOffered()
    // declares the two in that order.
    explicit UnclosedJournal(Kronel::JournalWriter& writer) : m_writer(writer) {}
    bool BeginBatch(const QList<Kronel::ChangePlan>& batch) override { return m_writer.BeginBatch(batch); }
    // Dropping the outcome is the whole point: no closing record reaches the journal, while the
    // batches before it are written as usual. The history can then tell from the file that the run
    // never ended.
    void EndRun(const Kronel::ChangeOutcome&) override {}

  private:
    Kronel::JournalWriter& m_writer;
};

// A journal newer than any run made now, that no one has closed.
bool AddNewestJournal(const QByteArray& bytes, Kronel::DurableFile& holder)
{
    // The id is made up in the year 9999, so it sorts after any id made from today's date.
    const QString path =
        Kronel::HistoryFolder() + QStringLiteral("/99991231-235959-999-1") + Kronel::JournalSuffix;
    // The holder belongs to the caller, who decides the state of the run: as long as it stays open
    // the run counts as still going, and once it is closed the file can be read like any other.
    return holder.Create(path) && holder.Append(bytes) && holder.Flush();
}

QStringList Row(const QAbstractItemView* list, int row)
{
    const QAbstractItemModel* model = list->model();
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(row, c).data().toString();
    return texts;
}

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT
  public:
    static void initMain();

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
    void historyFitsASmallScreen_data();
    void historyFitsASmallScreen();
    void entriesShowEveryOutcome_data();
    void entriesShowEveryOutcome();
    void statesAsTheHelpNamesThem();
    void undoSaysWhatItDid_data();
    void undoSaysWhatItDid();
    void undoElsewhereAsksFirst_data();
    void undoElsewhereAsksFirst();
    void reportListsItsEntries_data();
    void reportListsItsEntries();
    void reportStaysForAHeldKey();

  private:
    // Both folders are members so that they last for the whole program run. The configuration is
    // shared by all tests, while init() empties the state folder each time.
    QTemporaryDir m_config;
    QTemporaryDir m_state;
};

void TestUndo::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Where settings follow the XDG folders, this keeps the tests from reading or writing the
    // settings of the user who runs them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // The expected texts are in German notation, such as 24.12.2023, and should not depend on the
    // locale of the machine.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestUndo::init()
{
    Dialogs().reset();
    // Each test and each data row starts with an empty history. Row counts, "the newest run" and
    // "nothing to undo" all depend on it, and a leftover unclosed run would raise a question when
    // the next window starts.
    QDir(m_state.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_state.path()));
    // Set anew each time, because noJournal() points the variable at a plain file and the next
    // test must not inherit that.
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
    for (QAction* a : Named<QMenu>(win.w, "popHamMenu")->actions())
        names << a->objectName();
    // Comparing three neighbours at once checks their order and that nothing stands between them.
    // If the first name is missing, indexOf gives -1 and the comparison fails as well.
    const qsizetype aendern = names.indexOf("popHamMenuItemAendern");
    QCOMPARE(names.mid(aendern, 3),
             (QStringList{"popHamMenuItemAendern", "popHamMenuItemRueckgaengig", "popHamMenuItemVerlauf"}));
    // In a menu text, the tab separates the label from the shortcut shown at the right edge, so
    // this also checks that a shortcut column is there.
    QVERIFY(MenuItem(Named<QMenu>(win.w, "popHamMenu"), "popHamMenuItemRueckgaengig")->text().startsWith("Rückgängig\t"));
    QVERIFY(MenuItem(Named<QMenu>(win.w, "popXFiles"), "popXFilesItemRueckgaengig"));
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
    // Two runs on the same entries: the first takes the write time to 18:30:00, the second to
    // 19:30:00. Each undo below must take back exactly one of these steps.
    win.changeToChristmas();
    QCOMPARE(writeOf(f.path("a.txt")), ChristmasEve);
    win.shiftOneHour();
    const Stamp shifted{ChristmasEve.sec + 3600, 0};
    QCOMPARE(writeOf(f.path("b.txt")), shifted);
    QVERIFY(g_shown.isEmpty());

    // Works the same for all four ways, so the checks after it don't depend on how the undo was
    // started. The QVERIFY inside only leaves the lambda; it records the failure, but the test
    // goes on after the call.
    auto trigger = [&] {
        if (how == "key") {
            win.list()->setFocus();
            QTest::keyClick(win.list(), Qt::Key_Z, Qt::ControlModifier);
        } else if (how == "menu") {
            MenuItem(Named<QMenu>(win.w, "popHamMenu"), "popHamMenuItemRueckgaengig")->trigger();
        } else if (how == "popup") {
            MenuItem(Named<QMenu>(win.w, "popXFiles"), "popXFilesItemRueckgaengig")->trigger();
        } else {
            win.get<QAction>("actVerlauf")->trigger();
            auto* history = win.w.findChild<THistoryWindow*>("frmVerlauf");
            QVERIFY(history && history->isVisible());
            // The window shows the newest run selected; the runs undone are marked and skipped.
            auto* list = history->findChild<QTreeWidget*>("lvVerlauf");
            // Picks the first row that is neither undone nor itself an undo. On the first call
            // that is the Timeshift in row 0. On the second call the rows are the undo, the
            // Timeshift now marked as undone, and the Christmas run, so row 2 is chosen, the same
            // run the other three ways must find by themselves.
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
    // Only the Timeshift is gone: the stamps are back at 18:30:00 and not yet at the original
    // ones. The subfolder's access time shows that folders are restored along with the files.
    QTRY_COMPARE(writeOf(f.path("b.txt")), ChristmasEve);
    QCOMPARE(accessOf(f.path("sub")), ChristmasEve);
    QTRY_COMPARE(win.w.fileList().model()->rowCount(), 4);
    // The newest journal now belongs to the undo itself. This second call must pass over it and
    // over the Timeshift it took back; undoing the undo would bring 19:30:00 back instead.
    trigger();
    QTRY_COMPARE(writeOf(f.path("b.txt")), OriginalWrite);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"}) {
        QCOMPARE(writeOf(f.path(name)), OriginalWrite);
        QCOMPARE(accessOf(f.path(name)), OriginalAccess);
    }
    QVERIFY(g_shown.isEmpty());
    // An override cursor set for the duration of a run has to be taken off again, or the whole
    // application would keep showing it.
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
    // As the undo's messages name it: without the separator at its end.
    const QString folder = QDir::toNativeSeparators(QFile::decodeName(f.base.chopped(1)));
    // Zeit, Ordner, Änderung, Einträge, Geändert, Fehlgeschlagen, Nicht erreicht, Zustand; newest first.
    QCOMPARE(Row(list, 2).mid(1),
             (QStringList{folder, "Datum+Zeit: 24.12.2023 18:30:00", "4", "4", "0", "0", "abgeschlossen"}));
    QCOMPARE(Row(list, 1).mid(1),
             (QStringList{folder, "Timeshift: +1 Std.", "4", "4", "0", "0", "rückgängig gemacht"}));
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

    // Opened anew, it starts at the newest run again.
    history->close();
    win.get<QAction>("actVerlauf")->trigger();
    QCOMPARE(history->selectedRun(), list->topLevelItem(0)->data(0, Qt::UserRole).toString());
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
        auto* list = dialog->findChild<QAbstractItemView*>("lvEintraege");
        rows = list->model()->rowCount();
        for (int i = 0; i < rows; ++i) {
            if (Row(list, i).first().endsWith("a.txt"))
                row = Row(list, i);
        }
        dialog->reject();
    });
    QTest::mouseClick(history->findChild<QPushButton*>("btnEintraege"), Qt::LeftButton);
    QCOMPARE(rows, 4);
    // Pfad, Ergebnis, Grund, Änderungsdatum alt/neu, Erstelldatum alt/neu, Letzter Zugriff alt/neu.
    const auto ticks = [](Stamp s) { return QStringLiteral(",%1").arg(s.nsec, 9, 10, QLatin1Char('0')); };
    QCOMPARE(row, (QStringList{QDir::toNativeSeparators(QFile::decodeName(f.path("a.txt"))), "geändert", "",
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
    QCOMPARE(g_shown[0].text, "1 Eintrag konnte nicht zurückgesetzt werden:\r\n\r\n" +
                                  QDir::toNativeSeparators(QFile::decodeName(f.path("b.txt"))) +
                                  ": seit dem Lauf geändert");
}

void TestUndo::nothingToUndo()
{
    Folder f;
    Window win(f.base);
    win.get<QAction>("actRueckgaengig")->trigger();
    // init() left the history empty and no change was made, so the action must answer with a
    // message rather than do nothing silently.
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown[0].text, QStringLiteral("Es gibt keine Änderung, die sich noch zurücknehmen lässt."));
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
}

void TestUndo::noJournal_data()
{
    QTest::addColumn<QString>("obstacle"); // "folder blocked", or "big run": one over the size limit
    QTest::addColumn<int>("answer");
    QTest::newRow("Nein writes nothing") << "folder blocked" << int(TUserDialogs::No);
    QTest::newRow("Ja changes without undo") << "folder blocked" << int(TUserDialogs::Yes);
    QTest::newRow("a big run given up, Nein writes nothing") << "big run" << int(TUserDialogs::No);
    QTest::newRow("a big run given up, Ja changes") << "big run" << int(TUserDialogs::Yes);
}

// A history folder that can't be made, or a run that would cost an older one its undo: the change
// asks first, with Nein as the default.
void TestUndo::noJournal()
{
    QFETCH(QString, obstacle);
    QFETCH(int, answer);
    Folder f;
    Window win(f.base);
    const QString blocked = m_state.path() + "/blocked";
    QString big;
    if (obstacle == "big run") {
        big = AddBigRun(Kronel::HistoryFolder(), f.base);
        QVERIFY(!big.isEmpty());
    } else {
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv(HistoryBaseVariable(), QFile::encodeName(blocked));
    }
    Dialogs().answers = {answer};

    win.changeToChristmas();
    QCOMPARE(g_shown.size(), 1);
    if (obstacle == "big run") {
        QCOMPARE(g_shown[0].title, QStringLiteral("Trotzdem ändern?"));
        QCOMPARE(g_shown[0].text,
                 QStringLiteral("Der Lauf vom 24.12.2023 18:30:00 lässt sich danach nicht mehr "
                                "rückgängig machen (der Verlauf behält die letzten 100 Läufe, "
                                "zusammen höchstens 200 MB)."));
    } else {
        QCOMPARE(g_shown[0].title, QStringLiteral("Ohne Rückgängig-Möglichkeit ändern?"));
    }
    QCOMPARE(g_shown[0].buttons, int(TUserDialogs::Yes | TUserDialogs::No));
    QCOMPARE(g_shown[0].defaultButton, int(TUserDialogs::No));
    const bool yes = answer == TUserDialogs::Yes;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"}) {
        QCOMPARE(writeOf(f.path(name)), yes ? ChristmasEve : OriginalWrite);
        QCOMPARE(accessOf(f.path(name)), yes ? ChristmasEve : OriginalAccess);
    }
    if (obstacle == "big run") {
        QCOMPARE(QFile::exists(big), !yes);
        QCOMPARE(Kronel::ListRuns().size(), 1);
    } else {
        QVERIFY(QFileInfo(blocked).isFile());
    }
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

    // Both objects live until the end of the test. Declared inside the branches, they would
    // release the lock or the journal before the window ever tried to undo.
    Kronel::DurableFile holder;
    Kronel::RunLock other;
    if (obstacle == "lock") {
        // The test itself plays the other run: it holds the lock, so the attempt made by the
        // window has to find it taken.
        QCOMPARE(other.TryLock(), Kronel::RunLock::Taken);
    } else {
        Kronel::JournalHeader h;
        h.mode = Kronel::JournalHeader::Shift;
        // Starts later than the Christmas run and has an id in the year 9999, so this run is the
        // newest whichever of the two is compared.
        h.startMs = QDateTime::currentMSecsSinceEpoch();
        h.shift.hours = 1;
        h.folder = f.base;
        QByteArray bytes = Kronel::EncodeJournalStart() + Kronel::EncodeHeader(h);
        // Byte 8 of the encoded start holds the format version. Raising it by one, with everything
        // else left valid, makes the version the only reason to refuse the journal.
        if (obstacle == "newer")
            bytes[8] = char(Kronel::JournalFormatVersion + 1);
        QVERIFY(AddNewestJournal(bytes, holder));
        // Closed here, so that the refusal comes from the version and not from a run that still
        // seems to be going. In the "running" row the holder stays open on purpose.
        if (obstacle == "newer")
            holder.Close();
    }
    // Counted after the extra journal was added, so the comparison at the end shows whether the
    // refused action left a journal of its own.
    const qsizetype runs = Kronel::ListRuns().size();

    if (action == "change")
        win.shiftOneHour();
    else
        win.get<QAction>("actRueckgaengig")->trigger();
    QCOMPARE(g_shown.size(), 1);
    // Compares only the end, because the message about a run still going begins with text that
    // depends on its start time.
    QVERIFY2(g_shown[0].text.endsWith(message), qPrintable(g_shown[0].text));
    // All entries still carry the Christmas stamps. An undo that fell back to the older run would
    // have restored the original ones, and a change that went ahead would have moved them by an
    // hour.
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"})
        QCOMPARE(writeOf(f.path(name)), ChristmasEve);
    QCOMPARE(Kronel::ListRuns().size(), runs);
}

void TestUndo::crashedRunIsOffered_data()
{
    QTest::addColumn<bool>("killedAtStart"); // before its header was on the disk
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja undoes it") << false << int(TUserDialogs::Yes);
    QTest::newRow("Nein leaves it, and the next start does not ask again") << false << int(TUserDialogs::No);
    // An empty journal holds no run: nothing to offer, nothing to show as damaged, and it goes.
    QTest::newRow("killed at its very start") << true << int(TUserDialogs::Yes);
}

// The first start after a run that did not end offers its undo, with Nein as the default. Its last
// batch was journaled but never confirmed: those entries may or may not have been written.
void TestUndo::crashedRunIsOffered()
{
    QFETCH(bool, killedAtStart);
    QFETCH(int, answer);
    Folder f;
    QList<QByteArray> paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub"})
        paths << f.path(name);
    if (killedAtStart) {
        const QString empty =
            Kronel::HistoryFolder() + QStringLiteral("/20240101-120000-000-1") + Kronel::JournalSuffix;
        {
            Kronel::DurableFile journal;
            QVERIFY(QDir().mkpath(Kronel::HistoryFolder()));
            QVERIFY(journal.Create(empty));
        }
        Dialogs().answers = {answer};
        Window win(f.base);
        waitForFill(win.w);
        QCoreApplication::processEvents();
        QVERIFY(g_shown.isEmpty());
        QVERIFY(!QFile::exists(empty));
        QVERIFY(Kronel::ListRuns().isEmpty());
        for (const QByteArray& path : std::as_const(paths))
            QCOMPARE(writeOf(path), OriginalWrite);
        return;
    }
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

    Dialogs().answers = {answer};
    // The window behind the question shows the folder already.
    QString pathShown;
    int rowsShown = -1;
    Dialogs().whileShown = [&] {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* top : windows) {
            if (auto* main = qobject_cast<TfrmKronelMain*>(top)) {
                pathShown = main->findChild<QLabel*>(QStringLiteral("lblPfad"))->text();
                rowsShown = main->fileList().model()->rowCount();
            }
        }
    };
    {
        Window win(f.base);
        QTRY_COMPARE(g_shown.size(), 1);
        Dialogs().whileShown = nullptr;
        QCOMPARE(pathShown, QDir::toNativeSeparators(QFile::decodeName(f.base)));
        QCOMPARE(rowsShown, 4);
        QCOMPARE(g_shown[0].text,
                 "Der Lauf vom " + Kronel::RunTimeText(runs[0].journal.header) +
                     " wurde nicht beendet (bis zu 4 von 6 Einträgen geändert). Jetzt rückgängig machen?");
        QCOMPARE(g_shown[0].buttons, int(TUserDialogs::Yes | TUserDialogs::No));
        QCOMPARE(g_shown[0].defaultButton, int(TUserDialogs::No));
    }
    const bool yes = answer == TUserDialogs::Yes;
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(writeOf(paths[i]), yes ? OriginalWrite : shifted[i]);

    // Asked once: the next start is quiet, whatever the answer was.
    Window again(f.base);
    QCoreApplication::processEvents();
    QCOMPARE(g_shown.size(), 1);
}

namespace {

// The values are the column numbers of lvVerlauf, from 0 to 7, so their order has to follow the
// columns of the history window.
enum HistoryColumn
{
    HZeit,
    HOrdner,
    HAenderung,
    HEintraege,
    HGeaendert,
    HFehler,
    HNichtErreicht,
    HZustand
};

// A folder deep enough that no window of a small screen shows it whole.
const QByteArray DeepFolder = "/srv/Fotos/Familie und Freunde/Urlaub an der Adria 2023/Tag 3 - Ausflug nach "
                              "Rovinj und Porec/Kamera 2 (Sony)/unbearbeitet/Serienaufnahmen/";

// A run's journal as a run leaves it in the history folder; the window reads nothing else of it.
// processed < 0: no closing record.
bool WriteRun(const QString& id, const Kronel::JournalHeader& header, const QList<QByteArray>& journaled,
              const QList<Kronel::ChangeFailure>& failures, int processed,
              Kronel::DurableFile* holder = nullptr)
{
    // The order within the file is start, header, entries, closing record. Entries and closing are
    // appended to these bytes below.
    QByteArray bytes = Kronel::EncodeJournalStart() + Kronel::EncodeHeader(header);
    Kronel::RawStamps s;
    s.lastWrite = Kronel::StampTime{OriginalWrite.sec, qint32(OriginalWrite.nsec)};
    s.lastAccess = Kronel::StampTime{OriginalAccess.sec, qint32(OriginalAccess.nsec)};
    // Only the last write differs between old and new; every journaled entry gets the same pair of
    // stamps.
    Kronel::RawStamps after = s;
    after.lastWrite = Kronel::StampTime{ChristmasEve.sec, 0};
    for (const QByteArray& path : journaled)
        Kronel::EncodeEntry(bytes, path, header.chosen, s, after);
    if (processed >= 0) {
        Kronel::JournalClosing closing;
        // The counts follow from each other. For the cancelled run in entriesShowEveryOutcome(), 2
        // failures, 3 processed and a total of 6 give 1 changed and 3 not reached, and the run
        // counts as cancelled because 3 < 6.
        closing.failed = int(failures.size());
        closing.processed = processed;
        closing.changed = processed - closing.failed;
        closing.notReached = header.total - processed;
        closing.cancelled = processed < header.total;
        closing.failures = failures;
        bytes += Kronel::EncodeClosing(closing);
    }
    const QString path = Kronel::HistoryFolder() + u'/' + id + Kronel::JournalSuffix;
    // init() creates only the base folder, and no run may have been made yet that would have
    // created the history folder.
    if (!QDir().mkpath(Kronel::HistoryFolder()))
        return false;
    if (holder) // held open: a run still writing it
        return holder->Create(path) && holder->Append(bytes) && holder->Flush();
    // Without a holder the file is closed on return, as after a run that has ended. Comparing the
    // number of bytes written catches a short write.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

Kronel::JournalHeader HeaderOf(Kronel::ChangeRequest::Mode mode, const QByteArray& folder, int total)
{
    // Fills in the fields for every mode at once and lets the mode decide which ones count, so one
    // helper serves all data rows: the date reads 02.03.2004 04:05:06, the shift +1 hour, and the
    // source is a reference file with two fallbacks.
    Kronel::ChangeRequest request;
    request.mode = mode;
    request.value =
        Kronel::CombineDateTime(Kronel::DateFromParts(2004, 3, 2), Kronel::TimeFromParts(4, 5, 6, 0));
    request.shift.hours = 1;
    request.source = Kronel::TakeSource::ReferenceFile;
    request.reference = DeepFolder + "Vorlage mit einem langen Namen.jpg";
    request.fallbacks = {Kronel::TakeSource::RecordingDate, Kronel::TakeSource::NameDate};
    request.creation = false;
    return Kronel::HeaderForChange(request, folder, total);
}

THistoryWindow* OpenHistory(Window& win)
{
    win.get<QAction>("actVerlauf")->trigger();
    auto* history = win.w.findChild<THistoryWindow*>("frmVerlauf");
    // The size and column checks need a window that has really been laid out. If it is not exposed
    // in time this only warns, and the caller's own checks decide.
    if (history && !QTest::qWaitForWindowExposed(history))
        qWarning("history not shown");
    return history;
}

} // namespace

// The tests run on a screen of 1024 x 768 pixels: the smallest the window is made for.
void TestUndo::initMain()
{
    // Qt Test calls initMain() before the application object is created, and the platform plugin
    // reads the file only after that. The folder is static so that it still exists then.
    static QTemporaryDir screen;
    QFile file(screen.filePath(QStringLiteral("screen.json")));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("no screen file");
    // 96 dpi and a device pixel ratio of 1 make one logical unit equal to one pixel, so the sizes
    // in the tests can be compared with 1024 and 768 directly.
    file.write(R"({"screens":[{"name":"Test","x":0,"y":0,"width":1024,"height":768,)"
               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    // Relative: a colon in the path (C:/...) would end the platform's option.
    QDir::setCurrent(screen.path());
    // Has to happen before the application object is created, since the platform is chosen at that
    // moment and can't be changed afterwards.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screen.json");
}

void TestUndo::historyFitsASmallScreen_data()
{
    QTest::addColumn<int>("mode");       // of the run, a ChangeRequest::Mode
    QTest::addColumn<QString>("state");  // how it ended: finished, partly undone, running
    QTest::addColumn<QString>("change"); // the "Änderung" shown
    QTest::addColumn<QString>("stateText");

    QTest::newRow("Datum+Zeit, finished") << int(Kronel::ChangeRequest::Absolute) << "finished"
                                          << "Datum+Zeit: 02.03.2004 04:05:06"
                                          << "abgeschlossen";
    QTest::newRow("Timeshift, still going") << int(Kronel::ChangeRequest::Shift) << "running"
                                            << "Timeshift: +1 Std."
                                            << "läuft";
    QTest::newRow("a chain of sources, partly undone")
        << int(Kronel::ChangeRequest::Take) << "partly undone"
        << "Übernehmen: Referenzdatei " +
               QDir::toNativeSeparators(
                   QFile::decodeName(DeepFolder + "Vorlage mit einem langen Namen.jpg")) +
               ", sonst Aufnahmedatum (Foto/Video), sonst Datum im Dateinamen"
        << "teilweise rückgängig gemacht";
}

// On a 1024 x 768 screen the history shows every column without scrolling sideways: the counts,
// the time and the state whole, the folder cut in its middle with the whole path as its tip. Changes
// and states read the same way for every run.
void TestUndo::historyFitsASmallScreen()
{
    QFETCH(int, mode);
    QFETCH(QString, state);
    QFETCH(QString, change);
    QFETCH(QString, stateText);
    Folder f;
    Window win(f.base);

    const QString run = QStringLiteral("20240101-120000-000-7");
    Kronel::JournalHeader header = HeaderOf(Kronel::ChangeRequest::Mode(mode), DeepFolder, 2);
    Kronel::DurableFile holder;
    QVERIFY(WriteRun(run, header, {DeepFolder + "a.jpg", DeepFolder + "b.jpg"}, {},
                     state == "running" ? -1 : 2, state == "running" ? &holder : nullptr));
    if (state == "partly undone") {
        Kronel::JournalHeader undo = header;
        undo.mode = Kronel::JournalHeader::Undo;
        undo.undoOf = run;
        QVERIFY(WriteRun(QStringLiteral("20240101-120100-000-7"), undo, {DeepFolder + "a.jpg"},
                         {{DeepFolder + "b.jpg", Kronel::StampError::ChangedSince}}, 2));
    }

    THistoryWindow* history = OpenHistory(win);
    QVERIFY(history);
    QCOMPARE(history->screen()->availableGeometry().size(), QSize(1024, 768));
    QVERIFY(history->frameGeometry().width() <= 1024 && history->frameGeometry().height() <= 768);
    auto* list = history->findChild<QTreeWidget*>("lvVerlauf");
    QTreeWidgetItem* item = nullptr;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->data(0, Qt::UserRole).toString() == run)
            item = list->topLevelItem(row);
    }
    QVERIFY(item);

    QCoreApplication::processEvents();
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QHeaderView* columns = list->header();
    QVERIFY2(columns->length() <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(columns->length()).arg(list->viewport()->width())));
    const auto needs = [list](int c) { return static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c); };
    for (int c : {HZeit, HEintraege, HGeaendert, HFehler, HNichtErreicht, HZustand})
        QVERIFY2(columns->sectionSize(c) >= needs(c), qPrintable(list->headerItem()->text(c)));
    const QString folder = QDir::toNativeSeparators(QFile::decodeName(DeepFolder.chopped(1)));
    QCOMPARE(item->text(HOrdner), folder);
    QCOMPARE(item->toolTip(HOrdner), folder);
    QVERIFY(columns->sectionSize(HOrdner) < needs(HOrdner));
    QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
    QCOMPARE(item->text(HAenderung), change);
    QCOMPARE(item->text(HZustand), stateText);
}

void TestUndo::entriesShowEveryOutcome_data()
{
    QTest::addColumn<QString>(
        "run"); // "cancelled": a run stopped within a batch; "undo": an undo that met a change
    QTest::addColumn<QStringList>("shown"); // name|Ergebnis|Grund, the changed ones in any order

    // Of the 6 entries, a was changed, e and b failed, and 3 were not reached. c is among the
    // journaled entries and can be shown by name; the other two appear nowhere in the journal, so
    // only their number, 6 - 3 - 1 = 2, is known.
    QTest::newRow("a cancelled run") << "cancelled"
                                     << QStringList{"e.txt|fehlgeschlagen|Ergebnis hat keine Dateizeit (vor "
                                                    "1601 oder nach 9999)",
                                                    "b.txt|fehlgeschlagen|keine Berechtigung",
                                                    "c.txt|nicht erreicht|Lauf abgebrochen",
                                                    "2 weitere Einträge|nicht erreicht|Lauf abgebrochen",
                                                    "a.txt|geändert|"};
    QTest::newRow("an undo that met an entry changed since")
        << "undo"
        << QStringList{"b.txt|fehlgeschlagen|seit dem Lauf geändert", "a.txt|geändert|", "c.txt|geändert|",
                       "sub|geändert|"};
}

// "Einträge…" shows the entries that failed, each with its reason, and those the run never reached,
// before the changed ones.
void TestUndo::entriesShowEveryOutcome()
{
    QFETCH(QString, run);
    QFETCH(QStringList, shown);
    Folder f;
    Window win(f.base);
    if (run == "cancelled") {
        // Run order a, e, b, c and two more: e had no plan, b failed when written, the run stopped after
        // it with c journaled in its batch.
        QVERIFY(WriteRun(QStringLiteral("20240101-120000-000-7"),
                         HeaderOf(Kronel::ChangeRequest::Shift, f.base, 6),
                         {f.path("a.txt"), f.path("b.txt"), f.path("c.txt")},
                         {{f.path("e.txt"), Kronel::StampError::NoFileTime},
                          {f.path("b.txt"), Kronel::StampError::NoPermission}},
                         3));
    } else {
        win.changeToChristmas();
        QVERIFY(setStamps(f.path("b.txt"), OriginalAccess, AsKept({1'750'000'000, 42})));
        win.get<QAction>("actRueckgaengig")->trigger();
        QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    }
    THistoryWindow* history = OpenHistory(win);
    QVERIFY(history);

    QStringList got;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "frmEintraege")
            return;
        auto* list = dialog->findChild<QAbstractItemView*>("lvEintraege");
        QStringList changed;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            QStringList texts = Row(list, i).mid(0, 3);
            texts[0] = texts[0].section(QDir::separator(), -1);
            (texts[1] == "geändert" ? changed : got) << texts.join(u'|');
        }
        changed.sort();
        got += changed;
        dialog->reject();
    });
    QTest::mouseClick(history->findChild<QPushButton*>("btnEintraege"), Qt::LeftButton);
    QCOMPARE(got, shown);
}

// The help page explains each state the history shows, in the words the history uses.
void TestUndo::statesAsTheHelpNamesThem()
{
    // The macro is a string literal set by the build and is joined directly with the file name, so
    // it has to end in a separator.
    QFile page(QStringLiteral(KRONEL_BUILT_HELP) + QStringLiteral("KronelHilfe.html"));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString html = QString::fromUtf8(page.readAll());
    const qsizetype table = html.indexOf(QStringLiteral("<th>Zustand</th>"));
    QVERIFY(table > 0);
    // Cuts out one table, from its "Zustand" heading to the next closing tag, so that rows of
    // other tables on the page are not taken for states.
    const QString rows = html.mid(table, html.indexOf(QStringLiteral("</table>"), table) - table);
    QStringList explained;
    // Matches the first cell of a row, and only when it holds plain text; a state written with
    // markup inside the cell would not be found.
    const QRegularExpression firstCell(QStringLiteral("<tr><td>([^<]*)</td>"));
    for (auto match = firstCell.globalMatch(rows); match.hasNext();)
        explained << match.next().captured(1);
    QStringList shown;
    // Relies on the states being numbered without gaps, with Finished first and PartlyUndone last.
    // A state added outside this range would escape the comparison unless the bounds move with it.
    for (int state = Kronel::RunSummary::Finished; state <= Kronel::RunSummary::PartlyUndone; ++state)
        shown << Kronel::RunStateText(Kronel::RunSummary::State(state));
    // Sorted on both sides, since the help may list the states in its own order. A missing, extra
    // or differently worded state still makes the lists differ.
    explained.sort();
    shown.sort();
    QCOMPARE(explained, shown);
}

// The folder as the status line and the questions name it.
QString FolderText(const QByteArray& base)
{
    // Drops the trailing slash that Folder::base carries: "/tmp/x/" becomes "/tmp/x".
    return QDir::toNativeSeparators(QFile::decodeName(base.chopped(1)));
}

void TestUndo::undoSaysWhatItDid_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QStringList>("setBack"); // given their old stamps again by hand before the undo
    QTest::addColumn<QString>("said");        // %1: the folder

    QTest::newRow("Datum+Zeit") << "date" << QStringList{}
                                << "Rückgängig: Datum+Zeit 24.12.2023 18:30:00 in %1 (4 Einträge)";
    QTest::newRow("Timeshift") << "shift" << QStringList{}
                               << "Rückgängig: Timeshift +1 Std. in %1 (4 Einträge)";
    // Three of the four entries already have their old stamps, so only the subfolder is left to
    // restore. The text must count entries restored, not entries in the run, and use the singular.
    QTest::newRow("one entry left to restore")
        << "date" << QStringList{"a.txt", "b.txt", "c.txt"}
        << "Rückgängig: Datum+Zeit 24.12.2023 18:30:00 in %1 (1 Eintrag)";
    QTest::newRow("nothing left to restore")
        << "date" << QStringList{"a.txt", "b.txt", "c.txt", "sub"}
        << "Rückgängig: Datum+Zeit 24.12.2023 18:30:00 in %1 – nichts zurückzusetzen, die Einträge haben "
           "ihre alten Zeitstempel.";
}

// Ctrl+Z says in the status bar what it took back, where, and how many entries got their stamps back.
void TestUndo::undoSaysWhatItDid()
{
    QFETCH(QString, run);
    QFETCH(QStringList, setBack);
    QFETCH(QString, said);
    Folder f;
    Window win(f.base);
    if (run == "date")
        win.changeToChristmas();
    else
        win.shiftOneHour();
    // Entries set back by hand match the journal's old stamps. The undo must neither count them
    // nor report them as changed since the run.
    for (const QString& name : setBack)
        QVERIFY(setStamps(f.path(name.toUtf8().constData()), OriginalAccess, OriginalWrite));
    auto* line = win.get<QLabel>("lblStatusMeldung");
    QVERIFY(line);
    // The change itself leaves the line empty, so the text read later can only come from the undo.
    QVERIFY(line->text().isEmpty());

    win.list()->setFocus();
    QTest::keyClick(win.list(), Qt::Key_Z, Qt::ControlModifier);
    waitForFill(win.w);
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(accessOf(f.path("sub")), OriginalAccess);
    // Comparing the texts and not just their number means that a failing test prints the
    // unexpected message.
    QCOMPARE(Dialogs().texts(), QStringList{});
    QCOMPARE(line->text(), said.arg(FolderText(f.base)));
    QVERIFY(line->isVisible());
    // The text contains the full path of a temporary folder, so it may be long; the label must
    // still end inside the window.
    QVERIFY(line->geometry().right() <= win.w.width());
}

void TestUndo::undoElsewhereAsksFirst_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("undone");
    QTest::newRow("Ja undoes it") << QList<int>{TUserDialogs::Yes} << true;
    QTest::newRow("Nein leaves it") << QList<int>{TUserDialogs::No} << false;
    // With no answer queued the question goes unanswered, and the outcome must be the same as for
    // Nein.
    QTest::newRow("closed: Nein") << QList<int>{} << false;
}

// The newest run changed another folder than the one shown: Ctrl+Z names it and asks, Nein the default.
void TestUndo::undoElsewhereAsksFirst()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, undone);
    Folder there;
    Folder here;
    {
        // The first window is gone before the second one opens, so the run is known to the second
        // window only through the history on disk.
        Window win(there.base);
        win.changeToChristmas();
    }
    Window win(here.base);
    // Queued after the second window has started. The question expected here is the one raised by
    // Ctrl+Z.
    Dialogs().answers = answers;
    win.list()->setFocus();
    QTest::keyClick(win.list(), Qt::Key_Z, Qt::ControlModifier);
    waitForFill(win.w);

    QCOMPARE(g_shown.size(), 1);
    QVERIFY(g_shown[0].asked);
    QCOMPARE(
        g_shown[0].text,
        QStringLiteral("Der letzte Lauf betraf %1. Trotzdem rückgängig machen?").arg(FolderText(there.base)));
    QCOMPARE(g_shown[0].buttons, TUserDialogs::Yes | TUserDialogs::No);
    QCOMPARE(g_shown[0].defaultButton, int(TUserDialogs::No));
    QCOMPARE(writeOf(there.path("a.txt")), undone ? OriginalWrite : ChristmasEve);
    // Whatever the answer, the folder on display must not be touched, as the run never concerned
    // it.
    QCOMPARE(writeOf(here.path("a.txt")), OriginalWrite);
    // The status line names the other folder exactly when something was undone there; after Nein
    // it must not claim an undo.
    QCOMPARE(win.get<QLabel>("lblStatusMeldung")->text().contains(FolderText(there.base)), undone);
}

void TestUndo::reportListsItsEntries_data()
{
    QTest::addColumn<QStringList>("removed"); // between listing and run
    QTest::addColumn<int>("cancelAt");        // the progress answers "Abbrechen" at this step; -1: never
    QTest::addColumn<QStringList>("listed");  // name and reason, as they are copied

    QTest::newRow("two entries failed")
        << QStringList{"b.txt", "c.txt"} << -1
        << QStringList{"b.txt\tEintrag nicht mehr vorhanden", "c.txt\tEintrag nicht mehr vorhanden"};
    QTest::newRow("cancelled, a failure and those not reached")
        << QStringList{"a.txt"} << 2
        << QStringList{"a.txt\tEintrag nicht mehr vorhanden", "b.txt\tNicht erreicht",
                       "c.txt\tNicht erreicht"};
}

// The report of a failed or cancelled run offers "Details…": every entry it is about with its reason,
// in a dialog that can be made larger, and "Kopieren" puts the whole list on the clipboard.
void TestUndo::reportListsItsEntries()
{
    QFETCH(QStringList, removed);
    QFETCH(int, cancelAt);
    QFETCH(QStringList, listed);
    Folder f;
    Window win(f.base);
    for (const QString& name : removed)
        QVERIFY(QFile::remove(QFile::decodeName(f.path(name.toUtf8().constData()))));
    QGuiApplication::clipboard()->clear();
    Dialogs().cancelAt = cancelAt;
    Dialogs().showRealMessages(&win.w);

    // As a user goes: "Details…" in the report, "Kopieren" in the list, closes it, then Esc. The
    // report comes back where it was, OK taking Enter, not "Details…".
    QStringList rows;
    QStringList headers;
    QString copied;
    bool resizable = false;
    int boxes = 0;
    QPoint firstAt;
    bool backInPlace = false;
    bool okTakesEnter = false;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            ++boxes;
            auto* details = box->findChild<QPushButton*>("btnDetails");
            if (details && rows.isEmpty()) {
                firstAt = box->pos();
                details->click();
            } else if (boxes == 2) {
                backInPlace = box->pos() == firstAt;
                okTakesEnter = box->focusWidget() == box->button(QMessageBox::Ok);
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(QMessageBox::Ok)->click();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal);
                   dialog && dialog->objectName() == "frmDetails") {
            auto* table = dialog->findChild<QTableView*>("lvDetails");
            for (int c = 0; c < table->model()->columnCount(); ++c)
                headers << table->model()->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < table->model()->rowCount(); ++r)
                rows << table->model()->index(r, 0).data().toString() + u'\t' +
                            table->model()->index(r, 1).data().toString();
            resizable = dialog->isSizeGripEnabled() && dialog->minimumSize() != dialog->maximumSize();
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnKopieren"), Qt::LeftButton);
            copied = QGuiApplication::clipboard()->text();
            dialog->reject();
        }
    });
    user.start();
    win.changeToChristmas();
    user.stop();

    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(boxes, 2); // the report comes back after the list, and Esc closes it
    QVERIFY(backInPlace);
    QVERIFY(okTakesEnter);
    QCOMPARE(headers, (QStringList{"Name", "Grund"}));
    QCOMPARE(rows, listed);
    QVERIFY(resizable);
    QCOMPARE(copied, listed.join(u'\n') + u'\n');
}

// The Esc that cancelled a run may still be held when the report comes up: its repeats leave the
// report open, a fresh press closes it.
void TestUndo::reportStaysForAHeldKey()
{
    Folder f;
    Window win(f.base);
    QVERIFY(QFile::remove(QFile::decodeName(f.path("b.txt"))));
    Dialogs().showRealMessages(&win.w);
    int repeatsSeen = 0;
    bool closedByEsc = false;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (repeatsSeen < 3) {
            ++repeatsSeen;
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &held);
        } else if (!closedByEsc) {
            closedByEsc = true;
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(QMessageBox::Ok)->click();
            closedByEsc = false;
        }
    });
    user.start();
    win.changeToChristmas();
    user.stop();
    QCOMPARE(repeatsSeen, 3);
    QVERIFY(closedByEsc);
}

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
