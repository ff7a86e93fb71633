// The main window: first start, the settings round trip, the command line, activation, the enabling
// rules, closing, the menus, the folder tree and the list fill.
//
// Runs on a 1920 x 1080 offscreen screen of its own, with temporary home and settings folders; two
// smaller screens lie below it, far from where any stored window goes.

#include "../TestFiles.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "MenuStyle.h"
#include "PathSpelling.h"
#include "ScreenFit.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderTreeModel.h"
#include "filetime/NativePath.h"
#include "settings/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionMenuItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Size of the primary screen. initTestCase checks it against what the platform reports, and the
// tests compute centred bounds from it: a window 1100 wide and 900 high belongs at x (1920 - 1100)
// / 2 = 410 and y (1080 - 900) / 2 = 90.
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
// The smaller screens: name, width, height, and their left edges side by side at SmallScreensTop.
struct SmallScreen
{
    const char* name;
    int left;
    int width;
    int height;
};
// The two ranges in x must not overlap: the first screen spans 0 to 1024, the second 1100 to 2466.
// The stored window at x = 5000 in storedValuesOutsideTheirRange counts on lying to the right of
// both.
constexpr SmallScreen SmallScreens[] = {{"Test-Klein", 0, 1024, 768}, {"Test-Laptop", 1100, 1366, 768}};
// Far enough down that a window hanging over the primary screen's bottom edge meets no other
// screen: the lowest stored one ends at 800 + 600 = 1400.
constexpr int SmallScreensTop = 3000;

// Borrowed pointers to folders that live in main() for the whole run. They are set before
// QTest::qExec, because initTestCase() and init() read them without a check.
QTemporaryDir* g_home = nullptr;
QTemporaryDir* g_config = nullptr;

// Creates the parent folders first, so one call sets up a whole branch. An existing file is
// truncated, and bytes = 0 leaves it empty. A failed check returns from this helper alone: the
// test is marked as failed, but its caller goes on.
void makeFile(const QString& path, int bytes = 0)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(QByteArray(bytes, 'x'));
}

// Succeeds as well when the folder is already there, so data rows that share a folder may call it
// again.
void makeFolder(const QString& path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

// A folder path as the window spells it (backslashes on Windows).
QString shown(const QString& path)
{
    return PlatformFolderPath(path);
}

// A menu that reports a chosen resolution, as a menu on a denser screen would.
class DpiMenu : public QMenu
{
  public:
    explicit DpiMenu(int dpi) : m_dpi(dpi) {}

  protected:
    // Widgets answer logicalDpiX() and logicalDpiY() through metric(), so this is enough to make a
    // style believe in another resolution. The other metrics stay the real ones.
    int metric(PaintDeviceMetric m) const override
    {
        if (m == PdmDpiX || m == PdmDpiY)
            return m_dpi;
        return QMenu::metric(m);
    }

  private:
    int m_dpi;
};

} // namespace

// Each test runs between init(), which gives it empty settings, and cleanup(), which checks that
// no dialog came up. A test builds its fixture, writes stored values if it needs them, and then
// calls start() or startOn(), which return an active window with a filled list. What a window
// saves is read back from the registry sandbox after close(), often followed by a second start in
// the same test.
class TstMainWindow : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWithoutSettings();
    void settingsRoundTrip();
    void closeInWindowState_data();
    void closeInWindowState();
    void storedValuesOutsideTheirRange_data();
    void storedValuesOutsideTheirRange();

    void commandLine_data();
    void commandLine();
    void secondActivationRefillsButSelectsNothing();
    void activationOnShiftPageKeepsFocus();

    void enablingRules();
    void escapeClosesAndSaves();
    void menuItemHeight_data();
    void menuItemHeight();
    void menusUseTheItemHeight();
    void mainMenuOpensUnderTheButton();
    void contextMenuEnablesProperties();
    void menuItemsFollowTheirActions();

    void treeShowsVisibleFoldersSorted();
    void treeFollowsFoldersOnActivation();
    void treeChange_data();
    void treeChange();
    void fillAskedForDuringAFill_data();
    void fillAskedForDuringAFill();
    void fillAskedForWhileBusy();
    void rowPathsAndSelectedRow();
    void folderTreeReadsNoFile();

    void firstStartFitsTheScreen_data();
    void firstStartFitsTheScreen();
    void frameKeptOnTheScreen_data();
    void frameKeptOnTheScreen();
    void deepFolderNamedInTheTree_data();
    void deepFolderNamedInTheTree();
    void nameColumnTakesWhatIsLeft_data();
    void nameColumnTakesWhatIsLeft();
    void startupSelectionInView_data();
    void startupSelectionInView();
    void modeButtonSpelledAsTheMenu();

  private:
    // The caller owns the window. Tests that start a second one close the first and let it go out
    // of scope, so that the two never share the settings.
    std::unique_ptr<TfrmKronelMain> start(const QStringList& args = {});
    // On the screen of that name instead of the primary one.
    std::unique_ptr<TfrmKronelMain> startOn(const QString& screen, const QStringList& args = {});
    static void activate(QWidget* w);
    static QStringList names(const TfrmKronelMain& w);
    static QStringList namesNow(const TfrmKronelMain& w); // without waiting for a fill
    static QStringList selectedNames(const TfrmKronelMain& w);
    // Searches the whole object tree below w by object name and type. A miss logs the name before
    // null is returned, so a misspelt or renamed child can be told from the log.
    template <typename T> static T* child(const QObject& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }

    // Resolved path of the home folder with a trailing slash, so that names can be appended
    // directly. Paths from treePath() carry no such slash and need one added before a comparison.
    QString m_home;
    // Holds the settings of the running test; init() replaces it, so nothing stored by one test or
    // data row reaches the next.
    std::unique_ptr<RegistrySandbox> m_registry;
};

void TstMainWindow::initTestCase()
{
    // The expected captions and status texts are German, so the locale must not depend on the
    // machine.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Stops the run at once if the screen file written in main() was not taken; the centred
    // positions below would otherwise fail one by one.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, ScreenWidth, ScreenHeight));
    // canonicalPath() resolves links, so a temporary folder reached through one still compares
    // equal to the path the window reports.
    m_home = QDir(g_home->path()).canonicalPath() + QLatin1Char('/');
    // The sizes differ on purpose: sorted by size, downwards, notiz.txt with 2000 bytes comes
    // before b.txt with 10. By name the order is the other way round.
    makeFile(m_home + QStringLiteral("b.txt"), 10);
    makeFile(m_home + QStringLiteral("notiz.txt"), 2000);
    makeFolder(m_home + QStringLiteral("Bilder"));
}

void TstMainWindow::init()
{
    // removeRecursively() takes the folder itself away too, hence the mkpath() after it.
    QDir(g_config->path()).removeRecursively();
    QDir().mkpath(g_config->path());
    // The old sandbox must be gone before the new one is built. Assigning the new one directly
    // would construct it while the old one still exists, and the old one's destructor would run
    // last.
    m_registry.reset();
    m_registry = std::make_unique<RegistrySandbox>();
    QVERIFY2(m_registry->problem().isEmpty(), qPrintable(m_registry->problem()));
    // Clears the record of shown dialogs that cleanup() checks, so a box from one test is not
    // charged to the next.
    Dialogs().reset();
    // commandLine() moves into a temporary folder that is deleted afterwards; each test therefore
    // starts from home again.
    QDir::setCurrent(m_home);
}

void TstMainWindow::cleanup()
{
    // Nothing in these cases may end in a message box.
    QVERIFY2(Dialogs().shown.isEmpty(), qPrintable(Dialogs().texts().join(QLatin1Char('|'))));
}

// The order matters: the window is built from its arguments, shown, then activated. On return the
// first fill is over, so tests can read rows and labels without waiting.
std::unique_ptr<TfrmKronelMain> TstMainWindow::start(const QStringList& args)
{
    auto w = RecordedWindow(args);
    w->show();
    activate(w.get());
    return w;
}

// Works as start(), but puts the window on the named screen before it is shown, so that the first
// start measures that screen. With an unknown name it logs a warning and the window stays where it
// is.
std::unique_ptr<TfrmKronelMain> TstMainWindow::startOn(const QString& screen, const QStringList& args)
{
    auto w = RecordedWindow(args);
    const auto screens = QGuiApplication::screens();
    const auto found =
        std::find_if(screens.begin(), screens.end(), [&](const QScreen* s) { return s->name() == screen; });
    if (found == screens.end())
        qWarning("no screen %s", qPrintable(screen));
    else {
        w->setScreen(*found);
        // setScreen() alone does not move the window; the position has to lie on that screen as
        // well.
        w->move((*found)->geometry().topLeft());
    }
    w->show();
    activate(w.get());
    return w;
}

void TstMainWindow::activate(QWidget* w)
{
    w->activateWindow();
    // A window that does not become active gives a warning and no failure here; the checks that
    // depend on the activation then fail in the test itself.
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window did not become active");
    // Plain widgets are passed here too, to take the activation away from the main window. They
    // have no list to wait for.
    if (const auto* window = qobject_cast<const TfrmKronelMain*>(w))
        waitForFill(*window);
}

// For the settled list. Inside a running fill use namesNow(), because waiting would let that fill
// finish before its state is seen.
QStringList TstMainWindow::names(const TfrmKronelMain& w)
{
    waitForFill(w);
    return namesNow(w);
}

