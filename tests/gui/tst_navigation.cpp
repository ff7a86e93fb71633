// Filter, folder toggle, selection, entering folders, properties and the path button.
//
// The properties request goes over a private session bus started here, to a stand-in file
// manager on a second connection of this process that records what it was asked.

#include "../TestFiles.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "ShownWindow.h"
#include "PathSpelling.h"
#include "PrivateBus.h"
#include "PermissionText.h"
#include "PropertiesWindow.h"
#include "ShellCommands.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace {

const QString StandInService = QStringLiteral("org.freedesktop.FileManager1");

// Where the file manager's rows skip.
const char* const NoBusReason = IsWindows()
                                    ? "Windows asks the shell for its dialog, not a file manager on a bus"
                                    : "no dbus-daemon for a private session bus";

} // namespace

// Answers like a desktop file manager would, and remembers the request.
class FileManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    // One entry for each call, holding that call's URI list. A size of 1 therefore means exactly
    // one request, and an empty list means that the file manager was not asked.
    QList<QStringList> requests;

  public slots:
    // The parameter types are the method's D-Bus signature: a list of strings and one string, "as"
    // and "s". Another type here would export a different method, and a call with the usual
    // arguments would no longer find it.
    void ShowItemProperties(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        requests << uris;
    }
};

class TstNavigation : public QObject
{
    Q_OBJECT
  public:
    // haveBus is decided once in main(), before the application object exists, and does not change
    // afterwards. When it is false, registerStandIn() refuses and the tests that depend on it
    // skip.
    explicit TstNavigation(bool haveBus) : m_haveBus(haveBus) {}

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void propertiesRequestCarriesExactPath_data();
    void propertiesRequestCarriesExactPath();
    void propertiesWithoutFileManager();

    void propertiesWindow_data();
    void propertiesWindow();
    void propertiesWindowForVanishedEntry();
    void propertiesWindowReusedPerEntry();
    void permissionText_data();
    void permissionText();

    void filterAppliesOnlyWhenAsked_data();
    void filterAppliesOnlyWhenAsked();
    void clearButtonListsAllAndKeepsFocus();
    void folderToggleTwiceRestores();
    void selectAllCounts_data();
    void selectAllCounts();
    void statusFollowsSelection();
    void enterOrProperties_data();
    void enterOrProperties();
    void enterWithNothingSelected();
    void pathButtonHandsOverFolder_data();
    void pathButtonHandsOverFolder();
    void pathButtonReportsFailure();
    void pathButtonIgnoresVanishedFolder();
    void linksMarked_data();
    void linksMarked();

  private:
    // withObject false: the name is taken, but nothing answers the method.
    bool registerStandIn(bool withObject = true);
    void unregisterStandIn();
    static QByteArray native(const QString& path) { return Kronel::NativePath(path); }
    static void setStamps(const QByteArray& path, Stamp access, Stamp write);

    // A shown main window listing folder.
    std::unique_ptr<TfrmKronelMain> openWindow(const QString& folder);
    static QStringList listed(TfrmKronelMain& w);
    static QRect rowRect(TfrmKronelMain& w, const QString& name);
    static QLineEdit* filterEdit(TfrmKronelMain& w) { return w.findChild<QLineEdit*>("editFilterMaske"); }
    static QTableView* list(TfrmKronelMain& w) { return w.findChild<QTableView*>("XFiles"); }
    static QAction* action(TfrmKronelMain& w, const char* name) { return w.findChild<QAction*>(name); }
    static QString label(TfrmKronelMain& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
    static QList<PropertiesWindow*> propertiesWindows();
    QString makeFixture();

    bool m_haveBus;
    QTemporaryDir m_tmp;
    // Lives as long as the test object because the bus connection holds a plain pointer to it
    // while it is registered. Its recorded requests are emptied in init().
    FileManagerStandIn m_standIn;
    // True only while the service name is really held. It makes registering twice harmless and
    // tells unregisterStandIn() whether there is anything to give back.
    bool m_standInRegistered = false;
    QString m_fixture;
    // Numbers the fixture folders, so that every call of makeFixture() starts with an empty one:
    // fixture1, fixture2 and so on, all below m_tmp.
    int m_fixtures = 0;
    bool m_haveLink = false; // "zu Alpha": Windows makes links only with a privilege, Wine 8 none usable
};

namespace {
// A folder as the window holds it: the platform's spelling, with its trailing delimiter.
QString shownFolder(const QString& path)
{
    return WithTrailingDelimiter(PlatformFolderPath(path));
}
} // namespace

namespace {
// Names the second connection, so that registering and unregistering reach the same one. The
// default session connection stays with the program under test, and its requests really cross the
// bus.
const QString StandInConnection = QStringLiteral("kronel-standin");
}

bool TstNavigation::registerStandIn(bool withObject)
{
    if (!m_haveBus)
        return false;
    // Qt keeps connections by name: after the first call this returns the one already open instead
    // of opening another.
    QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SessionBus, StandInConnection);
    if (!c.isConnected())
        return false;
    if (!m_standInRegistered) {
        // The object goes up before the name is claimed, so whoever sees the name can already call
        // the method. Without the object the name exists but a call gets an error reply, which is
        // the "name only" case of enterOrProperties().
        if (withObject)
            c.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_standIn,
                             QDBusConnection::ExportAllSlots);
        // Claiming a name can be refused, so the flag takes the result and not simply true.
        m_standInRegistered = c.registerService(StandInService);
    }
    return m_standInRegistered;
}

void TstNavigation::unregisterStandIn()
{
    // cleanup() calls this after every row, including those that never registered, and
    // propertiesWithoutFileManager() calls it as well. Without a registration it must do nothing.
    if (!m_standInRegistered)
        return;
    // This opens nothing; it refers to the connection that registerStandIn() made under this name.
    // The connection itself stays open for the next registration.
    QDBusConnection c(StandInConnection);
    c.unregisterService(StandInService);
    c.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    m_standInRegistered = false;
    // The name must be gone for the program's connection too before the next check.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(StandInService).value());
}

