#pragma once
// Type name and icon name of list entries, from the extension alone: no file is opened.

#include <QByteArrayView>
#include <QHash>
#include <QMimeDatabase>
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kronel {

struct TypeInfo
{
    QString name;            // e.g. "Einfaches Textdokument", "Ordner"
    QString iconName;        // theme icon of the mime type
    QString genericIconName; // its generic fallback
    bool link = false;       // the icon gets the link emblem
};

// One lookup per extension; the comments follow the default locale at lookup time,
// so a cache lives for one fill.
class TypeNameCache
{
  public:
    TypeNameCache();
    // The table moves; each cache keeps its own handle on the shared mime database.
    TypeNameCache(TypeNameCache&& other) noexcept { *this = std::move(other); }
    TypeNameCache& operator=(TypeNameCache&& other) noexcept
    {
        m_byExtension = std::move(other.m_byExtension);
        m_byMimeName = std::move(other.m_byMimeName);
        m_types = std::move(other.m_types);
        m_links = std::move(other.m_links);
        m_hasFolder = std::exchange(other.m_hasFolder, false);
        m_folder = other.m_folder;
        return *this;
    }

    void clear();
    // Index of the type of an entry by its native (UTF-8) name; every folder shares one type.
    // A link is named as one, "Verknüpfung auf Ordner" or "Verknüpfung", with the icon its target's
    // kind and name would give.
    quint32 indexFor(QByteArrayView fileName, bool isFolder, bool isLink = false);
    const TypeInfo& info(quint32 index) const { return m_types[index]; }
    quint32 size() const { return quint32(m_types.size()); }

    // The extension the type depends on: what follows the last '.', empty when there is none.
    static QByteArrayView extensionOf(QByteArrayView fileName);

  private:
    quint32 addType(const QMimeType& mime);
    quint32 linkTo(quint32 target, bool isFolder);

    QMimeDatabase m_db;
    // Keyed by the extension's bytes, so that the common case needs neither decoding nor allocation.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, quint32, Hash, std::equal_to<>> m_byExtension;
    QHash<QString, quint32> m_byMimeName;
    std::vector<TypeInfo> m_types;
    QHash<quint32, quint32> m_links; // type of the target -> type of a link to it
    bool m_hasFolder = false;
    quint32 m_folder = 0;
};

} // namespace Kronel
