#pragma once
// The history of change runs: which ran when, on what, how it ended; undo of one and its entries.
// The undo itself is the main window's (it asks, shows progress and the summary, refills the list).

#include <QDialog>

class QPushButton;
class QTreeWidget;

class THistoryWindow : public QDialog
{
    Q_OBJECT
  public:
    explicit THistoryWindow(QWidget* parent, QString folder);

    // Reads the history folder again; keeps the selected run selected, or selects the newest.
    void Refresh(bool keepSelection = true);
    QString selectedRun() const;

  signals:
    void undoRequested(const QString& runId);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateButtons();
    void showEntries();
    void fitColumns();

    QString m_folder;
    QTreeWidget* lvVerlauf = nullptr;
    QPushButton* btnRueckgaengigMachen = nullptr;
    QPushButton* btnEintraege = nullptr;
};

// A run's entries: how each ended, why where it failed or was not reached, its old and new stamps.
class TEntriesWindow : public QDialog
{
    Q_OBJECT
  public:
    // running: the run still writes its journal.
    TEntriesWindow(QWidget* parent, const QString& journalPath, const QString& caption, bool running = false);
};
