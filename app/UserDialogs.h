#pragma once
// How the window and its parts tell the user something, ask a question, and show the progress of a
// step that may take long. The window hands one object to its parts through their constructors: the
// Qt dialogs when the program runs, a recorder in the tests.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

class TUserDialogs
{
  public:
    enum Icon
    {
        NoIcon,
        Information,
        Warning,
        Error
    };
    // The same bits as TTaskDialog's common buttons.
    enum Button
    {
        Ok = 0x1,
        Yes = 0x2,
        No = 0x4,
        Cancel = 0x8
    };

    struct Message
    {
        QString caption{}; // the title bar
        QString title{};   // the main instruction
        QString text{};
        QString details{}; // behind the box's details button
        // The entries a report is about, name and reason: "Details…" shows them in a list of their
        // own in place of the details above.
        QList<std::pair<QString, QString>> entries{};
        Icon icon = NoIcon;
        int buttons = Ok;
        int defaultButton = Ok;
        QHash<int, QString> buttonTexts{}; // a button's own text, where its usual one won't do
    };

    struct Steps
    {
        QString caption;                        // the title bar
        int total = 0;                          // 0: not known, the label counts what was found
        std::function<QString(int done)> label; // the line above the bar
    };

    class Progress
    {
      public:
        virtual ~Progress() = default;
        // After each step. False once the user has pressed "Abbrechen".
        virtual bool step(int done) = 0;
    };

    virtual ~TUserDialogs() = default;

    virtual void tell(const Message& message) = 0;
    // The button pressed; the safe answer (No where there is one) when the box is closed.
    virtual int ask(const Message& question) = 0;
    // Modal once it is up; it comes up only when the steps take longer than about half a second.
    virtual std::unique_ptr<Progress> progress(const Steps& steps) = 0;
};

// The progress of a change run, and of its undo: "Ändern", counting the entries done.
TUserDialogs::Steps ChangeSteps(int total);

// The program's dialogs, over the given window.
class TQtUserDialogs : public TUserDialogs
{
  public:
    explicit TQtUserDialogs(QWidget* parent, int progressDelayMs = 500);

    void tell(const Message& message) override;
    int ask(const Message& question) override;
    std::unique_ptr<Progress> progress(const Steps& steps) override;

  private:
    QWidget* m_parent;
    int m_progressDelayMs;
};
