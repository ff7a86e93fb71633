#include "filelist/FileListModel.h"

#include "filelist/CollationKey.h"
#include "filelist/DirectoryScan.h"
#include "filelist/NameOrder.h"
#include "filelist/TypeNameCache.h"
#include "filetime/StampText.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace Kronel {

namespace {

const QString MarkAscending = QStringLiteral(" \u2193");
const QString MarkDescending = QStringLiteral(" \u2191");

enum RowFlag : quint8
{
    RowFolder = 1,
    RowStamps = 2,   // the entry could be read: size and kind are known
    RowCreation = 4, // each stamp has a file time of its own; one without shows no text
    RowLastWrite = 8,
    RowLastAccess = 16,
    RowLink = 32,    // a symbolic link: stamps and kind are its target's
    RowPending = 64, // listed by name and kind, the stamps still to be read
};

// Raw values only; texts are made when asked for, to keep a row small. The names lie back to back
// in one buffer, a row holding an offset and a length: kronel-bench fill on 50,000 files measured
// 264 bytes per row so against 393 with a QByteArray per row (peak 38 MB against 41 MB), the fill
// as fast either way.
struct Row
{
    quint32 nameOffset = 0;
    quint32 typeIndex = 0;
    quint16 nameLength = 0;
    quint8 flags = 0;
    qint64 size = 0;
    FILETIME stamps[3]; // in column order: last write, creation, last access
};

constexpr qint64 NoTimeText = std::numeric_limits<qint64>::min();

// German order whatever the environment says: case ignored, umlauts with their base letter.
QCollator listCollator()
{
    QCollator collator(QLocale(QLocale::German, QLocale::Germany));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Ranks of n rows from a strict weak order on them.
template <typename Less> std::vector<quint32> ranksBy(size_t n, Less less)
{
    std::vector<quint32> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), less);
    std::vector<quint32> rank(n);
    quint32 current = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && less(sorted[i - 1], sorted[i]))
            ++current;
        rank[sorted[i]] = current;
    }
    return rank;
}

// Every row's place in the order of the names.
std::vector<quint32> nameRanks(const QCollator& collator, const std::vector<Row>& rows,
                               const QByteArray& names)
{
    return CollatedRanks(collator, rows.size(), [&](size_t i) {
        return QByteArrayView(names.constData() + rows[i].nameOffset, rows[i].nameLength);
    });
}

} // namespace

struct FileListModel::Private
{
    std::vector<Row> rows;
    QByteArray names;           // every row's native name, back to back
    std::vector<quint32> order; // shown row -> index into rows
    TypeNameCache types;
    QCollator collator;
    QString captions[ColumnCount];
    IconProvider iconProvider;
    LinkMarker linkMarker;
    size_t pending = 0; // rows with RowPending

    // Position of every row in a column's order, equal for rows that compare equal. Built when
    // a sort first needs it and kept until the next fill, so that a re-sort compares integers.
    std::vector<quint32> ranks[ColumnCount];
    mutable std::vector<std::optional<QVariant>> icons;

    const Row& at(int row) const { return rows[order[size_t(row)]]; }
    bool valid(int row) const { return row >= 0 && size_t(row) < order.size(); }

    QByteArrayView nativeOf(const Row& r) const
    {
        return QByteArrayView(names.constData() + r.nameOffset, r.nameLength);
    }
    QString captionOf(const Row& r) const { return QString::fromUtf8(nativeOf(r)); }

    QString sizeTextOf(const Row& r) const
    {
        if ((r.flags & RowFolder) || !(r.flags & RowStamps))
            return {};
        return FormatSizeKB(r.size);
    }

    bool hasTime(const Row& r, int which) const
    {
        static constexpr quint8 flagOf[3] = {RowLastWrite, RowCreation, RowLastAccess};
        return r.flags & flagOf[which];
    }

    QString timeTextOf(const Row& r, int which) const
    {
        return hasTime(r, which) ? FileTimeText(r.stamps[which]) : QString();
    }

