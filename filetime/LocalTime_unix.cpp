/*
 * Takes the UTC offset from the C library's local time for that instant.
 */
#include "filetime/LocalTime.h"

#include <ctime>

namespace Kronel {

bool LocalOffsetAt(qint64 utcSeconds, int& offsetSeconds)
{
    const time_t t = time_t(utcSeconds);
    // A time_t too narrow for the value would change it.
    if (qint64(t) != utcSeconds)
        return false;
    struct tm local;
    if (!localtime_r(&t, &local))
        return false;
    offsetSeconds = int(local.tm_gmtoff);
    return true;
}

} // namespace Kronel
