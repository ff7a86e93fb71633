#pragma once
// A stamp as text, in local time at its own instant: the German form the window, the history and
// the command line show, and ISO 8601 with the offset for machine-readable output.

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QString>
#include <limits>

namespace Kronel {

// The three stamps as the user reads their names everywhere, in the list's column order.
inline constexpr const char* LastWriteName = "Änderungsdatum";
inline constexpr const char* CreationName = "Erstelldatum";
inline constexpr const char* LastAccessName = "Letzter Zugriff";

// Calendar fields of a stamp in local time; any year the stamp reaches.
struct LocalStamp
{
    qint64 year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint32 nanoseconds = 0;
    int offsetSeconds = 0; // east of UTC, in force at the stamp's instant
};

// Zone offsets of the hours asked for lately. The zone's offset changes a few times a year at
// most, and a listing asks for the same few hours over and over: the cache saves most zone lookups.
// It assumes the zone rules stay as they are while it lives (no tzset in between), so it is kept
// for one listing, not for the program's life.
class OffsetCache
{
  public:
    bool OffsetAt(qint64 utcSeconds, int& offset);

  private:
    struct Slot
    {
        qint64 hour = std::numeric_limits<qint64>::min(); // no instant has this hour
        int offset = 0;
    };
    Slot m_slots[64];
};

// False when the zone rules give no offset for the instant.
bool ToLocalStamp(const StampTime& stamp, LocalStamp& out, OffsetCache* cache = nullptr);

// "24.12.2023 18:30:00": the one form of a date and time the program shows. The list puts its
// locale's time separator in place of ':'.
QString DateTimeText(qint64 year, int month, int day, int hour, int minute, int second,
                     QStringView timeSeparator = u":");
QString DateTimeText(const SYSTEMTIME& fields, QStringView timeSeparator = u":");

// DateTimeText, with ",123456789" after it when the nanoseconds aren't zero.
void AppendStampText(QByteArray& out, const StampTime& stamp, OffsetCache* cache = nullptr);
QString StampLocalText(const StampTime& stamp);
// "2023-12-24T18:30:00.123456789+01:00"; the fraction only when the nanoseconds aren't zero.
void AppendStampIso(QByteArray& out, const StampTime& stamp, OffsetCache* cache = nullptr);
// Nanoseconds since 1970 in decimal, exact for every stamp (beyond what 64 bits hold).
void AppendStampNanoseconds(QByteArray& out, const StampTime& stamp);

} // namespace Kronel
