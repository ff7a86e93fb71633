// Date and time entry, the two modes and the change command, driven through the main window.
#include "../StampFixture.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "PlatformTexts.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/FileStamps.h"
#include "filetime/TimestampWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using Shown = TDialogRecorder::Shown;
// A reference, not a copy: messages recorded during a test show up here without asking the
// recorder again.
QList<Shown>& g_shown = Dialogs().shown;

const QString FillAll = QStringLiteral("Bitte füllen Sie alle Felder aus.");
const QString BadTime =
    QStringLiteral("Unzulässige Uhrzeit.\r\n\r\nZulässig sind Uhrzeiten von 00:00:00 bis 23:59:59");
// The report of a run with failed entries, by their number.
QString FailureReport(int failed)
{
    return (failed == 1 ? QStringLiteral("1 Eintrag konnte nicht geändert werden.")
                        : QStringLiteral("%1 Einträge konnten nicht geändert werden.").arg(failed)) +
           QStringLiteral("\r\n\r\n") + ChangeFailureAdvice(failed);
}
const QString NoCreationTip =
    QStringLiteral("Das Dateisystem dieses Ordners kann das Erstelldatum nicht ändern.");

// A folder with three files, a sub-folder and a log file, all with the original stamps.
struct Folder
{
    QTemporaryDir dir;
    QByteArray base;

    // With `in`, the folder is made below it; creationBoxFollowsTheFolder() uses this to put one
    // on the NTFS mount.
    explicit Folder(const QString& in = {})
        : dir(in.isEmpty() ? QDir::tempPath() + "/kronel-XXXXXX" : in + "/XXXXXX")
    {
        // The slash at the end belongs to the base, so path() and the loops below only append a
        // name.
        base = QFile::encodeName(dir.path()) + '/';
        for (const char* name : {"a.txt", "b.txt", "c.txt", "notes.log"})
            MakeFile(base + name);
        MakeFolder(base + "sub");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "notes.log", "sub"})
            setStamps(base + name, OriginalAccess, OriginalWrite);
    }
    QByteArray path(const QString& name) const { return base + QFile::encodeName(name); }
};

// The main window, shown and active, listing one folder.
struct Window : ShownWindow
{
    using ShownWindow::ShownWindow;

    QLineEdit* datum() const { return get<QLineEdit>("mskDatum"); }
    QLineEdit* zeit() const { return get<QLineEdit>("mskZeit"); }
    QAction* aendern() const { return get<QAction>("actAendern"); }
    // Years .. seconds into the seven shift fields.
    void setShift(const QList<int>& amounts) const
    {
        // The order must match the amounts in the data tables: index 0 is years, 4 is hours, 6 is
        // seconds. The list passed in needs seven values, as at() does not accept an index past
        // the end.
        const char* spins[] = {"seJahre",   "seMonate",  "seWochen",  "seTage",
                               "seStunden", "seMinuten", "seSekunden"};
        for (int i = 0; i < 7; ++i)
            get<QSpinBox>(spins[i])->setValue(amounts.at(i));
    }

