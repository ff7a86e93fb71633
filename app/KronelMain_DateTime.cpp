// Date and time entry, the two modes and the change command.
#include "BusyCursor.h"
#include "ChangeProgress.h"
#include "KronelMain.h"
#include "TaskDialog.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateEntry.h"
#include "filetime/NativePath.h"
#include "filetime/TimestampWriter.h"
#include "ui_KronelMain.h"

#include <QFile>
#include <QFocusEvent>
#include <QScopeGuard>
#include <QTimer>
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
bool checkField(TTaskDialog* dialog, QLineEdit* field, bool& running, const QString& caption,
                QString (*check)(const QString&))
{
    dialog->Caption = caption;
    dialog->MainIcon = TTaskDialog::tdiError;
    dialog->Title = QStringLiteral("Achtung");
    dialog->CommonButtons = TTaskDialog::tcbOk;
    dialog->DefaultButton = TTaskDialog::tcbOk;
    const QString message = check(field->displayText());
    if (message.isEmpty())
        return true;

    // The box and the focus going back move the focus around; none of that is a new exit.
    running = true;
    const auto done = qScopeGuard([&running] { running = false; });
    dialog->Text = message;
    dialog->Execute();
    // Left by switching to the shift page: a hidden field would swallow the keys typed next and
    // refuse again at every click; the text waits there until the date page is back.
    if (field->isVisible())
        field->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace

void TfrmKronelMain::setupDateTimeEntry()
{
    connect(ui->actDatumUndZeit, &QAction::triggered, this, &TfrmKronelMain::actDatumUndZeitExecute);
    connect(ui->actTimeshift, &QAction::triggered, this, &TfrmKronelMain::actTimeshiftExecute);
    connect(ui->actAendern, &QAction::triggered, this, &TfrmKronelMain::actAendernExecute);
    connect(ui->bbUmschalten, &QPushButton::clicked, this, &TfrmKronelMain::bbUmschaltenClick);

    // The check runs once the focus has settled on the new control, not inside the focus change,
    // so that a click that took the focus finishes before the message comes up.
    auto* filter = new TFieldExitFilter(
        this,
        [this](QObject* field) {
            if (m_fieldCheckRunning || m_changing)
                return;
            QTimer::singleShot(0, this, [this, field] {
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
    const bool accepted = checkField(TaskDialog, ui->mskDatum, m_fieldCheckRunning, QStringLiteral("Datum"),
                                     Kronel::CheckDateText);
    if (!accepted)
        m_refusedField = ui->mskDatum;
    return accepted;
}

bool TfrmKronelMain::mskZeitExit()
{
    const bool accepted = checkField(TaskDialog, ui->mskZeit, m_fieldCheckRunning, QStringLiteral("Uhrzeit"),
                                     Kronel::CheckTimeText);
    if (!accepted)
        m_refusedField = ui->mskZeit;
    return accepted;
}

void TfrmKronelMain::actAendernExecute()
{
    if (m_changing)
        return;

    Kronel::ChangeRequest request;
    if (ui->nbDatZeit->currentIndex() == 0) {
        // The fields are checked as they are left; started with the focus still in one of them,
        // the run must not write anything but the date the user sees.
        if (!mskDatumExit() || !mskZeitExit())
            return;
        Kronel::DateFields d;
        Kronel::TimeFields t;
        Kronel::ParseDateText(ui->mskDatum->displayText(), d);
        Kronel::ParseTimeText(ui->mskZeit->displayText(), t);
        Kronel::SYSTEMTIME fields;
        fields.wYear = quint16(d.year);
        fields.wMonth = quint16(d.month);
        fields.wDay = quint16(d.day);
        fields.wHour = quint16(t.hour);
        fields.wMinute = quint16(t.minute);
        fields.wSecond = quint16(t.second);
        request.mode = Kronel::ChangeRequest::Absolute;
        request.value = Kronel::FieldsToDateTime(fields);
    } else {
        request.mode = Kronel::ChangeRequest::Shift;
        request.shift = {ui->seJahre->value(),   ui->seMonate->value(),  ui->seWochen->value(),
                         ui->seTage->value(),    ui->seStunden->value(), ui->seMinuten->value(),
                         ui->seSekunden->value()};
    }
    request.creation = m_creationSettable && ui->cbErstellt->isChecked();
    request.lastAccess = ui->cbLetzter->isChecked();
    request.lastWrite = ui->cbGeaendert->isChecked();

    // Paths are taken before the run: nothing that happens during it may change which entries
    // it works on.
    QList<QByteArray> paths;
    for (int row : selectedRows())
        paths.append(rowPath(row));

    ui->actAendern->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        m_changing = false;
        ui->actAendern->setEnabled(true);
        ActionListUpdate();
    });

    Kronel::ChangeOutcome outcome;
    {
        TBusyCursor busy;
        m_changing = true;
        TChangeProgress progress(this, int(paths.size()));
        outcome =
            Kronel::RunChange(paths, request, [&progress](int done, int) { return progress.step(done); });
    }
    m_changing = false;

    if (outcome.failed > 0) {
        TaskDialog->Caption = QStringLiteral("Achtung");
        TaskDialog->Title = QStringLiteral("Achtung");
        TaskDialog->MainIcon = TTaskDialog::tdiWarning;
        TaskDialog->CommonButtons = TTaskDialog::tcbOk;
        TaskDialog->DefaultButton = TTaskDialog::tcbOk;
        TaskDialog->Text = QString::number(outcome.failed) +
                           QStringLiteral(" Datei(en) konnte(n) nicht geändert werden.\r\n\r\n"
                                          "Bitte schließen Sie alle Programme, z.B. den Explorer, "
                                          "die Zugriff auf die betreffende(n) Datei(en) haben.");
        TaskDialog->Execute();
    }
    // The warning or the progress took the activation; the window gets it back only around the
    // refill, and that activation must not hide entries behind the filter again. A desktop hands
    // it back at once; one that doesn't must not make a much later return ignore the filter.
    m_listAllOnActivation = isActiveWindow() ? QDeadlineTimer() : QDeadlineTimer(2000);
    FillFileList(QStringLiteral("*"), ShowFolders);
}

void TfrmKronelMain::updateCreationAvailability()
{
    const bool settable = Kronel::CanSetCreationTime(Kronel::NativePath(CurrentFolder));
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
