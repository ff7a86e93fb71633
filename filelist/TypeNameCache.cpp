/*
 * Gives list entries the index of a record holding a display name and icon names, worked out from
 * the entry's name and kind alone. A lookup goes from extension to MIME type to record and
 * remembers the result, so the database is asked once per distinct extension. Links get records of
 * their own, copied from their target's. An index stays good until clear() empties the table.
 */
#include "filelist/TypeNameCache.h"

namespace Kronel {

TypeNameCache::TypeNameCache() = default;

void TypeNameCache::clear()
{
    m_byExtension.clear();
    m_byMimeName.clear();
    m_types.clear();
    m_links.clear();
    // m_folder may keep its old number, since it is read only while this flag is set.
    m_hasFolder = false;
}

QByteArrayView TypeNameCache::extensionOf(QByteArrayView fileName)
{
    // "archive.tar.gz" gives "gz", ".bashrc" gives "bashrc", and "name." gives an empty view. The
    // view points into fileName.
    const qsizetype dot = fileName.lastIndexOf('.');
    if (dot < 0)
        return {};
    return fileName.sliced(dot + 1);
}

quint32 TypeNameCache::addType(const QMimeType& mime)
{
    // Several extensions can lead to one MIME type, as "jpg" and "jpeg" do; they then share one
    // record.
    const auto found = m_byMimeName.constFind(mime.name());
    if (found != m_byMimeName.cend())
        return found.value();
    const quint32 index = quint32(m_types.size());
    TypeInfo t;
    t.name = mime.comment();
    t.iconName = mime.iconName();
    t.genericIconName = mime.genericIconName();
    m_types.push_back(std::move(t));
    m_byMimeName.insert(mime.name(), index);
    return index;
}

quint32 TypeNameCache::linkTo(quint32 target, bool isFolder)
{
    const auto found = m_links.constFind(target);
    if (found != m_links.cend())
        return found.value();
    TypeInfo t = m_types[target];
    t.name = isFolder ? QStringLiteral("Verknüpfung auf Ordner") : QStringLiteral("Verknüpfung");
    t.link = true;
    const quint32 index = quint32(m_types.size());
    m_types.push_back(std::move(t));
    m_links.insert(target, index);
    return index;
}

quint32 TypeNameCache::indexFor(QByteArrayView fileName, bool isFolder, bool isLink)
{
    // The inner call leaves isLink false, so this recurses only once.
    if (isLink)
        return linkTo(indexFor(fileName, isFolder), isFolder);
    if (isFolder) {
        if (!m_hasFolder) {
            m_folder = addType(m_db.mimeTypeForName(QStringLiteral("inode/directory")));
            m_hasFolder = true;
        }
        return m_folder;
    }
    const QByteArrayView bytes = extensionOf(fileName);
    const std::string_view key(bytes.data(), size_t(bytes.size()));
    const auto found = m_byExtension.find(key);
    if (found != m_byExtension.end())
        return found->second;
    const QString extension = QString::fromUtf8(bytes);
    // A stand-in stem, so that only the extension can match: names like "Makefile" or "README"
    // get no type of their own.
    const QString probe =
        extension.isEmpty() ? QStringLiteral("kronel") : QStringLiteral("kronel.") + extension;
    const quint32 index = addType(m_db.mimeTypeForFile(probe, QMimeDatabase::MatchExtension));
    // Stores a copy of the key's bytes, so the entry outlives fileName.
    m_byExtension.emplace(key, index);
    return index;
}

} // namespace Kronel
