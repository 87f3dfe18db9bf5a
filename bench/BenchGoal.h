#pragma once

// How every benchmark reports (bench/run.sh relies on it): it prints its section of bench/RESULTS.md
// in Markdown, without a heading of its own (run.sh writes "## bench_x" above it), its measures in
// a table whose last column is the verdict of the row's goal, written by `verdict()` ("met" or
// "not met"; empty for a row without a goal). `main` returns `exitCode()`: 0 when every goal was
// met, 1 when one was missed, having printed every figure either way; a benchmark that could not
// measure (its data or a step failed) says why and returns `Failed`.

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace bench {

inline bool &goalMissed()
{
    static bool missed = false;
    return missed;
}

inline QString verdict(bool met)
{
    if (!met)
        goalMissed() = true;
    return met ? QStringLiteral("met") : QStringLiteral("not met");
}

inline int exitCode() { return goalMissed() ? 1 : 0; }

inline constexpr int Failed = 2;

// The wall-clock time `f` takes, in milliseconds.
inline double ms(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace bench
