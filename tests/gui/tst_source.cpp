// The third mode, "Übernehmen", and "Unterordner einbeziehen", driven through the main window.
#include "../StampFixture.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"
#include "filetime/RecordingDate.h"
#include "journal/History.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A folder with a plain file, a file with a date in its name, a sub-folder with a file, and a
// reference file; all but the reference with the original stamps.
struct Folder
{
    // The directory goes away with the Folder. Each test makes its Folder before its Window, so
    // the window is destroyed first and never lists a folder that is already gone.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kronel-XXXXXX")};
    // The directory's path in the file system's encoding, with a slash at the end: names are
    // appended to it directly, as in base + "sub" or base + "vorlage.txt".
    QByteArray base;

    Folder()
    {
        base = QFile::encodeName(dir.path()) + '/';
        // Must come before the files, as one of them, sub/innen.txt, is created inside it.
        MakeFolder(base + "sub");
        for (const char* name : {"a.txt", "IMG_20230701_153012.jpg", "sub/innen.txt", "vorlage.txt"})
            MakeFile(base + name);
        // Stamps are set only when all entries exist: creating sub/innen.txt moves the last write
        // of sub itself, so a stamp put on the folder earlier would be lost.
        for (const char* name : {"a.txt", "IMG_20230701_153012.jpg", "sub/innen.txt", "sub"})
            setStamps(base + name, OriginalAccess, OriginalWrite);
        // Both stamps differ from those of the other entries, so a test can tell by the value
        // alone that a stamp was taken from the reference file.
        setStamps(base + "vorlage.txt", ChristmasEve, ChristmasEve);
    }
    QByteArray path(const char* name) const { return base + name; }
};

struct Window : ShownWindow
{
    using ShownWindow::ShownWindow;

