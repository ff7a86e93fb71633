/*
 * Spawns the program with its standard output redirected and blocks in wait4, which yields the
 * exit status and the peak memory of that one child together; a failed spawn or wait returns ok
 * false and zero figures.
 */
#include "bench/BenchProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

MeasuredRun RunMeasured(const QString& program, const QStringList& args, const QString& outputFile)
{
    MeasuredRun run;
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& arg : args)
        bytes.push_back(QFile::encodeName(arg));
    // argv only borrows the buffers held in bytes, so bytes has to outlive the spawn.
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray output = outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(outputFile);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.peakKb = usage.ru_maxrss; // KiB on Linux
    // A child killed by a signal has no exit code: ok stays false, though time and peak are filled
    // in.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}
