// The folder tree's model: folders only, sorted as the tree always was, names as exact bytes,
// and a folder full of files costs no stat per file.
#include "../MountedImage.h"
#include "../TestFiles.h"
#include "filelist/FolderTreeModel.h"
#include "filetime/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Kronel;

namespace {

// One fixture entry: "d:name" folder, "f:name" file, "l:name>target" symbolic link, "n:count"
// that many files. Names are raw bytes; a name starting with a dot is hidden (on Windows by its
// attribute, which Linux does not need).
void makeEntries(const QByteArray& base, const QList<QByteArray>& entries)
{
    for (const QByteArray& entry : entries) {
        const QByteArray kind = entry.left(2);
        const QByteArray rest = entry.mid(2);
        const bool hidden = rest.mid(rest.lastIndexOf('/') + 1).startsWith('.');
        if (kind == "d:") {
            QVERIFY2(MakeFolder(base + rest), entry.constData());
        } else if (kind == "f:") {
            QVERIFY2(MakeFile(base + rest), entry.constData());
        } else if (kind == "l:") {
            const QList<QByteArray> parts = rest.split('>');
            QVERIFY2(MakeSymlink(parts[1], base + parts[0]), entry.constData());
        } else if (kind == "n:") {
            for (int i = 0; i < rest.toInt(); ++i)
                QVERIFY(MakeFile(base + "datei_" + QByteArray::number(i) + ".txt"));
        }
        if (hidden)
            QVERIFY2(MarkHidden(base + rest), entry.constData());
    }
}

QList<QByteArray> childNames(FolderTreeModel& model, const QModelIndex& node)
{
    if (model.canFetchMore(node))
        model.fetchMore(node);
    QList<QByteArray> names;
    for (int row = 0; row < model.rowCount(node); ++row) {
        const QByteArray path = model.filePath(model.index(row, 0, node));
        names << path.mid(path.lastIndexOf('/') + 1);
    }
    return names;
}

} // namespace

class TstFolderTree : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void rootsAreTheTopLevel();
    void children_data();
    void children();
    void hiddenAsTheListHidesIt_data();
    void hiddenAsTheListHidesIt();
    void captionsAreText_data();
    void captionsAreText();
    void levelsLoadWhenAsked();
    void pathsLeadToTheirNode_data();
    void pathsLeadToTheirNode();
    void refreshKeepsWhatStays();
    void refreshReadsOnlyAfterEntriesChanged();

  private:
    QTemporaryDir m_probeDir;
    QString m_noLinks; // why no symbolic links can be made here, or empty
};

void TstFolderTree::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(m_probeDir.isValid());
    m_noLinks = SymlinkProblem(NativePath(m_probeDir.path()));
}

// "/" on Linux; the drives on Windows, the system's among them.
void TstFolderTree::rootsAreTheTopLevel()
{
    const QByteArray top = IsWindows() ? "C:/" : "/";
    const QByteArray inside = IsWindows() ? "windows" : "tmp";
    FolderTreeModel model;
    if (!IsWindows())
        QCOMPARE(model.rowCount(), 1);
    const QModelIndex root = model.index(top);
    QVERIFY(root.isValid());
    QVERIFY(!root.parent().isValid());
    // Spelt as the path bar spells it.
    QCOMPARE(model.data(root).toString(), IsWindows() ? QStringLiteral("C:\\") : QStringLiteral("/"));
    QCOMPARE(model.filePath(root), top);
    QVERIFY(model.hasChildren(root));
    QVERIFY(childNames(model, root).contains(inside) ||
            (IsWindows() && childNames(model, root).contains("Windows")));
}

// What a folder's level shows, and how many of its entries had to be stat'ed to find that out.
void TstFolderTree::children_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QList<QByteArray>>("shown");
    QTest::addColumn<int>("statCalls");

    QTest::newRow("folders only, sorted like today's tree")
        << QList<QByteArray>{"d:beta",     "d:Alpha", "d:gamma",     "d:ordner 10",
                             "d:ordner 2", "d:Ärger", "f:datei.txt", "f:Zeta"}
        << QList<QByteArray>{"Alpha", "Ärger", "beta", "gamma", "ordner 2", "ordner 10"} << 0;
    QTest::newRow("hidden folders skipped")
        << QList<QByteArray>{"d:.versteckt", "d:sichtbar", "f:.datei"} << QList<QByteArray>{"sichtbar"} << 0;
    // Windows' listing tells a link's kind as well.
    QTest::newRow("links: to a folder shown, to a file or nowhere not")
        << QList<QByteArray>{"d:ziel", "f:datei", "l:zum-ziel>ziel", "l:zur-datei>datei", "l:verwaist>weg"}
        << QList<QByteArray>{"ziel", "zum-ziel"} << (IsWindows() ? 0 : 3);
    // Only the listing's entry type is read: 3000 files cost no stat.
    QTest::newRow("many files cost nothing")
        << QList<QByteArray>{"n:3000", "d:eins", "d:zwei"} << QList<QByteArray>{"eins", "zwei"} << 0;
    QTest::newRow("names that are no UTF-8 keep their bytes")
        << QList<QByteArray>{"d:caf\xe9", "d:cafe"} << QList<QByteArray>{"cafe", "caf\xe9"} << 0;
}

