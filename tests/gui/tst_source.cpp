// The third mode, "Übernehmen", and "Unterordner einbeziehen", driven through the main window.
#include "../StampFixture.h"
#include "ChangeProgress.h"
#include "KronelMain.h"
#include "ShownWindow.h"
#include "TaskDialog.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QStringList g_shown;   // texts of the messages shown
QStringList g_details; // and their details

// A folder with a plain file, a file with a date in its name, a sub-folder with a file, and a
// reference file; all but the reference with the original stamps.
struct Folder
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kronel-XXXXXX")};
    QByteArray base;

    Folder()
    {
        base = QFile::encodeName(dir.path()) + '/';
        MakeFolder(base + "sub");
        for (const char* name : {"a.txt", "IMG_20230701_153012.jpg", "sub/innen.txt", "vorlage.txt"})
            MakeFile(base + name);
        for (const char* name : {"a.txt", "IMG_20230701_153012.jpg", "sub/innen.txt", "sub"})
            setStamps(base + name, OriginalAccess, OriginalWrite);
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
    bool select(const QString& name)
    {
        QTableView* list = get<QTableView>("XFiles");
        list->clearSelection();
        for (int row = 0; row < w.fileModel()->rowCount(); ++row) {
            if (w.fileModel()->caption(row) == name) {
                list->selectionModel()->setCurrentIndex(w.fileModel()->index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                return true;
            }
        }
        return false;
    }
    void chooseSource(const QString& text)
    {
        get<QAction>("actUebernehmen")->trigger();
        quelle()->setCurrentIndex(quelle()->findText(text));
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
        QFile file(QString::fromUtf8(path));
        if (!file.open(QIODevice::WriteOnly) || file.write("Kein Bild, nur Text.\n") <= 0)
            return false;
    }
    return setStamps(path, OriginalAccess, OriginalWrite);
}

Stamp at(const char* iso)
{
    return {QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch(), 0};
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
    void take_data();
    void take();
    void preview_data();
    void preview();
    void referenceFileMissing_data();
    void referenceFileMissing();
    void referenceDialogReadsNoFile_data();
    void referenceDialogReadsNoFile();
    void subfolders_data();
    void subfolders();
    void subfolderBoxIsStored();
    void subfolderProgress_data();
    void subfolderProgress();
    void takeRunCanBeUndone();

  private:
    QTemporaryDir m_config;
    QTemporaryDir m_state;
};

void TestSource::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QVERIFY(m_state.isValid());
    qputenv(HistoryBaseVariable(), QFile::encodeName(m_state.path()));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TTaskDialog::setExecuteHook([](const TTaskDialog& d) {
        g_shown.append(d.Text);
        g_details.append(d.ExpandedText);
        return int(TTaskDialog::tcbOk);
    });
}

void TestSource::init()
{
    g_shown.clear();
    g_details.clear();
}

void TestSource::cleanup()
{
    TfrmKronelMain::setWalkProgressHook(nullptr);
    TfrmKronelMain::setWalkProgressMinimumDuration(500);
    TChangeProgress::setStepHook(nullptr);
    TChangeProgress::setMinimumDuration(500);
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
    QCOMPARE(win.get<QPushButton>("bbUmschalten")->text(), QStringLiteral("Übernehmen"));
    QVERIFY(item->isChecked());
    QVERIFY(!win.get<QAction>("popHamMenuItemDatumUndZeit")->isChecked());
    QVERIFY(!win.get<QAction>("popHamMenuItemTimeshift")->isChecked());
    QCOMPARE(QApplication::focusWidget(), win.quelle());

    win.get<QAction>("actTimeshift")->trigger();
    QVERIFY(!item->isChecked());
}

void TestSource::switchButton_data()
{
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
    QStringList texts;
    for (int i = 0; i < win.quelle()->count(); ++i)
        texts << win.quelle()->itemText(i);
    QStringList expected{"Änderungsdatum",       "Erstelldatum",        "Letzter Zugriff",
                         "Aufnahmedatum (Foto)", "Datum im Dateinamen", "Referenzdatei"};
    if (!Kronel::RecordingDateAvailable())
        expected.removeAll(QStringLiteral("Aufnahmedatum (Foto)"));
    QCOMPARE(texts, expected);
}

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
    QTest::newRow("source ticked as target too")
        << "Letzter Zugriff"
        << "a.txt" << true << true << OriginalAccess << OriginalAccess << QByteArray();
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
    if (!referenceName.isEmpty()) {
        reference = f.path(referenceName.constData());
        QVERIFY(MakeFile(reference));
        QVERIFY(setStamps(reference, ChristmasEve, ChristmasEve));
    }
    Window win(f.base);
    win.chooseSource(source);
    win.get<QLineEdit>("editReferenzdatei")->setText(Kronel::PathText(reference));
    win.tick(geaendert, letzter);
    QVERIFY(win.select(entry));
    win.get<QAction>("actAendern")->trigger();
    QCOMPARE(g_shown, QStringList());
    const QByteArray path = f.path(entry.toUtf8().constData());
    QCOMPARE(accessOf(path), access);
    QCOMPARE(writeOf(path), write);
}

