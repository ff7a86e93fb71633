#pragma once
// The main window. Its handlers are spread over several files by concern:
//   KronelMain.cpp            start, lifecycle, layout, menus
//   KronelMain_FileList.cpp   list fill, sorting, status counts, folder tree
//   KronelMain_Navigation.cpp filter, folder toggle, selection, entering folders, properties
//   KronelMain_DateTime.cpp   the wiring of the stamp panel
//   KronelMain_Help.cpp       program information and help
//   KronelMain_Change.cpp     the seams of the ChangeController (change runs, undo, history)
// The mode pages, their fields and the take mode are the StampPanel's (StampPanel.h).

#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TfrmKronelMain;
}
namespace Kronel {
class FileListModel;
class FolderTreeModel;
struct ChangeRequest;
} // namespace Kronel
class QAction;
class QMenu;
class QModelIndex;
class THTMLHelpDatabase;
class THTMLBrowserHelpViewer;
class TfrmInfo;
class TListScan;
class TListScanner;
class ChangeController;
class TUserDialogs;
class StampPanel;

class TfrmKronelMain : public QWidget
{
    Q_OBJECT
  public:
    // arguments: the command-line paths, without the program name.
    // scanner: what reads a folder for the list, on a worker thread; by default the file system.
    // dialogs: how the window tells and asks the user; by default Qt's dialogs over the window.
    explicit TfrmKronelMain(const QStringList& arguments, QWidget* parent = nullptr,
                            std::shared_ptr<const TListScanner> scanner = {},
                            std::shared_ptr<TUserDialogs> dialogs = {});
    ~TfrmKronelMain() override;

    // Program-wide state.
    QByteArray CurrentFolder; // native bytes; always ends in the platform's path delimiter after a fill
    bool ShowFolders = true;
    int SortColumn = 0;
    bool SortAscending = true;
    QStringList StartupSelection;
    QString CompanyName;
    QString LegalCopyright;
    QString ProductName;

    THTMLHelpDatabase* HTMLHelpDatabase = nullptr;
    THTMLBrowserHelpViewer* HTMLBrowserHelpViewer = nullptr;
    TfrmInfo* frmInfo = nullptr; // created by main() after the window

    Kronel::FileListModel* fileModel() const { return m_files; }
    StampPanel& stamps();

    // Popup menus and the menu items that other files touch (the rest are found by objectName).
    QMenu* popHamMenu = nullptr;
    QMenu* popXFiles = nullptr;
    QAction* popHamMenuItemDatumUndZeit = nullptr;
    QAction* popHamMenuItemTimeshift = nullptr;
    QAction* popXFilesItemEigenschaften = nullptr;

    // --- KronelMain.cpp: lifecycle, layout, commands and menus ---
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void ActionListUpdate();
    void actBeendenExecute();
    void sbMenuClick();
    void popXFilesPopup();
    static int menuItemHeight(int logicalDpi); // 26 px at 96 dpi, rounded half away from zero
    static QString withTrailingSlash(const QString& path);
    static QByteArray withTrailingSlash(const QByteArray& path);
    static bool isExistingDirectory(const QByteArray& path); // links followed

    // --- KronelMain_FileList.cpp: file list population, sorting and the folder tree ---
    void FillFileList(const QString& mask, bool showFolders);
    void SortFileList(int column, bool ascending);
    void XFilesColumnClick(int column);
    void XTreeChange();
    QString treePath() const;
    bool setTreePath(const QByteArray& path);
    bool setTreePath(const QString& path);
    void updateStatusCounts();
    QByteArray rowPath(int row) const; // CurrentFolder + the row's native name bytes
    QList<int> selectedRows() const;   // in list order
    int selectedRow() const;           // the list's current selected row, or -1

    // --- KronelMain_Navigation.cpp: selection, filter and navigation ---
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

    // --- KronelMain_DateTime.cpp: the stamp panel ---
    QAction* popHamMenuItemUebernehmen = nullptr;

    // --- KronelMain_Help.cpp: program information and help ---
    void initHelpBase(); // FormShow step 1
    void actProgInfoExecute();
    void actHilfeExecute();

    // Ändern, the report of a run, undo and the history.
    ChangeController& changeController() const { return *m_changeController; }

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void enterSelectedFolderOr(const std::function<void(const QByteArray&)>& onFile);
    void setupNavigation();
    void setupStamps();
    void setupHelp();
    void setupChangeController();

    // KronelMain.cpp helpers
    void setupPanels();
    void setupActions();
    void setupMenus();
    QAction* addMenuItem(QMenu* menu, const char* name, QAction* action);
    void readCommandLine();
    void setupColumns();
    int defaultColumnWidth(int column) const;
    QSize defaultWindowSize(const QRect& screen) const;
    void loadListState();
    void restoreWindowGeometry();
    void saveWindowGeometry(const QRect& normal);
    void saveListState();
    void applyStartupSelection();
    // KronelMain_FileList.cpp helpers
    void setupTree();
    void setupFileList();
    void fillOnce(const QString& mask, bool showFolders);
    bool scanIntoList(const QByteArray& folder, const QString& mask, bool showFolders);
    void keepListView();
    void restoreListView();

    Ui::TfrmKronelMain* ui;
    std::shared_ptr<TUserDialogs> m_dialogs;
    Kronel::FileListModel* m_files = nullptr;
    Kronel::FolderTreeModel* m_treeModel = nullptr;
    QAction* editFilterMaskeButton = nullptr; // the filter edit's embedded button
    QStringList m_arguments;
    bool m_shown = false;
    bool m_showing = false;
    bool m_filling = false;
    bool m_fillPending = false; // a fill asked for while one ran; runs when it ends
    QString m_pendingMask;
    bool m_pendingShowFolders = true;
    bool m_changing = false;
    std::unique_ptr<TListScan> m_listScan; // the fill's scan while it runs
    bool m_activated = false;              // the start-up selection waits for the first activation's fill
    bool m_folderGone = false;             // the listed folder was missing at the last fill
    QByteArray m_listedFolder;             // the folder the rows came from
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
    ChangeController* m_changeController = nullptr;
    // KronelMain_DateTime.cpp
    QDeadlineTimer m_listAllOnActivation; // a change run's window took the activation
    StampPanel* m_stamps = nullptr;       // the mode pages, their fields and the take mode

    friend class TfrmKronelMainTestAccess;
};
