#pragma once

#include <QApplication>

#include <utility>

// The hourglass cursor for the life of the object, whatever ends it; normal() gives the arrow back
// early (before a message box the user must answer).
class CursorEspera
{
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { normal(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;

    void normal()
    {
        if (std::exchange(m_ativo, false))
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_ativo = true;
};
