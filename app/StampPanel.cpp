// Date and time entry, the shift fields, the modes and the request they make.
#include "StampPanel.h"

#include "UserDialogs.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateEntry.h"
#include "filetime/StampText.h"
#include "filetime/TimestampWriter.h"
#include "ui_KronelMain.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

namespace {

// Reports when a watched field loses the focus to another control of the window. Switching to
// another window or opening a menu leaves the focus where it is, so those don't count.
class TFieldExitFilter : public QObject
{
  public:
    TFieldExitFilter(QObject* parent, std::function<void(QObject*)> onExit,
                     std::function<void()> onAnyFocusOut)
        : QObject(parent), m_onExit(std::move(onExit)), m_onAnyFocusOut(std::move(onAnyFocusOut))
    {
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            m_onAnyFocusOut();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_onExit(watched);
        }
        return false;
    }

  private:
    std::function<void(QObject*)> m_onExit;
    std::function<void()> m_onAnyFocusOut;
};

// An empty shift field or one holding only a sign means 0, and shows it; a spin box would
// otherwise keep its last valid value hidden behind the empty text.
void settleShiftField(QSpinBox* spin)
{
    const QString text = spin->cleanText().trimmed();
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+")) {
        spin->setValue(0);
        if (spin->cleanText() != QLatin1String("0"))
            spin->findChild<QLineEdit*>()->setText(QStringLiteral("0"));
    }
    spin->interpretText();
}

class TSpinExitFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            settleShiftField(static_cast<QSpinBox*>(watched));
        return false;
    }
};

} // namespace

StampPanel::StampPanel(Ui::TfrmKronelMain& form, TUserDialogs& dialogs, QWidget* window, Seams seams)
    : QObject(window), m_ui(form), m_dialogs(dialogs), m_window(window), m_seams(std::move(seams))
{
    setupDateTimeEntry();
    setupSource();
}

void StampPanel::setupDateTimeEntry()
{
    connect(m_ui.actDatumUndZeit, &QAction::triggered, this, &StampPanel::actDatumUndZeitExecute);
    connect(m_ui.actTimeshift, &QAction::triggered, this, &StampPanel::actTimeshiftExecute);
    connect(m_ui.bbUmschalten, &QPushButton::clicked, this, &StampPanel::bbUmschaltenClick);

    // The check runs once the focus has settled on the new control, not inside the focus change,
    // so that a click that took the focus finishes before the message comes up.
    auto* filter = new TFieldExitFilter(
        this,
        [this](QObject* field) {
            if (m_fieldCheckRunning || m_seams.changing())
                return;
            m_uncheckedExit = static_cast<QLineEdit*>(field);
            QTimer::singleShot(0, this, [this, field] {
                // A command clicked meanwhile has run the check already.
                if (m_uncheckedExit != field)
                    return;
                m_uncheckedExit = nullptr;
                if (m_fieldCheckRunning || m_seams.changing())
                    return;
                if (field == m_ui.mskDatum)
                    mskDatumExit();
                else
                    mskZeitExit();
            });
        },
        [this] {
            if (!m_fieldCheckRunning)
                m_refusedField = nullptr;
        });
    m_ui.mskDatum->installEventFilter(filter);
    m_ui.mskZeit->installEventFilter(filter);

    // Runs before the spin box's own focus-out, which would bring back the last value it had.
    auto* spinFilter = new TSpinExitFilter(this);
    for (QSpinBox* spin : shiftFields())
        spin->installEventFilter(spinFilter);
}

QList<QSpinBox*> StampPanel::shiftFields() const
{
    return {m_ui.seJahre,   m_ui.seMonate,  m_ui.seWochen,  m_ui.seTage,
            m_ui.seStunden, m_ui.seMinuten, m_ui.seSekunden};
}

bool StampPanel::shiftWithoutAmount() const
{
    if (m_ui.nbDatZeit->currentIndex() != 1)
        return false;
    const QList<QSpinBox*> fields = shiftFields();
    return std::all_of(fields.begin(), fields.end(), [](const QSpinBox* spin) { return spin->value() == 0; });
}

// A refused text stops the command.
bool StampPanel::checkUncheckedExit()
{
    QLineEdit* field = m_uncheckedExit;
    m_uncheckedExit = nullptr;
    if (!field || m_fieldCheckRunning)
        return true;
    return field == m_ui.mskDatum ? mskDatumExit() : mskZeitExit();
}

void StampPanel::actDatumUndZeitExecute()
{
    m_ui.nbDatZeit->setCurrentIndex(0);
    m_ui.bbUmschalten->setText(m_ui.actDatumUndZeit->text());
    emit modeShown(0);
    m_ui.mskDatum->setFocus(Qt::OtherFocusReason);
}

void StampPanel::actTimeshiftExecute()
{
    m_ui.nbDatZeit->setCurrentIndex(1);
    m_ui.bbUmschalten->setText(m_ui.actTimeshift->text());
    emit modeShown(1);
    m_ui.seJahre->setFocus(Qt::OtherFocusReason);
}

void StampPanel::bbUmschaltenClick()
{
    if (m_ui.nbDatZeit->currentIndex() == 0)
        m_ui.actTimeshift->trigger();
    else
        m_ui.actDatumUndZeit->trigger();
}

