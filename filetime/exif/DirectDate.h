#pragma once
// Recording dates read without a metadata library: a movie's header and Apple's creation-date key,
// Matroska's DateUTC, an AVI's IDIT, a Canon CRW's own time stamp, and the ISO 8601 text that key and
// XMP both use; and where a CR3 or HEIC keeps its EXIF block, for exiv2's EXIF decoder. Every read
// stays inside the bytes handed in.

#include "filetime/RecordingDate.h"

#include <QtGlobal>
#include <string>

namespace Kronel {

// Whether the bytes start like a QuickTime or ISO movie (MP4, MOV, M4V, 3GP), not like a still
// picture in the same box format (HEIC, AVIF, CR3).
bool LooksLikeMovie(const uchar* data, qint64 size);

// com.apple.quicktime.creationdate with its offset where the movie has it, else the movie header's
// creation time (UTC). False for an unset (zero) header time or a movie without either.
bool ReadMovieDate(const uchar* data, qint64 size, RecordingDate& out);

// Whether the bytes start like a Matroska or WebM file (an EBML header).
bool LooksLikeMatroska(const uchar* data, qint64 size);

// The segment's DateUTC (the Info element): nanoseconds since 2001 in UTC. False for a file without
// one or with 0, which muxers write for unset.
bool ReadMatroskaDate(const uchar* data, qint64 size, RecordingDate& out);

// Whether the bytes are an AVI file (RIFF, form type AVI).
bool LooksLikeAvi(const uchar* data, qint64 size);

// The IDIT chunk's text, the camera's local time: "THU OCT 26 16:46:04 2006", "2005:08:17 11:42:43".
bool ReadAviDate(const uchar* data, qint64 size, RecordingDate& out);

// The TIFF block of a Canon CR3's EXIF tags: CMT2 in Canon's uuid box under moov, which keeps them as
// the IFD0 of a block of its own. Found by the box walk, so that damage elsewhere in the file (exiv2
// gives up on all of it for one box longer than the file) doesn't hide them.
bool Cr3ExifBlock(const uchar* data, qint64 size, const uchar*& block, qint64& blockSize);

// The TIFF block of a HEIF picture's (HEIC, AVIF) EXIF item, found through the item list (iinf) and
// the item locations (iloc) of the file's meta box. exiv2 reads every item's properties first and gives
// up on all of them for one that is damaged (a colour profile it can't read).
bool HeifExifBlock(const uchar* data, qint64 size, const uchar*& block, qint64& blockSize);

// Whether the bytes are a Canon CRW (CIFF) file.
bool LooksLikeCrw(const uchar* data, qint64 size);

// The CRW's capture time: the camera's clock, kept as seconds since 1970 as if it were UTC. Read here
// because exiv2 turns it into an EXIF date through the computer's zone.
bool ReadCrwDate(const uchar* data, qint64 size, RecordingDate& out);

// "2023-07-04T15:30:12+0200", "2023-07-01T15:30:12.25+02:00", "…Z", "2023-07-01T15:30", "2023-07-01"
// (midnight). Without a zone the clock is local time. False for anything else.
bool ParseIsoDateTime(const std::string& text, RecordingDate& out);

// Exactly `count` decimal digits of s from pos as a number; false past the end or at another character.
bool Digits(const std::string& s, size_t pos, size_t count, int& value);

// Seconds since 1970 as the UTC calendar.
WallClock UtcClock(qint64 unixSeconds);

} // namespace Kronel
