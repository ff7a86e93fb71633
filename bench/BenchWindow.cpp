// window DIR: the real main window, offscreen, on DIR: the time to the first paint of the list's
// first rows (names), to the first paint of the filled list (every stamp in) with the tree on DIR,
// one activation refill, and the peak memory, against `ls -l DIR`.
#include "FileListPane.h"
#include "KronelMain.h"
#include "bench/Bench.h"
#include "filelist/FileListModel.h"
#include "filelist/FolderTreeModel.h"
#include "filetime/NativePath.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double cpuMs()
{
    timespec ts;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Notes the end of the first paint of the list viewport after a fill has handed over its rows: the
// first with rows at all (names), and the first with every stamp in.
class FilledPaintWatch : public QObject
{
  public:
    FilledPaintWatch(QTableView* list, Kronel::FileListModel* model) : m_model(model)
    {
        list->viewport()->installEventFilter(this);
        connect(model, &QAbstractItemModel::modelReset, this, &FilledPaintWatch::acceptCurrentRows);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FilledPaintWatch::acceptCurrentRows);
        connect(model, &QAbstractItemModel::dataChanged, this, &FilledPaintWatch::acceptCurrentRows);
    }

    void arm()
    {
        m_rows = m_filled = false;
        m_rowsPainted = m_painted = false;
    }
    bool painted() const { return m_painted; }
    bool rowsPainted() const { return m_rowsPainted; }
    // Rows already in count: the first paint may come before any reset.
    void acceptCurrentRows()
    {
        m_rows = m_model->rowCount() > 0;
        m_filled = m_rows && m_model->stampsComplete();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ((m_rows && !m_rowsPainted) || (m_filled && !m_painted))) {
            watched->event(event);
            m_rowsPainted = m_rowsPainted || m_rows;
            m_painted = m_painted || m_filled;
            return true;
        }
        return false;
    }

  private:
    Kronel::FileListModel* m_model;
    bool m_rows = false;
    bool m_filled = false;
    bool m_rowsPainted = false;
    bool m_painted = false;
};

// Notes the end of the first paint of the tree after it shows DIR's node with its folders.
class TreePaintWatch : public QObject
{
  public:
    TreePaintWatch(QTreeView* tree, std::function<bool()> ready) : m_ready(std::move(ready))
    {
        tree->viewport()->installEventFilter(this);
    }
    bool painted() const { return m_painted; }
    double paintedAtMs() const { return m_paintedAtMs; }
    QElapsedTimer clock;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted && m_ready()) {
            watched->event(event);
            m_painted = true;
            m_paintedAtMs = msSince(clock);
            return true;
        }
        return false;
    }

  private:
    std::function<bool()> m_ready;
    bool m_painted = false;
    double m_paintedAtMs = 0;
};

