// take DIR: last access := last write on every file in DIR through the change run, against touch -d
// over the same files. take-photo DIR: the recording-date source on small JPEGs (see photo/).
#include "bench/Bench.h"
#include "bench/BenchFiles.h"
#include "filetime/ChangeRun.h"
#include "filetime/NativePath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double middle(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int benchTake(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench take DIR\n");
        return 2;
    }
    QByteArray dir = Kronel::NativePath(args[0]);
    if (!dir.endsWith('/'))
        dir += '/';

    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Take;
    request.source = Kronel::TakeSource::LastWrite;
    request.creation = false;
    request.lastAccess = true;
    request.lastWrite = false;

    const int rounds = 5;
    std::vector<double> take, touch;
    qsizetype files = 0;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        const QList<QByteArray> paths = RegularFilesIn(dir);
        const Kronel::ChangeOutcome outcome = Kronel::RunChange(paths, request);
        take.push_back(t.nsecsElapsed() / 1e6);
        files = paths.size();
        failed = std::max(failed, outcome.failed);

        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        t.restart();
        p.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("find \"$1\" -maxdepth 1 -type f -print0 | xargs -0 -r touch -d \"$2\""),
                 QStringLiteral("sh"), Kronel::PathText(dir), QStringLiteral("2023-12-24 18:30:00")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "touch run failed\n");
            return 1;
        }
        touch.push_back(t.nsecsElapsed() / 1e6);
    }

    const double takeMs = middle(take);
    const double touchMs = middle(touch);
    std::printf("files %lld\n", qlonglong(files));
    std::printf("failed %d\n", failed);
    std::printf("take_ms %.1f\n", takeMs);
    std::printf("touch_ms %.1f\n", touchMs);
    std::printf("ratio %.2f\n", touchMs > 0 ? takeMs / touchMs : 0.0);
    return failed == 0 ? 0 : 1;
}
