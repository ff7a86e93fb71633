#pragma once
// The modal progress of a change run. It comes up only when the run takes longer than about half a
// second, and then blocks every other input until the run ends.

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QProgressDialog;
class QWidget;

class TChangeProgress
{
  public:
    TChangeProgress(QWidget* parent, int total);
    ~TChangeProgress();
    TChangeProgress(const TChangeProgress&) = delete;
    TChangeProgress& operator=(const TChangeProgress&) = delete;

    // After each entry. False once the user has pressed "Abbrechen".
    bool step(int done);

    static QString labelText(int done, int total);

    // Tests: how long a run must last before the dialog comes up (default 500 ms), and a hook
    // that sees the dialog after each entry, to press its button without real waiting.
    static void setMinimumDuration(int ms);
    using StepHook = std::function<void(QProgressDialog& dialog, int done)>;
    static void setStepHook(StepHook hook);

  private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceUpdate;
    int m_total;
    bool m_shown = false;
};
