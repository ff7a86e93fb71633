#pragma once
// Platform layer: the dates a folder's file system can store, for the reason of an entry whose
// new stamp lay outside them. FileSystemRange_unix.cpp (statfs) and FileSystemRange_win.cpp.

#include <QByteArray>
#include <QString>

// "13.12.1901–10.05.2446" for ext4; empty where the range isn't known.
QString FileSystemDateRange(const QByteArray& folder);
