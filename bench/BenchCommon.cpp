/*
 * Helpers the benchmarks share: timing outside commands, reading this process's memory figures,
 * and boiling the samples down to medians and ratios. Commands run to their end without a time
 * limit, and their milliseconds include starting the process. Paths and dates reach the shell as
 * positional arguments, so spaces or quotes in them cannot change the script.
 */
#include "bench/Bench.h"
#include "filetime/NativePath.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>

// Works on its own copy, so sorting leaves the caller's samples in order. An even count averages
// the middle two: 4, 1, 3, 2 gives 2.5; no samples give 0.
double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// From a line such as "VmRSS:   1234 kB" it cuts the key, trims the blanks and takes the first
// word, 1234. The result is -1 when the file cannot be opened or no line starts with the key.
qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString cliPath()
{
    const QString given = qEnvironmentVariable("KRONEL_CLI");
    if (!given.isEmpty())
        return given;
    return QStringLiteral(KRONEL_CLI_PATH);
}

double timeShell(const char* script, const QString& workingDir, const QStringList& args, const QString& state,
                 bool& ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // The second "sh" becomes $0, so the first of the args is $1.
    p.start(QStringLiteral("sh"),
            QStringList{QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("sh")} + args);
    // The flag is only ever cleared here, so a caller can pass one flag through many runs and
    // check it once at the end.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ok = false;
    return msSince(t);
}

double timeLs(const QString& dir)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), dir});
    ls.waitForFinished(-1);
    return msSince(t);
}

QByteArray folderArgument(const QString& arg)
{
    QByteArray dir = Kronel::NativePath(arg);
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

bool timeTouch(const QByteArray& dir, const QString& date, std::vector<double>& times)
{
    // The folder goes in as an argument of its own, never as part of the script.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("find \"$1\" -maxdepth 1 -type f -print0 | xargs -0 -r touch -d \"$2\""),
             QStringLiteral("sh"), Kronel::PathText(dir), date});
    // A failed run returns before its time is stored, so the list holds only runs that succeeded.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "touch run failed\n");
        return false;
    }
    times.push_back(double(t.nsecsElapsed()) / 1e6);
    return true;
}

void printRatio(const char* name, double ms, double touchMs)
{
    std::printf("%s %.2f\n", name, touchMs > 0 ? ms / touchMs : 0.0);
}
