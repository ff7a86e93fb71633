/*
 * Checks a folder list model against real files: scanning, masks, cell texts, sorting and stamps
 * read late. A typical test creates entries with makeFile, makeDir and setTimes, hands the
 * folder's native path to populate, sorts, and compares captions and cells with literal German
 * texts. Those texts need the time zone that main pins and the German default locale that init
 * restores before each run. initTestCase builds one folder that several sorting tests share and
 * only read. Started with --list-as-child, the program prints a listing instead of testing, so
 * that a listing can be made under another user's rights.
 */
#include "../MountedImage.h"
#include "../TestFiles.h"
#include "filelist/EntryStamps.h"
#include "filelist/FileListModel.h"
#include "filelist/NameOrder.h"
#include "filetime/NativePath.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPersistentModelIndex>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace Kronel;

// Lets a FILETIME travel in a QVariant, which the data tables of timeText need for addColumn and
// QFETCH. The macro has to stand at global scope, outside the anonymous namespace, and so the type
// is fully qualified.
Q_DECLARE_METATYPE(Kronel::FILETIME)

namespace {

const QLocale German(QLocale::German, QLocale::Germany);

// Takes the fields as UTC, so a stamp is the same instant in whatever zone the test runs. The
// expected texts are local Central European time: 17:30 UTC on 24 December is shown as 18:30, and
// 10:00 UTC on 1 July as 12:00.
qint64 utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// Counts 100-nanosecond ticks since the start of 1601, which is 11,644,473,600 seconds before the
// Unix epoch. One second is 10,000,000 ticks and one millisecond 10,000.
FILETIME fileTimeOf(qint64 unixSeconds, int milliseconds = 0)
{
    FILETIME ft;
    // The offset is added while the number is still signed, so a time between 1601 and 1970
    // becomes positive before the cast. unixSeconds = -1 gives 11,644,473,599 seconds; casting
    // first would start from a huge unsigned value.
    ft.ticks = quint64(unixSeconds + 11'644'473'600LL) * 10'000'000ULL + quint64(milliseconds) * 10'000ULL;
    return ft;
}

// The model takes folder paths as bytes and not as QString, because a name on disk need not decode
// to text; invalidUtf8Name depends on that.
QByteArray native(const QString& path)
{
    return NativePath(path);
}

// Opening for writing truncates, so calling this again for an existing name replaces the file, as
// refillSortsWhatChanged does to change a size. The content is written first and the file then
// grown to size; a size no larger than the content changes nothing. A failing QVERIFY in here
// records the failure but returns only from this helper, so the calling test goes on.
void makeFile(const QString& path, qint64 size, const QByteArray& content = {})
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
    if (size > content.size())
        QVERIFY(f.resize(size));
}

void makeDir(const QString& path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

// Whole seconds plus milliseconds; follow = false sets a link's own times.
void setTimes(const QByteArray& path, qint64 access, qint64 write, bool follow = true, int writeMs = 0)
{
    // Each stamp is a pair of seconds and nanoseconds, so 900 ms becomes 900,000,000. Only the
    // write time can carry a fraction; the access time is set on the full second.
    QVERIFY2(WriteDiskStamps(path, {access, 0}, {write, long(writeMs) * 1'000'000L}, follow),
             path.constData());
}

QStringList captionsOf(const FileListModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.caption(r);
    return out;
}

// Gives the first row whose caption is exactly the same, case included, or -1. Row numbers hold
// only until the next sort or refill, so tests look a row up again after either.
int rowNamed(const FileListModel& model, const QString& caption)
{
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.caption(r) == caption)
            return r;
    }
    return -1;
}

// Orders by plain string comparison, not by the German rules. That is enough here, because both
// sides of a comparison go through it: it takes out the row order of an unsorted listing and
// leaves the set of names. The list comes by value, so the caller's own stays as it is.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot named before that suffix, which then runs once per row. A test function that
// is defined but not declared among these slots isn't run.
class TestFileList : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();

    void sizeText_data();
    void sizeText();
    void searchPattern_data();
    void searchPattern();
    void patternMatching_data();
    void patternMatching();
    void timeText_data();
    void timeText();

    void listing_data();
    void listing();
    void rowCells();
    void unreadableFolder();
    void refillReplacesRows();
    void scanOnAnotherThread();
    void refillSortsWhatChanged();
    void typeNames_data();
    void typeNames();
    void invalidUtf8Name_data();
    void invalidUtf8Name();
    void symbolicLinks_data();
    void symbolicLinks();
    void unprivileged_data();
    void unprivileged();

    void stampWithoutFileTime_data();
    void stampWithoutFileTime();
    void hiddenOnNtfs();
    void nameOrderIsGerman_data();
    void nameOrderIsGerman();
    void nameOrderAsTheCollator_data();
    void nameOrderAsTheCollator();

    void sortOrder_data();
    void sortOrder();
    void typeOrder_data();
    void typeOrder();
    void sameSecondIsEqual_data();
    void sameSecondIsEqual();
    void directionMarks_data();
    void directionMarks();
    void selectionFollowsSort();
    void rolesAndIcons();
    void stampsAfterTheNames_data();
    void stampsAfterTheNames();

  private:
    void buildSortFixture();

    // Filled once by buildSortFixture and shared by sortOrder, directionMarks and
    // selectionFollowsSort. Their expected orders are spelled out by name, so another entry or a
    // changed stamp in here means changing those lists too.
    QTemporaryDir m_sortDir;
};

// A failure in here, also one recorded inside buildSortFixture, keeps Qt Test from running the
// test functions at all, so none of them sees a half-built folder.
void TestFileList::initTestCase()
{
    QLocale::setDefault(German);
    QVERIFY(m_sortDir.isValid());
    buildSortFixture();
}

// Runs before each data row, not just once per function. sizeText, timeText and nameOrderIsGerman
// change the default locale and don't put it back, so without this the next test would get its
// digit groups, time separators and type names from a foreign locale.
void TestFileList::init()
{
    QLocale::setDefault(German);
}

// ---------------------------------------------------------------------------------------------

void TestFileList::sizeText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    // The rule these rows pin down: nothing or less is 0 KB, 1 to 1023 bytes count as 1 KB, and
    // from there on the size is divided by 1024 and rounded down. So 2047 is still 1 KB and 2048
    // is 2 KB; 5,000,000 / 1024 = 4882.8 is shown as 4.882 KB.
    QTest::newRow("negative") << German << qint64(-5) << "0 KB";
    QTest::newRow("zero") << German << qint64(0) << "0 KB";
    QTest::newRow("one byte") << German << qint64(1) << "1 KB";
    QTest::newRow("1024") << German << qint64(1024) << "1 KB";
    QTest::newRow("1025") << German << qint64(1025) << "1 KB";
    QTest::newRow("2047") << German << qint64(2047) << "1 KB";
    QTest::newRow("2048") << German << qint64(2048) << "2 KB";
    QTest::newRow("999 KB") << German << qint64(999 * 1024 + 1023) << "999 KB";
    QTest::newRow("1000 KB") << German << qint64(1000 * 1024) << "1.000 KB";
    QTest::newRow("5 000 000") << German << qint64(5'000'000) << "4.882 KB";
    QTest::newRow("two groups") << German << qint64(5'000'000'000'000LL) << "4.882.812.500 KB";
    QTest::newRow("english groups") << QLocale(QLocale::English, QLocale::UnitedStates) << qint64(5'000'000)
                                    << "4,882 KB";
}

void TestFileList::sizeText()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    QCOMPARE(FormatSizeKB(bytes), text);
}