    // Selects in the given order, which need not be the list's.
    bool select(const QStringList& names)
    {
        // Starts from an empty selection, so what is selected afterwards is just the given names.
        // A name that isn't listed ends the loop with false and leaves the rows before it
        // selected.
        list()->clearSelection();
        for (const QString& name : names) {
            const int row = rowOf(name);
            if (row < 0)
                return false;
            // Select without Clear adds to the rows already chosen. Rows widens the index in
            // column 0 to the whole row, which selectedRows() needs in order to report it.
            list()->selectionModel()->select(w.fileList().model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return true;
    }
    // Does not wait for a running fill, unlike rowOf(), so callers that expect a new content poll
    // it with QTRY_COMPARE. Sorting makes the result independent of the list's own order.
    QStringList listed() const
    {
        QStringList names;
        for (int row = 0; row < w.fileList().model()->rowCount(); ++row)
            names << w.fileList().model()->caption(row);
        names.sort();
        return names;
    }
};

// An NTFS image mounted through ntfs-3g, where creation times can be written.
struct NtfsMount
{
    QTemporaryDir dir;
    QString mountPoint;
    bool mounted = false;

    NtfsMount()
    {
        // Mounting needs root. Each early return here leaves `mounted` false, which the test turns
        // into a skip and the destructor into no unmount.
        if (!RunningAsRoot() || !dir.isValid())
            return;
        const QString image = dir.filePath(QStringLiteral("ntfs.img"));
        mountPoint = dir.filePath(QStringLiteral("mnt"));
        QDir().mkpath(mountPoint);
        QFile img(image);
        // The image is a plain file of 8 * 1024 * 1024 = 8388608 bytes. mkntfs needs -F to format
        // something that is not a block device.
        if (!img.open(QIODevice::WriteOnly) || !img.resize(8 * 1024 * 1024))
            return;
        img.close();
        if (!run(QStringLiteral("mkntfs"), {"-F", "-Q", "-q", image}))
            return;
        mounted = run(QStringLiteral("ntfs-3g"), {image, mountPoint});
    }
    // The body runs before the members are destroyed, so the file system is unmounted before
    // QTemporaryDir removes the folder holding the image and the mount point.
    ~NtfsMount()
    {
        if (mounted)
            run(QStringLiteral("umount"), {mountPoint});
    }
    static bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // A program that is not installed never starts, so waitForFinished() returns false and a
        // missing tool counts as a failed step. So does a run longer than 30 seconds or an exit
        // code other than 0.
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

} // namespace

// Each test builds its own Folder and then its own Window as locals, so the window is destroyed
// before the folder it lists is removed. The recorder is the one thing the tests share, which is
// why init() and cleanup() both reset it.
class TestDateTime : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void spinRanges_data();
    void spinRanges();
    void dateCheck_data();
    void dateCheck();
    void timeCheck_data();
    void timeCheck();
    void checkRunsOnceWhenTheFocusLeaves_data();
    void checkRunsOnceWhenTheFocusLeaves();
    void refusedFieldKeepsTheFocusAfterTheMessage_data();
    void refusedFieldKeepsTheFocusAfterTheMessage();
    void modeSwitch_data();
    void modeSwitch();
    void switchingAwayFromARefusedDate_data();
    void switchingAwayFromARefusedDate();

    void change_data();
    void change();
    void changeNeedsAnAmount_data();
    void changeNeedsAnAmount();
    void refusedFieldTextWritesNothing_data();
    void refusedFieldTextWritesNothing();
    void filterStaysWhileTheListShowsAll_data();
    void filterStaysWhileTheListShowsAll();
    void cancelInTheProgressDialog();
    void creationBoxFollowsTheFolder();

  private:
    void checkField(const char* field, const QString& text, const QString& caption, const QString& message);
    QTemporaryDir m_config;
    std::unique_ptr<RegistrySandbox> m_registry;
};

void TestDateTime::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Settings kept below this variable's folder go to a temporary one, so the user's own neither
    // steer the tests nor get changed by them. This has to happen before the first window is
    // built.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // The change runs' undo journals stay out of the user's history folder.
    qputenv(HistoryBaseVariable(), QFile::encodeName(m_config.path() + QStringLiteral("/state")));
    m_registry = std::make_unique<RegistrySandbox>();
    QVERIFY2(m_registry->problem().isEmpty(), qPrintable(m_registry->problem()));
    // The tests type and expect German dates such as "24.12.2023", so the locale must not depend
    // on the machine they run on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestDateTime::init()
{
    Dialogs().reset();
}

void TestDateTime::cleanup()
{
    Dialogs().reset();
    // A busy cursor left on by a run fails the test that caused it instead of disturbing the next
    // one.
    QTRY_VERIFY(!QApplication::overrideCursor());
}

void TestDateTime::spinRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");
    QTest::newRow("Jahre") << "seJahre" << 50;
    QTest::newRow("Monate") << "seMonate" << 12;
    QTest::newRow("Wochen") << "seWochen" << 52;
    QTest::newRow("Tage") << "seTage" << 365;
    QTest::newRow("Stunden") << "seStunden" << 23;
    QTest::newRow("Minuten") << "seMinuten" << 59;
    QTest::newRow("Sekunden") << "seSekunden" << 59;
}

void TestDateTime::spinRanges()
{
    QFETCH(QString, name);
    QFETCH(int, limit);
    Folder f;
    Window win(f.base);
    auto* spin = win.get<QSpinBox>(name.toLatin1().constData());
    QVERIFY(spin);
    // The limit holds on both sides, so a shift can go back as well as forward: "seTage" runs from
    // -365 to 365. The start value 0 means that no shift is preset.
    QCOMPARE(spin->minimum(), -limit);
    QCOMPARE(spin->maximum(), limit);
    QCOMPARE(spin->value(), 0);
    QVERIFY(spin->alignment() & Qt::AlignRight);
}

// Sets the text, moves the focus to the list and looks at what the field's check said.
void TestDateTime::checkField(const char* name, const QString& text, const QString& caption,
                              const QString& message)
{
    Folder f;
    Window win(f.base);
    auto* field = win.get<QLineEdit>(name);
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->setText(text);
    // displayText() is what the user sees, with the blanks of an input mask if there is one. It is
    // compared again at the end: the check may refuse a text but must not alter it.
    const QString shownText = field->displayText();
    QVERIFY(g_shown.isEmpty()); // nothing checks while typing

    // Leaving the field is what starts its check. The expected outcome then depends on `message`:
    // empty means accepted, and the focus stays on the list.
    win.list()->setFocus(Qt::TabFocusReason);
    if (message.isEmpty()) {
        // There is no event for "no message came", so a short wait gives a late one the chance to
        // show up before the count is checked.
        QTest::qWait(50);
        QVERIFY(g_shown.isEmpty());
        QVERIFY(win.list()->hasFocus());
    } else {
        QTRY_COMPARE(g_shown.size(), 1);
        const Shown s = g_shown.first();
        QCOMPARE(s.caption, caption);
        QCOMPARE(s.title, QStringLiteral("Achtung"));
        QCOMPARE(s.text, message);
        QCOMPARE(s.icon, TUserDialogs::Error);
        QCOMPARE(s.buttons, int(TUserDialogs::Ok));
        QCOMPARE(s.defaultButton, int(TUserDialogs::Ok));
        // The refused field takes the focus back. The wait after it would catch a second message
        // set off by that move, which a polling check alone would miss.
        QTRY_VERIFY(field->hasFocus());
        QTest::qWait(50);
        QCOMPARE(g_shown.size(), 1);
    }
    QCOMPARE(field->displayText(), shownText);
}