    QStackedWidget* pages() const { return get<QStackedWidget>("nbDatZeit"); }
    QComboBox* quelle() const { return get<QComboBox>("cbQuelle"); }
    QLabel* preview() const { return get<QLabel>("lblQuelleVorschau"); }
    // only false: added to the rows selected before.
    bool select(const QString& name, bool only = true)
    {
        QTableView* list = get<QTableView>("XFiles");
        if (only)
            list->clearSelection();
        for (int row = 0; row < w.fileList().model()->rowCount(); ++row) {
            if (w.fileList().model()->caption(row) == name) {
                list->selectionModel()->setCurrentIndex(
                    w.fileList().model()->index(row, 0),
                    (only ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                        QItemSelectionModel::Rows);
                return true;
            }
        }
        return false;
    }
    QComboBox* sonst(int i) const { return get<QComboBox>(i == 1 ? "cbSonst1" : "cbSonst2"); }
    // "A" or a chain "A, sonst: B, sonst: C".
    void chooseSource(const QString& text)
    {
        get<QAction>("actUebernehmen")->trigger();
        const QStringList chain = text.split(QStringLiteral(", sonst: "));
        quelle()->setCurrentIndex(quelle()->findText(chain.at(0)));
        for (int i = 1; i < chain.size(); ++i) {
            QComboBox* box = sonst(i);
            QVERIFY(box);
            QVERIFY(box->isEnabled());
            const int index = box->findText(chain.at(i));
            QVERIFY2(index > 0, qPrintable(chain.at(i)));
            box->setCurrentIndex(index);
        }
    }
    // Back to one source and no folder, as the next window finds it in the settings.
    void resetChain()
    {
        quelle()->setCurrentIndex(0);
        if (QComboBox* box = sonst(1))
            box->setCurrentIndex(0);
        if (QLineEdit* folder = get<QLineEdit>("editOrdner"))
            folder->clear();
    }
    void tick(bool geaendert, bool letzter)
    {
        get<QCheckBox>("cbGeaendert")->setChecked(geaendert);
        get<QCheckBox>("cbErstellt")->setChecked(false);
        get<QCheckBox>("cbLetzter")->setChecked(letzter);
    }
};

// A line of text in the file, and the original stamps on it: a last access long ago, which any read
// would move under relatime.
bool putText(const QByteArray& path)
{
    {
        // The inner block closes the file before the stamps are set. QFile buffers what is
        // written, and a flush after setStamps() would move the last write to the present.
        QFile file(QString::fromUtf8(path));
        if (!file.open(QIODevice::WriteOnly) || file.write("Kein Bild, nur Text.\n") <= 0)
            return false;
    }
    return setStamps(path, OriginalAccess, OriginalWrite);
}

// The text carries its offset from UTC, so the result doesn't depend on the local time zone:
// "2023-07-01T15:30:12+02:00" is 13:30:12 UTC, which is 1688218212 seconds since the epoch. The
// nanoseconds are 0, since a time in a file name given to the second has no fraction.
Stamp at(const char* iso)
{
    return {QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch(), 0};
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    // A box that wasn't found counts as empty, so the caller's comparison fails with a readable
    // list instead of a crash.
    for (int i = 0; box && i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The fraction of a second the preview shows for the stamp: its digits without the trailing zeros.
QString fraction(const Stamp& s)
{
    // Padding to nine digits keeps the zeros after the comma: 5000000 ns becomes "005000000" and
    // then ",005", where the bare number would read ",5". 345000000 ns gives ",345". With 0 ns all
    // nine zeros are chopped and the result is empty, without a comma.
    QString digits = QStringLiteral("%1").arg(s.nsec, 9, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return digits.isEmpty() ? QString() : QStringLiteral(",") + digits;
}

// The preview as it reads, the date and time of a value held together by a no-break space.
QString previewText(const QLabel* label)
{
    // Turned into plain spaces, so the expected texts can be written with ordinary ones. A missing
    // label gives an empty text.
    return label ? label->text().replace(QChar(0xa0), QLatin1Char(' ')) : QString();
}

} // namespace

class TestSource : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void thirdModeInTheMenu();
    void switchButton_data();
    void switchButton();
    void sourcesOffered();
    void chainChoices_data();
    void chainChoices();
    void chainIsStored();
    void folderChooser();
    void take_data();
    void take();
    void preview_data();
    void preview();
    void dateWithoutTime_data();
    void dateWithoutTime();
    void previewElidesLongNames();
    void referenceFileMissing_data();
    void referenceFileMissing();
    void folderMissing_data();
    void folderMissing();
    void referenceDialogReadsNoFile_data();
    void referenceDialogReadsNoFile();
    void subfolders_data();
    void subfolders();
    void subfolderBoxIsStored();
    void leftOut_data();
    void leftOut();
    void recordingBoxIsOffAtEveryStart();
    void recordingDateShiftedByTheWindow_data();
    void recordingDateShiftedByTheWindow();
    void folderSourceBelowSubfolders();
    void subfolderProgress_data();
    void subfolderProgress();
    void takeRunCanBeUndone();

  private:
    // Holds the settings for as long as the test object lives. It has to outlast the single
    // windows, as chainIsStored and subfolderBoxIsStored look in a new window for what an earlier
    // one stored.
    QTemporaryDir m_config;
    // Holds the history of the runs, which collects the runs of all tests in this program.
    QTemporaryDir m_state;
};

void TestSource::initTestCase()
{
    // A QTemporaryDir that could not be created has no usable path. An empty XDG_CONFIG_HOME
    // counts as not set, and the settings would then go to the user's own configuration folder, so
    // the tests stop here instead.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QVERIFY(m_state.isValid());
    // Set before any window exists, so that no run made by a test is written to the user's real
    // history.
    qputenv(HistoryBaseVariable(), QFile::encodeName(m_state.path()));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestSource::init()
{
    // Tests compare the full list of messages, often with an empty one, so messages of an earlier
    // test or data row must not be left in the shared recorder.
    Dialogs().reset();
}

void TestSource::cleanup()
{
    Dialogs().reset();
    // QTRY_VERIFY keeps the event loop running while it waits, which gives pending work the chance
    // to finish and take its cursor away. A busy cursor left behind fails the test that caused it
    // and not the next one.
    QTRY_VERIFY(!QApplication::overrideCursor());
}

void TestSource::thirdModeInTheMenu()
{
    Folder f;
    Window win(f.base);
    QMenu* menu = win.get<QMenu>("popHamMenu");
    QAction* item = win.get<QAction>("popHamMenuItemUebernehmen");
    QVERIFY(menu && item);
    // Right after the other two modes, a radio item of their group.
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.indexOf(item), items.indexOf(win.get<QAction>("popHamMenuItemTimeshift")) + 1);
    QCOMPARE(item->text(), QStringLiteral("Übernehmen"));
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());

    item->trigger();
    QCOMPARE(win.pages()->currentWidget()->objectName(), QStringLiteral("nbDatZeitPageQuelle"));
    // The button's caption names the mode now shown, not the one a click would lead to.
    QCOMPARE(win.get<QPushButton>("bbUmschalten")->text(), QStringLiteral("Übernehmen"));
    QVERIFY(item->isChecked());
    QVERIFY(!win.get<QAction>("popHamMenuItemDatumUndZeit")->isChecked());
    QVERIFY(!win.get<QAction>("popHamMenuItemTimeshift")->isChecked());
    QCOMPARE(QApplication::focusWidget(), win.quelle());

    // Switched by another action than the menu's own item: the check marks have to follow the mode
    // however it was chosen.
    win.get<QAction>("actTimeshift")->trigger();
    QVERIFY(!item->isChecked());
}

void TestSource::switchButton_data()
{
    // The button toggles between the date page and the shift page, and from the take page it goes
    // to the date page. It never leads to the take page, so no row expects that. The caption is
    // the one after the click, that of the page arrived at.
    QTest::addColumn<QString>("from"); // action that shows the starting page
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("caption");
    QTest::newRow("date page to shift page") << "actDatumUndZeit"
                                             << "nbDatZeitPageZeit"
                                             << "Timeshift";
    QTest::newRow("shift page to date page") << "actTimeshift"
                                             << "nbDatZeitPageDatum"
                                             << "Datum+Zeit";
    QTest::newRow("take page to date page") << "actUebernehmen"
                                            << "nbDatZeitPageDatum"
                                            << "Datum+Zeit";
}

void TestSource::switchButton()
{
    QFETCH(QString, from);
    QFETCH(QString, page);
    QFETCH(QString, caption);
    Folder f;
    Window win(f.base);
    win.get<QAction>(from.toLatin1().constData())->trigger();
    QTest::mouseClick(win.get<QPushButton>("bbUmschalten"), Qt::LeftButton);
    QCOMPARE(win.pages()->currentWidget()->objectName(), page);
    QCOMPARE(win.get<QPushButton>("bbUmschalten")->text(), caption);
}

void TestSource::sourcesOffered()
{
    Folder f;
    Window win(f.base);
    QStringList expected{"Änderungsdatum",
                         "Erstelldatum",
                         "Letzter Zugriff",
                         "Aufnahmedatum (Foto/Video)",
                         "Begleitdatei",
                         "Datum im Dateinamen",
                         "Datum im Ordnernamen",
                         "Referenzdatei",
                         "Gleichnamiger Eintrag in Ordner",
                         "Neuester Inhalt"};
    if (!Kronel::RecordingDateAvailable())
        expected.removeAll(QStringLiteral("Aufnahmedatum (Foto/Video)"));
    QCOMPARE(itemTexts(win.quelle()), expected);
}

void TestSource::chainChoices_data()
{
    QTest::addColumn<QString>("chain");        // as chooseSource takes it
    QTest::addColumn<QStringList>("offered1"); // by the first "sonst:" after the choice
    QTest::addColumn<bool>("secondEnabled");
    QTest::addColumn<QStringList>("offered2"); // when enabled

    QStringList all{"Änderungsdatum",
                    "Erstelldatum",
                    "Letzter Zugriff",
                    "Aufnahmedatum (Foto/Video)",
                    "Begleitdatei",
                    "Datum im Dateinamen",
                    "Datum im Ordnernamen",
                    "Referenzdatei",
                    "Gleichnamiger Eintrag in Ordner"};
    if (!Kronel::RecordingDateAvailable())
        all.removeAll(QStringLiteral("Aufnahmedatum (Foto/Video)"));
    const auto without = [&all](const QStringList& chosen) {
        QStringList offered{QStringLiteral("—")};
        for (const QString& source : all)
            if (!chosen.contains(source))
                offered << source;
        return offered;
    };
    QTest::newRow("one source: the second waits for the first")
        << "Datum im Dateinamen" << without({"Datum im Dateinamen"}) << false << QStringList();
    QTest::newRow("two sources") << "Datum im Dateinamen, sonst: Begleitdatei"
                                 << without({"Datum im Dateinamen"}) << true
                                 << without({"Datum im Dateinamen", "Begleitdatei"});
    QTest::newRow("three sources") << "Begleitdatei, sonst: Datum im Dateinamen, sonst: Änderungsdatum"
                                   << without({"Begleitdatei"}) << true
                                   << without({"Begleitdatei", "Datum im Dateinamen"});
}

// After "Quelle" up to two more, each offering what the chain doesn't hold yet; only on the take page.
void TestSource::chainChoices()
{
    QFETCH(QString, chain);
    QFETCH(QStringList, offered1);
    QFETCH(bool, secondEnabled);
    QFETCH(QStringList, offered2);
    Folder f;
    Window win(f.base);
    QVERIFY(win.sonst(1) && win.sonst(2));
    // The boxes exist from the start but are hidden until chooseSource() brings up the take page.
    QVERIFY(!win.sonst(1)->isVisible());
    win.chooseSource(chain);
    QCOMPARE(win.get<QLabel>("lblSonst1")->text(), QStringLiteral("sonst:"));
    QVERIFY(win.sonst(1)->isVisible() && win.sonst(2)->isVisible());
    QVERIFY(win.sonst(1)->isEnabled());
    QCOMPARE(itemTexts(win.sonst(1)), offered1);
    QCOMPARE(win.sonst(2)->isEnabled(), secondEnabled);
    if (secondEnabled)
        QCOMPARE(itemTexts(win.sonst(2)), offered2);
    // The source the first "sonst:" holds, chosen as "Quelle", leaves the chain.
    if (win.sonst(1)->currentIndex() > 0) {
        // In the row with three sources "Datum im Dateinamen" moves from the first "sonst:" to
        // "Quelle". The first box falls back to "—", and the second is disabled with it although
        // "Änderungsdatum" had been chosen there: a chain has no gaps. The row with one source
        // skips this block, as its first box stands on "—".
        win.quelle()->setCurrentIndex(win.quelle()->findText(win.sonst(1)->currentText()));
        QCOMPARE(win.sonst(1)->currentText(), QStringLiteral("—"));
        QVERIFY(!win.sonst(2)->isEnabled());
    }
    win.get<QAction>("actDatumUndZeit")->trigger();
    QVERIFY(!win.sonst(1)->isVisible() && !win.sonst(2)->isVisible());
    win.resetChain();
}

// Each block ends its window before the next is built, so the chain found there can only come from
// the settings.
void TestSource::chainIsStored()
{
    Folder f;
    const QString chain = QStringLiteral("Begleitdatei, sonst: Datum im Dateinamen, sonst: Letzter Zugriff");
    {
        Window win(f.base);
        win.chooseSource(chain);
    }
    {
        Window win(f.base);
        QCOMPARE(win.quelle()->currentText(), QStringLiteral("Begleitdatei"));
        QVERIFY(win.sonst(1) && win.sonst(2));
        QCOMPARE(win.sonst(1)->currentText(), QStringLiteral("Datum im Dateinamen"));
        QCOMPARE(win.sonst(2)->currentText(), QStringLiteral("Letzter Zugriff"));
        // The lists of a restored chain are filtered just as after a choice by hand: the source in
        // cbQuelle is not offered again.
        QCOMPARE(win.sonst(2)->findText(QStringLiteral("Begleitdatei")), -1);
        win.resetChain();
    }
    // The third window shows that the reset is stored too. Its second "sonst:" box is also at
    // index 0, although resetChain() never touches that box.
    Window win(f.base);
    QCOMPARE(win.quelle()->currentIndex(), 0);
    QCOMPARE(win.sonst(1)->currentIndex(), 0);
    QCOMPARE(win.sonst(2)->currentIndex(), 0);
}

// The field and its "…" button serve "Gleichnamiger Eintrag in Ordner" wherever it stands in the chain.
void TestSource::folderChooser()
{
    Folder f;
    QTemporaryDir other(QDir::tempPath() + QStringLiteral("/kronel-XXXXXX"));
    Window win(f.base);
    QLineEdit* field = win.get<QLineEdit>("editOrdner");
    QToolButton* button = win.get<QToolButton>("btnOrdner");
    QVERIFY(field && button);
    QCOMPARE(button->text(), QStringLiteral("…"));
    // A chain without the folder source leaves both controls disabled; the reference file has a
    // field of its own.
    win.chooseSource(QStringLiteral("Referenzdatei"));
    QVERIFY(!field->isEnabled() && !button->isEnabled());
    win.chooseSource(QStringLiteral("Datum im Dateinamen, sonst: Gleichnamiger Eintrag in Ordner"));
    QVERIFY(field->isEnabled() && button->isEnabled());
    win.chooseSource(QStringLiteral("Gleichnamiger Eintrag in Ordner"));
    QVERIFY(field->isEnabled() && button->isEnabled());

    QString title;
    int waited = 0;
    QTimer poll;
    // The click below returns only when the modal dialog has closed, so the dialog has to be
    // handled from a timer that was started before the click and fires inside the dialog's event
    // loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // 500 rounds of 20 ms: after about ten seconds without a dialog the polling ends, and
            // the comparison of the title fails.
            if (++waited > 500)
                poll.stop();
            return;
        }
        title = dialog->windowTitle();
        dialog->setDirectory(other.path());
        // QFileDialog declares accept() protected. Through the public slot of QDialog the call is
        // allowed and, being virtual, still reaches the file dialog's own version.
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });
    poll.start(20);
    QTest::mouseClick(button, Qt::LeftButton);
    poll.stop();
    QCOMPARE(title, QStringLiteral("Ordner wählen"));
    // Both paths are brought to forward slashes and cleaned, so that separators or a slash at the
    // end don't make equal folders look different.
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(field->text())), QDir::cleanPath(other.path()));
    win.resetChain();
}

