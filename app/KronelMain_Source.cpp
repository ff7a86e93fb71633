// Changes that include subfolders: the selected folders' content joins the change.
#include "KronelMain.h"
#include "StampPanel.h"
#include "filetime/FolderWalk.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QProgressDialog>

namespace {

// How long a folder walk runs before its progress comes up.
int& walkMinimumDuration()
{
    static int ms = 500;
    return ms;
}
TfrmKronelMain::WalkProgressHook& walkHook()
{
    static TfrmKronelMain::WalkProgressHook hook;
    return hook;
}

// Counts the entries as they are found; "Abbrechen" ends the whole change before anything is written.
class TWalkProgress
{
  public:
    explicit TWalkProgress(QWidget* parent) : m_dialog(parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("Ändern"));
        m_dialog.setLabelText(labelText(0));
        m_dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.setRange(0, 0);
        m_dialog.setMinimumDuration(walkMinimumDuration());
        m_dialog.setValue(0); // starts the dialog's clock
        m_sinceUpdate.start();
    }

    bool found(int count)
    {
        // Modal and shown, the dialog handles its events on each update: they come at a steady pace.
        if (count == 1 || m_sinceUpdate.elapsed() >= 40) {
            m_sinceUpdate.restart();
            m_dialog.setLabelText(labelText(count));
            m_dialog.setValue(0);
        }
        if (walkHook())
            walkHook()(m_dialog, count);
        return !m_dialog.wasCanceled();
    }

    static QString labelText(int count)
    {
        return QStringLiteral("Einträge werden gesucht … (%1 gefunden)").arg(QLocale().toString(count));
    }

  private:
    QProgressDialog m_dialog;
    QElapsedTimer m_sinceUpdate;
};

} // namespace

bool TfrmKronelMain::includeSubfolders(QList<QByteArray>& paths, QList<Kronel::ChangeFailure>& failures)
{
    if (!m_stamps->includeSubfolders())
        return true;
    TWalkProgress progress(this);
    Kronel::FolderWalk walk =
        Kronel::ExpandFolders(paths, [&progress](int found) { return progress.found(found); });
    if (walk.cancelled)
        return false;
    paths = std::move(walk.paths);
    failures = std::move(walk.failures);
    return true;
}

void TfrmKronelMain::setWalkProgressMinimumDuration(int ms)
{
    walkMinimumDuration() = ms;
}

void TfrmKronelMain::setWalkProgressHook(WalkProgressHook hook)
{
    walkHook() = std::move(hook);
}
