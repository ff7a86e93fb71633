#include "filetime/PathList.h"

#include "filetime/NativePath.h"

#include <algorithm>

namespace Kronel {

namespace {

constexpr qsizetype BlockSize = 1 << 20;

} // namespace

PathList::PathList(const QList<QByteArray>& paths)
{
    for (const QByteArray& path : paths)
        Append(path);
}

void PathList::Append(const QByteArray& path)
{
    qsizetype cut = path.size();
    while (cut > 0 && !IsPathSeparator(path.at(cut - 1)))
        --cut;
    const QByteArrayView folder = QByteArrayView(path).first(cut);
    // A folder's files come one after the other; its subfolders' entries only interrupt them.
    qint32 id = m_folderOf.empty() ? -1 : m_folderOf.back();
    if (id < 0 || QByteArrayView(m_folders.at(id)) != folder) {
        const QByteArray key = folder.toByteArray();
        const auto found = m_folderIds.constFind(key);
        if (found != m_folderIds.cend()) {
            id = *found;
        } else {
            id = qint32(m_folders.size());
            m_folders.append(key);
            m_folderIds.insert(key, id);
        }
    }
    const QByteArrayView name = QByteArrayView(path).sliced(cut);
    if (m_blocks.isEmpty() || m_blocks.back().capacity() - m_blocks.back().size() < name.size()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(BlockSize, name.size()));
    }
    m_nameAt.push_back(qint64(m_blocks.size() - 1) << 32 | m_blocks.back().size());
    m_blocks.back().append(name);
    m_folderOf.push_back(id);
}

QByteArray PathList::At(qsizetype index) const
{
    const qint64 at = m_nameAt[size_t(index)];
    const QByteArray& block = m_blocks.at(at >> 32);
    const qsizetype start = qsizetype(at & 0xFFFFFFFF);
    // A name ends where the next one starts, or with its block.
    const bool nextHere =
        size_t(index + 1) < m_nameAt.size() && m_nameAt[size_t(index + 1)] >> 32 == at >> 32;
    const qsizetype end = nextHere ? qsizetype(m_nameAt[size_t(index + 1)] & 0xFFFFFFFF) : block.size();
    const QByteArray& folder = m_folders.at(m_folderOf[size_t(index)]);
    QByteArray path;
    path.reserve(folder.size() + end - start);
    path.append(folder);
    path.append(block.constData() + start, end - start);
    return path;
}

} // namespace Kronel
