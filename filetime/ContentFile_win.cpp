#include "filetime/ContentFile.h"
#include "filetime/NativePath.h"

#include <windows.h>

namespace Kronel {

struct ContentFile::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
};

ContentFile::ContentFile(const QByteArray& path) : m_handle(new Handle)
{
    const std::wstring name = PathText(path).toStdWString();
    m_handle->file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ContentFile::~ContentFile()
{
    if (m_handle->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle->file);
    delete m_handle;
}

bool ContentFile::isOpen() const
{
    return m_handle->file != INVALID_HANDLE_VALUE;
}

qint64 ContentFile::size() const
{
    LARGE_INTEGER size;
    return isOpen() && GetFileSizeEx(m_handle->file, &size) ? qint64(size.QuadPart) : -1;
}

namespace {

OVERLAPPED At(qint64 offset)
{
    OVERLAPPED o = {};
    o.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

} // namespace

bool ContentFile::readAt(qint64 offset, QByteArray& bytes)
{
    OVERLAPPED o = At(offset);
    DWORD got = 0;
    return isOpen() && ReadFile(m_handle->file, bytes.data(), DWORD(bytes.size()), &got, &o) &&
           got == DWORD(bytes.size());
}

bool ContentFile::writeAt(qint64 offset, const QByteArray& bytes)
{
    OVERLAPPED o = At(offset);
    DWORD put = 0;
    return isOpen() && WriteFile(m_handle->file, bytes.constData(), DWORD(bytes.size()), &put, &o) &&
           put == DWORD(bytes.size());
}

bool ContentFile::sync()
{
    return isOpen() && FlushFileBuffers(m_handle->file);
}

} // namespace Kronel
