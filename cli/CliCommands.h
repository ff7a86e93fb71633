#pragma once
// The commands of kronel-cli; each returns the exit status.

#include "cli/CliOptions.h"

namespace Kronel {
class RunLock;
}

namespace Kronel::Cli {

int RunChangeCommand(const CliOptions& options); // set, shift, take
int RunShowCommand(const CliOptions& options);
int RunUndoCommand(const CliOptions& options);
int RunHistoryCommand(const CliOptions& options);

// The paths of the command line, "-" replaced by those on standard input (NUL-separated with -0,
// else one per line); empty names are left out and counted in `skipped` where given.
QList<QByteArray> GivenPaths(const CliOptions& options, int* skipped = nullptr);
// Each path made absolute against the working folder, byte for byte otherwise, so that the
// journal names the entries wherever the undo runs.
QList<QByteArray> AbsolutePaths(const QList<QByteArray>& paths);
// The deepest folder that holds all the entries, for the history; "/" or the drive at least.
QByteArray CommonFolder(const QList<QByteArray>& absolutePaths);

// One change run or undo at a time: waits, saying so on standard error, while another holds the
// lock. False when Ctrl+C ended the wait (said on standard error); a lock that can't be had at all
// lets the run go on.
bool WaitForOtherRuns(RunLock& lock, const CliOptions& options);

// Writes `PFAD: Grund` on standard error per failure; `shown` are the paths as the user gave
// them, `paths` as the engine got them (same order, which the failures keep).
void PrintFailures(const QList<ChangeFailure>& failures, const QList<QByteArray>& paths,
                   const QList<QByteArray>& shown);

} // namespace Kronel::Cli
