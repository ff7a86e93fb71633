/*
 * Appends to a file through a Win32 handle kept in m_handle, where -1 means closed. Create has to
 * succeed before Append, Flush or Truncate, which use the handle without checking it. Append and
 * Truncate share the handle's file position, and a failed call leaves the system's reason in
 * m_error.
 */
#include "journal/DurableFile.h"
#include "journal/SystemError.h"

#include <QDir>
#include <windows.h>

namespace Kronel {

namespace {

HANDLE AsHandle(qintptr h)
{
    return reinterpret_cast<HANDLE>(h);
}

} // namespace

DurableFile::~DurableFile()
{
    Close();
}

bool DurableFile::Create(const QString& path)
{
    Close();
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // NTFS makes the new name durable together with the data on FlushFileBuffers. Others may only
    // read while it is open: no one writes or removes the journal of a run that goes on.
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_error = LastSystemErrorText();
        return false;
    }
    m_handle = reinterpret_cast<qintptr>(h);
    return true;
}

bool DurableFile::Append(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = DWORD(qMin<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(AsHandle(m_handle), data, chunk, &written, nullptr)) {
            m_error = LastSystemErrorText();
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool DurableFile::Flush()
{
    if (!FlushFileBuffers(AsHandle(m_handle))) {
        m_error = LastSystemErrorText();
        return false;
    }
    return true;
}

bool DurableFile::Truncate(qint64 size)
{
    LARGE_INTEGER at;
    at.QuadPart = size;
    // SetEndOfFile cuts at the file position, hence the move first; the next Append then continues
    // at size.
    if (!SetFilePointerEx(AsHandle(m_handle), at, nullptr, FILE_BEGIN) || !SetEndOfFile(AsHandle(m_handle))) {
        m_error = LastSystemErrorText();
        return false;
    }
    return true;
}

void DurableFile::Close()
{
    if (m_handle != -1)
        CloseHandle(AsHandle(m_handle));
    // Makes a second Close, such as the destructor's, do nothing.
    m_handle = -1;
}

bool DurableFile::IsOpen() const
{
    return m_handle != -1;
}

} // namespace Kronel
