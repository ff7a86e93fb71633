#pragma once
// A list of entries with their stamps, as `kronel-cli show --json` writes it, read back to put the
// stamps back.

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>

class QIODevice;

namespace Kronel {

// The stamps of a list's entries by the SavedListKey of their paths as the run names them. A list of
// 1,000,000 entries took 300 MB as a hash of whole paths; each path is kept as a digest of its key
// instead (128 bits of its SHA-256: two paths that give the same one are not to be found), with its
// three stamps, 56 bytes an entry.
class SavedStamps
{
  public:
    // `line`: where the list gives the entry, counting up.
    void Insert(const QByteArray& key, const RawStamps& stamps, qint32 line);
    // After the last Insert, before the first Find. The first line that names a key a second time,
    // 0 where none does.
    qint32 Finish();
    // The stamps saved for the key, or false where the list has none.
    bool Find(const QByteArray& key, RawStamps& stamps) const;
    qsizetype Size() const { return m_items.size(); }

  private:
    using Digest = std::array<quint8, 16>;
    static Digest DigestOf(const QByteArray& key);
    struct Item
    {
        Digest digest;
        qint64 seconds[3];     // last write, creation, last access
        qint32 nanoseconds[3]; // -1: the list has no such stamp
        qint32 line;
    };
    QList<Item> m_items; // sorted by digest once finished
};

// The path without "." steps and doubled separators: "./Fotos//a.jpg" and "Fotos/a.jpg" name the
// same entry, whichever way the list and the run were given it. ".." stays: through a link it leads
// elsewhere.
QByteArray SavedListKey(const QByteArray& path);

// Reads one JSON object per line: "path" (or "path_base64" for the exact bytes), and "modified",
// "created", "accessed" each as an ISO date with its offset or null. `place` turns a path of the
// list into one as the run names it (relative paths against the working folder). An empty result
// means the list was read; otherwise it is why not, naming the line, and where two lines name the
// same entry, the entry as `shown` writes a path of the list for the reader. The list is read a line
// at a time: one of a million entries is several hundred megabytes.
QString LoadSavedList(QIODevice& in, const std::function<QByteArray(const QByteArray&)>& place,
                      const std::function<QString(const QByteArray&)>& shown, SavedStamps& out);

} // namespace Kronel
