#pragma once
// Platform layer: reading and writing the three stamps of one entry.
// FileStamps_unix.cpp (statx, utimensat, ntfs-3g / CIFS xattrs) and FileStamps_win.cpp.

#include "filetime/ChangeError.h"
#include "filetime/DateTime.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace Kronel {

// A stamp exactly as the file system keeps it: seconds since 1970-01-01 00:00 UTC and nanoseconds
// (0..999'999'999), also where it lies outside what a file time can hold.
struct StampTime
{
    qint64 seconds = 0;
    qint32 nanoseconds = 0;
    friend bool operator==(const StampTime&, const StampTime&) = default;
};

// Each stamp on its own: empty where the file system has none (no birth time).
struct RawStamps
{
    std::optional<StampTime> lastWrite;
    std::optional<StampTime> lastAccess;
    std::optional<StampTime> creation;
    bool isDirectory = false;
    qint64 size = 0;
    // Which file this is, whatever name reached it: device and inode (volume serial and file index
    // on Windows). Both 0 where unknown.
    quint64 device = 0;
    quint64 fileId = 0;
    // Reached through a symbolic link (the stamps are its target's); a write follows it only then.
    bool isLink = false;
};

// Which stamps to change, in the program's order.
struct StampChoice
{
    bool creation = false;
    bool lastAccess = false;
    bool lastWrite = false;
    bool recorded = false; // the recording date inside the file, no stamp
    bool any() const { return creation || lastAccess || lastWrite; }
};

// The file time view of the stamps. A stamp that has no file time (before 1601, or one that no
// FILETIME holds) is marked missing on its own; the other stamps, size and kind stay valid.
struct FileStamps
{
    FILETIME creation;
    FILETIME lastAccess;
    FILETIME lastWrite;
    bool hasCreation = false; // the file system reported a birth time that has a file time
    bool hasLastAccess = false;
    bool hasLastWrite = false;
    bool isDirectory = false;
    qint64 size = 0;
};

// File time of a raw stamp; false where it has none.
inline bool StampToFileTime(const StampTime& stamp, FILETIME& ft)
{
    // 10000-01-01 00:00:00 UTC: no stamp from there on has a local date the program can show.
    constexpr qint64 endSeconds = 253'402'300'800LL;
    if (stamp.seconds >= endSeconds || stamp.nanoseconds < 0)
        return false;
    return UnixToFileTime(stamp.seconds, quint32(stamp.nanoseconds), ft);
}
StampTime FileTimeToStamp(FILETIME ft);
FileStamps ToFileStamps(const RawStamps& raw);

// Follows symbolic links; a dangling link gives the link's own stamps.
StampError ReadRawStamps(const QByteArray& path, RawStamps& out);
// A symbolic link (or on Windows any name surrogate) whose target is not there.
bool IsDanglingLink(const QByteArray& path);
// False only when the entry itself can't be read; single stamps may still be missing.
bool ReadFileStamps(const QByteArray& path, FileStamps& out);
#ifndef _WIN32
// Same, relative to an open directory; used by the folder scan.
StampError ReadRawStampsAt(int dirfd, const char* name, RawStamps& out);
bool ReadFileStampsAt(int dirfd, const char* name, FileStamps& out);
#endif

// Writes the chosen stamps of `wanted`; the others stay on disk as they are, whatever their value.
// The chosen stamps are read back: where one was refused or not kept as written, the chosen stamps
// are put back to `before` exactly and the reason is returned. On success `stored` (where given) gets
// the read-back: a coarse file system may keep the stamp within its resolution only.
StampError WriteRawStamps(const QByteArray& path, const RawStamps& before, const RawStamps& wanted,
                          StampChoice chosen, RawStamps* stored = nullptr);

// What a write of a chosen stamp would run into for permission or a read-only file system,
// found without writing anything (the change time stays as it is).
StampError CheckStampsWritable(const QByteArray& path);
// Clears the read-only attribute before the stamps are changed; it stays cleared whatever follows.
// Windows only: Linux has no such attribute, and the mode bits are left alone.
void ClearReadOnlyAttribute(const QByteArray& path);

// The entries a folder walk found below one selected folder, reached from that folder so that a link
// put since in the place of the entry or of a folder on its way is never followed: Linux opens the
// entry's folder beneath the selected one without following links and calls relative to it with the
// entry's own name; Windows opens the entry itself, not what a reparse point leads to, and checks that
// its final path lies in the selected folder's. The selected folder is followed as named, but it must
// be the folder the walk listed (device and file id; 0 where the walk could not tell). Such an entry
// that is a link, or that can't be reached so, is NotFound and nothing is read or written through it.
// The folder last reached is kept open for the next entry in it: one per thread, for one batch.
class TreeFolder
{
  public:
    TreeFolder(const QByteArray& folder, quint64 device, quint64 fileId);
    ~TreeFolder();
    TreeFolder(const TreeFolder&) = delete;
    TreeFolder& operator=(const TreeFolder&) = delete;

    // As the functions of the same name above, for an entry below the folder.
    StampError ReadRawStamps(const QByteArray& path, RawStamps& out);
    StampError WriteRawStamps(const QByteArray& path, const RawStamps& before, const RawStamps& wanted,
                              StampChoice chosen, RawStamps* stored = nullptr);
    StampError CheckStampsWritable(const QByteArray& path);
    bool CanSetCreationTime(const QByteArray& path);
    void ClearReadOnlyAttribute(const QByteArray& path);

  private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

// Writes the chosen stamps; the others stay untouched to the nanosecond.
bool WriteFileStamps(const QByteArray& path, const FileStamps& stamps, bool creation, bool lastAccess,
                     bool lastWrite);

} // namespace Kronel
