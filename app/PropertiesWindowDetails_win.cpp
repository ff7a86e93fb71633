/*
 * Gathers what a properties view shows for one entry: whether it is a link, where it leads, its
 * attributes as German text and its owner. ReadEntryDetails first asks for the entry's own
 * attributes and gives up if there are none. For a link it then tries to replace them with the
 * target's, and the type and the attribute text are both derived from whichever set remains. An
 * owner that can't be found leaves an empty field and does not make the call fail.
 */
#include "PropertiesWindowDetails.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <string>

// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

namespace {

// The order of the table is the order of the text: read-only plus archive gives "Schreibgeschützt,
// Archiv". Bits without a row are dropped, so a folder with only its directory bit set yields
// "keine".
QString attributeText(DWORD attributes)
{
    // As Explorer names them; the kind of entry (folder, reparse point) is no attribute to a user.
    const struct
    {
        DWORD bit;
        const char* name;
    } known[] = {{FILE_ATTRIBUTE_READONLY, "Schreibgeschützt"},
                 {FILE_ATTRIBUTE_HIDDEN, "Versteckt"},
                 {FILE_ATTRIBUTE_SYSTEM, "System"},
                 {FILE_ATTRIBUTE_ARCHIVE, "Archiv"},
                 {FILE_ATTRIBUTE_COMPRESSED, "Komprimiert"},
                 {FILE_ATTRIBUTE_ENCRYPTED, "Verschlüsselt"},
                 {FILE_ATTRIBUTE_OFFLINE, "Offline"},
                 {FILE_ATTRIBUTE_TEMPORARY, "Temporär"}};
    QStringList names;
    for (const auto& k : known)
        if (attributes & k.bit)
            names << QString::fromUtf8(k.name);
    return names.isEmpty() ? QStringLiteral("keine") : names.join(QStringLiteral(", "));
}

// "DOMÄNE\Name" of the entry's owner; empty where the security API gives none (FAT, some network
// drives, Wine).
QString ownerOf(const std::wstring& path)
{
    // Points into descriptor, so it is valid only until LocalFree below and is never freed by
    // itself.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    QString text;
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use;
    // On success both lengths hold the characters written without the terminator. A name too long
    // for its buffer makes the lookup fail, and the owner stays empty.
    if (owner && LookupAccountSidW(nullptr, owner, name, &nameLength, domain, &domainLength, &use)) {
        text = QString::fromWCharArray(name, int(nameLength));
        if (domainLength > 0)
            text = QString::fromWCharArray(domain, int(domainLength)) + u'\\' + text;
    }
    LocalFree(descriptor);
    return text;
}

// The attributes of what the list shows for the entry: a link's target, or the link where the target
// is not there.
bool targetAttributes(const std::wstring& path, DWORD& attributes)
{
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows the link, and
    // FILE_FLAG_BACKUP_SEMANTICS is what lets it open a folder. Sharing everything keeps other
    // programs' access to the file undisturbed.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool read = GetFileInformationByHandle(h, &info) != FALSE;
    CloseHandle(h);
    // Written only on success: the caller's value, the link's own attributes, has to survive a
    // missing target.
    if (read)
        attributes = info.dwFileAttributes;
    return read;
}

} // namespace

bool ReadEntryDetails(const QByteArray& path, EntryDetails& out)
{
    const QString text = QDir::toNativeSeparators(QString::fromUtf8(path));
    const std::wstring wide = text.toStdWString();
    // Does not follow links, so a link whose target is gone still gets past the check below.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const QFileInfo fi(text);
    out.isLink = fi.isSymLink();
    if (out.isLink) {
        out.linkTarget = QDir::toNativeSeparators(fi.symLinkTarget()).toUtf8();
        out.danglingLink = !targetAttributes(wide, attributes);
    }
    if (out.danglingLink)
        out.mimeName = QStringLiteral("inode/symlink");
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        out.mimeName = QStringLiteral("inode/directory");
    out.attributes = attributeText(attributes);
    out.owner = ownerOf(wide);
    return true;
}
