// The window while a slow folder is read: it keeps painting under the busy cursor, Esc still
// closes it, another folder drops the running scan, and a refill asked for the same listing waits
// for the running scan instead of starting over. The folder is made slow by a scanner that waits
// before each entry. The names show before the stamps: a scanner that holds the stamps back shows
// what the window does meanwhile.

#include "../TestFiles.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "ListScan.h"
#include "PathSpelling.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int SlowEntries = 60;
constexpr int DelayMs = 40; // per entry: the slow folder takes 2.4 s when read to the end

class SlowScanner : public TListScanner
{
  public:
    std::atomic_int delayMs{0};
    mutable std::atomic_int scansOfSlow{0};   // scans of the slow folder started
    mutable std::atomic_int entriesOfSlow{0}; // entries of the slow folder read, over all its scans

    // Batches of stamps read before the next one waits; the names of every batch asked for.
    std::atomic_int stampBatchesAllowed{std::numeric_limits<int>::max()};
    mutable std::atomic_int stampBatchesAsked{0};
    mutable std::mutex batchLock;
    mutable std::vector<QStringList> stampBatches;

    QStringList stampBatch(int i) const
    {
        std::lock_guard guard(batchLock);
        return i < int(stampBatches.size()) ? stampBatches[size_t(i)] : QStringList();
    }

