#pragma once
// The window's left and middle: the folder tree, the file list with its filter, navigation between
// folders, and the columns' state. Its files:
//   FileListPane.cpp             the fill, sorting, the status counts, the tree
//   FileListPane_Start.cpp       the start folder and selection, activation, the columns' state
//   FileListPane_Stamps.cpp      the rows' stamps, read after their names, the rows in view first; a
//                                sort by a stamp waiting for them
//   FileListPane_Navigation.cpp  filter, folder toggle, selection, entering folders, properties

#include "ShellCommands.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TfrmKronelMain;
}
namespace Kronel {
class FileListModel;
class FolderTreeModel;
} // namespace Kronel
class NameColumnFit;
class QAction;
class QWidget;
class TBusyCursor;
class TListScan;
class TListScanner;
class TUserDialogs;

class FileListPane : public QObject
{
    Q_OBJECT
  public:
    // window: the form's widget, the owner of the dialogs the pane opens.
    // scanner: what reads a folder for the list, on a worker thread; by default the file system.
    FileListPane(Ui::TfrmKronelMain& ui, TUserDialogs& dialogs, QWidget* window,
                 std::shared_ptr<const TListScanner> scanner = {});
    ~FileListPane() override;

    Kronel::FileListModel* model() const { return m_files; }
    QAction* filterButton() const { return m_filterButton; } // the filter edit's embedded button

    // Native bytes; always ends in the platform's path delimiter after a fill.
    QByteArray currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QByteArray& folder) { m_currentFolder = folder; }
    bool showFolders() const { return m_showFolders; }
    void setShowFolders(bool show) { m_showFolders = show; }
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // Names from the command line, selected by the first fill after the window was activated.
    QList<QByteArray> startupSelection() const { return m_startupSelection; }

    // The start folder and selection from the command-line paths, and the tree showing it.
    void openStart(const QList<QByteArray>& arguments);
    // Starts reading the start folder while the window is still being made; the first fill that
    // lists the same takes these rows.
    void startListing(const QList<QByteArray>& arguments);
    void setupIcons();
    void setupColumns();
    int defaultColumnWidth(int column) const;
    void loadListState();
    void saveListState() const;
    // The window became active: a folder gone meanwhile gives way to its nearest parent, and the
    // list is filled again, with the filter or, with listAll, every entry.
    void activate(bool listAll);
    // Folders made or removed meanwhile show up in the tree; its current node is expanded and shown.
    void refreshTree();

    // --- the fill ---
    void FillFileList(const QString& mask, bool showFolders);
    void refill(); // every entry of the current folder, as after a change run
    // While busy no fill replaces the rows; one asked for meanwhile runs when busy ends.
    void setBusy(bool busy);
    bool isFilling() const { return m_filling; }
    // Drops a running fill's scan; the fill ends without rows.
    void stopFill();
    void SortFileList(int column, bool ascending);
    void XFilesColumnClick(int column);
    void updateStatusCounts();

    // --- the rows ---
    QByteArray rowPath(int row) const;       // currentFolder() + the row's native name bytes
    QList<int> selectedRows() const;         // in list order
    QList<QByteArray> selectedPaths() const; // in list order
    int selectedRow() const;                 // the list's current selected row, or -1

    // --- the tree ---
    void XTreeChange();
    QString treePath() const;
    bool setTreePath(const QByteArray& path);
    bool setTreePath(const QString& path);

    // --- navigation (FileListPane_Navigation.cpp) ---
    void editFilterMaskeButtonClick();
    void editFilterMaskeChange(const QString& text);
    void sbFilterLoeschenClick();
    void actOrdnerEinAusExecute();
    void UpdateFolderToggle(bool showFolders);
    void actAlleAuswaehlenExecute();
    void XFilesSelectItem();
    void XFilesDblClick();
    void XFilesEnter();
    void goToParentFolder();
    void actEigenschaftenExecute();
    void sbPfadClick();
    // What the path button hands the folder to; by default the desktop's file manager.
    void setFolderOpener(FolderOpener opener) { m_folderOpener = std::move(opener); }

    static QString withTrailingSlash(const QString& path);
    static QByteArray withTrailingSlash(const QByteArray& path);
    static bool isExistingDirectory(const QByteArray& path); // links followed

  signals:
    // A fill has ended and its rows are in (none when its scan was dropped).
    void filled();

  private:
    void setupTree();
    // The tree's one column is as wide as its widest visible name, and at least as the tree.
    void fitTreeColumn();
    // Scrolled to node, sideways too where a deep node's name would lie beyond the tree's edge.
    void showTreeNode(const QModelIndex& node);
    void setupFileList();
    void setupNavigation();
    void readCommandLine(const QList<QByteArray>& arguments);
    static QByteArray startFolder(const QList<QByteArray>& arguments);
    void applyStartupSelection();
    void enterSelectedFolderOr(const std::function<void(const QByteArray&)>& onFile);
    void startScan();
    void scanFinished();
    void startStamps();
    void stampsRead();
    void preferShownRows();
    static bool sortNeedsStamps(int column);
    void showRows();
    void endFill();
    void makeCurrent(const QByteArray& name); // the row of that name, selected and in view
    void keepListView();
    void restoreListView();

    Ui::TfrmKronelMain& ui;
    TUserDialogs& m_dialogs;
    FolderOpener m_folderOpener;
    QWidget* m_window;
    Kronel::FileListModel* m_files = nullptr;
    Kronel::FolderTreeModel* m_treeModel = nullptr;
    QAction* m_filterButton = nullptr;
    NameColumnFit* m_nameFit = nullptr; // the name column takes what the others leave

    QByteArray m_currentFolder;
    bool m_showFolders = true;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    QList<QByteArray> m_startupSelection;

    bool m_busy = false;
    bool m_treeFitQueued = false; // the tree's column is fitted once the events at hand are done
    bool m_filling = false;
    bool m_fillPending = false;  // a fill asked for while one ran or while busy; runs when it ends
    bool m_startListing = false; // the scan of startListing(), until a fill starts
    bool m_startListed = false;  // and it has reported, its rows waiting for that fill
    QString m_pendingMask;
    bool m_pendingShowFolders = true;
    std::unique_ptr<TListScan> m_listScan; // the fill's scan while it runs
    QString m_scanMask;                    // what the running scan lists
    bool m_scanShowFolders = true;
    std::unique_ptr<TBusyCursor> m_busyCursor; // while a fill lists the folder, or a sort waits for stamps
    bool m_sortWaiting = false;                // sorting by a stamp waits until the stamps are in
    struct CurrentAfterFill
    {
        QByteArray folder;
        QByteArray name;
    };
    CurrentAfterFill m_currentAfterFill; // the row that becomes current once the fill has listed folder
    bool m_activated = false;            // the start-up selection waits for the first activation's fill
    bool m_folderGone = false;           // the listed folder was missing at the last fill
    QByteArray m_listedFolder;           // the folder the rows came from
    struct ListView
    {
        bool valid = false;
        QByteArray folder;
        QSet<QByteArray> selected;
        bool hasCurrent = false;
        QByteArray current;
        int vertical = 0;
        int horizontal = 0;
    };
    ListView m_keptView;
};
