// Date and time entry, the two modes and the request of a change.
#include "KronelMain.h"
#include "UserDialogs.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateEntry.h"
#include "filetime/NativePath.h"
#include "filetime/TimestampWriter.h"
#include "ui_KronelMain.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <functional>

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

// Checks a field's text; a refused text is reported and the field gets the focus back.
bool checkField(TUserDialogs& dialogs, QLineEdit* field, bool& running, const QString& caption,
                QString (*check)(const QString&))
{
    const QString message = check(field->displayText());
    if (message.isEmpty())
        return true;

    // The box and the focus going back move the focus around; none of that is a new exit.
    running = true;
    const auto done = qScopeGuard([&running] { running = false; });
    dialogs.tell({.caption = caption,
                  .title = QStringLiteral("Achtung"),
                  .text = message,
                  .icon = TUserDialogs::Error});
    // Left by switching to the shift page: a hidden field would swallow the keys typed next and
    // refuse again at every click; the text waits there until the date page is back.
    if (field->isVisible())
        field->setFocus(Qt::OtherFocusReason);
    return false;
}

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

void TfrmKronelMain::setupDateTimeEntry()
{
    connect(ui->actDatumUndZeit, &QAction::triggered, this, &TfrmKronelMain::actDatumUndZeitExecute);
    connect(ui->actTimeshift, &QAction::triggered, this, &TfrmKronelMain::actTimeshiftExecute);
    connect(ui->bbUmschalten, &QPushButton::clicked, this, &TfrmKronelMain::bbUmschaltenClick);

    // The check runs once the focus has settled on the new control, not inside the focus change,
    // so that a click that took the focus finishes before the message comes up.
    auto* filter = new TFieldExitFilter(
        this,
        [this](QObject* field) {
            if (m_fieldCheckRunning || m_changing)
                return;
            m_uncheckedExit = static_cast<QLineEdit*>(field);
            QTimer::singleShot(0, this, [this, field] {
                // A command clicked meanwhile has run the check already.
                if (m_uncheckedExit != field)
                    return;
                m_uncheckedExit = nullptr;
                if (m_fieldCheckRunning || m_changing)
                    return;
                if (field == ui->mskDatum)
                    mskDatumExit();
                else
                    mskZeitExit();
            });
        },
        [this] {
            if (!m_fieldCheckRunning)
                m_refusedField = nullptr;
        });
    ui->mskDatum->installEventFilter(filter);
    ui->mskZeit->installEventFilter(filter);

    // Runs before the spin box's own focus-out, which would bring back the last value it had.
    auto* spinFilter = new TSpinExitFilter(this);
    for (QSpinBox* spin : shiftFields()) {
        spin->installEventFilter(spinFilter);
        connect(spin, &QSpinBox::valueChanged, this, &TfrmKronelMain::ActionListUpdate);
    }
    connect(ui->nbDatZeit, &QStackedWidget::currentChanged, this, &TfrmKronelMain::ActionListUpdate);
}

QList<QSpinBox*> TfrmKronelMain::shiftFields() const
{
    return {ui->seJahre,   ui->seMonate,  ui->seWochen,  ui->seTage,
            ui->seStunden, ui->seMinuten, ui->seSekunden};
}

bool TfrmKronelMain::shiftWithoutAmount() const
{
    if (ui->nbDatZeit->currentIndex() != 1)
        return false;
    const QList<QSpinBox*> fields = shiftFields();
    return std::all_of(fields.begin(), fields.end(), [](const QSpinBox* spin) { return spin->value() == 0; });
}

// The click on a command took the focus from a field whose check has not run yet: it runs now,
// and a refused text stops the command.
bool TfrmKronelMain::checkUncheckedExit()
{
    QLineEdit* field = m_uncheckedExit;
    m_uncheckedExit = nullptr;
    if (!field || m_fieldCheckRunning)
        return true;
    return field == ui->mskDatum ? mskDatumExit() : mskZeitExit();
}

void TfrmKronelMain::actDatumUndZeitExecute()
{
    ui->nbDatZeit->setCurrentIndex(0);
    ui->bbUmschalten->setText(ui->actDatumUndZeit->text());
    if (popHamMenuItemDatumUndZeit)
        popHamMenuItemDatumUndZeit->setChecked(true);
    ui->mskDatum->setFocus(Qt::OtherFocusReason);
}

void TfrmKronelMain::actTimeshiftExecute()
{
    ui->nbDatZeit->setCurrentIndex(1);
    ui->bbUmschalten->setText(ui->actTimeshift->text());
    if (popHamMenuItemTimeshift)
        popHamMenuItemTimeshift->setChecked(true);
    ui->seJahre->setFocus(Qt::OtherFocusReason);
}

void TfrmKronelMain::bbUmschaltenClick()
{
    if (ui->nbDatZeit->currentIndex() == 0)
        ui->actTimeshift->trigger();
    else
        ui->actDatumUndZeit->trigger();
}

bool TfrmKronelMain::mskDatumExit()
{
    const bool accepted = checkField(*m_dialogs, ui->mskDatum, m_fieldCheckRunning, QStringLiteral("Datum"),
                                     Kronel::CheckDateText);
    if (!accepted)
        m_refusedField = ui->mskDatum;
    return accepted;
}

bool TfrmKronelMain::mskZeitExit()
{
    const bool accepted = checkField(*m_dialogs, ui->mskZeit, m_fieldCheckRunning, QStringLiteral("Uhrzeit"),
                                     Kronel::CheckTimeText);
    if (!accepted)
        m_refusedField = ui->mskZeit;
    return accepted;
}

// The request of the mode page shown and the stamps ticked; false after telling what is missing.
bool TfrmKronelMain::buildRequest(Kronel::ChangeRequest& request)
{
    // The run checks both fields itself; the exit check of the field just left need not come too.
    m_uncheckedExit = nullptr;
    if (ui->nbDatZeit->currentIndex() == 0) {
        // The fields are checked as they are left; started with the focus still in one of them,
        // the run must not write anything but the date the user sees.
        if (!mskDatumExit() || !mskZeitExit())
            return false;
        Kronel::DateFields d;
        Kronel::TimeFields t;
        Kronel::ParseDateText(ui->mskDatum->displayText(), d);
        Kronel::ParseTimeText(ui->mskZeit->displayText(), t);
        request.mode = Kronel::ChangeRequest::Absolute;
        request.value = Kronel::DateTimeFromFields(d, t);
    } else if (ui->nbDatZeit->currentIndex() == 1) {
        for (QSpinBox* spin : shiftFields())
            settleShiftField(spin);
        request.mode = Kronel::ChangeRequest::Shift;
        request.shift = {ui->seJahre->value(),   ui->seMonate->value(),  ui->seWochen->value(),
                         ui->seTage->value(),    ui->seStunden->value(), ui->seMinuten->value(),
                         ui->seSekunden->value()};
        // A field emptied before the click held its last amount until it was settled just now.
        if (Kronel::IsZeroShift(request.shift))
            return false;
    } else {
        if (!checkTakeRequest())
            return false;
        request = takeRequest();
    }
    request.creation = m_creationSettable && ui->cbErstellt->isChecked();
    request.lastAccess = ui->cbLetzter->isChecked();
    request.lastWrite = ui->cbGeaendert->isChecked();
    return true;
}

void TfrmKronelMain::updateCreationAvailability()
{
    const bool settable = Kronel::CanSetCreationTime(CurrentFolder);
    if (settable == m_creationSettable)
        return;
    m_creationSettable = settable;
    QCheckBox* box = ui->cbErstellt;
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