    void readStamps(const Kronel::PendingStamps& pending, const std::vector<size_t>& which,
                    std::vector<Kronel::ReadStamps>& out, const std::atomic_bool& cancelled) const override
    {
        QStringList batch;
        for (size_t i : which)
            batch << QString::fromUtf8(pending.name(pending.entries[i]));
        {
            std::lock_guard guard(batchLock);
            stampBatches.push_back(batch);
        }
        const int asked = ++stampBatchesAsked;
        while (asked > stampBatchesAllowed && !cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TListScanner::readStamps(pending, which, out, cancelled);
    }

    Kronel::FileListRows scan(const QByteArray& folder, const QString& mask, bool showFolders,
                              bool withStamps, const std::atomic_bool& cancelled) const override
    {
        // A folder from the command line comes with the platform's separator.
        const bool slow = folder.endsWith("langsam/") || folder.endsWith("langsam\\");
        if (slow)
            ++scansOfSlow;
        bool first = true;
        return Kronel::ScanFileList(
            folder, mask, showFolders,
            [&] {
                for (int waited = 0; waited < delayMs && !cancelled; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (cancelled)
                    return false;
                // Asked once more after the last entry.
                if (slow && !std::exchange(first, false))
                    ++entriesOfSlow;
                return true;
            },
            withStamps);
    }
};

// Counts the paints of a widget.
class PaintCounter : public QObject
{
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

// The folder the slow scanner reads slowly, with its entries.
void makeSlowFolder(const QString& folder)
{
    for (int i = 0; i < SlowEntries; ++i)
        makeFile(folder + QStringLiteral("datei_%1.txt").arg(i, 2, 10, QLatin1Char('0')));
}

QStringList names(const TfrmKronelMain& w)
{
    QStringList out;
    for (int row = 0; row < w.fileList().model()->rowCount(); ++row)
        out << w.fileList().model()->caption(row);
    return out;
}

} // namespace

class TstSlowFill : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void whileTheScanRuns_data();
    void whileTheScanRuns();
    void stampsAfterTheNames_data();
    void stampsAfterTheNames();
    void startFolderReadWhileTheWindowIsMade_data();
    void startFolderReadWhileTheWindowIsMade();
    void stampsOfABigFolder_data();
    void stampsOfABigFolder();
};

void TstSlowFill::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TstSlowFill::whileTheScanRuns_data()
{
    QTest::addColumn<QString>("action"); // what happens while the slow folder is read
    QTest::newRow("nothing") << "";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("another folder in the tree") << "tree";
    QTest::newRow("activation refills the same") << "activate";
    QTest::newRow("Ctrl+S") << "change";
    QTest::newRow("the call comes back before the rows") << "return";
}

void TstSlowFill::whileTheScanRuns()
{
    QFETCH(QString, action);

    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath() + QLatin1Char('/');
    makeSlowFolder(root + QStringLiteral("langsam/"));
    makeFile(root + QStringLiteral("schnell/a.txt"));
    makeFile(root + QStringLiteral("schnell/b.txt"));
    makeFile(root + QStringLiteral("anders/c.txt"));
    const QString slow = root + QStringLiteral("langsam/");
    const QString fast = root + QStringLiteral("schnell/");
    const QString other = root + QStringLiteral("anders/");
    const QDateTime written = QFileInfo(slow + QStringLiteral("datei_00.txt")).lastModified();

    auto scanner = std::make_shared<SlowScanner>();
    auto w = RecordedWindow(QStringList{fast}, scanner);
    QVERIFY(ShowActive(*w));
    QTRY_COMPARE(names(*w), QStringList({"a.txt", "b.txt"}));

    auto* list = w->findChild<QTableView*>(QStringLiteral("XFiles"));
    PaintCounter paints;
    list->viewport()->installEventFilter(&paints);
    scanner->delayMs = DelayMs;

    bool busyMeanwhile = false;
    int paintsMeanwhile = 0;
    bool acted = false;
    QTimer::singleShot(0, this, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyMeanwhile = cursor && cursor->shape() == Qt::WaitCursor;
        paints.paints = 0;
        list->viewport()->update();
    });
    QTimer::singleShot(300, this, [&] {
        paintsMeanwhile = paints.paints;
        acted = true;
        if (action == u"esc") {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(),
                            Qt::Key_Escape);
        } else if (action == u"tree") {
            QVERIFY(w->fileList().setTreePath(other));
        } else if (action == u"activate") {
            w->FormActivate();
        } else if (action == u"change") {
            // Rows of the folder left behind would be there to change if the list kept them.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_S,
                            Qt::ControlModifier);
        }
    });
    w->fileList().setCurrentFolder(QFile::encodeName(slow));
    w->fileList().FillFileList(QStringLiteral("*"), true);
    // The fill goes on without holding up its caller in an event loop of its own.
    const bool backWhileFilling = w->fileList().isFilling() && scanner->entriesOfSlow < SlowEntries;
    QTRY_VERIFY(acted);
    QTest::qWait(50); // the tree's queued change, if any
    waitForFill(*w);

    QVERIFY(busyMeanwhile);
    QVERIFY(paintsMeanwhile > 0);
    if (action == u"return")
        QVERIFY(backWhileFilling);
    if (action == u"esc") {
        QVERIFY(!w->isVisible());
        QVERIFY(scanner->entriesOfSlow < SlowEntries);
        QCOMPARE(w->fileList().model()->rowCount(), 0);
    } else if (action == u"tree") {
        QVERIFY(scanner->entriesOfSlow < SlowEntries);
        QCOMPARE(w->fileList().currentFolder(), Kronel::NativePath(PlatformFolderPath(other)));
        QCOMPARE(names(*w), QStringList{"c.txt"});
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblPfad"))->text(), PlatformFolderPath(other));
    } else {
        // Read once, to the end.
        QCOMPARE(scanner->scansOfSlow.load(), 1);
        QCOMPARE(scanner->entriesOfSlow.load(), SlowEntries);
        QCOMPARE(w->fileList().model()->rowCount(), SlowEntries);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblPfad"))->text(), slow);
        QCOMPARE(QFileInfo(slow + QStringLiteral("datei_00.txt")).lastModified(), written);
    }
}

void TstSlowFill::stampsAfterTheNames_data()
{
    QTest::addColumn<QString>("action"); // what happens while the stamps are held back
    QTest::newRow("nothing") << "";
    QTest::newRow("rows scrolled into view come next") << "scroll";
    QTest::newRow("sorting by a stamp waits") << "sort";
    QTest::newRow("Ctrl+S") << "change";
    QTest::newRow("activation refills the same") << "activate";
}

