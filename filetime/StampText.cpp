#include "filetime/StampText.h"

#include "filetime/DayMillis.h"
#include "filetime/LocalTime.h"

#include <cstdlib>

namespace Kronel {

namespace {

// Writes value with at least `width` digits at p and returns the end; formatting into a buffer
// and appending it once keeps a listing of many stamps cheap.
char* PutDigits(char* p, qint64 value, int width)
{
    char digits[24];
    int n = 0;
    quint64 v = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < width)
        digits[n++] = '0';
    if (value < 0)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

char* Put2(char* p, int value)
{
    p[0] = char('0' + value / 10);
    p[1] = char('0' + value % 10);
    return p + 2;
}

// "dd.MM.yyyy hh:mm:ss"
char* PutDateTime(char* p, qint64 year, int month, int day, int hour, int minute, int second)
{
    p = Put2(p, day);
    *p++ = '.';
    p = Put2(p, month);
    *p++ = '.';
    p = PutDigits(p, year, 4);
    *p++ = ' ';
    p = Put2(p, hour);
    *p++ = ':';
    p = Put2(p, minute);
    *p++ = ':';
    return Put2(p, second);
}

// About two billion years either way: as far as any zone rules answer (the C library counts years
// in an int), and far enough inside 64 bits that no sum below can overflow. tmpfs keeps any second.
bool HasCalendar(qint64 utcSeconds)
{
    constexpr qint64 bound = qint64(1) << 56;
    return utcSeconds >= -bound && utcSeconds <= bound;
}

} // namespace

// An hour that starts and ends on one offset has no transition inside: transitions lie months apart.
bool OffsetCache::OffsetAt(qint64 utcSeconds, int& offset)
{
    if (!HasCalendar(utcSeconds))
        return false;
    const qint64 hour = FloorDiv(utcSeconds, 3600);
    Slot& slot = m_slots[FloorMod(hour, 64)];
    if (slot.hour == hour) {
        offset = slot.offset;
        return true;
    }
    int start = 0, end = 0;
    if (!LocalOffsetAt(hour * 3600, start) || !LocalOffsetAt(hour * 3600 + 3599, end) || start != end)
        return LocalOffsetAt(utcSeconds, offset);
    slot = Slot{hour, start};
    offset = start;
    return true;
}

bool ToLocalStamp(const StampTime& stamp, LocalStamp& out, OffsetCache* cache)
{
    int offset = 0;
    if (!HasCalendar(stamp.seconds))
        return false;
    if (!(cache ? cache->OffsetAt(stamp.seconds, offset) : LocalOffsetAt(stamp.seconds, offset)))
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

void AppendStampText(QByteArray& out, const StampTime& stamp, OffsetCache* cache)
{
    LocalStamp l;
    if (!ToLocalStamp(stamp, l, cache))
        return;
    char buffer[64];
    char* p = PutDateTime(buffer, l.year, l.month, l.day, l.hour, l.minute, l.second);
    if (l.nanoseconds != 0) {
        *p++ = ',';
        p = PutDigits(p, l.nanoseconds, 9);
    }
    out.append(buffer, p - buffer);
}

QString DateTimeText(qint64 year, int month, int day, int hour, int minute, int second,
                     QStringView timeSeparator)
{
    char buffer[48];
    const char* end = PutDateTime(buffer, year, month, day, hour, minute, second);
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (timeSeparator != u":") {
        // The time is the text's last eight characters, "hh:mm:ss"; the later colon first.
        const qsizetype firstColon = text.size() - 6;
        text.replace(firstColon + 3, 1, timeSeparator.data(), timeSeparator.size());
        text.replace(firstColon, 1, timeSeparator.data(), timeSeparator.size());
    }
    return text;
}

QString DateTimeText(const SYSTEMTIME& f, QStringView timeSeparator)
{
    return DateTimeText(f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute, f.wSecond, timeSeparator);
}

QString StampLocalText(const StampTime& stamp)
{
    QByteArray text;
    AppendStampText(text, stamp);
    return QString::fromLatin1(text);
}

void AppendStampIso(QByteArray& out, const StampTime& stamp, OffsetCache* cache)
{
    LocalStamp l;
    if (!ToLocalStamp(stamp, l, cache))
        return;
    char buffer[80];
    char* p = PutDigits(buffer, l.year, 4);
    *p++ = '-';
    p = Put2(p, l.month);
    *p++ = '-';
    p = Put2(p, l.day);
    *p++ = 'T';
    p = Put2(p, l.hour);
    *p++ = ':';
    p = Put2(p, l.minute);
    *p++ = ':';
    p = Put2(p, l.second);
    if (l.nanoseconds != 0) {
        *p++ = '.';
        p = PutDigits(p, l.nanoseconds, 9);
    }
    const int offset = std::abs(l.offsetSeconds);
    *p++ = l.offsetSeconds < 0 ? '-' : '+';
    p = Put2(p, offset / 3600 % 100);
    *p++ = ':';
    p = Put2(p, offset / 60 % 60);
    if (offset % 60 != 0) { // local mean time of old zone rules
        *p++ = ':';
        p = Put2(p, offset % 60);
    }
    out.append(buffer, p - buffer);
}

void AppendStampNanoseconds(QByteArray& out, const StampTime& stamp)
{
    // seconds * 10^9 + nanoseconds, written as the seconds' digits and nine more; a negative
    // stamp with nanoseconds borrows one second.
    qint64 seconds = stamp.seconds;
    qint64 nanoseconds = stamp.nanoseconds;
    char buffer[48];
    char* p = buffer;
    if (seconds < 0 && nanoseconds > 0) {
        ++seconds;
        nanoseconds = 1'000'000'000 - nanoseconds;
        if (seconds == 0)
            *p++ = '-';
    }
    if (seconds == 0) {
        p = PutDigits(p, nanoseconds, 1);
    } else {
        p = PutDigits(p, seconds, 1);
        p = PutDigits(p, nanoseconds, 9);
    }
    out.append(buffer, p - buffer);
}

} // namespace Kronel