void TstFolderTree::children()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QList<QByteArray>, shown);
    QFETCH(int, statCalls);
    if (IsWindows() && QByteArray(QTest::currentDataTag()).contains("no UTF-8"))
        QSKIP("Windows names are UTF-16 text; a name that is no valid text can't be made");
    if (!m_noLinks.isEmpty() && QByteArray(QTest::currentDataTag()).startsWith("links"))
        QSKIP(qPrintable(m_noLinks));

    QTemporaryDir tmp;
    const QByteArray base = NativePath(tmp.path()) + '/';
    makeEntries(base, entries);
    // Long ago: under relatime any listing would move it.
    const Stamp access{1622534400, 0};
    QVERIFY(WriteDiskStamps(base, access, access));

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(childNames(model, root), shown);
    QCOMPARE(model.statCalls(), statCalls);
    // Unfolding a folder is no change of it.
    if (!IsWindows()) {
        DiskStamps after;
        QVERIFY(ReadDiskStamps(base, after));
        QCOMPARE(after.access, access);
    }
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex node = model.index(row, 0, root);
        QCOMPARE(model.parent(node), root);
        QCOMPARE(model.index(model.filePath(node)), node);
        QCOMPARE(model.data(node).toString(), PathText(shown[row]));
    }
}

// On NTFS the volume's hidden (0x2) and system (0x4) marks decide, as in the list, not a leading dot.
void TstFolderTree::hiddenAsTheListHidesIt_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("attributes"); // 0: as created
    QTest::addColumn<bool>("shown");

    QTest::newRow("hidden mark") << QByteArray("versteckt") << quint32(0x2 | 0x10) << false;
    QTest::newRow("system mark") << QByteArray("System Volume Information") << quint32(0x2 | 0x4 | 0x10)
                                 << false;
    QTest::newRow("leading dot, no mark") << QByteArray(".config") << quint32(0) << true;
    QTest::newRow("plain folder") << QByteArray("Ordner") << quint32(0) << true;
}

void TstFolderTree::hiddenAsTheListHidesIt()
{
    QFETCH(QByteArray, name);
    QFETCH(quint32, attributes);
    QFETCH(bool, shown);
    MountedImage image;
    QString reason;
    if (!image.Mount("ntfs", reason))
        QSKIP(qPrintable("no ntfs-3g image: " + reason));
    const QByteArray base = NativePath(image.Path()) + '/';
    QVERIFY(MakeFolder(base + name));
    if (attributes)
        QVERIFY(SetNtfsAttributes(base + name, attributes));

    FolderTreeModel model({base});
    const QList<QByteArray> expected = shown ? QList<QByteArray>{name} : QList<QByteArray>{};
    QCOMPARE(childNames(model, model.index(0, 0)), expected);
}

// The tree shows names as text, umlauts and all, at a root and below it; on Windows the native
// bytes are UTF-8, which the ANSI code page would garble.
void TstFolderTree::captionsAreText_data()
{
    QTest::addColumn<QString>("root"); // below the temporary folder
    QTest::addColumn<QString>("folder");
    QTest::newRow("umlaut below the root") << "Wurzel"
                                           << "Übung für Jörg";
    QTest::newRow("umlaut in the root") << "Wurzel Ä"
                                        << "ordner";
    QTest::newRow("beyond Latin-1") << "Wurzel"
                                    << "Ελλάδα – €";
}

void TstFolderTree::captionsAreText()
{
    QFETCH(QString, root);
    QFETCH(QString, folder);
    QTemporaryDir tmp;
    const QString rootPath = tmp.path() + u'/' + root + u'/';
    QVERIFY(MakeFolder(NativePath(rootPath)));
    QVERIFY(MakeFolder(NativePath(rootPath + folder)));

    FolderTreeModel model({NativePath(rootPath)});
    const QModelIndex top = model.index(0, 0);
    // A root as the path bar spells it.
    QCOMPARE(model.data(top).toString(), QDir::toNativeSeparators(rootPath));
    model.fetchMore(top);
    QCOMPARE(model.rowCount(top), 1);
    QCOMPARE(model.data(model.index(0, 0, top)).toString(), folder);
    QCOMPARE(model.index(NativePath(rootPath + folder)), model.index(0, 0, top));
}

// Nothing is read before a level is asked for, and a level is read once.
void TstFolderTree::levelsLoadWhenAsked()
{
    if (!m_noLinks.isEmpty())
        QSKIP(qPrintable(m_noLinks));
    QTemporaryDir tmp;
    const QByteArray base = NativePath(tmp.path()) + '/';
    makeEntries(base, {"d:a", "d:a/b", "d:leer", "l:link>a"});

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    QVERIFY(model.hasChildren(root));
    QCOMPARE(model.rowCount(root), 0);
    QVERIFY(model.canFetchMore(root));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(root);
    QCOMPARE(model.rowCount(root), 3);
    QCOMPARE(model.statCalls(), IsWindows() ? 0 : 1);
    QVERIFY(!model.canFetchMore(root));
    model.fetchMore(root);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.statCalls(), IsWindows() ? 0 : 1);
    QCOMPARE(model.levelReads(), 1);

    const QModelIndex empty = model.index(base + "leer");
    QVERIFY(model.hasChildren(empty)); // unknown until read
    model.fetchMore(empty);
    QVERIFY(!model.hasChildren(empty));
}

