#pragma once
// The main window. Its handlers are spread over several files by concern:
//   KronelMain.cpp            start, lifecycle, layout, menus
//   KronelMain_FileList.cpp   list fill, sorting, status counts, folder tree
//   KronelMain_Navigation.cpp filter, folder toggle, selection, entering folders, properties
//   KronelMain_DateTime.cpp   date and time entry, the two modes, the change command
//   KronelMain_Help.cpp       program information and help
//   KronelMain_Undo.cpp       undo of change runs, the history window, the journal question

#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace Ui {
class TfrmKronelMain;
}
namespace Kronel {
class FileListModel;
class FolderTreeModel;
class JournalWriter;
struct ChangeOutcome;
struct ChangeRequest;
} // namespace Kronel
class QAction;
class QLineEdit;
class QSpinBox;
class QMenu;
class TTaskDialog;
class THTMLHelpDatabase;
class THTMLBrowserHelpViewer;
class TfrmInfo;
class THistoryWindow;

class TfrmKronelMain : public QWidget
{
    Q_OBJECT
  public:
    // arguments: the command-line paths, without the program name.
    explicit TfrmKronelMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfrmKronelMain() override;

    // Program-wide state.
    QString CurrentFolder; // always ends in the platform's path delimiter after a fill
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

    // --- KronelMain_FileList.cpp: file list population, sorting and the folder tree ---
    void FillFileList(const QString& mask, bool showFolders);
    void SortFileList(int column, bool ascending);
    void XFilesColumnClick(int column);
    void XTreeChange();
    QString treePath() const;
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
    void actEigenschaftenExecute();
    void sbPfadClick();

    // --- KronelMain_DateTime.cpp: date and time entry, modes, change command ---
    void actDatumUndZeitExecute();
    void actTimeshiftExecute();
    void bbUmschaltenClick();
    bool mskDatumExit();
    bool mskZeitExit();
    void actAendernExecute();
    void updateCreationAvailability(); // after every fill
    QList<QSpinBox*> shiftFields() const;
    bool checkUncheckedExit();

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
    // Starts the change run's journal; false when it can't and the user would rather not change.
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
    void setupDateTimeEntry();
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
    void loadListState();
    void restoreWindowGeometry();
    void saveWindowGeometry(const QRect& normal);
    void saveListState();
    void applyStartupSelection();
    // KronelMain_FileList.cpp helpers
    void setupTree();
    void setupFileList();
    void fillOnce(const QString& mask, bool showFolders);

    Ui::TfrmKronelMain* ui;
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
    QPointer<THistoryWindow> m_history; // KronelMain_Undo.cpp
    // KronelMain_DateTime.cpp
    QPointer<QWidget> m_refusedField;     // holds the focus after its text was refused
    QPointer<QLineEdit> m_uncheckedExit;  // left, its check not run yet
    bool m_fieldCheckRunning = false;     // a field check shows its message or gives the focus back
    bool m_creationSettable = true;       // the listed folder's file system can set creation times
    bool m_creationWanted = true;         // the user's tick of cbErstellt while it is unavailable
    QDeadlineTimer m_listAllOnActivation; // a change run's window took the activation

    friend class TfrmKronelMainTestAccess;
};