// The columns access and write hold the stamps expected after the run. A stamp whose box is not
// ticked must keep its original value, so each row checks what is written and what is left alone.
void TestSource::take_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("geaendert");
    QTest::addColumn<bool>("letzter");
    QTest::addColumn<Stamp>("access");
    QTest::addColumn<Stamp>("write");
    QTest::addColumn<QByteArray>("referenceName");

    QTest::newRow("Letzter Zugriff := Änderungsdatum")
        << "Änderungsdatum"
        << "a.txt" << false << true << OriginalWrite << OriginalWrite << QByteArray();
    // The last access is source and target at once. The last write takes its value, and the last
    // access must come out unchanged, though reading and writing the file's stamps goes on in
    // between.
    QTest::newRow("source ticked as target too")
        << "Letzter Zugriff"
        << "a.txt" << true << true << OriginalAccess << OriginalAccess << QByteArray();
    // The time in the name is local time. The expected stamp has an offset of +02:00, so the row
    // needs a process whose time zone is two hours ahead of UTC in July, as in Berlin.
    QTest::newRow("date in the name") << "Datum im Dateinamen"
                                      << "IMG_20230701_153012.jpg" << true << false << OriginalAccess
                                      << at("2023-07-01T15:30:12+02:00") << QByteArray();
    QTest::newRow("reference file") << "Referenzdatei"
                                    << "a.txt" << true << true << ChristmasEve << ChristmasEve
                                    << QByteArray();
    // The field's text becomes the path the file functions take (UTF-8 on Windows, not ANSI).
    QTest::newRow("reference file with umlauts") << "Referenzdatei"
                                                 << "a.txt" << true << true << ChristmasEve << ChristmasEve
                                                 << QByteArray("Vorlage f\xc3\xbcr J\xc3\xb6rg.txt");
    // The copy elsewhere: a.txt there carries the Christmas stamps.
    QTest::newRow("same name in a folder")
        << "Gleichnamiger Eintrag in Ordner"
        << "a.txt" << true << true << ChristmasEve << ChristmasEve << QByteArray();
    // The name a.txt holds no date, so the first source gives nothing and the entry goes on to the
    // reference file.
    QTest::newRow("chain: no date in the name, then the reference file")
        << "Datum im Dateinamen, sonst: Referenzdatei"
        << "a.txt" << true << true << ChristmasEve << ChristmasEve << QByteArray();
    // Both sources could serve this entry: its copy in the other folder has the Christmas stamps.
    // The date from the name shows that the earlier source wins.
    QTest::newRow("chain: the date in the name before the folder")
        << "Datum im Dateinamen, sonst: Gleichnamiger Eintrag in Ordner"
        << "IMG_20230701_153012.jpg" << true << false << OriginalAccess << at("2023-07-01T15:30:12+02:00")
        << QByteArray();
    // The first two sources give nothing for a.txt, so the value comes from the third; the last
    // access isn't ticked and stays.
    QTest::newRow("chain: a photo without a date, nothing in the name, then the folder")
        << "Begleitdatei, sonst: Datum im Dateinamen, sonst: Gleichnamiger Eintrag in Ordner"
        << "a.txt" << true << false << OriginalAccess << ChristmasEve << QByteArray();
}

