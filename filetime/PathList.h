#pragma once
// The entries of a run in their order, kept compactly: the walk of a big tree hands over a million
// entries in a few thousand folders, so each folder is kept once and each entry as its name after
// it. As whole paths in a QList, 1,000,000 entries of 109 bytes took about 150 MB; this takes the
// names and 12 bytes an entry.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <vector>

namespace Kronel {

class PathList
{
  public:
    PathList() = default;
    explicit PathList(const QList<QByteArray>& paths);

    void Append(const QByteArray& path);
    qsizetype Size() const { return qsizetype(m_folderOf.size()); }
    bool IsEmpty() const { return m_folderOf.empty(); }
    // The path exactly as it was appended.
    QByteArray At(qsizetype index) const;

  private:
    QList<QByteArray> m_folders; // each up to and with its last separator; "" for a bare name
    QHash<QByteArray, qint32> m_folderIds;
    // The names after the folders, one after the other in blocks of a fixed size: one growing array
    // was copied as it grew, and twice its size at that moment counted.
    QList<QByteArray> m_blocks;
    std::vector<qint64> m_nameAt; // block << 32 | position of each entry's name in it
    std::vector<qint32> m_folderOf;
};

} // namespace Kronel
