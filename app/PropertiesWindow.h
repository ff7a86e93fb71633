#pragma once
// Kronel's own read-only properties window, for desktops whose file manager can't show one.

#include "filetime/FileStamps.h"

#include <QByteArray>
#include <QDialog>

class QFormLayout;
class QLabel;

class PropertiesWindow : public QDialog
{
    Q_OBJECT
  public:
    // Shows the window of path (native bytes), modeless; a window already open for the same
    // entry is refreshed and raised instead. nullptr when the entry no longer exists.
    static PropertiesWindow* showFor(const QByteArray& path, QWidget* parent);

    QByteArray path() const { return m_path; }
    // Re-reads the entry. False when it is gone; the window then keeps what it showed.
    bool refresh();

    // "24.12.2023 18:30:00,123456789" in local time.
    static QString stampText(const Kronel::StampTime& stamp);

  private:
    PropertiesWindow(const QByteArray& path, QWidget* parent);
    QLabel* addRow(const QString& caption, const QString& objectName);
    void setRowShown(QLabel* value, bool shown);

    QByteArray m_path;
    QFormLayout* m_form = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_owner = nullptr;
    QLabel* m_permissions = nullptr;
    QLabel* m_attributes = nullptr;
    QLabel* m_linkTarget = nullptr;
    QLabel* m_lastWrite = nullptr;
    QLabel* m_creation = nullptr;
    QLabel* m_lastAccess = nullptr;
};
