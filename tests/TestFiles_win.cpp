/*
 * Sets up files, links and registry keys for the tests through Windows calls and reads them back.
 * Paths arrive as UTF-8 bytes and pass through Wide, and stamps cross between Unix seconds and
 * FILETIME ticks in Of and To. Where Wine or the file system below may behave differently,
 * functions make a probe entry, test it and remove it again. The registry helpers work below
 * HKEY_CURRENT_USER, which a living RegistrySandbox redirects for the whole process, so create the
 * sandbox before calling them.
 */
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimeZone>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

// The 11,644,473,600 seconds from 1601-01-01, where FILETIME starts, to 1970-01-01, counted in
// steps of 100 ns. Adding it turns Unix ticks into FILETIME ticks, and subtracting it goes back.
constexpr qint64 EpochTicks = 11'644'473'600LL * 10'000'000LL;

// Bytes that are not valid UTF-8 turn into replacement characters here, so such a path would name
// another entry; NameProblem can tell callers beforehand.
std::wstring Wide(const QByteArray& path)
{
    return QString::fromUtf8(path).toStdWString();
}

Stamp Of(const ::FILETIME& ft)
{
    const qint64 ticks = qint64((quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) - EpochTicks;
    qint64 sec = ticks / 10'000'000;
    qint64 rest = ticks % 10'000'000;
    // Division rounds toward zero, but nsec must not be negative, so a negative rest borrows one
    // second. One tick before 1970 is -1: sec 0 and rest -1 become sec -1 and rest 9,999,999, that
    // is {-1, 999999900}.
    if (rest < 0) {
        rest += 10'000'000;
        --sec;
    }
    return {sec, long(rest * 100)};
}

::FILETIME To(Stamp s)
{
    // The reverse of Of; nsec / 100 drops what a tick can't hold, so {1, 250} gives 10,000,002
    // ticks before the epoch shift. s must not lie before 1601.
    const quint64 ticks = quint64(s.sec * 10'000'000 + s.nsec / 100 + EpochTicks);
    return ::FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

HANDLE Open(const QByteArray& path, DWORD access, bool follow)
{
    // Backup semantics let CreateFileW open folders as well as files, and the reparse flag opens a
    // link instead of its target. Failure is INVALID_HANDLE_VALUE, not null, and the caller closes
    // the handle.
    return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

} // namespace

bool ReadDiskStamps(const QByteArray& path, DiskStamps& out, bool follow)
{
    const HANDLE h = Open(path, FILE_READ_ATTRIBUTES, follow);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::FILETIME c, a, w;
    const bool ok = GetFileTime(h, &c, &a, &w);
    CloseHandle(h);
    if (!ok)
        return false;
    out.access = Of(a);
    out.write = Of(w);
    out.change = out.write;
    out.birth = Of(c);
    out.hasBirth = true;
    return true;
}

bool WriteDiskStamps(const QByteArray& path, Stamp access, Stamp write, bool follow)
{
    // The right to write attributes is enough to set times, and unlike GENERIC_WRITE it is granted
    // on files with the read-only attribute.
    const HANDLE h = Open(path, FILE_WRITE_ATTRIBUTES, follow);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const ::FILETIME a = To(access), w = To(write);
    const bool ok = SetFileTime(h, nullptr, &a, &w);
    CloseHandle(h);
    return ok;
}

bool WriteBirthStamp(const QByteArray& path, Stamp birth)
{
    const HANDLE h = Open(path, FILE_WRITE_ATTRIBUTES, true);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const ::FILETIME c = To(birth);
    const bool ok = SetFileTime(h, &c, nullptr, nullptr);
    CloseHandle(h);
    return ok;
}

long StampResolutionNs()
{
    return 100;
}

Stamp AsKept(Stamp s)
{
    // Cuts to whole ticks, 123456789 to 123456700, so that an expected stamp equals the one read
    // back after To and Of.
    return {s.sec, s.nsec / 100 * 100};
}

bool MakeFile(const QByteArray& path)
{
    const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

bool MakeFolder(const QByteArray& path)
{
    return CreateDirectoryW(Wide(path).c_str(), nullptr);
}

// Usable only when the link opens as a link of its own: Wine 8 makes links it can't open that way.
bool MakeHardLink(const QByteArray& target, const QByteArray& link)
{
    return CreateHardLinkW(Wide(link).c_str(), Wide(target).c_str(), nullptr);
}

bool MakeSymlink(const QByteArray& target, const QByteArray& link)
{
    const std::wstring t = QString::fromUtf8(target).replace(u'/', u'\\').toStdWString();
    const DWORD targetAttributes = GetFileAttributesW(t.c_str());
    // A Windows link is made either as a file link or as a folder link. A target that can't be
    // found yields a file link.
    const DWORD isFolder =
        targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ? SYMBOLIC_LINK_FLAG_DIRECTORY
            : 0;
    if (!CreateSymbolicLinkW(Wide(link).c_str(), t.c_str(),
                             isFolder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    const DWORD attributes = GetFileAttributesW(Wide(link).c_str());
    // Success of the call is not enough: the entry must carry the reparse attribute and open as a
    // link, as WriteDiskStamps with follow false needs it to.
    const HANDLE h = Open(link, FILE_WRITE_ATTRIBUTES, false);
    const bool usable = attributes != INVALID_FILE_ATTRIBUTES &&
                        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && h != INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (!usable) {
        // A file link goes with DeleteFileW and a folder link with RemoveDirectoryW, so the second
        // is tried when the first fails.
        if (!DeleteFileW(Wide(link).c_str()))
            RemoveDirectoryW(Wide(link).c_str());
    }
    return usable;
}

bool MakePipe(const QByteArray&)
{
    return false;
}

QString SymlinkProblem(const QByteArray& folder)
{
    const QByteArray probe = folder + "/link-probe";
    if (!MakeSymlink(".", probe))
        return QStringLiteral("no symbolic link: Windows makes them only with a privilege or in developer "
                              "mode, and Wine 8's can't be opened as links");
    // The target "." is a folder, so the probe is a folder link, which DeleteFileW would not
    // remove.
    RemoveDirectoryW(Wide(probe).c_str());
    return {};
}

bool SetPermissions(const QByteArray& path, int mode)
{
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD wanted =
        (mode & 0200) ? attributes & ~DWORD(FILE_ATTRIBUTE_READONLY) : attributes | FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesW(wide.c_str(), wanted);
}

bool IsReadOnly(const QByteArray& path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool RunningAsRoot()
{
    return false;
}

quint32 FileSystemMagic(const QString&)
{
    return 0;
}

bool RemoveFile(const QByteArray& path)
{
    return DeleteFileW(Wide(path).c_str());
}

bool SetNtfsAttributes(const QByteArray& path, quint32 attributes)
{
    return SetFileAttributesW(Wide(path).c_str(), attributes);
}

bool MarkHidden(const QByteArray& path)
{
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
}

bool IsWindows()
{
    return true;
}

void PinZoneForDirectRun() {}

// The offsets of winter and summer, and the day summer time starts, say which zone rules are in force.
QString ZoneProblem()
{
    const auto offsetAt = [](const char* iso) {
        return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toLocalTime().offsetFromUtc();
    };
    // January must be one hour ahead of UTC and July two. The pair around 2023-03-26 01:00 UTC
    // catches zones that change on another day. Zones with equal rules, such as Europe/Paris, pass
    // too.
    if (offsetAt("2021-01-15T12:00:00Z") != 3600 || offsetAt("2021-07-15T12:00:00Z") != 7200 ||
        offsetAt("2023-03-26T00:59:59Z") != 3600 || offsetAt("2023-03-26T01:00:00Z") != 7200)
        return QStringLiteral("the system's time zone does not follow Europe/Berlin's rules (start Wine "
                              "with TZ=Europe/Berlin)");
    return {};
}

QString LangProblem()
{
    if (qEnvironmentVariableIsEmpty("KRONEL_TEST_LANG"))
        return {};
    return QStringLiteral("LANG=%1 has no meaning for a Windows program, which takes the user's Windows "
                          "locale")
        .arg(qEnvironmentVariable("KRONEL_TEST_LANG"));
}

QString SwitchZone(const QByteArray& zone)
{
    if (zone != "Europe/Berlin")
        return QStringLiteral("a Windows program takes the system's time zone, which TZ does not move");
    return {};
}

QString ZoneHistoryProblem()
{
    return QStringLiteral("Windows' zone rules have no history: no local mean time, no summer time "
                          "before today's rules");
}

namespace {

// Whether a probe file in folder keeps these last-write times exactly.
bool Keeps(const QString& folder, std::initializer_list<Stamp> stamps)
{
    const QByteArray probe = folder.toUtf8() + "/range-probe";
    if (!MakeFile(probe))
        return false;
    bool kept = true;
    for (const Stamp& s : stamps) {
        DiskStamps r;
        kept = kept && WriteDiskStamps(probe, s, s) && ReadDiskStamps(probe, r) && r.write == s;
    }
    RemoveFile(probe);
    return kept;
}

} // namespace

// Tests both ends of the range. The first stamp is 10,000,001 ticks after 1601 began, so its odd
// last tick also shows that single steps of 100 ns survive.
QString WideRangeProblem(const QString& folder)
{
    // 1601-01-01 00:00:01 and 9999-12-31 12:00 UTC.
    if (!Keeps(folder, {{-11'644'473'599LL, 100}, {253'402'257'600LL, 0}}))
        return QStringLiteral("%1 does not keep every time from 1601 to 9999 (Wine on ext4 keeps "
                              "1901..2446)")
            .arg(folder);
    return {};
}

// ext4 under Wine: 1850 comes back as the earliest time ext4 holds.
bool ClampsLikeExt4(const QString& folder)
{
    const QByteArray probe = folder.toUtf8() + "/clamp-probe";
    if (!MakeFile(probe))
        return false;
    DiskStamps r;
    const Stamp y1850{-3'786'825'600LL, 0};
    // The result must be exactly -2^31 seconds, the lower end of a signed 32-bit time. A folder
    // that keeps 1850 reads back y1850 and gives false, as does a failed probe.
    const bool clamped = WriteDiskStamps(probe, y1850, y1850) && ReadDiskStamps(probe, r) &&
                         r.write == Stamp{-2'147'483'648LL, 0};
    RemoveFile(probe);
    return clamped;
}

bool PlatformHasCreationTime()
{
    return true;
}

QString CreationTimeProblem(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder) + "/creation-probe";
    if (!MakeFile(probe))
        return QStringLiteral("can't make a probe file");
    const Stamp birth{1'000'000'000, 0};
    DiskStamps r;
    // Three different times tell the stamps apart, and the birth time goes last. Where it merely
    // mirrors the last write, r.birth reads 1,600,000,000 instead of 1,000,000,000.
    const bool kept = WriteDiskStamps(probe, {1'500'000'000, 0}, {1'600'000'000, 0}) &&
                      WriteBirthStamp(probe, birth) && ReadDiskStamps(probe, r) && r.birth == birth;
    RemoveFile(probe);
    if (!kept)
        return QStringLiteral("creation times written here do not read back (Wine on a Linux file system "
                              "keeps none: they read as the last-write time)");
    return {};
}

bool ScannedStamps(const QByteArray& folder, const QByteArray& name, Kronel::FileStamps& out)
{
    WIN32_FIND_DATAW d;
    const HANDLE find = FindFirstFileW(Wide(folder + '/' + name).c_str(), &d);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    // A stamp from the year 10000 on has no date the list could show.
    const auto take = [](const ::FILETIME& ft, Kronel::FILETIME& to) {
        return Kronel::StampToFileTime(
            Kronel::FileTimeToStamp(Kronel::FILETIME{(quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime}),
            to);
    };
    // Each flag follows its own conversion, so one stamp out of range hides that stamp and leaves
    // the other two usable.
    out.hasCreation = take(d.ftCreationTime, out.creation);
    out.hasLastAccess = take(d.ftLastAccessTime, out.lastAccess);
    out.hasLastWrite = take(d.ftLastWriteTime, out.lastWrite);
    out.isDirectory = d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    out.size = qint64((quint64(d.nFileSizeHigh) << 32) | d.nFileSizeLow);
    return true;
}

QString OtherUserProblem()
{
    return QStringLiteral("POSIX owners and permission bits (setpriv, chown) have no Windows counterpart");
}

bool ChangeOwner(const QByteArray&, int)
{
    return false;
}

int PermissionsOf(const QByteArray&)
{
    return -1;
}

int OwnerOf(const QByteArray&)
{
    return -1;
}

RegistrySandbox::RegistrySandbox()
{
    static int counter = 0;
    // Process id and counter keep sandboxes apart, both between test programs running side by side
    // and within one: process 4711 names its first key 4711-1.
    m_name = QStringLiteral("Software\\KronelTest\\%1-%2").arg(GetCurrentProcessId()).arg(++counter);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_name.toStdWString().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        m_problem = QStringLiteral("can't create HKEY_CURRENT_USER\\") + m_name;
        return;
    }
    // Set before the redirect is tried, so that the destructor closes and deletes the key even
    // when the redirect is refused.
    m_key = key;
    if (RegOverridePredefKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS)
        m_problem = QStringLiteral("RegOverridePredefKey refused to redirect HKEY_CURRENT_USER");
}

RegistrySandbox::~RegistrySandbox()
{
    if (!m_key)
        return;
    // The redirect has to end first: m_name is relative to the real HKEY_CURRENT_USER, and under
    // the redirected one the deletions would look inside the sandbox and miss it.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(static_cast<HKEY>(m_key));
    RegDeleteTreeW(HKEY_CURRENT_USER, m_name.toStdWString().c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, m_name.toStdWString().c_str());
}

QString RegistryValue(const QString& key, const QString& name)
{
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring k = key.toStdWString(), n = name.toStdWString();
    // The first call passes no buffer and learns the size, the second fills it. RRF_NOEXPAND keeps
    // variables in a REG_EXPAND_SZ value unexpanded.
    if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS)
        return {};
    QByteArray data(qsizetype(size), 0);
    if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), n.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(),
                     &size) != ERROR_SUCCESS)
        return {};
    if (type == REG_DWORD && size == 4) {
        quint32 v;
        std::memcpy(&v, data.constData(), 4);
        return QStringLiteral("REG_DWORD %1").arg(v);
    }
    // RegGetValueW makes sure a string ends in a null character, so no length is needed here.
    if (type == REG_SZ)
        return QStringLiteral("REG_SZ ") +
               QString::fromWCharArray(reinterpret_cast<const wchar_t*>(data.constData()));
    return QStringLiteral("type %1").arg(type);
}

bool PutRegistryText(const QString& key, const QString& name, const QString& text)
{
    const std::wstring t = text.toStdWString();
    // The size is in bytes and includes the terminating null: "abc" takes (3 + 1) * 2 = 8.
    return RegSetKeyValueW(HKEY_CURRENT_USER, key.toStdWString().c_str(), name.toStdWString().c_str(), REG_SZ,
                           t.c_str(), DWORD((t.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool DeleteRegistryKey(const QString& key)
{
    const std::wstring k = key.toStdWString();
    RegDeleteTreeW(HKEY_CURRENT_USER, k.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, k.c_str()); // where the tree call left the key itself
    HKEY gone = nullptr;
    // Judges by the outcome instead of the return codes above, so a key that was never there
    // counts as deleted.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, k.c_str(), 0, KEY_READ, &gone) == ERROR_SUCCESS) {
        RegCloseKey(gone);
        return false;
    }
    return true;
}

quint64 FileIdentity(const QByteArray& path)
{
    const HANDLE h = Open(path, FILE_READ_ATTRIBUTES, true);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok ? (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

const char* HistoryBaseVariable()
{
    return "LOCALAPPDATA";
}

// The known folder Local AppData, which Qt reads on its own.
QString DefaultHistoryBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void PinZone(QProcessEnvironment& env)
{
    env.remove(QStringLiteral("TZ"));
}

QString NameProblem(const QByteArray& name)
{
    for (const char c : name) {
        // char can be signed: byte 0xE4 would be -28 and pass for a control character, while as
        // uchar it is 228.
        if (uchar(c) < 32)
            return QStringLiteral("Windows names hold no control characters such as a line break");
        if (c == '\\')
            return QStringLiteral("a backslash separates folders on Windows, it is no character of a name");
    }
    // Invalid bytes decode to U+FFFD, so the way back yields different bytes: a lone 0xFF returns
    // as EF BF BD.
    if (QString::fromUtf8(name).toUtf8() != name)
        return QStringLiteral("Windows names are UTF-16: bytes that are no UTF-8 name no entry of their own");
    return {};
}
