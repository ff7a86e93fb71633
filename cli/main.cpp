// kronel-cli: Kronel's change engine and undo journal from a terminal and from scripts.
// Qt Core only; no display needed.
#include "cli/CliCommands.h"
#include "cli/CliText.h"
#include "cli/Terminal.h"

#include <cstdio>

using namespace Kronel::Cli;

int main(int argc, char** argv)
{
    UseBinaryOutput();
    CliOptions options;
    if (const QString message = ParseArguments(ProgramArguments(argc, argv), options); !message.isEmpty()) {
        PrintError(message);
        PrintLine(UsageText().toUtf8());
        return ExitUsage;
    }
    switch (options.command) {
    case CliOptions::Help: {
        const QByteArray text = HelpText().toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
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
