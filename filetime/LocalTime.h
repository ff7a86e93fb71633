#pragma once
// The machine's time-zone rules, asked per instant: every conversion uses the offset that was
// (or will be) in force at the converted instant, not the offset in force now.

#include <QtGlobal>

namespace Kronel {

// Offset of local time from UTC, in seconds east, at a UTC instant given as Unix seconds.
bool LocalOffsetAt(qint64 utcSeconds, int& offsetSeconds);

// UTC instant (Unix seconds) of a local wall-clock time given as seconds since
// 1970-01-01 00:00 local. A wall-clock time that occurs twice (clocks set back) gives the
// earlier instant; one that does not occur (clocks set forward) is read with the offset in force
// before the change, so it lands that far after the change (02:30 in a 02:00->03:00 gap is 03:30).
// Both cases thus use the offset from before the transition.
bool LocalToUtc(qint64 localSeconds, qint64& utcSeconds);

} // namespace Kronel
