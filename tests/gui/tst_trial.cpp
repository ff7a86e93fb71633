// What a first user trial of the main window ran into, driven through the real widgets: keys typed
// into the fields, shortcuts pressed where the focus is, buttons clicked.
#include "../StampFixture.h"
#include "ChangeProgress.h"
#include "HelpSystem.h"
#include "KronelMain.h"
#include "TaskDialog.h"
#include "filelist/FileListModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace {

struct Shown
{
    QString caption;
    QString title;
    QString text;
    QString details;
};

QList<Shown> g_shown;

// A folder with a few files and a sub-folder, all with the original stamps.
struct Folder
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kronel-XXXXXX")};
    QByteArray base;

    explicit Folder(const QList<QByteArray>& names = {"a.txt", "b.txt", "c.txt", "notes.log"})
    {
        base = QFile::encodeName(dir.path()) + '/';
        for (const QByteArray& name : names)
            touch(name);
        MakeFolder(base + "sub");
        setStamps(base + "sub", OriginalAccess, OriginalWrite);
    }
    void touch(const QByteArray& name) const
    {
        MakeFile(base + name);
        setStamps(base + name, OriginalAccess, OriginalWrite);
    }
    QByteArray path(const QByteArray& name) const { return base + name; }
};

// The main window, shown and active, listing one folder.
struct Window
{
    TfrmKronelMain w;

    explicit Window(const QByteArray& folder, const QStringList& more = {})
        : w(QStringList{QFile::decodeName(folder)} + more)
    {
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("window did not become active");
        QTRY_VERIFY(w.fileModel()->rowCount() > 0);
    }

    template <class T> T* get(const char* name) const
    {
        T* child = w.findChild<T*>(QLatin1String(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }
    QTableView* list() const { return get<QTableView>("XFiles"); }
    QLineEdit* datum() const { return get<QLineEdit>("mskDatum"); }

    int rowOf(const QString& name) const
    {
        for (int row = 0; row < w.fileModel()->rowCount(); ++row)
            if (w.fileModel()->caption(row) == name)
                return row;
        return -1;
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (const QModelIndex& index : list()->selectionModel()->selectedRows())
            names << w.fileModel()->caption(index.row());
        names.sort();
        return names;
    }
    // Clicks the row, with Ctrl for every row after the first.
    void clickRows(const QStringList& names)
    {
        bool first = true;
        for (const QString& name : names) {
            const int row = rowOf(name);
            QVERIFY2(row >= 0, qPrintable(name));
            list()->scrollTo(w.fileModel()->index(row, 0));
            const QRect cell = list()->visualRect(w.fileModel()->index(row, 0));
            QTest::mouseClick(list()->viewport(), Qt::LeftButton,
                              first ? Qt::NoModifier : Qt::ControlModifier, cell.center());
            first = false;
        }
    }
    // Focus on a widget, as a click or Tab would put it there.
    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(widget->hasFocus());
    }
};

// Replaces a field's whole text by typing, as a user selecting it and typing over it would.
void typeOver(QWidget* field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(field, text);
}

} // namespace

class TestTrial : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyShiftFieldIsZero_data();
    void emptyShiftFieldIsZero();
    void shortcutsWhereverTheFocusIs_data();
    void shortcutsWhereverTheFocusIs();
    void commandButtonClickRunsTheFieldCheck();
    void commandButtonsOnSpaceAndEnter_data();
    void commandButtonsOnSpaceAndEnter();
    void commandButtonsHaveNoTooltip();

  private:
    QTemporaryDir m_config;
};

void TestTrial::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TTaskDialog::setExecuteHook([](const TTaskDialog& d) {
        g_shown.append({d.Caption, d.Title, d.Text, d.ExpandedText});
        return int(TTaskDialog::tcbOk);
    });
    THTMLBrowserHelpViewer::setUrlOpener([](const QUrl&) { return true; });
    setHelpErrorHook([](const QString&, const QString&) {});
}

