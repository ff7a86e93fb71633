// show: the three stamps of entries, for people or as JSON.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Progress.h"
#include "cli/StampReader.h"
#include "filetime/FolderWalk.h"

namespace Kronel::Cli {

int RunShowCommand(const CliOptions& options)
{
    QList<QByteArray> paths = GivenPaths(options);
    bool failed = false;
    if (options.recursive) {
        FolderWalk walk = ExpandFolders(paths);
        paths = std::move(walk.paths);
        for (const ChangeFailure& f : std::as_const(walk.failures))
            PrintLine(ShownPath(f.path) + ": " + StampErrorText(f.reason).toUtf8());
        failed = !walk.failures.isEmpty();
    }
    Output out(stdout);
    StampReader reader;
    for (const QByteArray& path : std::as_const(paths)) {
        RawStamps stamps;
        if (const StampError error = reader.Read(path, stamps); error != StampError::None) {
            out.Flush();
            PrintLine(ShownPath(path) + ": " + StampErrorText(error).toUtf8());
            failed = true;
            continue;
        }
        QByteArray& b = out.Buffer();
        if (options.json) {
            b.append('{');
            AppendJsonPath(b, path);
            b.append(',');
            AppendJsonStamps(b, stamps);
            b.append("}\n");
        } else {
            // Name, then the stamps in the order of the window's columns, separated by tabs.
            AppendShownPath(b, path);
            b.append('\t');
            AppendStampOrDash(b, stamps.lastWrite);
            b.append('\t');
            AppendStampOrDash(b, stamps.creation);
            b.append('\t');
            AppendStampOrDash(b, stamps.lastAccess);
            b.append('\n');
        }
        out.Ready();
    }
    return failed ? ExitFailed : ExitDone;
}

} // namespace Kronel::Cli