void TestSource::take()
{
    QFETCH(QString, source);
    QFETCH(QString, entry);
    QFETCH(bool, geaendert);
    QFETCH(bool, letzter);
    QFETCH(Stamp, access);
    QFETCH(Stamp, write);
    QFETCH(QByteArray, referenceName); // empty: the fixture's vorlage.txt

    Folder f;
    QByteArray reference = f.path("vorlage.txt");
    // Created before the window, in the listed folder, with the same stamps as vorlage.txt, so the
    // rows with and without a name of their own expect the same values.
    if (!referenceName.isEmpty()) {
        reference = f.path(referenceName.constData());
        QVERIFY(MakeFile(reference));
        QVERIFY(setStamps(reference, ChristmasEve, ChristmasEve));
    }
    // A copy of the folder whose entries kept their dates.
    QTemporaryDir copy(QDir::tempPath() + QStringLiteral("/kronel-XXXXXX"));
    const QByteArray original = QFile::encodeName(copy.path()) + '/';
    for (const char* name : {"a.txt", "IMG_20230701_153012.jpg"}) {
        QVERIFY(MakeFile(original + name));
        QVERIFY(setStamps(original + name, ChristmasEve, ChristmasEve));
    }
    Window win(f.base);
    win.chooseSource(source);
    // This field and the folder field are filled in every row, whatever the source. Rows that use
    // neither show that a filled field has no effect unless its source is in the chain.
    win.get<QLineEdit>("editReferenzdatei")->setText(Kronel::PathText(reference));
    if (QLineEdit* folder = win.get<QLineEdit>("editOrdner"))
        folder->setText(QDir::toNativeSeparators(copy.path()));
    win.tick(geaendert, letzter);
    QVERIFY(win.select(entry));
    win.get<QAction>("actAendern")->trigger();
    // Before the comparisons, because a failing QCOMPARE leaves the function at once and the chain
    // would stay in the settings for the next row.
    win.resetChain();
    QCOMPARE(Dialogs().texts(), QStringList());
    const QByteArray path = f.path(entry.toUtf8().constData());
    QCOMPARE(accessOf(path), access);
    QCOMPARE(writeOf(path), write);
}

void TestSource::preview_data()
{
    // "SOURCE [Zeitzone: ZONE]": typed into "Zeitzone der Quelle"; "SOURCE [auch Hochladedatum]":
    // that box ticked. hochgeladen.jpg has a companion with the upload time alone (14.07.2017
    // 02:40:00 UTC).
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("letzter"); // besides "Änderungsdatum"
    QTest::addColumn<QString>("text");
    QTest::newRow("date in the name") << "Datum im Dateinamen"
                                      << "IMG_20230701_153012.jpg" << false
                                      << "IMG_20230701_153012.jpg\n"
                                         "Änderungsdatum: 01.07.2023 15:30:12\n"
                                         "Quelle: Datum im Dateinamen";
    // A Pixel name is UTC: 17:30 in Berlin.
    QTest::newRow("milliseconds in the name, both stamps") << "Datum im Dateinamen"
                                                           << "PXL_20230701_153012345.jpg" << true
                                                           << "PXL_20230701_153012345.jpg\n"
                                                              "Änderungsdatum: 01.07.2023 17:30:12,345\n"
                                                              "Letzter Zugriff: 01.07.2023 17:30:12,345\n"
                                                              "Quelle: Datum im Dateinamen";
    QTest::newRow("no date in the name") << "Datum im Dateinamen"
                                         << "a.txt" << false << "a.txt: kein Datum im Dateinamen";
    // 2021-06-10 12:00:00 UTC is 14:00 in Berlin; the stamp's fraction comes along. The source
    // stamp itself stays as it is.
    QTest::newRow("another stamp") << "Änderungsdatum"
                                   << "a.txt" << true
                                   << "a.txt\nLetzter Zugriff: 10.06.2021 14:00:00" +
                                          fraction(OriginalWrite) + "\nQuelle: Änderungsdatum";
    QTest::newRow("only the source stamp chosen") << "Änderungsdatum"
                                                  << "a.txt" << false << "a.txt: bleibt unverändert";
    QTest::newRow("chain: the name has no date, the last access gives it")
        << "Datum im Dateinamen, sonst: Letzter Zugriff"
        << "a.txt" << false
        << "a.txt\nÄnderungsdatum: 11.06.2021 14:00:00" + fraction(OriginalAccess) +
               "\nQuelle: Letzter Zugriff";
    QTest::newRow("chain: the name gives it") << "Datum im Dateinamen, sonst: Letzter Zugriff"
                                              << "IMG_20230701_153012.jpg" << false
                                              << "IMG_20230701_153012.jpg\n"
                                                 "Änderungsdatum: 01.07.2023 15:30:12\n"
                                                 "Quelle: Datum im Dateinamen";
    // 15:30:12 in New York is 21:30:12 in Berlin; at +05:30 it is 12:00:12.
    QTest::newRow("date in the name, in the source's zone")
        << "Datum im Dateinamen [Zeitzone: America/New_York]"
        << "IMG_20230701_153012.jpg" << false
        << "IMG_20230701_153012.jpg\nÄnderungsdatum: 01.07.2023 21:30:12\nQuelle: Datum im Dateinamen";
    QTest::newRow("date in the name, at an offset typed in")
        << "Datum im Dateinamen [Zeitzone: +05:30]"
        << "IMG_20230701_153012.jpg" << false
        << "IMG_20230701_153012.jpg\nÄnderungsdatum: 01.07.2023 12:00:12\nQuelle: Datum im Dateinamen";
    QTest::newRow("an unknown zone") << "Datum im Dateinamen [Zeitzone: Mond/Basis]"
                                     << "IMG_20230701_153012.jpg" << false
                                     << "IMG_20230701_153012.jpg: unbekannte Zeitzone";
    QTest::newRow("the companion's upload time, ticked")
        << "Begleitdatei [auch Hochladedatum]"
        << "hochgeladen.jpg" << false
        << "hochgeladen.jpg\nÄnderungsdatum: 14.07.2017 04:40:00\nQuelle: Begleitdatei";
    QTest::newRow("the companion's upload time, not ticked")
        << "Begleitdatei"
        << "hochgeladen.jpg" << false << "hochgeladen.jpg: Begleitdatei ohne Datum";
    if (Kronel::RecordingDateAvailable()) {
        QTest::newRow("no photo") << "Aufnahmedatum (Foto/Video)"
                                  << "a.txt" << false << "a.txt: kein Aufnahmedatum";
        QTest::newRow("photo's name, no picture in it")
            << "Aufnahmedatum (Foto/Video)"
            << "IMG_20230701_153012.jpg" << false << "IMG_20230701_153012.jpg: kein Aufnahmedatum";
    }
}

