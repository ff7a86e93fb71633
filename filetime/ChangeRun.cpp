#include "filetime/ChangeRun.h"

#include "filetime/FileStamps.h"
#include "filetime/TakeSource.h"
#include "filetime/TimestampWriter.h"

#include <QElapsedTimer>
#include <algorithm>

namespace Kronel {

namespace {

constexpr int MaxBatch = 4096;
constexpr qint64 BatchNanoseconds = 100'000'000;

// The shifted value of one chosen stamp, or why there is none.
StampError ShiftStamp(const std::optional<StampTime>& source, const ShiftAmounts& amounts,
                      std::optional<StampTime>& result)
{
    FILETIME ft;
    if (!source || !StampToFileTime(*source, ft))
        return StampError::SourceUnknown;
    const StampError error = ShiftFileTime(ft, amounts);
    if (error == StampError::None)
        result = FileTimeToStamp(ft);
    return error;
}

} // namespace

StampError PlanChange(const QByteArray& path, const ChangeRequest& request, ChangePlan& plan)
{
    plan = ChangePlan();
    plan.path = path;
    plan.chosen = request.chosen();
    const auto fail = [&plan](StampError error) {
        plan.error = error;
        return error;
    };
    if (const StampError error = ReadRawStamps(path, plan.before); error != StampError::None)
        return fail(error);
    plan.after = plan.before;
    if (request.mode == ChangeRequest::Take) {
        // A stamp that is its own source keeps its value: nothing to write, nothing to refuse.
        if (request.source == TakeSource::Creation)
            plan.chosen.creation = false;
        else if (request.source == TakeSource::LastAccess)
            plan.chosen.lastAccess = false;
        else if (request.source == TakeSource::LastWrite)
            plan.chosen.lastWrite = false;
    }
    const StampChoice& chosen = plan.chosen;
    if (!chosen.any())
        return fail(CheckStampsWritable(path));
    if (chosen.creation && (!plan.before.creation || !CanSetCreationTime(path)))
        return fail(StampError::CreationNotSettable);

    if (request.mode == ChangeRequest::Absolute) {
        FILETIME ft;
        if (!LocalDateTimeToFileTime(request.value, ft))
            return fail(StampError::NoFileTime);
        const StampTime value = FileTimeToStamp(ft);
        if (chosen.lastWrite)
            plan.after.lastWrite = value;
        if (chosen.creation)
            plan.after.creation = value;
        if (chosen.lastAccess)
            plan.after.lastAccess = value;
        return StampError::None;
    }
    if (request.mode == ChangeRequest::Take) {
        const StampError error = TakeValues(request, plan);
        if (error != StampError::None) {
            plan.after = plan.before;
            return fail(error);
        }
        if (request.source == TakeSource::RecordingDate && !chosen.lastAccess) {
            // Reading the photo may have moved its access time (relatime); the user did not choose
            // that stamp, so it goes back to what it was, and the plan starts from the disk as it is now.
            RawStamps now;
            if (ReadRawStamps(path, now) == StampError::None && now.lastAccess != plan.before.lastAccess) {
                plan.after.lastAccess = plan.before.lastAccess;
                plan.before.lastAccess = now.lastAccess;
                plan.chosen.lastAccess = true;
            }
        }
        return StampError::None;
    }
    // Every chosen stamp is computed before anything is written: one without a result fails the
    // whole entry.
    StampError error = StampError::None;
    if (chosen.lastWrite)
        error = ShiftStamp(plan.before.lastWrite, request.shift, plan.after.lastWrite);
    if (error == StampError::None && chosen.creation)
        error = ShiftStamp(plan.before.creation, request.shift, plan.after.creation);
    if (error == StampError::None && chosen.lastAccess)
        error = ShiftStamp(plan.before.lastAccess, request.shift, plan.after.lastAccess);
    if (error != StampError::None) {
        plan.after = plan.before;
        return fail(error);
    }
    return StampError::None;
}

StampError ApplyChange(const ChangePlan& plan)
{
    // Before the stamps are tried, and it stays cleared whatever they do (Windows only).
    ClearReadOnlyAttribute(plan.path);
    if (plan.error != StampError::None)
        return plan.error;
    return WriteRawStamps(plan.path, plan.before, plan.after, plan.chosen);
}

ChangeOutcome RunChange(const QList<QByteArray>& paths, const ChangeRequest& request,
                        const ChangeProgressFn& progress, ChangeJournal* journal)
{
    ChangeOutcome outcome;
    const int total = int(paths.size());
    int next = 0;
    // Without a journal each entry is planned right before it is written.
    int batchLimit = journal ? 64 : 1;
    QList<ChangePlan> batch;
    bool stopped = false;
    QElapsedTimer timer;
    while (next < total && !stopped) {
        if (journal)
            timer.start();
        batch.clear();
        while (next < total && batch.size() < batchLimit) {
            ChangePlan& plan = batch.emplace_back();
            PlanChange(paths.at(next++), request, plan);
            if (journal && timer.nsecsElapsed() >= BatchNanoseconds)
                break;
        }
        if (journal && !journal->BeginBatch(batch)) {
            outcome.stoppedByJournal = true;
            break;
        }
        for (const ChangePlan& plan : std::as_const(batch)) {
            const StampError error = ApplyChange(plan);
            if (error == StampError::None) {
                ++outcome.changed;
            } else {
                ++outcome.failed;
                outcome.failures.append(ChangeFailure{plan.path, error});
            }
            ++outcome.processed;
            if (progress && !progress(outcome.processed, total)) {
                stopped = true;
                break;
            }
        }
        if (journal) {
            // Sized so that one batch is about 100 ms of planning and writing on this folder.
            const qint64 perEntry = std::max<qint64>(1, timer.nsecsElapsed() / qMax(1, int(batch.size())));
            batchLimit = int(std::clamp<qint64>(BatchNanoseconds / perEntry, 16, MaxBatch));
        }
    }
    outcome.notReached = total - outcome.processed;
    outcome.cancelled = stopped && outcome.processed < total;
    if (journal)
        journal->EndRun(outcome);
    return outcome;
}

} // namespace Kronel
