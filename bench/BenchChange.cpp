// change DIR: sets one absolute date (last write and last access) on every file in DIR through the
// change command's own run, and compares with touch -d over the same files.
#include "bench/Bench.h"
#include "bench/BenchFiles.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"
#include "filetime/NativePath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int benchChange(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench change DIR\n");
        return 2;
    }
    QByteArray dir = Kronel::NativePath(args[0]);
    if (!dir.endsWith('/'))
        dir += '/';

    Kronel::SYSTEMTIME fields;
    fields.wYear = 2023;
    fields.wMonth = 12;
    fields.wDay = 24;
    fields.wHour = 18;
    fields.wMinute = 30;
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Absolute;
    request.value = Kronel::FieldsToDateTime(fields);
    request.creation = false;
    request.lastAccess = true;
    request.lastWrite = true;
    const QString touchDate = QStringLiteral("2023-12-24 18:30:00");

    const int rounds = 5;
    std::vector<double> change, touch;
    qsizetype files = 0;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        const QList<QByteArray> paths = RegularFilesIn(dir);
        const Kronel::ChangeOutcome outcome = Kronel::RunChange(paths, request);
        change.push_back(t.nsecsElapsed() / 1e6);
        files = paths.size();
        failed = std::max(failed, outcome.failed);

        // The folder goes in as an argument of its own, never as part of the script.
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        t.restart();
        p.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("find \"$1\" -maxdepth 1 -type f -print0 | xargs -0 -r touch -d \"$2\""),
                 QStringLiteral("sh"), Kronel::PathText(dir), touchDate});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "touch run failed\n");
            return 1;
        }
        touch.push_back(t.nsecsElapsed() / 1e6);
    }

    const double changeMs = median(change);
    const double touchMs = median(touch);
    std::printf("files %lld\n", qlonglong(files));
    std::printf("failed %d\n", failed);
    std::printf("change_ms %.1f\n", changeMs);
    std::printf("touch_ms %.1f\n", touchMs);
    std::printf("ratio %.2f\n", touchMs > 0 ? changeMs / touchMs : 0.0);
    return failed == 0 ? 0 : 1;
}
