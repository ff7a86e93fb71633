/*
 * Turns a text into a byte key at construction, shared by copies, and compares keys byte by byte.
 * The bytes come from LCMapStringEx under the collator's locale and options; for the C locale, or
 * when that call fails, they are the text's code units. Keys are only comparable when made with
 * the same collator settings.
 */
#include "filelist/CollationKey.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <string>
#include <windows.h>

namespace Kronel {

struct CollationKey::Data
{
    QByteArray bytes;
};

namespace {

// The code units in big-endian order: compared as bytes they order as the text's code units.
QByteArray CodeUnits(const QString& text)
{
    // U+00E4 becomes 00 E4 and U+0101 becomes 01 01; low byte first, E4 00 would sort after 01 01.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        bytes[2 * i] = char(text.at(i).unicode() >> 8);
        bytes[2 * i + 1] = char(text.at(i).unicode() & 0xFF);
    }
    return bytes;
}

QByteArray SortKeyBytes(const QCollator& collator, const QString& text)
{
    if (collator.locale().language() == QLocale::C)
        return CodeUnits(collator.caseSensitivity() == Qt::CaseInsensitive ? text.toCaseFolded() : text);
    DWORD flags = LCMAP_SORTKEY;
    if (collator.caseSensitivity() == Qt::CaseInsensitive)
        flags |= NORM_IGNORECASE;
    if (collator.numericMode())
        flags |= SORT_DIGITSASNUMBERS;
    if (collator.ignorePunctuation())
        flags |= NORM_IGNORESYMBOLS;
    // Qt writes "de_DE", Windows expects "de-DE".
    const std::wstring locale = collator.locale().name().replace(u'_', u'-').toStdWString();
    const auto source = reinterpret_cast<const wchar_t*>(text.utf16());
    // For LCMAP_SORTKEY the destination is bytes and its size counts bytes.
    const int size =
        LCMapStringEx(locale.c_str(), flags, source, int(text.size()), nullptr, 0, nullptr, nullptr, 0);
    QByteArray bytes(size, Qt::Uninitialized);
    // An empty text ends up here too, as the call takes no zero length: its key is empty and sorts
    // first.
    if (size <= 0 ||
        LCMapStringEx(locale.c_str(), flags, source, int(text.size()),
                      reinterpret_cast<wchar_t*>(bytes.data()), size, nullptr, nullptr, 0) != size)
        return CodeUnits(text);
    return bytes;
}

} // namespace

CollationKey::CollationKey(const QCollator& collator, const QString& text)
    : d(std::make_shared<const Data>(Data{SortKeyBytes(collator, text)}))
{
}

int CollationKey::compare(const CollationKey& other) const
{
    const QByteArray& a = d->bytes;
    const QByteArray& b = other.d->bytes;
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return c;
    // Equal up to the shorter length: the key that is a prefix of the other comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace Kronel