    void resetCaches()
    {
        for (auto& r : ranks) {
            r.clear();
            r.shrink_to_fit();
        }
        icons.clear();
    }

    // A listing as clear() leaves it behind: the refill that follows can keep its name and type
    // orders when it finds the same names.
    struct Listing
    {
        std::vector<Row> rows;
        QByteArray names;
        std::vector<quint32> nameRanks;
        std::vector<quint32> typeRanks;
    };
    Listing previous;

    Listing takeListing()
    {
        return Listing{std::move(rows), std::move(names), std::move(ranks[ColName]),
                       std::move(ranks[ColType])};
    }

    void clearRows()
    {
        rows.clear();
        names.clear();
        order.clear();
        pending = 0;
        resetCaches();
        types.clear();
    }

    // Ranks from a strict weak order on source rows.
    template <typename Less> std::vector<quint32> ranksBy(Less less) const
    {
        return Kronel::ranksBy(rows.size(), less);
    }

    // Stands in for the size text: texts compare by length first, and at equal length by their
    // digits, which then sit at the same places; so the kilobytes order them, an empty text first.
    // Ties fall to the caption.
    static qint64 sizeRank(const Row& r)
    {
        if ((r.flags & RowFolder) || !(r.flags & RowStamps))
            return -1; // empty text
        if (r.size <= 0)
            return 0;
        if (r.size <= 1024)
            return 1;
        return r.size / 1024;
    }

    void ensureRanks(int column)
    {
        std::vector<quint32>& rank = ranks[column];
        if (rank.size() == rows.size())
            return;
        switch (column) {
        case ColName:
            rank = nameRanks(collator, rows, names);
            break;
        case ColSize: {
            ensureRanks(ColName);
            std::vector<qint64> sizes;
            sizes.reserve(rows.size());
            for (const Row& r : rows)
                sizes.push_back(sizeRank(r));
            const std::vector<quint32>& names = ranks[ColName];
            rank = ranksBy([&](quint32 a, quint32 b) {
                return sizes[a] != sizes[b] ? sizes[a] < sizes[b] : names[a] < names[b];
            });
            break;
        }
        case ColType:
            rank = typeRanks();
            break;
        case ColLastWrite:
        case ColCreation:
        case ColLastAccess: {
            const int which = column - ColLastWrite;
            std::vector<qint64> shown;
            shown.reserve(rows.size());
            for (const Row& r : rows) {
                qint64 order = 0;
                const bool ok = hasTime(r, which) && FileTimeTextOrder(r.stamps[which], order);
                shown.push_back(ok ? order : NoTimeText);
            }
            rank = ranksBy([&shown](quint32 a, quint32 b) { return shown[a] < shown[b]; });
            break;
        }
        default:
            break;
        }
    }