// Captions in row order, so the result also tells how the list is sorted.
QStringList TstMainWindow::namesNow(const TfrmKronelMain& w)
{
    QStringList out;
    for (int row = 0; row < w.fileList().model()->rowCount(); ++row)
        out << w.fileList().model()->caption(row);
    return out;
}

QStringList TstMainWindow::selectedNames(const TfrmKronelMain& w)
{
    waitForFill(w);
    QStringList out;
    for (int row : w.fileList().selectedRows())
        out << w.fileList().model()->caption(row);
    // Sorted by character code, not in list order, and expected lists must be written that way:
    // "Report.txt" comes before "b.txt" because capitals have lower codes, though the list shows
    // b.txt first.
    out.sort();
    return out;
}

// --- lifecycle and settings -----------------------------------------------------------------------

void TstMainWindow::firstStartWithoutSettings()
{
    auto w = start();
    // Centred; wide enough for the tree, every column and the panel (see tst_trial for the widths).
    const int width = w->width();
    // Wine's offscreen platform finds no fonts, so the text widths that set the upper bound differ there.
    QVERIFY2(width >= 1000 && (IsWindows() || width < ScreenWidth), qPrintable(QString::number(width)));
    // The position is computed with integer division, so an odd remainder drops half a pixel: with
    // a width of 1101 the left edge is 819 / 2 = 409.
    QCOMPARE(w->geometry(), QRect((ScreenWidth - width) / 2, (ScreenHeight - 900) / 2, width, 900));
    QCOMPARE(w->minimumSize(), QSize(1000, 600));
    QCOMPARE(w->windowTitle(), QStringLiteral("Kronel 2.1"));
    QCOMPARE(w->programTexts().ProductName, QStringLiteral("Kronel"));
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    QCOMPARE(child<QSplitter>(*w, "Splitter")->sizes().value(0), 250);
    const auto* list = child<QTableView>(*w, "XFiles");
    // Lower bounds, 760 px together. The real widths depend on the fonts, so they are not compared
    // exactly; their sum is, against the viewport.
    const QList<int> widths = {200, 80, 120, 120, 120, 120};
    int columns = 0;
    for (int column = 0; column < widths.size(); ++column) {
        QVERIFY(list->columnWidth(column) >= widths[column]);
        columns += list->columnWidth(column);
    }
    // The name column takes what the others leave.
    QCOMPARE(columns, list->viewport()->width());
    // The arrow is part of the caption text: a down arrow for ascending order, an up arrow for
    // descending. That is why the header's own sort indicator has to stay off, as checked below.
    QCOMPARE(w->fileList().model()->columnCaption(0), QStringLiteral("Name ↓"));
    QCOMPARE(w->fileList().model()->columnCaption(1), QStringLiteral("Größe"));
    QVERIFY(!list->horizontalHeader()->isSortIndicatorShown());

    if (IsWindows()) {
        // The drive root of the program's folder, whatever it holds.
        const QString drive = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).left(3);
        QCOMPARE(Kronel::PathText(w->fileList().currentFolder()), drive);
        QCOMPARE(child<QLabel>(*w, "lblPfad")->text(), drive);
        QCOMPARE(shown(w->fileList().treePath()), drive);
    } else {
        // The home folder is listed, folders first, by name.
        QCOMPARE(QFile::decodeName(w->fileList().currentFolder()), m_home);
        QCOMPARE(child<QLabel>(*w, "lblPfad")->text(), m_home);
        QCOMPARE(names(*w), QStringList({"Bilder", "b.txt", "notiz.txt"}));
        QCOMPARE(child<QLabel>(*w, "lblStatusElemente")->text(), QStringLiteral("3 Elemente"));
        QCOMPARE(child<QLabel>(*w, "lblStatusElementeAusgewaehlt")->text(),
                 QStringLiteral("0 Elemente ausgewählt"));
        // The tree spells folders without a trailing slash, the list with one.
        QCOMPARE(w->fileList().treePath() + QLatin1Char('/'), m_home);
    }

    // Today in the zone the test runs in, as the list shows stamps (Wine gives Qt's own local time another).
    const QTimeZone berlin("Europe/Berlin");
    // Fails where the system has no time zone data, instead of comparing the date with an invalid
    // zone below.
    QVERIFY(berlin.isValid());
    QCOMPARE(child<QLineEdit>(*w, "mskDatum")->displayText(),
             QDateTime::currentDateTimeUtc().toTimeZone(berlin).toString(QStringLiteral("dd.MM.yyyy")));
    // Page 0 holds the date and time fields, page 1 the shift. The two menu marks must agree with
    // the page.
    QCOMPARE(child<QStackedWidget>(*w, "nbDatZeit")->currentIndex(), 0);
    QVERIFY(Named<QAction>(*w, "popHamMenuItemDatumUndZeit")->isChecked());
    QVERIFY(!Named<QAction>(*w, "popHamMenuItemTimeshift")->isChecked());
}

void TstMainWindow::settingsRoundTrip()
{
    // Every value set in this test differs from what a first start gives, so a setting that was
    // not stored or not read back can't pass by chance.
    const QRect bounds(110, 130, 1200, 700);
    {
        auto w = start({m_home});
        w->setGeometry(bounds);
        // Bounds reach the window through the platform's events, so the test waits until they have
        // arrived before it goes on.
        QTRY_COMPARE(w->geometry(), bounds);
        auto* splitter = child<QSplitter>(*w, "Splitter");
        // The two sizes add up to the room the splitter has. With any other sum QSplitter would
        // scale them, and the 310 would not hold.
        splitter->setSizes({310, splitter->width() - 310 - splitter->handleWidth()});
        auto* list = child<QTableView>(*w, "XFiles");
        // Six different widths, 50 to 55, so that two columns stored under each other's names
        // would show.
        for (int column = 0; column < 6; ++column)
            list->setColumnWidth(column, 50 + column);
        // The first click sorts by size, ascending; the second click on the same column turns the
        // order round. Stored are column 1 and direction false.
        w->fileList().XFilesColumnClick(1);
        w->fileList().XFilesColumnClick(1);
        w->fileList().setShowFolders(false);
        // Closing writes the settings. The block then destroys this window before the next one
        // reads them.
        QVERIFY(w->close());
    }
    // The fallback of -1, here and below, is never an expected value, so a missing entry fails
    // instead of passing as its default.
    QCOMPARE(RegReadInteger(KeyPosition, "WindowState", -1), 0);
    QCOMPARE(RegReadInteger(KeyPosition, "Left", -1), bounds.left());
    QCOMPARE(RegReadInteger(KeyPosition, "Top", -1), bounds.top());
    QCOMPARE(RegReadInteger(KeyPosition, "Width", -1), bounds.width());
    QCOMPARE(RegReadInteger(KeyPosition, "Height", -1), bounds.height());
    QCOMPARE(RegReadInteger(KeyPosition, "Splitter", -1), 310);
    const QStringList widthNames = {"SpalteName",         "SpalteGroesse",
                                    "SpalteTyp",          "SpalteAenderungsdatum",
                                    "SpalteErstelldatum", "SpalteLetzterZugriff"};
    for (int column = 0; column < 6; ++column)
        QCOMPARE(RegReadInteger(KeyListe, widthNames[column], -1), 50 + column);
    QCOMPARE(RegReadInteger(KeyListe, "SortSpalte", -1), 1);
    // The fallback is the opposite of the expected value, for the same reason as the -1 above.
    QCOMPARE(RegReadBool(KeyListe, "SortRichtung", true), false);
    QCOMPARE(RegReadBool(KeyListe, "OrdnerAnzeigen", true), false);

    auto w = start({m_home});
    QCOMPARE(w->geometry(), bounds);
    QCOMPARE(child<QSplitter>(*w, "Splitter")->sizes().value(0), 310);
    for (int column = 0; column < 6; ++column)
        QCOMPARE(child<QTableView>(*w, "XFiles")->columnWidth(column), 50 + column);
    QCOMPARE(w->fileList().sortColumn(), 1);
    QVERIFY(!w->fileList().sortAscending());
    QCOMPARE(w->fileList().model()->columnCaption(1), QStringLiteral("Größe ↑"));
    QCOMPARE(w->fileList().model()->columnCaption(0), QStringLiteral("Name"));
    QVERIFY(!w->fileList().showFolders());
    // Size in descending order, 2000 before 10 bytes. The folder Bilder is missing because folders
    // were switched off before the close.
    QCOMPARE(names(*w), QStringList({"notiz.txt", "b.txt"}));
}

void TstMainWindow::closeInWindowState_data()
{
    QTest::addColumn<Qt::WindowStates>("state");
    // The number stored under WindowState: 2 for maximized, 3 for full screen, 0 for normal.
    // Minimized is not stored as a state of its own.
    QTest::addColumn<int>("stored");
    QTest::newRow("maximized") << Qt::WindowStates(Qt::WindowMaximized) << 2;
    QTest::newRow("minimized") << Qt::WindowStates(Qt::WindowMinimized) << 0;
    QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowFullScreen) << 3;
    // Closed from the taskbar: a minimized window opens normal next time, whatever it was before.
    QTest::newRow("minimized while maximized") << (Qt::WindowMaximized | Qt::WindowMinimized) << 0;
}

