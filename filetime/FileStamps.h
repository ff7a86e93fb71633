#pragma once
// Platform layer: reading and writing the three stamps of one entry.
// FileStamps_unix.cpp (statx, utimensat, ntfs-3g / CIFS xattrs) and FileStamps_win.cpp.

#include "filetime/DateTime.h"

#include <QByteArray>

namespace Kronel {

struct FileStamps
{
    FILETIME creation;
    FILETIME lastAccess;
    FILETIME lastWrite;
    bool hasCreation = false; // the file system reported a birth time
    bool isDirectory = false;
    qint64 size = 0;
};

// Follows symbolic links; a dangling link gives the link's own stamps.
bool ReadFileStamps(const QByteArray& path, FileStamps& out);
#ifndef _WIN32
// Same, relative to an open directory; used by the folder scan.
bool ReadFileStampsAt(int dirfd, const char* name, FileStamps& out);
#endif

// Clears the read-only attribute before the stamps are changed; it stays cleared whatever follows.
// Windows only: Linux has no such attribute, and the mode bits are left alone.
void ClearReadOnlyAttribute(const QByteArray& path);

// Writes the chosen stamps; the others stay untouched to the nanosecond.
bool WriteFileStamps(const QByteArray& path, const FileStamps& stamps, bool creation, bool lastAccess,
                     bool lastWrite);

} // namespace Kronel
