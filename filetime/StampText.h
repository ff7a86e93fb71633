#pragma once
// A stamp as text, in local time at its own instant: the German form the window, the history and
// the command line show, and ISO 8601 with the offset for machine-readable output.

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QString>

namespace Kronel {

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

// False when the zone rules give no offset for the instant.
bool ToLocalStamp(const StampTime& stamp, LocalStamp& out);

// "24.12.2023 18:30:00", with ",123456789" after it when the nanoseconds aren't zero.
void AppendStampText(QByteArray& out, const StampTime& stamp);
QString StampLocalText(const StampTime& stamp);
// "2023-12-24T18:30:00.123456789+01:00"; the fraction only when the nanoseconds aren't zero.
void AppendStampIso(QByteArray& out, const StampTime& stamp);
// Nanoseconds since 1970 in decimal, exact for every stamp (beyond what 64 bits hold).
void AppendStampNanoseconds(QByteArray& out, const StampTime& stamp);

} // namespace Kronel