void TestSource::preview()
{
    QFETCH(QString, source);
    QFETCH(QString, entry);
    QFETCH(bool, letzter);
    QFETCH(QString, text);
    QString option;
    if (const qsizetype bracket = source.indexOf(QStringLiteral(" [")); bracket >= 0) {
        option = source.mid(bracket + 2).chopped(1);
        source.truncate(bracket);
    }
    Folder f;
    const QByteArray path = f.path(entry.toUtf8().constData());
    QVERIFY(putText(path));
    if (entry == QStringLiteral("hochgeladen.jpg")) {
        QFile json(QString::fromUtf8(path + ".json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(R"({"title": "hochgeladen.jpg", "creationTime": {"timestamp": "1500000000"}})");
    }
    Window win(f.base);
    win.tick(true, letzter);
    win.chooseSource(source);
    if (option.startsWith(QStringLiteral("Zeitzone: "))) {
        QComboBox* zone = win.get<QComboBox>("cbZeitzone");
        QVERIFY(zone && !zone->isHidden());
        zone->setCurrentText(option.mid(10));
    } else if (option == QStringLiteral("auch Hochladedatum")) {
        QCheckBox* upload = win.get<QCheckBox>("cbHochladedatum");
        QVERIFY(upload && !upload->isHidden());
        upload->setChecked(true);
    }
    QVERIFY(win.select(entry));
    // The whole text: how much of a name shows depends on the platform's font (previewElidesLongNames).
    const QString shown = win.preview() ? win.preview()->toolTip() : QString();
    win.resetChain();
    QCOMPARE(shown, text);
    // Looking changes nothing, not even the last access.
    QCOMPARE(writeOf(path), OriginalWrite);
    QCOMPARE(accessOf(path), OriginalAccess);
}

// A date without time in the name or the folder's name: the stamp's own time of day, or a second
// per step of the name's number; the choice shows only for those two sources.
void TestSource::dateWithoutTime_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("entry"); // below the folder the window shows
    QTest::addColumn<QString>("time");  // the choice in "Uhrzeit:"; empty where it is hidden
    QTest::addColumn<QString>("value"); // of "Änderungsdatum" in the preview
    QTest::addColumn<Stamp>("write");

    const QString kept = QStringLiteral(" 14:00:00") + fraction(OriginalWrite);
    QTest::newRow("name, time kept") << "Datum im Dateinamen"
                                     << "IMG-20230704-WA0137.jpg"
                                     << "Uhrzeit behalten"
                                     << "04.07.2023" + kept << Stamp{1688472000, OriginalWrite.nsec};
    QTest::newRow("name, a second per number") << "Datum im Dateinamen"
                                               << "IMG-20230704-WA0137.jpg"
                                               << "Sekunde je Nummer"
                                               << "04.07.2023 00:02:17" << at("2023-07-04T00:02:17+02:00");
    QTest::newRow("folder's name, time kept") << "Datum im Ordnernamen"
                                              << "2019-05-03 Hochzeit/IMG_1234.jpg"
                                              << "Uhrzeit behalten"
                                              << "03.05.2019" + kept << Stamp{1556884800, OriginalWrite.nsec};
    QTest::newRow("folder's name, a second per number")
        << "Datum im Ordnernamen"
        << "2019-05-03 Hochzeit/IMG_1234.jpg"
        << "Sekunde je Nummer"
        << "03.05.2019 00:20:34" << at("2019-05-03T00:20:34+02:00");
    QTest::newRow("another stamp: no choice")
        << "Letzter Zugriff"
        << "2019-05-03 Hochzeit/IMG_1234.jpg" << QString() << "11.06.2021 14:00:00" + fraction(OriginalAccess)
        << OriginalAccess;
}

void TestSource::dateWithoutTime()
{
    QFETCH(QString, source);
    QFETCH(QString, entry);
    QFETCH(QString, time);
    QFETCH(QString, value);
    QFETCH(Stamp, write);
    Folder f;
    const QString folder = QFile::decodeName(f.base) + entry.section(u'/', 0, -2);
    const QString name = entry.section(u'/', -1);
    QVERIFY(QDir().mkpath(folder));
    const QByteArray path = f.path(entry.toUtf8().constData());
    QVERIFY(putText(path));
    Window win(QFile::encodeName(folder) + '/');
    win.tick(true, false);
    win.chooseSource(source);
    QComboBox* box = win.get<QComboBox>("cbOhneUhrzeit");
    QVERIFY(box);
    QCOMPARE(box->isVisible(), !time.isEmpty());
    if (!time.isEmpty())
        box->setCurrentIndex(box->findText(time));
    QVERIFY(win.select(name));
    const QString shown = win.preview() ? win.preview()->toolTip() : QString();
    QCOMPARE(shown, name + "\nÄnderungsdatum: " + value + "\nQuelle: " + source);
    win.get<QAction>("actAendern")->trigger();
    box->setCurrentIndex(0);
    win.resetChain();
    QCOMPARE(Dialogs().texts(), QStringList());
    QCOMPARE(writeOf(path), write);
}

// A name wider than the panel is cut in the middle, so that its start and its extension show; the
// window keeps its width.
void TestSource::previewElidesLongNames()
{
    Folder f;
    // 159 characters, too wide for the panel but still below the 255 that common file systems
    // allow for a name.
    const QByteArray name = "IMG_20230701_153012_" + QByteArray(120, 'x') + "_Urlaub_am_Meer.jpg";
    QVERIFY(putText(f.path(name.constData())));
    Window win(f.base);
    win.tick(true, false);
    win.chooseSource(QStringLiteral("Datum im Dateinamen"));
    // Both widths are taken before the long name is selected, as the values to compare with
    // afterwards.
    const int panelWidth = win.get<QWidget>("pnlRechts")->width();
    const int windowWidth = win.w.width();
    QVERIFY(win.select(QString::fromUtf8(name)));
    // A label with a new text asks for a new layout through an event. Without handling it here,
    // the widths compared below could still be the old ones even if the name had pushed the panel
    // wider.
    QApplication::processEvents();
    const QStringList lines = previewText(win.preview()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).contains(QChar(0x2026)), qPrintable(lines.at(0)));
    QVERIFY(lines.at(0).startsWith(QStringLiteral("IMG_2023")));
    QVERIFY(lines.at(0).endsWith(QStringLiteral(".jpg")));
    QCOMPARE(lines.at(1), QStringLiteral("Änderungsdatum: 01.07.2023 15:30:12"));
    const QFontMetrics metrics(win.preview()->font());
    QVERIFY(metrics.horizontalAdvance(lines.at(0)) <= win.preview()->contentsRect().width());
    QCOMPARE(win.get<QWidget>("pnlRechts")->width(), panelWidth);
    QCOMPARE(win.w.width(), windowWidth);
}

void TestSource::referenceFileMissing_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("message");
    QTest::newRow("none chosen") << ""
                                 << "Bitte wählen Sie eine Referenzdatei.";
    QTest::newRow("gone") << "/nicht/vorhanden.txt"
                          << "Die Referenzdatei „/nicht/vorhanden.txt“ ist nicht vorhanden.";
}

