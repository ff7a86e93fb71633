// What a first user trial of the main window ran into, driven through the real widgets: keys typed
// into the fields, shortcuts pressed where the focus is, buttons clicked.
#include "../StampFixture.h"
#include "FileSystemRange.h"
#include "HelpSystem.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "PathSpelling.h"
#include "PlatformTexts.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/ChangeError.h"
#include "settings/Registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace {

using Shown = TDialogRecorder::Shown;
// A reference, not a copy: g_shown.clear() in a test empties the recorder's own list, and a
// message recorded later shows up here at once. It is bound during static initialisation, so
// Dialogs() first runs before main() has made the QApplication.
QList<Shown>& g_shown = Dialogs().shown;

// A folder with a few files and a sub-folder, all with the original stamps.
struct Folder
{
    // QTemporaryDir replaces the XXXXXX with random characters and deletes the folder with its
    // contents when destroyed. The tests declare their Folder before their Window, so the window
    // that lists it goes first.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kronel-XXXXXX")};
    QByteArray base;

    // With the default names the folder lists five rows: four files and "sub". Tests that count
    // rows or selected rows rely on it, and those that pass names of their own have to add one for
    // "sub".
    explicit Folder(const QList<QByteArray>& names = {"a.txt", "b.txt", "c.txt", "notes.log"})
    {
        // Kept as the file system's bytes and with a closing slash, so path() can simply append a
        // name, even one that is no valid text.
        base = QFile::encodeName(dir.path()) + '/';
        for (const QByteArray& name : names)
            touch(name);
        MakeFolder(base + "sub");
        setStamps(base + "sub", OriginalAccess, OriginalWrite);
    }
    void touch(const QByteArray& name) const
    {
        // The stamps are set after the file is made, because making it leaves the current time on
        // it. A test can then tell a changed entry from an untouched one by comparing with
        // OriginalWrite.
        MakeFile(base + name);
        setStamps(base + name, OriginalAccess, OriginalWrite);
    }
    QByteArray path(const QByteArray& name) const { return base + name; }
};

// The main window, shown and active, listing one folder.
struct Window : ShownWindow
{
    using ShownWindow::ShownWindow;

    QLineEdit* datum() const { return get<QLineEdit>("mskDatum"); }

    // Captions of the selected rows in alphabetical order. The selection model hands rows back in
    // the order they were selected, so without the sort a comparison would depend on the order of
    // the clicks.
    QStringList selectedNames() const
    {
        QStringList names;
        for (const QModelIndex& index : list()->selectionModel()->selectedRows())
            names << w.fileList().model()->caption(index.row());
        names.sort();
        return names;
    }
    // Clicks the row, with Ctrl for every row after the first.
    void clickRows(const QStringList& names)
    {
        bool first = true;
        for (const QString& name : names) {
            const int row = rowOf(name);
            // A name that is not listed ends the clicking here with a recorded failure, before a
            // row of -1 could reach the model.
            QVERIFY2(row >= 0, qPrintable(name));
            // Scrolling comes before the rectangle is asked for: visualRect() is in viewport
            // coordinates, and for a row out of view its centre would lie outside the viewport, so
            // the click would miss.
            list()->scrollTo(w.fileList().model()->index(row, 0));
            const QRect cell = list()->visualRect(w.fileList().model()->index(row, 0));
            // The first, plain click replaces whatever was selected before, and the Ctrl clicks
            // add to it. The row clicked last becomes the current one, which
            // refillKeepsSelectionAndScroll() builds on.
            QTest::mouseClick(list()->viewport(), Qt::LeftButton,
                              first ? Qt::NoModifier : Qt::ControlModifier, cell.center());
            first = false;
        }
    }
    // Focus on a widget, as a click or Tab would put it there.
    void focus(QWidget* widget)
    {
        // With the mouse as the reason a line edit doesn't select its text by itself, as it would
        // on Tab. That is why typeOver() selects the text before it types.
        widget->setFocus(Qt::MouseFocusReason);
        // Focus arrives only in an active window, which may take a few turns of the event loop, so
        // this waits instead of checking once.
        QTRY_VERIFY(widget->hasFocus());
    }
};

// On Windows the settings live in HKCU: each sandbox is a fresh, empty key of its own.
std::unique_ptr<RegistrySandbox> g_registry;

// Brings both stores back to empty: the registry sandbox and the folder for settings files. Tests
// that look at first-start values or stored widths call it before they make a window.
void clearSettings()
{
    // Resetting first destroys the old sandbox before the new one is built. The assignment alone
    // would build the new one while the old still exists and destroy the old one afterwards.
    g_registry.reset();
    g_registry = std::make_unique<RegistrySandbox>();
    // The variable must already name the test's temporary folder, as initTestCase() arranges. The
    // next line deletes that folder with everything in it, and an empty path would mean the
    // current directory to QDir.
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Replaces a field's whole text by typing, as a user selecting it and typing over it would.
void typeOver(QWidget* field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    // Backspace removes the selected text, so an empty text leaves the field empty, a state that
    // setValue() on a spin box could not produce.
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(field, text);
}

} // namespace

// QtTest runs the private slots in the order declared, with init() and cleanup() around each data
// row. A slot ending in _data fills the table that the slot of the same name reads with QFETCH.
// Folder and Window are locals of the tests, so no window lives on from one row to the next.
class TestTrial : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    // Ends the sandbox while the QApplication still exists, instead of leaving it to the
    // destruction of static objects after main().
    void cleanupTestCase() { g_registry.reset(); }
    void init();
    void cleanup();

    void emptyShiftFieldIsZero_data();
    void emptyShiftFieldIsZero();
    void shortcutsWhereverTheFocusIs_data();
    void shortcutsWhereverTheFocusIs();
    void commandButtonClickRunsTheFieldCheck();
    void commandButtonsOnSpaceAndEnter_data();
    void commandButtonsOnSpaceAndEnter();
    void commandButtonsHaveNoTooltip();
    void refillKeepsSelectionAndScroll_data();
    void refillKeepsSelectionAndScroll();
    void startupSelectionWhenTheFirstActivationComesDuringAFill();
    void folderNameNotValidUtf8();
    void parentFolderByKey_data();
    void parentFolderByKey();
    void vanishedFolder();
    void germanWhateverLang();
    void failuresNameEachEntry_data();
    void failuresNameEachEntry();
    void cancelledRunReports();
    void outsideTheFileSystemRange();
    void firstStartShowsEveryColumn();
    void storedColumnWidths_data();
    void storedColumnWidths();
    void shortMessageOnOneLine();
    void helpExplainsTheClockChange();
    void helpNamesThisSystemsFolders_data();
    void helpNamesThisSystemsFolders();
    void helpAgreesWithTheProgram_data();
    void helpAgreesWithTheProgram();
    void focusAfterARun_data();
    void focusAfterARun();
    void keysDuringARunStayThere_data();
    void keysDuringARunStayThere();
    void keysDuringAnUndoStayThere_data();
    void keysDuringAnUndoStayThere();
    void tabLeavesTheList_data();
    void tabLeavesTheList();
    void tabOrderDownThePanel_data();
    void tabOrderDownThePanel();

  private:
    // Belongs to the test object because XDG_CONFIG_HOME points into it for the whole run.
    // Clearing the settings deletes and remakes the folder under the same path.
    QTemporaryDir m_config;
    TUrlCatcher m_urls; // no help page reaches a real browser
};

void TestTrial::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before clearSettings(), which reads the variable to find the folder it empties.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    clearSettings();
    // A failure in initTestCase() makes QtTest skip the test functions, so nothing runs against
    // settings that are not the sandbox's own.
    QVERIFY2(g_registry->problem().isEmpty(), qPrintable(g_registry->problem()));
    // The expected texts have German grouping and dates. cancelledRunReports() also reads a number
    // such as "1.200" back through this default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestTrial::init()
{
    Dialogs().reset();
}

