#pragma once
// kronel-bench sub-commands. main() has created the application; each gets the
// arguments after its own name and returns the exit code (2 for wrong arguments).

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <vector>

// mkfixture DIR N: N files of varied names, sizes, types and times, plus N/200 folders.
int benchMkfixture(QStringList args);
// fill DIR: fill and sort figures of the file list, against `ls -l DIR`.
int benchFill(QStringList args);
// change DIR: figures of the change command.
int benchChange(QStringList args);
// take DIR: the take mode (last access := last write) on every file in DIR, against touch -d.
int benchTake(QStringList args);
// take-photo DIR [N]: the recording-date source on N small JPEGs made in DIR.
int benchTakePhoto(QStringList args);
// take-folder [N]: kronel-cli take --from-folder over a copied tree of N files (100,000 by default)
// against touch -r once per file.
int benchTakeFolder(QStringList args);
// cli DIR: kronel-cli set and show -r --json against find | xargs touch -d and find -printf.
int benchCli(QStringList args);
// undo DIR [N]: undo of a run of N entries over the files in DIR; time and peak memory.
int benchUndo(QStringList args);
// big-runs [N]: time and peak memory of kronel-cli show -r --json, set -r and take --from-list over a
// tree of N files (1,000,000 by default), and of the history's entries window of the set run.
int benchBigRuns(QStringList args);
// window DIR: start and refill figures of the real main window, offscreen, against `ls -l DIR`.
int benchWindow(QStringList args);

// Shared by the sub-commands.
double medianOf(std::vector<double> values);
double msSince(const QElapsedTimer& timer);
// A value of /proc/self/status in KiB, e.g. "VmRSS:" or "VmHWM:".
qint64 statusKb(const char* key);
// The kronel-cli built beside this program, or the one named by KRONEL_CLI.
QString cliPath();
// One shell line, timed: run in workingDir (this process's folder when empty), with args as $1, $2, ...
// and the journals in `state`; ok turns false when it failed.
double timeShell(const char* script, const QString& workingDir, const QStringList& args, const QString& state,
                 bool& ok);
// One `ls -l dir` to /dev/null, in milliseconds.
double timeLs(const QString& dir);
// The DIR argument in the file system's bytes, ending in '/'.
QByteArray folderArgument(const QString& arg);
// touch -d date on the same files through find | xargs; its milliseconds go to `times`.
// False, with a message, if the run failed.
bool timeTouch(const QByteArray& dir, const QString& date, std::vector<double>& times);
// The request over every file in dir, five rounds each with the journal, without it, and touch -d;
// prints name_ms, name_without_journal_ms, touch_ms and both ratios. 1 when an entry failed.
namespace Kronel {
struct ChangeRequest;
}
int compareRunWithTouch(const char* name, const QByteArray& dir, const Kronel::ChangeRequest& request);
// "name ms/touchMs", 0 where touch took no time.
void printRatio(const char* name, double ms, double touchMs);
