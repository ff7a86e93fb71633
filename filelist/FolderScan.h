#pragma once
// Platform layer: the subfolders of one folder, for the folder tree.
// FolderScan_unix.cpp (readdir: the entry type spares a stat per file) and
// FolderScan_win.cpp (FindFirstFileExW: the attributes come with the listing).

#include <QByteArray>
#include <QList>
#include <vector>

namespace Kronel {

struct SubfolderList
{
    std::vector<QByteArray> names; // exact bytes (UTF-8 on Windows), hidden folders left out
    int statCalls = 0;             // entries whose kind the listing did not tell
};

// folder: native path; a missing trailing '/' is tolerated. An unreadable folder gives no names.
// Links to folders count as folders; files are never opened or stat'ed where the listing tells
// their kind.
SubfolderList ListSubfolders(const QByteArray& folder);

// Whether path names an existing folder, links followed.
bool IsFolder(const QByteArray& path);

// The tree's top level: "/" on Unix, the drive roots ("C:/") on Windows.
QList<QByteArray> FolderRoots();

} // namespace Kronel
