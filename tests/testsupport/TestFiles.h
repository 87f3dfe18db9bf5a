#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for tests. writeFile fails the running test when the file cannot be
// written; readFile answers empty for a file that cannot be read.
void writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
