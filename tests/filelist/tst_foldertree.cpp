// The folder tree's model: folders only, sorted as the tree always was, names as exact bytes,
// and a folder full of files costs no stat per file.
#include "filelist/FolderTreeModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kronel;

namespace {

// One fixture entry: "d:name" folder, "f:name" file, "l:name>target" symbolic link, "n:count"
// that many files. Names are raw bytes.
void makeEntries(const QByteArray& base, const QList<QByteArray>& entries)
{
    for (const QByteArray& entry : entries) {
        const QByteArray kind = entry.left(2);
        const QByteArray rest = entry.mid(2);
        if (kind == "d:") {
            QVERIFY2(::mkdir((base + rest).constData(), 0755) == 0, entry.constData());
        } else if (kind == "f:") {
            const int fd = ::open((base + rest).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY2(fd >= 0, entry.constData());
            ::close(fd);
        } else if (kind == "l:") {
            const QList<QByteArray> parts = rest.split('>');
            QVERIFY2(::symlink(parts[1].constData(), (base + parts[0]).constData()) == 0, entry.constData());
        } else if (kind == "n:") {
            for (int i = 0; i < rest.toInt(); ++i) {
                const int fd = ::open((base + "datei_" + QByteArray::number(i) + ".txt").constData(),
                                      O_WRONLY | O_CREAT, 0644);
                QVERIFY(fd >= 0);
                ::close(fd);
            }
        }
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
    void rootIsSlash();
    void children_data();
    void children();
    void levelsLoadWhenAsked();
    void pathsLeadToTheirNode_data();
    void pathsLeadToTheirNode();
    void refreshKeepsWhatStays();
    void refreshReadsOnlyAfterEntriesChanged();
};

void TstFolderTree::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TstFolderTree::rootIsSlash()
{
    FolderTreeModel model;
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(model.data(root).toString(), QStringLiteral("/"));
    QCOMPARE(model.filePath(root), QByteArray("/"));
    QCOMPARE(model.index(QByteArray("/")), root);
    QVERIFY(model.hasChildren(root));
    QVERIFY(childNames(model, root).contains("tmp"));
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
    QTest::newRow("links: to a folder shown, to a file or nowhere not")
        << QList<QByteArray>{"d:ziel", "f:datei", "l:zum-ziel>ziel", "l:zur-datei>datei", "l:verwaist>weg"}
        << QList<QByteArray>{"ziel", "zum-ziel"} << 3;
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

    QTemporaryDir tmp;
    const QByteArray base = QFile::encodeName(tmp.path()) + '/';
    makeEntries(base, entries);

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    QCOMPARE(childNames(model, root), shown);
    QCOMPARE(model.statCalls(), statCalls);
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex node = model.index(row, 0, root);
        QCOMPARE(model.parent(node), root);
        QCOMPARE(model.index(model.filePath(node)), node);
        QCOMPARE(model.data(node).toString(), QFile::decodeName(shown[row]));
    }
}

// Nothing is read before a level is asked for, and a level is read once.
void TstFolderTree::levelsLoadWhenAsked()
{
    QTemporaryDir tmp;
    const QByteArray base = QFile::encodeName(tmp.path()) + '/';
    makeEntries(base, {"d:a", "d:a/b", "d:leer", "l:link>a"});

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    QVERIFY(model.hasChildren(root));
    QCOMPARE(model.rowCount(root), 0);
    QVERIFY(model.canFetchMore(root));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(root);
    QCOMPARE(model.rowCount(root), 3);
    QCOMPARE(model.statCalls(), 1);
    QVERIFY(!model.canFetchMore(root));
    model.fetchMore(root);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.statCalls(), 1);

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

    QTemporaryDir tmp;
    const QByteArray base = QFile::encodeName(tmp.path()) + '/';
    makeEntries(base, {"d:a", "d:a/b", "d:a/b/c", "f:a/datei", "d:.versteckt", "d:.versteckt/innen",
                       "l:link>a", "d:a/\xff\xfe"});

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

void TstFolderTree::refreshKeepsWhatStays()
{
    QTemporaryDir tmp;
    const QByteArray base = QFile::encodeName(tmp.path()) + '/';
    makeEntries(base, {"d:bleibt", "d:bleibt/innen", "d:geht"});

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    const QPersistentModelIndex inner = model.index(base + "bleibt/innen");
    QVERIFY(inner.isValid());
    makeEntries(base, {"d:.neu-versteckt", "d:neu", "f:neu.txt"});
    QVERIFY(QDir(QFile::decodeName(base + "geht")).removeRecursively());

    model.refresh(root);
    QCOMPARE(childNames(model, root), (QList<QByteArray>{"bleibt", "neu"}));
    QVERIFY(inner.isValid()); // the level below stays read
    QCOMPARE(model.filePath(inner), base + "bleibt/innen");
}

// Coming back to a folder of many files must not read it again when no entry came or went; new
// stamps on its files are no reason either.
void TstFolderTree::refreshReadsOnlyAfterEntriesChanged()
{
    QTemporaryDir tmp;
    const QByteArray base = QFile::encodeName(tmp.path()) + '/';
    makeEntries(base, {"d:a", "n:10"});
    const timespec past[2] = {{978'307'200, 0}, {978'307'200, 0}}; // 2001
    QCOMPARE(::utimensat(AT_FDCWD, base.constData(), past, 0), 0);

    FolderTreeModel model({base});
    const QModelIndex root = model.index(0, 0);
    model.fetchMore(root);
    QCOMPARE(model.levelReads(), 1);
    model.refresh(root);
    QCOMPARE(model.levelReads(), 1);
    QCOMPARE(::utimensat(AT_FDCWD, (base + "datei_1.txt").constData(), past, 0), 0);
    model.refresh(root);
    QCOMPARE(model.levelReads(), 1);

    makeEntries(base, {"d:b"});
    model.refresh(root);
    QCOMPARE(model.levelReads(), 2);
    QCOMPARE(childNames(model, root), (QList<QByteArray>{"a", "b"}));
}

QTEST_GUILESS_MAIN(TstFolderTree)
#include "tst_foldertree.moc"
