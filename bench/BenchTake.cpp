// take DIR: last access := last write on every file in DIR through the change run, against touch -d
// over the same files. take-photo DIR: the recording-date source on small JPEGs (see photo/).
#include "bench/Bench.h"
#include "bench/BenchFiles.h"
#include "filetime/ChangeRun.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int benchTake(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench take DIR\n");
        return 2;
    }
    const QByteArray dir = folderArgument(args[0]);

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

        if (!timeTouch(dir, QStringLiteral("2023-12-24 18:30:00"), touch))
            return 1;
    }

    const double takeMs = medianOf(take);
    const double touchMs = medianOf(touch);
    std::printf("files %lld\n", qlonglong(files));
    std::printf("failed %d\n", failed);
    std::printf("take_ms %.1f\n", takeMs);
    std::printf("touch_ms %.1f\n", touchMs);
    printRatio("ratio", takeMs, touchMs);
    return failed == 0 ? 0 : 1;
}
