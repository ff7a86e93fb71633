#pragma once
// Platform layer: a selection with the whole content of its folders ("Unterordner einbeziehen"),
// shared by the window and the command line. FolderWalk_unix.cpp and FolderWalk_win.cpp.

#include "filetime/ChangeRun.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace Kronel {

struct FolderWalk
{
    QList<QByteArray> paths;       // the selection, each folder followed by its content
    QList<ChangeFailure> failures; // folders whose content could not be listed (FolderUnreadable)
    bool cancelled = false;        // stopped by the progress callback; paths holds what was found
};

// Told how many entries were found so far; returning false stops the walk.
using WalkProgressFn = std::function<bool(int found)>;

// Each selected folder is followed by its entries in byte order of their names, subfolders depth
// first. Links to folders are neither entered nor taken (their target lies outside the tree, or
// is walked anyway); links to files are taken like files, dangling links left out. A selected
// link stays in the selection as it is but is not entered. A folder whose content can't be listed
// stays in the list (its own stamps may still change) and is reported; the rest goes on.
FolderWalk ExpandFolders(const QList<QByteArray>& selection, const WalkProgressFn& progress = {});

// `path` relative to `folder` where it lies inside it, for the failure details; else as it is.
QByteArray RelativeToFolder(const QByteArray& path, const QByteArray& folder);
// One line of the failure details: "sub/IMG_0412.jpg: keine Berechtigung", relative to `folder`.
QString FailureLine(const ChangeFailure& failure, const QByteArray& folder);

} // namespace Kronel