// Each stamp is given as seconds since 1970 and nanoseconds. Access comes first and write second;
// swapped arguments would still compile and only show up in the expected texts.
void TstNavigation::setStamps(const QByteArray& path, Stamp access, Stamp write)
{
    QVERIFY2(WriteDiskStamps(path, access, write), path.constData());
}

void TstNavigation::initTestCase()
{
    // The expected texts are German, for instance 1.234 with a dot between the thousands. Fixing
    // the default locale keeps them independent of the machine's settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(m_tmp.isValid());
}

// fixture/
//   Alpha/          a.txt b.txt c.txt
//   Einzeln/        nur.txt
//   zu Alpha -> Alpha
//   bericht.txt  bild.png  notiz.md
QString TstNavigation::makeFixture()
{
    // The counter is raised before use, so the first folder is fixture1. An empty return value
    // means that the fixture could not be built.
    const QString root = m_tmp.path() + QStringLiteral("/fixture") + QString::number(++m_fixtures);
    if (!QDir().mkpath(root))
        return {};
    // Opening for writing creates an empty file, and the QFile closes it when the lambda returns.
    // It does not create folders, so Alpha and Einzeln must be made before the loop below.
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    QDir(root).mkpath(QStringLiteral("Alpha"));
    QDir(root).mkpath(QStringLiteral("Einzeln"));
    for (const char* name : {"Alpha/a.txt", "Alpha/b.txt", "Alpha/c.txt", "Einzeln/nur.txt", "bericht.txt",
                             "bild.png", "notiz.md"})
        if (!touch(root + QLatin1Char('/') + QLatin1String(name)))
            return {};
    // The target is relative and resolves from the folder that holds the link, so "zu Alpha" leads
    // to the Alpha of this same fixture.
    m_haveLink = MakeSymlink("Alpha", native(root + QStringLiteral("/zu Alpha")));
    if (!m_haveLink) {
        // Elsewhere a failed link is an error of the fixture itself, reported by the empty path.
        // Only on Windows does the run go on without one, with m_haveLink false for the tests that
        // need a real link.
        if (!IsWindows())
            return {};
        // A plain copy stands in, so that names and counts stay; the link cases skip.
        for (const char* name : {"zu Alpha/a.txt", "zu Alpha/b.txt", "zu Alpha/c.txt"})
            if (!QDir(root).mkpath(QStringLiteral("zu Alpha")) ||
                !touch(root + QLatin1Char('/') + QLatin1String(name)))
                return {};
    }
    return root;
}

// Returns null when the window does not get shown and active, so callers check the pointer before
// they use it. The focus checks in several tests depend on the window being active.
std::unique_ptr<TfrmKronelMain> TstNavigation::openWindow(const QString& folder)
{
    auto w = RecordedWindow(QStringList{});
    w->resize(900, 600);
    if (!ShowActive(*w))
        return {};
    // The folder is held twice, as native bytes for the list and as text for the tree path. Both
    // are set before the fill, so that the list never shows one folder while the path names
    // another.
    w->fileList().setCurrentFolder(Kronel::NativePath(PlatformFolderPath(folder)));
    w->fileList().setTreePath(folder);
    w->fileList().FillFileList(QStringLiteral("*"), w->fileList().showFolders());
    QCoreApplication::processEvents();
    // The fill may still be running when FillFileList() returns. Every helper here that reads rows
    // waits in the same way, so tests can change the list and read it at once.
    waitForFill(*w);
    return w;
}

QStringList TstNavigation::listed(TfrmKronelMain& w)
{
    waitForFill(w);
    QStringList names;
    for (int row = 0; row < w.fileList().model()->rowCount(); ++row)
        names << w.fileList().model()->caption(row);
    // Sorting makes the result independent of the order on screen. The comparison is
    // case-sensitive, so capitals come first: "Alpha", "Einzeln", "bild.png", "zu Alpha". Expected
    // lists must be written in that order.
    names.sort();
    return names;
}

// The rectangle is that of the first column, in viewport coordinates, which is why the clicks go
// to the viewport and not to the view. An unknown name gives an invalid rectangle.
QRect TstNavigation::rowRect(TfrmKronelMain& w, const QString& name)
{
    waitForFill(w);
    for (int row = 0; row < w.fileList().model()->rowCount(); ++row)
        if (w.fileList().model()->caption(row) == name)
            return list(w)->visualRect(w.fileList().model()->index(row, 0));
    return {};
}

// Counts visible windows only: one that was closed but not yet deleted does not matter. A window
// with a parent is still found, because top level here means being a window of its own, not having
// no parent.
QList<PropertiesWindow*> TstNavigation::propertiesWindows()
{
    QList<PropertiesWindow*> found;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (auto* p = qobject_cast<PropertiesWindow*>(w); p && p->isVisible())
            found << p;
    return found;
}

void TstNavigation::init()
{
    // Runs before every data row, so a count of 1 in a test can only come from that row.
    m_standIn.requests.clear();
}

// Runs after a row that failed as well, where the test function returned early and could not tidy
// up for itself.
void TstNavigation::cleanup()
{
    // Some tests leave a hook in the recorder that refers to their local counter. That counter is
    // gone by now, so the hook must go before another dialog is recorded.
    Dialogs().reset();
    unregisterStandIn();
    // The main window of a test is gone by now, and with it the properties windows it owned. What
    // remains are those opened without a parent, as in propertiesWindow(). The list is a copy, so
    // deleting while walking it does not disturb the loop.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (qobject_cast<PropertiesWindow*>(w))
            delete w;
}

void TstNavigation::propertiesRequestCarriesExactPath_data()
{
    // The column holds bytes, not a QString, because a Linux file name need not be text. The last
    // row has 0xff and 0xfe, which never occur in UTF-8, and would not survive a conversion to
    // text and back.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("notiz.txt");
    QTest::newRow("spaces and shell characters") << QByteArray("a b \"c\" 'd' $HOME; e & f.txt");
    QTest::newRow("umlauts, hash, percent") << QByteArray("Grüße #1 100%.txt");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("alt\xff\xfe-latin1-\xe4.txt");
}