void TestDateTime::dateCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString before1601 = QStringLiteral("Ein Datum vor dem 01.01.1601 kann nicht verarbeitet werden.");
    const QString month = QStringLiteral("Unzulässige Monatsangabe.");
    const QString day = QStringLiteral("Unzulässige Tagesangabe.");
    QTest::newRow("leap day 2024") << "29.02.2024"
                                   << "";
    QTest::newRow("no leap day 2023") << "29.02.2023"
                                      << "Dieser Monat hat nur 28 Tage.";
    // 1700 is divisible by 100 but not by 400, so its February has 28 days. 2000 is divisible by
    // 400 and keeps the 29th.
    QTest::newRow("no leap day 1700") << "29.02.1700"
                                      << "Dieser Monat hat nur 28 Tage.";
    QTest::newRow("leap day 2000") << "29.02.2000"
                                   << "";
    QTest::newRow("31st of April") << "31.04.2024"
                                   << "Dieser Monat hat nur 30 Tage.";
    // This day and the next row's are neighbours: 31.12.1600 is the last one refused, 01.01.1601
    // the first one accepted.
    QTest::newRow("before 1601") << "31.12.1600" << before1601;
    QTest::newRow("first day of 1601") << "01.01.1601"
                                       << "";
    QTest::newRow("month 13") << "15.13.2020" << month;
    QTest::newRow("day 0") << "00.05.2020" << day;
    QTest::newRow("day 32") << "32.05.2020" << day;
    // Day, month and year are all wrong here, yet only the year's message is expected. This pins
    // the order of the checks.
    QTest::newRow("year message first") << "00.00.1500" << before1601;
    QTest::newRow("a digit missing") << "29.02.202" << FillAll;
    // Read without the blank, the year would be refused first.
    QTest::newRow("a digit missing, blank checked first") << "31.04.160" << FillAll;
    QTest::newRow("last day") << "31.12.9999"
                              << "";
}

void TestDateTime::dateCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    checkField("mskDatum", text, QStringLiteral("Datum"), message);
}

void TestDateTime::timeCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("hour 24") << "24:00:00" << BadTime;
    QTest::newRow("minute 60") << "12:60:00" << BadTime;
    QTest::newRow("second 60") << "12:00:60" << BadTime;
    // This row and the next are the two ends of the range that the BadTime message names, and both
    // belong to it.
    QTest::newRow("last second") << "23:59:59"
                                 << "";
    QTest::newRow("midnight") << "00:00:00"
                              << "";
    // As a time of day 9:30:00 would be fine, but the field wants two digits. The message is
    // therefore the one about unfilled fields, not BadTime.
    QTest::newRow("one-digit hour") << "9:30:00" << FillAll;
    QTest::newRow("a digit missing") << "12:3" << FillAll;
}

void TestDateTime::timeCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    checkField("mskZeit", text, QStringLiteral("Uhrzeit"), message);
}

void TestDateTime::checkRunsOnceWhenTheFocusLeaves_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("focusAfter");

    QTest::newRow("to the list") << "list" << 1 << "mskDatum";
    // Both fields refused: going back to the date must not start the time check, or the two
    // would send each other the focus for ever.
    QTest::newRow("to the refused time field") << "zeit" << 1 << "mskDatum";
    QTest::newRow("another window takes over") << "window" << 0 << "";
}

void TestDateTime::checkRunsOnceWhenTheFocusLeaves()
{
    QFETCH(QString, leave);
    QFETCH(int, messages);
    QFETCH(QString, focusAfter);

    Folder f;
    Window win(f.base);
    QLineEdit* datum = win.datum();
    QLineEdit* zeit = win.zeit();
    // Set while the time field has no focus, so nothing checks it yet. It makes both fields
    // invalid, which the row that moves from the date to the time needs.
    zeit->setText(QStringLiteral("25:00:00"));
    datum->setFocus();
    QTRY_VERIFY(datum->hasFocus());
    datum->setText(QStringLiteral("31.04.2024"));
    // The box takes the focus, and gives it back to the list when it closes.
    Dialogs().whileShown = [&win] { win.list()->setFocus(Qt::OtherFocusReason); };

    // Has no parent, so showing it takes the activation from the main window. The focus then
    // leaves the date field without the user having moved on inside the window, and no message is
    // expected.
    QWidget other;
    if (leave == "list") {
        win.list()->setFocus(Qt::MouseFocusReason);
    } else if (leave == "zeit") {
        zeit->setFocus(Qt::TabFocusReason);
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    // A fixed wait instead of polling: QTRY_COMPARE would be content with the first message and
    // miss a second one, or pass at once where 0 is expected.
    QTest::qWait(100);
    QCOMPARE(g_shown.size(), messages);
    // The time field holds a refused text too, so a message captioned "Uhrzeit" would mean that
    // its check ran as the focus went back to the date.
    for (const Shown& s : std::as_const(g_shown))
        QCOMPARE(s.caption, QStringLiteral("Datum"));
    if (!focusAfter.isEmpty())
        QCOMPARE(QApplication::focusWidget(), win.get<QWidget>(focusAfter.toLatin1().constData()));
}

void TestDateTime::refusedFieldKeepsTheFocusAfterTheMessage_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << "mskDatum"
                          << "31.04.2024";
    QTest::newRow("time") << "mskZeit"
                          << "24:00:00";
}