void TstSlowFill::stampsAfterTheNames()
{
    QFETCH(QString, action);
    if (IsWindows())
        QSKIP("The Windows listing brings every name with its stamps: there is no later step to watch");
    constexpr int Entries = 300;

    // Later names were written earlier: sorted by last write the list turns round.
    QTemporaryDir tmp;
    const QString folder = QDir(tmp.path()).canonicalPath() + QStringLiteral("/gross/");
    const QDateTime newest(QDate(2004, 3, 2), QTime(4, 5, 6));
    QStringList sorted;
    QStringList texts;
    for (int i = 0; i < Entries; ++i) {
        const QString name = QStringLiteral("datei_%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        makeFile(folder + name);
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime written = newest.addSecs(-60 * i);
        QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
        sorted << name;
        texts << written.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }

    auto scanner = std::make_shared<SlowScanner>();
    scanner->stampBatchesAllowed = 0;
    auto w = RecordedWindow(QStringList{folder}, scanner);
    QVERIFY(ShowActive(*w));
    const Kronel::FileListModel* model = w->fileList().model();
    auto* list = w->findChild<QTableView*>(QStringLiteral("XFiles"));

    // The names are there, sorted, and the window is free for the user; the stamps are not yet.
    QTRY_COMPARE(names(*w), sorted);
    QTRY_COMPARE(scanner->stampBatchesAsked.load(), 1);
    QVERIFY(w->fileList().isFilling());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    for (int row = 0; row < Entries; ++row) {
        QCOMPARE(model->subItem(row, 1), QStringLiteral("Einfaches Textdokument"));
        QCOMPARE(model->subItem(row, 0), QString());
        QCOMPARE(model->subItem(row, 2), QString());
    }
    // The rows in view are read first.
    const QStringList first = scanner->stampBatch(0);
    QVERIFY(first.contains(sorted.first()));
    QVERIFY2(first.size() < Entries / 2 && !first.contains(sorted.last()), qPrintable(first.join(u' ')));

    const QDateTime before = QFileInfo(folder + sorted.first()).lastModified();
    QStringList expected = sorted;
    QStringList expectedTexts = texts;
    if (action == u"scroll") {
        list->scrollToBottom();
        scanner->stampBatchesAllowed = 2;
        QTRY_COMPARE(scanner->stampBatchesAsked.load(), 2);
        const QStringList next = scanner->stampBatch(1);
        QVERIFY2(next.indexOf(sorted.last()) >= 0 && next.indexOf(sorted.last()) < first.size(),
                 qPrintable(next.join(u' ')));
    } else if (action == u"sort") {
        QHeaderView* header = list->horizontalHeader();
        const int column = Kronel::FileListModel::ColLastWrite;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        const QCursor* cursor = QGuiApplication::overrideCursor();
        QVERIFY(cursor && cursor->shape() == Qt::WaitCursor);
        QCOMPARE(names(*w), sorted);
        std::reverse(expected.begin(), expected.end());
        std::reverse(expectedTexts.begin(), expectedTexts.end());
    } else if (action == u"change") {
        w->fileList().actAlleAuswaehlenExecute();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_S,
                        Qt::ControlModifier);
        QTest::qWait(50);
    } else if (action == u"activate") {
        list->selectRow(3);
        w->FormActivate();
        QVERIFY(list->selectionModel()->isRowSelected(3));
    }

    scanner->stampBatchesAllowed = std::numeric_limits<int>::max();
    waitForFill(*w);
    // Complete, in the order asked for, and the busy cursor gone with the wait.
    QCOMPARE(names(*w), expected);
    for (int row = 0; row < Entries; ++row) {
        QCOMPARE(model->subItem(row, 2), expectedTexts[row]);
        QCOMPARE(model->subItem(row, 0), QStringLiteral("0 KB"));
    }
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(QFileInfo(folder + sorted.first()).lastModified(), before);
    if (action == u"activate")
        QVERIFY(list->selectionModel()->isRowSelected(3));
}

