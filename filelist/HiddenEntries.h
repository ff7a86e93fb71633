#pragma once
// Platform layer: the one rule for which entries of a folder the list and the tree leave out as
// hidden. HiddenEntries_unix.cpp (the volume's hidden and system marks on NTFS and SMB volumes:
// ntfs-3g, ntfs3, CIFS; a leading "." on other file systems) and HiddenEntries_win.cpp (the hidden
// and system attributes).

#include <QByteArray>

namespace Kronel {

#ifdef _WIN32
// The attributes of a listing's entry.
bool IsHiddenEntry(quint32 attributes);
#else
// The entries of one open folder; the volume is asked once, on construction.
class HiddenEntries
{
  public:
    // dirfd: the open folder; folder: its native path, for the attribute call.
    HiddenEntries(int dirfd, const QByteArray& folder);
    bool isHidden(const char* name, qsizetype length);

  private:
    const char* m_dosAttribute = nullptr; // null: the leading dot decides
    bool m_fuse = false;
    QByteArray m_path; // folder with '/', then the current entry's name for the attribute call
    qsizetype m_folderLength = 0;
};
#endif

} // namespace Kronel