void TestTrial::cleanup()
{
    Dialogs().reset();
    // Fails the test that leaves a busy cursor behind. The wait allows for a cursor that is taken
    // back only when the event loop runs.
    QTRY_VERIFY(!QApplication::overrideCursor());
}

// --- the shift fields -----------------------------------------------------------------------------

void TestTrial::emptyShiftFieldIsZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leave"); // Tab out before Ctrl+S, or press it in the field
    QTest::newRow("emptied, left") << "" << true;
    QTest::newRow("emptied, Ctrl+S in the field") << "" << false;
    // A minus without digits is what a spin box with negative values accepts while typing, but it
    // is no number yet. It has to end as 0, just like the empty field.
    QTest::newRow("lone minus, left") << "-" << true;
    QTest::newRow("lone minus, Ctrl+S in the field") << "-" << false;
}

// The field is first set to 5, then emptied or reduced to a minus, and a change run follows. A Qt
// spin box by default goes back to its last value on such text, so the run would shift by 5 hours.
// The field must read 0 and the file must keep its second.
void TestTrial::emptyShiftFieldIsZero()
{
    QFETCH(QString, text);
    QFETCH(bool, leave);
    Folder f;
    Window win(f.base);
    win.get<QAction>("actTimeshift")->trigger();
    auto* hours = win.get<QSpinBox>("seStunden");
    win.focus(hours);
    typeOver(hours, QStringLiteral("5"));
    QTest::keyClick(hours, Qt::Key_Tab);
    QTRY_VERIFY(!hours->hasFocus());
    QCOMPARE(hours->value(), 5);

    win.focus(hours);
    typeOver(hours, text);
    // Makes sure the unfinished text really stands in the field and has not been corrected during
    // typing. Otherwise the rest would test an ordinary 0 or 5.
    QCOMPARE(hours->cleanText(), text);
    if (leave) {
        QTest::keyClick(hours, Qt::Key_Tab);
        QTRY_VERIFY(!hours->hasFocus());
        QCOMPARE(hours->text(), QStringLiteral("0"));
    }
    // Selecting through the model leaves the focus alone, so in the rows without Tab the
    // unfinished text is still being edited when Ctrl+S comes.
    win.list()->selectionModel()->select(win.w.fileList().model()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Goes to whatever has the focus: the hours field itself, or the widget Tab moved on to.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(g_shown.size(), 0);
    QCOMPARE(hours->text(), QStringLiteral("0"));
    QCOMPARE(hours->value(), 0);
    // A shift of nothing: the stamp stays within its second instead of moving 5 hours.
    QCOMPARE(writeOf(f.path("a.txt")).sec, OriginalWrite.sec);
}

// --- shortcuts ------------------------------------------------------------------------------------

void TestTrial::shortcutsWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Line edits, spin boxes, the list and the tree, since each kind has its own idea of which
    // keys to keep for itself.
    const char* fields[] = {"mskDatum",        "mskZeit", "seStunden", "seJahre",
                            "editFilterMaske", "XFiles",  "XTree"};
    struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
                {"Ctrl+S", Qt::Key_S, Qt::ControlModifier},
                {"Ctrl+O", Qt::Key_O, Qt::ControlModifier},
                {"Esc", Qt::Key_Escape, Qt::NoModifier},
                {"F1", Qt::Key_F1, Qt::NoModifier}};
    // Crosses 7 widgets with 5 keys, which gives 35 rows. The names read like "Ctrl+S in mskZeit".
    for (const char* field : fields)
        for (const auto& k : keys)
            QTest::addRow("%s in %s", k.name, field) << field << int(k.key) << int(k.modifiers);
}

// Sends one key to one widget and counts what it triggers. The spies are made after the
// preparations, so what those trigger is not counted, and the switch then checks the effect that
// belongs to the key.
void TestTrial::shortcutsWhereverTheFocusIs()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Folder f;
    Window win(f.base);
    // The two spin boxes in the table are on the shift page. It has to be the page shown, or they
    // could not take the focus.
    if (field.startsWith(QLatin1String("se"))) {
        win.get<QAction>("actTimeshift")->trigger();
        win.get<QSpinBox>("seStunden")->setValue(1); // a shift of nothing is not offered
    }
    // Ctrl+S needs a selection to act on; the others start from one row.
    win.list()->selectionModel()->select(win.w.fileList().model()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto* widget = win.w.findChild<QWidget*>(field);
    QVERIFY(widget);
    // A text field keeps Ctrl+A: it selects the field's text, not the list's rows.
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
    // A spin box types into a line edit of its own, which is its child. That inner edit is the one
    // whose selection is checked; for the list and the tree the pointer stays null and marks the
    // other case.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        edit = spin->findChild<QLineEdit*>();
    // In an empty field the selected text equals the whole text even if Ctrl+A did nothing, so the
    // field gets something to select.
    if (edit && key == Qt::Key_A && edit->text().isEmpty())
        edit->setText(QStringLiteral("a"));
    win.focus(widget);
    // Clears a selection left by the preparations, so that the text selected at the end can only
    // come from the key.
    if (edit)
        edit->deselect();

    QSignalSpy all(win.get<QAction>("actAlleAuswaehlen"), &QAction::triggered);
    QSignalSpy change(win.get<QAction>("actAendern"), &QAction::triggered);
    QSignalSpy folders(win.get<QAction>("actOrdnerEinAus"), &QAction::triggered);
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);
    QSignalSpy help(win.get<QShortcut>("scHilfe"), &QShortcut::activated);
    // Remembered because Ctrl+O is a toggle: the check is that the state turned over, whichever
    // way it stood.
    const bool showFolders = win.w.fileList().showFolders();

    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    switch (key) {
    case Qt::Key_A:
        // In a text field the action stays quiet and the list keeps its one row. In the list and
        // the tree Ctrl+A selects the rows, folder included.
        if (edit) {
            QCOMPARE(all.size(), 0);
            QCOMPARE(win.list()->selectionModel()->selectedRows().size(), 1);
            QVERIFY(!edit->text().isEmpty());
            QCOMPARE(edit->selectedText(), edit->text());
            break;
        }
        QCOMPARE(all.size(), 1);
        QCOMPARE(win.list()->selectionModel()->selectedRows().size(), win.w.fileList().model()->rowCount());
        break;
    case Qt::Key_S:
        // Exactly one: a shortcut claimed twice in a window is ambiguous to Qt and triggers
        // neither action, and a key handled by both the field and the window would count two.
        QCOMPARE(change.size(), 1);
        // Today's date and time from the fields, or an hour later.
        QVERIFY(writeOf(f.path("a.txt")).sec != OriginalWrite.sec);
        break;
    case Qt::Key_O:
        QCOMPARE(folders.size(), 1);
        QCOMPARE(win.w.fileList().showFolders(), !showFolders);
        break;
    case Qt::Key_Escape:
        QCOMPARE(quit.size(), 1);
        QTRY_VERIFY(!win.w.isVisible());
        break;
    case Qt::Key_F1:
        QCOMPARE(help.size(), 1);
        break;
    }
}

// --- the command buttons --------------------------------------------------------------------------

