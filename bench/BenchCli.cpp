// cli DIR: kronel-cli against the standard tools, in the same run over the same tree:
// `kronel-cli set` (journal on) against `find | xargs touch -d`, and `kronel-cli show -r --json`
// against `find -printf`. The journals go to a temporary state folder, not the user's.
#include "bench/Bench.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

} // namespace

int benchCli(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench cli DIR\n");
        return 2;
    }
    const QString dir = args[0];
    const QString cli = cliPath();
    if (!QFileInfo(cli).isExecutable()) {
        std::fprintf(stderr, "no kronel-cli at %s (set KRONEL_CLI)\n", qPrintable(cli));
        return 1;
    }
    QTemporaryDir state;
    if (!state.isValid())
        return 1;

    const int rounds = 5;
    std::vector<double> touch, set, find, show;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        touch.push_back(timeShell(R"(find "$1" -type f -print0 | xargs -0 -r touch -d "2023-12-24 18:30:00")",
                                  {}, {dir, cli}, state.path(), ok));
        set.push_back(timeShell(R"(find "$1" -type f -print0 | "$2" set 24.12.2023 18:30:00 -q -0 -)", {},
                                {dir, cli}, state.path(), ok));
        find.push_back(timeShell(R"(find "$1" -printf '%p %T@ %A@\n')", {}, {dir, cli}, state.path(), ok));
        show.push_back(timeShell(R"("$2" show -r --json "$1")", {}, {dir, cli}, state.path(), ok));
    }
    const double touchMs = medianOf(touch);
    const double setMs = medianOf(set);
    const double findMs = medianOf(find);
    const double showMs = medianOf(show);
    std::printf("touch_ms %.1f\n", touchMs);
    std::printf("cli_set_ms %.1f\n", setMs);
    std::printf("set_ratio %.2f\n", touchMs > 0 ? setMs / touchMs : 0.0);
    std::printf("find_printf_ms %.1f\n", findMs);
    std::printf("cli_show_json_ms %.1f\n", showMs);
    std::printf("show_ratio %.2f\n", findMs > 0 ? showMs / findMs : 0.0);
    return ok ? 0 : 1;
}
