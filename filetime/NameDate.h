#pragma once
// The date and time a file's name carries, as cameras, phones, messengers and desktops write it.

#include "filetime/RecordingDate.h"

#include <QStringView>

namespace Kronel {

// The first date in a name: a year of 1900..2099, month and day, separated by '-', '_', '.' or
// nothing, optionally followed by a time (hour, minute, second separated by '-', '_', '.', ':' or
// nothing; after the date a separator, " at ", " um " or nothing), optional milliseconds and an
// optional AM/PM of the 12-hour clock. The leftmost valid date wins; an impossible date or time
// (31.04., 25:00, hour 13 before PM) and digits glued to more digits are no match. A date alone
// gives 00:00:00.
bool FindDateInName(QStringView name, WallClock& out);

} // namespace Kronel
