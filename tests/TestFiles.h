#pragma once
// Platform layer of the tests: making files and reading or setting their stamps without the code under
// test. TestFiles_unix.cpp (POSIX calls) and TestFiles_win.cpp (the Windows file API, 100 ns steps).

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QString>

class QProcessEnvironment;

struct Stamp
{
    qint64 sec = 0;
    long nsec = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct DiskStamps
{
    Stamp access, write, change, birth; // change: the inode change time; Windows has none and gives write
    bool hasBirth = false;
};

// Stamps as the file system holds them; follow false reads a symbolic link itself.
bool ReadDiskStamps(const QByteArray& path, DiskStamps& out, bool follow = true);
// Sets last access and last write; follow false sets those of a symbolic link itself.
bool WriteDiskStamps(const QByteArray& path, Stamp access, Stamp write, bool follow = true);
// Sets the creation time where the platform can (Windows); false elsewhere.
bool WriteBirthStamp(const QByteArray& path, Stamp birth);

// The finest step the platform keeps, in nanoseconds: 1 on Linux, 100 on Windows.
long StampResolutionNs();
// nsec cut to what the platform keeps.
Stamp AsKept(Stamp s);

bool MakeFile(const QByteArray& path);
bool MakeFolder(const QByteArray& path);
// A named pipe (FIFO); Windows has none in folders: false.
bool MakePipe(const QByteArray& path);
// A symbolic link; on Windows that needs a privilege or developer mode, so callers skip when it fails.
bool MakeSymlink(const QByteArray& target, const QByteArray& link);
// A second name for the file at target.
bool MakeHardLink(const QByteArray& target, const QByteArray& link);
// Why symbolic links can't be made in folder, or empty when they can.
QString SymlinkProblem(const QByteArray& folder);
// POSIX permission bits; on Windows only the owner's write bit counts (the read-only attribute).
bool SetPermissions(const QByteArray& path, int mode);
// No write permission for the owner (Linux), the read-only attribute (Windows).
bool IsReadOnly(const QByteArray& path);
// Root sees no permission refusals; Windows tests never run privileged.
bool RunningAsRoot();
// The file system's magic number (statfs f_type); 0 where unknown and on Windows.
quint32 FileSystemMagic(const QString& folder);
bool RemoveFile(const QByteArray& path);
// The NTFS attribute word of an entry: the ntfs-3g extended attribute on Linux, the attributes on Windows.
bool SetNtfsAttributes(const QByteArray& path, quint32 attributes);
// Hides an entry from listings: Linux hides dot names by their name alone, Windows by an attribute.
bool MarkHidden(const QByteArray& path);

// Windows: names are UTF-16 (no undecodable bytes), no POSIX owners or permission bits.
bool IsWindows();

// A direct run of a test program in the pinned zone: TZ on Linux. A Windows program must not see TZ,
// which its C run-time would read as a fixed offset without summer time.
void PinZoneForDirectRun();

// Why the pinned zone (Europe/Berlin) is not in force, or empty when it is. On Linux TZ says so; a
// Windows program takes the system's zone, which the Wine wrapper sets.
QString ZoneProblem();

// Why the LANG a test run names can't be tried here, or empty when it can. A Windows program takes its
// locale from the user's Windows settings; ctest hands it the wanted LANG as KRONEL_TEST_LANG.
QString LangProblem();

// Moves the process to another zone (a TZ name), or back with "Europe/Berlin"; why it can't, or empty.
// A Windows program takes the system's zone, which TZ does not move: only Berlin is possible there.
QString SwitchZone(const QByteArray& zone);

// The process runs in another zone until the scope ends, then in Berlin again; problem() says why
// it can't.
class ZoneScope
{
  public:
    explicit ZoneScope(const QByteArray& zone) : m_problem(SwitchZone(zone)) {}
    ~ZoneScope() { SwitchZone("Europe/Berlin"); }
    QString problem() const { return m_problem; }

  private:
    QString m_problem;
};

// Why local times before 1970 or so can't follow the zone's history here (local mean time, the first
// summer times), or empty when they can: Windows' zone rules have none.
QString ZoneHistoryProblem();
// Why folder is not known to keep every time from 1601 to 9999 to the step of StampResolutionNs(),
// or empty when it does (tmpfs on Linux; under Wine a folder on the host's tmpfs).
QString WideRangeProblem(const QString& folder);
// Whether folder is on ext4, which clamps times to 13.12.1901 .. 10.05.2446 without a word.
bool ClampsLikeExt4(const QString& folder);

// Whether entries have a creation time of the platform's own (Windows) rather than a birth time only
// some Linux file systems let be set.
bool PlatformHasCreationTime();
// Why a creation time written in folder would not read back, or empty when it would. Wine on ext4
// keeps none: it reads back as the last-write time.
QString CreationTimeProblem(const QString& folder);

// The stamps the folder scan reads for folder/name (the same reader the list uses).
bool ScannedStamps(const QByteArray& folder, const QByteArray& name, Kronel::FileStamps& out);

// Why another user cannot be tried here (root with setpriv on Linux), or empty.
QString OtherUserProblem();
bool ChangeOwner(const QByteArray& path, int uid);
int PermissionsOf(const QByteArray& path); // -1 when unknown
int OwnerOf(const QByteArray& path);       // -1 when unknown

// Windows keeps the settings in HKEY_CURRENT_USER. While one lives, that root points at a fresh key of
// its own, deleted afterwards, so that no case sees another's values or the user's. Linux: nothing (the
// tests point XDG_CONFIG_HOME at a temporary folder).
class RegistrySandbox
{
  public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    QString problem() const { return m_problem; }

  private:
    QString m_problem;
    void* m_key = nullptr;
    QString m_name;
};

// A value as the Windows registry holds it under HKEY_CURRENT_USER\key: "REG_DWORD 120", "REG_SZ abc",
// empty when missing. Linux: always empty.
QString RegistryValue(const QString& key, const QString& name);
// Stores text where a number belongs (REG_SZ). Linux: false.
bool PutRegistryText(const QString& key, const QString& name, const QString& text);
// Deletes HKEY_CURRENT_USER\key with everything below it. Linux: false.
bool DeleteRegistryKey(const QString& key);
// An identity of the file behind path that a rewrite in place keeps (inode number, file index).
quint64 FileIdentity(const QByteArray& path);

// The variable that points the journals' folder ("Telvar/Kronel/Verlauf" below it) elsewhere for a
// process and its children: XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows.
const char* HistoryBaseVariable();
// The user's own folder the journals' folder lies below when that variable is unset or not absolute.
QString DefaultHistoryBase();
// Puts the pinned zone (Europe/Berlin) into a child program's environment: TZ on Linux. A Windows
// child must not see TZ (see PinZoneForDirectRun); it takes the system's zone.
void PinZone(QProcessEnvironment& env);
// Why the file system here can't hold an entry named by exactly these bytes, or empty when it can.
// Windows refuses control characters such as a line break, and its names are UTF-16.
QString NameProblem(const QByteArray& name);
