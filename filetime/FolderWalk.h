#pragma once
// Platform layer: a selection with the whole content of its folders ("Unterordner einbeziehen"),
// shared by the window and the command line. Unlike DirectoryScan (one level, for the list) and
// FolderScan (one level's visible subfolders, for the tree) it goes all the way down, takes hidden
// entries too, and reads no stamps: the change run does. The walk in FolderWalk.cpp; the folder listing in
// FolderWalk_unix.cpp and FolderWalk_win.cpp.

#include "filetime/ChangeRun.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <vector>

namespace Kronel {

struct FolderWalk
{
    QList<QByteArray> paths;       // the selection, each folder followed by its content
    QList<ChangeFailure> failures; // folders whose content could not be listed (FolderUnreadable),
                                   // links to files that were not taken (LinkNotFollowed)
    bool cancelled = false;        // stopped by the progress callback; paths holds what was found
    // Each selected folder the walk went into, with the entries found below it (by their place in
    // paths, also where they were handed to a callback instead), for the run to reach them from there.
    QList<WalkedFolder> folders;
};

// Told how many entries were found so far; returning false stops the walk.
using WalkProgressFn = std::function<bool(int found)>;
// Given each entry as it is found; returning false stops the walk.
using WalkFoundFn = std::function<bool(const QByteArray& path)>;

struct WalkOptions
{
    // Enter folders on which another file system is mounted (they are listed either way).
    bool crossMounts = false;
};

// Each selected folder is followed by its entries in byte order of their names, subfolders depth
// first. The walk stays in the tree: links found in it are not followed, since they can lead out
// of it. Links to files are named in the failures; links to folders and dangling links are left
// out. A folder on which another file system is mounted is taken but not entered, unless the
// options say so. A selected entry is taken as it is, links followed like touch does (a selected
// link to a folder is not entered); a selected folder is entered wherever it lies. A folder whose content can't be listed stays in the
// list (its own stamps may still change) and is reported; the rest goes on.
FolderWalk ExpandFolders(const QList<QByteArray>& selection, const WalkProgressFn& progress = {},
                         WalkOptions options = {});
// The same walk, with each entry handed to `found` in that order instead of collected in paths.
FolderWalk ExpandFolders(const QList<QByteArray>& selection, const WalkFoundFn& found,
                         WalkOptions options = {});

// `path` relative to `folder` where it lies inside it, for the failure details; else as it is.
QByteArray RelativeToFolder(const QByteArray& path, const QByteArray& folder);
// `path` as a message names it: text, with control characters as \n, \t, \r or \xNN and those
// that change the direction of the text after them (U+202E and the like) as \xNN of their bytes,
// so that a name can neither break a message's lines nor turn them around.
QString MessageName(const QByteArray& path);
// One line of the failure details: "sub/IMG_0412.jpg: keine Berechtigung", relative to `folder`;
// an out-of-range date names the file system's range where it is known.
QString FailureLine(const ChangeFailure& failure, const QByteArray& folder,
                    const QString& fileSystemRange = {});

// What the walk asks of the platform.
struct FolderEntry
{
    enum Kind
    {
        File,
        Folder,
        MountPoint, // a folder on which another file system is mounted
        FileLink    // a symbolic link to something that is no folder
    };
    QByteArray name;
    Kind kind;
};
// `folder` ending in the separator that its entries' paths continue it with.
QByteArray FolderPrefix(const QByteArray& folder);
// The entries of `folder` but "." and "..", in no particular order; links to folders and dangling
// links left out. Listing leaves the folder's access time as it was. False when the folder could
// not be listed in full; `entries` then holds what was read. `listed` (where given) gets the
// device and file id of the folder that was listed, 0 where unknown.
bool ListFolder(const QByteArray& folder, std::vector<FolderEntry>& entries, WalkedFolder* listed = nullptr);
// A folder to walk into: a folder, not a link to one.
bool IsWalkableFolder(const QByteArray& path);

} // namespace Kronel
