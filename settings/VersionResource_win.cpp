/*
 * Loads the version resource of the running program's own file into a VersionResource. The file
 * name leads to the raw resource bytes, from which the version API supplies the fixed numbers and
 * the translations. The string tables come from walking the same bytes as nested blocks, where
 * ReadBlock checks each block against the end of its parent. Without a file name, a resource or
 * its fixed part there is no result; missing translations or tables merely leave their lists
 * empty.
 */
#include "settings/VersionResource.h"

#include <cstring>
#include <vector>
#include <windows.h>

namespace Kronel {

namespace {

// One node of the version resource tree: a header of three words, a zero-terminated UTF-16 key, the value
// and the children, each part starting on a four-byte boundary of the resource.
struct VersionBlock
{
    QString Key;
    // This and the other positions are byte offsets from the start of the whole resource, not of
    // the block, so that alignment comes out right at any depth.
    qsizetype Value = 0;
    qsizetype ValueSize = 0;
    qsizetype Children = 0;
    qsizetype End = 0;
};

qsizetype AlignFour(qsizetype Offset)
{
    // Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
    return (Offset + 3) & ~qsizetype(3);
}

quint16 WordAt(const BYTE* Data, qsizetype Offset)
{
    quint16 word;
    std::memcpy(&word, Data + Offset, sizeof word);
    return word;
}

// Reads the block at Offset and fails if it does not fit before Limit. The walking loops rely on
// that failure to stop at the end of the parent.
bool ReadBlock(const BYTE* Data, qsizetype Offset, qsizetype Limit, VersionBlock& Block)
{
    if (Offset + 6 > Limit)
        return false;
    const quint16 length = WordAt(Data, Offset);
    const quint16 valueLength = WordAt(Data, Offset + 2);
    const quint16 type = WordAt(Data, Offset + 4);
    // A length covers at least its own header, so each accepted block moves the caller's loop
    // forward; a zero length, as in padding, ends it.
    if (length < 6 || Offset + length > Limit)
        return false;
    Block.End = Offset + length;
    Block.Key.clear();
    qsizetype pos = Offset + 6;
    for (;;) {
        // The key's terminating zero must lie within the block too.
        if (pos + 2 > Block.End)
            return false;
        const char16_t c = WordAt(Data, pos);
        pos += 2;
        if (c == 0)
            break;
        Block.Key += QChar(c);
    }
    Block.Value = AlignFour(pos);
    // Text values count their length in characters, binary ones in bytes.
    const qsizetype valueBytes = type == 1 ? qsizetype(valueLength) * 2 : valueLength;
    // A stated length reaching past the block is cut at its end, so TextAt stays within the block.
    Block.ValueSize = qBound(qsizetype(0), valueBytes, Block.End - Block.Value);
    Block.Children = AlignFour(Block.Value + Block.ValueSize);
    return true;
}

QString TextAt(const BYTE* Data, const VersionBlock& Block)
{
    QString text;
    // Stops at the first zero or at the end of the value, so text without a terminator is read as
    // well.
    for (qsizetype pos = Block.Value; pos + 2 <= Block.Value + Block.ValueSize; pos += 2) {
        const char16_t c = WordAt(Data, pos);
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}

QList<VersionStringTable> ReadStringTables(const BYTE* Data, qsizetype Size)
{
    QList<VersionStringTable> tables;
    VersionBlock root;
    if (!ReadBlock(Data, 0, Size, root))
        return tables;
    VersionBlock info;
    // The next sibling starts on the first four-byte boundary after this block's End; other
    // children, such as VarFileInfo, are stepped over.
    for (qsizetype at = root.Children; ReadBlock(Data, at, root.End, info); at = AlignFour(info.End)) {
        if (info.Key != u"StringFileInfo")
            continue;
        VersionBlock tableBlock;
        for (qsizetype t = info.Children; ReadBlock(Data, t, info.End, tableBlock);
             t = AlignFour(tableBlock.End)) {
            VersionStringTable table;
            table.Name = tableBlock.Key;
            VersionBlock entry;
            for (qsizetype e = tableBlock.Children; ReadBlock(Data, e, tableBlock.End, entry);
                 e = AlignFour(entry.End))
                table.Entries.append({entry.Key, TextAt(Data, entry)});
            tables.append(table);
        }
    }
    return tables;
}

std::wstring ProgramFileName()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        // A truncated name returns the full buffer size, so only a smaller length proves the name
        // complete.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        // Doubling from 260 reaches 33280, beyond the longest path Windows allows; if even that is
        // too small, the search gives up.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::optional<VersionResource> LoadProgramVersionResource()
{
    const std::wstring fileName = ProgramFileName();
    if (fileName.empty())
        return std::nullopt;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(fileName.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(fileName.c_str(), 0, size, data.data()))
        return std::nullopt;

    VersionResource resource;
    void* value = nullptr;
    UINT valueSize = 0;
    // The pointer returned leads into data, so the fields must be copied out while data lives.
    if (!VerQueryValueW(data.data(), L"\\", &value, &valueSize) || valueSize < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    resource.FileVersionMS = fixed->dwFileVersionMS;
    resource.FileVersionLS = fixed->dwFileVersionLS;

    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &valueSize)) {
        const auto* words = static_cast<const WORD*>(value);
        // valueSize counts bytes: 8 bytes are four words and so two translations; an odd word at
        // the end is left out.
        for (UINT i = 0; i + 1 < valueSize / sizeof(WORD); i += 2)
            resource.Translations.append({words[i], words[i + 1]});
    }

    // The version API can only look up a table by name; walking the block keeps the table order.
    resource.StringTables = ReadStringTables(data.data(), qsizetype(size));
    return resource;
}

} // namespace Kronel
