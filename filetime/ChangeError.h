#pragma once
// Why one entry could not be changed, as the change run, the window and the command line report it.

#include <QString>

namespace Kronel {

enum class StampError
{
    None,
    NotFound,
    NoPermission,
    ReadOnlyFileSystem,
    OutOfFileSystemRange, // written, but the file system kept another value (clamped); undone
    CreationNotSettable,
    SourceUnknown, // a chosen stamp has no value to shift from
    NoFileTime,    // the result lies before 1601 or after 9999
    ChangedSince,  // the entry changed after the run that is to be undone
    Other
};

// Short German reason, without a trailing full stop.
QString StampErrorText(StampError error);

// The error a failed file call left in errno.
StampError StampErrorFromErrno(int error);

} // namespace Kronel
