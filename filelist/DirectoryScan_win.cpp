#include "filelist/DirectoryScan.h"
#include "filelist/HiddenEntries.h"
#include "filetime/FileStamps.h"

#include <QString>
#include <windows.h>

namespace Kronel {

namespace {

FILETIME fromWin(const ::FILETIME& ft)
{
    FILETIME r;
    r.ticks = (quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return r;
}

// As ReadFileStamps has it: a stamp from the year 10000 on has no date to show and is missing.
bool shown(const ::FILETIME& ft, FILETIME& out)
{
    return StampToFileTime(FileTimeToStamp(fromWin(ft)), out);
}

} // namespace

struct DirectoryScan::Handle
{
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data = {};
    bool pending = false; // FindFirstFileExW already delivered the first entry
    QByteArray name;
    QByteArray folder; // with its trailing delimiter, to reach a link's target
};

DirectoryScan::DirectoryScan(const QByteArray& folder) : m_handle(new Handle)
{
    if (folder.isEmpty())
        return;
    QString pattern = QString::fromUtf8(folder);
    if (!pattern.endsWith(u'\\') && !pattern.endsWith(u'/'))
        pattern += u'\\';
    m_handle->folder = pattern.toUtf8();
    pattern += u'*';
    m_handle->find =
        ::FindFirstFileExW(reinterpret_cast<LPCWSTR>(pattern.utf16()), FindExInfoBasic, &m_handle->data,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    m_handle->pending = m_handle->find != INVALID_HANDLE_VALUE;
}

DirectoryScan::~DirectoryScan()
{
    if (m_handle->find != INVALID_HANDLE_VALUE)
        ::FindClose(m_handle->find);
    delete m_handle;
}

// A folder's listing tells nothing of its length beforehand.
DirectoryScan::Room DirectoryScan::roomAtMost() const
{
    return {};
}

bool DirectoryScan::isOpen() const
{
    return m_handle->find != INVALID_HANDLE_VALUE;
}

bool DirectoryScan::next()
{
    if (m_handle->find == INVALID_HANDLE_VALUE)
        return false;
    for (;;) {
        if (m_handle->pending)
            m_handle->pending = false;
        else if (!::FindNextFileW(m_handle->find, &m_handle->data))
            return false;
        const wchar_t* n = m_handle->data.cFileName;
        if (n[0] == L'.' && (n[1] == L'\0' || (n[1] == L'.' && n[2] == L'\0')))
            continue;
        m_handle->name = QString::fromWCharArray(n).toUtf8();
        return true;
    }
}

QByteArrayView DirectoryScan::name() const
{
    return m_handle->name;
}

bool DirectoryScan::isHidden() const
{
    return IsHiddenEntry(m_handle->data.dwFileAttributes);
}

bool DirectoryScan::isDirectoryHint() const
{
    return (m_handle->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DirectoryScan::isLink() const
{
    const WIN32_FIND_DATAW& d = m_handle->data;
    // Other reparse points (cloud placeholders, deduplicated files) are the entries themselves.
    return (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (d.dwReserved0 == IO_REPARSE_TAG_SYMLINK || d.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

bool DirectoryScan::kindFromListing() const
{
    return true;
}

// FindFirstFileExW brings the stamps with every name.
bool DirectoryScan::stampsFromListing() const
{
    return true;
}

bool DirectoryScan::readStamps(FileStamps& out) const
{
    const WIN32_FIND_DATAW& d = m_handle->data;
    // The listing holds a link's own stamps; a change goes to its target, so the list shows those.
    if (isLink()) {
        if (ReadFileStamps(m_handle->folder + m_handle->name, out))
            return true;
        out.isDirectory = false; // dangling: its own stamps below, no folder to enter
    }
    out.hasCreation = shown(d.ftCreationTime, out.creation);
    out.hasLastAccess = shown(d.ftLastAccessTime, out.lastAccess);
    out.hasLastWrite = shown(d.ftLastWriteTime, out.lastWrite);
    if (!isLink())
        out.isDirectory = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.size = qint64((quint64(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
    return true;
}

} // namespace Kronel
