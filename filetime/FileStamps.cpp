/*
 * Bridges raw file system stamps and file times, judging each stamp separately so that one without
 * a file time leaves the others usable.
 */
#include "filetime/FileStamps.h"

namespace Kronel {

StampTime FileTimeToStamp(FILETIME ft)
{
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
    FileTimeToUnix(ft, seconds, nanoseconds);
    return StampTime{seconds, qint32(nanoseconds)};
}

FileStamps ToFileStamps(const RawStamps& raw)
{
    FileStamps out;
    // The test for an empty stamp must come first, as it guards the dereference.
    out.hasLastWrite = raw.lastWrite && StampToFileTime(*raw.lastWrite, out.lastWrite);
    out.hasLastAccess = raw.lastAccess && StampToFileTime(*raw.lastAccess, out.lastAccess);
    out.hasCreation = raw.creation && StampToFileTime(*raw.creation, out.creation);
    out.isDirectory = raw.isDirectory;
    out.size = raw.size;
    return out;
}

bool ReadFileStamps(const QByteArray& path, FileStamps& out)
{
    RawStamps raw;
    // On failure `out` keeps its previous contents.
    if (ReadRawStamps(path, raw) != StampError::None)
        return false;
    out = ToFileStamps(raw);
    return true;
}

} // namespace Kronel
