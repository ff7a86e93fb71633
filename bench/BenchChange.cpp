// change DIR: sets one absolute date (last write and last access) on every file in DIR through the
// change command's own run, with its undo journal and without, and compares with touch -d over the
// same files. The journals go to a temporary history folder, not the user's.
#include "bench/Bench.h"
#include "bench/BenchFiles.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"
#include "journal/JournalWriter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Each round takes all three measurements one after the other, so a slow spell of the machine
// tends to hit them alike, and the median of the five rounds drops single outliers.
int compareRunWithTouch(const char* name, const QByteArray& dir, const Kronel::ChangeRequest& request)
{
    QTemporaryDir history;
    if (!history.isValid()) {
        std::fprintf(stderr, "no temporary history folder\n");
        return 1;
    }

    const int rounds = 5;
    std::vector<double> journaled, bare, touch;
    qsizetype files = 0;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Listing the folder and opening the journal count towards the time, since the touch run
        // also has to find its files first.
        const QList<QByteArray> paths = RegularFilesIn(dir);
        Kronel::JournalWriter journal(history.path());
        if (!journal.Open(Kronel::HeaderForChange(request, dir, int(paths.size())))) {
            std::fprintf(stderr, "no journal: %s\n", qPrintable(journal.ErrorText()));
            return 1;
        }
        const Kronel::ChangeOutcome outcome = Kronel::RunChange(paths, request, {}, &journal);
        // The time is taken while the journal object still exists; it is destroyed at the end of
        // the round, outside all three measurements.
        journaled.push_back(t.nsecsElapsed() / 1e6);
        files = paths.size();
        // The worst round counts, not the sum: three entries that fail in each of the five rounds
        // are reported as 3, not 15.
        failed = std::max(failed, outcome.failed + outcome.notReached);

        t.restart();
        const Kronel::ChangeOutcome bareOutcome = Kronel::RunChange(RegularFilesIn(dir), request);
        bare.push_back(t.nsecsElapsed() / 1e6);
        failed = std::max(failed, bareOutcome.failed);

        // This date is fixed whatever the request asks for; touch serves as the yardstick for the
        // time of one run, not for the resulting stamps.
        if (!timeTouch(dir, QStringLiteral("2023-12-24 18:30:00"), touch))
            return 1;
    }

    const double journaledMs = medianOf(journaled);
    const double bareMs = medianOf(bare);
    const double touchMs = medianOf(touch);
    std::printf("files %lld\n", qlonglong(files));
    std::printf("failed %d\n", failed);
    std::printf("%s_ms %.1f\n", name, journaledMs);
    std::printf("%s_without_journal_ms %.1f\n", name, bareMs);
    std::printf("touch_ms %.1f\n", touchMs);
    printRatio("ratio", journaledMs, touchMs);
    printRatio("ratio_without_journal", bareMs, touchMs);
    return failed == 0 ? 0 : 1;
}

int benchChange(QStringList args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kronel-bench change DIR\n");
        return 2;
    }
    // The same date and minute that compareRunWithTouch() gives to touch, so both sides write the
    // same moment.
    Kronel::SYSTEMTIME fields;
    fields.wYear = 2023;
    fields.wMonth = 12;
    fields.wDay = 24;
    fields.wHour = 18;
    fields.wMinute = 30;
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Absolute;
    request.value = Kronel::FieldsToDateTime(fields);
    // touch -d sets last access and last write only, so the request asks for just these two.
    request.creation = false;
    request.lastAccess = true;
    request.lastWrite = true;
    return compareRunWithTouch("change", folderArgument(args[0]), request);
}