    // The order of "type name followed by caption". Most type names differ in their primary
    // weights before either ends, and then the type alone decides and the caption breaks ties.
    // Only types where one could run on into the other ("Word-Dokument", "Word-Dokumentvorlage")
    // need the collation of the joined texts.
    std::vector<quint32> typeRanks()
    {
        ensureRanks(ColName);
        const std::vector<quint32>& names = ranks[ColName];

        std::vector<quint32> typeOrder(types.size());
        std::iota(typeOrder.begin(), typeOrder.end(), 0u);
        std::sort(typeOrder.begin(), typeOrder.end(), [this](quint32 a, quint32 b) {
            return collator.compare(types.info(a).name, types.info(b).name) < 0;
        });
        // A new group starts where no caption can carry a type of the current group past the next
        // type name: U+FFFF has the highest primary weight there is.
        std::vector<quint32> group(types.size());
        std::vector<bool> joined; // per group: holds different type names, needs the joined texts
        std::vector<QString> current;
        for (quint32 type : typeOrder) {
            const QString& name = types.info(type).name;
            const bool opens = std::all_of(current.begin(), current.end(), [&](const QString& earlier) {
                return collator.compare(earlier + QChar(0xFFFF), name) < 0;
            });
            if (opens) {
                joined.push_back(false);
                current.clear();
            } else if (std::any_of(current.begin(), current.end(), [&](const QString& earlier) {
                           return collator.compare(earlier, name) != 0;
                       })) {
                joined.back() = true;
            }
            current.push_back(name);
            group[type] = quint32(joined.size() - 1);
        }

        std::vector<quint32> within(names);
        std::vector<quint32> mixed;
        for (quint32 row = 0; row < rows.size(); ++row) {
            if (joined[group[rows[row].typeIndex]])
                mixed.push_back(row);
        }
        if (!mixed.empty()) {
            std::vector<CollationKey> keys;
            keys.reserve(mixed.size());
            for (quint32 row : mixed)
                keys.emplace_back(collator, types.info(rows[row].typeIndex).name + captionOf(rows[row]));
            std::vector<quint32> byKey(mixed.size());
            std::iota(byKey.begin(), byKey.end(), 0u);
            auto less = [&keys](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; };
            std::sort(byKey.begin(), byKey.end(), less);
            quint32 current = 0;
            for (size_t i = 0; i < byKey.size(); ++i) {
                if (i > 0 && less(byKey[i - 1], byKey[i]))
                    ++current;
                within[mixed[byKey[i]]] = current;
            }
        }
        return ranksBy([&](quint32 a, quint32 b) {
            const quint32 ga = group[rows[a].typeIndex];
            const quint32 gb = group[rows[b].typeIndex];
            return ga != gb ? ga < gb : within[a] < within[b];
        });
    }

    // Where a source row goes: folders before files, then by rank, upside down when descending.
    // The row index in the low bits keeps the key unique and the sort to plain integers.
    quint64 sortKey(quint32 row, int column, bool ascending) const
    {
        const quint64 file = (rows[row].flags & RowFolder) ? 0 : 1;
        const quint32 rank = ranks[column][row];
        const quint64 oriented = ascending ? rank : 0xFFFFFFFFu - rank;
        return (file << 63) | (oriented << 31) | row;
    }

    int compare(quint32 row1, quint32 row2, int column, bool ascending) const
    {
        const bool folder1 = rows[row1].flags & RowFolder;
        const bool folder2 = rows[row2].flags & RowFolder;
        if (folder1 != folder2)
            return folder1 ? -1 : 1;
        const quint32 a = ranks[column][ascending ? row1 : row2];
        const quint32 b = ranks[column][ascending ? row2 : row1];
        return a < b ? -1 : (a > b ? 1 : 0);
    }
};

namespace {

// Same names in the same order, each of the same kind and so of the same type.
bool sameNamesAndKinds(const std::vector<Row>& rows1, const QByteArray& names1, const std::vector<Row>& rows2,
                       const QByteArray& names2)
{
    if (rows1.size() != rows2.size() || names1 != names2)
        return false;
    for (size_t i = 0; i < rows1.size(); ++i) {
        const Row& a = rows1[i];
        const Row& b = rows2[i];
        if (a.nameLength != b.nameLength || a.typeIndex != b.typeIndex ||
            (a.flags & (RowFolder | RowLink)) != (b.flags & (RowFolder | RowLink)))
            return false;
    }
    return true;
}

} // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent), d(new Private)
{
    d->captions[ColName] = QStringLiteral("Name");
    d->captions[ColSize] = QStringLiteral("Größe");
    d->captions[ColType] = QStringLiteral("Typ");
    d->captions[ColLastWrite] = QString::fromUtf8(LastWriteName);
    d->captions[ColCreation] = QString::fromUtf8(CreationName);
    d->captions[ColLastAccess] = QString::fromUtf8(LastAccessName);
}

FileListModel::~FileListModel()
{
    delete d;
}

struct FileListRows::Data
{
    std::vector<Row> rows;
    QByteArray names; // every row's native name, back to back
    TypeNameCache types;
    std::vector<quint32> nameRanks; // made with the rows, off the window's thread
};