void TstMainWindow::closeInWindowState()
{
    QFETCH(Qt::WindowStates, state);
    QFETCH(int, stored);
    // The normal bounds. They must be stored whatever state the window is closed in, or it could
    // not return to them after the next start.
    const QRect bounds(200, 100, 1100, 650);
    {
        auto w = start();
        w->setGeometry(bounds);
        QTRY_COMPARE(w->geometry(), bounds);
        if (state & Qt::WindowMaximized) {
            // maximized first, so that the window has bounds of both states
            w->setWindowState(Qt::WindowMaximized);
            // Waits until the maximized bounds are really in place. Closing before that would not
            // show whether those or the normal bounds get stored.
            QTRY_VERIFY(w->geometry() != bounds);
        }
        // In the row with both flags this minimizes the window that was maximized just above; in
        // the plain maximized row it changes nothing more.
        w->setWindowState(state);
        QTRY_COMPARE(w->windowState(), state);
        QVERIFY(w->close());
    }
    QCOMPARE(RegReadInteger(KeyPosition, "WindowState", -1), stored);
    // Compared as one rectangle, so a failure prints all four values together.
    QCOMPARE(QRect(RegReadInteger(KeyPosition, "Left", -1), RegReadInteger(KeyPosition, "Top", -1),
                   RegReadInteger(KeyPosition, "Width", -1), RegReadInteger(KeyPosition, "Height", -1)),
             bounds);

    // The next start opens in the stored state and returns to the stored bounds.
    auto w = start();
    if (stored == 0) {
        QCOMPARE(w->windowState(), Qt::WindowNoState);
    } else {
        QTRY_VERIFY(w->windowState() & state);
        // The larger window goes to the list; the tree keeps its stored width.
        QTRY_VERIFY(w->width() > bounds.width());
        QCOMPARE(child<QSplitter>(*w, "Splitter")->sizes().value(0), 250);
        // Leaving the stored state must bring back the stored bounds, which shows that they were
        // loaded although the window opened larger.
        w->setWindowState(Qt::WindowNoState);
    }
    QTRY_COMPARE(w->geometry(), bounds);
}

void TstMainWindow::storedValuesOutsideTheirRange_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<int>("windowState");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QRect>("expected");
    // A null rectangle marks these rows, because the first start's width depends on the fonts and
    // is known only once the window is up.
    const QRect centred; // as at the first start
    // The rightmost screen ends at 1100 + 1366 = 2466, so x = 5000 lies beyond all of them.
    QTest::newRow("right of every screen") << QRect(5000, 100, 1000, 600) << 0 << 0 << centred;
    // The lower edge is at -2000 + 700 = -1300, still above the primary screen's top.
    QTest::newRow("above every screen") << QRect(100, -2000, 1100, 700) << 0 << 0 << centred;
    // A part of 420 x 280 px lies on the primary screen: 1920 - 1500 and 1080 - 800. That is
    // enough for the stored bounds to be kept.
    QTest::newRow("partly visible stays")
        << QRect(1500, 800, 1000, 600) << 0 << 0 << QRect(1500, 800, 1000, 600);
    QTest::newRow("unknown window state")
        << QRect(100, 100, 1000, 600) << 7 << 0 << QRect(100, 100, 1000, 600);
    // The list has six columns, 0 to 5, so 6 is the first number past the end; the next row tests
    // the other side of the range.
    QTest::newRow("sort column too big")
        << QRect(100, 100, 1000, 600) << 0 << 6 << QRect(100, 100, 1000, 600);
    QTest::newRow("sort column negative")
        << QRect(100, 100, 1000, 600) << 0 << -1 << QRect(100, 100, 1000, 600);
}

void TstMainWindow::storedValuesOutsideTheirRange()
{
    QFETCH(QRect, stored);
    QFETCH(int, windowState);
    QFETCH(int, sortColumn);
    QFETCH(QRect, expected);
    RegWriteInteger(KeyPosition, "Left", stored.left());
    RegWriteInteger(KeyPosition, "Top", stored.top());
    RegWriteInteger(KeyPosition, "Width", stored.width());
    RegWriteInteger(KeyPosition, "Height", stored.height());
    RegWriteInteger(KeyPosition, "WindowState", windowState);
    RegWriteInteger(KeyListe, "SortSpalte", sortColumn);
    // Descending is stored in every row, to tell whether the stored direction is used or dropped
    // together with a bad column.
    RegWriteBool(KeyListe, "SortRichtung", false);

    auto w = start();
    // The window has its width by now, so the centred rectangle can be worked out as at the first
    // start.
    if (expected.isNull())
        expected = QRect((ScreenWidth - w->width()) / 2, (ScreenHeight - 900) / 2, w->width(), 900);
    QCOMPARE(w->geometry(), expected);
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    // Column 0 is valid, so its stored direction counts. An invalid column resets both: sorted by
    // name and ascending.
    if (sortColumn == 0) {
        QVERIFY(!w->fileList().sortAscending());
    } else {
        QCOMPARE(w->fileList().sortColumn(), 0);
        QVERIFY(w->fileList().sortAscending());
        QCOMPARE(w->fileList().model()->columnCaption(0), QStringLiteral("Name ↓"));
    }
}

// --- command line and activation ------------------------------------------------------------------

void TstMainWindow::commandLine_data()
{
    // The folder made current before the window is built; relative arguments are resolved against
    // it.
    QTest::addColumn<QString>("workingFolder"); // relative to the fixture
    QTest::addColumn<QStringList>("args");      // "@" stands for the fixture folder
    QTest::addColumn<QString>("folder");        // listed folder; "~" is the home folder
    QTest::addColumn<QStringList>("selected");

    QTest::newRow("file") << "" << QStringList{"@/Daten/Report.txt"} << "@/Daten/"
                          << QStringList{"Report.txt"};
    // Without a slash at the end the last part is an entry to select, even if it is a folder: the
    // parent is listed and Sub is selected in it.
    QTest::newRow("folder without slash")
        << "" << QStringList{"@/Daten/Sub"} << "@/Daten/" << QStringList{"Sub"};
    // The slash makes the folder itself the one to list, and no name is left to select.
    QTest::newRow("trailing slash") << "" << QStringList{"@/Daten/"} << "@/Daten/" << QStringList{};
    // The first parameter decides the folder. Of the second one the name alone counts, and it is
    // selected because Daten holds a b.txt of its own.
    QTest::newRow("two parameters") << "" << QStringList{"@/Daten/Report.txt", "@/Andere/b.txt"} << "@/Daten/"
                                    << QStringList{"Report.txt", "b.txt"};
    // Names must match exactly. The fixture holds Report.txt and report.txt, and neither is taken
    // for REPORT.txt.
    QTest::newRow("case mismatch") << "" << QStringList{"@/Daten/REPORT.txt"} << "@/Daten/" << QStringList{};
    if (IsWindows()) {
        // A bare name has an empty folder part: the drive root stays.
        QTest::newRow("bare name") << "Daten" << QStringList{"Report.txt"} << "~" << QStringList{};
        QTest::newRow("backslashes") << "" << QStringList{"@\\Daten\\Report.txt"} << "@/Daten/"
                                     << QStringList{"Report.txt"};
        QTest::newRow("mixed delimiters")
            << "" << QStringList{"@/Daten\\Sub"} << "@/Daten/" << QStringList{"Sub"};
    } else {
        QTest::newRow("relative name")
            << "Daten" << QStringList{"Report.txt"} << "@/Daten/" << QStringList{"Report.txt"};
    }
    QTest::newRow("relative path") << "" << QStringList{"Daten/Sub"} << "@/Daten/" << QStringList{"Sub"};
    QTest::newRow("relative path upwards")
        << "Daten/Sub" << QStringList{"../Report.txt"} << "@/Daten/" << QStringList{"Report.txt"};
    if (!IsWindows()) {
        QTest::newRow("backslash is part of the name")
            << "" << QStringList{"@/Daten/a\\b.txt"} << "@/Daten/" << QStringList{"a\\b.txt"};
        // As the shell's $'...' hands them over: a tab and a newline are characters of a name too.
        QTest::newRow("control characters in the names")
            << "" << QStringList{"@/Tab\tOrdner/Zeile\nzwei.txt"} << "@/Tab\tOrdner/"
            << QStringList{"Zeile\nzwei.txt"};
        // {ff}: the byte 0xff, no UTF-8. The list takes such names; so does the command line.
        QTest::newRow("a folder name that is no text")
            << "" << QStringList{"@/Kaputt{ff}/x.txt"} << "@/Kaputt{ff}/" << QStringList{"x.txt"};
        // The selection is compared by its shown text, in which the byte that is no UTF-8 appears
        // as the replacement character U+FFFD.
        QTest::newRow("a file name that is no text")
            << "" << QStringList{"@/Daten/kaputt{ff}.txt"} << "@/Daten/" << QStringList{"kaputt\ufffd.txt"};
    }
    // The names are kept for the start folder: home holds a b.txt, the drive root of the test program
    // does not.
    QTest::newRow("missing folder keeps the names")
        << "" << QStringList{"@/Fehlt/b.txt"} << "~" << (IsWindows() ? QStringList{} : QStringList{"b.txt"});
}