// A path leads to its node, reading only the levels on the way; a hidden folder asked for by
// name is shown.
void TstFolderTree::pathsLeadToTheirNode_data()
{
    QTest::addColumn<QByteArray>("path"); // below the fixture
    QTest::addColumn<bool>("found");
    QTest::newRow("deep") << QByteArray("a/b/c") << true;
    QTest::newRow("trailing slash") << QByteArray("a/b/") << true;
    QTest::newRow("hidden on the way") << QByteArray(".versteckt/innen") << true;
    QTest::newRow("through a link") << QByteArray("link/b") << true;
    QTest::newRow("not UTF-8") << QByteArray("a/\xff\xfe") << true;
    QTest::newRow("a file") << QByteArray("a/datei") << false;
    QTest::newRow("missing") << QByteArray("a/nichts") << false;
}

void TstFolderTree::pathsLeadToTheirNode()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, found);
    if (IsWindows() && path.contains('\xff'))
        QSKIP("Windows names are UTF-16 text; a name that is no valid text can't be made");
    if (!m_noLinks.isEmpty() && path.startsWith("link/"))
        QSKIP(qPrintable(m_noLinks));

    QTemporaryDir tmp;
    const QByteArray base = NativePath(tmp.path()) + '/';
    makeEntries(base, {"d:a", "d:a/b", "d:a/b/c", "f:a/datei", "d:.versteckt", "d:.versteckt/innen"});
    if (!IsWindows())
        makeEntries(base, {"d:a/\xff\xfe"});
    if (m_noLinks.isEmpty())
        makeEntries(base, {"l:link>a"});

    FolderTreeModel model({base});
    const QModelIndex node = model.index(base + path);
    QCOMPARE(node.isValid(), found);
    if (!found)
        return;
    QByteArray clean = base + path;
    if (clean.endsWith('/'))
        clean.chop(1);
    QCOMPARE(model.filePath(node), clean);
    // The levels below the node are not read.
    QVERIFY(model.canFetchMore(node));
}

// New folders come and gone ones go; a hidden folder the user went into stays while it exists.
// Windows hides by the attribute alone, whatever the name (AppData).
void TstFolderTree::refreshKeepsWhatStays()
{
    QTemporaryDir tmp;
    const QByteArray base = NativePath(tmp.path()) + '/';
    makeEntries(base, {"d:bleibt", "d:bleibt/innen", "d:geht", "d:.versteckt", "d:AppData"});
    if (IsWindows())
        QVERIFY(MarkHidden(base + "AppData"));

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    const QPersistentModelIndex inner = model.index(base + "bleibt/innen");
    QVERIFY(inner.isValid());
    const QPersistentModelIndex hidden = model.index(base + ".versteckt");
    QVERIFY(hidden.isValid());
    const QPersistentModelIndex appData = model.index(base + "AppData");
    QVERIFY(appData.isValid());
    makeEntries(base, {"d:.neu-versteckt", "d:neu", "f:neu.txt"});
    QVERIFY(QDir(PathText(base + "geht")).removeRecursively());

    model.refresh(root);
    QCOMPARE(childNames(model, root), (QList<QByteArray>{".versteckt", "AppData", "bleibt", "neu"}));
    QVERIFY(inner.isValid()); // the level below stays read
    QCOMPARE(model.filePath(inner), base + "bleibt/innen");
    QVERIFY(hidden.isValid());
    QVERIFY(appData.isValid());
}

// Coming back to a folder of many files must not read it again when no entry came or went; new
// stamps on its files are no reason either.
void TstFolderTree::refreshReadsOnlyAfterEntriesChanged()
{
    QTemporaryDir tmp;
    const QByteArray base = NativePath(tmp.path()) + '/';
    makeEntries(base, {"d:a", "n:10"});
    const Stamp past{978'307'200, 0}; // 2001
    QVERIFY(WriteDiskStamps(base, past, past));

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    model.fetchMore(root);
    QCOMPARE(model.levelReads(), 1);
    model.refresh(root);
    QCOMPARE(model.levelReads(), 1);
    QVERIFY(WriteDiskStamps(base + "datei_1.txt", past, past));
    model.refresh(root);
    QCOMPARE(model.levelReads(), 1);

    makeEntries(base, {"d:b"});
    model.refresh(root);
    QCOMPARE(model.levelReads(), 2);
    QCOMPARE(childNames(model, root), (QList<QByteArray>{"a", "b"}));
}

QTEST_GUILESS_MAIN(TstFolderTree)
#include "tst_foldertree.moc"