FileListRows::FileListRows() : d(std::make_unique<Data>()) {}
FileListRows::~FileListRows() = default;
FileListRows::FileListRows(FileListRows&& other) noexcept = default;
FileListRows& FileListRows::operator=(FileListRows&& other) noexcept = default;

int FileListRows::size() const
{
    return d ? int(d->rows.size()) : 0;
}

FileListRows ScanFileList(const QByteArray& folder, const QString& mask, bool showFolders,
                          const std::function<bool()>& keepGoing, bool withStamps)
{
    FileListRows out;
    FileListRows::Data& d = *out.d;
    const PatternMatcher matcher(MakeSearchPattern(mask));
    DirectoryScan scan(folder);
    // Growing by doubling copies every row into fresh memory, and fresh memory is most of what a big
    // folder's listing costs; reserved pages cost nothing until they are filled.
    const DirectoryScan::Room room = scan.roomAtMost();
    d.rows.reserve(size_t(room.entries));
    d.names.reserve(room.nameBytes);
    bool stopped = false;
    while (!(stopped = keepGoing && !keepGoing()) && scan.next()) {
        if (scan.isHidden())
            continue;
        const QByteArrayView native = scan.name();
        if (native.size() > std::numeric_limits<quint16>::max())
            continue;
        // Row numbers and name offsets are 31 and 32 bits wide.
        if (d.rows.size() >= 0x7FFFFFFFu ||
            quint64(d.names.size()) + quint64(native.size()) > std::numeric_limits<quint32>::max())
            break;
        if (!matcher.matchesAll() && !matcher.matches(QString::fromUtf8(native)))
            continue;
        FileStamps stamps;
        // A link's kind is its target's: only its stamps tell.
        const bool later = !withStamps && !scan.stampsFromListing() && scan.kindFromListing();
        const bool haveStamps = !later && scan.readStamps(stamps);
        const bool isFolder = haveStamps ? stamps.isDirectory : scan.isDirectoryHint();
        if (isFolder && !showFolders)
            continue;

        const bool isLink = scan.isLink();

        Row r;
        r.nameOffset = quint32(d.names.size());
        r.nameLength = quint16(native.size());
        r.typeIndex = d.types.indexFor(native, isFolder, isLink);
        r.flags = (isFolder ? RowFolder : 0) | (isLink ? RowLink : 0) | (later ? RowPending : 0);
        if (haveStamps) {
            r.flags |= RowStamps | (stamps.hasLastWrite ? RowLastWrite : 0) |
                       (stamps.hasCreation ? RowCreation : 0) | (stamps.hasLastAccess ? RowLastAccess : 0);
        }
        if (haveStamps) {
            r.size = stamps.size;
            r.stamps[0] = stamps.lastWrite;
            r.stamps[1] = stamps.creation;
            r.stamps[2] = stamps.lastAccess;
        }
        d.names.append(native);
        d.rows.push_back(r);
    }
    // Collating the names is most of what sorting them costs: it is done here, on the scan's thread.
    if (!stopped)
        d.nameRanks = nameRanks(listCollator(), d.rows, d.names);
    return out;
}

void FileListModel::populate(const QByteArray& folder, const QString& mask, bool showFolders)
{
    adopt(ScanFileList(folder, mask, showFolders));
}

void FileListModel::adopt(FileListRows&& scanned)
{
    beginResetModel();
    // A refill of an unchanged folder finds the same names in the same order. Their name and type
    // orders still hold, and collating 100,000 names is most of what a sort costs.
    Private::Listing last = d->rows.empty() ? std::move(d->previous) : d->takeListing();
    d->previous = {};
    std::vector<quint32> nameRanks;
    std::vector<quint32> typeRanks;
    if (scanned.d && sameNamesAndKinds(last.rows, last.names, scanned.d->rows, scanned.d->names)) {
        nameRanks = std::move(last.nameRanks);
        typeRanks = std::move(last.typeRanks);
    }
    last = {};
    d->clearRows();
    d->collator = listCollator();
    if (scanned.d) {
        if (nameRanks.empty() && scanned.d->nameRanks.size() == scanned.d->rows.size())
            nameRanks = std::move(scanned.d->nameRanks);
        d->rows = std::move(scanned.d->rows);
        d->names = std::move(scanned.d->names);
        d->types = std::move(scanned.d->types);
        d->ranks[ColName] = std::move(nameRanks);
        d->ranks[ColType] = std::move(typeRanks);
    }
    d->order.resize(d->rows.size());
    std::iota(d->order.begin(), d->order.end(), 0u);
    d->icons.assign(d->types.size(), std::nullopt);
    d->pending = size_t(
        std::count_if(d->rows.begin(), d->rows.end(), [](const Row& r) { return r.flags & RowPending; }));
    endResetModel();
}

