// take-folder [N]: kronel-cli take --from-folder over a copied tree of N files against touch -r once
// per file (a find | while read loop), in the same run over the same trees. The journals go to a
// temporary state folder, not the user's.
#include "bench/Bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// original/baum and kopie/baum with the same N files in folders of 250.
bool makeTrees(const QString& base, int n)
{
    for (const char* side : {"original", "kopie"}) {
        for (int i = 0; i < n; ++i) {
            const QString folder =
                QStringLiteral("%1/%2/baum/d%3").arg(base, QLatin1String(side)).arg(i / 250);
            if (i % 250 == 0 && !QDir().mkpath(folder))
                return false;
            QFile f(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QLatin1Char('0')));
            if (!f.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

} // namespace

int benchTakeFolder(QStringList args)
{
    const int n = args.isEmpty() ? 100'000 : args.first().toInt();
    if (n <= 0 || args.size() > 1) {
        std::fprintf(stderr, "usage: kronel-bench take-folder [N]\n");
        return 2;
    }
    const QString cli = cliPath();
    if (!QFileInfo(cli).isExecutable()) {
        std::fprintf(stderr, "no kronel-cli at %s (set KRONEL_CLI)\n", qPrintable(cli));
        return 1;
    }
    QTemporaryDir base, state;
    if (!base.isValid() || !state.isValid() || !makeTrees(base.path(), n)) {
        std::fprintf(stderr, "could not make the trees\n");
        return 1;
    }
    bool ok = true;
    // The originals get other dates than the copies, to the nanosecond.
    timeShell(R"(find original -type f -exec touch -d "2003-02-01 04:05:06.123456789" {} +)", base.path(),
              {cli}, state.path(), ok);
    const auto resetCopies = [&] {
        timeShell(R"(find kopie -type f -exec touch -d "2024-01-01 12:00:00" {} +)", base.path(), {cli},
                  state.path(), ok);
    };

    std::vector<double> kronel;
    for (int round = 0; round < 3; ++round) {
        resetCopies();
        kronel.push_back(timeShell(R"(cd kopie && "$1" take --from-folder ../original -m -a -q -r baum)",
                                   base.path(), {cli}, state.path(), ok));
    }
    // One process per file: one round is long enough.
    resetCopies();
    const double touchMs = timeShell(
        R"(cd kopie && find baum -type f | while IFS= read -r f; do touch -r "../original/$f" "$f"; done)",
        base.path(), {cli}, state.path(), ok);
    const double kronelMs = medianOf(kronel);
    std::printf("entries %d\n", n);
    std::printf("touch_r_per_file_ms %.1f\n", touchMs);
    std::printf("cli_take_from_folder_ms %.1f\n", kronelMs);
    std::printf("take_folder_ratio %.3f\n", touchMs > 0 ? kronelMs / touchMs : 0.0);
    return ok ? 0 : 1;
}