void TestFileList::searchPattern_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("pattern");

    // A mask is wrapped in stars on both sides, whatever it contains. The exceptions are the empty
    // mask and a lone star, which both give a single star. Since the wrapping also loosens the
    // end, "*.txt" finds "b.txt.bak" as well, which the listing test counts on.
    QTest::newRow("empty") << ""
                           << "*";
    QTest::newRow("star") << "*"
                          << "*";
    QTest::newRow("word") << "txt"
                          << "*txt*";
    QTest::newRow("wildcards wrapped too") << "*.txt"
                                           << "**.txt*";
    QTest::newRow("semicolon") << "a;b"
                               << "*a;b*";
}

void TestFileList::searchPattern()
{
    QFETCH(QString, mask);
    QFETCH(QString, pattern);
    QCOMPARE(MakeSearchPattern(mask), pattern);
}

void TestFileList::patternMatching_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("star matches nothing") << "*"
                                          << "" << true;
    QTest::newRow("question needs a character") << "?"
                                                << "" << false;
    // The first star takes nothing, "b" matches at once, and the second star has to swallow "xb"
    // before "c" fits. A matcher that settles on the shortest stretch for a star without trying
    // longer ones fails here.
    QTest::newRow("backtracking") << "a*b*c"
                                  << "abxbc" << true;
    QTest::newRow("anchored end") << "a*c"
                                  << "abcd" << false;
    QTest::newRow("question is one character") << "a?c"
                                               << "abbc" << false;
    QTest::newRow("question matches umlaut") << "?x"
                                             << "äx" << true;
    // The emoji is one character to the user but two UTF-16 units in a QString, and a single
    // question mark has to cover both. The literal is split before "b" because b is a hex digit
    // and would otherwise be read as part of the \x80 escape.
    QTest::newRow("question matches astral") << "a?b"
                                             << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                  "b")
                                             << true;
    QTest::newRow("case of ascii") << "*READ*"
                                   << "readme" << true;
    QTest::newRow("case of umlauts") << "*ÄRZ*"
                                     << "märz" << true;
    // Only the star and the question mark are special. Brackets are no character set and a
    // semicolon separates no alternatives, so "[ab]" doesn't match "a" and "*.txt;*.doc" doesn't
    // match "a.doc".
    QTest::newRow("bracket is literal") << "[ab]"
                                        << "a" << false;
    QTest::newRow("bracket matches itself") << "*[ab]*"
                                            << "x[ab]y" << true;
    QTest::newRow("semicolon is literal") << "*.txt;*.doc"
                                          << "a.doc" << false;
}

void TestFileList::patternMatching()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(MatchesPattern(name, pattern), matches);
}

void TestFileList::timeText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<FILETIME>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("winter") << German << fileTimeOf(utc(2023, 12, 24, 17, 30, 0)) << "24.12.2023 18:30:00";
    QTest::newRow("summer") << German << fileTimeOf(utc(2023, 7, 1, 10, 0, 5)) << "01.07.2023 12:00:05";
    // A fraction is cut off, not rounded: 999 ms after 18:30:00 still reads 18:30:00.
    QTest::newRow("fraction dropped")
        << German << fileTimeOf(utc(2023, 12, 24, 17, 30, 0), 999) << "24.12.2023 18:30:00";
    // The date keeps its form while the separator of the time follows the locale, which for
    // Finnish is a dot.
    QTest::newRow("locale time separator")
        << QLocale(QLocale::Finnish, QLocale::Finland) << fileTimeOf(utc(2023, 12, 24, 17, 30, 0))
        << "24.12.2023 18.30.00";
    // The largest tick count lies tens of thousands of years ahead, past the four-digit years the
    // text has room for. The answer is an empty text, not a wrapped or shortened date.
    FILETIME far;
    far.ticks = ~quint64(0);
    QTest::newRow("beyond year 9999") << German << far << "";
}

void TestFileList::timeText()
{
    QFETCH(QLocale, locale);
    QFETCH(FILETIME, time);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    QCOMPARE(FileTimeText(time), text);
}

// ---------------------------------------------------------------------------------------------

void TestFileList::listing_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("showFolders");
    QTest::addColumn<QStringList>("expected");

    // The files a listing may show, without the hidden one that the test creates beside them. Each
    // of these names contains a dot and neither visible folder does, which is why the mask "." in
    // the last row gives exactly this list.
    const QStringList files{"a.txt", "b.txt.bak", "txtnotes.doc", "A;B.txt", "x[1].txt", "Über.TXT"};
    QTest::newRow("txt") << "txt" << true << QStringList{"a.txt",    "b.txt.bak", "txtnotes.doc", "A;B.txt",
                                                         "x[1].txt", "Über.TXT",  "txtdir"};
    QTest::newRow("txt without folders") << "txt" << false << files;
    QTest::newRow("star dot txt") << "*.txt" << true
                                  << QStringList{"a.txt", "b.txt.bak", "A;B.txt", "x[1].txt", "Über.TXT"};
    QTest::newRow("empty mask") << "" << true << files + QStringList{"txtdir", "Ordner"};
    QTest::newRow("star without folders") << "*" << false << files;
    QTest::newRow("semicolon literal") << ";" << true << QStringList{"A;B.txt"};
    QTest::newRow("semicolon and case") << "a;b" << true << QStringList{"A;B.txt"};
    QTest::newRow("bracket literal") << "[1]" << true << QStringList{"x[1].txt"};
    QTest::newRow("question mark") << "x?1" << true << QStringList{"x[1].txt"};
    QTest::newRow("question mark needs one each") << "a??b" << true << QStringList{};
    QTest::newRow("umlaut case") << "ÜBER.txt" << true << QStringList{"Über.TXT"};
    QTest::newRow("hidden never") << "hidden" << true << QStringList{};
    QTest::newRow("dot names never") << "." << true << files;
}

// Builds the same folder for each row, lists it through the mask and compares the names without
// regard to order. Afterwards it checks that listing the folder left the folder's own last access
// time alone.
void TestFileList::listing()
{
    QFETCH(QString, mask);
    QFETCH(bool, showFolders);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name :
         {"a.txt", "b.txt.bak", "txtnotes.doc", "A;B.txt", "x[1].txt", "Über.TXT", ".hidden.txt"})
        makeFile(dir.filePath(QString::fromUtf8(name)), 10);
    makeDir(dir.filePath("txtdir"));
    makeDir(dir.filePath("Ordner"));
    makeDir(dir.filePath(".hiddendir"));
    QVERIFY(MarkHidden(native(dir.filePath(".hidden.txt"))));
    QVERIFY(MarkHidden(native(dir.filePath(".hiddendir"))));
    // Long ago: under relatime any listing would move it.
    setTimes(native(dir.path()), utc(2021, 6, 1, 8, 0, 0), utc(2021, 6, 1, 9, 0, 0));

    FileListModel model;
    model.populate(native(dir.path() + '/'), mask, showFolders);
    QCOMPARE(sorted(captionsOf(model)), sorted(expected));
    // Showing a folder is no change of it.
    if (IsWindows())
        QSKIP("Windows keeps a folder's last access by the system's own setting");
    DiskStamps after;
    QVERIFY(ReadDiskStamps(native(dir.path()), after));
    // 8:00 is the access time set before the listing. Reading the folder in the ordinary way would
    // have replaced it with the present time.
    QCOMPARE(after.access, (Stamp{utc(2021, 6, 1, 8, 0, 0), 0}));
}