void TestSource::referenceFileMissing()
{
    QFETCH(QString, reference);
    QFETCH(QString, message);
    Folder f;
    Window win(f.base);
    win.chooseSource(QStringLiteral("Referenzdatei"));
    win.get<QLineEdit>("editReferenzdatei")->setText(reference);
    win.tick(true, true);
    QVERIFY(win.select(QStringLiteral("a.txt")));
    win.get<QAction>("actAendern")->trigger();
    QCOMPARE(Dialogs().texts(), QStringList{message});
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(QApplication::focusWidget(), win.get<QLineEdit>("editReferenzdatei"));
}

void TestSource::folderMissing_data()
{
    QTest::addColumn<QString>("chain");
    QTest::addColumn<QString>("folder"); // "%1": the listed folder
    QTest::addColumn<QString>("message");
    QTest::newRow("none chosen") << "Gleichnamiger Eintrag in Ordner"
                                 << ""
                                 << "Bitte wählen Sie den Ordner mit den gleichnamigen Einträgen.";
    QTest::newRow("gone") << "Gleichnamiger Eintrag in Ordner"
                          << "/nicht/vorhanden"
                          << "Der Ordner „/nicht/vorhanden“ ist nicht vorhanden.";
    // %1 is replaced in the folder and in the message alike. The listed folder ends with a
    // separator, so "%1a.txt" is the path of a file that does exist.
    QTest::newRow("a file") << "Gleichnamiger Eintrag in Ordner"
                            << "%1a.txt"
                            << "„%1a.txt“ ist kein Ordner.";
    // The selected entry has a date in its name, so the first source would serve it and the folder
    // would never be needed. The run is refused all the same: what the chain requires is checked
    // as a whole before any entry is looked at.
    QTest::newRow("none chosen, later in the chain")
        << "Datum im Dateinamen, sonst: Gleichnamiger Eintrag in Ordner"
        << ""
        << "Bitte wählen Sie den Ordner mit den gleichnamigen Einträgen.";
}

// Refused before the run, nothing written, the field gets the focus.
void TestSource::folderMissing()
{
    QFETCH(QString, chain);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    Folder f;
    const QString listed = QDir::toNativeSeparators(QFile::decodeName(f.base));
    folder = folder.arg(listed);
    message = message.arg(listed);
    Window win(f.base);
    win.chooseSource(chain);
    QLineEdit* field = win.get<QLineEdit>("editOrdner");
    QVERIFY(field);
    field->setText(folder);
    win.tick(true, true);
    QVERIFY(win.select(QStringLiteral("IMG_20230701_153012.jpg")));
    win.get<QAction>("actAendern")->trigger();
    // Read before resetChain(): that takes the folder source out of the chain, which disables the
    // field, and a disabled widget loses the focus.
    const QWidget* focus = QApplication::focusWidget();
    win.resetChain();
    QCOMPARE(Dialogs().texts(), QStringList{message});
    QCOMPARE(writeOf(f.path("IMG_20230701_153012.jpg")), OriginalWrite);
    QCOMPARE(focus, field);
}

void TestSource::referenceDialogReadsNoFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("choose"); // the file is chosen, else the dialog is cancelled
    // Names that tell no type: only the content would.
    QTest::newRow("no extension") << QByteArray("LIESMICH") << false;
    QTest::newRow("extension nobody knows") << QByteArray("notizen.kx7") << false;
    // The field then spells the path as the path bar does, with backslashes on Windows.
    QTest::newRow("chosen") << QByteArray("notizen.kx7") << true;
}

// The "…" dialog shows the folder with icons and types; telling them must not read the files.
void TestSource::referenceDialogReadsNoFile()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, choose);
    Folder f;
    const QByteArray path = f.path(name.constData());
    QVERIFY(putText(path));
    Window win(f.base);
    win.chooseSource(QStringLiteral("Referenzdatei"));

    // Closed once the dialog's model has told the file's type, or after ten seconds.
    QString typeShown;
    int waited = 0;
    QTimer poll;
    // As in folderChooser, the click below blocks until the dialog is closed, so this timer has to
    // close it in every case, or the test would hang.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex index = model ? model->index(QString::fromUtf8(path)) : QModelIndex();
        if (index.isValid())
            typeShown = model->type(index);
        // The type has to be shown in this case too; accepting earlier would end the dialog before
        // it had any reason to look at the file. If the type never appears, the branch below
        // counts the rounds and rejects the dialog.
        if (!typeShown.isEmpty() && choose) {
            // Typed, as a user may: selecting it in the view depends on when the view caught up.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(QString::fromUtf8(path));
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (!typeShown.isEmpty() || ++waited > 500) {
            dialog->reject();
        }
    });
    poll.start(20);
    QTest::mouseClick(win.get<QToolButton>("btnReferenzdatei"), Qt::LeftButton);
    poll.stop();
    QVERIFY2(!typeShown.isEmpty(), "the dialog never showed the file");
    // The file had an old last access, so a read of its content to find the type would show up
    // here.
    QCOMPARE(accessOf(path), OriginalAccess);
    QCOMPARE(win.get<QLineEdit>("editReferenzdatei")->text(),
             choose ? QDir::toNativeSeparators(QString::fromUtf8(path)) : QString());
}

void TestSource::subfolders_data()
{
    QTest::addColumn<bool>("included");
    QTest::addColumn<QString>("details"); // of the message afterwards; none when empty
    QTest::newRow("box ticked") << true << QString();
    QTest::newRow("box not ticked") << false << QString();
    // Found by the walk, the link to a.txt is named and not followed.
    QTest::newRow("box ticked, a link in the subfolder")
        << true << "sub/verweis.txt: Verknüpfung, nicht verfolgt";
}

