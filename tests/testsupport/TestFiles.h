#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Whole-file reads and writes for tests. writeFile fails the running test when the file cannot be
// written; readFile answers empty for a file that cannot be read.
void writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

// Zeroes the pages `pages` (counted from 1, `pageSize` bytes each) of the file in place, as a failing
// disk does: the file keeps its size and modification time, so a record of the program's last clean
// end still matches it. Fails the running test when the file cannot be written.
void zeroPages(const QString &path, const QList<qint64> &pages, qint64 pageSize);

// The leaf pages of the b-tree (table or index) whose root is the page `root` of the SQLite file at
// `path`, in key order (a root that is a leaf itself: just it).
QList<qint64> leafPages(const QString &path, qint64 root, qint64 pageSize);
// The number of cells (rows, or index keys) on a b-tree page.
int cellCount(const QString &path, qint64 page, qint64 pageSize);