void TestTrial::commandButtonClickRunsTheFieldCheck()
{
    Folder f;
    Window win(f.base);
    win.focus(win.datum());
    // Only digits are typed and the field supplies the dots. 31.02.2020 is accepted as text here
    // because the check of the day comes later; 2020 is a leap year, so the message speaks of 29
    // days.
    typeOver(win.datum(), QStringLiteral("31022020"));
    QCOMPARE(win.datum()->displayText(), QStringLiteral("31.02.2020"));
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);

    auto* button = win.get<QToolButton>("bbBeenden");
    QTest::mouseClick(button, Qt::LeftButton);
    // The action does fire. What keeps the window open is the refused date, not a click that got
    // lost.
    QCOMPARE(quit.size(), 1);
    QTRY_COMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().text, QStringLiteral("Dieser Monat hat nur 29 Tage."));
    // Gives a second message or a late close time to happen. Without the pause the two checks
    // after it could pass too early.
    QTest::qWait(50);
    QVERIFY(win.w.isVisible());
    QCOMPARE(g_shown.size(), 1);
    QTRY_VERIFY(win.datum()->hasFocus());

    // Ändern: one message, nothing written.
    g_shown.clear();
    win.list()->selectionModel()->select(win.w.fileList().model()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(win.get<QToolButton>("bbAendern"), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);

    // With a good date the click goes through.
    typeOver(win.datum(), QStringLiteral("29022020"));
    // Cleared after the typing, so the count at the end covers what the click itself brings up.
    g_shown.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!win.w.isVisible());
    QCOMPARE(g_shown.size(), 0);
}

void TestTrial::commandButtonsOnSpaceAndEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* button : {"bbAendern", "bbBeenden"}) {
        QTest::addRow("%s, Space", button) << button << int(Qt::Key_Space);
        QTest::addRow("%s, Enter", button) << button << int(Qt::Key_Return);
        // The keypad's Enter is a key of its own in Qt, Key_Enter instead of Key_Return, and comes
        // with the keypad modifier that the test adds for it.
        QTest::addRow("%s, keypad Enter", button) << button << int(Qt::Key_Enter);
    }
}

void TestTrial::commandButtonsOnSpaceAndEnter()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    Folder f;
    Window win(f.base);
    win.list()->selectionModel()->select(win.w.fileList().model()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto* b = win.w.findChild<QToolButton*>(button);
    QVERIFY(b);
    // A QToolButton by itself takes the focus on Tab but not on a click, so the focus would stay
    // in the field the user came from.
    QCOMPARE(b->focusPolicy(), Qt::StrongFocus); // a click takes the focus
    win.focus(b);
    // Watches the action behind the button, since that is what runs the command. One key press has
    // to trigger it once.
    QSignalSpy triggered(b->defaultAction(), &QAction::triggered);
    QTest::keyClick(b, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(triggered.size(), 1);
}

// Qt gives a tool button a hint made from its action's text when the action has none of its own.
// On a button that already shows that text it would repeat the label, so both command buttons must
// stay without one.
void TestTrial::commandButtonsHaveNoTooltip()
{
    Folder f;
    Window win(f.base);
    for (const char* name : {"bbAendern", "bbBeenden"}) {
        auto* button = win.get<QToolButton>(name);
        // Sends the event that resting the mouse would cause, which saves waiting for the tooltip
        // delay.
        QHelpEvent help(QEvent::ToolTip, button->rect().center(),
                        button->mapToGlobal(button->rect().center()));
        QApplication::sendEvent(button, &help);
        QCOMPARE(QToolTip::text(), QString());
    }
    // A hint of its own still shows.
    auto* all = win.get<QToolButton>("sbAlleAuswaehlen");
    QHelpEvent help(QEvent::ToolTip, all->rect().center(), all->mapToGlobal(all->rect().center()));
    QApplication::sendEvent(all, &help);
    QCOMPARE(QToolTip::text(), QStringLiteral("Alle Elemente auswählen"));
    // Takes the hint down again, so it is not still showing when the next test starts.
    QToolTip::hideText();
}

// --- refills --------------------------------------------------------------------------------------

void TestTrial::refillKeepsSelectionAndScroll_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("activation") << "activation";
    QTest::newRow("change run") << "change";
    QTest::newRow("folders hidden and shown") << "folders";
}

// Selects three rows of a long list, scrolls away from the top, makes the list fill again in one
// of three ways, and expects the selection, the current row, the scroll position and the status
// text unchanged.
void TestTrial::refillKeepsSelectionAndScroll()
{
    QFETCH(QString, how);
    QList<QByteArray> names;
    // Padded to three digits, f000 to f299, so sorting by name gives the numeric order.
    for (int i = 0; i < 300; ++i)
        names << QByteArray("f") + QByteArray::number(i).rightJustified(3, '0') + ".txt";
    Folder f(names);
    Window win(f.base);
    QTableView* list = win.list();
    // Clicked out of order on purpose: f150.txt comes last and so is the current row, though it is
    // neither the first nor the last by position among the three that were clicked first. The
    // expected names are in sorted order, as selectedNames() returns them.
    win.clickRows({"f200.txt", "f205.txt", "f150.txt"});
    const QStringList selected{"f150.txt", "f200.txt", "f205.txt"};
    QCOMPARE(win.selectedNames(), selected);
    // Set after the clicks, because clickRows() scrolls by itself. The check below it makes sure
    // the position to keep is not the top, where a list that lost its place would be anyway.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const int scroll = list->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    if (how == QLatin1String("activation")) {
        // Another window has to become active first. Activating a window that already is active
        // would send no activation, and the list would not be filled again.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        win.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
    } else if (how == QLatin1String("change")) {
        win.get<QAction>("actTimeshift")->trigger();
        win.get<QSpinBox>("seSekunden")->setValue(1);
        win.focus(list);
        QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    } else {
        // Two presses, so the folders end up shown as before. In between, the list lacks the "sub"
        // row, and the selection has to survive both fills.
        win.focus(list);
        QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
    }
    // 300 files and "sub". The fill may still be running, so the count is waited for before the
    // rest is compared.
    QTRY_COMPARE(win.w.fileList().model()->rowCount(), 301);
    QCOMPARE(win.selectedNames(), selected);
    QCOMPARE(win.w.fileList().model()->caption(list->currentIndex().row()), QStringLiteral("f150.txt"));
    QCOMPARE(list->verticalScrollBar()->value(), scroll);
    QCOMPARE(win.get<QLabel>("lblStatusElementeAusgewaehlt")->text(),
             QStringLiteral("3 Elemente ausgewählt"));
    // A second shift goes to the same files straight away.
    QVERIFY(win.get<QAction>("actAendern")->isEnabled());
}

// The first activation comes while a fill that no activation asked for is running: the rows named
// on the command line are selected when that fill ends.
void TestTrial::startupSelectionWhenTheFirstActivationComesDuringAFill()
{
    Folder f;
    TfrmKronelMain w({f.path("b.txt"), f.path("c.txt")}, nullptr, {}, SharedDialogs());
    // The window is set up as showing it does, but not shown: the test platform would activate it.
    w.FormShow();
    // With a filter the fill reads the folder anew, whatever was read before the window showed.
    Named<QLineEdit>(w, "editFilterMaske")->setText(QStringLiteral("*.txt"));
    w.fileList().FillFileList(QStringLiteral("*.txt"), true);
    // Makes sure the activation below really falls into a running fill. If the fill were already
    // over, the test would pass without touching the case it is about.
    QVERIFY(w.fileList().isFilling());
    w.FormActivate();
    QVERIFY(w.fileList().isFilling()); // the same fill, which the activation waits for
    waitForFill(w);
    QStringList selected;
    const auto* list = w.findChild<QTableView*>(QStringLiteral("XFiles"));
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        selected << w.fileList().model()->caption(index.row());
    selected.sort();
    QCOMPARE(selected, QStringList({"b.txt", "c.txt"}));
}

// --- folders ----------------------------------------------------------------------------------------