void TestSource::subfolders()
{
    QFETCH(bool, included);
    QFETCH(QString, details);
    Folder f;
    if (!details.isEmpty()) {
        // Only the row with a link depends on symbolic links; where they can't be made it is
        // skipped, with the reason given.
        if (const QString problem = SymlinkProblem(f.base); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        // The target is relative to the folder of the link: from sub, ../a.txt is the a.txt next
        // to it. Making the link moves the last write of sub, which doesn't matter, as the run
        // sets that stamp in every row.
        QVERIFY(MakeSymlink("../a.txt", f.path("sub/verweis.txt")));
    }
    Window win(f.base);
    win.get<QAction>("actDatumUndZeit")->trigger();
    win.get<QLineEdit>("mskDatum")->setText(QStringLiteral("24.12.2023"));
    win.get<QLineEdit>("mskZeit")->setText(QStringLiteral("18:30:00"));
    win.tick(true, false);
    win.get<QCheckBox>("cbUnterordner")->setChecked(included);
    QVERIFY(win.select(QStringLiteral("sub")));
    win.get<QAction>("actAendern")->trigger();
    if (details.isEmpty())
        QCOMPARE(Dialogs().texts(), QStringList());
    else
        QCOMPARE(Dialogs().details(), QStringList{details});
    // The folder itself follows the stamp choice either way.
    QCOMPARE(writeOf(f.path("sub")), ChristmasEve);
    QCOMPARE(writeOf(f.path("sub/innen.txt")), included ? ChristmasEve : OriginalWrite);
    // a.txt was not selected, and in the row with the link it is the link's target. Its old stamp
    // shows that the run neither left the selected folder nor wrote through the link.
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    // The box is kept in the settings; left ticked, it would make the later tests start with
    // subfolders included.
    win.get<QCheckBox>("cbUnterordner")->setChecked(false);
}

// What a take run leaves alone is no failure: the companion files of "Begleitdatei", a folder none
// of the sources has a value for, the files of "Neuester Inhalt". The status line counts them.
void TestSource::leftOut_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<Stamp>("folder");    // sub's last write afterwards
    QTest::addColumn<Stamp>("file");      // sub/innen.txt's
    QTest::addColumn<Stamp>("companion"); // sub/innen.txt.json's
    QTest::addColumn<QString>("status");
    const Stamp taken{1600000000, 0}; // in sub/innen.txt.json
    QTest::newRow("companion files") << "Begleitdatei" << OriginalWrite << taken << ChristmasEve
                                     << "1 Begleitdatei und 1 Ordner übersprungen.";
    QTest::newRow("newest content") << "Neuester Inhalt" << ChristmasEve << OriginalWrite << ChristmasEve
                                    << "2 Dateien übersprungen.";
}

void TestSource::leftOut()
{
    QFETCH(QString, source);
    QFETCH(Stamp, folder);
    QFETCH(Stamp, file);
    QFETCH(Stamp, companion);
    QFETCH(QString, status);
    Folder f;
    {
        QFile json(QString::fromUtf8(f.path("sub/innen.txt.json")));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(R"({"title": "innen.txt", "photoTakenTime": {"timestamp": "1600000000"}})");
    }
    QVERIFY(setStamps(f.path("sub/innen.txt.json"), ChristmasEve, ChristmasEve));
    QVERIFY(setStamps(f.path("sub"), OriginalAccess, OriginalWrite));
    Window win(f.base);
    win.chooseSource(source);
    win.tick(true, false);
    win.get<QCheckBox>("cbUnterordner")->setChecked(true);
    QVERIFY(win.select(QStringLiteral("sub")));
    win.get<QAction>("actAendern")->trigger();
    win.get<QCheckBox>("cbUnterordner")->setChecked(false);
    win.resetChain();
    QCOMPARE(Dialogs().texts(), QStringList());
    QLabel* line = win.get<QLabel>("lblStatusMeldung");
    QCOMPARE(line ? line->text() : QString(), status);
    QCOMPARE(writeOf(f.path("sub")), folder);
    QCOMPARE(writeOf(f.path("sub/innen.txt")), file);
    QCOMPARE(writeOf(f.path("sub/innen.txt.json")), companion);
}

void TestSource::subfolderBoxIsStored()
{
    Folder f;
    {
        Window win(f.base);
        QCheckBox* box = win.get<QCheckBox>("cbUnterordner");
        QCOMPARE(box->text(), QStringLiteral("Unterordner einbeziehen"));
        // Relies on subfolders(), which runs earlier with the same settings, leaving the box
        // unticked at its end.
        QVERIFY(!box->isChecked());
        // Under the three stamp boxes, in their panel.
        QCOMPARE(box->parentWidget()->objectName(), QStringLiteral("pnlAnwendenAuf"));
        QVERIFY(box->geometry().top() > win.get<QCheckBox>("cbLetzter")->geometry().bottom());
        QVERIFY(box->isVisible() && box->geometry().bottom() <= box->parentWidget()->height());
        box->setChecked(true);
    }
    {
        Window win(f.base);
        QVERIFY(win.get<QCheckBox>("cbUnterordner")->isChecked());
        win.get<QCheckBox>("cbUnterordner")->setChecked(false);
    }
    Window win(f.base);
    QVERIFY(!win.get<QCheckBox>("cbUnterordner")->isChecked());
}

void TestSource::recordingBoxIsOffAtEveryStart()
{
    Folder f;
    {
        Window win(f.base);
        QCheckBox* box = win.get<QCheckBox>("cbAufnahme");
        // On two lines where the panel is narrow.
        QCOMPARE(box->text().replace(u'\n', u' '), QStringLiteral("Aufnahmedatum (im Foto/Video)"));
        QVERIFY(box->sizeHint().width() <= box->parentWidget()->width());
        QVERIFY(!box->isChecked());
        // Below "Letzter Zugriff", above "Unterordner einbeziehen", in their panel.
        QCOMPARE(box->parentWidget()->objectName(), QStringLiteral("pnlAnwendenAuf"));
        QVERIFY(box->geometry().top() > win.get<QCheckBox>("cbLetzter")->geometry().bottom());
        QVERIFY(box->geometry().bottom() < win.get<QCheckBox>("cbUnterordner")->geometry().top());
        QVERIFY(win.get<QCheckBox>("cbUnterordner")->geometry().bottom() <= box->parentWidget()->height());
        box->setChecked(true);
    }
    Window win(f.base);
    QVERIFY(!win.get<QCheckBox>("cbAufnahme")->isChecked());
}

namespace {

// A little-endian TIFF whose IFD0 holds DateTime only.
QByteArray TiffWithDate(const QByteArray& date)
{
    QByteArray b("II*\0\x08\0\0\0", 8);
    b += QByteArray("\x01\0\x32\x01\x02\0\x14\0\0\0\x1a\0\0\0", 14) + QByteArray(4, '\0');
    return b + date + QByteArray(1, '\0');
}

} // namespace

void TestSource::recordingDateShiftedByTheWindow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("Datum+Zeit") << "actDatumUndZeit" << QByteArray("2023:12:24 18:30:00");
    QTest::newRow("Timeshift") << "actTimeshift" << QByteArray("2023:07:04 16:30:12");
    // From the file's own last write time, 10.06.2021 14:00:00 in Berlin.
    QTest::newRow("Übernehmen") << "actUebernehmen" << QByteArray("2021:06:10 14:00:00");
}

void TestSource::recordingDateShiftedByTheWindow()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, written);
    Folder f;
    {
        QFile tiff(QFile::decodeName(f.path("foto.tif")));
        QVERIFY(tiff.open(QIODevice::WriteOnly));
        tiff.write(TiffWithDate("2023:07:04 15:30:12"));
    }
    QVERIFY(setStamps(f.path("foto.tif"), OriginalAccess, OriginalWrite));
    Window win(f.base);
    win.get<QAction>(qPrintable(mode))->trigger();
    if (mode == QLatin1String("actUebernehmen"))
        win.quelle()->setCurrentIndex(win.quelle()->findText(QStringLiteral("Änderungsdatum")));
    win.get<QLineEdit>("mskDatum")->setText(QStringLiteral("24.12.2023"));
    win.get<QLineEdit>("mskZeit")->setText(QStringLiteral("18:30:00"));
    win.get<QSpinBox>("seStunden")->setValue(1);
    win.tick(false, false);
    win.get<QCheckBox>("cbAufnahme")->setChecked(true);
    QVERIFY(win.select(QStringLiteral("foto.tif")) && win.select(QStringLiteral("a.txt"), false));
    win.get<QAction>("actAendern")->trigger();
    // The file without a recording date gets its reason; the photo its new date and its old stamps.
    QVERIFY2(Dialogs().details().join(u'\n').contains(QStringLiteral("a.txt: Aufnahmedatum lässt sich in "
                                                                     "dieses Format nicht schreiben")),
             qPrintable(Dialogs().details().join(u'\n')));
    QCOMPARE(writeOf(f.path("foto.tif")), OriginalWrite);
    QCOMPARE(accessOf(f.path("foto.tif")), OriginalAccess);
    QFile tiff(QFile::decodeName(f.path("foto.tif")));
    QVERIFY(tiff.open(QIODevice::ReadOnly));
    QCOMPARE(tiff.readAll(), TiffWithDate(written));
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
}

