#pragma once
// "Ändern", the report of a run, and undo with its history: the change runs of the window. It
// reaches the rest of the window only through the seams the frame wires in.

#include <QObject>
#include <QPointer>
#include <functional>

namespace Ui {
class TfrmKronelMain;
}
namespace Kronel {
struct ChangeOutcome;
struct ChangeRequest;
struct JournalHeader;
struct UndoOutcome;
} // namespace Kronel
class QAction;
class QLabel;
class QTimer;
class QWidget;
class THistoryWindow;
class TUserDialogs;

class ChangeController : public QObject
{
    Q_OBJECT
  public:
    struct Window
    {
        std::function<QList<QByteArray>()> selectedPaths; // list order
        std::function<QByteArray()> currentFolder;
        std::function<bool(Kronel::ChangeRequest&)> buildRequest; // false after telling what is missing
        std::function<bool()> includeSubfolders;                  // "Unterordner einbeziehen" ticked
        std::function<bool()> filling;                            // the list is being filled
        std::function<void()> refillAfterRun;
        std::function<void(bool)> setBusy; // the frame's one busy state
        std::function<void()> updateActions;
        // The focus goes back to where the run was started from, never on to what follows Ändern.
        std::function<void(QWidget* startedFrom)> focusAfterRun;
    };

    // window: the frame, parent of the controller and of its dialogs.
    ChangeController(Ui::TfrmKronelMain& form, TUserDialogs& dialogs, Window seams, QWidget* window);

    QAction* undoAction() const { return m_actRueckgaengig; }
    QAction* historyAction() const { return m_actVerlauf; }

    void actAendernExecute();
    void actRueckgaengigExecute();
    void actVerlaufExecute();
    void undoRun(const QString& runId);
    // After a crash: offers to undo the run it left unfinished, once per run.
    void offerCrashedRunUndo();

  private:
    void reportChangeOutcome(const Kronel::ChangeOutcome& outcome, const QList<QByteArray>& paths);
    bool askWithoutUndo(const QString& reason);
    // The run would take runs that can still be undone out of the history.
    bool askGiveUpUndo(const QString& message);
    void showUndone(const Kronel::JournalHeader& run, const Kronel::UndoOutcome& outcome);
    // A line in the status bar that goes after a while.
    void showStatus(const QString& line);
    // The controller's own guard and the frame's busy state go together.
    void setChanging(bool changing)
    {
        m_changing = changing;
        m_window.setBusy(changing);
    }
    void tell(const QString& caption, const QString& title, int icon, const QString& text,
              const QString& details = {});

    Ui::TfrmKronelMain& ui;
    TUserDialogs& m_dialogs;
    Window m_window;
    QWidget* m_parentWindow;
    QAction* m_actRueckgaengig = nullptr;
    QAction* m_actVerlauf = nullptr;
    QPointer<THistoryWindow> m_history;
    QLabel* m_statusLine = nullptr;
    QTimer* m_statusTimer = nullptr;
    bool m_changing = false;
};
