#pragma once

#include <QString>
#include <functional>

// Progress of a long operation, shown by the main window's waiting panel: a message, the position
// and the total (total 0 hides the bar). Core loops call it; it may be empty.
using ProgressCallback = std::function<void(const QString &message, int position, int total)>;
