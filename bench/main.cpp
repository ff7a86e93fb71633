/*
 * Runs one benchmark per process, picked by the first argument. That argument is read twice: raw
 * from argv, because it decides which Qt application object is built, then from Qt's own list to
 * pick the function. The function gets the remaining arguments, and what it returns is the exit
 * status; an unknown or absent command prints the usage and gives 2.
 */
#include "bench/Bench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    // The window needs a GUI application, offscreen unless told otherwise, with settings of its own
    // so that a run leaves the user's alone.
    const bool window =
        argc > 1 && (std::strcmp(argv[1], "window") == 0 || std::strcmp(argv[1], "big-runs") == 0);
    // Declared before the application object and so destroyed after it: the folder outlives
    // whatever the application still does with its settings on the way out.
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<QCoreApplication> app;
    if (window) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        config = std::make_unique<QTemporaryDir>();
        // Must be set before QApplication is built, so that no settings path is looked up earlier.
        qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == u"mkfixture")
        return benchMkfixture(args);
    if (command == u"fill")
        return benchFill(args);
    if (command == u"change")
        return benchChange(args);
    if (command == u"window")
        return benchWindow(args);
    if (command == u"cli")
        return benchCli(args);
    if (command == u"undo")
        return benchUndo(args);
    if (command == u"take")
        return benchTake(args);
    if (command == u"take-photo")
        return benchTakePhoto(args);
    if (command == u"take-folder")
        return benchTakeFolder(args);
    if (command == u"big-runs")
        return benchBigRuns(args);
    std::fprintf(
        stderr,
        "usage: kronel-bench mkfixture DIR N | fill DIR | change DIR | cli DIR | window DIR | take DIR | "
        "take-photo DIR [N] | take-folder [N] | undo DIR [N] | big-runs [N]\n");
    return 2;
}
