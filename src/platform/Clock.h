#pragma once

#include <QDate>
#include <QDateTime>

// Every "now" and "today" of the program comes from here, so tests can set the date.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    // Fixes the clock at `when` (tests); an invalid value returns to the system clock.
    static void set(const QDateTime &when);
    static void reset() { set({}); }
};