void TstMainWindow::commandLine()
{
    QFETCH(QString, workingFolder);
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(QStringList, selected);

    QTemporaryDir tmp;
    // The links are resolved here, since the expected folder is built from this path and compared
    // byte for byte with the current one.
    const QString root = QDir(tmp.path()).canonicalPath();
    for (const char* f : {"Daten/Report.txt", "Daten/report.txt", "Daten/b.txt", "Andere/b.txt"})
        makeFile(root + QLatin1Char('/') + QString::fromUtf8(f));
    if (!IsWindows()) {
        makeFile(root + QStringLiteral("/Daten/a\\b.txt"));
        makeFile(root + QStringLiteral("/Tab\tOrdner/Zeile\nzwei.txt"));
    }
    makeFolder(root + QStringLiteral("/Daten/Sub"));
    // Replaced in the copies that QFETCH made, so the data table keeps its markers.
    for (QString& a : args)
        a.replace(QLatin1Char('@'), root);
    const QString startFolder = IsWindows() ? StartFolder() : m_home;
    folder = folder == QLatin1String("~") ? startFolder : shown(folder.replace(QLatin1Char('@'), root));
    // Must come before the window is built, as relative arguments depend on it. With an empty
    // workingFolder this is the fixture itself.
    QDir::setCurrent(root + QLatin1Char('/') + workingFolder);

    // Works on the bytes after the conversion: a QString can't carry a lone 0xff as UTF-8 text, so
    // the marker travels through the strings and is swapped at the very end.
    const auto native = [](const QString& path) { return Kronel::NativePath(path).replace("{ff}", "\xff"); };
    const bool noText = args.join(QString()).contains(QStringLiteral("{ff}"));
    if (noText) {
        // NameProblem() gets the last path part, "kaputt\xff.txt" for the second name. If it
        // reports a problem the row is skipped, as its fixture can't be made.
        for (const QByteArray name : {"/Kaputt\xff", "/Daten/kaputt\xff.txt"}) {
            if (const QString problem = NameProblem(name.mid(name.lastIndexOf('/') + 1)); !problem.isEmpty())
                QSKIP(qPrintable(problem));
        }
        // Built from bytes, because makeFile() and makeFolder() take strings and would create
        // other names.
        QVERIFY(MakeFolder(native(root) + "/Kaputt\xff"));
        QVERIFY(MakeFile(native(root) + "/Kaputt\xff/x.txt"));
        QVERIFY(MakeFile(native(root) + "/Daten/kaputt\xff.txt"));
    }
    // QTemporaryDir can't remove names that are no text.
    const auto removeOdd = qScopeGuard([&] {
        // The guard is declared after tmp and is therefore destroyed before it: the odd names are
        // gone when QTemporaryDir clears its folder. The window, declared later still, has been
        // destroyed by then.
        if (noText)
            std::filesystem::remove_all(std::filesystem::path(native(root).toStdString()));
    });
    QList<QByteArray> nativeArgs;
    for (const QString& a : std::as_const(args))
        nativeArgs.append(native(a));
    const QByteArray nativeFolder = native(folder);

    // start() takes strings; these arguments may hold bytes that are no text, so its steps are
    // repeated here with the native form.
    auto w = RecordedWindow(nativeArgs);
    w->show();
    activate(w.get());
    QCOMPARE(w->fileList().currentFolder(), nativeFolder);
    QCOMPARE(child<QLabel>(*w, "lblPfad")->text(), Kronel::PathText(nativeFolder));
    QCOMPARE(selectedNames(*w), selected);
    // The names given at the start are used up by the first fill. If they were kept, a later
    // refill would select them again.
    QVERIFY(w->fileList().startupSelection().isEmpty());
}

void TstMainWindow::secondActivationRefillsButSelectsNothing()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    makeFile(root + QStringLiteral("eins.txt"));
    auto w = start({root + QStringLiteral("eins.txt")});
    QCOMPARE(selectedNames(*w), QStringList{"eins.txt"});

    // The refill keeps what the user selected; the start-up selection does not come back.
    child<QTableView>(*w, "XFiles")->clearSelection();
    makeFile(root + QStringLiteral("zwei.txt"));
    // A second window takes the activation away, so that the main window can be activated again.
    QWidget other;
    other.show();
    activate(&other);
    activate(w.get());
    // zwei.txt was made after the first fill, so its presence proves that the activation read the
    // folder again.
    QCOMPARE(names(*w), QStringList({"eins.txt", "zwei.txt"}));
    QVERIFY(selectedNames(*w).isEmpty());
    QCOMPARE(child<QLabel>(*w, "lblStatusElemente")->text(), QStringLiteral("2 Elemente"));
}

void TstMainWindow::activationOnShiftPageKeepsFocus()
{
    auto w = start();
    // On the date page the start puts the focus into the date field. On the shift page an
    // activation must leave the focus where the user had it.
    QVERIFY(child<QLineEdit>(*w, "mskDatum")->hasFocus());

    child<QStackedWidget>(*w, "nbDatZeit")->setCurrentIndex(1);
    auto* filter = child<QLineEdit>(*w, "editFilterMaske");
    filter->setFocus();
    QWidget other;
    other.show();
    activate(&other);
    activate(w.get());
    // Focus comes back through events after the activation, hence the waiting form.
    QTRY_VERIFY(filter->hasFocus());
}

// --- commands and menus ---------------------------------------------------------------------------

void TstMainWindow::enablingRules()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    makeFolder(root + QStringLiteral("leer"));
    makeFile(root + QStringLiteral("voll/a.txt"));
    makeFile(root + QStringLiteral("voll/b.txt"));
    // The slash at the end matters: without it the parent would be listed with "leer" selected,
    // and the list would not be empty.
    auto w = start({root + QStringLiteral("leer/")});

    auto* alle = child<QAction>(*w, "actAlleAuswaehlen");
    auto* aendern = child<QAction>(*w, "actAendern");
    auto* filterButton = child<QAction>(*w, "editFilterMaskeButton");
    auto* loeschen = child<QToolButton>(*w, "sbFilterLoeschen");
    auto* list = child<QTableView>(*w, "XFiles");
    // The spies count what really ran. A disabled action must not be started by its shortcut
    // either, which the enabled flags alone don't show.
    QSignalSpy selectAllRuns(alle, &QAction::triggered);
    QSignalSpy changeRuns(aendern, &QAction::triggered);

    // Empty folder: nothing to select, nothing to change.
    QCOMPARE(w->fileList().model()->rowCount(), 0);
    QVERIFY(!alle->isEnabled());
    QVERIFY(!child<QAction>(*w, "popHamMenuAlleAuswaehlen")->isEnabled());
    QVERIFY(!child<QAction>(*w, "popXFilesItemAlleAuswaehlen")->isEnabled());
    QVERIFY(!child<QToolButton>(*w, "sbAlleAuswaehlen")->isEnabled());
    QVERIFY(!aendern->isEnabled());
    // The shortcuts are sent to the list, the place where a user would press them.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(selectAllRuns.count(), 0);
    QCOMPARE(changeRuns.count(), 0);

    // Entries, nothing selected.
    w->fileList().setCurrentFolder(QFile::encodeName(root + QStringLiteral("voll")));
    // setCurrentFolder() names the folder, and the fill then reads it. The arguments are the
    // filter and whether folders are listed.
    w->fileList().FillFileList(QStringLiteral("*"), true);
    waitForFill(*w);
    QVERIFY(alle->isEnabled());
    QVERIFY(child<QAction>(*w, "popHamMenuAlleAuswaehlen")->isEnabled());
    QVERIFY(!aendern->isEnabled());
    QVERIFY(!child<QAction>(*w, "popHamMenuItemAendern")->isEnabled());
    QVERIFY(!child<QToolButton>(*w, "bbAendern")->isEnabled());

    // One row selected.
    list->selectRow(1);
    QVERIFY(aendern->isEnabled());
    QVERIFY(child<QToolButton>(*w, "bbAendern")->isEnabled());
    // Enabling follows the selection in both directions, without a new fill in between.
    list->clearSelection();
    QVERIFY(!aendern->isEnabled());

    // Filter text.
    QVERIFY(!filterButton->isEnabled());
    QVERIFY(!loeschen->isEnabled());
    auto* filter = child<QLineEdit>(*w, "editFilterMaske");
    // The text is typed instead of set, so the buttons are tested along the way a user's input
    // takes.
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_X);
    QVERIFY(filterButton->isEnabled());
    QVERIFY(loeschen->isEnabled());
    QTest::keyClick(filter, Qt::Key_Backspace);
    QVERIFY(!filterButton->isEnabled());
    QVERIFY(!loeschen->isEnabled());

    // Never disabled.
    for (const char* name : {"actDatumUndZeit", "actTimeshift", "actProgInfo", "actBeenden",
                             "actEigenschaften", "actOrdnerEinAus", "actHilfe"})
        QVERIFY2(child<QAction>(*w, name)->isEnabled(), name);
}

void TstMainWindow::escapeClosesAndSaves()
{
    auto w = start();
    auto* list = child<QTableView>(*w, "XFiles");
    const int width = w->width();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    // The key starts the close through an action, so the test waits for the window to vanish
    // before it reads the settings.
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(RegReadInteger(KeyPosition, "Width", -1), width);
    // The name column took what the others left, and is kept so.
    QCOMPARE(RegReadInteger(KeyListe, "SpalteName", -1), 0);
}