bool FileListModel::stampsComplete() const
{
    return d->pending == 0;
}

PendingStamps FileListModel::pendingStamps(int firstShown, int lastShown) const
{
    PendingStamps out;
    out.names = d->names;
    out.entries.reserve(d->pending);
    const auto add = [&](int shown) {
        const quint32 source = d->order[size_t(shown)];
        const Row& r = d->rows[source];
        if (r.flags & RowPending)
            out.entries.push_back({source, r.nameOffset, r.nameLength});
    };
    const int rows = rowCount();
    firstShown = std::max(firstShown, 0);
    lastShown = std::min(lastShown, rows - 1);
    for (int shown = firstShown; shown <= lastShown; ++shown)
        add(shown);
    for (int shown = 0; shown < rows; ++shown) {
        if (shown < firstShown || shown > lastShown)
            add(shown);
    }
    return out;
}

std::vector<quint32> FileListModel::pendingSourceRows(int firstShown, int lastShown) const
{
    std::vector<quint32> out;
    for (int shown = std::max(firstShown, 0); shown <= std::min(lastShown, rowCount() - 1); ++shown) {
        const quint32 source = d->order[size_t(shown)];
        if (d->rows[source].flags & RowPending)
            out.push_back(source);
    }
    return out;
}

void FileListModel::fillStamps(const std::vector<ReadStamps>& stamps)
{
    bool any = false;
    for (const ReadStamps& in : stamps) {
        if (in.row >= d->rows.size() || !(d->rows[in.row].flags & RowPending))
            continue;
        Row& r = d->rows[in.row];
        r.flags &= quint8(~RowPending);
        --d->pending;
        any = true;
        if (!in.read)
            continue;
        const FileStamps& s = in.stamps;
        r.flags |= RowStamps | (s.hasLastWrite ? RowLastWrite : 0) | (s.hasCreation ? RowCreation : 0) |
                   (s.hasLastAccess ? RowLastAccess : 0);
        r.size = s.size;
        r.stamps[0] = s.lastWrite;
        r.stamps[1] = s.creation;
        r.stamps[2] = s.lastAccess;
    }
    if (!any)
        return;
    for (int column : {ColSize, ColLastWrite, ColCreation, ColLastAccess}) {
        d->ranks[column].clear();
        d->ranks[column].shrink_to_fit();
    }
    emit dataChanged(index(0, ColSize), index(rowCount() - 1, ColLastAccess), {Qt::DisplayRole});
}

void FileListModel::clear()
{
    beginResetModel();
    if (!d->rows.empty())
        d->previous = d->takeListing();
    d->clearRows();
    endResetModel();
}

