// kronel-cli: Kronel's change engine and undo journal from a terminal and from scripts.
// Qt Core only; no display needed.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Terminal.h"

#include <QByteArray>
#include <cstdio>

using namespace Kronel::Cli;

namespace {

// The window's checks write a message as paragraphs, the last one at times without a stop: on a
// terminal it is one sentence after the other on one line.
QString OneLine(const QString& message)
{
    QString line = message.simplified();
    if (!line.endsWith(u'.'))
        line += u'.';
    return line;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    // As in kronel.exe: Wine 8 hangs at the exit of a process in which a second thread ran PCRE2's
    // JIT-compiled code, and show reads on threads of its own. Qt reads this once, at the first pattern.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    UseBinaryOutput();
    CliOptions options;
    if (const QString message = ParseArguments(ProgramArguments(argc, argv), options); !message.isEmpty()) {
        // The reason and where to read on; the whole usage would push the reason out of sight.
        PrintError(OneLine(message));
        PrintLine("Hilfe: kronel-cli --help");
        return ExitUsage;
    }
    switch (options.command) {
    case CliOptions::Help: {
        WriteText(stdout, HelpText().toUtf8());
        return ExitDone;
    }
    case CliOptions::Version:
        std::printf("kronel-cli %s\n", KRONEL_PROGRAM_VERSION);
        return ExitDone;
    case CliOptions::Set:
    case CliOptions::Shift:
    case CliOptions::Take:
        return RunChangeCommand(options);
    case CliOptions::Show:
        return RunShowCommand(options);
    case CliOptions::Undo:
        return RunUndoCommand(options);
    case CliOptions::History:
        return RunHistoryCommand(options);
    }
    return ExitUsage;
}
