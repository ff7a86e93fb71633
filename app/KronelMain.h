#pragma once
// The main window. Its handlers are spread over several files by concern:
//   KronelMain.cpp            start, lifecycle, layout, menus
//   KronelMain_FileList.cpp   list fill, sorting, status counts, folder tree
//   KronelMain_Navigation.cpp filter, folder toggle, selection, entering folders, properties
//   KronelMain_DateTime.cpp   the change command, the wiring of the stamp panel
//   KronelMain_Help.cpp       program information and help
//   KronelMain_Undo.cpp       undo of change runs, the history window, the journal question
//   KronelMain_Source.cpp     changes that include subfolders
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
class JournalWriter;
struct ChangeFailure;
struct ChangeOutcome;
struct ChangeRequest;
} // namespace Kronel
class QAction;
class QProgressDialog;
class QMenu;
class QModelIndex;
class TTaskDialog;
class THTMLHelpDatabase;
class THTMLBrowserHelpViewer;
class TfrmInfo;
class TListScan;
class TListScanner;
class THistoryWindow;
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

    TTaskDialog* TaskDialog = nullptr;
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

    // --- KronelMain_DateTime.cpp: the change command ---
    QAction* popHamMenuItemUebernehmen = nullptr;
    void actAendernExecute();
    void reportChangeOutcome(const Kronel::ChangeOutcome& outcome, const QList<QByteArray>& paths);

    // --- KronelMain_Source.cpp: subfolders ---
    // With "Unterordner einbeziehen": the selected folders' whole content; false when cancelled.
    bool includeSubfolders(QList<QByteArray>& paths, QList<Kronel::ChangeFailure>& failures);
    // Tests: how long the walk runs before its progress comes up, and a hook that sees the dialog.
    static void setWalkProgressMinimumDuration(int ms);
    using WalkProgressHook = std::function<void(QProgressDialog& dialog, int found)>;
    static void setWalkProgressHook(WalkProgressHook hook);

    // --- KronelMain_Help.cpp: program information and help ---
    void initHelpBase(); // FormShow step 1
    void actProgInfoExecute();
    void actHilfeExecute();

    // --- KronelMain_Undo.cpp: undo, history, the journal of a change run ---
    QAction* actRueckgaengig = nullptr;
    QAction* actVerlauf = nullptr;
    void actRueckgaengigExecute();
    void actVerlaufExecute();
    void undoRun(const QString& runId);
    // After a crash: offers to undo the run it left unfinished, once per run.
    void offerCrashedRunUndo();
    // Takes the lock that lets one change run or undo go at a time and starts the change run's
    // journal; false when another run goes on, or the journal can't be written and the user would
    // rather not change.
    bool openChangeJournal(Kronel::JournalWriter& journal, const Kronel::ChangeRequest& request, int total);
    // Tells when the run stopped because its journal could not be written on.
    void reportJournalStop(const Kronel::JournalWriter& journal, const Kronel::ChangeOutcome& outcome);

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void enterSelectedFolderOr(const std::function<void(const QByteArray&)>& onFile);
    void setupNavigation();
    void setupStamps();
    void setupHelp();
    void setupUndo();
    bool askWithoutUndo(const QString& reason);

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
    QPointer<THistoryWindow> m_history; // KronelMain_Undo.cpp
    // KronelMain_DateTime.cpp
    QDeadlineTimer m_listAllOnActivation; // a change run's window took the activation
    StampPanel* m_stamps = nullptr;       // the mode pages, their fields and the take mode

    friend class TfrmKronelMainTestAccess;
};