// Pins how the two ways to a cell relate: subItem(row, i) is the text of column i + 1, because
// column 0 is the caption. Size is sub-item 0 and column 1, last write sub-item 2 and column 3,
// last access sub-item 4 and column 5.
void TestFileList::rowCells()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeFile(dir.filePath("daten.txt"), 5'000'000);
    makeDir(dir.filePath("Unterordner"));
    setTimes(native(dir.filePath("daten.txt")), utc(2022, 1, 2, 3, 4, 5), utc(2023, 12, 24, 17, 30, 0));
    setTimes(native(dir.filePath("Unterordner")), utc(2021, 6, 1, 8, 0, 0), utc(2021, 6, 1, 9, 0, 0));

    FileListModel model;
    // Without the trailing delimiter too.
    model.populate(native(dir.path()), "*", true);
    QCOMPARE(model.rowCount(), 2);

    const int file = rowNamed(model, "daten.txt");
    QVERIFY(file >= 0);
    QVERIFY(!model.isFolder(file));
    QCOMPARE(model.subItem(file, 0), "4.882 KB");
    QCOMPARE(model.subItem(file, 1), "Einfaches Textdokument");
    QCOMPARE(model.subItem(file, 2), "24.12.2023 18:30:00");
    QCOMPARE(model.subItem(file, 4), "02.01.2022 04:04:05");
    QCOMPARE(model.data(model.index(file, 1)).toString(), "4.882 KB");
    QCOMPARE(model.data(model.index(file, 3)).toString(), "24.12.2023 18:30:00");
    QCOMPARE(model.data(model.index(file, 5)).toString(), "02.01.2022 04:04:05");

    const int folder = rowNamed(model, "Unterordner");
    QVERIFY(folder >= 0);
    QVERIFY(model.isFolder(folder));
    // A folder has an empty size cell, not "0 KB", which is the text of an empty file.
    QCOMPARE(model.subItem(folder, 0), QString());
    QCOMPARE(model.subItem(folder, 2), "01.06.2021 11:00:00");
    QCOMPARE(model.subItem(folder, 4), "01.06.2021 10:00:00");
}

void TestFileList::unreadableFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeFile(dir.filePath("a.txt"), 1);
    FileListModel model;
    // A first successful fill puts a row into the model. The populate on a missing folder that
    // follows then proves that a failing listing removes old rows and doesn't just add none.
    model.populate(native(dir.path() + '/'), "*", true);
    QCOMPARE(model.rowCount(), 1);

    model.populate(native(dir.filePath("weg/")), "*", true);
    QCOMPARE(model.rowCount(), 0);
    model.populate(QByteArray(), "*", true);
    QCOMPARE(model.rowCount(), 0);
    // A file is no folder to list.
    model.populate(native(dir.filePath("a.txt")), "*", true);
    QCOMPARE(model.rowCount(), 0);
}

void TestFileList::refillReplacesRows()
{
    QTemporaryDir one, two;
    QVERIFY(one.isValid() && two.isValid());
    makeFile(one.filePath("eins.txt"), 1);
    makeFile(one.filePath("zwei.txt"), 1);
    makeFile(two.filePath("drei.txt"), 1);

    FileListModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.populate(native(one.path() + '/'), "*", true);
    model.sortRows(0, true);
    model.populate(native(two.path() + '/'), "*", true);
    QCOMPARE(captionsOf(model), QStringList{"drei.txt"});
    // One reset for each populate. The sort in between must not reset the model, because a reset
    // would throw away a view's selection. The clear below comes after this count and isn't part
    // of it.
    QCOMPARE(resets.count(), 2);

    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

// A scan made on a worker thread is what populate() lists; one told to stop hands over what it has.
void TestFileList::scanOnAnotherThread()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.txt", "b.pdf", "c", "d.txt"})
        makeFile(dir.filePath(name), 1);
    makeDir(dir.filePath("ordner"));
    const QByteArray folder = native(dir.path() + '/');

    FileListRows whole;
    FileListRows stopped;
    // The thread writes only to the two row lists and the model stays out of it; the lists are
    // handed to a model on this thread. The join has to come before the first check: a failing
    // QCOMPARE returns from the function, and destroying a thread that is still joinable ends the
    // program.
    std::thread worker([&] {
        whole = ScanFileList(folder, "*", true);
        int asked = 0;
        // The callback says whether to go on. It agrees twice and refuses the third time, so the
        // scan must come back with the two rows it took until then, neither empty nor complete.
        stopped = ScanFileList(folder, "*", true, [&] { return ++asked <= 2; });
    });
    worker.join();
    QCOMPARE(whole.size(), 5);
    QCOMPARE(stopped.size(), 2);

    FileListModel scanned;
    scanned.adopt(std::move(whole));
    // Two scans of a folder need not come in the same order, so both models are sorted by name
    // before their rows are compared one by one.
    scanned.sortRows(0, true);
    FileListModel populated;
    populated.populate(folder, "*", true);
    populated.sortRows(0, true);
    QCOMPARE(captionsOf(scanned), captionsOf(populated));
    for (int row = 0; row < scanned.rowCount(); ++row) {
        for (int column = 0; column < FileListModel::ColumnCount; ++column)
            QCOMPARE(scanned.data(scanned.index(row, column)), populated.data(populated.index(row, column)));
    }
}

// A refill of an unchanged folder keeps its name order; what changed in between is sorted anew.
void TestFileList::refillSortsWhatChanged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeFile(dir.filePath("b.txt"), 3000);
    makeFile(dir.filePath("a.txt"), 1);
    makeFile(dir.filePath("c.pdf"), 2000);
    const QByteArray folder = native(dir.path() + '/');

    FileListModel model;
    model.populate(folder, "*", true);
    model.sortRows(FileListModel::ColName, true);
    model.sortRows(FileListModel::ColType, true);
    // The type decides first: "Einfaches Textdokument" comes before "PDF-Dokument". The two text
    // files share a type and fall back to their names.
    QCOMPARE(captionsOf(model), QStringList({"a.txt", "b.txt", "c.pdf"}));

    // Same names, new sizes; the window empties the list before it refills.
    makeFile(dir.filePath("a.txt"), 5000);
    model.clear();
    model.populate(folder, "*", true);
    model.sortRows(FileListModel::ColSize, true);
    // The sizes are now 2000, 3000 and 5000 bytes. With the old size of a.txt, 1 byte, it would
    // come first instead of last, so this shows that the refill keeps no stamps from before.
    QCOMPARE(captionsOf(model), QStringList({"c.pdf", "b.txt", "a.txt"}));
    model.sortRows(FileListModel::ColName, false);
    QCOMPARE(captionsOf(model), QStringList({"c.pdf", "b.txt", "a.txt"}));

    // A name of the same length in the place of another, and a file that became a folder.
    QVERIFY(QFile::rename(dir.filePath("a.txt"), dir.filePath("d.txt")));
    QVERIFY(QFile::remove(dir.filePath("c.pdf")));
    makeDir(dir.filePath("c.pdf"));
    model.clear();
    model.populate(folder, "*", true);
    model.sortRows(FileListModel::ColName, true);
    // If the earlier name order were taken over by position, d.txt would sit where a.txt was,
    // ahead of b.txt. c.pdf leads because it is a folder now, and folders stand before files.
    QCOMPARE(captionsOf(model), QStringList({"c.pdf", "b.txt", "d.txt"}));
    model.sortRows(FileListModel::ColType, false);
    // Descending turns the order around within the folders and within the files, but doesn't move
    // the folders to the end. The two text files tie on type, and their names run backwards as
    // well.
    QCOMPARE(captionsOf(model), QStringList({"c.pdf", "d.txt", "b.txt"}));
}

void TestFileList::typeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");

    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The type comes from the last extension alone, whatever the case of its letters. PNG bytes in
    // bild.txt change nothing, archiv.tar.gz counts as .gz, and a folder is "Ordner" even when its
    // name ends in .txt.
    QTest::newRow("folder") << "Bilder.txt" << true << QByteArray() << "Ordner";
    QTest::newRow("text") << "notiz.txt" << false << QByteArray("Hallo") << "Einfaches Textdokument";
    QTest::newRow("upper-case extension") << "NOTIZ.TXT" << false << QByteArray() << "Einfaches Textdokument";
    QTest::newRow("contents ignored") << "bild.txt" << false << png << "Einfaches Textdokument";
    QTest::newRow("pdf by name") << "bericht.pdf" << false << QByteArray("kein pdf") << "PDF-Dokument";
    QTest::newRow("last extension only") << "archiv.tar.gz" << false << QByteArray() << "Gzip-Archiv";
    QTest::newRow("no extension") << "Makefile" << false << QByteArray("all:\n") << "unbekannt";
}

