#pragma once
// The folder tree: folders only, read a level at a time when a node is expanded or chosen.
// It never looks at files and never watches the file system.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <memory>

namespace Kronel {

class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
  public:
    // roots: the top-level folders as native paths ending in '/'; by default "/" or the drives.
    explicit FolderTreeModel(QObject* parent = nullptr);
    FolderTreeModel(const QList<QByteArray>& roots, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // QtCore cannot hold icons: the window hands in the one icon every folder shows.
    void setFolderIcon(const QVariant& icon) { m_folderIcon = icon; }

    // Native path of a node: "/" for the root, "/a/b" below it (no trailing '/').
    QByteArray filePath(const QModelIndex& index) const;
    // The node of a folder, reading the levels on the way as far as needed. A hidden folder on
    // the way is shown, as the user asked for it. Invalid when path is no existing folder.
    QModelIndex index(const QByteArray& path);
    // Reads a loaded node's level again when entries came or went there since: gone folders leave,
    // new ones come; the rest stay as they are.
    void refresh(const QModelIndex& index);
    // How many entries all reads so far had to stat to learn whether they are folders.
    int statCalls() const { return m_statCalls; }
    // How many levels were read so far.
    int levelReads() const { return m_levelReads; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    QByteArray pathOf(const Node* node) const;
    void load(Node* node);
    void insertChild(Node* parent, const QByteArray& name);
    int sortedPosition(const Node* parent, const QString& caption, const QByteArray& name) const;

    std::unique_ptr<Node> m_top; // invisible; its children are the roots
    QVariant m_folderIcon;
    int m_statCalls = 0;
    int m_levelReads = 0;
};

} // namespace Kronel
