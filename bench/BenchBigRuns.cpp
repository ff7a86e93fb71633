// big-runs [N]: time and peak memory of the runs that touch every entry of a tree of N files
// (1,000,000 unless given), each in a process of its own: `kronel-cli show -r --json` saving the
// list, `kronel-cli set -r`, and `kronel-cli take --from-list` with that list; and the history's
// "Einträge…" of the set run, in this process, with its peak before and after. The tree and the
// journals go to temporary folders.
#include "HistoryWindow.h"
#include "bench/Bench.h"
#include "bench/BenchProcess.h"
#include "journal/History.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int FilesPerFolder = 1000;

// Names of a camera import, about 120 bytes a path below a temporary folder.
QString FolderName(const QString& tree, int folder)
{
    return QStringLiteral("%1/Urlaub-Sommer-2024-Kamera-A/Tag-%2")
        .arg(tree)
        .arg(folder, 4, 10, QLatin1Char('0'));
}

bool MakeTree(const QString& tree, int n)
{
    for (int i = 0; i < n; ++i) {
        const QString folder = FolderName(tree, i / FilesPerFolder);
        if (i % FilesPerFolder == 0 && !QDir().mkpath(folder))
            return false;
        QFile f(QStringLiteral("%1/IMG_20240712_%2_Strand-am-Morgen.jpg")
                    .arg(folder)
                    .arg(i, 7, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

bool Report(const char* name, const MeasuredRun& run)
{
    std::printf("%s_ms %.1f\n%s_peak_mb %.1f\n", name, run.ms, name, double(run.peakKb) / 1024.0);
    if (!run.ok)
        std::fprintf(stderr, "%s failed\n", name);
    return run.ok;
}

// The entries window of a run's journal, shown and scrolled to its end.
bool ShowEntries(const QString& journal)
{
    const double before = double(statusKb("VmHWM:")) / 1024.0;
    QElapsedTimer timer;
    timer.start();
    TEntriesWindow window(nullptr, journal, QStringLiteral("Einträge"));
    window.show();
    QApplication::processEvents();
    auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("lvEintraege"));
    if (!list)
        return false;
    list->scrollToBottom();
    QApplication::processEvents();
    std::printf("entries_window_ms %.1f\n", msSince(timer));
    std::printf("entries_window_rows %d\n", list->model()->rowCount());
    std::printf("entries_window_peak_before_mb %.1f\nentries_window_peak_after_mb %.1f\n", before,
                double(statusKb("VmHWM:")) / 1024.0);
    return true;
}

} // namespace

int benchBigRuns(QStringList args)
{
    const int n = args.isEmpty() ? 1'000'000 : args.first().toInt();
    if (n <= 0 || args.size() > 1) {
        std::fprintf(stderr, "usage: kronel-bench big-runs [N]\n");
        return 2;
    }
    const QString cli = cliPath();
    if (!QFileInfo(cli).isExecutable()) {
        std::fprintf(stderr, "no kronel-cli at %s (set KRONEL_CLI)\n", qPrintable(cli));
        return 1;
    }
    QTemporaryDir base, state;
    const QString tree = base.path() + QStringLiteral("/Fotos");
    if (!base.isValid() || !state.isValid() || !MakeTree(tree, n)) {
        std::fprintf(stderr, "could not make the tree\n");
        return 1;
    }
    // The journals of the runs and of this process's history (XDG_STATE_HOME on Linux, LOCALAPPDATA
    // on Windows).
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(state.path()).toLocal8Bit());
    std::printf(
        "files %d\npath_bytes %lld\n", n,
        qlonglong(QFile::encodeName(FolderName(tree, 0) + QStringLiteral("/IMG_20240712_0000000_Strand-am-"
                                                                         "Morgen.jpg"))
                      .size()));

    const QString list = base.path() + QStringLiteral("/liste.json");
    bool ok = Report(
        "show_json",
        RunMeasured(cli, {QStringLiteral("show"), QStringLiteral("-r"), QStringLiteral("--json"), tree},
                    list));
    std::printf("list_mb %.1f\n", double(QFileInfo(list).size()) / 1048576.0);
    ok = Report("set_r", RunMeasured(cli, {QStringLiteral("set"), QStringLiteral("24.12.2023"),
                                           QStringLiteral("18:30:00"), QStringLiteral("-q"),
                                           QStringLiteral("-r"), tree})) &&
         ok;
    // Out of the history, so that the next run's retention leaves it alone.
    const QList<Kronel::RunSummary> runs = Kronel::ListRuns();
    const QString journal = base.path() + QStringLiteral("/set-r.kronel-verlauf");
    if (runs.isEmpty() || !QFile::rename(runs.first().path, journal)) {
        std::fprintf(stderr, "the set run left no journal\n");
        return 1;
    }
    std::printf("journal_mb %.1f\n", double(QFileInfo(journal).size()) / 1048576.0);
    ok = Report("take_from_list", RunMeasured(cli, {QStringLiteral("take"), QStringLiteral("--from-list"),
                                                    list, QStringLiteral("-m"), QStringLiteral("-a"),
                                                    QStringLiteral("-q"), QStringLiteral("-r"), tree})) &&
         ok;
    // Last: a child starts with this process's peak.
    ok = ShowEntries(journal) && ok;
    return ok ? 0 : 1;
}
