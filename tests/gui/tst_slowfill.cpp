// The window while a slow folder is read: it keeps painting under the busy cursor, Esc still
// closes it, another folder drops the running scan, and a refill asked for the same listing waits
// for the running scan instead of starting over. The folder is made slow by a scanner that waits
// before each entry.

#include "FileListPane.h"
#include "KronelMain.h"
#include "ListScan.h"
#include "PathSpelling.h"
#include "ShownWindow.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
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

    Kronel::FileListRows scan(const QByteArray& folder, const QString& mask, bool showFolders,
                              const std::atomic_bool& cancelled) const override
    {
        const bool slow = folder.endsWith("langsam/");
        if (slow)
            ++scansOfSlow;
        bool first = true;
        return Kronel::ScanFileList(folder, mask, showFolders, [&] {
            for (int waited = 0; waited < delayMs && !cancelled; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (cancelled)
                return false;
            // Asked once more after the last entry.
            if (slow && !std::exchange(first, false))
                ++entriesOfSlow;
            return true;
        });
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
    for (int i = 0; i < SlowEntries; ++i)
        makeFile(root + QStringLiteral("langsam/datei_%1.txt").arg(i, 2, 10, QLatin1Char('0')));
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

int main(int argc, char** argv)
{
    QTemporaryDir home;
    QTemporaryDir config;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    TstSlowFill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slowfill.moc"
