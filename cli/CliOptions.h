#pragma once
// The command line of kronel-cli: commands, stamps and options, checked with German messages.

#include "filetime/ChangeRun.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Kronel::Cli {

enum ExitStatus
{
    ExitDone = 0,      // everything changed
    ExitFailed = 1,    // some entries failed (or the run was stopped)
    ExitUsage = 2,     // the command line was refused; nothing happened
    ExitNoJournal = 3, // the journal can't be written; refused without --no-journal
    ExitKeptUndo = 4   // --keep-undo: the run would have cost an older run its undo; nothing changed
};

struct CliOptions
{
    enum Command
    {
        Set,
        Shift,
        Take,
        Show,
        Undo,
        History,
        Help,
        Version
    };
    Command command = Help;
    ChangeRequest request;
    bool recursive = false;
    bool crossMounts = false; // the walk of -r enters other file systems
    bool dryRun = false;
    bool nullSeparated = false;
    bool quiet = false;
    bool json = false;
    bool noJournal = false;
    bool keepUndo = false;   // refuse a run that would cost a run that can still be undone its undo
    QList<QByteArray> paths; // "-" stands for the paths on standard input
    QByteArray run;          // undo: the number history shows, or the run's id
};

// Fills `out`; an empty result means the command line is accepted, otherwise it is the message.
QString ParseArguments(const QList<QByteArray>& args, CliOptions& out);

// The lines of each command's form, and the full text of --help that begins with them.
QString UsageText();
QString HelpText();

} // namespace Kronel::Cli
