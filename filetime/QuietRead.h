#pragma once
// Platform layer: reading what the program reads for itself (a photo's bytes, a folder's entries)
// without moving the entry's last access time. QuietRead_unix.cpp (O_NOATIME where the user may,
// and the time put back where it moved all the same; on a file the user doesn't own neither works)
// and QuietRead_win.cpp (a handle told to leave the access time alone).

#include <QByteArray>
#include <QtGlobal>

#ifndef _WIN32
#include <ctime>
#include <dirent.h>
#endif

namespace Kronel {

// A regular file opened for reading. Pipes, devices and folders are not opened: they would block
// the read or never end.
class QuietFile
{
  public:
    explicit QuietFile(const QByteArray& path);
    // Where the file system moved the access time all the same, it is put back here.
    ~QuietFile();
    QuietFile(const QuietFile&) = delete;
    QuietFile& operator=(const QuietFile&) = delete;

    bool isOpen() const;
    qint64 size() const;
    // The whole content, on first use: a small file read at once, a larger one mapped read-only so
    // that only the pages looked at are read. Null for an empty file or one that can't be read.
    const uchar* data();

  private:
    struct Handle;
    Handle* m_handle;
};

#ifndef _WIN32
// A folder opened for listing with readdir; the same care for its access time.
class QuietFolder
{
  public:
    explicit QuietFolder(const char* path);
    ~QuietFolder();
    QuietFolder(const QuietFolder&) = delete;
    QuietFolder& operator=(const QuietFolder&) = delete;

    // Null when the folder could not be opened.
    DIR* dir() const { return m_dir; }

  private:
    DIR* m_dir = nullptr;
    struct timespec m_access = {};
    bool m_putBack = false; // the access time found is put back where the listing moved it
};
#endif

} // namespace Kronel
