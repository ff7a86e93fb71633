#pragma once
// Platform layer: walking the entries of one folder, files and folders, with their stamps, for the
// file list. One level only; FolderScan gives the tree a level's visible subfolders by name alone,
// FolderWalk takes a selection with everything below its folders for a change run.
// DirectoryScan_unix.cpp (opendir/readdir, stamps via statx on the directory handle)
// and DirectoryScan_win.cpp (FindFirstFileExW).

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QByteArrayView>

namespace Kronel {

class DirectoryScan
{
  public:
    // folder: native path; a missing trailing delimiter is tolerated.
    explicit DirectoryScan(const QByteArray& folder);
    ~DirectoryScan();
    DirectoryScan(const DirectoryScan&) = delete;
    DirectoryScan& operator=(const DirectoryScan&) = delete;

    // False when the folder cannot be read; next() then returns false at once.
    bool isOpen() const;
    // Room for the folder's entries and the bytes of their names, as far as the file system tells,
    // else 0: a guess to reserve by, which costs nothing until it is filled and grows where it is short.
    struct Room
    {
        qsizetype entries = 0;
        qsizetype nameBytes = 0;
    };
    Room roomAtMost() const;

    // Moves to the next entry other than "." and ".."; false at the end.
    bool next();

    // Name of the current entry as the file system holds it (UTF-8 on Windows).
    // Valid until the next call of next().
    QByteArrayView name() const;
    // Hidden entries are never listed: the hidden or system attribute on Windows and on NTFS and SMB
    // volumes (ntfs-3g, ntfs3, CIFS), a leading "." on other Unix file systems.
    bool isHidden() const;
    // Whether the listing itself says "directory"; a link to a folder only shows up in readStamps().
    bool isDirectoryHint() const;
    // A symbolic link, dangling or not; on Windows also a junction. Its stamps and kind are the target's.
    bool isLink() const;
    // Whether the listing itself tells a folder from a file, so that isDirectoryHint() holds without
    // readStamps(): not for links and file systems that leave the kind open.
    bool kindFromListing() const;
    // Whether readStamps() takes the stamps from the listing, without asking the file system again.
    bool stampsFromListing() const;
    // Stamps, size and kind of the current entry; links followed, a dangling link gives its own.
    bool readStamps(FileStamps& out) const;

  private:
    struct Handle;
    Handle* m_handle = nullptr;
};

} // namespace Kronel