void TstSlowFill::startFolderReadWhileTheWindowIsMade_data()
{
    QTest::addColumn<bool>("readToTheEnd"); // before the window shows
    QTest::newRow("shown while the folder is read") << false;
    QTest::newRow("shown after the folder was read") << true;
}

// The start folder is read while the window is still being made; the first fill takes those rows
// instead of reading the folder again.
void TstSlowFill::startFolderReadWhileTheWindowIsMade()
{
    QFETCH(bool, readToTheEnd);
    QTemporaryDir tmp;
    const QString slow = QDir(tmp.path()).canonicalPath() + QStringLiteral("/langsam/");
    makeSlowFolder(slow);
    auto scanner = std::make_shared<SlowScanner>();
    scanner->delayMs = 20; // the folder takes 1.2 s: long enough to show the window meanwhile

    auto w = RecordedWindow(QStringList{slow}, scanner);
    QTRY_VERIFY(scanner->entriesOfSlow > 0);
    if (readToTheEnd) {
        QTRY_COMPARE(scanner->entriesOfSlow.load(), SlowEntries);
        QTest::qWait(50); // its report comes before anybody asked for it
    } else {
        QVERIFY(scanner->entriesOfSlow < SlowEntries);
    }
    QVERIFY(ShowActive(*w));
    waitForFill(*w);

    QCOMPARE(names(*w).size(), SlowEntries);
    QCOMPARE(scanner->scansOfSlow.load(), 1);
    QCOMPARE(scanner->entriesOfSlow.load(), SlowEntries);
}

void TstSlowFill::stampsOfABigFolder_data()
{
    QTest::addColumn<bool>("scroll"); // to the end while the stamps are read
    QTest::newRow("read straight through") << false;
    QTest::newRow("scrolled to the end meanwhile") << true;
}

// A folder this big has its stamps read by two threads: every entry once, each with its own stamps.
void TstSlowFill::stampsOfABigFolder()
{
    QFETCH(bool, scroll);
    if (IsWindows())
        QSKIP("The Windows listing brings every name with its stamps: there is no later step to watch");
    constexpr int Entries = 24'000;
    QTemporaryDir tmp;
    const QString folder = QDir(tmp.path()).canonicalPath() + QStringLiteral("/gross/");
    QVERIFY(QDir().mkpath(folder));
    const QDateTime newest(QDate(2004, 3, 2), QTime(4, 5, 6));
    QStringList sorted;
    for (int i = 0; i < Entries; ++i) {
        const QString name = QStringLiteral("datei_%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.setFileTime(newest.addSecs(-i), QFileDevice::FileModificationTime));
        sorted << name;
    }

    auto scanner = std::make_shared<SlowScanner>();
    if (scroll)
        scanner->stampBatchesAllowed = 1;
    auto w = RecordedWindow(QStringList{folder}, scanner);
    QVERIFY(ShowActive(*w));
    if (scroll) {
        QTRY_COMPARE(names(*w).size(), Entries);
        w->findChild<QTableView*>(QStringLiteral("XFiles"))->scrollToBottom();
        scanner->stampBatchesAllowed = std::numeric_limits<int>::max();
    }
    waitForFill(*w);

    QCOMPARE(names(*w), sorted);
    const Kronel::FileListModel* model = w->fileList().model();
    for (int row = 0; row < Entries; ++row)
        QCOMPARE(model->subItem(row, 2),
                 newest.addSecs(-row).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    QStringList read;
    for (int i = 0; i < scanner->stampBatchesAsked; ++i)
        read += scanner->stampBatch(i);
    QCOMPARE(read.size(), Entries);
    read.sort();
    QCOMPARE(read, sorted);
}

int main(int argc, char** argv)
{
    qputenv("TZ", "Europe/Berlin");
    QTemporaryDir home;
    QTemporaryDir config;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    TstSlowFill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slowfill.moc"
