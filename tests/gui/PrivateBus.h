#pragma once
// A D-Bus session bus of the test's own: no activation, nothing of the desktop's on it.
// PrivateBus_unix.cpp (a dbus-daemon child) and PrivateBus_win.cpp (none: Windows asks the shell, not
// a bus, for the properties dialog).

#include <QByteArray>
#include <QTemporaryDir>

class PrivateBus
{
  public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    // False where no bus could be started.
    bool start();
    QByteArray address() const { return m_address; }

  private:
    QTemporaryDir m_dir;
    qint64 m_pid = 0;
    QByteArray m_address;
};
