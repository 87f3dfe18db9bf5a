#pragma once

#include <QElapsedTimer>

// How often a long run lets its window repaint: at most every 50 ms, and always at the end (or when
// forced), so a loop over thousands of rows spends its time on the rows, not on painting.
class RitmoPintura
{
public:
    // True when the window should be painted now.
    bool agora(int posicao = 0, int total = 1, bool forca = false)
    {
        if (!m_relogio.isValid()) {
            m_relogio.start();
            return true;
        }
        if (!forca && posicao < total && m_relogio.elapsed() - m_ultima < 50)
            return false;
        m_ultima = m_relogio.elapsed();
        return true;
    }

private:
    QElapsedTimer m_relogio;
    qint64 m_ultima = 0;
};
