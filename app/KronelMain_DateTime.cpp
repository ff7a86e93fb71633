// Date and time entry, the two modes and the change command.
#include "BusyCursor.h"
#include "ChangeProgress.h"
#include "FileSystemRange.h"
#include "FileListPane.h"
#include "KronelMain.h"
#include "PlatformTexts.h"
#include "TaskDialog.h"
#include "filetime/ChangeRun.h"
#include "filetime/DateEntry.h"
#include "filetime/FolderWalk.h"
#include "filetime/NativePath.h"
#include "filetime/TimestampWriter.h"
#include "journal/JournalWriter.h"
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
bool checkField(TTaskDialog* dialog, QLineEdit* field, bool& running, const QString& caption,
                QString (*check)(const QString&))
{
    const QString message = check(field->displayText());
    if (message.isEmpty())
        return true;

    // The box and the focus going back move the focus around; none of that is a new exit.
    running = true;
    const auto done = qScopeGuard([&running] { running = false; });
    dialog->ShowMessage(caption, QStringLiteral("Achtung"), TTaskDialog::tdiError, message);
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
    connect(ui->actAendern, &QAction::triggered, this, &TfrmKronelMain::actAendernExecute);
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
    // Never under a fill: the rows it would work on are not the folder's yet.
    if (m_changing || m_fileList->isFilling())
        return;

    // The run checks both fields itself; the exit check of the field just left need not come too.
    m_uncheckedExit = nullptr;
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
            return;
    } else {
        if (!checkTakeRequest())
            return;
        request = takeRequest();
    }
    request.creation = m_creationSettable && ui->cbErstellt->isChecked();
    request.lastAccess = ui->cbLetzter->isChecked();
    request.lastWrite = ui->cbGeaendert->isChecked();

    // Paths are taken before the run: nothing that happens during it may change which entries
    // it works on.
    QList<QByteArray> paths = m_fileList->selectedPaths();
    // A folder's counterpart elsewhere is found below that folder's own name, also for its content.
    if (request.mode == Kronel::ChangeRequest::Take)
        request.namedPaths = paths;

    // With "Unterordner einbeziehen" the folders' content joins them, before the journal learns the count.
    QList<Kronel::ChangeFailure> unlisted; // folders whose content could not be read
    {
        TBusyCursor busy;
        setBusy(true);
        const bool walked = includeSubfolders(paths, unlisted);
        setBusy(false);
        if (!walked)
            return;
    }

    // Written ahead of every batch, so that the run can be undone, also after a crash.
    Kronel::JournalWriter journal;
    if (!openChangeJournal(journal, request, int(paths.size())))
        return;

    ui->actAendern->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        setBusy(false);
        ui->actAendern->setEnabled(true);
        ActionListUpdate();
    });

    Kronel::ChangeOutcome outcome;
    {
        TBusyCursor busy;
        setBusy(true);
        TChangeProgress progress(this, int(paths.size()));
        outcome = Kronel::RunChange(
            paths, request, [&progress](int done, int) { return progress.step(done); },
            journal.IsOpen() ? &journal : nullptr);
    }
    setBusy(false);
    reportJournalStop(journal, outcome);
    outcome.failed += int(unlisted.size());
    outcome.failures = unlisted + outcome.failures;

    reportChangeOutcome(outcome, paths);
    // The warning or the progress took the activation; the window gets it back only around the
    // refill, and that activation must not hide entries behind the filter again. A desktop hands
    // it back at once; one that doesn't must not make a much later return ignore the filter.
    m_listAllOnActivation = isActiveWindow() ? QDeadlineTimer() : QDeadlineTimer(2000);
    m_fileList->refill();
}

// Failures name each entry with its reason; a stopped run says how far it got and which entries
// it did not reach.
void TfrmKronelMain::reportChangeOutcome(const Kronel::ChangeOutcome& outcome, const QList<QByteArray>& paths)
{
    if (outcome.stoppedByJournal)
        return; // its own message has been shown
    if (outcome.failed == 0 && !outcome.cancelled)
        return;
    constexpr int MaxLines = 1000;
    QStringList details;
    auto addLine = [&details](const QString& line, int total, int& shown) {
        if (shown < MaxLines)
            details.append(line);
        else if (shown == MaxLines)
            details.append(QStringLiteral("… und %1 weitere").arg(QLocale().toString(total - MaxLines)));
        ++shown;
    };
    int shown = 0;
    const QString range = FileSystemDateRange(m_fileList->currentFolder());
    for (const Kronel::ChangeFailure& failure : outcome.failures)
        addLine(Kronel::FailureLine(failure, m_fileList->currentFolder(), range), int(outcome.failures.size()), shown);
    if (outcome.cancelled && outcome.notReached > 0) {
        if (!details.isEmpty())
            details.append(QString());
        details.append(QStringLiteral("Nicht bearbeitet:"));
        int notReachedShown = 0;
        for (qsizetype i = paths.size() - outcome.notReached; i < paths.size(); ++i)
            addLine(Kronel::PathText(Kronel::RelativeToFolder(paths.at(i), m_fileList->currentFolder())),
                    outcome.notReached, notReachedShown);
    }

    const QLocale locale;
    if (outcome.cancelled) {
        QString text = QStringLiteral("Abgebrochen: %1 von %2 Einträgen geändert")
                           .arg(locale.toString(outcome.changed), locale.toString(qlonglong(paths.size())));
        if (outcome.failed > 0)
            text += QStringLiteral(", %1 fehlgeschlagen").arg(locale.toString(outcome.failed));
        text += QStringLiteral(", %1 nicht bearbeitet.").arg(locale.toString(outcome.notReached));
        TaskDialog->ShowMessage(QStringLiteral("Ändern"), QStringLiteral("Abgebrochen"),
                                outcome.failed > 0 ? TTaskDialog::tdiWarning : TTaskDialog::tdiInformation,
                                text, details.join(u'\n'));
        return;
    }
    TaskDialog->ShowMessage(QStringLiteral("Achtung"), QStringLiteral("Achtung"), TTaskDialog::tdiWarning,
                            QString::number(outcome.failed) +
                                QStringLiteral(" Datei(en) konnte(n) nicht geändert werden.\r\n\r\n") +
                                ChangeFailureAdvice(),
                            details.join(u'\n'));
}

void TfrmKronelMain::updateCreationAvailability()
{
    const bool settable = Kronel::CanSetCreationTime(m_fileList->currentFolder());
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