// A real message box takes the activation; closing it activates the main window again, and that
// activation must not pull the focus away from the field the user has to correct.
void TestDateTime::refusedFieldKeepsTheFocusAfterTheMessage()
{
    QFETCH(QString, field);
    QFETCH(QString, text);

    Folder f;
    Window win(f.base);
    auto* edit = win.get<QLineEdit>(field.toLatin1().constData());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(text);

    QWidget box;
    // Stands in for the message box: it takes the activation while the message counts as shown and
    // hides again before the hook returns. The recorder by itself would leave the main window
    // active.
    Dialogs().whileShown = [&box] {
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.hide();
    };
    win.list()->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(g_shown.size(), 1);
    // The hook refers to the local `box`. Without it, a second message would only be counted and
    // not take the activation again.
    Dialogs().whileShown = nullptr;
    // Activated by hand, so that the test does not depend on a window manager handing the
    // activation back after the box has gone.
    win.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win.w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    QCOMPARE(g_shown.size(), 1);
}

void TestDateTime::modeSwitch_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("button") << false;
    QTest::newRow("menu") << true;
}

void TestDateTime::modeSwitch()
{
    QFETCH(bool, byMenu);
    Folder f;
    Window win(f.base);
    auto* button = win.get<QPushButton>("bbUmschalten");
    auto* pages = win.get<QStackedWidget>("nbDatZeit");
    auto* jahre = win.get<QSpinBox>("seJahre");
    QAction* itemDatum = Named<QAction>(win.w, "popHamMenuItemDatumUndZeit");
    QAction* itemShift = Named<QAction>(win.w, "popHamMenuItemTimeshift");
    QVERIFY(button && pages && jahre && itemDatum && itemShift);
    QCOMPARE(button->text(), QStringLiteral("Datum+Zeit"));
    QCOMPARE(pages->currentIndex(), 0);
    QVERIFY(itemDatum->isChecked());
    // The cache key identifies the icon's content. Comparing it after the way back shows that the
    // button has its first icon again, without knowing which picture that is.
    const qint64 iconKey = button->icon().cacheKey();

    // The button toggles, so both helpers click the same one, while the menu has an item for each
    // page. Calling the button variant twice in a row would therefore go back to the first page.
    auto toShift = [&] {
        if (byMenu)
            itemShift->trigger();
        else
            QTest::mouseClick(button, Qt::LeftButton);
    };
    auto toDatum = [&] {
        if (byMenu)
            itemDatum->trigger();
        else
            QTest::mouseClick(button, Qt::LeftButton);
    };

    toShift();
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(button->text(), QStringLiteral("Timeshift"));
    QVERIFY(itemShift->isChecked());
    QVERIFY(!itemDatum->isChecked());
    QTRY_VERIFY(jahre->hasFocus());

    // Only for the menu, as a second click on the button would leave the shift page.
    if (byMenu) {
        // Again while the page is shown: only the focus moves.
        win.list()->setFocus();
        QTRY_VERIFY(win.list()->hasFocus());
        itemShift->trigger();
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(button->text(), QStringLiteral("Timeshift"));
        QVERIFY(itemShift->isChecked());
        QTRY_VERIFY(jahre->hasFocus());
    }

    toDatum();
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(button->text(), QStringLiteral("Datum+Zeit"));
    QVERIFY(itemDatum->isChecked());
    QVERIFY(!itemShift->isChecked());
    // The focus follows the page: to the years on the shift page, to the date field on this one.
    QTRY_VERIFY(win.datum()->hasFocus());
    QCOMPARE(button->icon().cacheKey(), iconKey);
    QTest::qWait(50);
    QVERIFY(g_shown.isEmpty()); // the date and time of the start are valid
}

void TestDateTime::switchingAwayFromARefusedDate_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("button") << false;
    QTest::newRow("menu") << true;
}

// The shift page is in front while the date field holds a text it refuses: the message comes
// once, and the keys go to the shift page rather than into a field that can't be seen.
void TestDateTime::switchingAwayFromARefusedDate()
{
    QFETCH(bool, byMenu);
    Folder f;
    Window win(f.base);
    auto* jahre = win.get<QSpinBox>("seJahre");
    QLineEdit* datum = win.datum();
    datum->setFocus();
    QTRY_VERIFY(datum->hasFocus());
    datum->setText(QStringLiteral("31.04.2024"));

    if (byMenu)
        Named<QAction>(win.w, "popHamMenuItemTimeshift")->trigger();
    else
        QTest::mouseClick(win.get<QPushButton>("bbUmschalten"), Qt::LeftButton);
    // The switch takes the focus from the date field, and that starts its check. The message must
    // not stop the switch, so the page, the button text and the focus are all expected to have
    // moved on.
    QTRY_COMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().text, QStringLiteral("Dieser Monat hat nur 30 Tage."));
    QCOMPARE(win.get<QStackedWidget>("nbDatZeit")->currentIndex(), 1);
    QCOMPARE(win.get<QPushButton>("bbUmschalten")->text(), QStringLiteral("Timeshift"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(jahre));
    QTest::keyClicks(jahre, QStringLiteral("7"));
    QCOMPARE(datum->displayText(), QStringLiteral("31.04.2024"));

    // Leaves the shift page's field, not the date field. The refused date on the hidden page must
    // stay quiet, so the count remains 1.
    win.list()->setFocus(Qt::MouseFocusReason);
    QTest::qWait(50);
    QCOMPARE(g_shown.size(), 1);

    // Back on the date page the text is still refused when the field is left.
    Named<QAction>(win.w, "popHamMenuItemDatumUndZeit")->trigger();
    QTRY_VERIFY(datum->hasFocus());
    win.list()->setFocus(Qt::MouseFocusReason);
    // The second message of this test, not a second one for the same leave: going back to the date
    // page and leaving the field again starts the check anew.
    QTRY_COMPARE(g_shown.size(), 2);
    QTRY_VERIFY(datum->hasFocus());
}

