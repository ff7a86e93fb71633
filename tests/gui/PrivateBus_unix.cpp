/*
 * Starts a dbus-daemon child on a configuration written into the object's own temporary folder and
 * reads the address it prints through a pipe. start() leaves the pid and the address in the
 * members. The destructor uses that pid to end the child and reap it, and does nothing if the pid
 * is still 0.
 */
#include "PrivateBus.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool PrivateBus::start()
{
    if (!m_dir.isValid())
        return false;
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
            QFile::encodeName(m_dir.path()) +
            "</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    f.close();

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's stdout, while the original pipe ends still vanish
    // at exec.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Should the test die, a daemon left behind must not hold the runner's output open.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray configArg = "--config-file=" + QFile::encodeName(config);
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.constData()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // After a failed spawn the pid is unspecified, so the error branch resets it to 0 and the
    // destructor signals nothing.
    m_pid = pid;
    if (rc != 0) {
        ::close(out[0]);
        m_pid = 0;
        return false;
    }
    char c;
    // Stops at the newline, as end of file may not come while the daemon lives.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        m_address += c;
    ::close(out[0]);
    return !m_address.isEmpty();
}

PrivateBus::~PrivateBus()
{
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGTERM);
        ::waitpid(pid_t(m_pid), nullptr, 0);
    }
}
