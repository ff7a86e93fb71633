#pragma once
// The busy cursor for the whole application while an object of this lives.

#include <QCursor>
#include <QGuiApplication>

class TBusyCursor
{
  public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
