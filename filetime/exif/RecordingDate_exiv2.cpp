#include "filetime/QuietRead.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"
#include "filetime/exif/DirectDate.h"

#include <climits>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string>

namespace Kronel {

namespace {

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A file that is no image, or a damaged one, is an answer ("kein Aufnahmedatum"), not noise.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(); // once, before threads may parse
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true); // HEIC and AVIF
#endif
    });
}

// "YYYY:MM:DD HH:MM:SS"; the separators are not looked at, some writers use others. The calendar
// check is the caller's; zeros (an unset date) fail here already.
bool ParseDateTime(const std::string& s, WallClock& out)
{
    return s.size() >= 19 && Digits(s, 0, 4, out.year) && Digits(s, 5, 2, out.month) &&
           Digits(s, 8, 2, out.day) && Digits(s, 11, 2, out.hour) && Digits(s, 14, 2, out.minute) &&
           Digits(s, 17, 2, out.second) && out.year > 0 && out.month > 0 && out.day > 0;
}

// "+HH:MM" or "-HH:MM".
bool ParseOffset(const std::string& s, int& seconds)
{
    int h = 0, m = 0;
    if (s.size() < 6 || (s[0] != '+' && s[0] != '-') || !Digits(s, 1, 2, h) || !Digits(s, 4, 2, m) ||
        h > 23 || m > 59)
        return false;
    seconds = (h * 3600 + m * 60) * (s[0] == '-' ? -1 : 1);
    return true;
}

// The leading digits of a sub-second field, as milliseconds ("5" is 500, "123456" is 123).
int SubSecondMs(const std::string& s)
{
    int ms = 0, digits = 0;
    for (char c : s) {
        if (c < '0' || c > '9' || digits == 3)
            break;
        ms = ms * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0)
        return 0;
    while (digits++ < 3)
        ms *= 10;
    return ms;
}

std::string Value(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    std::string s = it->toString();
    while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
        s.pop_back();
    return s;
}

template <typename Data, typename Key> std::string TextOf(const Data& data, const char* key)
{
    const auto it = data.findKey(Key(key));
    if (it == data.end())
        return {};
    return it->toString();
}

bool Accept(const RecordingDate& date, RecordingDate& out)
{
    if (!IsValidWallClock(date.clock))
        return false;
    out = date;
    return true;
}

// The XMP dates, in the order a photo's own XMP and a companion file are read.
bool XmpDate(const Exiv2::XmpData& xmp, RecordingDate& out)
{
    for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.xmp.CreateDate", "Xmp.photoshop.DateCreated"}) {
        RecordingDate date;
        if (ParseIsoDateTime(TextOf<Exiv2::XmpData, Exiv2::XmpKey>(xmp, key), date) && Accept(date, out))
            return true;
    }
    return false;
}

// IPTC's DateCreated with TimeCreated, whose offset IPTC always writes; a date alone is its midnight.
bool IptcDate(const Exiv2::IptcData& iptc, RecordingDate& out)
{
    const std::string day = TextOf<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.DateCreated");
    const std::string time = TextOf<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.TimeCreated");
    RecordingDate date;
    return (ParseIsoDateTime(day + 'T' + time, date) || ParseIsoDateTime(day, date)) && Accept(date, out);
}

bool ExifDate(const Exiv2::ExifData& exif, RecordingDate& out)
{
    struct Tags
    {
        const char* date;
        const char* offset;
        const char* subSeconds;
    };
    for (const Tags& tags : {Tags{"Exif.Photo.DateTimeOriginal", "Exif.Photo.OffsetTimeOriginal",
                                  "Exif.Photo.SubSecTimeOriginal"},
                             Tags{"Exif.Photo.DateTimeDigitized", "Exif.Photo.OffsetTimeDigitized",
                                  "Exif.Photo.SubSecTimeDigitized"}}) {
        RecordingDate date;
        if (!ParseDateTime(Value(exif, tags.date), date.clock))
            continue;
        date.clock.millisecond = SubSecondMs(Value(exif, tags.subSeconds));
        date.hasOffset = ParseOffset(Value(exif, tags.offset), date.offsetSeconds);
        if (Accept(date, out))
            return true;
    }
    return false;
}

// DateTimeOriginal where some writers put it: in IFD0, without offset or sub-seconds beside it.
bool ImageIfdDate(const Exiv2::ExifData& exif, RecordingDate& out)
{
    RecordingDate date;
    return ParseDateTime(Value(exif, "Exif.Image.DateTimeOriginal"), date.clock) && Accept(date, out);
}

// The TIFF block of a JPEG's EXIF segment, found by walking the segments up to the image data. Most
// photos carry their date there, and decoding just that block spares exiv2's search for the format
// and its reading of every other segment.
bool JpegExifBlock(const uchar* data, qint64 size, const uchar*& block, long& blockSize)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    qint64 pos = 2;
    for (int segments = 0; segments < 64 && pos + 4 <= size; ++segments) {
        if (data[pos] != 0xff)
            return false;
        const uchar marker = data[pos + 1];
        if (marker == 0xd9 || marker == 0xda) // end, or the image data: no EXIF before it
            return false;
        if (marker == 0xff || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            pos += marker == 0xff ? 1 : 2; // fill byte, or a marker without length
            continue;
        }
        const qint64 length = qint64(data[pos + 2]) << 8 | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return false;
        if (marker == 0xe1 && length >= 8 && std::memcmp(data + pos + 4, "Exif\0\0", 6) == 0) {
            block = data + pos + 10;
            blockSize = long(length - 8);
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

} // namespace

bool RecordingDateAvailable()
{
    return true;
}

bool ReadRecordingDate(const QByteArray& path, RecordingDate& out)
{
    InitOnce();
    // exiv2 would open the file by name and move its access time: it gets the bytes instead.
    QuietFile file(path);
    const qint64 size = file.size();
    if (!file.isOpen() || size <= 0)
        return false;
    const uchar* data = file.data();
    if (!data)
        return false;
    RecordingDate date;
    if (LooksLikeMovie(data, size))
        return ReadMovieDate(data, size, date) && Accept(date, out);
    if (LooksLikeCrw(data, size))
        return ReadCrwDate(data, size, date) && Accept(date, out);
    if (size > LONG_MAX)
        return false;
    try {
        const uchar* block = nullptr;
        long blockSize = 0;
        if (JpegExifBlock(data, size, block, blockSize)) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, block, uint32_t(blockSize));
            if (ExifDate(exif, out))
                return true;
            // Without an EXIF date the other places are looked at below, in their order.
        }
        auto image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get())
            return false;
        image->readMetadata();
        return ExifDate(image->exifData(), out) || XmpDate(image->xmpData(), out) ||
               ImageIfdDate(image->exifData(), out) || IptcDate(image->iptcData(), out);
    } catch (...) {
        // Not an image exiv2 knows, unreadable, or damaged metadata.
    }
    return false;
}

bool ReadXmpSidecarDate(const QByteArray& path, RecordingDate& out)
{
    InitOnce();
    QuietFile file(path);
    const qint64 size = file.size();
    // A companion file is a few kilobytes; anything far larger is no XMP to parse whole.
    constexpr qint64 largest = 16 * 1024 * 1024;
    if (!file.isOpen() || size <= 0 || size > largest)
        return false;
    const uchar* data = file.data();
    if (!data)
        return false;
    try {
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, std::string(reinterpret_cast<const char*>(data), size_t(size))) !=
            0)
            return false;
        return XmpDate(xmp, out);
    } catch (...) {
        // Damaged XML or values.
    }
    return false;
}

} // namespace Kronel
