#pragma once
// The window tests' stand-in for the program's dialogs: it records every message and every progress,
// answers questions from a queue, and can cancel a progress at a given step. For the cases that look
// at the boxes themselves it shows Qt's dialogs as well.

#include "UserDialogs.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QProgressDialog;

class TDialogRecorder : public TUserDialogs
{
  public:
    struct Shown : Message
    {
        bool asked = false; // a question, not a message
    };
    struct Run
    {
        QString caption;
        int total = 0;
        QStringList labels; // the label after each step
        QList<int> steps;
        bool cancelled = false;
    };

    void tell(const Message& message) override;
    int ask(const Message& question) override;
    std::unique_ptr<Progress> progress(const Steps& steps) override;

    // Forgets what was recorded, and every setting below.
    void reset();
    QStringList texts() const;   // of the messages shown, in order
    QStringList details() const; // and their details

    QList<Shown> shown; // every message told or asked, in order
    QList<Run> runs;    // every progress, in order
    // The next questions' answers, in order; a question beyond them gets its default button.
    QList<int> answers;
    // Runs while a message is up, as the real box would take the focus.
    std::function<void()> whileShown;
    int cancelAt = -1; // a progress answers "Abbrechen" at this step
    std::function<void(int done)> onStep;

    // From here on Qt's own message boxes come up over parent as well, and answer the questions.
    void showRealMessages(QWidget* parent);
    // From here on Qt's own progress dialog comes up over parent as well (at once, unless told
    // otherwise); onDialogStep sees it after each step, as a user would.
    void showRealProgress(QWidget* parent, int delayMs = 0);
    std::function<void(QProgressDialog& dialog, int done)> onDialogStep;

  private:
    int record(const Message& message, bool asked);

    std::unique_ptr<TQtUserDialogs> m_realMessages;
    QPointer<QWidget> m_messageParent;
    std::unique_ptr<TQtUserDialogs> m_realProgress;
    QPointer<QWidget> m_progressParent;
};

// The test program's recorder; the fixture hands it to every window it opens.
std::shared_ptr<TDialogRecorder> SharedDialogs();
inline TDialogRecorder& Dialogs()
{
    return *SharedDialogs();
}

// Catches the file URLs the program hands to the desktop (the help pages), through Qt's own handler
// for the scheme, while it exists.
class TUrlCatcher : public QObject
{
    Q_OBJECT
  public:
    TUrlCatcher();
    ~TUrlCatcher() override;

    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url);
};
