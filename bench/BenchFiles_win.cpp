/*
 * Makes files and folders with given stamps and lists a folder's plain files through the Win32
 * wide-character calls. Paths come in as UTF-8 and are widened for each call; stamps are turned
 * into FILETIMEs and written through an open handle, which is closed before the function returns.
 */
#include "bench/BenchFiles.h"

#include <QString>
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

constexpr qint64 EpochTicks = 11'644'473'600LL * 10'000'000LL;

std::wstring Wide(const QByteArray& path)
{
    return QString::fromUtf8(path).toStdWString();
}

::FILETIME To(BenchStamp s)
{
    // FILETIME counts steps of 100 ns from 1601, so 1 s and 250 ns become 10,000,000 + 2 +
    // EpochTicks; what is left below 100 ns is dropped.
    const quint64 ticks = quint64(s.sec * 10'000'000 + s.nsec / 100 + EpochTicks);
    return ::FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

bool SetStamps(HANDLE h, BenchStamp access, BenchStamp write)
{
    const ::FILETIME a = To(access), w = To(write);
    // The null leaves the creation time as it is.
    return SetFileTime(h, nullptr, &a, &w);
}

} // namespace

bool MakeBenchFile(const QByteArray& path, qint64 size, BenchStamp access, BenchStamp write)
{
    const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s: error %lu\n", path.constData(), GetLastError());
        return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    if (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
        std::fprintf(stderr, "%s: can't size it (error %lu)\n", path.constData(), GetLastError());
    // Only after the sizing, because a change of length counts as a write.
    const bool ok = SetStamps(h, access, write);
    CloseHandle(h);
    return ok;
}

bool MakeBenchFolder(const QByteArray& path, BenchStamp access, BenchStamp write)
{
    CreateDirectoryW(Wide(path).c_str(), nullptr);
    // Windows opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. This open also decides the
    // result: a folder that already existed is stamped like a new one.
    const HANDLE h = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = SetStamps(h, access, write);
    CloseHandle(h);
    return ok;
}

QList<QByteArray> RegularFilesIn(const QByteArray& dir)
{
    QList<QByteArray> paths;
    WIN32_FIND_DATAW d;
    // The star is appended directly, so dir must end in a separator.
    const HANDLE find = FindFirstFileW(Wide(dir + '*').c_str(), &d);
    if (find == INVALID_HANDLE_VALUE)
        return paths;
    do {
        if (!(d.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            paths.append(dir + QString::fromWCharArray(d.cFileName).toUtf8());
    } while (FindNextFileW(find, &d));
    FindClose(find);
    return paths;
}