void TestTrial::folderNameNotValidUtf8()
{
    if (IsWindows())
        QSKIP("Windows names are UTF-16 text; a name that is no valid text can't be made");
    Folder f;
    // The literal is split because a hex escape takes in as many hex digits as follow, and "e" is
    // one: written together it would be read as \xdfe. The bytes F6 and DF are not valid UTF-8
    // here.
    const QByteArray odd = "Gr\xf6\xdf"
                           "e"; // "Größe" in Latin-1
    QVERIFY(MakeFolder(f.path(odd)));
    const QByteArray inner = f.path(odd) + "/drin.txt";
    QVERIFY(MakeFile(inner));
    setStamps(inner, OriginalAccess, OriginalWrite);
    Window win(f.base);

    // The row is looked for by its bytes. The caption is decoded text in which the invalid bytes
    // can't be told apart any more, so rowOf() would be no help.
    int row = -1;
    for (int r = 0; r < win.w.fileList().model()->rowCount(); ++r)
        if (win.w.fileList().model()->nativeName(r) == odd)
            row = r;
    QVERIFY(row >= 0);
    const QRect cell = win.list()->visualRect(win.w.fileList().model()->index(row, 0));
    QTest::mouseClick(win.list()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(win.list()->viewport(), Qt::LeftButton, {}, cell.center());

    QTRY_COMPARE(win.w.fileList().currentFolder(), f.path(odd) + '/');
    QTRY_COMPARE(win.w.fileList().model()->rowCount(), 1);
    waitForFill(win.w);
    QCOMPARE(win.w.fileList().model()->caption(0), QStringLiteral("drin.txt"));
    QCOMPARE(win.get<QLabel>("lblPfad")->text(), QFile::decodeName(f.path(odd) + '/'));
    auto* tree = win.get<QTreeView>("XTree");
    QCOMPARE(win.w.fileList().treePath(), QFile::decodeName(f.path(odd)));
    // The tree's current item has to hang below the right parent. The closing slash is cut off
    // first, so for a base of /tmp/kronel-AbCdEf/ the last section is "kronel-AbCdEf" and not an
    // empty text.
    QCOMPARE(tree->currentIndex().parent().data().toString(),
             QFile::decodeName(f.base.chopped(1)).section('/', -1));

    // A change run reaches the file inside.
    win.focus(win.list());
    QTest::keyClick(win.list(), Qt::Key_A, Qt::ControlModifier);
    win.get<QAction>("actTimeshift")->trigger();
    auto* hours = win.get<QSpinBox>("seStunden");
    win.focus(hours);
    typeOver(hours, QStringLiteral("1"));
    QTest::keyClick(hours, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(g_shown.size(), 0);
    // One hour is 3600 seconds. The write time of the inner file shows that its path, odd folder
    // name included, reached the change run byte for byte.
    QCOMPARE(writeOf(inner).sec, OriginalWrite.sec + 3600);
}

void TestTrial::parentFolderByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier);
}

// Starts in "sub" with a filter set, goes up by key, and expects the parent listed in full with
// the folder just left selected and current. The same key at the root then has to leave the folder
// alone.
void TestTrial::parentFolderByKey()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Folder f;
    QVERIFY(MakeFile(f.path("sub/inner.txt")));
    Window win(f.path("sub/"));
    // This filter matches neither "a.txt" nor "sub". Had it survived the step up, both would be
    // missing from the parent's list.
    win.get<QLineEdit>("editFilterMaske")->setText(QStringLiteral("inner"));
    win.focus(win.list());
    QTest::keyClick(win.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QTRY_COMPARE(win.w.fileList().currentFolder(), PlatformFolderPath(f.base));
    waitForFill(win.w);
    QCOMPARE(win.rowOf("a.txt") >= 0, true);
    QCOMPARE(win.selectedNames(), QStringList{"sub"});
    QCOMPARE(win.w.fileList().model()->caption(win.list()->currentIndex().row()), QStringLiteral("sub"));
    // treePath() comes without a closing slash while the base has one, hence the slash added for
    // the comparison.
    QCOMPARE(win.w.fileList().treePath() + '/', QFile::decodeName(f.base));
    QVERIFY(win.get<QLineEdit>("editFilterMaske")->text().isEmpty());
    // At the top there is nowhere to go.
    win.w.fileList().setCurrentFolder("/");
    win.w.fileList().FillFileList(QStringLiteral("*"), true);
    waitForFill(win.w);
    QTest::keyClick(win.list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(win.w.fileList().currentFolder(), QByteArray("/"));
}

// The listed folder is deleted along with two levels above it. The first activation reports that
// and shows an empty list; the second moves to the nearest folder that still exists, past
// "sub/tief" and "sub" to the base.
void TestTrial::vanishedFolder()
{
    Folder f;
    QVERIFY(QDir().mkpath(QFile::decodeName(f.path("sub/tief/unten"))));
    f.touch("sub/tief/unten/x.txt");
    Window win(f.path("sub/tief/unten/"), {});
    QVERIFY(QDir(QFile::decodeName(f.path("sub"))).removeRecursively());

    QWidget other;
    // Lets another window take the activation, gives it back and waits until the list is filled,
    // so each call stands for the user returning to the window once.
    auto activateAgain = [&] {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        win.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        waitForFill(win.w);
    };
    activateAgain();
    QCOMPARE(win.get<QLabel>("lblStatusElemente")->text(), QStringLiteral("Ordner nicht mehr vorhanden"));
    QCOMPARE(win.w.fileList().model()->rowCount(), 0);

    activateAgain();
    QCOMPARE(win.w.fileList().currentFolder(), PlatformFolderPath(f.base));
    QVERIFY(win.rowOf("a.txt") >= 0);
    // Four and not five, since "sub" itself was deleted.
    QCOMPARE(win.get<QLabel>("lblStatusElemente")->text(), QStringLiteral("4 Elemente"));
    QCOMPARE(win.w.fileList().treePath() + '/', QFile::decodeName(f.base));
}

// --- reports of a change run ---------------------------------------------------------------------

void TestTrial::failuresNameEachEntry_data()
{
    QTest::addColumn<QByteArray>("name"); // of the entry that is gone when the run gets there
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain name") << QByteArray("b.txt") << QStringLiteral("b.txt");
    // Raw, U+202E would turn the rest of the line around: "b\u202Etxt.exe: Eintrag nicht mehr
    // vorhanden" would read backwards from "b".
    QTest::newRow("a name that turns the text around")
        << QByteArray("b\xe2\x80\xaetxt.exe") << QStringLiteral("b\\xe2\\x80\\xaetxt.exe");
    // Windows doesn't allow control characters in file names, so this entry could not be made
    // there.
    if (!IsWindows())
        QTest::newRow("a name with a newline") << QByteArray("b\nc.txt") << QStringLiteral("b\\nc.txt");
}

// One of three selected entries is deleted after it was listed, so the run meets a missing file.
// The message must give the number and the advice, and the details must name the entry in a
// spelling that stays on one line and reads in one direction.
void TestTrial::failuresNameEachEntry()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    Folder f({"a.txt", name, "c.txt", "notes.log"});
    Window win(f.base);
    QCOMPARE(win.get<QToolButton>("sbPfad")->toolTip(),
             QStringLiteral("Pfad im ") + FileManagerName() + QStringLiteral(" öffnen"));
    win.clickRows({"a.txt", QString::fromUtf8(name), "c.txt"});
    // Deleted only after the click: the row has to be in the list and selected, and nothing may
    // fill the list again before the run starts.
    QVERIFY(RemoveFile(f.path(name)));
    win.focus(win.list());
    QTest::keyClick(win.list(), Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().text,
             QStringLiteral("1 Eintrag konnte nicht geändert werden.\r\n\r\n") + ChangeFailureAdvice(1));
    if (!IsWindows()) { // there the advice names Explorer, as it should
        QVERIFY(!g_shown.first().text.contains(QStringLiteral("Explorer")));
        QVERIFY(g_shown.first().text.endsWith(QStringLiteral("Der Grund steht unter „Details“.")));
    }
    // Named below the listed folder.
    QCOMPARE(g_shown.first().details, shown + QStringLiteral(": Eintrag nicht mehr vorhanden"));
}

