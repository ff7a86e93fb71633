#include "filetime/QuietRead.h"

#include <QString>
#include <string>
#include <windows.h>

namespace Kronel {

struct QuietFile::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const uchar* view = nullptr;
    qint64 size = 0;
    ::FILETIME access = {};
    bool putBack = false; // the handle may write the access time found at opening
};

QuietFile::QuietFile(const QByteArray& path) : m_handle(new Handle)
{
    if (path.isEmpty())
        return;
    const std::wstring wide = QString::fromUtf8(path).toStdWString();
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    Handle& h = *m_handle;
    // With the right to write attributes the handle can be told to leave the access time alone;
    // without it the file is read all the same.
    h.file = CreateFileW(wide.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h.file != INVALID_HANDLE_VALUE) {
        ::FILETIME keep;
        keep.dwLowDateTime = 0xFFFFFFFF;
        keep.dwHighDateTime = 0xFFFFFFFF;
        SetFileTime(h.file, nullptr, &keep, nullptr);
        // Wine does not honour that on the host's file system: the time found is put back on closing.
        h.putBack = GetFileTime(h.file, nullptr, &h.access, nullptr);
    } else {
        h.file = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    if (h.file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size;
    if (GetFileType(h.file) != FILE_TYPE_DISK || !GetFileSizeEx(h.file, &size)) {
        CloseHandle(h.file);
        h.file = INVALID_HANDLE_VALUE;
        return;
    }
    h.size = qint64(size.QuadPart);
}

QuietFile::~QuietFile()
{
    Handle& h = *m_handle;
    if (h.view)
        UnmapViewOfFile(h.view);
    if (h.mapping)
        CloseHandle(h.mapping);
    if (h.file != INVALID_HANDLE_VALUE) {
        ::FILETIME now;
        if (h.putBack && GetFileTime(h.file, nullptr, &now, nullptr) && CompareFileTime(&now, &h.access) != 0)
            SetFileTime(h.file, nullptr, &h.access, nullptr);
        CloseHandle(h.file);
    }
    delete m_handle;
}

bool QuietFile::isOpen() const
{
    return m_handle->file != INVALID_HANDLE_VALUE;
}

qint64 QuietFile::size() const
{
    return m_handle->size;
}

const uchar* QuietFile::data()
{
    Handle& h = *m_handle;
    if (!h.view && h.file != INVALID_HANDLE_VALUE && h.size > 0) {
        if (!h.mapping)
            h.mapping = CreateFileMappingW(h.file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (h.mapping)
            h.view = static_cast<const uchar*>(MapViewOfFile(h.mapping, FILE_MAP_READ, 0, 0, 0));
    }
    return h.view;
}

} // namespace Kronel