void FileListModel::sortRows(int column, bool ascending)
{
    if (column < 0 || column >= ColumnCount) {
        column = ColName;
        ascending = true;
    }

    if (!d->rows.empty()) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<quint32> sourceRows;
        sourceRows.reserve(size_t(before.size()));
        for (const QModelIndex& index : before)
            sourceRows.push_back(d->order[size_t(index.row())]);

        d->ensureRanks(column);
        std::vector<quint64> keys(d->order.size());
        for (quint32 row = 0; row < keys.size(); ++row)
            keys[row] = d->sortKey(row, column, ascending);
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            d->order[i] = quint32(keys[i] & 0x7FFFFFFFu);

        if (!before.isEmpty()) {
            std::vector<int> shownAt(d->order.size());
            for (size_t i = 0; i < d->order.size(); ++i)
                shownAt[d->order[i]] = int(i);
            QModelIndexList after;
            after.reserve(before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                after.push_back(index(shownAt[sourceRows[size_t(i)]], before[i].column()));
            changePersistentIndexList(before, after);
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    for (QString& caption : d->captions) {
        caption.remove(MarkAscending);
        caption.remove(MarkDescending);
    }
    d->captions[column] += ascending ? MarkAscending : MarkDescending;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int FileListModel::CompareFileItems(int row1, int row2, int column, bool ascending) const
{
    if (!d->valid(row1) || !d->valid(row2))
        return 0;
    if (column < 0 || column >= ColumnCount) {
        column = ColName;
        ascending = true;
    }
    d->ensureRanks(column);
    return d->compare(d->order[size_t(row1)], d->order[size_t(row2)], column, ascending);
}

void FileListModel::setColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= ColumnCount)
        return;
    d->captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString FileListModel::columnCaption(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return {};
    return d->captions[column];
}

QString FileListModel::caption(int row) const
{
    return d->valid(row) ? d->captionOf(d->at(row)) : QString();
}

QByteArray FileListModel::nativeName(int row) const
{
    return d->valid(row) ? d->nativeOf(d->at(row)).toByteArray() : QByteArray();
}

bool FileListModel::isFolder(int row) const
{
    return d->valid(row) && (d->at(row).flags & RowFolder);
}

QString FileListModel::subItem(int row, int index) const
{
    if (!d->valid(row))
        return {};
    const Row& r = d->at(row);
    switch (index) {
    case 0:
        return d->sizeTextOf(r);
    case 1:
        return d->types.info(r.typeIndex).name;
    case 2:
    case 3:
    case 4:
        return d->timeTextOf(r, index - 2);
    default:
        return {};
    }
}

void FileListModel::setIconProvider(IconProvider provider)
{
    d->iconProvider = std::move(provider);
    d->icons.assign(d->types.size(), std::nullopt);
    if (!d->rows.empty())
        emit dataChanged(index(0, ColName), index(rowCount() - 1, ColName), {Qt::DecorationRole});
}

void FileListModel::setLinkMarker(LinkMarker marker)
{
    d->linkMarker = std::move(marker);
    d->icons.assign(d->types.size(), std::nullopt);
    if (!d->rows.empty())
        emit dataChanged(index(0, ColName), index(rowCount() - 1, ColName), {Qt::DecorationRole});
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(d->order.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

static Qt::Alignment columnAlignment(int column)
{
    switch (column) {
    case FileListModel::ColSize:
        return Qt::AlignRight | Qt::AlignVCenter;
    case FileListModel::ColLastWrite:
    case FileListModel::ColCreation:
    case FileListModel::ColLastAccess:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || !d->valid(index.row()) || index.column() < 0 ||
        index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == ColName ? caption(index.row()) : subItem(index.row(), index.column() - 1);
    case Qt::TextAlignmentRole:
        return int(columnAlignment(index.column()));
    case Qt::DecorationRole: {
        if (index.column() != ColName || !d->iconProvider)
            return {};
        const Row& r = d->at(index.row());
        std::optional<QVariant>& icon = d->icons[r.typeIndex];
        if (!icon) {
            const TypeInfo& type = d->types.info(r.typeIndex);
            const bool folder = r.flags & RowFolder;
            QVariant found = d->iconProvider(type.iconName, folder);
            if (!found.isValid() && !type.genericIconName.isEmpty())
                found = d->iconProvider(type.genericIconName, folder);
            if (type.link && d->linkMarker)
                found = d->linkMarker(found);
            icon = std::move(found);
        }
        return *icon;
    }
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return d->captions[section];
    case Qt::TextAlignmentRole:
        return int(columnAlignment(section));
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace Kronel
