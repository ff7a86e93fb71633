#include "filetime/ChangeRun.h"

#include "filetime/FileStamps.h"
#include "filetime/TimestampWriter.h"

namespace Kronel {

ChangeOutcome RunChange(const QList<QByteArray>& paths, const ChangeRequest& request,
                        const ChangeProgressFn& progress)
{
    ChangeOutcome outcome;
    const int total = int(paths.size());
    const ShiftAmounts& s = request.shift;
    for (const QByteArray& path : paths) {
        ClearReadOnlyAttribute(path);
        bool ok;
        if (request.mode == ChangeRequest::Absolute)
            ok = SetFileTimesAbsolute(path, request.value, request.creation, request.lastAccess,
                                      request.lastWrite);
        else
            ok = ShiftFileTimes(path, s.years, s.months, s.weeks, s.days, s.hours, s.minutes, s.seconds,
                                request.creation, request.lastAccess, request.lastWrite);
        if (!ok)
            ++outcome.failed;
        ++outcome.processed;
        if (progress && !progress(outcome.processed, total)) {
            outcome.cancelled = outcome.processed < total;
            break;
        }
    }
    return outcome;
}

} // namespace Kronel
