/*
 * Builds small movie, raw photo, HEIC, AVI, Matroska and TIFF files as byte arrays in memory; the
 * results depend on the arguments alone and nothing is written to disk. Small helpers encode
 * integers and wrap a body in a header, so contents are joined from the inside out and an
 * enclosing length is taken from a finished body. Where a format stores positions as well as
 * lengths (TIFF, HEIC), a block is built once to measure it and again with the real offsets, which
 * works because those fields have a fixed width.
 */
#include "PhotoFixture.h"

#include <QtEndian>
#include <algorithm>

namespace {

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray be64(quint64 v)
{
    QByteArray b(8, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// The length counts its own four bytes and the type's four: an 84-byte body gives a box of 92.
// Exactly four characters are read from `type`, so a shorter name must not be passed.
QByteArray box(const char* type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray movieHeader(const MovieFixture& m)
{
    QByteArray body;
    // Version 1 widens the two times and the duration to 64 bits but not the time scale; version 0
    // keeps just the low 32 bits of headerTime. Both state 6000 units at 600 per second, ten
    // seconds.
    if (m.wideTimes)
        body = QByteArray::fromHex("01000000") + be64(m.headerTime) + be64(m.headerTime) + be32(600) +
               be64(6000);
    else
        body = QByteArray::fromHex("00000000") + be32(quint32(m.headerTime)) + be32(quint32(m.headerTime)) +
               be32(600) + be32(6000);
    // rate, volume, reserved, matrix, pre-defined, next track
    body += be32(0x00010000) + QByteArray::fromHex("0100") + QByteArray(10, '\0') + QByteArray(36, '\0') +
            QByteArray(24, '\0') + be32(2);
    return box("mvhd", body);
}

QByteArray appleMeta(const MovieFixture& m)
{
    const QByteArray other = "com.apple.quicktime.make";
    const QByteArray date = "com.apple.quicktime.creationdate";
    const QByteArray hdlr = box("hdlr", QByteArray(8, '\0') + "mdta" + QByteArray(12, '\0') + '\0');
    // Two keys, the date second, as phones list it after the maker.
    const QByteArray keys = box("keys", be32(0) + be32(2) + be32(quint32(8 + other.size())) + "mdta" + other +
                                            be32(quint32(8 + date.size())) + "mdta" + date);
    // An item's box type is not four letters but the 1-based position of its key in `keys`, so
    // box() can't make it. Item 2 must therefore stay the date, matching the order of the keys
    // above.
    auto item = [](quint32 index, const QByteArray& text) {
        const QByteArray data = box("data", be32(1) + be32(0) + text);
        return be32(quint32(8 + data.size())) + be32(index) + data;
    };
    const QByteArray ilst = box("ilst", item(1, "Apple") + item(2, m.appleDate));
    // The optional four bytes of version and flags move the first child from offset 8 to 12 of the
    // meta box, so a reader has to tell the two layouts apart.
    return box("meta", (m.fullMetaBox ? be32(0) : QByteArray()) + hdlr + keys + ilst);
}

// An EBML element: the id with its marker as written, the size in eight bytes (as muxers that write
// the size afterwards do), or all ones for unknown.
QByteArray element(quint32 id, const QByteArray& body, bool unknownSize = false)
{
    // Leading zero bytes of the id are skipped, so 0x4286 is written as the two bytes 42 86. The
    // length's first byte, 01, marks an eight-byte field and takes the place of the top byte of
    // the 64-bit size: a 3-byte body gives 01 00 00 00 00 00 00 03.
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (id >> shift || !out.isEmpty())
            out += char(id >> shift);
    out += unknownSize ? QByteArray::fromHex("01ffffffffffffff")
                       : QByteArray::fromHex("01") + be64(body.size()).mid(1);
    return out + body;
}

QByteArray riff(const char* id, const QByteArray& body)
{
    // The stored size leaves out the 8-byte header and the pad byte: a 25-byte body says 25 but is
    // followed by one zero, so that the next chunk starts at an even offset. An enclosing list
    // does count that pad, as part of its body.
    return QByteArray(id, 4) + le32(quint32(body.size())) + body +
           (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

} // namespace

QByteArray MatroskaBytes(qint64 dateUtc, const QByteArray& docType, bool unknownSegmentSize)
{
    const QByteArray header =
        element(0x1a45dfa3, element(0x4286, QByteArray(1, '\1')) + element(0x4282, docType) +
                                element(0x4287, QByteArray(1, '\4')));
    // The seek entry holds the id bytes of Info as its data, ahead of the real Info element, so a
    // plain search for those bytes would stop here first.
    const QByteArray seek = element(0x114d9b74, element(0x4dbb, element(0x53ab, be32(0x1549a966))));
    // Zero leaves the date element out altogether. A negative value, a moment before 2001, keeps
    // its two's complement bits through the cast.
    const QByteArray info =
        element(0x1549a966, element(0x2ad7b1, be32(1'000'000)) +
                                (dateUtc ? element(0x4461, be64(quint64(dateUtc))) : QByteArray()) +
                                element(0x4d80, "Kronel"));
    const QByteArray tracks = element(0x1654ae6b, element(0xae, element(0xd7, QByteArray(1, '\1'))));
    const QByteArray cluster =
        element(0x1f43b675, element(0xe7, QByteArray(1, '\0')) + QByteArray(200, '\x5a'));
    // The segment comes last, so with an unknown size it simply runs to the end of the data; the
    // elements inside it still state theirs.
    return header + element(0x18538067, seek + element(0xec, QByteArray(16, '\0')) + info + tracks + cluster,
                            unknownSegmentSize);
}

QByteArray AviBytes(const QByteArray& idit)
{
    const QByteArray mainHeader = riff("avih", QByteArray(56, '\0'));
    // A list's four-letter kind is the start of its body and so counts towards its size. IDIT
    // comes after the stream list, inside the header list.
    const QByteArray header =
        riff("LIST", "hdrl" + mainHeader + riff("LIST", "strl" + riff("strh", QByteArray(56, '\0'))) +
                         (idit.isEmpty() ? QByteArray() : riff("IDIT", idit)));
    const QByteArray movie = riff("LIST", "movi" + riff("00dc", QByteArray(200, '\x5a')));
    return riff("RIFF", "AVI " + header + movie);
}

QByteArray TiffBytes(const TiffTags& ifd0, const TiffTags& exifIfd)
{
    constexpr quint16 exifPointer = 0x8769;
    // An IFD at `at`, its values right behind it; `pointer` adds the EXIF IFD's offset as a LONG.
    auto ifd = [](TiffTags tags, quint32 at, quint32 pointer) {
        // TIFF wants entries in ascending tag order. The EXIF pointer is appended after the sorted
        // ones, so tags given for IFD0 have to be below 0x8769 when there is an EXIF IFD.
        std::sort(tags.begin(), tags.end());
        const int count = int(tags.size()) + (pointer ? 1 : 0);
        // Values start behind the count (2 bytes), the 12-byte entries and the next-IFD offset
        // (4): for one entry at offset 8 that is 8 + 2 + 12 + 4 = 26.
        quint32 valueAt = at + 2 + 12 * quint32(count) + 4;
        QByteArray entries = le16(quint16(count)), values;
        for (const auto& [tag, text] : tags) {
            const QByteArray value = text + '\0';
            entries += le16(tag) + le16(2) + le32(quint32(value.size()));
            // A value of up to four bytes, closing zero included, sits in the entry itself, so
            // "abc" fits and "abcd" does not. Longer ones go behind the IFD, padded to an even
            // length, while the entry's count leaves the pad out.
            if (value.size() <= 4) {
                entries += value.leftJustified(4, '\0');
            } else {
                entries += le32(valueAt + quint32(values.size()));
                values += value + (value.size() % 2 ? QByteArray(1, '\0') : QByteArray());
            }
        }
        if (pointer)
            entries += le16(exifPointer) + le16(4) + le32(1) + le32(pointer);
        return entries + le32(0) + values;
    };
    // A measuring pass: the pointer 1 merely makes room for the entry, as its value doesn't affect
    // the size. With one 20-byte value IFD0 takes 2 + 24 + 4 + 20 = 50 bytes, which puts the EXIF
    // IFD at 58.
    const quint32 ifd0Size = quint32(ifd(ifd0, 8, exifIfd.isEmpty() ? 0 : 1).size());
    const QByteArray first = ifd(ifd0, 8, exifIfd.isEmpty() ? 0 : 8 + ifd0Size);
    // The explicit length keeps the zero after the asterisk, where a plain literal would end at
    // three bytes.
    return QByteArray("II*\0", 4) + le32(8) + first +
           (exifIfd.isEmpty() ? QByteArray() : ifd(exifIfd, 8 + ifd0Size, 0));
}

QByteArray Cr3Bytes(const QByteArray& cmt1, const QByteArray& cmt2, bool previewCut)
{
    const QByteArray canon = QByteArray::fromHex("85c0b687820f11e08111f4ce462b6a48");
    const QByteArray uuid = box("uuid", canon + box("CNCV", "CanonCR3_001/00.09.00/00.00.00") +
                                            box("CMT1", cmt1) + box("CMT2", cmt2));
    // Default fields leave the movie header's time at 0, so a capture date can come only from the
    // CMT blocks.
    MovieFixture header;
    const QByteArray track = box("trak", box("tkhd", QByteArray(84, '\0')));
    const QByteArray xmp = box("uuid", QByteArray::fromHex("be7acfcb97a942e89c71999491e3afac") +
                                           "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
                                           "xmlns:x=\"adobe:ns:meta/\"/><?xpacket end='w'?>");
    QByteArray preview =
        box("PRVW", be32(1) + QByteArray::fromHex("0654043800010000") + QByteArray(64, '\xff'));
    // Only the inner box's length field is overwritten, before the outer uuid box is made. The
    // outer length therefore still fits the real bytes, and a reader can step over the preview to
    // mdat.
    if (previewCut)
        preview.replace(0, 4, be32(0x0005adfd));
    const QByteArray previews =
        box("uuid", QByteArray::fromHex("eaf42b5e1c984b88b9fbb7dc406e4d16") + be64(1) + preview);
    return box("ftyp", QByteArray("crx ") + be32(1) + "crx isom") +
           box("moov", uuid + movieHeader(header) + track) + xmp + previews +
           box("mdat", QByteArray(256, '\x5a'));
}

QByteArray HeifBytes(const QByteArray& tiff, bool damagedProfile, bool inIdat)
{
    auto full = [](const char* type, int version, const QByteArray& body) {
        return box(type, QByteArray(1, char(version)) + QByteArray(3, '\0') + body);
    };
    auto be16 = [](quint16 v) { return QByteArray(1, char(v >> 8)) + char(v & 0xff); };
    auto infe = [&](quint16 id, const char* type) {
        return full("infe", 2, be16(id) + be16(0) + QByteArray(type, 4) + QByteArray(1, '\0'));
    };
    const QByteArray picture(64, '\x5a');
    // The leading 6 is the distance from behind this field to the TIFF block, over "Exif" and its
    // two zeros. Offsets inside `tiff` count from the block's own start, so it can be embedded
    // unchanged.
    const QByteArray exif = be32(6) + QByteArray("Exif\0\0", 6) + tiff;
    // A profile starts with its own length; a damaged one says more than the box holds.
    QByteArray profile = be32(24) + QByteArray("kron", 4) + QByteArray(16, '\0');
    // The colr box around the profile keeps a correct length, so walking the boxes still works and
    // just the profile's own claim is wrong.
    if (damagedProfile)
        profile.replace(0, 4, be32(0x00100000));
    // The association bytes 81 and 82 are 1-based positions in ipco, colr then ispe, with the top
    // bit marking them essential. Reordering the ipco children would change what they refer to.
    const QByteArray properties =
        box("iprp",
            box("ipco", box("colr", "prof" + profile) + full("ispe", 0, be32(8) + be32(8))) +
                full("ipma", 0, be32(1) + be16(1) + QByteArray(1, '\2') + QByteArray(1, '\x81') + '\x82'));
    // Item 1 is the picture in mdat; item 2 the EXIF item, in mdat or in idat.
    auto meta = [&](quint32 pictureAt, quint32 exifAt) {
        // Version 1 of iloc adds a construction method per item, needed to say that item 2's
        // offset counts from the idat body (1) and not from the file's start (0). Hex 4400
        // declares four-byte offsets and lengths and no base offset.
        const QByteArray locations =
            inIdat ? full("iloc", 1,
                          QByteArray::fromHex("4400") + be16(2) + be16(1) + be16(0) + be16(0) + be16(1) +
                              be32(pictureAt) + be32(quint32(picture.size())) + be16(2) + be16(1) + be16(0) +
                              be16(1) + be32(exifAt) + be32(quint32(exif.size())))
                   : full("iloc", 0,
                          QByteArray::fromHex("4400") + be16(2) + be16(1) + be16(0) + be16(1) +
                              be32(pictureAt) + be32(quint32(picture.size())) + be16(2) + be16(0) + be16(1) +
                              be32(exifAt) + be32(quint32(exif.size())));
        return full("meta", 0,
                    full("hdlr", 0, be32(0) + "pict" + QByteArray(12, '\0') + '\0') +
                        full("pitm", 0, be16(1)) +
                        full("iinf", 0, be16(2) + infe(1, "hvc1") + infe(2, "Exif")) + properties +
                        locations + (inIdat ? box("idat", exif) : QByteArray()));
    };
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + "mif1heic");
    // Offsets take four bytes whatever their value, so a meta box built with zeros has the final
    // size.
    const qsizetype metaSize = meta(0, 0).size();
    // The 8 skips mdat's own header, as the offsets point at the data.
    const quint32 pictureAt = quint32(ftyp.size() + metaSize + 8);
    const quint32 exifAt = inIdat ? 0 : pictureAt + quint32(picture.size());
    return ftyp + meta(pictureAt, exifAt) + box("mdat", picture + (inIdat ? QByteArray() : exif));
}

QByteArray MovieBytes(const MovieFixture& m)
{
    QByteArray out;
    if (!m.brand.isEmpty())
        out += box("ftyp",
                   m.brand.leftJustified(4, ' ', true) + be32(0x200) + m.brand.leftJustified(4, ' ', true));
    const QByteArray mdat = box("mdat", QByteArray(256, '\x5a'));
    QByteArray meta = m.appleDate.isEmpty() ? QByteArray() : appleMeta(m);
    // A track holder gets a blank tkhd ahead of the meta, and is a second trak if `track` is set
    // too. Any other holder wraps the meta directly and needs a name of four characters, since
    // box() reads that many.
    if (!meta.isEmpty() && m.metaHolder == "trak")
        meta = box("trak", box("tkhd", QByteArray(84, '\0')) + meta);
    else if (!meta.isEmpty() && !m.metaHolder.isEmpty())
        meta = box(m.metaHolder.constData(), meta);
    QByteArray track;
    if (m.track) {
        // These headers are version 0 even when wideTimes is set, so a headerTime beyond 32 bits
        // is cut here while mvhd keeps it whole.
        const QByteArray times = be32(quint32(m.headerTime)) + be32(quint32(m.headerTime));
        const QByteArray tkhd =
            box("tkhd", QByteArray::fromHex("00000003") + times + be32(1) + QByteArray(68, '\0'));
        const QByteArray mdhd = box("mdhd", QByteArray::fromHex("00000000") + times + be32(600) + be32(6000) +
                                                QByteArray(4, '\0'));
        track = box("trak", tkhd + box("mdia", mdhd));
    }
    const QByteArray moov = box("moov", movieHeader(m) + track + meta);
    out += m.mediaFirst ? mdat + moov : moov + mdat;
    return out;
}

QByteArray CrwBytes(quint32 seconds)
{
    // Heap layout: values, then the directory (count, 10-byte entries), then the directory's offset.
    auto heap = [](const QByteArray& values, const QList<QByteArray>& entries) {
        // A heap is read from its end: the last four bytes give the directory's offset, counted
        // from the heap's start, which equals the length of the values.
        QByteArray h = values + le16(quint16(entries.size()));
        for (const QByteArray& e : entries)
            h += e;
        return h + le32(quint32(values.size()));
    };
    auto entry = [](quint16 tag, quint32 size, quint32 offset) {
        return le16(tag) + le32(size) + le32(offset);
    };
    // TimeStamp: seconds, zone code, zone information.
    const QByteArray stamp = le32(seconds) + le32(0) + le32(0);
    // The 12-byte stamp makes a heap of 12 + 2 + 10 + 4 = 28 bytes, which is in turn the single
    // value of the root heap.
    const QByteArray props = heap(stamp, {entry(0x180e, quint32(stamp.size()), 0)});
    const QByteArray root = heap(props, {entry(0x300a, quint32(props.size()), 0)});
    // The root heap starts at 26, the header's length (2 + 4 + 8 + 4 + 8), and has to end the
    // file, because its directory is found from the last four bytes.
    return QByteArray("II") + le32(26) + "HEAPCCDR" + le32(0x00010002) + QByteArray(8, '\0') + root;
}
