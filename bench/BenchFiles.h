#pragma once
// Platform layer of kronel-bench: making the fixture and listing its files without the code it measures.
// BenchFiles_unix.cpp (POSIX calls) and BenchFiles_win.cpp (the Windows file API).

#include <QByteArray>
#include <QList>

struct BenchStamp
{
    qint64 sec = 0;
    long nsec = 0;
};

// A file of size bytes (sparse where the file system can) with the given stamps.
bool MakeBenchFile(const QByteArray& path, qint64 size, BenchStamp access, BenchStamp write);
bool MakeBenchFolder(const QByteArray& path, BenchStamp access, BenchStamp write);
// Regular files directly in dir (ending in a delimiter), as find -maxdepth 1 -type f would list them.
QList<QByteArray> RegularFilesIn(const QByteArray& dir);
