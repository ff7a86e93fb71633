#include "filetime/QuietRead.h"
#include "filetime/RecordingDate.h"
#include "filetime/TakeSource.h"
#include "filetime/exif/DirectDate.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string>
#include <vector>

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

std::string Value(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const auto it = exif.findKey(key);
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

// The next JPEG segment with this marker whose body starts with the signature, found by walking the
// segments up to the image data; `pos` is where the walk goes on, 0 at the start.
bool JpegSegment(const uchar* data, qint64 size, uchar wanted, const char* signature, qint64 signatureSize,
                 qint64& pos, const uchar*& body, long& bodySize)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    if (pos == 0)
        pos = 2;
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
        const qint64 start = pos;
        pos += 2 + length;
        if (marker == wanted && length - 2 >= signatureSize &&
            std::memcmp(data + start + 4, signature, size_t(signatureSize)) == 0) {
            body = data + start + 4 + signatureSize;
            bodySize = long(length - 2 - signatureSize);
            return true;
        }
    }
    return false;
}

// The TIFF block of a JPEG's EXIF segment. Most photos carry their date there, and decoding just that
// block spares exiv2's search for the format and its reading of every other segment.
bool JpegExifBlock(const uchar* data, qint64 size, const uchar*& block, long& blockSize)
{
    qint64 pos = 0;
    return JpegSegment(data, size, 0xe1, "Exif\0\0", 6, pos, block, blockSize);
}

bool Accept(const RecordingDate& date, RecordingDate& out)
{
    if (!IsValidWallClock(date.clock))
        return false;
    out = date;
    return true;
}

// The places after EXIF, looked at in their order: the first value with a time of day counts, and a
// date alone only where no place has a time. A day's midnight would be no better than a guess.
class Candidates
{
  public:
    void offer(const RecordingDate& date, bool withTime)
    {
        if (m_withTime || (m_found && !withTime) || !IsValidWallClock(date.clock))
            return;
        m_date = date;
        m_found = true;
        m_withTime = withTime;
    }
    bool withTime() const { return m_withTime; }
    bool take(RecordingDate& out) const
    {
        if (m_found)
            out = m_date;
        return m_found;
    }

  private:
    RecordingDate m_date;
    bool m_found = false;
    bool m_withTime = false;
};

// ISO text that ParseIsoDateTime read: a time follows the date's ten characters.
bool HasTimeOfDay(const std::string& iso)
{
    return iso.size() > 10 && iso[10] == 'T';
}

// darktable writes XMP dates in EXIF's form, "2021:08:19 18:48:53": the same value in ISO's.
std::string IsoForm(std::string s)
{
    if (s.size() >= 10 && s[4] == ':' && s[7] == ':') {
        s[4] = s[7] = '-';
        if (s.size() > 10 && s[10] == ' ')
            s[10] = 'T';
    }
    return s;
}

// The XMP dates, in the order a photo's own XMP and a companion file are read.
void XmpDate(const Exiv2::XmpData& xmp, Candidates& found)
{
    for (const char* key : {"Xmp.exif.DateTimeOriginal", "Xmp.xmp.CreateDate", "Xmp.photoshop.DateCreated"}) {
        const std::string text = IsoForm(TextOf<Exiv2::XmpData, Exiv2::XmpKey>(xmp, key));
        RecordingDate date;
        if (ParseIsoDateTime(text, date))
            found.offer(date, HasTimeOfDay(text));
    }
}

// Whether IPTC's TimeCreated, as the file stores it ("HHMMSS" or "HHMMSS±HHMM"), carries its zone.
// exiv2 shows a time without one as "+00:00", the same as a time in UTC. The datasets are walked up to
// the end of the block, each length checked against what is left.
bool IptcTimeHasZone(const uchar* p, qint64 size)
{
    while (size >= 5 && p[0] == 0x1c) {
        qint64 length = qint64(p[3]) << 8 | p[4];
        qint64 header = 5;
        if (length & 0x8000) { // extended: the next (length & 0x7fff) bytes hold the length
            const qint64 bytes = length & 0x7fff;
            if (bytes > 4 || size < 5 + bytes)
                return false;
            length = 0;
            for (qint64 i = 0; i < bytes; ++i)
                length = length << 8 | p[5 + i];
            header += bytes;
        }
        if (length > size - header)
            return false;
        if (p[1] == 2 && p[2] == 60)
            return length == 11;
        p += header + length;
        size -= header + length;
    }
    return false;
}

