#pragma once
// Platform layer: the subfolders of one folder, for the folder tree: names only, hidden ones left
// out, no stamps read (DirectoryScan gives the list every entry with its stamps; FolderWalk goes
// down through every level of a selection, hidden entries included, for a change run).
// FolderScan_unix.cpp (readdir: the entry type spares a stat per file) and
// FolderScan_win.cpp (FindFirstFileExW: the attributes come with the listing).

#include <QByteArray>
#include <QList>
#include <vector>

namespace Kronel {

struct SubfolderList
{
    std::vector<QByteArray> names; // exact bytes (UTF-8 on Windows), hidden ones left out as the list does
    int statCalls = 0;             // entries whose kind the listing did not tell
    qint64 version = 0;            // FolderVersion() as the listing began
};

// folder: native path; a missing trailing '/' is tolerated. An unreadable folder gives no names.
// Links to folders count as folders; files are never opened or stat'ed where the listing tells
// their kind.
SubfolderList ListSubfolders(const QByteArray& folder);

// Changes whenever an entry is added to, removed from or renamed in folder; the entries' own
// stamps leave it alone. 0 when unknown, and while the folder has changed so lately that a change
// in the same clock tick could still follow unseen.
qint64 FolderVersion(const QByteArray& folder);

// Whether path names an existing folder, links followed.
bool IsFolder(const QByteArray& path);

// The tree's top level: "/" on Unix, the drive roots ("C:/") on Windows.
QList<QByteArray> FolderRoots();

} // namespace Kronel