void TestDateTime::change_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QList<int>>("amounts"); // years .. seconds
    QTest::addColumn<bool>("geaendert");
    QTest::addColumn<bool>("letzter");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("removed"); // vanish between listing and run, comma-separated
    // This and the next column are the stamps expected on the selected entries that still exist.
    // The others are compared with the original stamps.
    QTest::addColumn<Stamp>("access");
    QTest::addColumn<Stamp>("write");
    QTest::addColumn<int>("failed");

    const QList<int> none{0, 0, 0, 0, 0, 0, 0};
    const QStringList all{"a.txt", "b.txt", "c.txt", "sub"};
    const Stamp eve = ChristmasEve;
    QTest::newRow("absolute on three files and a folder")
        << 0 << "24.12.2023 18:30:00" << none << true << true << all << "" << eve << eve << 0;
    QTest::newRow("absolute, Änderungsdatum only")
        << 0 << "24.12.2023 18:30:00" << none << true << false << all << "" << OriginalAccess << eve << 0;
    QTest::newRow("absolute, Letzter Zugriff only")
        << 0 << "24.12.2023 18:30:00" << none << false << true << all << "" << eve << OriginalWrite << 0;
    // The command still runs and reports nothing, but without a box ticked no stamp may change.
    QTest::newRow("no box ticked") << 0 << "24.12.2023 18:30:00" << none << false << false << all << ""
                                   << OriginalAccess << OriginalWrite << 0;
    // Only the seconds grow by 1 and nsec stays as it was, so the part below a second has to
    // survive the shift.
    QTest::newRow("a second's shift keeps the ticks")
        << 1 << "" << QList<int>{0, 0, 0, 0, 0, 0, 1} << true << true << all << ""
        << Stamp{OriginalAccess.sec + 1, OriginalAccess.nsec}
        << Stamp{OriginalWrite.sec + 1, OriginalWrite.nsec} << 0;
    // One week and 2 days make 9 days, 777600 seconds. With 3 hours, 4 minutes and 5 seconds that
    // is 788645 in all.
    const qint64 duration = 9 * 86400 + 3 * 3600 + 4 * 60 + 5;
    QTest::newRow("shift by every duration field")
        << 1 << "" << QList<int>{0, 0, 1, 2, 3, 4, 5} << true << false << all << "" << OriginalAccess
        << Stamp{OriginalWrite.sec + duration, OriginalWrite.nsec} << 0;
    // 10.06.2021 -> 10.08.2022 is 426 days; years go before months.
    QTest::newRow("shift by years and months")
        << 1 << "" << QList<int>{1, 2, 0, 0, 0, 0, 0} << true << false << all << "" << OriginalAccess
        << Stamp{OriginalWrite.sec + 426 * 86400, OriginalWrite.nsec} << 0;
    // b.txt is gone when the run reaches it. a.txt and c.txt are still expected to change: a
    // failed entry does not end the run.
    QTest::newRow("one entry fails") << 0 << "24.12.2023 18:30:00" << none << true << true
                                     << QStringList{"a.txt", "b.txt", "c.txt"} << "b.txt" << eve << eve << 1;
    QTest::newRow("two entries fail")
        << 0 << "24.12.2023 18:30:00" << none << true << true << QStringList{"a.txt", "b.txt", "c.txt"}
        << "b.txt,c.txt" << eve << eve << 2;
}