void TstMainWindow::menuItemHeight_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("height");
    // 26 px at 96 dpi is the base, and the others scale with it: 26 * 144 / 96 = 39 and 26 * 192 /
    // 96 = 52.
    QTest::newRow("96") << 96 << 26;
    QTest::newRow("120") << 120 << 33; // 32.5 rounds away from zero
    QTest::newRow("144") << 144 << 39;
    QTest::newRow("192") << 192 << 52;
    QTest::newRow("72") << 72 << 20; // 19.5
}

void TstMainWindow::menuItemHeight()
{
    QFETCH(int, dpi);
    QFETCH(int, height);
    QCOMPARE(TMenuStyle::menuItemHeight(dpi), height);

    // The style that the two menus use answers the same for an item, and leaves separators thin.
    TMenuStyle style;
    // Declared after the style and so destroyed before it. setStyle() does not take ownership, and
    // the menu must not outlive the style it uses.
    DpiMenu menu(dpi);
    menu.setStyle(&style);
    QAction* item = menu.addAction(QStringLiteral("Ändern"));
    QAction* separator = menu.addSeparator();
    QCOMPARE(menu.actionGeometry(item).height(), height);
    // At 192 dpi an item is 52 px high, so a separator that was given the item height would be
    // noticed.
    QVERIFY(menu.actionGeometry(separator).height() < 20);
}

void TstMainWindow::menusUseTheItemHeight()
{
    auto w = start();
    for (QMenu* menu : {Named<QMenu>(*w, "popHamMenu"), Named<QMenu>(*w, "popXFiles")}) {
        QVERIFY(qobject_cast<TMenuStyle*>(menu->style()));
        // The menus have not been shown yet; polishing lets the style settle before the items are
        // measured.
        menu->ensurePolished();
        for (QAction* a : menu->actions()) {
            // Measured against the menu's own resolution, so the check holds on a screen of any
            // density.
            if (!a->isSeparator())
                QCOMPARE(menu->actionGeometry(a).height(),
                         TMenuStyle::menuItemHeight(menu->logicalDpiY()));
        }
    }
}

void TstMainWindow::mainMenuOpensUnderTheButton()
{
    auto w = start();
    auto* button = child<QToolButton>(*w, "sbMenu");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(Named<QMenu>(*w, "popHamMenu")->isVisible());
    // The point just past the button's lower right corner, in screen coordinates: the menu's right
    // edge lines up with the button's, and its top touches the button's bottom.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. With
    // the corner at x = 1030 the menu's last pixel column is 1029.
    QCOMPARE(Named<QMenu>(*w, "popHamMenu")->geometry().right() + 1, corner.x());
    QCOMPARE(Named<QMenu>(*w, "popHamMenu")->geometry().top(), corner.y());
    Named<QMenu>(*w, "popHamMenu")->close();
}

void TstMainWindow::contextMenuEnablesProperties()
{
    auto w = start();
    // selectRow(0) below needs a row, or both halves of the test would run without a selection.
    QVERIFY(w->fileList().model()->rowCount() > 0);
    auto* list = child<QTableView>(*w, "XFiles");
    auto* properties = child<QAction>(*w, "actEigenschaften");

    list->clearSelection();
    // popup() returns at once, while exec() would hold the test until the menu is closed.
    Named<QMenu>(*w, "popXFiles")->popup(list->mapToGlobal(QPoint(20, 40)));
    QTRY_VERIFY(Named<QMenu>(*w, "popXFiles")->isVisible());
    // With nothing selected the menu item is disabled, while the action behind it stays enabled,
    // as enablingRules() also demands.
    QVERIFY(!Named<QAction>(*w, "popXFilesItemEigenschaften")->isEnabled());
    QVERIFY(properties->isEnabled());
    Named<QMenu>(*w, "popXFiles")->close();

    list->selectRow(0);
    Named<QMenu>(*w, "popXFiles")->popup(list->mapToGlobal(QPoint(20, 40)));
    QTRY_VERIFY(Named<QMenu>(*w, "popXFiles")->isVisible());
    QVERIFY(Named<QAction>(*w, "popXFilesItemEigenschaften")->isEnabled());
    Named<QMenu>(*w, "popXFiles")->close();
}

void TstMainWindow::menuItemsFollowTheirActions()
{
    auto w = start();
    auto* beenden = child<QAction>(*w, "popHamMenuItemBeenden");
    // The text is the caption, a tab and the shortcut. The parts are compared separately, because
    // the spelling of the shortcut depends on the platform.
    QCOMPARE(beenden->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("Beenden"));
    QVERIFY(!beenden->text().section(QLatin1Char('\t'), 1).isEmpty()); // the shortcut is shown
    // The same key on the item and on the action would be ambiguous in Qt, and an ambiguous
    // shortcut triggers neither.
    QVERIFY(beenden->shortcut().isEmpty());                            // but registered only once
    // F1 is the window's own key rather than the action's; the item names it all the same.
    QCOMPARE(child<QAction>(*w, "popHamMenuItemHilfe")->text(),
             QStringLiteral("Hilfe\t") + QKeySequence(Qt::Key_F1).toString(QKeySequence::NativeText));

    // Triggering an item triggers its action.
    QSignalSpy modeRuns(child<QAction>(*w, "actTimeshift"), &QAction::triggered);
    // Triggers the item while the spy listens to the action, so a count of 1 shows that the call
    // is passed on, and passed on once.
    Named<QAction>(*w, "popHamMenuItemTimeshift")->trigger();
    QCOMPARE(modeRuns.count(), 1);
    // The two modes exclude each other: marking one has to clear the mark on the other.
    QVERIFY(Named<QAction>(*w, "popHamMenuItemTimeshift")->isChecked());
    QVERIFY(!Named<QAction>(*w, "popHamMenuItemDatumUndZeit")->isChecked());

    // A caption set on the action at run time reaches every item bound to it.
    auto* toggle = child<QAction>(*w, "actOrdnerEinAus");
    toggle->setText(QStringLiteral("Ordner anzeigen"));
    for (const char* name : {"popHamMenuItemOrdnerEinAus", "popXFilesItemOrdnerEinAus"})
        QCOMPARE(child<QAction>(*w, name)->text().section(QLatin1Char('\t'), 0, 0),
                 QStringLiteral("Ordner anzeigen"));
}

// --- folder tree and list fill --------------------------------------------------------------------

// The tree starts at "/", lists folders only, without hidden ones, in alphabetical order.
void TstMainWindow::treeShowsVisibleFoldersSorted()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    // Made out of order, so that the order in which the file system returns them is less likely to
    // look sorted by chance.
    for (const char* f : {"beta", ".versteckt", "Alpha", "gamma"})
        makeFolder(root + QLatin1Char('/') + QString::fromLatin1(f));
    // A plain file next to the folders; it must not turn up among the tree's children.
    makeFile(root + QStringLiteral("/datei.txt"));
    auto w = start({root + QLatin1Char('/')});

    auto* tree = child<QTreeView>(*w, "XTree");
    const QAbstractItemModel* model = tree->model();
    if (!IsWindows()) { // Windows starts at the drives
        const QModelIndex top = model->index(0, 0, tree->rootIndex());
        QCOMPARE(model->rowCount(tree->rootIndex()), 1);
        QCOMPARE(model->data(top).toString(), QStringLiteral("/"));
    }

    // The argument ended with a slash, so the tree's current node is the fixture folder itself.
    const QModelIndex node = tree->currentIndex();
    QCOMPARE(w->fileList().treePath(), root);
    // A function, because QTRY_COMPARE evaluates it again until the tree has loaded the level.
    auto children = [&] {
        QStringList out;
        for (int row = 0; row < model->rowCount(node); ++row)
            out << model->data(model->index(row, 0, node)).toString();
        return out;
    };
    QTRY_COMPARE(children(), QStringList({"Alpha", "beta", "gamma"}));
}

// Nothing watches the folders; an activation reads the listed folder's level again.
void TstMainWindow::treeFollowsFoldersOnActivation()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    makeFolder(root + QStringLiteral("/bleibt"));
    makeFolder(root + QStringLiteral("/geht"));
    auto w = start({root + QLatin1Char('/')});
    auto* tree = child<QTreeView>(*w, "XTree");
    const QAbstractItemModel* model = tree->model();
    auto children = [&] {
        // Looked up on each call: the activation reads the level again, and an index kept from
        // before may no longer be valid.
        const QModelIndex node = tree->currentIndex();
        QStringList out;
        for (int row = 0; row < model->rowCount(node); ++row)
            out << model->data(model->index(row, 0, node)).toString();
        return out;
    };
    QTRY_COMPARE(children(), QStringList({"bleibt", "geht"}));

    // One folder is added and one removed, so that both directions of the update are tested by the
    // same activation.
    makeFolder(root + QStringLiteral("/neu"));
    QVERIFY(QDir(root + QStringLiteral("/geht")).removeRecursively());
    // Called directly and followed by plain comparisons: the level must be up to date when the
    // call returns, without waiting for events.
    w->FormActivate();
    QCOMPARE(w->fileList().treePath(), root);
    QCOMPARE(children(), QStringList({"bleibt", "neu"}));
}

