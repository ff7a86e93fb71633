#pragma once
// Rows of the file list: one per entry of the current folder, in report style.

#include "filelist/NameMask.h"
#include "filelist/RowText.h"
#include "filetime/FileStamps.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Kronel {

// The entries of one folder as a scan found them, unsorted, ready for FileListModel::adopt().
// Made on any thread; the model takes them over on its own.
class FileListRows
{
  public:
    FileListRows();
    ~FileListRows();
    FileListRows(FileListRows&& other) noexcept;
    FileListRows& operator=(FileListRows&& other) noexcept;
    int size() const;

  private:
    friend class FileListModel;
    friend FileListRows ScanFileList(const QByteArray&, const QString&, bool, const std::function<bool()>&,
                                     bool);
    struct Data;
    std::unique_ptr<Data> d;
};

// Reads the entries of folder (native path ending in '/') whose names match the pattern of mask.
// Hidden entries, "." and ".." are never listed; an unreadable folder gives no rows. keepGoing, when
// given, is asked before each entry; false ends the scan with what it has so far. Without withStamps
// the rows get names and kinds from the listing alone where it tells them, and their stamps are read
// later (FileListModel::pendingStamps()).
FileListRows ScanFileList(const QByteArray& folder, const QString& mask, bool showFolders,
                          const std::function<bool()>& keepGoing = {}, bool withStamps = true);

// Rows whose stamps are still to be read, in the order to read them. Made on the model's thread,
// read on any: the names are the listing's own buffer, shared and never changed.
struct PendingStamps
{
    struct Entry
    {
        quint32 row; // source row of the model
        quint32 nameOffset;
        quint16 nameLength;
    };
    QByteArray folder;
    QByteArray names;
    std::vector<Entry> entries;
    QByteArrayView name(const Entry& e) const
    {
        return QByteArrayView(names.constData() + e.nameOffset, e.nameLength);
    }
};

struct ReadStamps
{
    quint32 row; // source row of the model
    bool read = false;
    FileStamps stamps;
};

class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColName = 0, ColSize, ColType, ColLastWrite, ColCreation, ColLastAccess, ColumnCount };

    explicit FileListModel(QObject* parent = nullptr);
    ~FileListModel() override;

    // Replaces every row with the entries of folder (native path ending in '/') whose
    // names match the pattern of mask. Hidden entries, "." and ".." are never listed.
    // An unreadable folder gives an empty list. Rows come unsorted; call sortRows().
    void populate(const QByteArray& folder, const QString& mask, bool showFolders);
    // Replaces every row with those of a scan. Rows come unsorted; call sortRows().
    void adopt(FileListRows&& rows);
    // Whether every row has its stamps, size and kind; a row that could not be read counts as done.
    bool stampsComplete() const;
    // The rows still without stamps: the shown rows first to last first, then the others in shown order.
    PendingStamps pendingStamps(int firstShown, int lastShown) const;
    // Source rows of the shown rows first to last that still lack their stamps.
    std::vector<quint32> pendingSourceRows(int firstShown, int lastShown) const;
    // Puts stamps read since in; rows stay where they are until the next sort.
    void fillStamps(const std::vector<ReadStamps>& stamps);
    void clear();

    // Orders the rows by CompareFileItems and moves the direction mark to column.
    void sortRows(int column, bool ascending);
    // <0 when row1 comes first, >0 when row2 does; folders first in both directions.
    int CompareFileItems(int row1, int row2, int column, bool ascending) const;

    // Header captions without marks are set by the window; marks are added by sortRows().
    void setColumnCaption(int column, const QString& caption);
    QString columnCaption(int column) const; // with its mark, as shown

    QString caption(int row) const;         // name as shown
    QByteArray nativeName(int row) const;   // exact bytes of the name
    bool isFolder(int row) const;           // StateIndex 0
    QString subItem(int row, int index) const; // 0 size, 1 type, 2 last write, 3 creation, 4 last access

    // QtCore cannot hold icons: the window supplies them by mime icon name. An invalid QVariant
    // means "no icon under that name"; the model then asks once more with the generic icon name.
    // Asked once per type and fill, not once per row.
    using IconProvider = std::function<QVariant(const QString& iconName, bool isFolder)>;
    void setIconProvider(IconProvider provider);
    // Turns the icon of a link's target into the link's: the window draws the link emblem over it.
    using LinkMarker = std::function<QVariant(const QVariant& targetIcon)>;
    void setLinkMarker(LinkMarker marker);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Private;
    Private* d;
};

} // namespace Kronel
