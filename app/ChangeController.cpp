// "Ändern": the walk into subfolders, the journal, the run and its report.
#include "ChangeController.h"

#include "BusyCursor.h"
#include "FileSystemRange.h"
#include "KeyFence.h"
#include "PlatformTexts.h"
#include "UserDialogs.h"
#include "filetime/ChangeRun.h"
#include "journal/ChangeSession.h"
#include "ui_KronelMain.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace {

// A line too long for the status bar loses its middle, the folder as a rule, not its end that
// says how the undo went.
class TStatusLine : public QLabel
{
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.drawText(room, int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()));
    }
};

// Long enough to read a sentence after looking down from the list.
constexpr int StatusLineMs = 10000;

// Counts the entries as they are found; "Abbrechen" ends the whole change before anything is written.
TUserDialogs::Steps WalkSteps()
{
    return {QStringLiteral("Ändern"), 0, [](int found) {
                return QStringLiteral("Einträge werden gesucht … (%1 gefunden)").arg(QLocale().toString(found));
            }};
}

} // namespace

ChangeController::ChangeController(Ui::TfrmKronelMain& form, TUserDialogs& dialogs, Window seams,
                                   QWidget* window)
    : QObject(window), ui(form), m_dialogs(dialogs), m_window(std::move(seams)), m_parentWindow(window)
{
    connect(ui.actAendern, &QAction::triggered, this, &ChangeController::actAendernExecute);

    m_actRueckgaengig = new QAction(QStringLiteral("Rückgängig"), window);
    m_actRueckgaengig->setObjectName(QStringLiteral("actRueckgaengig"));
    m_actRueckgaengig->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_actVerlauf = new QAction(QStringLiteral("Verlauf…"), window);
    m_actVerlauf->setObjectName(QStringLiteral("actVerlauf"));
    window->addActions({m_actRueckgaengig, m_actVerlauf});
    connect(m_actRueckgaengig, &QAction::triggered, this, &ChangeController::actRueckgaengigExecute);
    connect(m_actVerlauf, &QAction::triggered, this, &ChangeController::actVerlaufExecute);

    // Ignored width: a long folder in the line never widens the window.
    m_statusLine = new TStatusLine(ui.pnlStatus);
    m_statusLine->setObjectName(QStringLiteral("lblStatusMeldung"));
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusLine->setTextFormat(Qt::PlainText);
    ui.pnlStatusLayout->insertWidget(ui.pnlStatusLayout->indexOf(ui.lblStatusElementeAusgewaehlt) + 1,
                                     m_statusLine, 1);
    ui.pnlStatusLayout->insertSpacing(ui.pnlStatusLayout->indexOf(m_statusLine), 8);
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(StatusLineMs);
    connect(m_statusTimer, &QTimer::timeout, m_statusLine, [this] {
        m_statusLine->clear();
        m_statusLine->setToolTip({});
    });
}

void ChangeController::showStatus(const QString& line)
{
    m_statusLine->setText(line);
    m_statusLine->setToolTip(line);
    m_statusTimer->start();
}