void TestFileList::typeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (folder)
        makeDir(dir.filePath(name));
    else
        makeFile(dir.filePath(name), content.size(), content);
    // A second entry of the same kind shares the cached type.
    makeFile(dir.filePath("zweite.txt"), 1);

    FileListModel model;
    model.populate(native(dir.path() + '/'), "*", true);
    const int row = rowNamed(model, name);
    QVERIFY(row >= 0);
    QCOMPARE(model.subItem(row, 1), type);
    QCOMPARE(model.subItem(rowNamed(model, "zweite.txt"), 1), "Einfaches Textdokument");
}

void TestFileList::invalidUtf8Name_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mask");

    QTest::newRow("stray byte") << QByteArray("bad\xff.txt") << "bad";
    QTest::newRow("latin-1 umlauts") << QByteArray("M\xe4rz-\xfc.txt") << "txt";
}

// The caption can only show a replacement character for bytes that don't decode, so it can't lead
// back to the file. nativeName has to keep the exact bytes, and the size and time cells must have
// been read through them and not through the caption.
void TestFileList::invalidUtf8Name()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mask);

    if (IsWindows())
        QSKIP("Windows names are UTF-16: no name has bytes that don't decode");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = native(dir.path()) + '/' + bytes;
    QVERIFY(MakeFile(path));
    // QTemporaryDir cannot remove a name it cannot decode.
    const auto removeFile = qScopeGuard([&] { RemoveFile(path); });

    FileListModel model;
    model.populate(native(dir.path() + '/'), mask, true);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.nativeName(0), bytes);
    QVERIFY(model.caption(0).contains(QChar(QChar::ReplacementCharacter)));
    QVERIFY(model.caption(0).endsWith(".txt"));
    QCOMPARE(model.subItem(0, 1), "Einfaches Textdokument");
    QCOMPARE(model.subItem(0, 0), "0 KB");
    QVERIFY(!model.subItem(0, 2).isEmpty());
}

void TestFileList::symbolicLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("lastWrite");
    QTest::addColumn<QString>("type");

    QTest::newRow("to a file: the target's stamps") << "zeiger.txt" << false << "4 KB"
                                                    << "02.02.2020 11:00:00" << "Verknüpfung";
    QTest::newRow("to a folder") << "zum-ordner" << true << ""
                                 << "05.05.2019 14:00:00" << "Verknüpfung auf Ordner";
    // With no target to ask, the link's own data are shown. On POSIX systems a link's size is the
    // length of its target text, here the 13 bytes of "gibt-es-nicht", and that reads as 1 KB. The
    // row counts as a file.
    QTest::newRow("dangling: its own stamps") << "verwaist.txt" << false << "1 KB"
                                              << "03.03.2011 08:15:00" << "Verknüpfung";
    // The targets keep their own type beside the links to them.
    QTest::newRow("the file linked to") << "ziel.txt" << false << "4 KB" << "02.02.2020 11:00:00"
                                        << "Einfaches Textdokument";
    QTest::newRow("the folder linked to") << "ordner" << true << "" << "05.05.2019 14:00:00" << "Ordner";
}

void TestFileList::symbolicLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, folder);
    QFETCH(QString, size);
    QFETCH(QString, lastWrite);
    QFETCH(QString, type);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = native(dir.path()) + '/';
    makeFile(dir.filePath("ziel.txt"), 5000);
    makeDir(dir.filePath("ordner"));
    // The first link also serves as the probe for whether links can be made here at all. Only
    // Windows may refuse; anywhere else a refusal fails the test. The targets are relative, so
    // they are looked up beside the link.
    if (!MakeSymlink("ziel.txt", base + "zeiger.txt")) {
        QVERIFY(IsWindows());
        QSKIP("Windows makes symbolic links only with a privilege or in developer mode, and Wine 8's "
              "can't be opened as links");
    }
    QVERIFY(MakeSymlink("ordner", base + "zum-ordner"));
    QVERIFY(MakeSymlink("gibt-es-nicht", base + "verwaist.txt"));
    setTimes(base + "ziel.txt", utc(2020, 2, 2, 10, 0, 0), utc(2020, 2, 2, 10, 0, 0));
    setTimes(base + "ordner", utc(2019, 5, 5, 12, 0, 0), utc(2019, 5, 5, 12, 0, 0));
    // Gives the links themselves a date of their own, years away from those of the targets. A row
    // that showed the link's stamps in place of the target's would then read 2011 and not 2020 or
    // 2019.
    for (const char* l : {"zeiger.txt", "zum-ordner", "verwaist.txt"})
        setTimes(base + l, utc(2011, 3, 3, 7, 15, 0), utc(2011, 3, 3, 7, 15, 0), false);

    FileListModel model;
    model.populate(base, "*", true);
    const int row = rowNamed(model, link);
    QVERIFY(row >= 0);
    QCOMPARE(model.isFolder(row), folder);
    QCOMPARE(model.subItem(row, 0), size);
    QCOMPARE(model.subItem(row, 2), lastWrite);
    QCOMPARE(model.subItem(row, 1), type);

    // A link to a folder counts as a folder here too and goes away when folders are not shown,
    // while a dangling link stays.
    model.populate(base, "*", false);
    QCOMPARE(rowNamed(model, link) >= 0, !folder);
}

// Root reads everything, so refusals are looked at through a child running as nobody.
void TestFileList::unprivileged_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");

    // Names readable, but no entry can be looked at: listed with empty size and time cells.
    QTest::newRow("no search right") << 0744 << QStringList{"datei.txt\t\t\t\t\t1", "unter\t\t\t\t\t0"};
    QTest::newRow("no read right") << 0711 << QStringList{};
}

void TestFileList::unprivileged()
{
    QFETCH(int, mode);
    QFETCH(QStringList, rows);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("gesperrt");
    makeDir(folder);
    makeFile(folder + "/datei.txt", 3000);
    makeDir(folder + "/unter");
    if (IsWindows())
        QSKIP("POSIX search and read rights on a folder have no Windows counterpart");
    // A QTemporaryDir is open to its owner alone. Another user has to be able to pass through it,
    // or the child would be stopped here and never reach the folder whose mode is being tested.
    QVERIFY(SetPermissions(native(dir.path()), 0755));
    QVERIFY(SetPermissions(native(folder), mode));

    QProcess child;
    const QString self = QCoreApplication::applicationFilePath();
    if (RunningAsRoot() && QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("running as root, and without setpriv no refusal can be seen");
    if (RunningAsRoot()) {
        // User and group are both changed, and the supplementary groups dropped, because root's
        // groups would otherwise stay with the child and could still grant rights.
        child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", self, "--list-as-child",
                                folder + '/'});
    } else {
        child.start(self, {"--list-as-child", folder + '/'});
    }
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // The last line ends in a newline, which would leave an empty part behind. Skipping empty
    // parts also turns the output for no rows into an empty list, as the "no read right" row
    // expects.
    QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    out.sort();
    QCOMPARE(out, rows);
}

