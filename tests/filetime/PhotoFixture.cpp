#include "PhotoFixture.h"

#include <QtEndian>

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

QByteArray box(const char* type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray movieHeader(const MovieFixture& m)
{
    QByteArray body;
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
    auto item = [](quint32 index, const QByteArray& text) {
        const QByteArray data = box("data", be32(1) + be32(0) + text);
        return be32(quint32(8 + data.size())) + be32(index) + data;
    };
    const QByteArray ilst = box("ilst", item(1, "Apple") + item(2, m.appleDate));
    return box("meta", (m.fullMetaBox ? be32(0) : QByteArray()) + hdlr + keys + ilst);
}

} // namespace

QByteArray MovieBytes(const MovieFixture& m)
{
    QByteArray out;
    if (!m.brand.isEmpty())
        out += box("ftyp",
                   m.brand.leftJustified(4, ' ', true) + be32(0x200) + m.brand.leftJustified(4, ' ', true));
    const QByteArray mdat = box("mdat", QByteArray(256, '\x5a'));
    QByteArray meta = m.appleDate.isEmpty() ? QByteArray() : appleMeta(m);
    if (!meta.isEmpty() && m.metaHolder == "trak")
        meta = box("trak", box("tkhd", QByteArray(84, '\0')) + meta);
    else if (!meta.isEmpty() && !m.metaHolder.isEmpty())
        meta = box(m.metaHolder.constData(), meta);
    const QByteArray moov = box("moov", movieHeader(m) + meta);
    out += m.mediaFirst ? mdat + moov : moov + mdat;
    return out;
}

QByteArray CrwBytes(quint32 seconds)
{
    // Heap layout: values, then the directory (count, 10-byte entries), then the directory's offset.
    auto heap = [](const QByteArray& values, const QList<QByteArray>& entries) {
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
    const QByteArray props = heap(stamp, {entry(0x180e, quint32(stamp.size()), 0)});
    const QByteArray root = heap(props, {entry(0x300a, quint32(props.size()), 0)});
    return QByteArray("II") + le32(26) + "HEAPCCDR" + le32(0x00010002) + QByteArray(8, '\0') + root;
}
