#pragma once
// The recording date a photo carries in its EXIF data. Read with exiv2 where the build has it
// (KRONEL_WITH_EXIV2); a build without it offers no photo source.

#include <QByteArray>

namespace Kronel {

// Calendar fields of a local date and time, as names and EXIF write them.
struct WallClock
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

struct RecordingDate
{
    WallClock clock;
    bool hasOffset = false; // without one the clock is local wall-clock time
    int offsetSeconds = 0;  // east of UTC
};

// Whether this build reads recording dates at all.
bool RecordingDateAvailable();

// DateTimeOriginal, else DateTimeDigitized (CreateDate), each with its own offset and sub-seconds
// when present. False when the file holds neither as a valid date or is no image exiv2 reads.
bool ReadRecordingDate(const QByteArray& path, RecordingDate& out);

// The date of an XMP file standing beside a photo (NAME.xmp, NAME.EXT.xmp): the same XMP dates a
// photo carries inside, with their offsets. False when the file is no XMP or holds no valid date.
bool ReadXmpSidecarDate(const QByteArray& path, RecordingDate& out);

} // namespace Kronel
