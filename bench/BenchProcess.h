#pragma once
// Platform layer of kronel-bench: a program run as a child, with its time and its peak memory, which
// a QProcess does not tell. BenchProcess_unix.cpp (posix_spawn, wait4) and BenchProcess_win.cpp
// (CreateProcess, the process's memory counters).

#include <QString>
#include <QStringList>

struct MeasuredRun
{
    bool ok = false; // started, and ended with exit code 0
    double ms = 0;
    qint64 peakKb = 0; // peak resident memory (the peak working set on Windows)
};

// Runs program with args, in this process's environment and folder, its standard output into
// outputFile (thrown away where empty), its standard error on this one's.
MeasuredRun RunMeasured(const QString& program, const QStringList& args, const QString& outputFile = {});
