#pragma once
// Platform layer: what kronel-cli needs of its process and terminal.
// Terminal_unix.cpp and Terminal_win.cpp.

#include <QByteArray>
#include <QList>
#include <cstdio>

namespace Kronel::Cli {

// The arguments after the program name as exact bytes: the native bytes on Unix, UTF-8 on Windows
// (where the engine takes UTF-8 paths too).
QList<QByteArray> ProgramArguments(int argc, char** argv);

// The working folder in the same form as the paths; empty when it can't be read.
QByteArray CurrentFolderBytes();
// path made absolute by the system's rules, against cwd (the working folder); unchanged when it
// is absolute already or cwd is empty. Windows also knows "\x" (on the working folder's drive) and
// "D:x" (in the working folder of drive D).
QByteArray AbsolutePath(const QByteArray& path, const QByteArray& cwd);

// Standard output and error take the bytes as they are (no newline translation).
void UseBinaryOutput();
// All of standard input, as bytes.
QByteArray ReadStandardInput();
// Paths read from standard input in the form the engine takes: the bytes as they are on Unix. On
// Windows valid UTF-8 stays as it is; other bytes come from a program that writes the console's code
// page (the ANSI one without a console), as "dir /b" does, and are read in it.
QByteArray PathsFromInput(const QByteArray& input);
// Writes text (UTF-8) to standard output or error at once. A Windows console gets it as characters:
// bytes written to it one by one come out as garbage where a character takes more than one.
void WriteText(std::FILE* stream, const QByteArray& text);

bool StandardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when unknown.
int TerminalColumns();
// From now on a change of the terminal's size is noted (SIGWINCH on Unix; on Windows the console's
// width is looked at now and then).
void WatchTerminalSize();
// Whether the terminal's size may have changed since the last call.
bool TerminalResized();

// From now on the first Ctrl+C only asks the run to stop after the current entry; a second one
// ends the program as usual (the journal keeps what was written).
void CatchInterrupt();
bool InterruptRequested();

} // namespace Kronel::Cli