void TstMainWindow::treeChange_data()
{
    QTest::addColumn<QString>("target");    // folder the tree is moved to, below the fixture
    QTest::addColumn<bool>("listedFirst");  // the program lists it before it moves the tree there
    QTest::addColumn<bool>("removedFirst"); // gone before the tree reports the move
    QTest::addColumn<QString>("listed");    // current folder afterwards
    QTest::addColumn<QStringList>("rows");
    // spaet.txt is created after the window's fills, so seeing it means the folder was read anew.
    // The filter text "y" must be dropped as well, for it would have hidden that file.
    QTest::newRow("new folder") << "neu" << false << false << "neu/" << QStringList{"spaet.txt", "y.txt"};
    // The list already shows this folder, so the tree's move must not read it again: spaet.txt
    // stays out.
    QTest::newRow("listed folder") << "neu" << true << false << "neu/" << QStringList{"y.txt"};
    QTest::newRow("vanished folder") << "weg" << false << true << "alt/" << QStringList{"x.txt"};
}

void TstMainWindow::treeChange()
{
    QFETCH(QString, target);
    QFETCH(bool, listedFirst);
    QFETCH(bool, removedFirst);
    QFETCH(QString, listed);
    QFETCH(QStringList, rows);

    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    makeFile(root + QStringLiteral("alt/x.txt"));
    makeFile(root + QStringLiteral("neu/y.txt"));
    makeFolder(root + QStringLiteral("neu/unten"));
    makeFolder(root + QStringLiteral("weg"));
    auto w = start({root + QStringLiteral("alt/")});
    QCOMPARE(names(*w), QStringList{"x.txt"});
    auto* filter = child<QLineEdit>(*w, "editFilterMaske");
    filter->setText(QStringLiteral("y"));
    // Without this the folder neu/unten would appear among the expected rows.
    w->fileList().setShowFolders(false);
    if (listedFirst) {
        // The list moves on while the tree still stands on alt/. That is the state in which the
        // tree's later report names a folder that is already listed.
        w->fileList().setCurrentFolder(Kronel::NativePath(shown(root + target)));
        w->fileList().FillFileList(QStringLiteral("*"), w->fileList().showFolders());
        waitForFill(*w);
    }
    // Files that only a later fill would show tell whether the list was read again.
    makeFile(root + QStringLiteral("alt/spaet.txt"));
    makeFile(root + QStringLiteral("neu/spaet.txt"));

    // Moves the tree but leaves the list alone for now; the tree reports the move later, which
    // gives the removal below its chance to come first.
    QVERIFY(w->fileList().setTreePath(root + target));
    auto* tree = child<QTreeView>(*w, "XTree");
    // Expanded so that a later reset of the node can be seen: in the two rows that keep the list
    // it ends up collapsed.
    tree->expand(tree->currentIndex());
    if (removedFirst) {
        if (IsWindows())
            QSKIP("Windows keeps a folder that the tree watches from being removed");
        QVERIFY(QDir(root + target).removeRecursively());
    }
    // In two of the rows nothing is read, so there is no condition to wait for. The events simply
    // get 50 ms to deliver the tree's report.
    QTest::qWait(50);

    QCOMPARE(Kronel::PathText(w->fileList().currentFolder()), shown(root + listed));
    QCOMPARE(names(*w), rows);
    QCOMPARE(child<QLabel>(*w, "lblPfad")->text(), shown(root + listed));
    QCOMPARE(w->fileList().treePath() + QLatin1Char('/'), root + listed);
    if (listedFirst || removedFirst) {
        // The kept list keeps its filter text and takes the focus; a newly read folder starts with
        // an empty filter.
        QCOMPARE(filter->text(), QStringLiteral("y"));
        QVERIFY(!tree->isExpanded(tree->currentIndex()));
        QVERIFY(child<QTableView>(*w, "XFiles")->hasFocus());
    } else {
        QVERIFY(filter->text().isEmpty());
    }
}

// A fill asked for from an event that runs inside a fill waits for it and then runs once, with the
// latest arguments; the list never holds entries of two folders.
void TstMainWindow::fillAskedForDuringAFill_data()
{
    QTest::addColumn<bool>("afterRowsAreIn"); // and while their stamps are still being read
    QTest::newRow("while the list is empty") << false;
    QTest::newRow("after the rows are in, while their stamps are read") << true;
}

void TstMainWindow::fillAskedForDuringAFill()
{
    QFETCH(bool, afterRowsAreIn);
    if (afterRowsAreIn && IsWindows())
        QSKIP("The listing brings the stamps with the names: a fill is over once its rows are in");
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    // The names in b/ tell the two requests apart: "x" fits b-x and b-xy, "y" fits b-y and b-xy. A
    // result of b-xy and b-y therefore means that the last request won.
    for (const char* f : {"a/a1.txt", "a/a2.txt", "b/b-x.txt", "b/b-y.txt", "b/b-xy.txt"})
        makeFile(root + QString::fromLatin1(f));
    auto w = start({root + QStringLiteral("a/")});
    QCOMPARE(names(*w).size(), 2);

    int requests = 0;
    QStringList rowsBeforeRequest;
    bool fillingBeforeRequest = false;
    QStringList rowsRightAfterRequest;
    // Records the state first, then asks twice. It uses namesNow(), as names() would wait for the
    // very fill it is meant to interrupt.
    auto askTwice = [&] {
        ++requests;
        rowsBeforeRequest = namesNow(*w);
        fillingBeforeRequest = w->fileList().isFilling();
        w->fileList().setCurrentFolder(QFile::encodeName(root + QStringLiteral("b/")));
        w->fileList().FillFileList(QStringLiteral("x"), true);
        w->fileList().FillFileList(QStringLiteral("y"), true);
        rowsRightAfterRequest = namesNow(*w);
    };
    QMetaObject::Connection hook;
    if (afterRowsAreIn) {
        hook = connect(w->fileList().model(), &QAbstractItemModel::layoutChanged, this, [&] {
            // Disconnected at the first signal, because layoutChanged can come again and a second
            // request would spoil the count. The request is queued so that it runs as an event of
            // its own and not in the middle of the model's signal.
            disconnect(hook);
            QMetaObject::invokeMethod(this, askTwice, Qt::QueuedConnection);
        });
    } else {
        // Queued before the fill is started, so it runs the first time that events are processed
        // after that, while the list is still empty.
        QMetaObject::invokeMethod(this, askTwice, Qt::QueuedConnection);
    }
    w->fileList().setCurrentFolder(QFile::encodeName(root + QStringLiteral("a/")));
    w->fileList().FillFileList(QStringLiteral("*"), true);
    QTRY_COMPARE(requests, 1);
    waitForFill(*w);
    // If the signal never came, the hook is still connected and refers to locals of this function.
    // Disconnecting an empty connection does nothing.
    disconnect(hook);

    QCOMPARE(requests, 1);
    // The rows of a/ were in, or not yet, as the row says; either way that fill still went on.
    QCOMPARE(rowsBeforeRequest, afterRowsAreIn ? QStringList({"a1.txt", "a2.txt"}) : QStringList());
    QVERIFY(fillingBeforeRequest);
    QVERIFY(rowsRightAfterRequest.isEmpty()); // no rows of the old folder under the new one
    // The interrupting request ran to its end, with the filter of the second call and sorted by
    // name.
    QCOMPARE(names(*w), QStringList({"b-xy.txt", "b-y.txt"}));
    QCOMPARE(child<QLabel>(*w, "lblPfad")->text(), root + QStringLiteral("b/"));
    QCOMPARE(child<QLabel>(*w, "lblStatusElemente")->text(), QStringLiteral("2 Elemente"));
    QVERIFY(!w->fileList().model()->columnCaption(0).isEmpty());
}

// While a change run goes on its rows stay; a fill asked for meanwhile comes once the run is over.
void TstMainWindow::fillAskedForWhileBusy()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    for (const char* f : {"a/a1.txt", "a/a2.txt", "b/b1.txt"})
        makeFile(root + QString::fromLatin1(f));
    auto w = start({root + QStringLiteral("a/")});
    QCOMPARE(names(*w), QStringList({"a1.txt", "a2.txt"}));

    // Stands in for a change run, which works on the rows shown and would lose them to a fill.
    w->fileList().setBusy(true);
    w->fileList().setCurrentFolder(Kronel::NativePath(shown(root + QStringLiteral("b/"))));
    w->fileList().FillFileList(QStringLiteral("*"), true);
    // Waiting does not bring the new folder as long as the list is busy: the request is kept, and
    // the rows of a/ stay.
    QCOMPARE(names(*w), QStringList({"a1.txt", "a2.txt"}));
    // Ending the busy state starts the kept request without another call.
    w->fileList().setBusy(false);
    QCOMPARE(names(*w), QStringList{"b1.txt"});
    QCOMPARE(child<QLabel>(*w, "lblPfad")->text(), shown(root + QStringLiteral("b/")));
}