// Cancels a long run from its own progress dialog and checks the arithmetic of the report. 1500
// files and "sub" make 1501 entries, and each has to be counted as changed, failed or not reached.
void TestTrial::cancelledRunReports()
{
    // Umlauts in the names: the report shows them as text (Windows' native bytes are UTF-8).
    QList<QByteArray> names;
    for (int i = 0; i < 1500; ++i)
        names << QByteArray("n") + QByteArray::number(i).rightJustified(4, '0') + "-\xc3\xa4.txt";
    Folder f(names);
    Window win(f.base);
    win.get<QAction>("actTimeshift")->trigger();
    win.get<QSpinBox>("seSekunden")->setValue(1);
    win.focus(win.list());
    QTest::keyClick(win.list(), Qt::Key_A, Qt::ControlModifier);
    // The second entry is gone when the run gets there.
    QVERIFY(RemoveFile(f.path("n0001-\xc3\xa4.txt")));
    Dialogs().showRealProgress(&win.w);
    // Cancels at the first step from 1200 on. By then the number changed has four digits, so its
    // grouping point can be checked, and enough entries are left over to be not reached. The
    // second condition keeps later steps from cancelling again.
    Dialogs().onDialogStep = [&](QProgressDialog& dialog, int done) {
        if (done >= 1200 && !dialog.wasCanceled())
            dialog.cancel();
    };
    QTest::keyClick(win.list(), Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(g_shown.size(), 1);
    const Shown s = g_shown.first();
    QCOMPARE(s.title, QStringLiteral("Abgebrochen"));
    // The points in the pattern are escaped, so "1.501" must really have the German grouping. The
    // two captures are the entries changed and those not reached; the one failure is fixed.
    QRegularExpression pattern(QStringLiteral("^Abgebrochen: (\\d\\.\\d{3}) von 1\\.501 Einträgen geändert, "
                                              "1 fehlgeschlagen, (\\d+) nicht erreicht\\.$"));
    const auto match = pattern.match(s.text);
    QVERIFY2(match.hasMatch(), qPrintable(s.text));
    const int changed = QLocale().toInt(match.captured(1));
    const int notReached = match.captured(2).toInt();
    // For example, 1200 changed, 1 failed and 300 not reached add up to 1501. The exact split is
    // left open, as it depends on when the dialog reports its steps.
    QCOMPARE(changed + 1 + notReached, 1501);
    QVERIFY(notReached > 0);
    const QStringList details = s.details.split(u'\n');
    QCOMPARE(details.first(), QStringLiteral("n0001-ä.txt: Eintrag nicht mehr vorhanden"));
    QVERIFY(details.contains(QStringLiteral("Nicht erreicht:")));
    QCOMPARE(details.last(), QStringLiteral("n1499-ä.txt")); // the list puts folders first
}

// A date ext4 can't hold: the reason names the file system's range.
void TestTrial::outsideTheFileSystemRange()
{
    Folder f;
    // The range shown is what ext4 can store with its extended time stamps, from the lowest signed
    // 32-bit second in 1901 on. On another file system the date might be stored or the text
    // differ, so the test is skipped.
    if (FileSystemDateRange(f.base) != QStringLiteral("13.12.1901–10.05.2446"))
        QSKIP("the temporary folder is not on ext4");
    Window win(f.base);
    win.clickRows({"a.txt"});
    win.focus(win.datum());
    // 1850 lies before the lower end of the range, while being a real date that the field itself
    // accepts.
    typeOver(win.datum(), QStringLiteral("01011850"));
    QTest::keyClick(win.datum(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().details,
             QStringLiteral("a.txt: Datum liegt außerhalb dessen, was dieses Dateisystem speichern kann "
                            "(13.12.1901–10.05.2446)"));
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
}

// --- German and readable --------------------------------------------------------------------------

// The program sets the German locale as its default at start, as done here; nothing may follow LANG.
void TestTrial::germanWhateverLang()
{
    // When the helper reports a problem with the language setting, the test is skipped with that
    // text as its reason, since passing would prove nothing.
    if (const QString problem = LangProblem(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    QList<QByteArray> names;
    for (int i = 0; i < 1200; ++i)
        names << QByteArray("n") + QByteArray::number(i) + ".txt";
    names << "Zebra.txt"
          << "\xc3\xa4pfel.txt"; // äpfel sorts with the a, not after z
    Folder f(names);
    Window win(f.base);
    const auto* model = win.w.fileList().model();
    QCOMPARE(model->subItem(win.rowOf("n1.txt"), 1), QStringLiteral("Einfaches Textdokument"));
    QCOMPARE(model->subItem(win.rowOf("sub"), 1), QStringLiteral("Ordner"));
    // By plain bytes the umlaut, C3 A4, would come after every unaccented letter and the file at
    // the very end. Sorted as German it comes before the names with n.
    QVERIFY(win.rowOf(QStringLiteral("äpfel.txt")) < win.rowOf("n0.txt"));

    QStringList labels;
    Dialogs().showRealProgress(&win.w);
    // The label is collected while the dialog lives, because the dialog is not there to ask once
    // the run is over.
    Dialogs().onDialogStep = [&](QProgressDialog& d, int) { labels << d.labelText(); };
    win.get<QAction>("actTimeshift")->trigger();
    win.get<QSpinBox>("seSekunden")->setValue(1);
    win.focus(win.list());
    QTest::keyClick(win.list(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(win.list(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!labels.isEmpty());
    // 1200 numbered files, the two with special names and "sub" make 1203, written with the German
    // grouping point.
    QVERIFY2(labels.last().contains(QStringLiteral(" von 1.203)")), qPrintable(labels.last()));
}

void TestTrial::firstStartShowsEveryColumn()
{
    // Without stored sizes the window has to work out its geometry and column widths from the
    // screen, which is the case under test.
    clearSettings();
    Folder f;
    Window win(f.base);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = win.w.frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(screen.width())
                                                    .arg(screen.height())));
    QTableView* list = win.list();
    // The width of a full date and time in the list's own font. The 8 pixels added in the checks
    // leave room for the cell's margins.
    const int stamp = list->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00"));
    int columns = 0;
    for (int column = 0; column < 6; ++column) {
        // Columns 3 to 5 hold time stamps and must show one whole. The first three may have any
        // width but count towards the sum.
        QVERIFY2(column < 3 || list->columnWidth(column) > stamp + 8, qPrintable(QString::number(column)));
        columns += list->columnWidth(column);
    }
    // The time is shown whole, not cut off with an ellipsis.
    const QModelIndex cell = win.w.fileList().model()->index(win.rowOf("a.txt"), 3);
    QVERIFY(list->visualRect(cell).width() >= stamp + 8);
    // A screen this wide must show the columns without scrolling, next to a usable tree and the
    // right-hand panel. On a narrower one it is enough that the window takes the full width.
    if (screen.width() >= 1366) {
        QVERIFY2(list->viewport()->width() >= columns,
                 qPrintable(QStringLiteral("%1 < %2").arg(list->viewport()->width()).arg(columns)));
        QVERIFY(win.get<QWidget>("XTree")->width() >= 200);
        QVERIFY(win.get<QWidget>("pnlRechts")->isVisible());
    } else {
        QCOMPARE(win.w.frameGeometry().width(), screen.width());
    }
}

void TestTrial::storedColumnWidths_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("zero reads as the default") << 0 << false;
    QTest::newRow("19 reads as the default") << 19 << false;
    QTest::newRow("40 stays") << 40 << true;
    QTest::newRow("90 stays") << 90 << true;
}

// A stored width below the sensible minimum counts as missing, and a larger one is taken as it is.
// The table pins the limit to somewhere above 19 and no higher than 40.
void TestTrial::storedColumnWidths()
{
    QFETCH(int, stored);
    QFETCH(bool, kept);
    clearSettings();
    // The default is measured with a first window and not written into the test, because it
    // depends on the font. That window is closed at the end of its block, before the value is
    // stored, so nothing it saves while closing can replace the value.
    int standard = 0;
    {
        Folder f;
        Window win(f.base);
        standard = win.list()->columnWidth(4);
    }
    RegWriteInteger(KeyListe, QStringLiteral("SpalteErstelldatum"), stored);
    Folder f;
    Window win(f.base);
    // A header refuses sections narrower than its style's minimum. Where that exceeds the stored
    // width, the value could not be kept whatever the program did, so the row is skipped.
    const int least = win.list()->horizontalHeader()->minimumSectionSize();
    if (kept && stored < least)
        QSKIP(qPrintable(
            QStringLiteral("the header's style makes no column narrower than %1 px here").arg(least)));
    QCOMPARE(win.list()->columnWidth(4), kept ? stored : standard);
}

// A real message box: the short sentence of a refused date stays on one line.
void TestTrial::shortMessageOnOneLine()
{
    Folder f;
    Window win(f.base);
    Dialogs().showRealMessages(&win.w);
    int lines = 0;
    QString text;
    // The real box is modal, so it has to be inspected and closed from a timer that fires while it
    // is up. The timer runs before Tab is pressed, since the press may not return until the box is
    // gone.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &win.w, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        // This is the object name Qt gives the label for a message box's informative text, which
        // is where the sentence is expected. If there is no such label, the text stays empty and
        // the comparison at the end fails.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            text = label->text();
            // The height the label needs at its width: one line, with the text's margins.
            const QMargins m = label->contentsMargins();
            lines = (label->heightForWidth(label->width()) - m.top() - m.bottom()) /
                    label->fontMetrics().lineSpacing();
        }
        // Accepted whether or not the label was found; otherwise the box would stay open and the
        // test would hang.
        box->accept();
    });
    poll.start(20);
    win.focus(win.datum());
    typeOver(win.datum(), QStringLiteral("30022020"));
    QTest::keyClick(win.datum(), Qt::Key_Tab);
    QTRY_COMPARE(text, QStringLiteral("Dieser Monat hat nur 29 Tage."));
    QCOMPARE(lines, 1);
}

void TestTrial::helpExplainsTheClockChange()
{
    Folder f;
    Window win(f.base);
    const QList<QUrl>& opened = m_urls.opened;
    m_urls.opened.clear();
    // Points the help at the page made by the build, so F1 yields a local file that the test can
    // open and read.
    Named<THTMLHelpDatabase>(win.w, "HTMLHelpDatabase")->BaseURL = QUrl::fromLocalFile(QStringLiteral(KRONEL_BUILT_HELP));
    win.focus(win.datum());
    QTest::keyClick(win.datum(), Qt::Key_F1);
    QCOMPARE(opened.size(), 1);
    QFile page(opened.first().toLocalFile());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString html = QString::fromUtf8(page.readAll());
    // The search is limited to the text between the two headings. The same words in another
    // section of the page would not satisfy the checks.
    const qsizetype section = html.indexOf(QStringLiteral("<h3>Datum+Zeit</h3>"));
    const QString dateMode = html.mid(section, html.indexOf(QStringLiteral("<h3>Timeshift</h3>")) - section);
    QVERIFY(dateMode.contains(QStringLiteral("Aus 02:30 Uhr wird 03:30 Uhr Sommerzeit")));
    QVERIFY(dateMode.contains(QStringLiteral("gibt es zweimal")));
    QVERIFY(dateMode.contains(QStringLiteral("gilt als die erste")));
}

// Each row pairs a phrase for Linux with its counterpart for Windows. The page must contain the
// one and must not contain the other.
void TestTrial::helpNamesThisSystemsFolders_data()
{
    QTest::addColumn<QString>("onLinux");   // said on Linux only
    QTest::addColumn<QString>("onWindows"); // said on Windows only
    QTest::newRow("settings") << "<code>~/.config/Telvar/Kronel.conf</code>"
                              << "<code>HKEY_CURRENT_USER\\Software\\Telvar\\Kronel</code>";
    QTest::newRow("settings folder from the environment") << "XDG_CONFIG_HOME"
                                                          << "regedit";
    QTest::newRow("history") << "<code>~/.local/state/Telvar/Kronel/Verlauf</code>"
                             << "<code>%LOCALAPPDATA%\\Telvar\\Kronel\\Verlauf</code>";
    QTest::newRow("history folder from the environment") << "XDG_STATE_HOME"
                                                         << "AppData\\Local";
}

// The help page beside the program speaks of where this system keeps the settings and the history.
void TestTrial::helpNamesThisSystemsFolders()
{
    QFETCH(QString, onLinux);
    QFETCH(QString, onWindows);
    QFile page(QStringLiteral(KRONEL_BUILT_HELP) + QStringLiteral("KronelHilfe.html"));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString html = QString::fromUtf8(page.readAll());
    const QString own = IsWindows() ? onWindows : onLinux;
    const QString other = IsWindows() ? onLinux : onWindows;
    QVERIFY2(html.contains(own), qPrintable(own));
    QVERIFY2(!html.contains(other), qPrintable(other));
}

// Pairs of a statement the page must not make and one it must. An empty first text means there is
// nothing to rule out.
void TestTrial::helpAgreesWithTheProgram_data()
{
    QTest::addColumn<QString>("wrong"); // must not be said; empty where nothing was
    QTest::addColumn<QString>("right"); // must be said

    QTest::newRow("three modes") << "den beiden Modi"
                                 << "zwischen den drei Modi";
    QTest::newRow("three ways to change, from the first paragraph on")
        << "entweder auf ein festes Datum mit Uhrzeit oder um eine Zeitspanne"
        << "oder auf einen Wert, den jeder Eintrag aus einer Quelle bekommt";
    QTest::newRow("every change can be undone") << "lässt sich nicht rückgängig machen"
                                                << "Jede Änderung lässt sich zurücknehmen";
    QTest::newRow("the selection stays") << "Die Auswahl ist danach aufgehoben"
                                         << "Die Einträge bleiben ausgewählt.";
    QTest::newRow("a selected link is changed at its target, as touch does")
        << "ändert Kronel wie bisher an ihrem Ziel"
        << "„Ändern“ ändert das Ziel, nicht die Verknüpfung selbst – so, wie es auch <code>touch</code> tut";
    QTest::newRow("links as the type column names them")
        << ""
        << "die Spalte „Typ“ nennt sie „Verknüpfung auf Ordner“ oder „Verknüpfung“";
    // The right-hand text is built from the program's own error text, so rewording that message
    // makes this row fail until the page follows.
    QTest::newRow("an entry skipped by undo, as the window names it")
        << "„seitdem geändert“"
        << QStringLiteral("„%1“").arg(Kronel::StampErrorText(Kronel::StampError::ChangedSince));
    QTest::newRow("Ctrl+Z in a field is the window's undo") << "nimmt die Taste dort das letzte Tippen zurück"
                                                            << "auch wenn ein Eingabefeld den Fokus hat";
    QTest::newRow("remembered choices") << "Der Modus, die eingegebenen Werte und die Haken"
                                        << "Das Kästchen „Unterordner einbeziehen“ und die gewählten Quellen";
    QTest::newRow("undo in the list's menu") << ""
                                             << "„Eigenschaften“ und „Rückgängig“";
    QTest::newRow("up one folder by key") << ""
                                          << "<kbd>Rücktaste</kbd>, <kbd>Alt</kbd>+<kbd>↑</kbd>";
    QTest::newRow("help without a browser") << ""
                                            << "bietet Kronel an, sie in einem eigenen Fenster zu zeigen";
    QTest::newRow("a run cut short is offered for undo at the next start")
        << ""
        << "fragt Kronel beim nächsten Start einmal";
}

// The help page beside the program says what the program does.
void TestTrial::helpAgreesWithTheProgram()
{
    QFETCH(QString, wrong);
    QFETCH(QString, right);
    QFile page(QStringLiteral(KRONEL_BUILT_HELP) + QStringLiteral("KronelHilfe.html"));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    // Lines break wherever the source wraps them; a reader sees one blank.
    const QString text = QString::fromUtf8(page.readAll()).simplified();
    // The empty text has to be left out, because every string contains it and the check would
    // fail. Both sides are simplified so that line breaks and runs of blanks don't matter.
    if (!wrong.isEmpty())
        QVERIFY2(!text.contains(wrong.simplified()), qPrintable(wrong));
    QVERIFY2(text.contains(right.simplified()), qPrintable(right));
}

// --- keyboard and focus ---------------------------------------------------------------------------

namespace {

// Tab from the focus until the widget named has it; false if it never comes.
bool tabTo(const QString& name, bool backwards = false)
{
    // The limit ends the search when Tab goes round in a circle without meeting the widget. The
    // name is compared before a key is sent, so a widget that already has the focus is found
    // without a press.
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return false;
        if (focus->objectName() == name)
            return true;
        // Qt reports Shift+Tab as a key of its own, Backtab, with Shift held, so both are sent.
        QTest::keyClick(focus, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return false;
}

// A stand-in for the report box: it takes the activation while it is up, as a real one does.
struct ActivationTaker
{
    QWidget box;
    // Hiding the box leaves the main window inactive, so the test has to activate it again before
    // it looks at the focus.
    void operator()()
    {
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.hide();
    }
};

// An empty name stands for no focus at all, so a lost focus shows up as a failed comparison and
// not as a crash.
QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

} // namespace

void TestTrial::focusAfterARun_data()
{
    QTest::addColumn<QString>("mode");    // the page shown
    QTest::addColumn<QString>("startIn"); // where the focus is first
    QTest::addColumn<bool>("byButton");   // Tab on to Ändern and Space there, or Ctrl+S where it is
    QTest::addColumn<bool>("report");     // an entry fails: the report takes the activation
    QTest::addColumn<QString>("focusAfter");
    // Six cases, each without and with a report, make 12 rows. An empty mode leaves the page on
    // which the window starts.
    for (bool report : {false, true}) {
        const char* how = report ? ", with a report" : "";
        QTest::addRow("Ctrl+S in the list%s", how) << "" << "XFiles" << false << report << "XFiles";
        // Tab passes check boxes between the time field and the button. They don't count as the
        // place to return to; the field does.
        QTest::addRow("Space on Ändern, tabbed to from the time field%s", how)
            << ""
            << "mskZeit" << true << report << "mskZeit";
        QTest::addRow("Space on Ändern, tabbed to back from the list%s", how)
            << ""
            << "XFiles" << true << report << "XFiles";
        QTest::addRow("Ctrl+S in the time field%s", how) << "" << "mskZeit" << false << report << "mskZeit";
        // The last field Tab passed on its way.
        QTest::addRow("Space on Ändern, shift page%s", how) << "actTimeshift"
                                                            << "seStunden" << true << report << "seSekunden";
        QTest::addRow("Ctrl+S in an hours field%s", how)
            << "actTimeshift" << "seStunden" << false << report << "seStunden";
    }
}

// Starts a run from a field or the list, by Ctrl+S or by walking to the button with Tab and
// pressing Space. Afterwards the focus must be back where the user was working, so that another
// Space can't press Beenden.
void TestTrial::focusAfterARun()
{
    QFETCH(QString, mode);
    QFETCH(QString, startIn);
    QFETCH(bool, byButton);
    QFETCH(bool, report);
    QFETCH(QString, focusAfter);
    Folder f;
    Window win(f.base);
    if (!mode.isEmpty()) {
        win.get<QAction>(qPrintable(mode))->trigger();
        win.get<QSpinBox>("seStunden")->setValue(1);
    }
    win.clickRows({"a.txt", "b.txt"});
    ActivationTaker takeActivation;
    if (report) {
        // Makes one of the two selected entries fail, which brings up the report. The hook then
        // lets another window take the activation while the recorder shows it.
        QVERIFY(QFile::remove(QFile::decodeName(f.path("b.txt"))));
        Dialogs().whileShown = [&takeActivation] { takeActivation(); };
    }
    win.focus(win.get<QWidget>(qPrintable(startIn)));
    QSignalSpy change(win.get<QAction>("actAendern"), &QAction::triggered);
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);

    if (byButton) {
        // From the list back up past the tree: on the way forward lie the fields.
        QVERIFY(tabTo(QStringLiteral("bbAendern"), startIn == u"XFiles"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(change.size(), 1);
    QCOMPARE(g_shown.size(), report ? 1 : 0);
    if (report) {
        win.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
    }
    QTRY_COMPARE(focusName(), focusAfter);

    // The next Space goes to where the user was, not to Beenden.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(quit.size(), 0);
    QVERIFY(win.w.isVisible());
}

void TestTrial::keysDuringARunStayThere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("duringRun"); // else while the report is up
    QTest::addColumn<int>("presses");    // a held key repeats
    QTest::newRow("Esc held through the run it cancels") << int(Qt::Key_Escape) << true << 3;
    QTest::newRow("Esc pressed again while the report opens") << int(Qt::Key_Escape) << false << 1;
    QTest::newRow("Space while the report is up") << int(Qt::Key_Space) << false << 1;
    QTest::newRow("Enter while the report is up") << int(Qt::Key_Return) << false << 1;
}

// Key presses are queued during a run or while its report is up, then the event loop is emptied.
// None may reach the main window, where Esc would quit and Space or Enter on the button would
// start a second run.
void TestTrial::keysDuringARunStayThere()
{
    QFETCH(int, key);
    QFETCH(bool, duringRun);
    QFETCH(int, presses);
    Folder f;
    Window win(f.base);
    win.clickRows({"a.txt", "b.txt", "c.txt"});
    // The keys are queued for whatever has the window's focus, as the desktop would send them on
    // once the progress or the report box is gone.
    auto press = [&] {
        for (int i = 0; i < presses; ++i) {
            // The window remembers its focus widget even while it is inactive, unlike the
            // application's focusWidget(), which is null then. Without one, the window itself gets
            // the keys.
            QWidget* target = win.w.focusWidget() ? win.w.focusWidget() : &win.w;
            // Posted and not sent, so the events wait in the queue until something runs the event
            // loop. The queue takes ownership of them.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        }
    };
    if (duringRun) {
        Dialogs().onStep = [&](int done) {
            if (done == 1)
                press();
        };
        // The Esc that is held cancels the run.
        if (key == Qt::Key_Escape)
            Dialogs().cancelAt = 1;
    } else {
        QVERIFY(QFile::remove(QFile::decodeName(f.path("b.txt"))));
        Dialogs().whileShown = press;
    }
    QSignalSpy change(win.get<QAction>("actAendern"), &QAction::triggered);
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);

    win.focus(win.get<QWidget>("mskZeit"));
    QVERIFY(tabTo(QStringLiteral("bbAendern")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Both hooks refer to locals of this test and must not run again, not even during the event
    // processing that follows.
    Dialogs().onStep = nullptr;
    Dialogs().whileShown = nullptr;
    // Delivers what is still queued. Checked before this, a key that slips through to the window
    // would go unnoticed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(change.size(), 1);
    // One run and one report: a Space or Enter that got through to the button would have started
    // another run.
    QCOMPARE(Dialogs().runs.size(), 1);
    QCOMPARE(g_shown.size(), 1); // the report
    QCOMPARE(quit.size(), 0);
    QVERIFY(win.w.isVisible());

    // A key pressed after all that is the window's again: Esc quits.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Holding keys back must end with the run. An Esc pressed now has to quit as usual.
    QCOMPARE(quit.size(), 1);
    QTRY_VERIFY(!win.w.isVisible());
}

void TestTrial::keysDuringAnUndoStayThere_data()
{
    QTest::addColumn<bool>("duringUndo"); // else while its report is up
    QTest::addColumn<int>("presses");
    QTest::newRow("Esc held through the undo it cancels") << true << 3;
    QTest::newRow("Esc pressed again while the undo's report opens") << false << 1;
}

// An undo is a run too: the keys meant for its progress or its report stay there.
void TestTrial::keysDuringAnUndoStayThere()
{
    QFETCH(bool, duringUndo);
    QFETCH(int, presses);
    Folder f;
    Window win(f.base);
    win.clickRows({"a.txt", "b.txt", "c.txt"});
    win.get<QAction>("actAendern")->trigger();
    QCOMPARE(Dialogs().runs.size(), 1);
    // Forgets the change run, so that the single run counted at the end is the undo. Hooks for the
    // undo are set after this.
    Dialogs().reset();

    auto press = [&] {
        for (int i = 0; i < presses; ++i) {
            QWidget* target = win.w.focusWidget() ? win.w.focusWidget() : &win.w;
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        }
    };
    if (duringUndo) {
        Dialogs().onStep = [&](int done) {
            if (done == 1)
                press();
        };
        Dialogs().cancelAt = 1;
    } else {
        // b.txt changed since the run: the undo reports it.
        const Stamp later = AsKept({1'750'000'000, 42});
        // The undo must not overwrite an entry that was changed after the run. With these stamps
        // b.txt no longer has what the run gave it, so it is skipped and the report appears.
        QVERIFY(setStamps(f.path("b.txt"), later, later));
        Dialogs().whileShown = press;
    }
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);
    win.get<QAction>("actRueckgaengig")->trigger();
    Dialogs().onStep = nullptr;
    Dialogs().whileShown = nullptr;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(Dialogs().runs.size(), 1);
    // With a cancelled undo the number of messages is left open; what matters there is that no Esc
    // reached the window.
    if (!duringUndo)
        QCOMPARE(g_shown.size(), 1); // the report
    QCOMPARE(quit.size(), 0);
    QVERIFY(win.w.isVisible());
}

void TestTrial::tabLeavesTheList_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("inList"); // the list keeps the focus
    QTest::addColumn<int>("selected");
    // Tab and Shift+Tab leave the list and keep the five selected rows. The arrow keys stay inside
    // it and, as usual without Ctrl, reduce the selection to one row.
    QTest::newRow("Tab") << QList<int>{Qt::Key_Tab} << false << 5;
    QTest::newRow("Shift+Tab") << QList<int>{Qt::Key_Backtab} << false << 5;
    QTest::newRow("Tab, then Shift+Tab back") << QList<int>{Qt::Key_Tab, Qt::Key_Backtab} << true << 5;
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << true << 1;
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << true << 1;
}

void TestTrial::tabLeavesTheList()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, inList);
    QFETCH(int, selected);
    Folder f;
    Window win(f.base);
    win.focus(win.list());
    QTest::keyClick(win.list(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(win.list()->selectionModel()->selectedRows().size(), 5);

    // Sent to the widget that has the focus at that moment, so the second key of a pair starts
    // from where the first one led.
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(win.list()->hasFocus(), inList);
    QCOMPARE(win.list()->selectionModel()->selectedRows().size(), selected);
}

void TestTrial::tabOrderDownThePanel_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("fields"); // the page's, top to bottom
    QTest::addColumn<bool>("backwards");     // Shift+Tab up from Beenden
    for (bool backwards : {false, true}) {
        const char* way = backwards ? "Shift+Tab" : "Tab";
        QTest::addRow("date page, %s", way) << "actDatumUndZeit" << QStringList{"mskDatum", "mskZeit"} << backwards;
        QTest::addRow("shift page, %s", way)
            << "actTimeshift"
            << QStringList{"seJahre", "seMonate", "seWochen", "seTage", "seStunden", "seMinuten", "seSekunden"}
            << backwards;
        QTest::addRow("take page, %s", way)
            << "actUebernehmen"
            << QStringList{"cbQuelle", "cbSonst1", "cbSonst2", "editReferenzdatei", "btnReferenzdatei",
                           "editOrdner", "btnOrdner"}
            << backwards;
    }
}

// Walks through the panel one key at a time and compares the whole path with the fields listed for
// the page, followed by the check boxes and the two command buttons, backwards for Shift+Tab.
void TestTrial::tabOrderDownThePanel()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, fields);
    QFETCH(bool, backwards);
    Folder f;
    Window win(f.base);
    win.clickRows({"a.txt"});
    win.get<QAction>(qPrintable(mode))->trigger();
    // A shift of zero would leave the change button disabled, and it would drop out of the
    // expected path.
    if (mode == "actTimeshift")
        win.get<QSpinBox>("seStunden")->setValue(1);

    QStringList expected;
    // Only what the page shows and offers now can take the focus.
    for (const QString& name : fields + QStringList{"cbGeaendert", "cbErstellt", "cbLetzter", "cbAufnahme",
                                                    "cbUnterordner", "bbAendern", "bbBeenden"}) {
        auto* widget = win.get<QWidget>(qPrintable(name));
        QVERIFY(widget);
        if (widget->isVisible() && widget->isEnabled())
            expected << name;
    }
    // Guards the filter above it: if the panel were hidden or disabled, the expected list would
    // shrink and the comparison would prove little. This check box must be reachable on each of
    // the three pages.
    QVERIFY(expected.contains(QStringLiteral("cbUnterordner")));
    if (backwards)
        std::reverse(expected.begin(), expected.end());

    win.focus(win.get<QWidget>(qPrintable(expected.first())));
    QStringList walked{focusName()};
    // The walk has exactly as many stops as expected. An extra widget in between therefore pushes
    // the others back and shows up in the comparison, as does a skipped one.
    while (walked.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        walked << focusName();
    }
    QCOMPARE(walked, expected);
}

// A screen of the size the window must fit at the first start, unless the test run names another.
int main(int argc, char* argv[])
{
    // The undo journals of the change runs go to a history folder of the test's own.
    QTemporaryDir state;
    // Set before the application and its windows exist, so that no run writes into the user's own
    // history.
    qputenv(HistoryBaseVariable(), QFile::encodeName(state.path()));
    // Both temporary folders are declared before the application and the test object, so they are
    // deleted after those are gone.
    QTemporaryDir screen;
    // The form is width, a small x, height. "1366x768" splits into 1366 and 768, which fill the
    // two gaps in the screen description.
    const QByteArray size = qEnvironmentVariableIsSet("KRONEL_TEST_SCREEN") ? qgetenv("KRONEL_TEST_SCREEN")
                                                                            : QByteArray("1366x768");
    const QString screenFile = screen.filePath(QStringLiteral("screen.json"));
    QFile file(screenFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(
        QStringLiteral(R"({"screens":[{"name":"Test","x":0,"y":0,"width":%1,"height":%2,)"
                       R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
            .arg(QString::fromLatin1(size.split('x').value(0)), QString::fromLatin1(size.split('x').value(1)))
            .toUtf8());
    // Closing writes out what is still buffered, so the platform plugin finds the complete file
    // when it reads it.
    file.close();
    // Relative: a colon in the path (C:/...) would end the platform's option.
    QDir::setCurrent(screen.path());
    // Has to be set before the QApplication is made, because its constructor loads the platform
    // plugin and reads the option. The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screen.json");
    QApplication app(argc, argv);
    TestTrial test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_trial.moc"
