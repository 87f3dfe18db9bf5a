/*
 * Returns the fixed time when one is set, or else the system time without milliseconds.
 */
#include "platform/Clock.h"

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    if (g_fixed.isValid())
        return g_fixed;
    QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

void Clock::set(const QDateTime &when) { g_fixed = when; }