// tmpfs keeps times that no file time holds; such a stamp leaves an empty cell and nothing else.
void TestFileList::stampWithoutFileTime_data()
{
    QTest::addColumn<qint64>("write");
    QTest::addColumn<qint64>("access");
    QTest::addColumn<QString>("writeText");
    QTest::addColumn<QString>("accessText");

    // The year 1500 lies before 1601, where file times begin: -14,831,769,600 + 11,644,473,600 is
    // below zero. The year 10500 lies past the year 9999, for which timeText expects an empty text
    // as well.
    const qint64 year1500 = -14'831'769'600LL, year10500 = 269'170'214'400LL;
    const qint64 good = utc(2023, 12, 24, 17, 30, 0);
    QTest::newRow("last write 1500") << year1500 << good << QString() << "24.12.2023 18:30:00";
    QTest::newRow("last access 10500") << good << year10500 << "24.12.2023 18:30:00" << QString();
    QTest::newRow("both") << year1500 << year10500 << QString() << QString();
}

void TestFileList::stampWithoutFileTime()
{
    QFETCH(qint64, write);
    QFETCH(qint64, access);
    QFETCH(QString, writeText);
    QFETCH(QString, accessText);
    QTemporaryDir shm("/dev/shm/kronel-tst-XXXXXX");
    // Declared out here and not beside the Mount call, because folder may point into the image
    // until the test ends.
    MountedImage image;
    QString folder = shm.path();
    if (write < -11'644'473'600LL && IsWindows())
        QSKIP("a Windows file time can't hold a stamp before 1601, so none can be made");
    // /dev/shm is taken when it can keep such wide times. Otherwise a tmpfs is mounted for the
    // purpose, and the test is skipped only when that fails too.
    if (!shm.isValid() || !WideRangeProblem(folder).isEmpty()) {
        QString reason;
        if (!image.Mount("tmpfs", reason))
            QSKIP(qPrintable("/dev/shm is no tmpfs and none could be mounted: " + reason));
        folder = image.Path();
    }
    const QDir dir(folder);
    makeFile(dir.filePath("alt.txt"), 5'000'000);
    makeFile(dir.filePath("neu.txt"), 1);
    setTimes(native(dir.filePath("alt.txt")), access, write);
    setTimes(native(dir.filePath("neu.txt")), utc(2020, 1, 1, 0, 0, 0), utc(2020, 1, 1, 0, 0, 0));

    FileListModel model;
    model.populate(native(folder + '/'), "*", true);
    QCOMPARE(model.rowCount(), 2);
    const int row = rowNamed(model, "alt.txt");
    QVERIFY(row >= 0);
    QVERIFY(!model.isFolder(row));
    QCOMPARE(model.subItem(row, 0), "4.882 KB");
    QCOMPARE(model.subItem(row, 1), "Einfaches Textdokument");
    QCOMPARE(model.subItem(row, 2), writeText);
    QCOMPARE(model.subItem(row, 4), accessText);
    // An empty cell sorts like an empty text: first when ascending.
    const int column = writeText.isEmpty() ? FileListModel::ColLastWrite : FileListModel::ColLastAccess;
    model.sortRows(column, true);
    QCOMPARE(captionsOf(model), (QStringList{"alt.txt", "neu.txt"}));
}

// The volume's own hidden (0x2) and system (0x4) marks decide on ntfs-3g, not a leading dot.
void TestFileList::hiddenOnNtfs()
{
    MountedImage image;
    QString reason;
    if (!image.Mount("ntfs", reason))
        QSKIP(qPrintable("no ntfs-3g image: " + reason));
    const QString d = image.Path() + '/';
    struct Entry
    {
        const char* name;
        bool folder;
        quint32 attributes; // 0: as created
    };
    // Either mark is enough to leave an entry out: versteckt.txt has 0x2 without 0x4, and
    // system.dat 0x4 without 0x2. Other bits don't matter, so archiv.txt and schreibgeschützt.txt
    // stay, and so does .profile in spite of its dot.
    const Entry entries[] = {
        {"desktop.ini", false, 0x2 | 0x4 | 0x20},
        {"System Volume Information", true, 0x2 | 0x4 | 0x10},
        {"$RECYCLE.BIN", true, 0x2 | 0x4 | 0x10},
        {"versteckt.txt", false, 0x2 | 0x20},
        {"system.dat", false, 0x4},
        {"archiv.txt", false, 0x20},
        {"schreibgeschützt.txt", false, 0x1 | 0x20},
        {".profile", false, 0},
        {"Ordner", true, 0},
    };
    for (const Entry& e : entries) {
        const QString path = d + QString::fromUtf8(e.name);
        if (e.folder)
            makeDir(path);
        else
            makeFile(path, 1);
        // Zero stands for leaving the attributes as the file system made them, so nothing is
        // written for .profile and Ordner.
        if (e.attributes) {
            QVERIFY2(SetNtfsAttributes(native(path), e.attributes), e.name);
        }
    }
    FileListModel model;
    model.populate(native(d), "*", true);
    QCOMPARE(sorted(captionsOf(model)), sorted({"archiv.txt", "schreibgeschützt.txt", ".profile", "Ordner"}));
    model.populate(native(d), "*", false);
    QCOMPARE(sorted(captionsOf(model)), sorted({"archiv.txt", "schreibgeschützt.txt", ".profile"}));
}

// Whatever locale the environment or the program's default says, names sort the German way.
void TestFileList::nameOrderIsGerman_data()
{
    QTest::addColumn<QLocale>("defaultLocale");

    QTest::newRow("environment") << QLocale::system();
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << German;
}

void TestFileList::nameOrderIsGerman()
{
    QFETCH(QLocale, defaultLocale);
    if (const QString problem = LangProblem(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    // Replaces the German default that init has just set, so that an order taken from the default
    // locale would show. init puts German back before the next row.
    QLocale::setDefault(defaultLocale);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"zebra.txt", "Umlaut.txt",  "B.txt", "Übung.txt",
                            "Apfel.txt", "ähnlich.txt", "a.txt", "2.txt"};
    for (const QString& name : names)
        makeFile(dir.filePath(name), 1);

    FileListModel model;
    model.populate(native(dir.path() + '/'), "*", true);
    model.sortRows(FileListModel::ColName, true);
    // Case and accents give way to the letters: "ähnlich" sorts as if it began with "ah" and so
    // comes before "Apfel", and "Übung" with "ub" before "Umlaut". A comparison by character codes
    // would put the umlauts after "zebra".
    QCOMPARE(captionsOf(model), (QStringList{"2.txt", "a.txt", "ähnlich.txt", "Apfel.txt", "B.txt",
                                             "Übung.txt", "Umlaut.txt", "zebra.txt"}));
    model.sortRows(FileListModel::ColName, false);
    QCOMPARE(captionsOf(model).first(), "zebra.txt");
}

namespace {

QList<QByteArray> utf8(const QStringList& texts)
{
    QList<QByteArray> out;
    for (const QString& text : texts)
        out.append(text.toUtf8());
    return out;
}

// Names of 1 to 8 characters from letters in and beyond the plain Latin ones, with many that differ
// only in case or accent.
QList<QByteArray> randomNames(int count, const QString& letters, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        QString name;
        // bounded(8) yields 0 to 7, so no name is empty.
        const int length = 1 + int(random.bounded(8));
        for (int k = 0; k < length; ++k)
            name += letters[int(random.bounded(letters.size()))];
        out.append(name.toUtf8());
    }
    return out;
}

} // namespace

void TestFileList::nameOrderAsTheCollator_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<bool>("caseSensitive");

    // Includes a combining acute and a soft hyphen. Random joining thus also yields an "a"
    // followed by a separate accent, and names that differ in nothing but an invisible character.
    const QString mixed = QStringLiteral("aAbsSzZ-_. 09äÄöüßéèøæ中\u0301\u00AD'~");
    QTest::newRow("punctuation and case")
        << utf8({"a-b", "ab",  "a b", "A_B", "a.b", "AB", "-ab", "ab-", "a'b", "a,b", "a;b", "a!b",
                 "a(b", "a~b", "a0b", "a9b", "a@b", "a",  "A",   "B",   "b",   " ",   "~"})
        << false;
    QTest::newRow("accents") << utf8({"über", "uber", "Über", "ubersicht", "übersicht", "Uber", "ùber",
                                      "ûber", "übér", "ubér", "ÜBER", "Ü", "u", "v", "ý", "ÿ", "Ç", "c"})
                             << false;
    QTest::newRow("sharp s") << utf8({"Straße", "Strasse", "STRASSE", "straße", "Strase", "Straßer",
                                      "Strassa", "ßa", "ssa", "sß", "ß", "ss", "s"})
                             << false;
    QTest::newRow("beyond the Latin letters")
        << utf8({"ø", "o", "p", "æ",  "ae", "af", "中文",     "中",  "a\u0301", "á",
                 "à", "b", "ﬁ", "fi", "Ω",  "😀",  "a\u00A0b", "a b", "×",       "x"})
        << false;
    // Names that differ only in case or in an invisible character can tie for the collator. The
    // rows give no expected order, since the collator itself is the reference, but names that tie
    // there have to tie in rank too.
    QTest::newRow("equal across") << utf8({"ab", "a\u00ADb", "AB", "a\u200Bb", "Ab", "ac", "aa"}) << false;
    // The ranks are made from raw bytes, while the reference compares decoded texts. Bytes that
    // don't decode must therefore rank as the replacement characters that fromUtf8 puts in their
    // place.
    QTest::newRow("invalid UTF-8") << QList<QByteArray>{"\xff",  "abc\xfe",  "abc", "\xc3",
                                                        "\xc3(", "\xc3\xa4", "a",   "\xc2\xa0"}
                                   << false;
    QTest::newRow("mixed") << randomNames(3000, mixed, 1) << false;
    QTest::newRow("mixed, case counts") << randomNames(1000, mixed, 2) << true;
    QTest::newRow("mostly beyond, two threads")
        << randomNames(25'000, QStringLiteral("中文aAäß-"), 3) << false;
    QTest::newRow("plain Latin, many") << randomNames(30'000, QStringLiteral("aAbBäÄöß_-. 0"), 4) << false;
    QTest::newRow("ß among s and accents") << randomNames(5000, QStringLiteral("asSäÄßéÉ"), 5) << false;
}

// Whatever takes a faster way, the names end up where the collator puts them, equals beside equals.
void TestFileList::nameOrderAsTheCollator()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(bool, caseSensitive);
    QCollator collator(German);
    collator.setCaseSensitivity(caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);

    // Gives one rank per name, at the name's own index. The callback hands out views into names
    // and not copies, so that list must stay alive and unchanged during the call.
    const std::vector<quint32> ranks = CollatedRanks(
        collator, size_t(names.size()), [&](size_t i) { return QByteArrayView(names[qsizetype(i)]); });

    QStringList texts;
    for (const QByteArray& name : names)
        texts.append(QString::fromUtf8(name));
    std::vector<int> sorted(size_t(names.size()));
    // Sorts positions and not the texts, so each one still leads to both the text and the rank of
    // its name. For the names b, a, A without regard to case this gives 1, 2, 0.
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return collator.compare(texts[a], texts[b]) < 0; });
    QCOMPARE(ranks.size(), size_t(names.size()));
    for (size_t i = 1; i < sorted.size(); ++i) {
        const int a = sorted[i - 1];
        const int b = sorted[i];
        const bool equal = collator.compare(texts[a], texts[b]) == 0;
        // Neighbours in the collator's order are enough to check, because both orders carry over
        // from pair to pair. Equal names need the same rank, and unequal ones a strictly rising
        // rank; gaps between ranks are allowed. For b, a, A the ranks 2, 0, 0 pass, while 1, 0, 2
        // fail because a and A should share one.
        if (equal != (ranks[size_t(a)] == ranks[size_t(b)]) || ranks[size_t(a)] > ranks[size_t(b)])
            QFAIL(qPrintable(QStringLiteral("\"%1\" (%2) and \"%3\" (%4): the collator says %5")
                                 .arg(texts[a])
                                 .arg(ranks[size_t(a)])
                                 .arg(texts[b])
                                 .arg(ranks[size_t(b)])
                                 .arg(equal ? QStringLiteral("equal") : QStringLiteral("before"))));
    }
}