void TstNavigation::propertiesRequestCarriesExactPath()
{
    if (!registerStandIn())
        QSKIP(NoBusReason);
    QFETCH(QByteArray, name);
    const QByteArray path = native(m_tmp.path()) + '/' + name;
    QVERIFY(MakeFile(path));

    QVERIFY(ShowFileProperties(path));
    QTRY_COMPARE(m_standIn.requests.size(), 1);
    const QStringList uris = m_standIn.requests.constFirst();
    QCOMPARE(uris.size(), 1);
    const QString uri = uris.constFirst();
    QVERIFY2(uri.startsWith(QLatin1String("file:///")), qPrintable(uri));
    // One token of plain ASCII that decodes to the very bytes of the entry.
    QVERIFY2(!uri.contains(QLatin1Char(' ')) && !uri.contains(QLatin1Char('"')), qPrintable(uri));
    for (QChar c : uri)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(uri));
    QCOMPARE(QByteArray::fromPercentEncoding(uri.mid(7).toLatin1()), path);
    ::unlink(path.constData());
}

void TstNavigation::propertiesWithoutFileManager()
{
    if (!m_haveBus)
        QSKIP(NoBusReason);
    unregisterStandIn();
    const QByteArray path = native(m_tmp.filePath(QStringLiteral("ohne-dateimanager.txt")));
    QFile f(QFile::decodeName(path));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The bus is asked without waiting: the answer, and with it the fallback, comes from the event loop.
    bool fellBack = false;
    QVERIFY(ShowFileProperties(path, [&fellBack] { fellBack = true; }));
    // The callback must not run inside the call. Only the event loop, which QTRY_VERIFY turns
    // next, may deliver the answer that leads to it.
    QVERIFY(!fellBack);
    QTRY_VERIFY(fellBack);
    // Gives a request that is still on its way time to arrive; otherwise the empty list below
    // would prove little.
    QTest::qWait(50);
    QVERIFY(m_standIn.requests.isEmpty());
}

void TstNavigation::propertiesWindow_data()
{
    QTest::addColumn<QString>("entry");       // inside the fixture folder
    QTest::addColumn<QString>("link");        // made as a symbolic link to this, if set
    QTest::addColumn<int>("mode");            // given to the entry, if set and no link
    QTest::addColumn<QString>("type");        // empty: not checked
    QTest::addColumn<QString>("size");        // empty: row hidden
    QTest::addColumn<QString>("target");      // empty: row hidden
    QTest::addColumn<QString>("permissions"); // Linux; empty: not checked
    QTest::addColumn<QString>("attributes");  // Windows: one of the attributes shown; empty: not checked

    // A mode of 0 leaves the rights that the test gives every file, 0640. The size is that of the
    // 1234 bytes it writes, grouped the German way.
    QTest::newRow("file") << "bericht.txt" << QString() << 0 << QString() << "1.234 Bytes" << QString()
                          << "-rw-r----- (0640)" << QString();
    QTest::newRow("folder") << "Ordner A" << QString() << 0 << "Ordner" << QString() << QString()
                            << "drwxr-x--- (0750)" << QString();
    QTest::newRow("read-only file") << "bericht.txt" << QString() << 0440 << QString() << "1.234 Bytes"
                                    << QString() << "-r--r----- (0440)"
                                    << "Schreibgeschützt";
    QTest::newRow("link to a file, shown as its target") << "verweis.txt"
                                                         << "bericht.txt" << 0 << QString() << "1.234 Bytes"
                                                         << "bericht.txt"
                                                         << "-rw-r----- (0640)" << QString();
    // Type and target describe the link here, while the rights are those of the folder it leads
    // to: 0750, as set on "Ordner A".
    QTest::newRow("link to a folder")
        << "zum ordner"
        << "Ordner A" << 0 << "Verknüpfung auf: Ordner" << QString() << "Ordner A"
        << "drwxr-x--- (0750)" << QString();
    // With no target to look at, the size is the link's own, which is the length of the path
    // stored in it: "gibt es nicht" has 13 characters, hence 13 Bytes.
    QTest::newRow("dangling link") << "kaputt"
                                   << "gibt es nicht" << 0 << QString() << "13 Bytes"
                                   << "gibt es nicht (nicht vorhanden)" << QString() << QString();
}

