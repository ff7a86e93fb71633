#pragma once
// Type name and icon name of list entries, from the extension alone: no file is opened.

#include <QHash>
#include <QMimeDatabase>
#include <QString>
#include <QStringView>
#include <vector>

namespace Kronel {

struct TypeInfo
{
    QString name;            // e.g. "Einfaches Textdokument", "Ordner"
    QString iconName;        // theme icon of the mime type
    QString genericIconName; // its generic fallback
};

// One lookup per extension; the comments follow the default locale at lookup time,
// so a cache lives for one fill.
class TypeNameCache
{
  public:
    TypeNameCache();

    void clear();
    // Index of the type of an entry named fileName; every folder shares one type.
    quint32 indexFor(QStringView fileName, bool isFolder);
    const TypeInfo& info(quint32 index) const { return m_types[index]; }
    quint32 size() const { return quint32(m_types.size()); }

    // The extension the type depends on: what follows the last '.', empty when there is none.
    static QStringView extensionOf(QStringView fileName);

  private:
    quint32 addType(const QMimeType& mime);

    QMimeDatabase m_db;
    QHash<QString, quint32> m_byExtension;
    QHash<QString, quint32> m_byMimeName;
    std::vector<TypeInfo> m_types;
    bool m_hasFolder = false;
    quint32 m_folder = 0;
};

} // namespace Kronel