void ChangeController::actAendernExecute()
{
    // Never under a fill: the rows it would work on are not the folder's yet.
    if (m_changing || m_window.filling())
        return;

    Kronel::ChangeRequest request;
    if (!m_window.buildRequest(request))
        return;
    // Disabling Ändern for the run moves the focus on; it comes back here afterwards.
    const QPointer<QWidget> startedFrom = m_parentWindow->focusWidget();
    const TKeyFence fence(m_parentWindow);

    // Paths are taken before the run: nothing that happens during it may change which entries
    // it works on.
    QList<QByteArray> paths = m_window.selectedPaths();
    // A folder's counterpart elsewhere is found below that folder's own name, also for its content.
    if (request.mode == Kronel::ChangeRequest::Take)
        request.namedPaths = paths;

    std::unique_ptr<TUserDialogs::Progress> walkProgress;
    std::unique_ptr<TUserDialogs::Progress> progress;
    Kronel::ChangeSession::Hooks hooks;
    hooks.walkProgress = [&walkProgress](int found) { return walkProgress->step(found); };
    hooks.runProgress = [&progress](int done, int) { return progress->step(done); };
    hooks.changeWithoutUndo = [this](const QString& reason) { return askWithoutUndo(reason); };
    hooks.giveUpUndo = [this](const QString& message) { return askGiveUpUndo(message); };
    hooks.told = [this](Kronel::ChangeSession::Told what, const QString& message) {
        if (what == Kronel::ChangeSession::Told::OtherRun)
            tell(QStringLiteral("Ändern"), QStringLiteral("Ändern"), TUserDialogs::Warning, message);
        else
            tell(QStringLiteral("Achtung"), QStringLiteral("Achtung"), TUserDialogs::Warning, message);
    };
    Kronel::ChangeSession session(std::move(hooks));

    // With "Unterordner einbeziehen" the folders' content joins them, before the journal learns the count.
    if (m_window.includeSubfolders()) {
        TBusyCursor busy;
        setChanging(true);
        walkProgress = m_dialogs.progress(WalkSteps());
        const bool walked = session.IncludeSubfolders(paths);
        walkProgress.reset();
        setChanging(false);
        if (!walked)
            return;
    }

    // Companion files, and folders none of the sources has a value for, are no entries to fail.
    const Kronel::LeftOutCounts leftOut = session.LeaveOutOfTake(paths, request);
    if (paths.isEmpty() && leftOut.any()) {
        tell(QStringLiteral("Ändern"), QStringLiteral("Nichts geändert"), TUserDialogs::Information,
             Kronel::LeftOutText(leftOut) + u'.');
        return;
    }

    // Written ahead of every batch, so that the run can be undone, also after a crash.
    if (session.Begin(request, m_window.currentFolder(), int(paths.size())) != Kronel::ChangeSession::Started)
        return;

    ui.actAendern->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        setChanging(false);
        ui.actAendern->setEnabled(true);
        m_window.updateActions();
        m_window.focusAfterRun(startedFrom);
    });

    Kronel::ChangeOutcome outcome;
    {
        TBusyCursor busy;
        setChanging(true);
        progress = m_dialogs.progress(ChangeSteps(int(paths.size())));
        outcome = session.Run(paths, request);
        progress.reset();
    }
    setChanging(false);
    session.TellJournalStop(outcome);
    session.AddWalkFailures(outcome);

    reportChangeOutcome(outcome, paths);
    if (leftOut.any())
        showStatus(Kronel::LeftOutText(leftOut) + u'.');
    m_window.refillAfterRun();
}

// Failures name each entry with its reason; a stopped run says how far it got and which entries
// it did not reach.
void ChangeController::reportChangeOutcome(const Kronel::ChangeOutcome& outcome,
                                           const QList<QByteArray>& paths)
{
    const QByteArray folder = m_window.currentFolder();
    const Kronel::ChangeReport report = Kronel::ReportOf(outcome, paths, folder, FileSystemDateRange(folder),
                                                         ChangeFailureAdvice(outcome.failed));
    if (!report.shown)
        return;
    TUserDialogs::Message message;
    message.caption = report.cancelled ? QStringLiteral("Ändern") : QStringLiteral("Achtung");
    message.title = report.cancelled ? QStringLiteral("Abgebrochen") : QStringLiteral("Achtung");
    message.icon =
        report.cancelled && outcome.failed == 0 ? TUserDialogs::Information : TUserDialogs::Warning;
    message.text = report.text;
    message.details = report.details;
    message.entries = report.entries;
    m_dialogs.tell(message);
}

void ChangeController::tell(const QString& caption, const QString& title, int icon, const QString& text,
                            const QString& details)
{
    TUserDialogs::Message message;
    message.caption = caption;
    message.title = title;
    message.icon = TUserDialogs::Icon(icon);
    message.text = text;
    message.details = details;
    m_dialogs.tell(message);
}

bool ChangeController::askWithoutUndo(const QString& reason)
{
    TUserDialogs::Message question;
    question.caption = QStringLiteral("Achtung");
    question.title = QStringLiteral("Ohne Rückgängig-Möglichkeit ändern?");
    question.text = Kronel::WithoutUndoQuestion(reason);
    question.icon = TUserDialogs::Warning;
    question.buttons = TUserDialogs::Yes | TUserDialogs::No;
    question.defaultButton = TUserDialogs::No;
    return m_dialogs.ask(question) == TUserDialogs::Yes;
}

bool ChangeController::askGiveUpUndo(const QString& message)
{
    TUserDialogs::Message question;
    question.caption = QStringLiteral("Achtung");
    question.title = QStringLiteral("Trotzdem ändern?");
    question.text = message;
    question.icon = TUserDialogs::Warning;
    question.buttons = TUserDialogs::Yes | TUserDialogs::No;
    question.defaultButton = TUserDialogs::No;
    return m_dialogs.ask(question) == TUserDialogs::Yes;
}
