#pragma once
// The date and time a file's name carries, as cameras, phones, messengers and desktops write it,
// and the date a folder's name gives the entries below it.

#include "filetime/RecordingDate.h"

#include <QStringView>

namespace Kronel {

struct NameDate
{
    WallClock clock;
    bool hasTime = false; // false: a date alone, its clock at 00:00:00
    bool utc = false;     // the clock is UTC: a Pixel name (PXL_), a Unix time
    // The first number after the date (the name's counter, WA0137: 137), else the last one before
    // it; -1 where the name holds none. A folder's date takes the entry's own name for it.
    qint64 number = -1;
};

enum class NameDateFound
{
    Date,
    None,
    TimeUnreadable // a date followed by something shaped like a time that is no time this reads
};

// The first date in a name: a year of 1900..2099, month and day, separated by '-', '_', '.' or
// nothing, optionally followed by a time (hour, minute and optional second separated by '-', '_',
// '.', ':' or nothing; after the date a separator, 'T', " at ", " um " or nothing), optional
// milliseconds and an optional AM/PM of the 12-hour clock, after the time or (上午/下午, 午前/午後,
// 오전/오후) before it. A run of exactly 13 or 10 digits is a Unix time in milliseconds or seconds
// where it falls between 2000 and now. The leftmost valid date wins; an impossible date or time
// (31.04., 25:00, hour 13 before PM) and digits glued to more digits are no match. Two-digit
// years are never read.
NameDateFound FindDateInName(QStringView name, NameDate& out);

// The date of the nearest folder above the entry at `path` whose name holds one: a date as in a
// name (its time left out), a year and month ("2019_05", the 1st), or year, month and day as
// folders of their own ("2019/05/03"). Always without time; `number` is that of the entry's name.
NameDateFound FindDateInFolders(QStringView path, NameDate& out);

} // namespace Kronel
