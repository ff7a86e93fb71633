#pragma once
// kronel-bench sub-commands. main() has created the QCoreApplication; each gets the
// arguments after its own name and returns the exit code (2 for wrong arguments).

#include <QStringList>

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