// Below a selected folder, each entry's counterpart lies at the same place below the folder of its
// name in the chosen one.
void TestSource::folderSourceBelowSubfolders()
{
    Folder f;
    QTemporaryDir copy(QDir::tempPath() + QStringLiteral("/kronel-XXXXXX"));
    const QByteArray original = QFile::encodeName(copy.path()) + '/';
    QVERIFY(MakeFolder(original + "sub"));
    // The innen.txt at the top is a decoy: it has the right name but the wrong place.
    for (const char* name : {"sub/innen.txt", "innen.txt"})
        QVERIFY(MakeFile(original + name));
    QVERIFY(setStamps(original + "sub/innen.txt", ChristmasEve, ChristmasEve));
    // Other stamps than the counterpart in sub: looking up innen.txt by its name alone would bring
    // this value into the result instead of the Christmas one.
    QVERIFY(setStamps(original + "innen.txt", OriginalAccess, OriginalAccess));
    // After the file in it was created, as that moves the folder's own last write.
    QVERIFY(setStamps(original + "sub", ChristmasEve, ChristmasEve));
    Window win(f.base);
    win.chooseSource(QStringLiteral("Gleichnamiger Eintrag in Ordner"));
    QLineEdit* folder = win.get<QLineEdit>("editOrdner");
    QVERIFY(folder);
    folder->setText(QDir::toNativeSeparators(copy.path()));
    win.tick(true, false);
    win.get<QCheckBox>("cbUnterordner")->setChecked(true);
    QVERIFY(win.select(QStringLiteral("sub")));
    win.get<QAction>("actAendern")->trigger();
    win.get<QCheckBox>("cbUnterordner")->setChecked(false);
    win.resetChain();
    QCOMPARE(Dialogs().texts(), QStringList());
    QCOMPARE(writeOf(f.path("sub")), ChristmasEve);
    QCOMPARE(writeOf(f.path("sub/innen.txt")), ChristmasEve);
}

void TestSource::subfolderProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("counted, then n von N") << false;
    QTest::newRow("cancelled while counting") << true;
}

// The progress counts the entries as they are found, then the run's "n von N"; cancelled while
// counting, nothing is written.
void TestSource::subfolderProgress()
{
    QFETCH(bool, cancel);
    Folder f;
    Window win(f.base);
    win.get<QLineEdit>("mskDatum")->setText(QStringLiteral("24.12.2023"));
    win.get<QLineEdit>("mskZeit")->setText(QStringLiteral("18:30:00"));
    win.tick(true, false);
    win.get<QCheckBox>("cbUnterordner")->setChecked(true);
    QVERIFY(win.select(QStringLiteral("sub")));

    QStringList counted;
    QString changing;
    Dialogs().showRealProgress(&win.w);
    // Called while trigger() below is still running, once for each step of the progress. It writes
    // to local variables of this test, so it may run only as long as they exist.
    Dialogs().onDialogStep = [&](QProgressDialog& dialog, int found) {
        // The walk that finds the entries is the first run with a progress, the change of the
        // stamps the second. The label is overwritten at each step, so changing ends up with the
        // last one.
        if (Dialogs().runs.size() > 1) { // the change after the walk
            changing = dialog.labelText();
            return;
        }
        counted << dialog.labelText();
        // Clicks the button at the first entry found, while the second is still to come.
        if (cancel && found == 1) {
            auto* button = dialog.findChild<QPushButton*>();
            QVERIFY(button && button->text() == QStringLiteral("Abbrechen"));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    win.get<QAction>("actAendern")->trigger();
    win.get<QCheckBox>("cbUnterordner")->setChecked(false);

    // value(0) gives an empty text when no step was recorded, so the test fails with a message
    // instead of reading past the end.
    QCOMPARE(counted.value(0), QStringLiteral("Einträge werden gesucht … (1 gefunden)"));
    QCOMPARE(Dialogs().texts(), QStringList());
    if (cancel) {
        // Ready for the next try, with the selection as it was.
        QVERIFY(win.get<QAction>("actAendern")->isEnabled());
        // One label only: the walk stopped at the entry where the button was clicked and did not
        // go on to innen.txt.
        QCOMPARE(counted.size(), 1);
        QVERIFY(changing.isEmpty());
        QCOMPARE(writeOf(f.path("sub")), OriginalWrite);
        QCOMPARE(writeOf(f.path("sub/innen.txt")), OriginalWrite);
    } else {
        // Two entries are found, the selected folder itself and the innen.txt in it; the run after
        // the walk counts to the same number.
        QCOMPARE(counted.size(), 2);
        QCOMPARE(changing, QStringLiteral("Zeitstempel werden geändert … (2 von 2)"));
        QCOMPARE(writeOf(f.path("sub/innen.txt")), ChristmasEve);
    }
}

// A take run goes into the history like the other modes, under its source, and undoes exactly.
void TestSource::takeRunCanBeUndone()
{
    Folder f;
    Window win(f.base);
    win.chooseSource(QStringLiteral("Referenzdatei"));
    win.get<QLineEdit>("editReferenzdatei")->setText(QFile::decodeName(f.path("vorlage.txt")));
    win.tick(true, true);
    QVERIFY(win.select(QStringLiteral("a.txt")));
    win.get<QAction>("actAendern")->trigger();
    QCOMPARE(writeOf(f.path("a.txt")), ChristmasEve);

    // Earlier tests have left their runs in the same history, so first() must be the run made just
    // now: the list has the newest one in front.
    const QList<Kronel::RunSummary> runs = Kronel::ListRuns();
    QVERIFY(!runs.isEmpty());
    QCOMPARE(Kronel::RunModeText(runs.first().journal.header),
             QStringLiteral("Übernehmen: Referenzdatei ") +
                 QDir::toNativeSeparators(QFile::decodeName(f.path("vorlage.txt"))));

    // Undo has to bring back both stamps, as both were ticked, and exactly: the comparison takes
    // in the fraction of a second too.
    win.get<QAction>("actRueckgaengig")->trigger();
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(accessOf(f.path("a.txt")), OriginalAccess);
}

QTEST_MAIN(TestSource)
#include "tst_source.moc"
