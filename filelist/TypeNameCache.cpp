#include "filelist/TypeNameCache.h"

namespace Kronel {

TypeNameCache::TypeNameCache() = default;

void TypeNameCache::clear()
{
    m_byExtension.clear();
    m_byMimeName.clear();
    m_types.clear();
    m_hasFolder = false;
}

QStringView TypeNameCache::extensionOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return fileName.mid(dot + 1);
}

quint32 TypeNameCache::addType(const QMimeType& mime)
{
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

quint32 TypeNameCache::indexFor(QStringView fileName, bool isFolder)
{
    if (isFolder) {
        if (!m_hasFolder) {
            m_folder = addType(m_db.mimeTypeForName(QStringLiteral("inode/directory")));
            m_hasFolder = true;
        }
        return m_folder;
    }
    const QString extension = extensionOf(fileName).toString();
    const auto found = m_byExtension.constFind(extension);
    if (found != m_byExtension.cend())
        return found.value();
    // A stand-in stem, so that only the extension can match: names like "Makefile" or "README"
    // get no type of their own.
    const QString probe =
        extension.isEmpty() ? QStringLiteral("kronel") : QStringLiteral("kronel.") + extension;
    const quint32 index = addType(m_db.mimeTypeForFile(probe, QMimeDatabase::MatchExtension));
    m_byExtension.insert(extension, index);
    return index;
}

} // namespace Kronel
