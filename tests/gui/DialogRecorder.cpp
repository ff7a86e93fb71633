/*
 * Records each message and progress in lists the tests can read, and answers in the user's place.
 * Telling and asking both go through one recording method, which takes the answer from a real box,
 * the queue or the default button. A progress is handed out as a wrapper that writes its steps
 * back into the recorder, so the recorder must outlive it. A separate catcher collects file URLs.
 */
#include "DialogRecorder.h"

#include <QDesktopServices>
#include <QProgressDialog>

namespace {

class TRecordedProgress : public TUserDialogs::Progress
{
  public:
    TRecordedProgress(TDialogRecorder& recorder, qsizetype run, const TUserDialogs::Steps& steps,
                      std::unique_ptr<TUserDialogs::Progress> real, QWidget* realParent)
        : m_recorder(recorder), m_run(run), m_label(steps.label), m_real(std::move(real)),
          m_realParent(realParent)
    {
    }

    bool step(int done) override
    {
        // The real dialog steps first, so it already shows this step when the hooks below run.
        bool go = m_real ? m_real->step(done) : true;
        TDialogRecorder::Run dropped; // when the test has reset the recorder meanwhile
        TDialogRecorder::Run& run = m_run < m_recorder.runs.size() ? m_recorder.runs[m_run] : dropped;
        run.steps << done;
        run.labels << (m_label ? m_label(done) : QString());
        if (m_recorder.onStep)
            m_recorder.onStep(done);
        if (m_real && m_recorder.onDialogStep && m_realParent) {
            if (auto* dialog = m_realParent->findChild<QProgressDialog*>()) {
                m_recorder.onDialogStep(*dialog, done);
                // Asked again here because the hook may have just cancelled the dialog, after
                // m_real gave its answer.
                go = go && !dialog->wasCanceled();
            }
        }
        // Applies only without a real dialog: with cancelAt 3, step(3) returns false and marks the
        // run cancelled.
        if (!m_real && done == m_recorder.cancelAt)
            go = false;
        if (!go)
            run.cancelled = true;
        return go;
    }

  private:
    TDialogRecorder& m_recorder;
    // An index, not a pointer, since runs may move its elements as it grows and reset() empties
    // it.
    qsizetype m_run;
    std::function<QString(int)> m_label;
    std::unique_ptr<TUserDialogs::Progress> m_real;
    QPointer<QWidget> m_realParent;
};

} // namespace

int TDialogRecorder::record(const Message& message, bool asked)
{
    Shown entry;
    static_cast<Message&>(entry) = message;
    entry.asked = asked;
    // Stored before whileShown runs, so the callback finds this message last in shown.
    shown << entry;
    if (whileShown)
        whileShown();
    // A real box leaves the queue untouched; once its parent is destroyed, the queue answers
    // again.
    if (m_realMessages && m_messageParent)
        return m_realMessages->ask(message);
    // Only questions use up an answer: with one queued, a tell() leaves it for the next ask().
    if (asked && !answers.isEmpty())
        return answers.takeFirst();
    return message.defaultButton;
}

void TDialogRecorder::tell(const Message& message)
{
    record(message, false);
}

int TDialogRecorder::ask(const Message& question)
{
    return record(question, true);
}

std::unique_ptr<TUserDialogs::Progress> TDialogRecorder::progress(const Steps& steps)
{
    runs << Run{steps.caption, steps.total, {}, {}, false};
    std::unique_ptr<Progress> real =
        m_realProgress && m_progressParent ? m_realProgress->progress(steps) : nullptr;
    return std::make_unique<TRecordedProgress>(*this, runs.size() - 1, steps, std::move(real),
                                               m_progressParent);
}

// Assigns in place, so references to the recorder held by running progresses stay valid.
void TDialogRecorder::reset()
{
    *this = TDialogRecorder();
}

QStringList TDialogRecorder::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

QStringList TDialogRecorder::details() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.details;
    return out;
}

void TDialogRecorder::showRealMessages(QWidget* parent)
{
    m_realMessages = std::make_unique<TQtUserDialogs>(parent);
    m_messageParent = parent;
}

void TDialogRecorder::showRealProgress(QWidget* parent, int delayMs)
{
    m_realProgress = std::make_unique<TQtUserDialogs>(parent, delayMs);
    m_progressParent = parent;
}

std::shared_ptr<TDialogRecorder> SharedDialogs()
{
    static const auto recorder = std::make_shared<TDialogRecorder>();
    return recorder;
}

TUrlCatcher::TUrlCatcher()
{
    // Qt finds the slot by its name at run time, so renaming open() would still compile but catch
    // nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

TUrlCatcher::~TUrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TUrlCatcher::open(const QUrl& url)
{
    opened << url;
}
