#pragma once
// The list's first column takes the width the other columns leave, also as the window changes size,
// until the user sizes a column of their own. Where the list is too narrow for all of them, the other
// columns give way, each down to its least width.

#include <QList>
#include <QObject>

class QTableView;

class NameColumnFit : public QObject
{
    Q_OBJECT
  public:
    explicit NameColumnFit(QTableView* list);

    // Fits from now on, with the other columns' present widths as the ones they take given room.
    // least: per column; the first column never gets narrower, the list scrolls sideways then.
    void start(const QList<int>& least);
    void stop() { m_active = false; }
    bool isActive() const { return m_active; }
    // The width to store for a column: 0 for the first while it fits, to fit again next time.
    int widthToKeep(int column) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void fit();
    void sectionResized();

    QTableView* m_list;
    QList<int> m_wanted; // with room to spare
    QList<int> m_least;
    bool m_active = false;
    bool m_fitting = false;
};
