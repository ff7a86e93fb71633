#include "filetime/StampText.h"

#include "filetime/DayMillis.h"
#include "filetime/LocalTime.h"

#include <cstdlib>
#include <limits>

namespace Kronel {

namespace {

// The zone's offset changes a few times a year at most: listing a tree asks for the same hour
// over and over, and a cache of one hour with the same offset at both ends saves the zone lookup.
// Transitions lie hours apart, so an hour that starts and ends on one offset has none inside.
bool OffsetAt(qint64 utcSeconds, int& offset)
{
    static thread_local qint64 cachedHour = std::numeric_limits<qint64>::min();
    static thread_local int cachedOffset = 0;
    const qint64 hour = FloorDiv(utcSeconds, 3600);
    if (hour == cachedHour) {
        offset = cachedOffset;
        return true;
    }
    int start = 0, end = 0;
    if (!LocalOffsetAt(hour * 3600, start) || !LocalOffsetAt(hour * 3600 + 3599, end))
        return LocalOffsetAt(utcSeconds, offset);
    if (start != end)
        return LocalOffsetAt(utcSeconds, offset);
    cachedHour = hour;
    cachedOffset = start;
    offset = start;
    return true;
}

void AppendDigits(QByteArray& out, qint64 value, int width)
{
    char buffer[24];
    int n = 0;
    quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        buffer[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < width)
        buffer[n++] = '0';
    if (value < 0)
        out.append('-');
    while (n > 0)
        out.append(buffer[--n]);
}

} // namespace

bool ToLocalStamp(const StampTime& stamp, LocalStamp& out)
{
    int offset = 0;
    if (!OffsetAt(stamp.seconds, offset))
        return false;
    const qint64 local = stamp.seconds + offset;
    const qint64 secondOfDay = FloorMod(local, 86'400);
    CivilFromDays(FloorDiv(local, 86'400), out.year, out.month, out.day);
    out.hour = int(secondOfDay / 3600);
    out.minute = int(secondOfDay / 60 % 60);
    out.second = int(secondOfDay % 60);
    out.nanoseconds = stamp.nanoseconds;
    out.offsetSeconds = offset;
    return true;
}

void AppendStampText(QByteArray& out, const StampTime& stamp)
{
    LocalStamp l;
    if (!ToLocalStamp(stamp, l))
        return;
    AppendDigits(out, l.day, 2);
    out.append('.');
    AppendDigits(out, l.month, 2);
    out.append('.');
    AppendDigits(out, l.year, 4);
    out.append(' ');
    AppendDigits(out, l.hour, 2);
    out.append(':');
    AppendDigits(out, l.minute, 2);
    out.append(':');
    AppendDigits(out, l.second, 2);
    if (l.nanoseconds != 0) {
        out.append(',');
        AppendDigits(out, l.nanoseconds, 9);
    }
}

QString StampLocalText(const StampTime& stamp)
{
    QByteArray text;
    AppendStampText(text, stamp);
    return QString::fromLatin1(text);
}

void AppendStampIso(QByteArray& out, const StampTime& stamp)
{
    LocalStamp l;
    if (!ToLocalStamp(stamp, l))
        return;
    AppendDigits(out, l.year, 4);
    out.append('-');
    AppendDigits(out, l.month, 2);
    out.append('-');
    AppendDigits(out, l.day, 2);
    out.append('T');
    AppendDigits(out, l.hour, 2);
    out.append(':');
    AppendDigits(out, l.minute, 2);
    out.append(':');
    AppendDigits(out, l.second, 2);
    if (l.nanoseconds != 0) {
        out.append('.');
        AppendDigits(out, l.nanoseconds, 9);
    }
    const int offset = std::abs(l.offsetSeconds);
    out.append(l.offsetSeconds < 0 ? '-' : '+');
    AppendDigits(out, offset / 3600, 2);
    out.append(':');
    AppendDigits(out, offset / 60 % 60, 2);
    if (offset % 60 != 0) { // local mean time of old zone rules
        out.append(':');
        AppendDigits(out, offset % 60, 2);
    }
}

void AppendStampNanoseconds(QByteArray& out, const StampTime& stamp)
{
    // seconds * 10^9 + nanoseconds, written as the seconds' digits and nine more; a negative
    // stamp with nanoseconds borrows one second.
    qint64 seconds = stamp.seconds;
    qint64 nanoseconds = stamp.nanoseconds;
    if (seconds < 0 && nanoseconds > 0) {
        ++seconds;
        nanoseconds = 1'000'000'000 - nanoseconds;
        if (seconds == 0) {
            out.append('-');
            AppendDigits(out, nanoseconds, 1);
            return;
        }
    }
    if (seconds == 0) {
        AppendDigits(out, nanoseconds, 1);
        return;
    }
    AppendDigits(out, seconds, 1);
    AppendDigits(out, nanoseconds, 9);
}

} // namespace Kronel