void TestSource::preview_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::newRow("date in the name") << "Datum im Dateinamen"
                                      << "IMG_20230701_153012.jpg"
                                      << "IMG_20230701_153012.jpg: 01.07.2023 15:30:12";
    QTest::newRow("no date in the name") << "Datum im Dateinamen"
                                         << "a.txt"
                                         << "a.txt: kein Datum im Dateinamen";
    // 2021-06-10 12:00:00 UTC is 14:00 in Berlin.
    QTest::newRow("another stamp") << "Änderungsdatum"
                                   << "a.txt"
                                   << "a.txt: 10.06.2021 14:00:00";
    if (Kronel::RecordingDateAvailable()) {
        QTest::newRow("no photo") << "Aufnahmedatum (Foto)"
                                  << "a.txt"
                                  << "a.txt: kein Aufnahmedatum";
        QTest::newRow("photo's name, no picture in it") << "Aufnahmedatum (Foto)"
                                                        << "IMG_20230701_153012.jpg"
                                                        << "IMG_20230701_153012.jpg: kein Aufnahmedatum";
    }
}

void TestSource::preview()
{
    QFETCH(QString, source);
    QFETCH(QString, entry);
    QFETCH(QString, text);
    Folder f;
    const QByteArray path = f.path(entry.toUtf8().constData());
    QVERIFY(putText(path));
    Window win(f.base);
    win.chooseSource(source);
    QVERIFY(win.select(entry));
    QCOMPARE(win.preview()->text(), text);
    // Looking changes nothing, not even the last access.
    QCOMPARE(writeOf(path), OriginalWrite);
    QCOMPARE(accessOf(path), OriginalAccess);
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
    QCOMPARE(g_shown, QStringList{message});
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(QApplication::focusWidget(), win.get<QLineEdit>("editReferenzdatei"));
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
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex index = model ? model->index(QString::fromUtf8(path)) : QModelIndex();
        if (index.isValid())
            typeShown = model->type(index);
        if (!typeShown.isEmpty() && choose) {
            dialog->selectFile(QString::fromUtf8(path));
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (!typeShown.isEmpty() || ++waited > 500) {
            dialog->reject();
        }
    });
    poll.start(20);
    QTest::mouseClick(win.get<QToolButton>("btnReferenzdatei"), Qt::LeftButton);
    poll.stop();
    QVERIFY2(!typeShown.isEmpty(), "the dialog never showed the file");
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
        if (const QString problem = SymlinkProblem(f.base); !problem.isEmpty())
            QSKIP(qPrintable(problem));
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
        QCOMPARE(g_shown, QStringList());
    else
        QCOMPARE(g_details, QStringList{details});
    // The folder itself follows the stamp choice either way.
    QCOMPARE(writeOf(f.path("sub")), ChristmasEve);
    QCOMPARE(writeOf(f.path("sub/innen.txt")), included ? ChristmasEve : OriginalWrite);
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    win.get<QCheckBox>("cbUnterordner")->setChecked(false);
}

void TestSource::subfolderBoxIsStored()
{
    Folder f;
    {
        Window win(f.base);
        QCheckBox* box = win.get<QCheckBox>("cbUnterordner");
        QCOMPARE(box->text(), QStringLiteral("Unterordner einbeziehen"));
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
    TfrmKronelMain::setWalkProgressMinimumDuration(0);
    TfrmKronelMain::setWalkProgressHook([&](QProgressDialog& dialog, int found) {
        counted << dialog.labelText();
        if (cancel && found == 1) {
            auto* button = dialog.findChild<QPushButton*>();
            QVERIFY(button && button->text() == QStringLiteral("Abbrechen"));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    TChangeProgress::setMinimumDuration(0);
    TChangeProgress::setStepHook([&](QProgressDialog& dialog, int) { changing = dialog.labelText(); });
    win.get<QAction>("actAendern")->trigger();
    win.get<QCheckBox>("cbUnterordner")->setChecked(false);

    QCOMPARE(counted.value(0), QStringLiteral("Einträge werden gesucht … (1 gefunden)"));
    QCOMPARE(g_shown, QStringList());
    if (cancel) {
        // Ready for the next try, with the selection as it was.
        QVERIFY(win.get<QAction>("actAendern")->isEnabled());
        QCOMPARE(counted.size(), 1);
        QVERIFY(changing.isEmpty());
        QCOMPARE(writeOf(f.path("sub")), OriginalWrite);
        QCOMPARE(writeOf(f.path("sub/innen.txt")), OriginalWrite);
    } else {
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

    const QList<Kronel::RunSummary> runs = Kronel::ListRuns();
    QVERIFY(!runs.isEmpty());
    QCOMPARE(Kronel::RunModeText(runs.first().journal.header),
             QStringLiteral("Übernehmen Referenzdatei ") +
                 QDir::toNativeSeparators(QFile::decodeName(f.path("vorlage.txt"))));

    win.get<QAction>("actRueckgaengig")->trigger();
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);
    QCOMPARE(accessOf(f.path("a.txt")), OriginalAccess);
}

QTEST_MAIN(TestSource)
#include "tst_source.moc"
