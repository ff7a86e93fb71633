#pragma once
// The entries a report is about, each with its reason, in a list that can be made as large as the
// screen and copied whole: a run may leave tens of thousands of them.

#include <QDialog>
#include <QList>
#include <QString>
#include <utility>

class TEntryListDialog : public QDialog
{
    Q_OBJECT
  public:
    using Entries = QList<std::pair<QString, QString>>; // name, reason

    TEntryListDialog(QWidget* parent, const QString& caption, Entries entries);

    // Tab-separated lines, name and reason, as a spreadsheet or a mail takes them.
    static QString ListText(const Entries& entries);

  private:
    Entries m_entries;
};
