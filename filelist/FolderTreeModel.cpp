/*
 * Keeps folder nodes under an invisible top node and reads a level from disk when it is first
 * needed. A view gets there through canFetchMore() and fetchMore(), index(path) by walking down
 * from a root; both end in load(). Model indexes carry a node's address and the row stored in it,
 * so siblings must be renumbered before a row change is announced as finished. refresh() compares
 * folder versions and touches just the rows that differ, so the other nodes keep what was loaded
 * below them.
 */
#include "filelist/FolderTreeModel.h"

#include "filelist/FolderScan.h"
#include "filetime/NativePath.h"

#include <QCollator>
#include <QDir>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace Kronel {

struct FolderTreeModel::Node
{
    QByteArray name; // exact bytes; a root holds its whole path
    QString caption;
    Node* parent = nullptr;
    // Position in parent->children, which lets indexOf() build an index without searching the
    // siblings.
    int row = 0;
    // Also true for a level that was read and turned out empty or unreadable.
    bool loaded = false;
    qint64 version = 0; // FolderVersion() when the level was read
    // Owns the nodes one by one: their addresses, held by model indexes and by parent, survive
    // when the vector grows or shifts.
    std::vector<std::unique_ptr<Node>> children;

    void renumberChildren()
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->row = int(i);
    }
};

namespace {

// The order of today's tree: case-insensitive, digits by value, the default locale's collation;
// the bytes decide between names that collate equal.
QCollator folderCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

bool comesBefore(const QCollator& collator, const QString& a, const QByteArray& aName, const QString& b,
                 const QByteArray& bName)
{
    // "Docs" and "docs" collate equal, so the bytes put "Docs" first. The result is 0 for
    // identical names alone, which keeps the order strict.
    const int c = collator.compare(a, b);
    return c != 0 ? c < 0 : aName < bName;
}

} // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : FolderTreeModel(FolderRoots(), parent) {}

FolderTreeModel::FolderTreeModel(const QList<QByteArray>& roots, QObject* parent)
    : QAbstractItemModel(parent), m_top(std::make_unique<Node>())
{
    // The top node has no folder of its own to read; marked as loaded, it is never offered for
    // fetching.
    m_top->loaded = true;
    for (const QByteArray& root : roots) {
        auto node = std::make_unique<Node>();
        node->name = root;
        // In the path bar's spelling: "C:\\" on Windows.
        node->caption = QDir::toNativeSeparators(PathText(root));
        node->parent = m_top.get();
        node->row = int(m_top->children.size());
        m_top->children.push_back(std::move(node));
    }
}

FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_top.get();
}

QModelIndex FolderTreeModel::indexOf(Node* node) const
{
    // The top node must map to the invalid index, which is how Qt names the parent of top-level
    // rows; nodeOf() does the reverse.
    return node == m_top.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

QByteArray FolderTreeModel::pathOf(const Node* node) const
{
    if (node == m_top.get())
        return {};
    if (node->parent == m_top.get())
        return node->name;
    // Climbs to the root and joins on the way back: "/" and "a" give "/a", then "b" gives "/a/b".
    // The root's own '/' is not doubled.
    QByteArray path = pathOf(node->parent);
    if (!path.endsWith('/'))
        path += '/';
    return path + node->name;
}

QByteArray FolderTreeModel::filePath(const QModelIndex& index) const
{
    QByteArray path = pathOf(nodeOf(index));
    // A root keeps its '/' ("/", "C:/"); every other path ends without one.
    if (index.isValid() && nodeOf(index)->parent != m_top.get() && path.endsWith('/'))
        path.chop(1);
    return path;
}

int FolderTreeModel::sortedPosition(const Node* parent, const QString& caption, const QByteArray& name) const
{
    const QCollator collator = folderCollator();
    // A binary search for the first child that does not come before the new name; it relies on the
    // children being in comesBefore() order, as load() and insertChild() leave them.
    const auto at = std::partition_point(
        parent->children.begin(), parent->children.end(), [&](const std::unique_ptr<Node>& child) {
            return comesBefore(collator, child->caption, child->name, caption, name);
        });
    return int(at - parent->children.begin());
}

void FolderTreeModel::load(Node* node)
{
    // Set first, so that a view reacting to the inserted rows does not start a second read of this
    // level.
    node->loaded = true;
    SubfolderList found = ListSubfolders(pathOf(node));
    m_statCalls += found.statCalls;
    ++m_levelReads;
    node->version = found.version;
    // An empty range would make the last row -1, which beginInsertRows() does not accept.
    if (found.names.empty())
        return;

    struct Entry
    {
        QString caption;
        QByteArray name;
    };
    std::vector<Entry> entries;
    entries.reserve(found.names.size());
    // Braced initializers run left to right, so the caption is made before the name is moved away.
    for (QByteArray& name : found.names)
        entries.push_back({PathText(name), std::move(name)});
    const QCollator collator = folderCollator();
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        return comesBefore(collator, a.caption, a.name, b.caption, b.name);
    });

    beginInsertRows(indexOf(node), 0, int(entries.size()) - 1);
    node->children.reserve(entries.size());
    for (Entry& entry : entries) {
        auto child = std::make_unique<Node>();
        child->name = std::move(entry.name);
        child->caption = std::move(entry.caption);
        child->parent = node;
        node->children.push_back(std::move(child));
    }
    // Has to come before endInsertRows(): views ask for indexes as soon as that signal goes out.
    node->renumberChildren();
    endInsertRows();
}