void TestDateTime::change()
{
    QFETCH(int, page);
    QFETCH(QString, date);
    QFETCH(QList<int>, amounts);
    QFETCH(bool, geaendert);
    QFETCH(bool, letzter);
    QFETCH(QStringList, selected);
    QFETCH(QString, removed);
    QFETCH(Stamp, access);
    QFETCH(Stamp, write);
    QFETCH(int, failed);

    Folder f;
    Window win(f.base);
    if (page == 1)
        win.get<QAction>("actTimeshift")->trigger();
    if (!date.isEmpty()) {
        // "24.12.2023 18:30:00" is cut into its first 10 characters for the date and everything
        // from index 11 for the time. The blank at index 10 is dropped.
        win.datum()->setText(date.left(10));
        win.zeit()->setText(date.mid(11));
    }
    win.setShift(amounts);
    win.get<QCheckBox>("cbGeaendert")->setChecked(geaendert);
    win.get<QCheckBox>("cbLetzter")->setChecked(letzter);
    // Where the box is offered but a written creation time would not read back (Wine on a Linux
    // folder), every entry would fail: these cases are about the other two stamps.
    if (!CreationTimeProblem(f.dir.path()).isEmpty())
        win.get<QCheckBox>("cbErstellt")->setChecked(false);
    QVERIFY(win.select(selected));
    // The files are removed after the selection, so the run gets rows whose files no longer exist.
    // "b.txt,c.txt" gives two names. SkipEmptyParts turns the empty column into no name at all
    // instead of one empty name.
    const QStringList gone = removed.split(u',', Qt::SkipEmptyParts);
    for (const QString& name : gone)
        QVERIFY(QFile::remove(QFile::decodeName(f.path(name))));

    // Starts true and turns false once a step finds the action disabled. It also catches a run
    // without any step: the flag would stay true and the check after the run would fail.
    bool enabledDuringRun = true;
    bool busyDuringRun = false;
    Dialogs().onStep = [&](int) {
        enabledDuringRun = enabledDuringRun && win.aendern()->isEnabled();
        busyDuringRun = QApplication::overrideCursor() != nullptr;
    };
    QVERIFY(win.aendern()->isEnabled());
    win.aendern()->trigger();
    // The run ends with a refill whose rows arrive from a worker thread. The selection and the row
    // texts below are only settled once they are in.
    waitForFill(win.w);

    QVERIFY(!enabledDuringRun);
    QVERIFY(busyDuringRun);
    QVERIFY(!QApplication::overrideCursor());
    if (failed == 0) {
        QVERIFY(g_shown.isEmpty());
    } else {
        QCOMPARE(g_shown.size(), 1);
        QCOMPARE(g_shown.first().caption, QStringLiteral("Achtung"));
        QCOMPARE(g_shown.first().title, QStringLiteral("Achtung"));
        QCOMPARE(g_shown.first().icon, TUserDialogs::Warning);
        QCOMPARE(g_shown.first().buttons, int(TUserDialogs::Ok));
        QCOMPARE(g_shown.first().defaultButton, int(TUserDialogs::Ok));
        // However many entries fail, there is one message at the end that carries their number.
        QCOMPARE(g_shown.first().text, FailureReport(failed));
    }
    // notes.log is not selected in any row of the table. It shows that the run keeps to the
    // selection.
    for (const QString name : {"a.txt", "b.txt", "c.txt", "sub", "notes.log"}) {
        if (gone.contains(name))
            continue;
        const bool chosen = selected.contains(name);
        QCOMPARE(accessOf(f.path(name)), chosen ? access : OriginalAccess);
        QCOMPARE(writeOf(f.path(name)), chosen ? write : OriginalWrite);
    }
    // Refilled: the new times show, and the rows still listed stay selected for a second run.
    QStringList stillSelected = selected;
    for (const QString& name : gone)
        stillSelected.removeAll(name);
    stillSelected.sort();
    QStringList nowSelected;
    for (const QModelIndex& index : win.list()->selectionModel()->selectedRows())
        nowSelected << win.w.fileList().model()->caption(index.row());
    nowSelected.sort();
    QCOMPARE(nowSelected, stillSelected);
    // A row whose file has vanished can't stay selected, so the command is offered only if another
    // selected entry is left.
    QCOMPARE(win.aendern()->isEnabled(), !stillSelected.isEmpty());
    for (const QString& name : gone)
        QCOMPARE(win.rowOf(name), -1);
    // Column 2 must show the new time after the refill. Only for this stamp is the text known
    // beforehand; the shifted rows would need their own.
    if (write == ChristmasEve)
        QCOMPARE(win.w.fileList().model()->subItem(win.rowOf("a.txt"), 2), QStringLiteral("24.12.2023 18:30:00"));
}

void TestDateTime::changeNeedsAnAmount_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("amounts"); // years .. seconds
    QTest::addColumn<bool>("emptied");       // the hours field's text deleted before Ctrl+S
    QTest::addColumn<bool>("offered");       // "Ändern" enabled before Ctrl+S
    QTest::addColumn<bool>("changed");

    const QList<int> none{0, 0, 0, 0, 0, 0, 0}, hour{0, 0, 0, 0, 1, 0, 0};
    // The date page needs no amount: it offers the change although all seven shift fields are 0.
    QTest::newRow("date and time") << 0 << none << false << true << true;
    QTest::newRow("shift without an amount") << 1 << none << false << false << false;
    QTest::newRow("shift by an hour") << 1 << hour << false << true << true;
    // The field shows nothing while the spin box still holds 1; the click settles it to 0.
    QTest::newRow("the only amount deleted before the click") << 1 << hour << true << true << false;
}

// A shift of nothing is no change: "Ändern" is not offered, and no run rewrites the stamps.
void TestDateTime::changeNeedsAnAmount()
{
    QFETCH(int, page);
    QFETCH(QList<int>, amounts);
    QFETCH(bool, emptied);
    QFETCH(bool, offered);
    QFETCH(bool, changed);

    Folder f;
    Window win(f.base);
    QVERIFY(win.select({"a.txt", "sub"}));
    // Filled in for the shift rows as well. A run that took the date page's values by mistake
    // would then change the stamps and be noticed.
    win.datum()->setText(QStringLiteral("24.12.2023"));
    win.zeit()->setText(QStringLiteral("18:30:00"));
    if (page == 1)
        win.get<QAction>("actTimeshift")->trigger();
    win.setShift(amounts);
    // The widget that gets Ctrl+S. In the emptied case it has to be the hours field itself: moving
    // the focus first would settle the field before the command is called.
    QWidget* keys = win.list();
    if (emptied) {
        auto* hours = win.get<QSpinBox>("seStunden");
        hours->setFocus();
        QTRY_VERIFY(hours->hasFocus());
        hours->selectAll();
        QTest::keyClick(hours, Qt::Key_Backspace);
        QCOMPARE(hours->cleanText(), QString());
        keys = hours;
    }
    // With the text deleted, the action is still offered, because the value behind the empty field
    // is still 1. That the run then writes nothing is checked after the key press.
    QCOMPARE(win.aendern()->isEnabled(), offered);

    QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
    waitForFill(win.w);
    QVERIFY(g_shown.isEmpty());
    for (const char* name : {"a.txt", "sub"}) {
        // Comparing "differs from the original" with `changed` covers both outcomes: stamps that
        // must have moved and stamps that must not have.
        QCOMPARE(accessOf(f.path(name)) != OriginalAccess, changed);
        QCOMPARE(writeOf(f.path(name)) != OriginalWrite, changed);
    }
    QCOMPARE(writeOf(f.path("b.txt")), OriginalWrite);
    // Still selected: offered again exactly when there is something to change.
    QCOMPARE(win.aendern()->isEnabled(), changed);
}