void TstNavigation::propertiesWindow()
{
    QFETCH(QString, entry);
    QFETCH(QString, link);
    QFETCH(int, mode);
    QFETCH(QString, type);
    QFETCH(QString, size);
    QFETCH(QString, target);
    QFETCH(QString, permissions);
    QFETCH(QString, attributes);

    if (!link.isEmpty() && IsWindows())
        QSKIP("no symbolic link: Windows makes them only with a privilege or in developer mode, and "
              "Wine 8's can't be opened as links");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray file = native(dir.filePath(QStringLiteral("bericht.txt")));
    const QByteArray sub = native(dir.filePath(QStringLiteral("Ordner A")));
    {
        // The inner block closes the file before its stamps are set. Data still in the buffer
        // would otherwise be written afterwards and replace the write time with the current one.
        QFile f(QFile::decodeName(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'x'));
    }
    QVERIFY(SetPermissions(file, 0640));
    QVERIFY(MakeFolder(sub));
    QVERIFY(SetPermissions(sub, 0750));
    // 24.12.2023 18:30:00,1234567 and 01.07.2024 12:00:00,0000001 in Berlin (winter, summer), in steps
    // that Windows keeps too.
    setStamps(file, {1719828000, 100}, {1703439000, 123456700});
    setStamps(sub, {1719828000, 100}, {1703439000, 123456700});
    const QString entryPath = dir.filePath(entry);
    // Changing the rights leaves access and write times alone, so this may follow the stamps. 0
    // stands for no change and cannot be used to ask for a file without any rights.
    if (mode)
        QVERIFY(SetPermissions(native(entryPath), mode));

    // Given as the window gives it: in the platform's spelling, with backslashes on Windows.
    const QByteArray path = native(PlatformFolderPath(entryPath));
    // Made last and with a relative target, so it resolves inside this temporary folder. For the
    // dangling row no entry of the target's name was ever created.
    if (!link.isEmpty())
        QVERIFY(MakeSymlink(QFile::encodeName(link), path));

    // Without a parent nothing owns the window at the end of the test; cleanup() deletes it.
    PropertiesWindow* w = PropertiesWindow::showFor(path, nullptr);
    QVERIFY(w);
    // A label that does not exist gives a text no row expects. The comparison then fails and shows
    // the reason, where a null pointer would end the whole run.
    auto value = [w](const char* name) {
        QLabel* l = w->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<missing>");
    };
    // False for a missing label as well as for a hidden one. A label counts as visible only once
    // its window is shown, so this is meant for use after the wait below.
    auto shown = [w](const char* name) {
        QLabel* l = w->findChild<QLabel*>(QLatin1String(name));
        return l && l->isVisible();
    };
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->isModal());

    QCOMPARE(value("lblEigName"), entry);
    QCOMPARE(value("lblEigOrdner"), shownFolder(QDir(dir.path()).absolutePath()));
    if (!type.isEmpty())
        QCOMPARE(value("lblEigTyp"), type);
    QVERIFY(!value("lblEigTyp").isEmpty());
    // An empty expected size means that the row must be hidden, not that the check is left out.
    // The target works the same way, whereas an empty type, permissions or attributes skips the
    // comparison.
    QCOMPARE(shown("lblEigGroesse"), !size.isEmpty());
    if (!size.isEmpty())
        QCOMPARE(value("lblEigGroesse"), size);
    QCOMPARE(shown("lblEigZiel"), !target.isEmpty());
    if (!target.isEmpty())
        QCOMPARE(value("lblEigZiel"), target);
    if (IsWindows()) {
        // What Windows has: attributes, and the owner where the security API names one; no POSIX rights.
        QVERIFY(!shown("lblEigRechte"));
        QVERIFY(shown("lblEigAttribute"));
        if (!attributes.isEmpty())
            QVERIFY2(value("lblEigAttribute").contains(attributes), qPrintable(value("lblEigAttribute")));
        // An owner may be missing, but a row that is shown without a text may not.
        QVERIFY(!shown("lblEigBesitzer") || !value("lblEigBesitzer").isEmpty());
    } else {
        QVERIFY(!shown("lblEigAttribute"));
        if (!permissions.isEmpty())
            QCOMPARE(value("lblEigRechte"), permissions);
        // The owner is taken from the regular file even when the entry is a folder or a link,
        // since this process created all of them. Only the part in brackets is compared, as the
        // name before it depends on the machine.
        QVERIFY2(value("lblEigBesitzer").contains(QStringLiteral("(%1)").arg(OwnerOf(file))),
                 qPrintable(value("lblEigBesitzer")));
    }

    // Two digits each for day and month, four for the year, and always nine after the comma. A
    // fraction with its trailing zeros cut off would not match.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d,\\d{9}$"));
    if (target.endsWith(QLatin1String("(nicht vorhanden)"))) {
        // A dangling link stands for itself, with stamps of its own.
        QVERIFY2(stamp.match(value("lblEigGeaendert")).hasMatch(), qPrintable(value("lblEigGeaendert")));
    } else {
        // The fraction is nanoseconds filled up to nine digits: the 100 ns given as access time
        // appear as ,000000100. For links these are the target's stamps, since the link itself got
        // none from the test.
        QCOMPARE(value("lblEigGeaendert"), QStringLiteral("24.12.2023 18:30:00,123456700"));
        QCOMPARE(value("lblEigLetzter"), QStringLiteral("01.07.2024 12:00:00,000000100"));
    }
    const QString creation = value("lblEigErstellt");
    // The test cannot set a creation time, and not every file system reports one. So either the
    // form is checked or the text that says it is unknown.
    QVERIFY2(stamp.match(creation).hasMatch() || creation.startsWith(QLatin1String("nicht bekannt")),
             qPrintable(creation));
}

void TstNavigation::propertiesWindowForVanishedEntry()
{
    const QByteArray path = native(m_tmp.filePath(QStringLiteral("nie angelegt")));
    // An entry that does not exist gives a null pointer, and callers have to expect that instead
    // of an empty window.
    QVERIFY(!PropertiesWindow::showFor(path, nullptr));
}

void TstNavigation::propertiesWindowReusedPerEntry()
{
    // Parent of both windows, so they are deleted with it when the test ends. It is never shown
    // itself.
    QWidget owner;
    const QByteArray a = native(m_tmp.filePath(QStringLiteral("eins.txt")));
    const QByteArray b = native(m_tmp.filePath(QStringLiteral("zwei.txt")));
    for (const QByteArray& p : {a, b}) {
        QFile f(QFile::decodeName(p));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    PropertiesWindow* first = PropertiesWindow::showFor(a, &owner);
    QVERIFY(first);
    // The same path must give the same object, not a second window with equal contents, which is
    // why pointers are compared. The other path below must give a different one.
    QCOMPARE(PropertiesWindow::showFor(a, &owner), first);
    PropertiesWindow* other = PropertiesWindow::showFor(b, &owner);
    QVERIFY(other && other != first);
    // Having a parent must not embed it: it remains a window of its own.
    QVERIFY(first->isWindow() && other->isVisible());
}

void TstNavigation::permissionText_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("text");
    // The POSIX type bits, spelled out: a regular file and a folder.
    constexpr uint RegularFile = 0100000;
    constexpr uint Folder = 0040000;
    QTest::newRow("file 644") << uint(RegularFile | 0644) << "-rw-r--r-- (0644)";
    // 04755 is setuid (04000) on top of 0755. The owner's execute bit is set, so the x in the
    // third place turns into a small s.
    QTest::newRow("setuid with execute") << uint(RegularFile | 04755) << "-rwsr-xr-x (4755)";
    // 02640 is setgid (02000) on 0640. The group has no execute bit, so the place shows a capital
    // S: the special bit is there, but execute is not.
    QTest::newRow("setgid without execute") << uint(RegularFile | 02640) << "-rw-r-S--- (2640)";
    // The sticky bit (01000) uses the last place, that of execute for others: a small t when
    // others may enter, as with 0777, and a capital T when they may not, as with 0770 in the next
    // row.
    QTest::newRow("sticky folder") << uint(Folder | 01777) << "drwxrwxrwt (1777)";
    QTest::newRow("sticky without execute") << uint(Folder | 01770) << "drwxrwx--T (1770)";
}

