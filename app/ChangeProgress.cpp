#include "ChangeProgress.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>

namespace {
int& minimumDuration()
{
    static int ms = 500;
    return ms;
}
TChangeProgress::StepHook& stepHook()
{
    static TChangeProgress::StepHook hook;
    return hook;
}
// Keeps the dialog lively without spending the run on repaints.
constexpr int UpdateIntervalMs = 40;
} // namespace

TChangeProgress::TChangeProgress(QWidget* parent, int total)
    : m_dialog(new QProgressDialog(parent)), m_total(total)
{
    m_dialog->setWindowTitle(QStringLiteral("Ändern"));
    m_dialog->setLabelText(labelText(0, total));
    m_dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(minimumDuration());
    m_dialog->setRange(0, total);
    m_dialog->setValue(0); // starts the dialog's clock
    m_sinceUpdate.start();
}

TChangeProgress::~TChangeProgress()
{
    delete m_dialog.data();
}

bool TChangeProgress::step(int done)
{
    if (!m_dialog)
        return true;
    // Until the dialog is up, every value feeds its estimate of the run's length; afterwards each
    // update also lets the dialog handle its events, so they come at a steady pace only.
    if (!m_shown || done == m_total || m_sinceUpdate.elapsed() >= UpdateIntervalMs) {
        m_sinceUpdate.restart();
        if (m_shown)
            m_dialog->setLabelText(labelText(done, m_total));
        m_dialog->setValue(done);
        if (!m_shown && m_dialog->isVisible()) {
            m_shown = true;
            m_dialog->setLabelText(labelText(done, m_total));
            // The button must look pressable while the rest of the screen stays busy.
            if (QApplication::overrideCursor())
                QApplication::changeOverrideCursor(Qt::BusyCursor);
            QCoreApplication::processEvents();
        }
    }
    if (stepHook())
        stepHook()(*m_dialog, done);
    return !m_dialog->wasCanceled();
}

QString TChangeProgress::labelText(int done, int total)
{
    const QLocale locale;
    return QStringLiteral("Zeitstempel werden geändert … (%1 von %2)")
        .arg(locale.toString(done), locale.toString(total));
}

void TChangeProgress::setMinimumDuration(int ms)
{
    minimumDuration() = ms;
}

void TChangeProgress::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}