void TestDateTime::refusedFieldTextWritesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");

    QTest::newRow("31st of April") << "mskDatum"
                                   << "31.04.2024"
                                   << "Datum"
                                   << "Dieser Monat hat nur 30 Tage.";
    QTest::newRow("date with a blank") << "mskDatum"
                                       << "24.12.202"
                                       << "Datum" << FillAll;
    QTest::newRow("hour 24") << "mskZeit"
                             << "24:00:00"
                             << "Uhrzeit" << BadTime;
    QTest::newRow("one-digit hour") << "mskZeit"
                                    << "8:30:00"
                                    << "Uhrzeit" << FillAll;
}

void TestDateTime::refusedFieldTextWritesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QString, message);

    Folder f;
    Window win(f.base);
    QVERIFY(win.select({"a.txt", "sub"}));
    auto* edit = win.get<QLineEdit>(field.toLatin1().constData());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(text);
    const QString shownText = edit->displayText();
    // Pressed inside the field, so the focus never leaves it and the usual check has no occasion
    // to run. The command has to check the fields itself before it writes.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().caption, caption);
    QCOMPARE(g_shown.first().text, message);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->displayText(), shownText);
    for (const char* name : {"a.txt", "sub"}) {
        QCOMPARE(accessOf(f.path(name)), OriginalAccess);
        QCOMPARE(writeOf(f.path(name)), OriginalWrite);
    }
    // The selection and the offer survive the refusal, so the user can correct the field and press
    // Ctrl+S again.
    QVERIFY(win.list()->selectionModel()->hasSelection());
    QVERIFY(win.aendern()->isEnabled());
    QTest::qWait(50);
    QCOMPARE(g_shown.size(), 1);
}

void TestDateTime::filterStaysWhileTheListShowsAll_data()
{
    QTest::addColumn<QString>("window"); // a window of the run that takes the activation
    QTest::newRow("nothing shown") << "";
    // On a desktop the main window is activated again only after the window has gone, and that
    // activation refills the list with the filter text.
    QTest::newRow("failure warning") << "warning";
    QTest::newRow("progress dialog") << "progress";
}

void TestDateTime::filterStaysWhileTheListShowsAll()
{
    QFETCH(QString, window);
    Folder f;
    Window win(f.base);
    auto* filter = win.get<QLineEdit>("editFilterMaske");
    QTest::keyClicks(filter, QStringLiteral("*.txt"));
    QTest::keyClick(filter, Qt::Key_Return);
    // The fill runs in the background, so the list is polled. The mask drops notes.log and also
    // the folder "sub".
    QTRY_COMPARE(win.listed(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // The warning case needs an entry that fails: c.txt is selected here and its file removed
    // below, while b.txt succeeds.
    QVERIFY(win.select(window == "warning" ? QStringList{"b.txt", "c.txt"} : QStringList{"b.txt"}));
    win.datum()->setText(QStringLiteral("24.12.2023"));
    win.zeit()->setText(QStringLiteral("18:30:00"));

    QWidget box;
    auto takeActivation = [&box] {
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.hide();
    };
    if (window == "warning") {
        QVERIFY(QFile::remove(QString::fromUtf8(f.path("c.txt"))));
        Dialogs().whileShown = takeActivation;
    } else if (window == "progress") {
        // The recorder's own progress would open no window. The hook waits until the real dialog
        // is active, so the main window has surely lost the activation during the run.
        Dialogs().showRealProgress(&win.w);
        Dialogs().onDialogStep = [&](QProgressDialog& dialog, int) {
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
        };
    }

    win.aendern()->trigger();
    // Brings the main window back, as closing the other window would on a desktop. This activation
    // belongs to the run and must not put the filter back on the list.
    if (!window.isEmpty()) {
        win.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
    }

    QCOMPARE(g_shown.size(), window == "warning" ? 1 : 0);
    QCOMPARE(writeOf(f.path("b.txt")), ChristmasEve);
    // After the run the list shows everything, including notes.log and "sub", while the filter
    // field keeps its text. In the warning case the removed c.txt is missing.
    QStringList all{"a.txt", "b.txt", "c.txt", "notes.log", "sub"};
    if (window == "warning")
        all.removeOne("c.txt");
    QTRY_COMPARE(win.listed(), all);
    QCOMPARE(filter->text(), QStringLiteral("*.txt"));
    // Only the activation that ends the run lists everything; later ones apply the filter again.
    QWidget other;
    // A change to another window and back, unconnected with the run. This activation applies
    // "*.txt" again, so notes.log and "sub" must disappear.
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    win.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win.w));
    QStringList filtered{"a.txt", "b.txt", "c.txt"};
    if (window == "warning")
        filtered.removeOne("c.txt");
    QTRY_COMPARE(win.listed(), filtered);
}