void TestTrial::init()
{
    g_shown.clear();
}

void TestTrial::cleanup()
{
    TChangeProgress::setStepHook(nullptr);
    QTRY_VERIFY(!QApplication::overrideCursor());
}

// --- the shift fields -----------------------------------------------------------------------------

void TestTrial::emptyShiftFieldIsZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leave"); // Tab out before Ctrl+S, or press it in the field
    QTest::newRow("emptied, left") << "" << true;
    QTest::newRow("emptied, Ctrl+S in the field") << "" << false;
    QTest::newRow("lone minus, left") << "-" << true;
    QTest::newRow("lone minus, Ctrl+S in the field") << "-" << false;
}

void TestTrial::emptyShiftFieldIsZero()
{
    QFETCH(QString, text);
    QFETCH(bool, leave);
    Folder f;
    Window win(f.base);
    win.get<QAction>("actTimeshift")->trigger();
    auto* hours = win.get<QSpinBox>("seStunden");
    win.focus(hours);
    typeOver(hours, QStringLiteral("5"));
    QTest::keyClick(hours, Qt::Key_Tab);
    QTRY_VERIFY(!hours->hasFocus());
    QCOMPARE(hours->value(), 5);

    win.focus(hours);
    typeOver(hours, text);
    QCOMPARE(hours->cleanText(), text);
    if (leave) {
        QTest::keyClick(hours, Qt::Key_Tab);
        QTRY_VERIFY(!hours->hasFocus());
        QCOMPARE(hours->text(), QStringLiteral("0"));
    }
    win.list()->selectionModel()->select(win.w.fileModel()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(g_shown.size(), 0);
    QCOMPARE(hours->text(), QStringLiteral("0"));
    QCOMPARE(hours->value(), 0);
    // A shift of nothing: the stamp stays within its second instead of moving 5 hours.
    QCOMPARE(writeOf(f.path("a.txt")).sec, OriginalWrite.sec);
}

// --- shortcuts ------------------------------------------------------------------------------------

void TestTrial::shortcutsWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const char* fields[] = {"mskDatum", "mskZeit", "seStunden", "editFilterMaske", "XFiles", "XTree"};
    struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
                {"Ctrl+S", Qt::Key_S, Qt::ControlModifier},
                {"Ctrl+O", Qt::Key_O, Qt::ControlModifier},
                {"Esc", Qt::Key_Escape, Qt::NoModifier},
                {"F1", Qt::Key_F1, Qt::NoModifier}};
    for (const char* field : fields)
        for (const auto& k : keys)
            QTest::addRow("%s in %s", k.name, field) << field << int(k.key) << int(k.modifiers);
}

void TestTrial::shortcutsWhereverTheFocusIs()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Folder f;
    Window win(f.base);
    if (field == QLatin1String("seStunden"))
        win.get<QAction>("actTimeshift")->trigger();
    // Ctrl+S needs a selection to act on; the others start from one row.
    win.list()->selectionModel()->select(win.w.fileModel()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto* widget = win.w.findChild<QWidget*>(field);
    QVERIFY(widget);
    win.focus(widget);

    QSignalSpy all(win.get<QAction>("actAlleAuswaehlen"), &QAction::triggered);
    QSignalSpy change(win.get<QAction>("actAendern"), &QAction::triggered);
    QSignalSpy folders(win.get<QAction>("actOrdnerEinAus"), &QAction::triggered);
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);
    QSignalSpy help(win.get<QShortcut>("scHilfe"), &QShortcut::activated);
    const bool showFolders = win.w.ShowFolders;

    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    switch (key) {
    case Qt::Key_A:
        QCOMPARE(all.size(), 1);
        QCOMPARE(win.list()->selectionModel()->selectedRows().size(), win.w.fileModel()->rowCount());
        break;
    case Qt::Key_S:
        QCOMPARE(change.size(), 1);
        if (field != QLatin1String("seStunden")) // today's date and time from the fields
            QVERIFY(writeOf(f.path("a.txt")).sec != OriginalWrite.sec);
        break;
    case Qt::Key_O:
        QCOMPARE(folders.size(), 1);
        QCOMPARE(win.w.ShowFolders, !showFolders);
        break;
    case Qt::Key_Escape:
        QCOMPARE(quit.size(), 1);
        QTRY_VERIFY(!win.w.isVisible());
        break;
    case Qt::Key_F1:
        QCOMPARE(help.size(), 1);
        break;
    }
}

