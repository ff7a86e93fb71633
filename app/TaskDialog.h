#pragma once
// The window's one message component, shown as a QMessageBox.

#include <QObject>
#include <QString>
#include <functional>

class TTaskDialog : public QObject
{
    Q_OBJECT
  public:
    enum TTaskDialogIcon
    {
        tdiNone,
        tdiWarning,
        tdiError,
        tdiInformation
    };
    enum TTaskDialogCommonButton
    {
        tcbOk = 0x1,
        tcbYes = 0x2,
        tcbNo = 0x4,
        tcbCancel = 0x8
    };

    explicit TTaskDialog(QWidget* parent);

    QString Caption;
    QString Title;
    QString Text;
    QString ExpandedText; // details, behind the box's details button
    TTaskDialogIcon MainIcon = tdiNone;
    int CommonButtons = tcbOk;
    int DefaultButton = tcbOk;

    // Shows the dialog modally. Returns the button pressed.
    int Execute();

    // The window's messages: one OK button, which is the default.
    void ShowMessage(const QString& caption, const QString& title, TTaskDialogIcon icon, const QString& text,
                     const QString& expandedText = {});

    // Tests replace the modal box: the hook sees the dialog and returns the button.
    using ExecuteHook = std::function<int(const TTaskDialog&)>;
    static void setExecuteHook(ExecuteHook hook);

  private:
    QWidget* m_parent;
};