// ---------------------------------------------------------------------------------------------

// Folders alpha and Beta; files with sizes 0 B to 1000 KB, four types, chosen write and access times.
void TestFileList::buildSortFixture()
{
    const QString d = m_sortDir.path() + '/';
    struct Entry
    {
        const char* name;
        qint64 size; // -1 = folder
        qint64 write;
        qint64 access;
    };
    // The access years run from 2001 to 2008 without repeating, so that order never falls back on
    // the names. 999 KB and 1000 KB tell numbers from texts: as texts, "1.000 KB" would come
    // before "999 KB".
    const Entry entries[] = {
        {"alpha", -1, utc(2025, 1, 1, 0, 0, 0), utc(2001, 1, 1, 0, 0, 0)},
        {"Beta", -1, utc(2010, 1, 1, 0, 0, 0), utc(2002, 1, 1, 0, 0, 0)},
        {"a.txt", 1, utc(2020, 1, 1, 12, 0, 0), utc(2008, 1, 1, 0, 0, 0)},
        {"B.txt", 1024, utc(2024, 5, 5, 0, 0, 0), utc(2007, 1, 1, 0, 0, 0)},
        {"zero.md", 0, utc(2021, 1, 1, 0, 0, 0), utc(2003, 1, 1, 0, 0, 0)},
        {"k2.pdf", 2048, utc(1999, 1, 1, 0, 0, 0), utc(2005, 1, 1, 0, 0, 0)},
        // The night the clocks go back: shown as 02:30 and then 02:10, in that order of instants.
        {"k999.dat", 999 * 1024 + 5, utc(2023, 10, 29, 0, 30, 0), utc(2004, 1, 1, 0, 0, 0)},
        {"k1000.dat", 1000 * 1024, utc(2023, 10, 29, 1, 10, 0), utc(2006, 1, 1, 0, 0, 0)},
    };
    for (const Entry& e : entries) {
        if (e.size < 0)
            makeDir(d + e.name);
        else
            makeFile(d + e.name, e.size);
    }
    for (const Entry& e : entries)
        setTimes(native(d + e.name), e.access, e.write);
}

void TestFileList::sortOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");

    // Folders lead in both directions. Digits are compared one by one and not as numbers, so k1000
    // comes before k2 and k2 before k999.
    QTest::newRow("name up") << 0 << true << QStringList{"alpha",     "Beta",   "a.txt",    "B.txt",
                                                         "k1000.dat", "k2.pdf", "k999.dat", "zero.md"};
    QTest::newRow("name down") << 0 << false << QStringList{"Beta",   "alpha",     "zero.md", "k999.dat",
                                                            "k2.pdf", "k1000.dat", "B.txt",   "a.txt"};
    QTest::newRow("size up") << 1 << true << QStringList{"alpha", "Beta",   "zero.md",  "a.txt",
                                                         "B.txt", "k2.pdf", "k999.dat", "k1000.dat"};
    QTest::newRow("size down") << 1 << false << QStringList{"Beta",   "alpha", "k1000.dat", "k999.dat",
                                                            "k2.pdf", "B.txt", "a.txt",     "zero.md"};
    QTest::newRow("type up") << 2 << true << QStringList{"alpha",   "Beta",   "a.txt",     "B.txt",
                                                         "zero.md", "k2.pdf", "k1000.dat", "k999.dat"};
    QTest::newRow("type down") << 2 << false << QStringList{"Beta",   "alpha",   "k999.dat", "k1000.dat",
                                                            "k2.pdf", "zero.md", "B.txt",    "a.txt"};
    // What counts is the time as shown. 00:30 UTC is still summer time and reads 02:30, and 01:10
    // UTC is winter time already and reads 02:10. So k1000.dat comes before k999.dat, although its
    // instant is 40 minutes later.
    QTest::newRow("last write up, local clock")
        << 3 << true
        << QStringList{"Beta", "alpha", "k2.pdf", "a.txt", "zero.md", "k1000.dat", "k999.dat", "B.txt"};
    QTest::newRow("last write down") << 3 << false << QStringList{"alpha",     "Beta",    "B.txt", "k999.dat",
                                                                  "k1000.dat", "zero.md", "a.txt", "k2.pdf"};
    QTest::newRow("last access up") << 5 << true << QStringList{"alpha",  "Beta",      "zero.md", "k999.dat",
                                                                "k2.pdf", "k1000.dat", "B.txt",   "a.txt"};
    // A column outside 0 to 5 replaces the direction as well: descending was asked for, and
    // ascending by name comes out.
    QTest::newRow("column out of range: name up")
        << 6 << false
        << QStringList{"alpha", "Beta", "a.txt", "B.txt", "k1000.dat", "k2.pdf", "k999.dat", "zero.md"};
    QTest::newRow("negative column: name up")
        << -1 << false
        << QStringList{"alpha", "Beta", "a.txt", "B.txt", "k1000.dat", "k2.pdf", "k999.dat", "zero.md"};
}

