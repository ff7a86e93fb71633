#pragma once
// statfs types of the file systems whose own attributes the Unix platform code reads, and the
// extended attributes it reads there. Included by _unix.cpp files only.

#include <QtGlobal>

namespace Kronel {

constexpr quint32 FuseMagic = 0x65735546; // ntfs-3g among others
constexpr quint32 Ntfs3Magic = 0x7366746e;
constexpr quint32 CifsMagic = 0xFF534D42;
constexpr quint32 Smb2Magic = 0xFE534D42;
constexpr quint32 MsdosMagic = 0x4d44;
constexpr quint32 ExfatMagic = 0x2011BAB0;

inline bool IsNtfs(quint32 fsType)
{
    return fsType == FuseMagic || fsType == Ntfs3Magic;
}

inline bool IsSmb(quint32 fsType)
{
    return fsType == CifsMagic || fsType == Smb2Magic;
}

// The creation time as 8 bytes, a little-endian file time.
inline constexpr char NtfsCreationName[] = "system.ntfs_crtime";
inline constexpr char CifsCreationName[] = "user.cifs.creationtime";
// The DOS attributes (hidden 0x2, system 0x4, ...) as 4 bytes, little-endian.
inline constexpr char NtfsAttributesName[] = "system.ntfs_attrib";
inline constexpr char CifsAttributesName[] = "user.cifs.dosattrib";

} // namespace Kronel
