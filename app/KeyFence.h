#pragma once
// Keys pressed while a run goes on or its report is up were meant for the run's progress or the box:
// a held Esc that cancelled the run, or a second press while the report opens, must not quit the
// program once they are gone. While a fence stands, keys aimed at the window are dropped; when it
// comes down every key already queued has met it, so nothing depends on how fast the user lets go.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TKeyFence : public QObject
{
  public:
    explicit TKeyFence(QWidget* window);
    ~TKeyFence() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    bool aimsAtWindow(QObject* watched) const;

    QPointer<QWidget> m_window;
};
