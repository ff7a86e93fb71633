#pragma once
// Tiny images with EXIF, XMP and IPTC tags, movies and CRW files, made by the test itself.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// key ("Exif.Photo.DateTimeOriginal", "Xmp.xmp.CreateDate", "Iptc.Application2.DateCreated"), value;
// an IPTC value "raw:165100" is stored as exactly those bytes, as exiv2 itself would never write it
using ExifTags = QList<std::pair<QByteArray, QByteArray>>;

// A small picture in the format of the path's suffix (jpg or png) carrying the tags; false where
// this build can't make one (no exiv2).
bool WritePhoto(const QString& path, const ExifTags& tags);

// A movie as cameras and phones write it: ftyp, moov with the movie header and, where given, Apple's
// creation-date key, and a little media data.
struct MovieFixture
{
    QByteArray brand = "isom"; // ftyp's major brand; empty: no ftyp, as older QuickTime files
    quint64 headerTime = 0;    // mvhd creation time, seconds since 1904; 0 is unset
    bool wideTimes = false;    // mvhd version 1, with 64-bit times
    QByteArray appleDate;      // com.apple.quicktime.creationdate; empty for none
    bool fullMetaBox = false;  // meta with version and flags, as ISO writes it; else as QuickTime
    bool mediaFirst = false;   // mdat before moov, as a camera writing while it records
    QByteArray metaHolder;     // the box holding the key's meta inside moov: "udta", "trak"; empty for moov
    bool track = false;        // a track whose tkhd and mdhd carry headerTime too
};
QByteArray MovieBytes(const MovieFixture& movie);

// A Canon CRW (CIFF, little-endian): the capture time record (seconds, the camera's clock as if UTC)
// in the image properties heap.
QByteArray CrwBytes(quint32 seconds);

// A Matroska (or, with docType "webm", WebM) file: EBML header, then a segment with seek head, Info with
// DateUTC (nanoseconds since 2001, UTC; 0: none written), tracks and a cluster.
QByteArray MatroskaBytes(qint64 dateUtc, const QByteArray& docType = "matroska",
                         bool unknownSegmentSize = false);

// An AVI file: RIFF, the header list with the main header and, where given, the IDIT chunk's text,
// and the media list.
QByteArray AviBytes(const QByteArray& idit);

// TIFF tag number, ASCII value (written with its closing zero)
using TiffTags = QList<std::pair<quint16, QByteArray>>;

// A little-endian TIFF block as EXIF keeps it: IFD0 with these tags and, where given, an EXIF IFD
// that IFD0 points to.
QByteArray TiffBytes(const TiffTags& ifd0, const TiffTags& exifIfd = {});

// A Canon CR3 as the cameras write it: ftyp "crx ", moov with Canon's uuid box holding CMT1 (IFD0) and
// CMT2 (the EXIF tags, as the IFD0 of a TIFF block of its own), then the movie header and a track; an
// XMP uuid box, the preview's uuid box and the media data follow. `previewCut`: the preview box says it
// is longer than the file, as tools that shrink raw files leave it.
QByteArray Cr3Bytes(const QByteArray& cmt1, const QByteArray& cmt2, bool previewCut = false);

// A HEIC picture: ftyp, meta with the item list (a picture and an EXIF item holding the TIFF block), the
// items' properties, among them a colour profile (`damagedProfile`: one whose length field is wrong),
// and their locations: in the media data, or (`inIdat`) in the meta box's idat.
QByteArray HeifBytes(const QByteArray& tiff, bool damagedProfile = false, bool inIdat = false);