void TstNavigation::permissionText()
{
    if (IsWindows())
        QSKIP("POSIX rights: Windows shows attributes instead");
    QFETCH(uint, mode);
    QFETCH(QString, text);
    QCOMPARE(PermissionText(mode), text);
}

void TstNavigation::filterAppliesOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expected");
    const QStringList report{"bericht.txt"};
    QTest::newRow("Enter") << "enter"
                           << "bericht" << report;
    // Doubles as the check that case does not matter and that a plain text matches anywhere in the
    // name: "ERICH" is found inside "bericht.txt".
    QTest::newRow("keypad Enter") << "keypad"
                                  << "ERICH" << report;
    QTest::newRow("the edit's button") << "button"
                                       << "bericht" << report;
    // With wildcards the question mark stands for one character, here the x of .txt. No other name
    // in the fixture has such an ending.
    QTest::newRow("wildcards") << "enter"
                               << "*.t?t" << QStringList{"bericht.txt"};
    QTest::newRow("no match") << "button"
                              << "gibtsnicht" << QStringList{};
}

void TstNavigation::filterAppliesOnlyWhenAsked()
{
    QFETCH(QString, how);
    QFETCH(QString, mask);
    QFETCH(QStringList, expected);
    m_fixture = makeFixture();
    QVERIFY(!m_fixture.isEmpty());
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    const QStringList all = listed(*w);
    // Three folders, counting "zu Alpha", and three files.
    QCOMPARE(all.size(), 6);

    QLineEdit* edit = filterEdit(*w);
    edit->setFocus();
    QTest::keyClicks(edit, mask);
    QCOMPARE(edit->text(), mask);
    // Typing alone must leave the list as it was; only the Enter key or the button applies the
    // mask.
    QCOMPARE(listed(*w), all);

    // Enter must not travel on to the window.
    int returnsSeenByWindow = 0;
    // Qt passes a key press that the focused widget does not accept on to its parents. A filter on
    // the main window therefore sees an Enter that the edit let through. It returns false, so it
    // counts without changing what happens.
    struct Spy : QObject
    {
        int* count;
        explicit Spy(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter))
                ++*count;
            return false;
        }
    } spy(&returnsSeenByWindow);
    w->installEventFilter(&spy);

    if (how == QLatin1String("enter"))
        QTest::keyClick(edit, Qt::Key_Return);
    else if (how == QLatin1String("keypad"))
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    else
        w->findChild<QAction*>("editFilterMaskeButton")->trigger();
    QCOMPARE(listed(*w), expected);
    QCOMPARE(edit->text(), mask);
    QCOMPARE(returnsSeenByWindow, 0);
    w->removeEventFilter(&spy);

    // Taking the text back letter by letter lists everything once it is empty, not before.
    QTest::keyClick(edit, Qt::Key_End);
    // One press fewer than there are letters: "bericht" has seven, so six presses leave "b" and
    // the old result must still be listed. The End key before it drops any selection, which a
    // single Backspace would otherwise delete whole.
    for (qsizetype i = 0; i + 1 < mask.size(); ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(listed(*w), expected);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(listed(*w), all);
}

void TstNavigation::clearButtonListsAllAndKeepsFocus()
{
    m_fixture = makeFixture();
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    QLineEdit* edit = filterEdit(*w);
    edit->setText(QStringLiteral("bild"));
    w->fileList().editFilterMaskeButtonClick();
    QCOMPARE(listed(*w), QStringList{"bild.png"});
    // Moves the focus away from the edit first, so that finding it there after the click shows
    // that the button brought it back.
    list(*w)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list(*w));

    QTest::mouseClick(w->findChild<QToolButton*>("sbFilterLoeschen"), Qt::LeftButton);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(listed(*w).size(), 6);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
}