void TstMainWindow::rowPathsAndSelectedRow()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"})
        makeFile(root + QString::fromLatin1(f));
    auto w = start({root});
    auto* list = child<QTableView>(*w, "XFiles");
    // -1 stands for no selection, so callers must test for it before they use it as a row.
    QCOMPARE(w->fileList().selectedRow(), -1);

    // Selected from the bottom up: rows come back in list order; the current row wins while it is selected.
    auto* selection = list->selectionModel();
    // Without the Clear flag the second call adds to the selection instead of replacing it.
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection->setCurrentIndex(w->fileList().model()->index(3, 0), rows);
    selection->setCurrentIndex(w->fileList().model()->index(1, 0), rows);
    QCOMPARE(w->fileList().selectedRows(), QList<int>({1, 3}));
    QCOMPARE(w->fileList().selectedRow(), 1);
    // Deselecting leaves the current index on row 1. Since that row is no longer selected,
    // selectedRow() falls back to the remaining row 3.
    selection->select(w->fileList().model()->index(1, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QCOMPARE(w->fileList().selectedRow(), 3);
    QCOMPARE(w->fileList().rowPath(3), Kronel::NativePath(shown(root) + QStringLiteral("d.txt")));
    QCOMPARE(child<QLabel>(*w, "lblStatusElementeAusgewaehlt")->text(),
             QStringLiteral("1 Element ausgewählt"));
}

// Listing a folder must not read its files: that would move the "Letzter Zugriff" the user just set.
void TstMainWindow::folderTreeReadsNoFile()
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    // Without a known extension a type lookup would sniff the contents.
    const QString file = root + QStringLiteral("LIESMICH");
    makeFile(file, 100);
    // Far older than the file's modification time. Linux systems that save on access time updates
    // (relatime) still write one in that case, so a read would be noticed there too.
    const QDateTime old(QDate(2001, 5, 4), QTime(3, 2, 1), Qt::UTC);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old, QFileDevice::FileAccessTime));
    }

    auto w = start({file});
    auto* tree = child<QTreeView>(*w, "XTree");
    auto* model = qobject_cast<Kronel::FolderTreeModel*>(tree->model());
    QVERIFY(model);
    // The model looks folders up by their native bytes and without the slash at the end, hence
    // chopped(1).
    const QModelIndex folder = model->index(QFile::encodeName(root.chopped(1)));
    QVERIFY(folder.isValid());
    tree->expand(folder);
    // Loads the level at once instead of leaving it to the view's events, so the loop below has
    // the rows to ask about.
    if (model->canFetchMore(folder))
        model->fetchMore(folder);
    // Asking for the icon is the step at which a type lookup could open files.
    for (int row = 0; row < model->rowCount(folder); ++row)
        model->data(model->index(row, 0, folder), Qt::DecorationRole);
    QCOMPARE(QFileInfo(file).fileTime(QFileDevice::FileAccessTime).toUTC(), old);
}

// --- the window's size and the columns -----------------------------------------------------------

namespace {

// Compared with the viewport's width: a smaller sum leaves a gap at the right, a larger one brings
// up the horizontal scroll bar.
int columnsWidth(const QTableView& list)
{
    int width = 0;
    for (int column = 0; column < list.model()->columnCount(); ++column)
        width += list.columnWidth(column);
    return width;
}

} // namespace

void TstMainWindow::firstStartFitsTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("wholeCameraName"); // a phone camera's file name shows whole
    // Too narrow for the long name once the other columns are whole, so here the name column just
    // has to reach 100 px.
    QTest::newRow("1024 x 768") << "Test-Klein" << false;
    QTest::newRow("1366 x 768") << "Test-Laptop" << true;
    QTest::newRow("1920 x 1080") << "Test" << true;
}

// Without stored settings: as high as the screen allows up to 900 px, and every column whole.
void TstMainWindow::firstStartFitsTheScreen()
{
    QFETCH(QString, screen);
    QFETCH(bool, wholeCameraName);
    if (IsWindows() && screen != QLatin1String("Test"))
        QSKIP("Wine's stand-in fonts are wider than the system's: at 1366 px and below the columns don't fit");
    auto w = startOn(screen, {m_home});
    const QRect available = w->screen()->availableGeometry();
    QCOMPARE(w->screen()->name(), screen);
    // The frame is tested and not the client area, as the title bar and borders have to be on the
    // screen too.
    QVERIFY2(
        available.contains(w->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    const QMargins frame = w->windowHandle()->frameMargins();
    // With 24 px of frame above and 4 below, a screen with 768 px available gives 740, while one
    // with 1080 px gives the upper limit of 900.
    QCOMPARE(w->height(), std::min(900, available.height() - frame.top() - frame.bottom()));

    const auto* list = child<QTableView>(*w, "XFiles");
    QTRY_COMPARE(columnsWidth(*list), list->viewport()->width());
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    // A stamp in its full length, measured in the list's own font. Columns 3 to 5 show stamps, and
    // 8 px are added for the cell's margins.
    const int stamp = list->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00"));
    const QFontMetrics captions = list->horizontalHeader()->fontMetrics();
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        const QString caption = w->fileList().model()->columnCaption(column);
        QVERIFY2(list->columnWidth(column) > captions.horizontalAdvance(caption), qPrintable(caption));
        QVERIFY2(column < 3 || list->columnWidth(column) > stamp + 8, qPrintable(caption));
    }
    QVERIFY(list->columnWidth(0) >= 100);
    if (wholeCameraName) {
        // Text, icon and the cell's margins.
        const int name = list->fontMetrics().horizontalAdvance(QStringLiteral("PXL_20230101_120000123.jpg")) +
                         list->iconSize().width() + 12;
        QVERIFY2(list->columnWidth(0) >= name, qPrintable(QString::number(name)));
    }
}

void TstMainWindow::frameKeptOnTheScreen_data()
{
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("whole"); // the first start's bounds; else only the title bar is kept on
    QTest::addColumn<QRect>("expected");
    // Also the upper part of the worked cases: with the frame used in the test, 4 px left, right
    // and below and 24 px above, a client area on this screen may reach from 4 to 1020 across and
    // from 24 to 764 down.
    const QRect small(0, 0, 1024, 768);
    // A panel along the top, as many desktops have.
    const QRect panel(0, 32, 1366, 736);
    QTest::newRow("first start, as large as the screen") << small << small << true << QRect(4, 24, 1016, 740);
    // The panel moves the top: 32 + 24 = 56. The frame takes 8 px of the width and 28 of the
    // height, which leaves 1358 x 708.
    QTest::newRow("first start below a panel")
        << QRect(0, 32, 1366, 736) << panel << true << QRect(4, 56, 1358, 708);
    QTest::newRow("first start, already on")
        << QRect(100, 100, 800, 600) << small << true << QRect(100, 100, 800, 600);
    // Moved and not shrunk, since it fits: the client area may end at 1024 - 4 = 1020, so it
    // starts at 1020 - 800 = 220.
    QTest::newRow("first start, beyond the right edge")
        << QRect(500, 50, 800, 600) << small << true << QRect(220, 50, 800, 600);
    // Moved down by the title bar's 24 px and no further correction: x stays 0, although the left
    // border then lies outside the screen.
    QTest::newRow("stored, title bar above the top")
        << QRect(0, 0, 800, 600) << small << false << QRect(0, 24, 800, 600);
    // It reaches to x = 1300 on a screen of 1024, but the title bar can still be gripped, so the
    // user's own bounds are respected.
    QTest::newRow("stored beyond the right edge stays")
        << QRect(500, 50, 800, 600) << small << false << QRect(500, 50, 800, 600);
}

// The window manager tells the frame only after the window is up; bounds taken for the client area
// alone would put the title bar above the screen, where the window can't be taken and moved.
void TstMainWindow::frameKeptOnTheScreen()
{
    QFETCH(QRect, client);
    QFETCH(QRect, screen);
    QFETCH(bool, whole);
    QFETCH(QRect, expected);
    const QMargins frame(4, 24, 4, 4);
    const QRect fitted = whole ? FitFrameInto(client, frame, screen) : KeepTitleBarOn(client, frame, screen);
    QCOMPARE(fitted, expected);
    // Beyond the expected numbers this states the rule itself: client area plus frame lie inside
    // the screen.
    if (whole)
        QVERIFY(screen.contains(fitted.marginsAdded(frame)));
}

void TstMainWindow::deepFolderNamedInTheTree_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("1024 x 768, the tree at its narrowest") << "Test-Klein";
    QTest::newRow("1920 x 1080") << "Test";
}

