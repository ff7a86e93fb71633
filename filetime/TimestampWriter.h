#pragma once
// Changes the three timestamps of one file or folder.
// Paths are the entry's native bytes; on Windows they are UTF-8 and converted by the platform layer.

#include "filetime/ChangeError.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateTime.h"

#include <QByteArray>

namespace Kronel {

// Thin wrappers over PlanChange + ApplyChange: true when the entry was changed.
bool SetFileTimesAbsolute(const QByteArray& path, TDateTime value, bool creation, bool lastAccess,
                          bool lastWrite);
bool ShiftFileTimes(const QByteArray& path, int years, int months, int weeks, int days, int hours,
                    int minutes, int seconds, bool creation, bool lastAccess, bool lastWrite);

// One stamp moved by the amounts, every tick below the second kept: years, months, weeks and days,
// in that order, on the local date with the wall-clock time kept; the local result resolved to an
// instant once (LocalToUtc's gap and overlap rule); then hours, minutes and seconds as an exact
// duration. Only the final value is checked: SourceUnknown when the stamp has no local value,
// NoFileTime when the result has no file time or a local date outside 1601..9999.
StampError ShiftFileTime(FILETIME& stamp, const ShiftAmounts& amounts);
// True when every amount is 0: such a shift changes nothing and is not offered as a run.
bool IsZeroShift(const ShiftAmounts& amounts);

// Shift amounts as a caller may take them, of any size (the command line).
struct WideShiftAmounts
{
    qint64 years = 0;
    qint64 months = 0;
    qint64 weeks = 0;
    qint64 days = 0;
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
};

// The same shift in the engine's amounts. Amounts that fit are taken as they are; otherwise weeks
// fold into days and hours, minutes and seconds into one duration, which is exact because both
// sums are plain additions in ShiftFileTime. False when a field still doesn't fit: such a shift
// takes every stamp far outside 1601..9999 and must be refused, never cut.
bool FitShiftAmounts(const WideShiftAmounts& wide, ShiftAmounts& out);

// Whether creation times of entries in this folder can be written at all.
bool CanSetCreationTime(const QByteArray& folder);

} // namespace Kronel