void TstNavigation::folderToggleTwiceRestores()
{
    m_fixture = makeFixture();
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    QAction* toggle = action(*w, "actOrdnerEinAus");
    // Icons cannot be compared with each other, so both are drawn at the same size and their
    // pixels are compared.
    const auto image = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const QImage hideImage = image(QIcon(QStringLiteral(":/icons/ordner-ausblenden.svg")));
    const QImage showImage = image(QIcon(QStringLiteral(":/icons/ordner-anzeigen.svg")));
    // Guards the checks below: if the resources were missing or showed the same picture, the icon
    // comparisons could pass without proving anything.
    QVERIFY(!hideImage.isNull() && hideImage != showImage);

    // A filter in force stays in force through the toggle.
    filterEdit(*w)->setText(QStringLiteral("l"));
    w->fileList().editFilterMaskeButtonClick();
    const QStringList first = listed(*w);
    // The letter l occurs in these four names but not in "bericht.txt" or "notiz.md". With folders
    // hidden only "bild.png" is left, so the link to a folder goes away together with the folders.
    QCOMPARE(first, (QStringList{"Alpha", "Einzeln", "bild.png", "zu Alpha"}));
    QVERIFY(w->fileList().showFolders());
    // The text and icon name what the next click will do, not the present state: while folders are
    // shown, the action offers to hide them.
    QCOMPARE(toggle->text(), QStringLiteral("Ordner ausblenden"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Ordner ausblenden"));
    QCOMPARE(image(toggle->icon()), hideImage);

    toggle->trigger();
    QVERIFY(!w->fileList().showFolders());
    QCOMPARE(listed(*w), QStringList{"bild.png"});
    QCOMPARE(toggle->text(), QStringLiteral("Ordner anzeigen"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Ordner anzeigen"));
    QCOMPARE(image(toggle->icon()), showImage);

    toggle->trigger();
    QVERIFY(w->fileList().showFolders());
    QCOMPARE(listed(*w), first);
    QCOMPARE(toggle->text(), QStringLiteral("Ordner ausblenden"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Ordner ausblenden"));
    QCOMPARE(image(toggle->icon()), hideImage);
}

void TstNavigation::selectAllCounts_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("selected");
    QTest::newRow("three rows") << "Alpha" << 3 << "3 Elemente"
                                << "3 Elemente ausgewählt";
    QTest::newRow("one row") << "Einzeln" << 1 << "1 Element"
                             << "1 Element ausgewählt";
}

void TstNavigation::selectAllCounts()
{
    QFETCH(QString, folder);
    QFETCH(int, rows);
    QFETCH(QString, items);
    QFETCH(QString, selected);
    m_fixture = makeFixture();
    auto w = openWindow(m_fixture + QLatin1Char('/') + folder);
    QVERIFY(w);
    // Puts the focus somewhere other than the list, so that the last check shows that the action
    // moved it there.
    filterEdit(*w)->setFocus();
    QCOMPARE(label(*w, "lblStatusElementeAusgewaehlt"), QStringLiteral("0 Elemente ausgewählt"));

    // The selection is made in one go while the busy cursor shows.
    QList<int> cursorShapes;
    // Notes the cursor at each change of the selection, or -1 when no override is set. The single
    // wait cursor expected below thus proves two things: there was one change for all rows, not
    // one per row, and it happened while the program showed itself busy.
    connect(list(*w)->selectionModel(), &QItemSelectionModel::selectionChanged, w.get(), [&cursorShapes] {
        const QCursor* c = QGuiApplication::overrideCursor();
        cursorShapes << (c ? int(c->shape()) : -1);
    });
    action(*w, "actAlleAuswaehlen")->trigger();
    QCOMPARE(cursorShapes, QList<int>{int(Qt::WaitCursor)});
    // The override must be taken back afterwards, or the whole application would keep the busy
    // cursor.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(w->fileList().selectedRows().size(), rows);
    QCOMPARE(label(*w, "lblStatusElemente"), items);
    QCOMPARE(label(*w, "lblStatusElementeAusgewaehlt"), selected);
    QTRY_COMPARE(QApplication::focusWidget(), list(*w));
}

void TstNavigation::statusFollowsSelection()
{
    m_fixture = makeFixture();
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    QWidget* viewport = list(*w)->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowRect(*w, "bild.png").center());
    QCOMPARE(label(*w, "lblStatusElementeAusgewaehlt"), QStringLiteral("1 Element ausgewählt"));
    // A click with Ctrl toggles one row and keeps the others, so the same click leads from 1 to 2
    // and, repeated, back to 1.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowRect(*w, "Alpha").center());
    QCOMPARE(label(*w, "lblStatusElementeAusgewaehlt"), QStringLiteral("2 Elemente ausgewählt"));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, rowRect(*w, "Alpha").center());
    QCOMPARE(label(*w, "lblStatusElementeAusgewaehlt"), QStringLiteral("1 Element ausgewählt"));
    list(*w)->clearSelection();
    QCOMPARE(label(*w, "lblStatusElementeAusgewaehlt"), QStringLiteral("0 Elemente ausgewählt"));
    // The total counts the rows listed and must not move with the selection.
    QCOMPARE(label(*w, "lblStatusElemente"), QStringLiteral("6 Elemente"));
}

void TstNavigation::enterOrProperties_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("filter");      // applied before, so the row is one of few
    QTest::addColumn<QString>("fileManager"); // "": none on the bus; "answers"; "name only"
    QTest::addColumn<bool>("removeFirst");    // the folder goes away behind the program's back
    QTest::addColumn<QString>("enters");      // folder expected to be entered; empty: properties

    // Rows with a file manager need the private bus and so run on Linux only; the others run on Windows
    // too, where the shell's dialog stands in for the file manager and Kronel's window for the fallback.
    for (bool dbl : {true, false}) {
        const char* how = dbl ? "double click" : "Enter";
        QTest::addRow("%s on a folder", how) << dbl << "Alpha"
                                             << "Alp"
                                             << "" << false << "Alpha";
        QTest::addRow("%s on a folder, file manager", how) << dbl << "Alpha"
                                                           << "Alp"
                                                           << "answers" << false << "Alpha";
        // Entering through a link keeps the link's own path: the folder expected is "zu Alpha",
        // not the Alpha it points to, although both list the same files.
        QTest::addRow("%s on a link to a folder", how) << dbl << "zu Alpha"
                                                       << ""
                                                       << "" << false << "zu Alpha";
        QTest::addRow("%s on a file, file manager", how) << dbl << "notiz.md"
                                                         << ""
                                                         << "answers" << false << "";
        QTest::addRow("%s on a file, no file manager", how) << dbl << "notiz.md"
                                                            << ""
                                                            << "" << false << "";
        // The name is owned, so looking for the service alone would find a file manager; only the
        // failed call shows that Kronel's own window is needed.
        QTest::addRow("%s on a file, file manager without the method", how) << dbl << "notiz.md"
                                                                            << ""
                                                                            << "name only" << false << "";
        // A folder that can no longer be entered is treated like a file, and the file manager is
        // still asked about it. In the next row nobody answers, and the fallback has no entry left
        // to show.
        QTest::addRow("%s on a vanished folder, file manager", how) << dbl << "Einzeln"
                                                                    << ""
                                                                    << "answers" << true << "";
        QTest::addRow("%s on a vanished folder", how) << dbl << "Einzeln"
                                                      << ""
                                                      << "" << true << "";
    }
}

void TstNavigation::enterOrProperties()
{
    QFETCH(bool, doubleClick);
    QFETCH(QString, row);
    QFETCH(QString, filter);
    QFETCH(QString, fileManager);
    QFETCH(bool, removeFirst);
    QFETCH(QString, enters);
    // An empty fileManager registers nothing and so never skips here. "name only" passes false,
    // which claims the name without the object behind it.
    if (!fileManager.isEmpty() && !registerStandIn(fileManager == QLatin1String("answers")))
        QSKIP(NoBusReason);

    m_fixture = makeFixture();
    if (row == QLatin1String("zu Alpha") && !m_haveLink)
        QSKIP("no symbolic link: Windows makes them only with a privilege or in developer mode, and "
              "Wine 8's can't be opened as links");
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    if (!filter.isEmpty()) {
        filterEdit(*w)->setText(filter);
        w->fileList().editFilterMaskeButtonClick();
    }
    // Taken while the row is surely there. The folder may be removed below, but the list is not
    // refilled in between, so the place stays right for the double click.
    const QRect rect = rowRect(*w, row);
    QVERIFY(rect.isValid());
    QWidget* viewport = list(*w)->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rect.center());
    QCOMPARE(w->fileList().selectedRows().size(), 1);
    const QString path = m_fixture + QLatin1Char('/') + row;
    // Happens after the window has listed the folder, so the row is still on screen and selected
    // while its entry is gone from the disk.
    if (removeFirst)
        QVERIFY(QDir(path).removeRecursively());

    if (doubleClick) {
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, rect.center());
    } else {
        list(*w)->setFocus();
        QTest::keyClick(list(*w), Qt::Key_Return);
    }

    if (!enters.isEmpty()) {
        const QString folder = m_fixture + QLatin1Char('/') + enters;
        QCOMPARE(Kronel::PathText(w->fileList().currentFolder()), shownFolder(folder));
        // Entering a folder drops the filter. Had "Alp" stayed in force, none of a.txt, b.txt and
        // c.txt would be listed.
        QVERIFY(filterEdit(*w)->text().isEmpty());
        QCOMPARE(listed(*w), (QStringList{"a.txt", "b.txt", "c.txt"}));
        // The tree path may follow only once the event loop has run, unlike the list's own folder
        // above, which must have changed by the time the input returns.
        QTRY_COMPARE(w->fileList().treePath(), folder);
        QCOMPARE(label(*w, "lblPfad"), shownFolder(folder));
        QVERIFY(m_standIn.requests.isEmpty());
        QVERIFY(propertiesWindows().isEmpty());
        return;
    }

    QCOMPARE(Kronel::PathText(w->fileList().currentFolder()), shownFolder(m_fixture));
    if (removeFirst && fileManager.isEmpty()) {
        // Nothing is left to show properties of, and no window says otherwise.
        QTest::qWait(50);
        QVERIFY(propertiesWindows().isEmpty());
    } else if (fileManager == QLatin1String("answers")) {
        QTRY_COMPARE(m_standIn.requests.size(), 1);
        QCOMPARE(m_standIn.requests.constFirst(), QStringList{QUrl::fromLocalFile(path).toString()});
        QVERIFY(propertiesWindows().isEmpty());
    } else {
        // With a bus, this window comes only after the failed call has been answered, so the test
        // waits for it.
        QTRY_COMPARE(propertiesWindows().size(), 1);
        PropertiesWindow* p = propertiesWindows().constFirst();
        QCOMPARE(p->path(), native(shownFolder(m_fixture) + row));
        QVERIFY(!p->isModal());
        // The main window owns the properties window, so closing down the one deletes the other.
        QCOMPARE(p->parentWidget(), w.get());
    }
}