// Checks a field's text; a refused text is reported and the field gets the focus back.
bool StampPanel::checkField(QLineEdit* field, const QString& caption, QString (*check)(const QString&))
{
    const QString message = check(field->displayText());
    if (message.isEmpty())
        return true;

    // The box and the focus going back move the focus around; none of that is a new exit.
    m_fieldCheckRunning = true;
    const auto done = qScopeGuard([this] { m_fieldCheckRunning = false; });
    tellRefused(caption, message);
    // Left by switching to the shift page: a hidden field would swallow the keys typed next and
    // refuse again at every click; the text waits there until the date page is back.
    if (field->isVisible())
        field->setFocus(Qt::OtherFocusReason);
    return false;
}

void StampPanel::tellRefused(const QString& caption, const QString& text)
{
    TUserDialogs::Message box;
    box.caption = caption;
    box.title = QStringLiteral("Achtung");
    box.text = text;
    box.icon = TUserDialogs::Error;
    m_dialogs.tell(box);
}

bool StampPanel::mskDatumExit()
{
    const bool accepted = checkField(m_ui.mskDatum, QStringLiteral("Datum"), Kronel::CheckDateText);
    if (!accepted)
        m_refusedField = m_ui.mskDatum;
    return accepted;
}

bool StampPanel::mskZeitExit()
{
    const bool accepted = checkField(m_ui.mskZeit, QStringLiteral("Uhrzeit"), Kronel::CheckTimeText);
    if (!accepted)
        m_refusedField = m_ui.mskZeit;
    return accepted;
}

bool StampPanel::buildRequest(Kronel::ChangeRequest& request)
{
    // The run checks both fields itself; the exit check of the field just left need not come too.
    m_uncheckedExit = nullptr;
    if (m_ui.nbDatZeit->currentIndex() == 0) {
        // The fields are checked as they are left; started with the focus still in one of them,
        // the run must not write anything but the date the user sees.
        if (!mskDatumExit() || !mskZeitExit())
            return false;
        Kronel::DateFields d;
        Kronel::TimeFields t;
        Kronel::ParseDateText(m_ui.mskDatum->displayText(), d);
        Kronel::ParseTimeText(m_ui.mskZeit->displayText(), t);
        request.mode = Kronel::ChangeRequest::Absolute;
        request.value = Kronel::DateTimeFromFields(d, t);
    } else if (m_ui.nbDatZeit->currentIndex() == 1) {
        for (QSpinBox* spin : shiftFields())
            settleShiftField(spin);
        request.mode = Kronel::ChangeRequest::Shift;
        request.shift = {m_ui.seJahre->value(),   m_ui.seMonate->value(),  m_ui.seWochen->value(),
                         m_ui.seTage->value(),    m_ui.seStunden->value(), m_ui.seMinuten->value(),
                         m_ui.seSekunden->value()};
        // A field emptied before the click held its last amount until it was settled just now.
        if (Kronel::IsZeroShift(request.shift))
            return false;
    } else {
        if (!checkTakeRequest())
            return false;
        request = takeRequest();
    }
    chooseStamps(request);
    return true;
}

// Creation only where the listed folder's file system can set it.
void StampPanel::chooseStamps(Kronel::ChangeRequest& request) const
{
    request.creation = m_creationSettable && m_ui.cbErstellt->isChecked();
    request.lastAccess = m_ui.cbLetzter->isChecked();
    request.lastWrite = m_ui.cbGeaendert->isChecked();
    request.recorded = m_cbAufnahme->isChecked();
}

bool StampPanel::includeSubfolders() const
{
    return m_cbUnterordner->isChecked();
}

void StampPanel::updateCreationAvailability()
{
    const bool settable = Kronel::CanSetCreationTime(m_seams.folder());
    if (settable == m_creationSettable)
        return;
    m_creationSettable = settable;
    QCheckBox* box = m_ui.cbErstellt;
    if (settable) {
        box->setEnabled(true);
        box->setChecked(m_creationWanted);
        box->setToolTip(QString());
    } else {
        // A greyed tick would still promise a change; keep the user's choice for the next folder.
        m_creationWanted = box->isChecked();
        box->setChecked(false);
        box->setEnabled(false);
        box->setToolTip(QStringLiteral("Das Dateisystem dieses Ordners kann das Erstelldatum nicht ändern."));
    }
}

void StampPanel::showNow()
{
    // Now in the program's own local time, the one the list shows stamps in.
    const QString now =
        Kronel::StampLocalText({QDateTime::currentSecsSinceEpoch(), 0}); // "dd.MM.yyyy hh:mm:ss"
    m_ui.mskDatum->setText(now.left(10));
    m_ui.mskZeit->setText(now.mid(11, 8));
    m_ui.nbDatZeit->setCurrentIndex(0);
}

void StampPanel::windowActivated()
{
    if (m_ui.nbDatZeit->currentIndex() == 0) {
        // Closing a field's refusal message re-activates the window; the refused field keeps the focus.
        QWidget* target = m_refusedField ? m_refusedField.data() : m_ui.mskDatum;
        target->setFocus();
    }
    m_refusedField = nullptr;
}
