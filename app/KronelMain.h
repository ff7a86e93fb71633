#pragma once
// The main window: a frame that owns the form, the menus and the busy state, and wires its parts
// together: FileListPane (the tree, the list, the filter, navigation), StampPanel (the mode pages,
// their fields, the take sources) and ChangeController (Ändern, the report of a run, undo, history).
//   KronelMain.cpp            start, lifecycle, layout, menus
//   KronelMain_DateTime.cpp   the wiring of the stamp panel
//   KronelMain_Change.cpp     the wiring of the change controller
//   KronelMain_Help.cpp       program information and help

#include "settings/VersionInfo.h"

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
class FileListPane;
class THTMLHelpDatabase;
class THTMLBrowserHelpViewer;
class TfrmInfo;
class TListScanner;
class ChangeController;
class TUserDialogs;
class StampPanel;

class TfrmKronelMain : public QWidget
{
    Q_OBJECT
  public:
    // arguments: the command-line paths as native bytes (Kronel::NativePath), without the program name.
    // scanner: what reads a folder for the list, on a worker thread; by default the file system.
    // dialogs: how the window tells and asks the user; by default Qt's dialogs over the window.
    explicit TfrmKronelMain(const QList<QByteArray>& arguments, QWidget* parent = nullptr,
                            std::shared_ptr<const TListScanner> scanner = {},
                            std::shared_ptr<TUserDialogs> dialogs = {});
    ~TfrmKronelMain() override;

    // CompanyName, LegalCopyright and ProductName, read when the window was made.
    TProgramTexts programTexts() const;
    // The program information dialog, made by main() after the window.
    void setInfoDialog(TfrmInfo* dialog);

    // The list, the tree, the filter and navigation.
    FileListPane& fileList() const { return *m_fileList; }
    StampPanel& stamps();

    // --- KronelMain.cpp: lifecycle, layout, commands and menus ---
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void ActionListUpdate();
    void actBeendenExecute();
    void sbMenuClick();
    void popXFilesPopup();

    // --- KronelMain_Help.cpp: program information and help ---
    void initHelpBase(); // FormShow step 1
    void actProgInfoExecute();
    void actHilfeExecute();

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void setupStamps();
    void setupHelp();
    void setupChangeController();
    void setupTabOrder();
    void focusAfterRun(QWidget* startedFrom);
    bool isListOrField(const QWidget* widget) const;

    // KronelMain.cpp helpers
    void setupPanels();
    void setupActions();
    void setupMenus();
    // keys: shown beside the item where the action's own shortcut is not what triggers it.
    QAction* addMenuItem(QMenu* menu, const char* name, QAction* action, const QKeySequence& keys = {});
    QSize defaultWindowSize(const QRect& screen) const;
    int defaultListWidth() const;
    void restoreWindowGeometry();
    void fitFrameToScreen();
    void saveWindowGeometry(const QRect& normal);
    // The one busy state: a change run or an undo goes on.
    void setBusy(bool busy);

    Ui::TfrmKronelMain* ui;
    QString CompanyName;
    QString LegalCopyright;
    QString ProductName;
    THTMLHelpDatabase* HTMLHelpDatabase = nullptr;
    THTMLBrowserHelpViewer* HTMLBrowserHelpViewer = nullptr;
    TfrmInfo* frmInfo = nullptr;
    // Popup menus and the menu items that other files touch (tests find them all by objectName).
    QMenu* popHamMenu = nullptr;
    QMenu* popXFiles = nullptr;
    QAction* popHamMenuItemDatumUndZeit = nullptr;
    QAction* popHamMenuItemTimeshift = nullptr;
    QAction* popHamMenuItemUebernehmen = nullptr;
    QAction* popXFilesItemEigenschaften = nullptr;
    std::shared_ptr<TUserDialogs> m_dialogs;
    FileListPane* m_fileList = nullptr;
    QList<QByteArray> m_arguments;
    bool m_shown = false;
    bool m_showing = false;
    bool m_changing = false;
    ChangeController* m_changeController = nullptr;
    // KronelMain_DateTime.cpp
    QDeadlineTimer m_listAllOnActivation; // a change run's window took the activation
    // Until then the frame, once the window manager tells its size, is checked against the screen:
    // wholly at the first start, otherwise only the title bar.
    QDeadlineTimer m_fitFrameUntil;
    bool m_fitWholeFrame = false;
    QPointer<QWidget> m_focusAfterRun;    // to have the focus at the activation after a run
    QPointer<QWidget> m_lastWorkFocus;    // the list or a field, whichever had the focus last
    StampPanel* m_stamps = nullptr;       // the mode pages, their fields and the take mode
};
