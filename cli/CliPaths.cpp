#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Terminal.h"
#include "filetime/ChangeError.h"
#include "filetime/ChangeRun.h"
#include "filetime/NativePath.h"

namespace Kronel::Cli {

QList<QByteArray> GivenPaths(const CliOptions& options, int* skipped)
{
    if (skipped)
        *skipped = 0;
    QList<QByteArray> paths;
    bool stdinRead = false;
    for (const QByteArray& path : options.paths) {
        if (path != "-") {
            paths.append(path);
            continue;
        }
        // The first "-" reads the input to its end, so a repeated one adds nothing.
        if (stdinRead)
            continue;
        stdinRead = true;
        const QByteArray input = PathsFromInput(ReadStandardInput());
        const char separator = options.nullSeparated ? '\0' : '\n';
        qsizetype start = 0;
        while (start < input.size()) {
            qsizetype end = input.indexOf(separator, start);
            // The last path may lack a closing separator.
            if (end < 0)
                end = input.size();
            qsizetype last = end;
            // Lines from Windows programs end in CR LF: the CR is the line's end, not the name's.
            if (!options.nullSeparated && last > start && input.at(last - 1) == '\r')
                --last;
            // Empty pieces, such as blank lines, never become paths; they are only counted.
            if (last > start)
                paths.append(input.mid(start, last - start));
            else if (skipped)
                ++*skipped;
            start = end + 1;
        }
    }
    return paths;
}

QList<QByteArray> AbsolutePaths(const QList<QByteArray>& paths)
{
    const QByteArray cwd = CurrentFolderBytes();
    QList<QByteArray> result;
    result.reserve(paths.size());
    for (const QByteArray& path : paths)
        result.append(AbsolutePath(path, cwd));
    return result;
}

RunPaths::RunPaths(PathList shown) : m_shown(std::move(shown)), m_cwd(CurrentFolderBytes()) {}

QByteArray RunPaths::Absolute(qsizetype index) const
{
    return AbsolutePath(m_shown.At(index), m_cwd);
}

QByteArray CommonFolder(const RunPaths& paths)
{
    QByteArray common;
    for (qsizetype i = 0; i < paths.Size(); ++i) {
        const QByteArray path = paths.Absolute(i);
        qsizetype cut = path.size();
        while (cut > 0 && !IsPathSeparator(path.at(cut - 1)))
            --cut;
        if (i == 0) {
            common = path.left(cut);
            continue;
        }
        // Shorten to the common part, then back to its last separator.
        qsizetype n = 0;
        const qsizetype limit = qMin(common.size(), cut);
        while (n < limit && common.at(n) == path.at(n))
            ++n;
        while (n > 0 && !IsPathSeparator(common.at(n - 1)))
            --n;
        common.truncate(n);
    }
    // The folder without its closing separator, except for a root.
    if (common.size() > 1 && IsPathSeparator(common.back()) && !common.endsWith(":\\") &&
        !common.endsWith(":/"))
        common.chop(1);
    return common;
}

void PrintFailures(const QList<ChangeFailure>& failures, const RunPaths& paths)
{
    qsizetype j = 0;
    for (const ChangeFailure& f : failures) {
        qsizetype k = j;
        while (k < paths.Size() && paths.Absolute(k) != f.path)
            ++k;
        QByteArray line;
        if (k < paths.Size()) {
            AppendShownPath(line, paths.Shown(k));
            j = k + 1;
        } else {
            AppendShownPath(line, f.path);
        }
        line += ": " + ChangeFailureText(f).toUtf8();
        PrintLine(line);
    }
}

} // namespace Kronel::Cli