// However deep the folder shown, its name is in view in the tree, and the other names at its level
// can be scrolled to whole.
void TstMainWindow::deepFolderNamedInTheTree()
{
    QFETCH(QString, screen);
    const QString deep = m_home + QStringLiteral("Fotos/2023/Urlaub/Kroatien/Kamera 2/Serienaufnahmen/");
    // The long name makes the level below wider than a narrow tree. These folders stay in home for
    // the rest of the run; firstStartWithoutSettings(), which counts three entries there, is
    // declared earlier and so runs before.
    makeFolder(deep + QStringLiteral("unbearbeitete Aufnahmen vom Vormittag"));
    auto w = startOn(screen, {deep});
    waitForFill(*w);
    const auto* tree = child<QTreeView>(*w, "XTree");
    // cleanPath() drops the slash at the end, as the tree spells its folders.
    QCOMPARE(w->fileList().treePath(), QDir::cleanPath(deep));
    const QRect node = tree->visualRect(tree->currentIndex());
    // The beginning of the name is enough to recognise the folder; the whole of "Serienaufnahmen"
    // need not fit into the narrowest tree.
    const int name = tree->fontMetrics().horizontalAdvance(QStringLiteral("Serien"));
    QVERIFY2(node.left() >= 0 && node.left() + tree->iconSize().width() + name <= tree->viewport()->width(),
             qPrintable(QStringLiteral("%1 in %2").arg(node.left()).arg(tree->viewport()->width())));

    // The test does not expand the node itself; it waits until the tree has opened it and loaded
    // the level below.
    QTRY_VERIFY(tree->isExpanded(tree->currentIndex()) && tree->model()->rowCount(tree->currentIndex()) > 0);
    const QModelIndex inside = tree->model()->index(0, 0, tree->currentIndex());
    // visualRect() is relative to the visible part, so the scroll position is added to get the
    // place in the whole content. Icon and text width then give the right end of the name.
    const int whole = tree->visualRect(inside).left() + tree->horizontalScrollBar()->value() +
                      tree->iconSize().width() +
                      tree->fontMetrics().horizontalAdvance(inside.data().toString());
    // The column sets how far the tree can be scrolled. If it were narrower than the name's right
    // end, the rest could never come into view.
    QTRY_VERIFY2(tree->header()->sectionSize(0) >= whole,
                 qPrintable(QStringLiteral("%1 for %2").arg(tree->header()->sectionSize(0)).arg(whole)));
}

void TstMainWindow::nameColumnTakesWhatIsLeft_data()
{
    QTest::addColumn<int>("storedName"); // 0: none stored
    QTest::addColumn<bool>("userSizesType");
    QTest::addColumn<bool>("follows"); // the name column follows the window's width
    QTest::newRow("nothing stored") << 0 << false << true;
    QTest::newRow("the user sizes a column") << 0 << true << false;
    QTest::newRow("a stored width wins") << 230 << false << false;
}

void TstMainWindow::nameColumnTakesWhatIsLeft()
{
    QFETCH(int, storedName);
    QFETCH(bool, userSizesType);
    QFETCH(bool, follows);
    // Nothing is written for 0, so those rows start without the entry, as a first start does.
    if (storedName)
        RegWriteInteger(KeyListe, "SpalteName", storedName);
    // Stored bounds fix the width at 1300. The later growth to 1500 still ends at 100 + 1500 =
    // 1600, inside the 1920 px screen.
    const QRect bounds(100, 100, 1300, 700);
    RegWriteInteger(KeyPosition, "Left", bounds.left());
    RegWriteInteger(KeyPosition, "Top", bounds.top());
    RegWriteInteger(KeyPosition, "Width", bounds.width());
    RegWriteInteger(KeyPosition, "Height", bounds.height());

    int type = 0;
    {
        auto w = start({m_home});
        auto* list = child<QTableView>(*w, "XFiles");
        if (storedName)
            QCOMPARE(list->columnWidth(0), storedName);
        else
            QTRY_COMPARE(columnsWidth(*list), list->viewport()->width());
        if (userSizesType) {
            // Dragging the divider after "Typ" to the right.
            QHeaderView* header = list->horizontalHeader();
            const int before = header->sectionSize(2);
            // The last pixel of the column, where the header takes the mouse for its divider. A
            // column at 300 with a width of 120 has it at 419.
            const int edge = header->sectionViewportPosition(2) + before - 1;
            const int y = header->height() / 2;
            // Sent to the viewport, which is the widget that receives the header's mouse events. A
            // real drag is needed, because a width set by code does not count as the user's.
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
            QCOMPARE(header->sectionSize(2), before + 40);
        }
        // Read after the drag, so it is the user's width that has to survive the resize and the
        // restart.
        type = list->columnWidth(2);
        const int name = list->columnWidth(0);
        w->resize(bounds.width() + 200, bounds.height());
        QTRY_COMPARE(w->width(), bounds.width() + 200);
        if (follows) {
            QTRY_COMPARE(columnsWidth(*list), list->viewport()->width());
            // The whole 200 px go to the name column; the others keep their widths.
            QCOMPARE(list->columnWidth(0), name + 200);
        } else {
            // Lets pending layout events run first. Otherwise a column that wrongly follows the
            // window might not have changed yet when it is compared.
            QTest::qWait(0);
            QCOMPARE(list->columnWidth(0), name);
        }
        QCOMPARE(list->columnWidth(2), type);
        QVERIFY(w->close());
    }
    // A name column that follows the window is stored as 0, to follow it again at the next start.
    QCOMPARE(RegReadInteger(KeyListe, "SpalteName", -1) == 0, follows);
    QCOMPARE(RegReadInteger(KeyListe, "SpalteTyp", -1), type);
    auto w = start({m_home});
    auto* list = child<QTableView>(*w, "XFiles");
    // After the restart the name column fills the room again, beside the stored width of the type
    // column.
    if (follows)
        QTRY_COMPARE(columnsWidth(*list), list->viewport()->width());
    QCOMPARE(list->columnWidth(2), type);
}

void TstMainWindow::startupSelectionInView_data()
{
    QTest::addColumn<QString>("given"); // in a folder of 150 subfolders and 150 files
    QTest::newRow("file near the end") << "Urlaub_Bild_140.jpg";
    QTest::newRow("folder near the end") << "Ordner 140";
}

// The list opens on the given entry, wherever it sorts, and the keyboard goes on from there.
void TstMainWindow::startupSelectionInView()
{
    QFETCH(QString, given);
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    for (int i = 1; i <= 150; ++i) {
        // Padded to three digits, 7 becoming "007", so that sorting by name follows the numbers.
        // With folders first, "Ordner 140" is row 139 and file 140 is row 150 + 139 = 289, both
        // far below the first page.
        const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        makeFolder(root + QStringLiteral("Ordner ") + number);
        makeFile(root + QStringLiteral("Urlaub_Bild_") + number + QStringLiteral(".jpg"));
    }
    auto w = start({root + given});
    QCOMPARE(selectedNames(*w), QStringList{given});
    auto* list = child<QTableView>(*w, "XFiles");
    // value(0) can't fall back to its default here: the comparison above has made sure that
    // exactly the given entry is selected.
    const QModelIndex cell = w->fileList().model()->index(w->fileList().selectedRows().value(0), 0);
    // The cell's centre is tested, so a row slightly cut off at the edge of the viewport still
    // counts as in view.
    QTRY_VERIFY2(
        list->viewport()->rect().contains(list->visualRect(cell).center()),
        qPrintable(
            QStringLiteral("row %1 scrolled to %2").arg(cell.row()).arg(list->verticalScrollBar()->value())));
    // The current row is what the arrow keys start from; selecting and scrolling alone would leave
    // it elsewhere.
    QCOMPARE(list->currentIndex().row(), cell.row());
}

// One spelling of the date mode, on the button at the start as in the main menu.
void TstMainWindow::modeButtonSpelledAsTheMenu()
{
    auto w = start({m_home});
    auto* button = child<QPushButton>(*w, "bbUmschalten");
    QCOMPARE(button->text(), QStringLiteral("Datum+Zeit"));
    QCOMPARE(button->text(), Named<QAction>(*w, "popHamMenuItemDatumUndZeit")->text().section(QLatin1Char('\t'), 0, 0));
    // Away and back again: the text set when the mode changes must be spelled like the one at the
    // start.
    Named<QAction>(*w, "popHamMenuItemTimeshift")->trigger();
    Named<QAction>(*w, "popHamMenuItemDatumUndZeit")->trigger();
    QCOMPARE(button->text(), QStringLiteral("Datum+Zeit"));
}

int main(int argc, char* argv[])
{
    // Settings, home and screen are the test's own; all of it before the application exists.
    QTemporaryDir home;
    // The folders are declared before the application and so are removed after it has ended.
    QTemporaryDir config;
    QTemporaryDir screen;
    g_home = &home;
    g_config = &config;
    // Set before the application exists, since Qt and the program look up home and settings
    // through the environment.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString screenFile = screen.filePath(QStringLiteral("screen.json"));
    {
        // The block closes the file, which writes out its buffer, before the platform plugin reads
        // it.
        QFile f(screenFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Each arg() fills the lowest number left, so the order of the calls matters: name, left,
        // top, width, height. 96 dpi and a ratio of 1 keep the tests' pixel counts equal to device
        // pixels.
        const QString screenText = QStringLiteral(R"({"name":"%1","x":%2,"y":%3,"width":%4,"height":%5,)"
                                                  R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1})");
        // The platform takes the screens in the order of their names: the first is the primary one.
        QStringList screens{
            screenText.arg(QStringLiteral("Test")).arg(0).arg(0).arg(ScreenWidth).arg(ScreenHeight)};
        for (const SmallScreen& small : SmallScreens)
            screens << screenText.arg(QString::fromLatin1(small.name))
                           .arg(small.left)
                           .arg(SmallScreensTop)
                           .arg(small.width)
                           .arg(small.height);
        f.write(QStringLiteral(R"({"screens":[%1]})").arg(screens.join(QLatin1Char(','))).toUtf8());
    }
    // Relative: a colon in the path (C:/...) would end the platform's option.
    QDir::setCurrent(screen.path());
    // The name is resolved against the current folder while QApplication is being built, so that
    // folder must not change before then. Later changes by the tests do no harm.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screen.json");

    QApplication app(argc, argv);
    TstMainWindow test;
    // Returns the number of failed tests, so 0 means success to whatever started the program.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