void TestFileList::sortOrder()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);

    FileListModel model;
    model.populate(native(m_sortDir.path() + '/'), "*", true);
    // From a different order first, so that the result cannot be left over.
    model.sortRows(column == 0 ? 1 : 0, !ascending);
    model.sortRows(column, ascending);
    QCOMPARE(captionsOf(model), order);

    // The comparison function must agree with the order that sortRows made, for the columns out of
    // range too. Stopping at r + 1 < rowCount() keeps the second row valid.
    for (int r = 0; r + 1 < model.rowCount(); ++r)
        QVERIFY2(model.CompareFileItems(r, r + 1, column, ascending) <= 0, qPrintable(model.caption(r)));
}

void TestFileList::typeOrder_data()
{
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");

    // "Word-Dokument" (.doc, .docm) runs on into "Word-Dokumentvorlage" (.dotm): the joined texts
    // put the template between the two documents.
    QTest::newRow("up") << true << QStringList{"m", "c.txt", "Y.odt", "b.docm", "a.dotm", "z.doc"};
    QTest::newRow("down") << false << QStringList{"m", "z.doc", "a.dotm", "b.docm", "Y.odt", "c.txt"};
}

void TestFileList::typeOrder()
{
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    if (IsWindows())
        QSKIP("the type names are those of Debian's MIME database; Qt on Windows carries its own copy, "
              "whose German names differ");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"b.docm", "a.dotm", "z.doc", "c.txt", "Y.odt"})
        makeFile(dir.filePath(name), 1);
    makeDir(dir.filePath("m"));

    FileListModel model;
    model.populate(native(dir.path() + '/'), "*", true);
    model.sortRows(2, ascending);
    QCOMPARE(captionsOf(model), order);
}

void TestFileList::sameSecondIsEqual_data()
{
    QTest::addColumn<int>("secondMs");
    QTest::addColumn<qint64>("secondOffset");
    QTest::addColumn<int>("expected");

    // The first file is written at .100 of its second. At .900 of the same second the other is 800
    // ms later and still equal; at .000 of the next it is 900 ms later and counts as later. The
    // whole second decides, not the distance.
    QTest::newRow("same second") << 900 << qint64(0) << 0;
    QTest::newRow("next second") << 0 << qint64(1) << -1;
}

void TestFileList::sameSecondIsEqual()
{
    QFETCH(int, secondMs);
    QFETCH(qint64, secondOffset);
    QFETCH(int, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 t = utc(2022, 3, 4, 5, 6, 7);
    makeFile(dir.filePath("erste"), 1);
    makeFile(dir.filePath("zweite"), 1);
    setTimes(native(dir.filePath("erste")), t, t, true, 100);
    setTimes(native(dir.filePath("zweite")), t, t + secondOffset, true, secondMs);

    FileListModel model;
    model.populate(native(dir.path() + '/'), "*", true);
    // Fixes the rows, erste as 0 and zweite as 1, on which the sign of the comparisons below
    // depends.
    model.sortRows(0, true);
    QCOMPARE(captionsOf(model), (QStringList{"erste", "zweite"}));
    // Expects 0 for equal times although the names differ, so CompareFileItems itself doesn't
    // break the tie by name. Descending only turns the sign around.
    QCOMPARE(model.CompareFileItems(0, 1, 3, true), expected);
    QCOMPARE(model.CompareFileItems(0, 1, 3, false), -expected);
}

void TestFileList::directionMarks_data()
{
    QTest::addColumn<QString>("clicks"); // column and direction, e.g. "1+ 1- 2+"
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("captions");

    const QStringList plain{"Name", "Größe", "Typ", "Änderungsdatum", "Erstelldatum", "Letzter Zugriff"};
    // Builds the expected captions: the plain ones with the mark added to a single column. A mark
    // left behind on another column, or added twice, makes the comparison fail. The down arrow
    // stands for ascending, the up arrow for descending.
    auto with = [&](int column, const char* mark) {
        QStringList c = plain;
        c[column] += QString::fromUtf8(mark);
        return c;
    };
    QTest::newRow("size ascending") << "1+" << false << with(1, " ↓");
    QTest::newRow("size again, descending") << "1+ 1-" << false << with(1, " ↑");
    QTest::newRow("then type") << "1+ 1- 2+" << false << with(2, " ↓");
    QTest::newRow("repeated on one column") << "0+ 0+ 0- 0- 0+" << false << with(0, " ↓");
    QTest::newRow("every column once") << "5- 4+ 3- 2+ 1- 0+ 5-" << false << with(5, " ↑");
    QTest::newRow("out of range is name ascending") << "3- 9-" << false << with(0, " ↓");
    QTest::newRow("empty list moves the mark") << "0+ 4-" << true << with(4, " ↑");
}

void TestFileList::directionMarks()
{
    QFETCH(QString, clicks);
    QFETCH(bool, empty);
    QFETCH(QStringList, captions);

    FileListModel model;
    const QStringList plain{"Name", "Größe", "Typ", "Änderungsdatum", "Erstelldatum", "Letzter Zugriff"};
    for (int c = 0; c < plain.size(); ++c)
        model.setColumnCaption(c, plain[c]);
    if (!empty)
        model.populate(native(m_sortDir.path() + '/'), "*", true);

    // Created after the fill, so it counts only what the sorts announce.
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    for (const QString& click : clicks.split(' '))
        model.sortRows(click.left(click.size() - 1).toInt(), click.endsWith('+'));

    QStringList shown;
    for (int c = 0; c < plain.size(); ++c) {
        shown << model.columnCaption(c);
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), model.columnCaption(c));
    }
    QCOMPARE(shown, captions);
    QCOMPARE(model.rowCount() == 0, empty);
    // With no rows there is nothing to rearrange, so no layout change may be announced, though the
    // mark in the header still moves.
    if (empty)
        QCOMPARE(layouts.count(), 0);
}

void TestFileList::selectionFollowsSort()
{
    FileListModel model;
    model.populate(native(m_sortDir.path() + '/'), "*", true);
    model.sortRows(0, true);
    // A view keeps its selection in persistent indexes. The model has to move them along when it
    // sorts, or they would point at whatever entry takes over the row. Here k2.pdf goes from row 5
    // by name to row 4 by size descending, and the column stays 2.
    const QPersistentModelIndex kept = model.index(rowNamed(model, "k2.pdf"), 2);
    model.sortRows(1, false);
    QVERIFY(kept.isValid());
    QCOMPARE(kept.row(), rowNamed(model, "k2.pdf"));
    QCOMPARE(kept.column(), 2);
    QCOMPARE(kept.data().toString(), "PDF-Dokument");
}