void TstNavigation::enterWithNothingSelected()
{
    registerStandIn(); // where there is a bus: the file manager is not asked either
    m_fixture = makeFixture();
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    const QStringList before = listed(*w);
    // In Qt the current row and the selected rows are separate: clearSelection() leaves the
    // current row on Alpha. Enter must go by the selection, or it would open a folder that is not
    // marked.
    list(*w)->setCurrentIndex(w->fileList().model()->index(0, 0)); // Alpha, a folder
    list(*w)->clearSelection();
    QCOMPARE(w->fileList().selectedRow(), -1);
    list(*w)->setFocus();
    QTest::keyClick(list(*w), Qt::Key_Return);
    // The same question for the second way in: asking for properties with no row selected must do
    // nothing either.
    w->fileList().actEigenschaftenExecute();
    QTest::qWait(50);
    QCOMPARE(Kronel::PathText(w->fileList().currentFolder()), shownFolder(m_fixture));
    QCOMPARE(listed(*w), before);
    QVERIFY(m_standIn.requests.isEmpty());
    QVERIFY(propertiesWindows().isEmpty());
}

void TstNavigation::pathButtonHandsOverFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "Ordner mit Leerzeichen";
    if (!IsWindows()) // a double quote is no character of a Windows name
        QTest::newRow("quotes, dollar, semicolon") << "\"zitiert\" 'auch' $HOME; echo x";
    QTest::newRow("hash, percent, umlauts") << "Nr #1 zu 100% Grüße";
}

void TstNavigation::pathButtonHandsOverFolder()
{
    QFETCH(QString, name);
    QList<QUrl> opened;
    int boxes = 0;
    // Counts every message box. The hook refers to a local variable, and cleanup() removes it
    // after the test.
    Dialogs().whileShown = [&boxes] { ++boxes; };
    m_fixture = makeFixture();
    const QString folder = m_fixture + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(folder));
    auto w = openWindow(folder);
    QVERIFY(w);
    // Takes the place of the real launcher, so no program starts, and keeps the URL. Returning
    // true reports success, so no message box may follow.
    w->fileList().setFolderOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });

    QTest::mouseClick(w->findChild<QToolButton*>("sbPfad"), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.constFirst().isLocalFile());
    // The folder is handed over with its trailing slash, and decoding the URL must give back the
    // name unchanged, including # and %, which have a meaning of their own in a URL.
    QCOMPARE(opened.constFirst().toLocalFile(), folder + QLatin1Char('/'));
    // As the launcher gets it: one token, nothing a command line would split or expand.
    const QByteArray encoded = opened.constFirst().toEncoded();
    QVERIFY2(!encoded.contains(' ') && !encoded.contains('"'), encoded.constData());
    QCOMPARE(boxes, 0);
}

