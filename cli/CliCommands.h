#pragma once
// The commands of kronel-cli; each returns the exit status.

#include "cli/CliOptions.h"
#include "filetime/PathList.h"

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

// The entries of a change run as the user gave them (or as the walk found them below those), and
// as the engine gets them: each made absolute as AbsolutePaths does, when it is asked for, so that
// a walk of millions of entries is kept once.
class RunPaths
{
  public:
    explicit RunPaths(PathList shown);
    qsizetype Size() const { return m_shown.Size(); }
    QByteArray Shown(qsizetype index) const { return m_shown.At(index); }
    QByteArray Absolute(qsizetype index) const;

  private:
    PathList m_shown;
    QByteArray m_cwd;
};

// The deepest folder that holds all the entries, for the history; "/" or the drive at least.
QByteArray CommonFolder(const RunPaths& paths);

// One change run or undo at a time: waits, saying so on standard error, while another holds the
// lock. False when Ctrl+C ended the wait (said on standard error); a lock that can't be had at all
// lets the run go on.
bool WaitForOtherRuns(RunLock& lock, const CliOptions& options);

// Writes `PFAD: Grund` on standard error per failure, the path as the user gave it (the failures
// keep the order of the paths).
void PrintFailures(const QList<ChangeFailure>& failures, const RunPaths& paths);

} // namespace Kronel::Cli
