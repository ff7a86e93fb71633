// undo DIR [N]: the undo of a run of N entries (1,100,000 unless given) over the files in DIR, named
// again and again, from a journal in a temporary history folder. Prints the journal's size, the
// history's and the undo's milliseconds, and the process's peak resident memory before and after
// the undo: the undo reads its journal a part at a time.
#include "bench/Bench.h"
#include "bench/BenchFiles.h"
#include "filetime/ChangeRun.h"
#include "journal/History.h"
#include "journal/JournalWriter.h"
#include "journal/Undo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int benchUndo(QStringList args)
{
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: kronel-bench undo DIR [N]\n");
        return 2;
    }
    const QByteArray dir = folderArgument(args[0]);
    const qint64 entries = args.size() > 1 ? args[1].toLongLong() : 1'100'000;
    const QList<QByteArray> paths = RegularFilesIn(dir);
    QTemporaryDir history;
    if (paths.isEmpty() || entries <= 0 || !history.isValid()) {
        std::fprintf(stderr, "no files in %s, or no temporary history folder\n", dir.constData());
        return 1;
    }

    // Each file's stamps before, and the run's an hour later, which the files then hold.
    QList<Kronel::ChangePlan> files;
    for (const QByteArray& path : paths) {
        Kronel::ChangePlan& plan = files.emplace_back();
        plan.path = path;
        plan.chosen = {false, true, true};
        if (Kronel::ReadRawStamps(path, plan.before) != Kronel::StampError::None || !plan.before.lastWrite ||
            !plan.before.lastAccess) {
            std::fprintf(stderr, "can't read %s\n", path.constData());
            return 1;
        }
        plan.after = plan.before;
        plan.after.lastWrite->seconds += 3600;
        plan.after.lastAccess->seconds += 3600;
    }
    Kronel::ChangeRequest request;
    request.mode = Kronel::ChangeRequest::Shift;
    request.shift.hours = 1;
    request.creation = false;
    Kronel::JournalWriter writer(history.path());
    if (!writer.Open(Kronel::HeaderForChange(request, dir, int(entries)))) {
        std::fprintf(stderr, "no journal: %s\n", qPrintable(writer.ErrorText()));
        return 1;
    }
    QList<Kronel::ChangePlan> batch;
    for (qint64 k = 0; k < entries; ++k) {
        batch.append(files[qsizetype(k % files.size())]);
        if (batch.size() == 4096 || k + 1 == entries) {
            if (!writer.BeginBatch(batch))
                return 1;
            batch.clear();
        }
    }
    for (const Kronel::ChangePlan& plan : std::as_const(files))
        Kronel::ApplyChange(plan);
    Kronel::ChangeOutcome outcome;
    outcome.changed = int(entries);
    outcome.processed = int(entries);
    writer.EndRun(outcome);
    const QString runId = writer.RunId();

    std::printf("entries %lld\n", qlonglong(entries));
    std::printf("journal_mb %.1f\n",
                QFileInfo(Kronel::JournalPath(history.path(), runId)).size() / 1048576.0);
    std::printf("peak_rss_before_mb %.1f\n", statusKb("VmHWM:") / 1024.0);
    QElapsedTimer t;
    t.start();
    const QList<Kronel::RunSummary> runs = Kronel::ListRuns(history.path());
    std::printf("history_ms %.1f\n", msSince(t));
    t.restart();
    const Kronel::UndoOutcome undone =
        Kronel::UndoRun(runId, Kronel::UndoJournal::Required, {}, history.path());
    std::printf("undo_ms %.1f\n", msSince(t));
    std::printf("restored %d\nunchanged %d\nfailed %d\n", undone.restored, undone.unchanged, undone.failed);
    std::printf("peak_rss_after_mb %.1f\n", statusKb("VmHWM:") / 1024.0);
    return runs.size() == 1 && undone.failed == 0 ? 0 : 1;
}
