#pragma once
// The main window, shown and active, listing one folder: where every window test starts.

#include "FileListPane.h"
#include "KronelMain.h"
#include "filelist/FileListModel.h"

#include <QFile>
#include <QStringList>
#include <QTableView>
#include <QTest>

// A fill reads the folder on a worker thread and brings its rows later: this waits until the rows
// of the last fill asked for are in.
inline void waitForFill(const TfrmKronelMain& w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.fileList().isFilling(), 30000);
}

struct ShownWindow
{
    TfrmKronelMain w;

    // `more` follows the folder on the command line.
    explicit ShownWindow(const QByteArray& folder, const QStringList& more = {})
        : w(QStringList{QFile::decodeName(folder)} + more)
    {
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("window did not become active");
        QTRY_VERIFY(w.fileList().model()->rowCount() > 0);
        waitForFill(w);
    }

    template <class T> T* get(const char* name) const
    {
        T* child = w.findChild<T*>(QLatin1String(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }
    QTableView* list() const { return get<QTableView>("XFiles"); }

    int rowOf(const QString& name) const
    {
        waitForFill(w);
        for (int row = 0; row < w.fileList().model()->rowCount(); ++row)
            if (w.fileList().model()->caption(row) == name)
                return row;
        return -1;
    }
};
