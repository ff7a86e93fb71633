#pragma once
// The main window, shown and active, listing one folder: where every window test starts. Its
// dialogs are the test program's recorder (DialogRecorder.h).

#include "DialogRecorder.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "filelist/FileListModel.h"
#include "filetime/NativePath.h"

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

class TListScanner;

// The window's part, menu or action of that objectName.
template <class T> T* Named(const QObject& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// Shows the window and waits until it is active; false if it never became so.
inline bool ShowActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    if (QTest::qWaitForWindowActive(&w))
        return true;
    qWarning("window did not become active");
    return false;
}

// Command-line arguments as the window takes them: native bytes.
inline QList<QByteArray> NativeArguments(const QStringList& arguments)
{
    QList<QByteArray> native;
    for (const QString& argument : arguments)
        native.append(Kronel::NativePath(argument));
    return native;
}

// A window over the command-line arguments, with the recorder for its dialogs; not shown yet.
inline std::unique_ptr<TfrmKronelMain> RecordedWindow(const QList<QByteArray>& arguments,
                                                      std::shared_ptr<const TListScanner> scanner = {})
{
    return std::make_unique<TfrmKronelMain>(arguments, nullptr, std::move(scanner), SharedDialogs());
}
inline std::unique_ptr<TfrmKronelMain> RecordedWindow(const QStringList& arguments,
                                                      std::shared_ptr<const TListScanner> scanner = {})
{
    return RecordedWindow(NativeArguments(arguments), std::move(scanner));
}

struct ShownWindow
{
    TfrmKronelMain w;

    // `more` follows the folder on the command line.
    explicit ShownWindow(const QByteArray& folder, const QStringList& more = {})
        : w(QList<QByteArray>{folder} + NativeArguments(more), nullptr, {}, SharedDialogs())
    {
        ShowActive(w);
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
