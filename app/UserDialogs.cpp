/*
 * Turns messages and long runs into Qt dialogs over one parent widget. A message is copied into a
 * task dialog, which blocks until it is answered and hands back the bit of the button. A long run
 * gets a progress object instead: the caller reports its steps to it, learns from a false result
 * that the user cancelled, and deletes it to take the dialog down.
 */
#include "UserDialogs.h"

#include "EntryListDialog.h"
#include "TaskDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>

namespace {

// Keeps the dialog lively without spending the run on repaints.
constexpr int UpdateIntervalMs = 40;

class TQtProgress : public TUserDialogs::Progress
{
  public:
    TQtProgress(QWidget* parent, const TUserDialogs::Steps& steps, int delayMs)
        : m_dialog(new QProgressDialog(parent)), m_total(steps.total), m_label(steps.label)
    {
        m_dialog->setWindowTitle(steps.caption);
        m_dialog->setLabelText(labelText(0));
        m_dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // With auto reset and auto close on, reaching the maximum would hide the dialog; this way
        // it stays until this object is deleted.
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setMinimumDuration(delayMs);
        // A total of 0 makes the range 0 to 0, which Qt draws as a busy bar without a percentage.
        m_dialog->setRange(0, m_total);
        m_dialog->setValue(0); // starts the dialog's clock
        m_sinceUpdate.start();
    }
    // The parent may have deleted the dialog first; the guarded pointer is then null and the
    // delete does nothing.
    ~TQtProgress() override { delete m_dialog.data(); }

    bool step(int done) override
    {
        if (!m_dialog)
            return true;
        // Until the dialog is up, every value feeds its estimate of the run's length; afterwards each
        // update also lets the dialog handle its events, so they come at a steady pace only.
        if (!m_shown || done == m_total || m_sinceUpdate.elapsed() >= UpdateIntervalMs) {
            // With 1000 steps of 10 ms each, about every fourth gets here once the dialog is up;
            // step 1000 gets here in any case, so the bar ends full.
            m_sinceUpdate.restart();
            if (m_shown || m_total == 0)
                m_dialog->setLabelText(labelText(done));
            m_dialog->setValue(m_total == 0 ? 0 : done);
            if (!m_shown && m_dialog->isVisible()) {
                m_shown = true;
                // With a known total the label still shows the count 0 until now, as it is not
                // rewritten while the dialog is hidden.
                m_dialog->setLabelText(labelText(done));
                // The button must look pressable while the rest of the screen stays busy.
                if (QApplication::overrideCursor())
                    QApplication::changeOverrideCursor(Qt::BusyCursor);
                QCoreApplication::processEvents();
            }
        }
        return !m_dialog->wasCanceled();
    }

  private:
    // Calling an empty std::function would throw, so steps without a label get an empty line.
    QString labelText(int done) const { return m_label ? m_label(done) : QString(); }

    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceUpdate;
    int m_total;
    std::function<QString(int)> m_label;
    bool m_shown = false;
};

} // namespace

TUserDialogs::Steps ChangeSteps(int total)
{
    // The total is captured by value because the label is called after this function has returned.
    // With a German default locale, 1234 of 5000 reads "1.234 von 5.000".
    return {QStringLiteral("Ändern"), total, [total](int done) {
                const QLocale locale;
                return QStringLiteral("Zeitstempel werden geändert … (%1 von %2)")
                    .arg(locale.toString(done), locale.toString(total));
            }};
}

TQtUserDialogs::TQtUserDialogs(QWidget* parent, int progressDelayMs)
    : m_parent(parent), m_progressDelayMs(progressDelayMs)
{
}

void TQtUserDialogs::tell(const Message& message)
{
    ask(message);
}

int TQtUserDialogs::ask(const Message& question)
{
    TTaskDialog box(m_parent);
    box.Caption = question.caption;
    box.Title = question.title;
    box.Text = question.text;
    if (question.entries.isEmpty()) {
        box.ExpandedText = question.details;
    } else {
        box.DetailsButtonText = QStringLiteral("Details…");
        // Capturing the question by reference holds because Execute() finishes before ask()
        // returns.
        box.ShowDetails = [&question](QWidget* over) {
            TEntryListDialog list(over, question.caption, question.entries);
            list.exec();
        };
    }
    switch (question.icon) {
    case NoIcon:
        box.MainIcon = TTaskDialog::tdiNone;
        break;
    case Information:
        box.MainIcon = TTaskDialog::tdiInformation;
        break;
    case Warning:
        box.MainIcon = TTaskDialog::tdiWarning;
        break;
    case Error:
        box.MainIcon = TTaskDialog::tdiError;
        break;
    }
    box.CommonButtons = question.buttons;
    box.DefaultButton = question.defaultButton;
    box.ButtonTexts = question.buttonTexts;
    return box.Execute();
}

std::unique_ptr<TUserDialogs::Progress> TQtUserDialogs::progress(const Steps& steps)
{
    return std::make_unique<TQtProgress>(m_parent, steps, m_progressDelayMs);
}