// Visible subfolders of dir, as the tree lists them.
int subfolderCount(const QString& dir)
{
    return int(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Runs the event loop until done, without spinning: the loop sleeps until the next event.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QTimer tick; // wakes the loop now and then, so that the timeout is seen
    tick.start(20);
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

// Reading one level of the tree: the time and the stats it needed.
struct TreeLevel
{
    double ms = 0;
    int statCalls = 0;
    int folders = 0;
};

TreeLevel readTreeLevel(const QString& dir)
{
    std::vector<double> times;
    TreeLevel level;
    for (int i = 0; i < 5; ++i) {
        Kronel::FolderTreeModel model({QFile::encodeName(dir) + '/'});
        const QModelIndex root = model.index(0, 0);
        QElapsedTimer t;
        t.start();
        model.fetchMore(root);
        times.push_back(msSince(t));
        level.statCalls = model.statCalls();
        level.folders = model.rowCount(root);
    }
    level.ms = medianOf(times);
    return level;
}

int benchWindow(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench window DIR\n");
        return 2;
    }
    const QString dir = QDir(args[0]).absolutePath();
    constexpr int Runs = 5;

    timeLs(dir); // both read the folder from a warm cache
    std::vector<double> lists;
    for (int i = 0; i < Runs; ++i)
        lists.push_back(timeLs(dir));

    const int folders = subfolderCount(dir);

    // The same folders without a single file beside them, for the tree's cost per folder level.
    QTemporaryDir foldersOnly;
    for (const QString& name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(foldersOnly.path()).mkdir(name);
    const TreeLevel treeLevel = readTreeLevel(dir);
    const TreeLevel treeLevelFoldersOnly = readTreeLevel(foldersOnly.path());

    const double cpuBefore = cpuMs();
    QElapsedTimer t;
    t.start();
    TfrmKronelMain window({Kronel::NativePath(dir + QLatin1Char('/'))});
    auto* list = window.findChild<QTableView*>(QStringLiteral("XFiles"));
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("XTree"));
    FilledPaintWatch watch(list, window.fileList().model());
    watch.acceptCurrentRows();
    double firstRowsMs = 0;
    TreePaintWatch treeWatch(tree, [&] {
        const QModelIndex node = tree->currentIndex();
        return window.fileList().treePath() == dir && tree->isExpanded(node) && tree->model()->rowCount(node) == folders;
    });
    treeWatch.clock = t;
    double listPaintedMs = 0;
    window.show();
    window.activateWindow();
    const bool started = waitFor(
        [&] {
            if (watch.rowsPainted() && firstRowsMs == 0)
                firstRowsMs = msSince(t);
            if (watch.painted() && listPaintedMs == 0)
                listPaintedMs = msSince(t);
            return watch.painted() && treeWatch.painted();
        },
        600'000);
    const double startMs = std::max(listPaintedMs, treeWatch.paintedAtMs());
    const double startCpu = cpuMs() - cpuBefore;
    if (!started) {
        std::fprintf(stderr, "the window never showed the filled list\n");
        return 1;
    }
    const int rows = window.fileList().model()->rowCount();

    // Whatever the window still does after its first paint, such as reading the tree.
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    const double settledCpu = cpuMs() - cpuBefore;

    // One refill as activating the window starts it, until the filled list is painted.
    const auto refill = [&](std::vector<double>& times) {
        watch.arm();
        t.start();
        window.FormActivate();
        if (!waitFor([&] { return watch.painted(); }, 600'000)) {
            std::fprintf(stderr, "a refill never showed the filled list\n");
            return false;
        }
        times.push_back(msSince(t));
        return true;
    };
    std::vector<double> refills;
    for (int i = 0; i < Runs; ++i) {
        if (!refill(refills))
            return 1;
        QCoreApplication::processEvents();
    }

    // Ctrl+A on every row: the selection, its status count and the repaint.
    std::vector<double> selectAlls;
    for (int i = 0; i < Runs; ++i) {
        list->clearSelection();
        QCoreApplication::processEvents();
        t.start();
        window.fileList().actAlleAuswaehlenExecute();
        list->viewport()->repaint();
        selectAlls.push_back(msSince(t));
    }

    // A refill with every row selected: the selection is kept by name.
    std::vector<double> refillsSelected;
    for (int i = 0; i < Runs; ++i) {
        window.fileList().actAlleAuswaehlenExecute();
        if (!refill(refillsSelected))
            return 1;
    }
    const bool allStillSelected =
        list->selectionModel()->selection().size() == 1 && list->selectionModel()->isRowSelected(rows - 1);

    // ls once more after the window, so that a machine busy with other work weighs on both alike.
    for (int i = 0; i < Runs; ++i)
        lists.push_back(timeLs(dir));
    const double ls = medianOf(lists);

    std::printf("rows %d\n", rows);
    std::printf("first_rows_ms %.1f\n", firstRowsMs);
    std::printf("window_start_ms %.1f\n", startMs);
    std::printf("list_painted_ms %.1f\n", listPaintedMs);
    std::printf("tree_painted_ms %.1f\n", treeWatch.paintedAtMs());
    std::printf("window_start_cpu_ms %.1f\n", startCpu);
    std::printf("settled_cpu_ms %.1f\n", settledCpu);
    std::printf("refill_ms %.1f\n", medianOf(refills));
    std::printf("select_all_ms %.1f\n", medianOf(selectAlls));
    std::printf("refill_all_selected_ms %.1f%s\n", medianOf(refillsSelected),
                allStillSelected ? "" : " (selection lost)");
    std::printf("ls_ms %.1f\n", ls);
    std::printf("first_rows_vs_ls %.2f\n", firstRowsMs / ls);
    std::printf("window_start_vs_ls %.2f\n", startMs / ls);
    std::printf("refill_vs_ls %.2f\n", medianOf(refills) / ls);
    std::printf("tree_level_ms %.1f (%d folders, %d stats)\n", treeLevel.ms, treeLevel.folders,
                treeLevel.statCalls);
    std::printf("tree_level_folders_only_ms %.1f (%d folders, %d stats)\n", treeLevelFoldersOnly.ms,
                treeLevelFoldersOnly.folders, treeLevelFoldersOnly.statCalls);
    std::printf("peak_rss_kb %lld\n", statusKb("VmHWM:"));
    window.close();
    return 0;
}
