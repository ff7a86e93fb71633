#pragma once
// The recording dates a photo or a movie carries, changed in place: the same bytes at the same
// offsets, so nothing else in the file moves. EXIF (DateTimeOriginal, DateTimeDigitized, IFD0 DateTime,
// their OffsetTime tags) of a JPEG or a TIFF-based file, the XMP dates of a JPEG's XMP packet, and a
// movie's headers (mvhd, each tkhd and mdhd) and Apple's creation-date key. Sub-seconds stay as they are.

#include "filetime/ChangeError.h"
#include "filetime/ChangeRun.h"
#include "filetime/RecordingDate.h"

#include <QByteArray>
#include <QList>

namespace Kronel {

struct BytePatch
{
    qint64 offset = 0;
    QByteArray before;
    QByteArray after; // as long as before
};

// The change of one file's content, and how to know it: the SHA-256 of the whole file before and after.
struct ContentChange
{
    QList<BytePatch> patches; // by offset, none overlapping
    QByteArray hashBefore;
    QByteArray hashAfter;
    // The recording date the reader must find afterwards; a change without one (an undo) is checked
    // by its hash alone.
    bool checkDate = false;
    RecordingDate expected;
};

// What to do with every recording date of a file.
struct RecordingDateEdit
{
    bool shift = false;
    ShiftAmounts amounts; // shift: every date moves by them; offsets stay
    // Set: local wall-clock time, and its zone's offset then (seconds east of UTC).
    WallClock value;
    int offsetSeconds = 0;
};

// The edit for a set or shift request; false where the value has no local time.
bool EditFor(const ChangeRequest& request, RecordingDateEdit& edit);

// The patches for every recording date found in the bytes. NoRecordingDate: a known format without
// one; RecordingDateNotWritable: a format this can't change; StructureUnreadable: damaged or unusual,
// or a new value that doesn't fit where the old one is.
StampError PatchesFor(const uchar* data, qint64 size, const RecordingDateEdit& edit,
                      QList<BytePatch>& patches);

// Reads the file, finds its dates and plans their change with both hashes and the date to read back.
StampError PlanContentChange(const QByteArray& path, const RecordingDateEdit& edit, ContentChange& out);

// The same change the other way round: gives back the bytes before.
ContentChange Reversed(const ContentChange& change);

// SHA-256 of the file's bytes; empty where it can't be read.
QByteArray ContentHash(const QByteArray& path);

// Writes the patches (each in one write, then synced), after checking the old bytes are still there.
// Reads the file back: its hash must be hashAfter and the recording date the expected one; otherwise
// the old bytes go back at once and the entry fails.
StampError WriteContentChange(const QByteArray& path, const ContentChange& change);
// Puts the old bytes back (after a later step of the entry failed).
bool RestoreContent(const QByteArray& path, const ContentChange& change);

} // namespace Kronel