// The IPTC block as the file stores it: in a TIFF's IFD0, or in a JPEG's Photoshop segments.
bool IptcZoneStored(const uchar* data, qint64 size, const Exiv2::ExifData& exif)
{
    const auto naa = exif.findKey(Exiv2::ExifKey("Exif.Image.IPTCNAA"));
    if (naa != exif.end()) {
        std::vector<Exiv2::byte> block(size_t(naa->size()));
        naa->copy(block.data(), Exiv2::bigEndian);
        return IptcTimeHasZone(block.data(), qint64(block.size()));
    }
    qint64 pos = 0;
    const uchar* segment = nullptr;
    long segmentSize = 0;
    while (JpegSegment(data, size, 0xed, "Photoshop 3.0", 14, pos, segment, segmentSize)) {
        const Exiv2::byte* record = nullptr;
        uint32_t header = 0, length = 0;
        if (Exiv2::Photoshop::locateIptcIrb(segment, segmentSize, &record, &header, &length) == 0 &&
            record + header + length <= segment + segmentSize)
            return IptcTimeHasZone(record + header, length);
    }
    return false;
}

// IPTC's DateCreated with TimeCreated and the zone the file stores with it; a date alone is only a day.
void IptcDate(const uchar* data, qint64 size, const Exiv2::Image& image, Candidates& found)
{
    const Exiv2::IptcData& iptc = image.iptcData();
    const std::string day = TextOf<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.DateCreated");
    const std::string time = TextOf<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.TimeCreated");
    RecordingDate date;
    if (!time.empty() && ParseIsoDateTime(day + 'T' + time, date)) {
        if (date.hasOffset && date.offsetSeconds == 0 && !IptcZoneStored(data, size, image.exifData()))
            date.hasOffset = false;
        found.offer(date, true);
    } else if (ParseIsoDateTime(day, date)) {
        found.offer(date, false);
    }
}

// The EXIF IFD's dates; `group` is "Photo", or "Image" where a file keeps those tags in IFD0 of a
// block of their own (CR3).
bool ExifDate(const Exiv2::ExifData& exif, RecordingDate& out, const std::string& group = "Photo")
{
    struct Tags
    {
        quint16 date, offset, subSeconds;
    };
    // DateTimeOriginal, OffsetTimeOriginal, SubSecTimeOriginal; then the same for DateTimeDigitized.
    for (const Tags& tags : {Tags{0x9003, 0x9011, 0x9291}, Tags{0x9004, 0x9012, 0x9292}}) {
        RecordingDate date;
        if (!ParseDateTime(Value(exif, Exiv2::ExifKey(tags.date, group)), date.clock))
            continue;
        date.clock.millisecond = SubSecondMs(Value(exif, Exiv2::ExifKey(tags.subSeconds, group)));
        date.hasOffset = ParseOffset(Value(exif, Exiv2::ExifKey(tags.offset, group)), date.offsetSeconds);
        if (Accept(date, out))
            return true;
    }
    return false;
}

// DateTimeOriginal where some writers put it: in IFD0, without offset or sub-seconds beside it.
void ImageIfdDate(const Exiv2::ExifData& exif, Candidates& found)
{
    RecordingDate date;
    if (ParseDateTime(Value(exif, Exiv2::ExifKey("Exif.Image.DateTimeOriginal")), date.clock))
        found.offer(date, true);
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
    if (LooksLikeMatroska(data, size))
        return ReadMatroskaDate(data, size, date) && Accept(date, out);
    if (LooksLikeAvi(data, size))
        return ReadAviDate(data, size, date) && Accept(date, out);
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
        // HEIC and CR3 keep their EXIF block in boxes; a CR3 keeps the EXIF tags in IFD0 of its own.
        const uchar* tiff = nullptr;
        qint64 tiffSize = 0;
        const char* group = HeifExifBlock(data, size, tiff, tiffSize)  ? "Photo"
                            : Cr3ExifBlock(data, size, tiff, tiffSize) ? "Image"
                                                                       : nullptr;
        if (group && tiffSize <= qint64(UINT32_MAX)) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, tiff, uint32_t(tiffSize));
            if (ExifDate(exif, out, group))
                return true;
        }
        auto image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get())
            return false;
        image->readMetadata();
        if (ExifDate(image->exifData(), out))
            return true;
        Candidates found;
        XmpDate(image->xmpData(), found);
        ImageIfdDate(image->exifData(), found);
        if (!found.withTime())
            IptcDate(data, size, *image, found);
        return found.take(out);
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
        Candidates found;
        XmpDate(xmp, found);
        return found.take(out);
    } catch (...) {
        // Damaged XML or values.
    }
    return false;
}

} // namespace Kronel
