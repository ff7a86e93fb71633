// window DIR: the real main window, offscreen, on DIR: the time to the first paint of the filled
// list with the tree on DIR, one activation refill, and the peak memory, against `ls -l DIR`.
#include "KronelMain.h"
#include "bench/Bench.h"
#include "filelist/FileListModel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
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

// Notes the end of the first paint of the list viewport after a fill has handed over its rows.
class FilledPaintWatch : public QObject
{
  public:
    FilledPaintWatch(QTableView* list, Kronel::FileListModel* model) : m_model(model)
    {
        list->viewport()->installEventFilter(this);
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_filled = m_model->rowCount() > 0; });
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this] { m_filled = m_model->rowCount() > 0; });
    }

    void arm()
    {
        m_filled = false;
        m_painted = false;
    }
    bool painted() const { return m_painted; }
    // Rows already in count as filled: the first paint may come before any reset.
    void acceptCurrentRows() { m_filled = m_model->rowCount() > 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_filled && !m_painted) {
            watched->event(event);
            m_painted = true;
            return true;
        }
        return false;
    }

  private:
    Kronel::FileListModel* m_model;
    bool m_filled = false;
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

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

} // namespace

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
    const double ls = medianOf(lists);

    const int folders = subfolderCount(dir);

    const double cpuBefore = cpuMs();
    QElapsedTimer t;
    t.start();
    TfrmKronelMain window({dir + QLatin1Char('/')});
    auto* list = window.findChild<QTableView*>(QStringLiteral("XFiles"));
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("XTree"));
    FilledPaintWatch watch(list, window.fileModel());
    watch.acceptCurrentRows();
    TreePaintWatch treeWatch(tree, [&] {
        const QModelIndex node = tree->currentIndex();
        return window.treePath() == dir && tree->isExpanded(node) && tree->model()->rowCount(node) == folders;
    });
    treeWatch.clock = t;
    double listPaintedMs = 0;
    window.show();
    window.activateWindow();
    const bool started = waitFor(
        [&] {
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
    const int rows = window.fileModel()->rowCount();

    // Whatever the window still does after its first paint, such as reading the tree.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double settledCpu = cpuMs() - cpuBefore;

    std::vector<double> refills;
    for (int i = 0; i < Runs; ++i) {
        watch.arm();
        t.start();
        window.FormActivate();
        if (!waitFor([&] { return watch.painted(); }, 600'000)) {
            std::fprintf(stderr, "a refill never showed the filled list\n");
            return 1;
        }
        refills.push_back(msSince(t));
        QCoreApplication::processEvents();
    }

    std::printf("rows %d\n", rows);
    std::printf("window_start_ms %.1f\n", startMs);
    std::printf("list_painted_ms %.1f\n", listPaintedMs);
    std::printf("tree_painted_ms %.1f\n", treeWatch.paintedAtMs());
    std::printf("window_start_cpu_ms %.1f\n", startCpu);
    std::printf("settled_cpu_ms %.1f\n", settledCpu);
    std::printf("refill_ms %.1f\n", medianOf(refills));
    std::printf("ls_ms %.1f\n", ls);
    std::printf("window_start_vs_ls %.2f\n", startMs / ls);
    std::printf("refill_vs_ls %.2f\n", medianOf(refills) / ls);
    std::printf("peak_rss_kb %lld\n", statusKb("VmHWM:"));
    window.close();
    return 0;
}