void TstNavigation::pathButtonReportsFailure()
{
    m_fixture = makeFixture();
    const QString folder = m_fixture + QStringLiteral("/Alpha");
    auto w = openWindow(folder);
    QVERIFY(w);
    w->fileList().setFolderOpener([](const QUrl&) { return false; });
    w->fileList().sbPfadClick();
    // value(0) gives an empty record if no box was shown, so the comparisons below fail with a
    // message instead of reading past the end of the list.
    const TDialogRecorder::Shown box = Dialogs().shown.value(0);
    const QString caption = box.caption, title = box.title, text = box.text;
    const int icon = box.icon;
    QCOMPARE(caption, QStringLiteral("Pfad öffnen"));
    QCOMPARE(title, QStringLiteral("Achtung"));
    QCOMPARE(icon, int(TUserDialogs::Error));
    // The message has to name the command in the platform's form: backslashes for the explorer on
    // Windows, the path with its closing slash for xdg-open elsewhere.
    const QString command = IsWindows() ? QStringLiteral("\"explorer.exe\" ") + shownFolder(folder)
                                        : QStringLiteral("xdg-open ") + folder + QLatin1Char('/');
    QVERIFY2(text.contains(command), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Grund: ")), qPrintable(text));
}

void TstNavigation::pathButtonIgnoresVanishedFolder()
{
    int calls = 0;
    int boxes = 0;
    Dialogs().whileShown = [&boxes] { ++boxes; };
    m_fixture = makeFixture();
    auto w = openWindow(m_fixture + QStringLiteral("/Einzeln"));
    QVERIFY(w);
    // Returns false on purpose: if the opener were called, a failure box would follow. Both
    // counters at 0 therefore show that the click ended before that point.
    w->fileList().setFolderOpener([&calls](const QUrl&) {
        ++calls;
        return false;
    });
    // Removed only after the window has opened on it, so the program still holds a path that no
    // longer exists.
    QVERIFY(QDir(m_fixture + QStringLiteral("/Einzeln")).removeRecursively());
    w->fileList().sbPfadClick();
    QCOMPARE(calls, 0);
    QCOMPARE(boxes, 0);
}

void TstNavigation::linksMarked_data()
{
    QTest::addColumn<QString>("link");   // in the fixture; made here unless it is "zu Alpha"
    QTest::addColumn<QString>("target"); // what it points to
    QTest::addColumn<QString>("plain");  // an entry whose icon the link's is drawn from
    QTest::addColumn<QString>("type");

    QTest::newRow("to a folder") << "zu Alpha" << "Alpha" << "Alpha" << "Verknüpfung auf Ordner";
    // The link has the same ending as its target, so the two icons should differ by the emblem
    // alone.
    QTest::newRow("to a file") << "zum Bericht.txt" << "bericht.txt" << "bericht.txt" << "Verknüpfung";
    QTest::newRow("dangling") << "weg.txt" << "gibt es nicht.txt" << "bericht.txt" << "Verknüpfung";
}

void TstNavigation::linksMarked()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, plain);
    QFETCH(QString, type);

    m_fixture = makeFixture();
    QVERIFY(!m_fixture.isEmpty());
    if (!m_haveLink)
        QSKIP("Windows makes symbolic links only with a privilege or in developer mode, and Wine 8's "
              "can't be opened as links");
    // Only "zu Alpha" comes with the fixture. The target is relative and may be missing, which is
    // what the dangling row needs.
    if (link != QStringLiteral("zu Alpha"))
        QVERIFY(MakeSymlink(native(target), native(m_fixture + QLatin1Char('/') + link)));
    auto w = openWindow(m_fixture);
    QVERIFY(w);
    QTableView* view = list(*w);
    const QAbstractItemModel* model = view->model();
    // -1 means not found. Both rows must turn up before the comparisons, or they would compare
    // invalid indexes.
    int linkRow = -1, plainRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString name = model->index(row, Kronel::FileListModel::ColName).data().toString();
        if (name == link)
            linkRow = row;
        else if (name == plain)
            plainRow = row;
    }
    QVERIFY(linkRow >= 0 && plainRow >= 0);
    QCOMPARE(model->index(linkRow, Kronel::FileListModel::ColType).data().toString(), type);
    QVERIFY(model->index(plainRow, Kronel::FileListModel::ColType).data().toString() != type);

    // The link's icon is its target's with the emblem in the lower left: the upper half and the
    // lower right stay as they are.
    const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    // Draws the decoration at the list's icon size. Both images are brought to one pixel format so
    // that they can be compared pixel by pixel.
    const auto iconOf = [&](int row) {
        const QModelIndex index = model->index(row, Kronel::FileListModel::ColName);
        return qvariant_cast<QIcon>(index.data(Qt::DecorationRole))
            .pixmap(side)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    const QImage linkIcon = iconOf(linkRow), plainIcon = iconOf(plainRow);
    QCOMPARE(linkIcon.size(), plainIcon.size());
    // Some difference must exist; the two comparisons after it then leave only the lower left for
    // it.
    QVERIFY(linkIcon != plainIcon);
    QCOMPARE(linkIcon.copy(0, 0, side, side / 2), plainIcon.copy(0, 0, side, side / 2));
    // With icons of 16 pixels this is a strip 4 wide, columns 12 to 15, over the full height. The
    // line above covers rows 0 to 7, so the emblem has to keep within columns 0 to 11 of rows 8 to
    // 15.
    QCOMPARE(linkIcon.copy(side - side / 4, 0, side / 4, side),
             plainIcon.copy(side - side / 4, 0, side / 4, side));

    // And the list draws it: the icons' places in the two rows differ. Neither row is selected.
    view->clearSelection();
    // Takes the picture from the painted viewport. The checks above ask the model only and would
    // pass even if the view did not paint the icon.
    const QImage shown = view->viewport()->grab().toImage();
    const auto iconPlace = [&](int row) {
        const QRect cell = view->visualRect(model->index(row, Kronel::FileListModel::ColName));
        // Four pixels more than the icon leave room for a margin, and a narrow column limits the
        // width so that the strip does not reach into the next cell.
        return shown.copy(cell.left(), cell.top(), std::min(side + 4, cell.width()), cell.height());
    };
    // The selection is cleared beforehand because a highlighted row would differ by its background
    // alone.
    QVERIFY(iconPlace(linkRow) != iconPlace(plainRow));
}

int main(int argc, char** argv)
{
    // The bus and the settings home must be in place before anything of Qt looks for them.
    PrivateBus bus;
    const bool haveBus = bus.start();
    // Without a private bus the variable is removed, not left alone. Otherwise an address
    // inherited from the desktop would send the tests to the user's own session.
    if (haveBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir config;
    // Settings are looked up in an empty folder that is deleted at the end, so the user's own
    // neither influence the tests nor get changed by them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    QApplication app(argc, argv);
    TstNavigation test(haveBus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_navigation.moc"
