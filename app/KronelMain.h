#pragma once
// The main window. Its handlers are spread over several files by concern:
//   KronelMain.cpp            start, lifecycle, layout, menus
// The list, the tree, the filter and navigation are the FileListPane's (FileListPane.h).
//   KronelMain_DateTime.cpp   date and time entry, the two modes, the change command
//   KronelMain_Help.cpp       program information and help
//   KronelMain_Undo.cpp       undo of change runs, the history window, the journal question
//   KronelMain_Source.cpp     the take mode ("Übernehmen") and changes that include subfolders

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
enum class TakeSource;
} // namespace Kronel
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QSpinBox;
class QToolButton;
class QMenu;
class QModelIndex;
class FileListPane;
class TTaskDialog;
class THTMLHelpDatabase;
class THTMLBrowserHelpViewer;
class TfrmInfo;
class TListScanner;
class THistoryWindow;
class TUserDialogs;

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
    QString CompanyName;
    QString LegalCopyright;
    QString ProductName;

    TTaskDialog* TaskDialog = nullptr;
    THTMLHelpDatabase* HTMLHelpDatabase = nullptr;
    THTMLBrowserHelpViewer* HTMLBrowserHelpViewer = nullptr;
    TfrmInfo* frmInfo = nullptr; // created by main() after the window

    // The list, the tree, the filter and navigation.
    FileListPane& fileList() const { return *m_fileList; }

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

    // --- KronelMain_DateTime.cpp: date and time entry, modes, change command ---
    void actDatumUndZeitExecute();
    void actTimeshiftExecute();
    void bbUmschaltenClick();
    bool mskDatumExit();
    bool mskZeitExit();
    void actAendernExecute();
    void updateCreationAvailability(); // after every fill
    QList<QSpinBox*> shiftFields() const;
    bool shiftWithoutAmount() const; // the shift page with every amount 0: nothing to change
    void reportChangeOutcome(const Kronel::ChangeOutcome& outcome, const QList<QByteArray>& paths);
    bool checkUncheckedExit();

    // --- KronelMain_Source.cpp: the take mode and subfolders ---
    QAction* actUebernehmen = nullptr;
    QAction* popHamMenuItemUebernehmen = nullptr;
    void actUebernehmenExecute();
    void btnReferenzdateiClick();
    void btnOrdnerClick();
    // The "sonst:" boxes offer what the chain doesn't hold yet; the fields of the chosen sources show.
    void updateChainChoices();
    void updateSourcePreview(); // the values the current row would take, or why there are none
    Kronel::TakeSource chosenSource() const;
    QList<Kronel::TakeSource> chosenChain() const; // "Quelle", then each "sonst:" that is set
    Kronel::ChangeRequest takeRequest() const;
    bool checkTakeRequest(); // false after telling the user what is missing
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
    void setupDateTimeEntry();
    void setupHelp();
    void setupUndo();
    bool askWithoutUndo(const QString& reason);
    void setupSource();

    // KronelMain.cpp helpers
    void setupPanels();
    void setupActions();
    void setupMenus();
    QAction* addMenuItem(QMenu* menu, const char* name, QAction* action);
    QSize defaultWindowSize(const QRect& screen) const;
    void restoreWindowGeometry();
    void saveWindowGeometry(const QRect& normal);
    // The one busy state: a change run or an undo goes on.
    void setBusy(bool busy);

    Ui::TfrmKronelMain* ui;
    std::shared_ptr<TUserDialogs> m_dialogs;
    FileListPane* m_fileList = nullptr;
    QStringList m_arguments;
    bool m_shown = false;
    bool m_showing = false;
    bool m_changing = false;
    QPointer<THistoryWindow> m_history; // KronelMain_Undo.cpp
    // KronelMain_DateTime.cpp
    QPointer<QWidget> m_refusedField;     // holds the focus after its text was refused
    QPointer<QLineEdit> m_uncheckedExit;  // left, its check not run yet
    bool m_fieldCheckRunning = false;     // a field check shows its message or gives the focus back
    bool m_creationSettable = true;       // the listed folder's file system can set creation times
    bool m_creationWanted = true;         // the user's tick of cbErstellt while it is unavailable
    QDeadlineTimer m_listAllOnActivation; // a change run's window took the activation
    // KronelMain_Source.cpp
    QComboBox* m_cbQuelle = nullptr;
    QLabel* m_lblReferenzdatei = nullptr;
    QLineEdit* m_editReferenzdatei = nullptr;
    QToolButton* m_btnReferenzdatei = nullptr;
    QLabel* m_lblSonst[2] = {};
    QComboBox* m_cbSonst[2] = {};
    QLabel* m_lblOrdner = nullptr;
    QLineEdit* m_editOrdner = nullptr;
    QToolButton* m_btnOrdner = nullptr;
    QLabel* m_lblQuelleVorschau = nullptr;
    QCheckBox* m_cbUnterordner = nullptr;

    friend class TfrmKronelMainTestAccess;
};