void FolderTreeModel::insertChild(Node* parent, const QByteArray& name)
{
    auto child = std::make_unique<Node>();
    child->name = name;
    child->caption = PathText(name);
    child->parent = parent;
    // The row is found before the insertion, as beginInsertRows() must be told the place while the
    // children are still unchanged.
    const int row = sortedPosition(parent, child->caption, name);
    beginInsertRows(indexOf(parent), row, row);
    parent->children.insert(parent->children.begin() + row, std::move(child));
    parent->renumberChildren();
    endInsertRows();
}

QModelIndex FolderTreeModel::index(const QByteArray& path)
{
    // The longest root the path starts with.
    Node* node = nullptr;
    for (const auto& root : m_top->children) {
        const QByteArray& r = root->name;
        // A root matches with or without its '/': "C:" finds "C:/". The equality test comes first,
        // so path is longer than r whenever at() is reached.
        const bool matches = path == r || path == r.chopped(r.endsWith('/') ? 1 : 0) ||
                             (path.startsWith(r) && (r.endsWith('/') || path.at(r.size()) == '/'));
        // With the roots "/" and "/mnt/", the path "/mnt/a" belongs to the second.
        if (matches && (!node || r.size() > node->name.size()))
            node = root.get();
    }
    if (!node || !IsFolder(path))
        return {};

    // "/home/x" under "/" leaves "home/x", so the parts are "home" and "x"; a doubled or trailing
    // '/' gives empty parts, skipped below.
    const QList<QByteArray> parts = path.mid(node->name.size()).split('/');
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return {}; // only clean paths lead somewhere
        if (!node->loaded)
            load(node);
        auto it = std::find_if(node->children.begin(), node->children.end(),
                               [&](const std::unique_ptr<Node>& child) { return child->name == part; });
        if (it == node->children.end()) {
            // Hidden, or made after the level was read.
            if (!IsFolder(pathOf(node) + (pathOf(node).endsWith('/') ? "" : "/") + part))
                return {};
            insertChild(node, part);
            // The insertion invalidated the iterator, and the new child stands at its sorted
            // place, so it is looked up again.
            it = std::find_if(node->children.begin(), node->children.end(),
                              [&](const std::unique_ptr<Node>& child) { return child->name == part; });
        }
        node = it->get();
    }
    return indexOf(node);
}

void FolderTreeModel::refresh(const QModelIndex& index)
{
    Node* node = nodeOf(index);
    // The invalid index means the top node, whose children are the given roots and not the content
    // of any folder. A level never read has nothing to bring up to date.
    if (!index.isValid() || !node->loaded)
        return;
    // A level of 100,000 files is not read again only because the user came back.
    if (node->version != 0 && FolderVersion(pathOf(node)) == node->version)
        return;
    SubfolderList found = ListSubfolders(pathOf(node));
    m_statCalls += found.statCalls;
    ++m_levelReads;
    node->version = found.version;
    // Sorted by bytes for the binary searches below; this differs from the collated order of the
    // children.
    std::sort(found.names.begin(), found.names.end());

    // Runs from the last row up, so an erased row does not shift those still to be checked.
    for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        if (std::binary_search(found.names.begin(), found.names.end(), node->children[size_t(row)]->name))
            continue;
        // A hidden folder the user went into stays while it exists (hidden as the list hides it).
        if (IsFolder(pathOf(node->children[size_t(row)].get())))
            continue;
        beginRemoveRows(index, row, row);
        node->children.erase(node->children.begin() + row);
        node->renumberChildren();
        endRemoveRows();
    }
    // Taken after the removals and including the hidden folders that stayed, so none of them is
    // inserted twice.
    std::vector<QByteArray> known;
    known.reserve(node->children.size());
    for (const auto& child : node->children)
        known.push_back(child->name);
    std::sort(known.begin(), known.end());
    for (const QByteArray& name : found.names) {
        if (!std::binary_search(known.begin(), known.end(), name))
            insertChild(node, name);
    }
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// A level not read yet may hold folders; reading it only to draw the expander would read every
// folder on the screen.
bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    // An unread level answers true; once load() has found nothing there, the answer turns false.
    const Node* node = nodeOf(parent);
    return !node->loaded || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return !nodeOf(parent)->loaded;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* node = nodeOf(parent);
    if (!node->loaded)
        load(node);
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->caption;
    case Qt::DecorationRole:
        return m_folderIcon;
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace Kronel
