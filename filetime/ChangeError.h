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
    Other,
    // Taking the stamps from a source; new values go at the end so stored numbers keep their meaning.
    NoRecordingDate,   // the file holds no recording date (or is no photo this build can read)
    NoNameDate,        // the name holds no date of a known pattern
    ReferenceNotFound, // the reference file is gone or can't be read
    FolderUnreadable,  // a folder's content could not be listed; the folder itself may still change
    SourceNotOffered,  // this build can't read the chosen source
    LinkNotFollowed,   // a link the folder walk found; it may lead out of the tree
    OutsideRun,        // undo: the journal names an entry outside the run's folder
    Missing,           // not there when the run looked first (NotFound: gone while the run went on)
    DanglingLink,      // a symbolic link whose target is not there
    NoSidecar,         // no companion file beside the entry
    SidecarNotFile,    // something named like a companion file is a folder (or no regular file)
    SidecarUnreadable, // the companion file can't be read
    SidecarDamaged,    // the companion file is no valid JSON or XMP
    SidecarNoDate,     // the companion file holds no date
    NoCounterpart,     // the folder holds no entry of that name
    NotInList,         // the saved list does not name the entry
    NoSourceValue,     // none of the sources of a chain has a value for the entry
    SidecarTooLarge,   // the companion file is far larger than any real one; it is not read
    UnreadableTime,    // the name holds a date and a time in a form not read
    NoFolderDate,      // no folder above the entry has a date in its name
    NumberTooLarge,    // the name's number, as seconds, runs past the day
    // Written within the file system's range, but it kept another value (or none of it); undone.
    LastWriteNotKept,
    CreationNotKept,
    LastAccessNotKept,
    NotRestored, // not kept, and the old stamps did not land when put back: the entry holds others now
    NotAFolder,  // the source is a folder's content, the entry is no folder
    FolderEmpty,       // ... and the folder holds nothing whose stamps count
    // The recording date inside the file.
    StructureUnreadable,      // damaged or unusual, or a new date that doesn't fit: nothing written
    RecordingDateNotWritable, // a format whose dates this can't change
    RecordingDateNotKept      // written, but not read back as written; the old bytes are back
};
// The newest reason; a journal's number beyond it comes from a newer program.
constexpr StampError LastStampError = StampError::RecordingDateNotKept;

// Short German reason, without a trailing full stop.
QString StampErrorText(StampError error);
// The same; where the file system's range is known (ext4: "13.12.1901–10.05.2446") it follows an
// out-of-range reason in brackets.
QString StampErrorText(StampError error, const QString& fileSystemRange);

// The error a failed file call left in errno.
StampError StampErrorFromErrno(int error);

} // namespace Kronel