void TestFileList::rolesAndIcons()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        makeFile(dir.filePath(name), 1);
    makeDir(dir.filePath("Ordner"));

    FileListModel model;
    model.populate(native(dir.path() + '/'), "*", true);
    model.sortRows(0, true);
    QCOMPARE(model.rowCount(), 4);

    // Without a provider there is no icon. Row 0 is the folder after the sort, so row 1 is a.txt.
    QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isValid());
    for (int c = 0; c < model.columnCount(); ++c)
        QVERIFY(!(model.flags(model.index(1, c)) & Qt::ItemIsEditable));
    const Qt::Alignment horizontal[] = {Qt::AlignLeft,    Qt::AlignRight,   Qt::AlignLeft,
                                        Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter};
    for (int c = 0; c < model.columnCount(); ++c) {
        const auto a = Qt::Alignment(model.data(model.index(1, c), Qt::TextAlignmentRole).toInt());
        // The role's value may hold a vertical flag as well, so only the horizontal part is
        // compared.
        QCOMPARE(a & Qt::AlignHorizontal_Mask, horizontal[c]);
    }

    // The provider knows only generic names; it is asked once per type, not once per row.
    QStringList asked;
    // Returns a text in place of an icon, since the model passes the variant on, and a text is
    // easy to compare. An invalid variant means the name is unknown and the next, more general one
    // is to be tried: text-plain is refused, then text-x-generic is taken.
    model.setIconProvider([&asked](const QString& name, bool folder) -> QVariant {
        asked << name;
        if (name.contains("generic") || folder)
            return QStringLiteral("%1:%2").arg(folder ? "D" : "F", name);
        return {};
    });
    for (int r = 0; r < model.rowCount(); ++r)
        model.data(model.index(r, 0), Qt::DecorationRole);
    QCOMPARE(model.data(model.index(1, 0), Qt::DecorationRole).toString(), "F:text-x-generic");
    QCOMPARE(model.data(model.index(0, 0), Qt::DecorationRole).toString().left(2), "D:");
    QVERIFY(!model.data(model.index(1, 1), Qt::DecorationRole).isValid());
    // Three text files were drawn, one of them twice, yet each name was asked for once. The
    // refused name counts too, so a miss must not be looked up again for the next row.
    QCOMPARE(asked.count("text-plain"), 1);
    QCOMPARE(asked.count("text-x-generic"), 1);
}

void TestFileList::stampsAfterTheNames_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("link"); // its kind is its target's, so it comes with its stamps

    QTest::newRow("file") << "datei.txt" << false << false;
    QTest::newRow("folder") << "ordner" << true << false;
    QTest::newRow("link to a folder") << "zum-ordner" << true << true;
    QTest::newRow("link to a file") << "zeiger.txt" << false << true;
    QTest::newRow("dangling link") << "verwaist.txt" << false << true;
}

// A listing of names alone shows each row's kind and type at once; the stamps read afterwards by
// name, the rows asked for first, give the cells a full scan gives.
void TestFileList::stampsAfterTheNames()
{
    QFETCH(QString, entry);
    QFETCH(bool, folder);
    QFETCH(bool, link);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = native(dir.path()) + '/';
    makeFile(dir.filePath("datei.txt"), 5000);
    makeFile(dir.filePath("ziel.txt"), 3000);
    makeDir(dir.filePath("ordner"));
    setTimes(base + "datei.txt", utc(2020, 2, 2, 10, 0, 0), utc(2020, 2, 2, 10, 0, 0));
    setTimes(base + "ordner", utc(2019, 5, 5, 12, 0, 0), utc(2019, 5, 5, 12, 0, 0));
    if (link) {
        if (IsWindows())
            QSKIP("Windows makes symbolic links only with a privilege or in developer mode");
        QVERIFY(MakeSymlink("ordner", base + "zum-ordner"));
        QVERIFY(MakeSymlink("ziel.txt", base + "zeiger.txt"));
        QVERIFY(MakeSymlink("gibt-es-nicht", base + "verwaist.txt"));
    }

    FileListModel full;
    full.populate(base, "*", true);
    full.sortRows(FileListModel::ColName, true);
    const int fullRow = rowNamed(full, entry);
    QVERIFY(fullRow >= 0);

    FileListModel model;
    // The empty callback means the scan is never told to stop, and the final false leaves the
    // stamps for later. Both models are sorted by name, so their row numbers can be compared
    // directly.
    model.adopt(ScanFileList(base, "*", true, {}, false));
    model.sortRows(FileListModel::ColName, true);
    const int row = rowNamed(model, entry);
    QVERIFY(row >= 0);
    QCOMPARE(model.rowCount(), full.rowCount());
    QCOMPARE(model.isFolder(row), folder);
    QCOMPARE(model.subItem(row, 1), full.subItem(fullRow, 1));
    // Windows lists the stamps with the names.
    if (!IsWindows()) {
        QVERIFY(!model.stampsComplete());
        // A plain entry has no time yet. A link has one already, because finding out its kind
        // meant looking at its target.
        QCOMPARE(model.subItem(row, 2).isEmpty(), !link);
    }

    // The rows from first to last are the ones wanted soonest and come at the front, and the
    // others that still lack stamps follow. A row that has its stamps isn't pending, so the front
    // is checked only for entries that are no links.
    PendingStamps pending = model.pendingStamps(row, row);
    pending.folder = base;
    if (!IsWindows() && !link) {
        QVERIFY(!pending.entries.empty());
        QCOMPARE(QString::fromUtf8(pending.name(pending.entries.front())), entry);
    }
    EntryStamps reader(base);
    std::vector<ReadStamps> read;
    // The names are read relative to the reader's folder, and each result carries its row back to
    // the model. That works because nothing sorts or refills the model between pendingStamps and
    // fillStamps.
    for (const PendingStamps::Entry& e : pending.entries) {
        ReadStamps r;
        r.row = e.row;
        r.read = reader.read(pending.name(e), r.stamps);
        read.push_back(r);
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.fillStamps(read);
    QVERIFY(model.stampsComplete());
    // A change is announced if and only if something was pending. Where the listing brought the
    // stamps along, the empty hand-over must stay silent.
    QCOMPARE(changed.isEmpty(), pending.entries.empty());
    for (int r = 0; r < full.rowCount(); ++r) {
        QCOMPARE(model.caption(r), full.caption(r));
        QCOMPARE(model.isFolder(r), full.isFolder(r));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(model.subItem(r, i), full.subItem(r, i));
    }
}

// Run as "--list-as-child FOLDER" by the unprivileged test: one line per row,
// caption and the five cells and the kind, separated by tabs.
static int listAsChild(const char* folder)
{
    QLocale::setDefault(German);
    FileListModel model;
    model.populate(QByteArray(folder), "*", true);
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells{model.caption(r)};
        // The type text, sub-item 1, is left out, so four cells stand between caption and kind.
        // When they are empty, five tabs separate the two, as in the rows that unprivileged_data
        // expects.
        for (int i : {0, 2, 3, 4})
            cells << model.subItem(r, i);
        cells << (model.isFolder(r) ? "0" : "1");
        std::printf("%s\n", cells.join('\t').toUtf8().constData());
    }
    return 0;
}

int main(int argc, char** argv)
{
    // ctest sets it too; this keeps a direct run of the program in the same zone.
    PinZoneForDirectRun();
    QCoreApplication app(argc, argv);
    // Decided before a TestFileList exists, so the child makes no temporary folder of its own and
    // its output holds nothing but rows. Any other arguments go on to Qt Test.
    if (argc == 3 && qstrcmp(argv[1], "--list-as-child") == 0)
        return listAsChild(argv[2]);
    TestFileList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelist.moc"
