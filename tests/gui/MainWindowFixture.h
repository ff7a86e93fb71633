#pragma once
// What the window tests stand on: a temporary folder of entries with the original stamps, and the main
// window listing it, shown and active.

#include "../StampFixture.h"
#include "KronelMain.h"
#include "filelist/FileListModel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder with the given files and a sub-folder "sub", all with the original stamps; below `in` if given.
struct FolderFixture
{
    QTemporaryDir dir;
    QByteArray base;

    static QList<QByteArray> defaultNames() { return {"a.txt", "b.txt", "c.txt", "notes.log"}; }

    explicit FolderFixture(const QList<QByteArray>& names = defaultNames(), const QString& in = {})
        : dir(in.isEmpty() ? QDir::tempPath() + QStringLiteral("/kronel-XXXXXX")
                           : in + QStringLiteral("/XXXXXX"))
    {
        base = QFile::encodeName(dir.path()) + '/';
        for (const QByteArray& name : names)
            touch(name);
        ::mkdir(base + "sub", 0755);
        setStamps(base + "sub", OriginalAccess, OriginalWrite);
    }
    explicit FolderFixture(const QString& in) : FolderFixture(defaultNames(), in) {}

    void touch(const QByteArray& name) const
    {
        ::close(::open(base + name, O_CREAT | O_WRONLY, 0644));
        setStamps(base + name, OriginalAccess, OriginalWrite);
    }
    QByteArray path(const char* name) const { return base + name; }
    QByteArray path(const QByteArray& name) const { return base + name; }
    QByteArray path(const QString& name) const { return base + QFile::encodeName(name); }
};

// The main window, shown and active, listing one folder (and given the further arguments).
struct MainWindowFixture
{
    TfrmKronelMain w;

    explicit MainWindowFixture(const QByteArray& folder, const QStringList& more = {})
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
    QLineEdit* datum() const { return get<QLineEdit>("mskDatum"); }
    QLineEdit* zeit() const { return get<QLineEdit>("mskZeit"); }
    QAction* aendern() const { return get<QAction>("actAendern"); }
    QTableView* list() const { return get<QTableView>("XFiles"); }

    int rowOf(const QString& name) const
    {
        for (int row = 0; row < w.fileModel()->rowCount(); ++row)
            if (w.fileModel()->caption(row) == name)
                return row;
        return -1;
    }
    // Selects in the given order, which need not be the list's.
    bool select(const QStringList& names)
    {
        list()->clearSelection();
        for (const QString& name : names) {
            const int row = rowOf(name);
            if (row < 0)
                return false;
            list()->selectionModel()->select(w.fileModel()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return true;
    }
    QStringList listed() const
    {
        QStringList names;
        for (int row = 0; row < w.fileModel()->rowCount(); ++row)
            names << w.fileModel()->caption(row);
        names.sort();
        return names;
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