void TestDateTime::cancelInTheProgressDialog()
{
    Folder f;
    Window win(f.base);
    win.datum()->setText(QStringLiteral("24.12.2023"));
    win.zeit()->setText(QStringLiteral("18:30:00"));
    // Chosen against the list order: the run must follow the list.
    QVERIFY(win.select({"c.txt", "b.txt", "a.txt"}));
    Dialogs().showRealProgress(&win.w);
    QString label;
    bool modal = false;
    Dialogs().onDialogStep = [&](QProgressDialog& dialog, int done) {
        if (done != 1)
            return;
        auto* button = dialog.findChild<QPushButton*>();
        QVERIFY(dialog.isVisible() && button);
        label = dialog.labelText();
        modal = dialog.windowModality() == Qt::ApplicationModal;
        QCOMPARE(button->text(), QStringLiteral("Abbrechen"));
        QTest::mouseClick(button, Qt::LeftButton);
    };

    win.aendern()->trigger();

    QCOMPARE(label, QStringLiteral("Zeitstempel werden geändert … (1 von 3)"));
    QVERIFY(modal);
    QCOMPARE(writeOf(f.path("a.txt")), ChristmasEve);
    QCOMPARE(writeOf(f.path("b.txt")), OriginalWrite);
    QCOMPARE(writeOf(f.path("c.txt")), OriginalWrite);
    // Stopping is no failure, but the user learns how far the run got.
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().title, QStringLiteral("Abgebrochen"));
    QCOMPARE(g_shown.first().text,
             QStringLiteral("Abgebrochen: 1 von 3 Einträgen geändert, 2 nicht erreicht."));
    QCOMPARE(g_shown.first().icon, TUserDialogs::Information);
    waitForFill(win.w);
    QCOMPARE(win.list()->selectionModel()->selectedRows().size(), 3);
    QVERIFY(!QApplication::overrideCursor());
    const auto dialogs = win.w.findChildren<QProgressDialog*>();
    QVERIFY(dialogs.isEmpty());
    QVERIFY(win.select({"c.txt"}));
    QVERIFY(win.aendern()->isEnabled());
}

void TestDateTime::creationBoxFollowsTheFolder()
{
    Folder plain;
    // The first half needs a folder without settable creation times. Where the temporary folder
    // has them, there is nothing to compare and the test is skipped.
    if (Kronel::CanSetCreationTime(plain.base))
        QSKIP("the temporary folder's file system can set creation times");
    Window win(plain.base);
    auto* box = win.get<QCheckBox>("cbErstellt");
    QVERIFY(!box->isEnabled());
    QVERIFY(!box->isChecked());
    QCOMPARE(box->toolTip(), NoCreationTip);

    // The default tick must not make every entry fail here.
    QVERIFY(win.select({"a.txt", "sub"}));
    win.datum()->setText(QStringLiteral("24.12.2023"));
    win.zeit()->setText(QStringLiteral("18:30:00"));
    win.aendern()->trigger();
    // The box is disabled and unticked, so the run leaves the creation time out and succeeds with
    // the other two stamps.
    QVERIFY(g_shown.isEmpty());
    QCOMPARE(writeOf(plain.path("sub")), ChristmasEve);

    NtfsMount ntfs;
    // The checks on the plain folder have run by now. The skip only gives up the part that needs a
    // folder with settable creation times.
    if (!ntfs.mounted)
        QSKIP("no NTFS image could be mounted (needs root, mkntfs and ntfs-3g)");
    // Declared after the mount and so destroyed before it: the folder's files are removed while
    // the image is still mounted.
    Folder there(ntfs.mountPoint);
    if (!Kronel::CanSetCreationTime(there.base))
        QSKIP("creation times cannot be set on the mounted NTFS image");
    // Setting the folder alone is not enough: the fill reads it, and the wait makes sure its rows
    // are in before the box is looked at.
    auto show = [&win](const QByteArray& folder) {
        win.w.fileList().setCurrentFolder(folder);
        win.w.fileList().FillFileList(QStringLiteral("*"), win.w.fileList().showFolders());
        waitForFill(win.w);
    };
    show(there.base);
    QVERIFY(box->isEnabled());
    QVERIFY(box->isChecked()); // the tick comes back
    QVERIFY(box->toolTip().isEmpty());

    QVERIFY(win.select({"a.txt"}));
    win.aendern()->trigger();
    QVERIFY(g_shown.isEmpty());
    Kronel::FileStamps stamps;
    // Reads the creation time back from the file system, as a run without a message does not prove
    // that it was stored. It is converted to Unix seconds and nanoseconds to be comparable with
    // the other stamps.
    QVERIFY(Kronel::ReadFileStamps(there.path("a.txt"), stamps));
    qint64 sec;
    quint32 ns;
    Kronel::FileTimeToUnix(stamps.creation, sec, ns);
    QCOMPARE((Stamp{sec, long(ns)}), ChristmasEve);

    // Unticked by the user: stays unticked across a folder that can't have it.
    box->setChecked(false);
    // The way through the plain folder disables the box. Back on the mount it is enabled again,
    // but the tick must not return, unlike the first time, when the user had not removed it.
    show(plain.base);
    QVERIFY(!box->isEnabled());
    show(there.base);
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isChecked());
    win.w.fileList().setCurrentFolder(plain.base); // leave the mount before it goes
    win.w.fileList().FillFileList(QStringLiteral("*"), true);
    // `ntfs` is destroyed before `win`, so the window still exists during the unmount. Its switch
    // to the plain folder has to be complete by then.
    waitForFill(win.w);
}

QTEST_MAIN(TestDateTime)
#include "tst_datetime.moc"