// --- the command buttons --------------------------------------------------------------------------

void TestTrial::commandButtonClickRunsTheFieldCheck()
{
    Folder f;
    Window win(f.base);
    win.focus(win.datum());
    typeOver(win.datum(), QStringLiteral("31022020"));
    QCOMPARE(win.datum()->displayText(), QStringLiteral("31.02.2020"));
    QSignalSpy quit(win.get<QAction>("actBeenden"), &QAction::triggered);

    auto* button = win.get<QToolButton>("bbBeenden");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(quit.size(), 1);
    QTRY_COMPARE(g_shown.size(), 1);
    QCOMPARE(g_shown.first().text, QStringLiteral("Dieser Monat hat nur 29 Tage."));
    QTest::qWait(50);
    QVERIFY(win.w.isVisible());
    QCOMPARE(g_shown.size(), 1);
    QTRY_VERIFY(win.datum()->hasFocus());

    // Ändern: one message, nothing written.
    g_shown.clear();
    win.list()->selectionModel()->select(win.w.fileModel()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(win.get<QToolButton>("bbAendern"), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(g_shown.size(), 1);
    QCOMPARE(writeOf(f.path("a.txt")), OriginalWrite);

    // With a good date the click goes through.
    typeOver(win.datum(), QStringLiteral("29022020"));
    g_shown.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!win.w.isVisible());
    QCOMPARE(g_shown.size(), 0);
}

void TestTrial::commandButtonsOnSpaceAndEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char* button : {"bbAendern", "bbBeenden"}) {
        QTest::addRow("%s, Space", button) << button << int(Qt::Key_Space);
        QTest::addRow("%s, Enter", button) << button << int(Qt::Key_Return);
        QTest::addRow("%s, keypad Enter", button) << button << int(Qt::Key_Enter);
    }
}

void TestTrial::commandButtonsOnSpaceAndEnter()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    Folder f;
    Window win(f.base);
    win.list()->selectionModel()->select(win.w.fileModel()->index(win.rowOf("a.txt"), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto* b = win.w.findChild<QToolButton*>(button);
    QVERIFY(b);
    QCOMPARE(b->focusPolicy(), Qt::StrongFocus); // a click takes the focus
    win.focus(b);
    QSignalSpy triggered(b->defaultAction(), &QAction::triggered);
    QTest::keyClick(b, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(triggered.size(), 1);
}

void TestTrial::commandButtonsHaveNoTooltip()
{
    Folder f;
    Window win(f.base);
    for (const char* name : {"bbAendern", "bbBeenden"}) {
        auto* button = win.get<QToolButton>(name);
        QHelpEvent help(QEvent::ToolTip, button->rect().center(),
                        button->mapToGlobal(button->rect().center()));
        QApplication::sendEvent(button, &help);
        QCOMPARE(QToolTip::text(), QString());
    }
    // A hint of its own still shows.
    auto* all = win.get<QToolButton>("sbAlleAuswaehlen");
    QHelpEvent help(QEvent::ToolTip, all->rect().center(), all->mapToGlobal(all->rect().center()));
    QApplication::sendEvent(all, &help);
    QCOMPARE(QToolTip::text(), QStringLiteral("Alle Elemente auswählen"));
    QToolTip::hideText();
}

QTEST_MAIN(TestTrial)
#include "tst_trial.moc"
