/*
 * Test helpers that write and read whole files, and that inspect or damage SQLite files page by
 * page. The page numbers count from 1, and each page is pageSize bytes. leafPages walks a b-tree
 * from its root by reading interior pages. cellCount reads one page's header.
 */
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(content), qint64(content.size()));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void zeroPages(const QString &path, const QList<qint64> &pages, qint64 pageSize)
{
    struct stat before
    {
    };
    // The times and size are taken before the write, so they can be put back and checked after it.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadWrite), qPrintable(path));
    for (const qint64 page : pages) {
        // Page 3 with 4096-byte pages starts at offset 8192.
        QVERIFY(f.seek((page - 1) * pageSize));
        QCOMPARE(f.write(QByteArray(pageSize, '\0')), pageSize);
    }
    f.close();
    // utimensat with flags 0 restores the access and modification times, following a symlink.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QCOMPARE(QFileInfo(path).size(), qint64(before.st_size));
}

namespace {

QByteArray readPage(const QString &path, qint64 page, qint64 pageSize)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek((page - 1) * pageSize))
        return {};
    return f.read(pageSize);
}

quint32 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    // Reads `size` bytes as a big-endian number. The bytes 0x01 0x2C give 300.
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

} // namespace

QList<qint64> leafPages(const QString &path, qint64 root, qint64 pageSize)
{
    const QByteArray p = readPage(path, root, pageSize);
    // Page 1 of an SQLite file begins with the 100-byte file header, so its b-tree header starts
    // at offset 100.
    const int header = root == 1 ? 100 : 0;
    if (p.size() != pageSize)
        return {};
    const auto type = quint8(p.at(header));
    // 0x02 and 0x05 are SQLite's interior index and interior table pages. Any other type byte is
    // returned as a leaf.
    if (type != 0x02 && type != 0x05) // a leaf
        return {root};
    QList<qint64> leaves;
    // The cell count is at offset 3 and the cell pointers start at offset 12 of an interior
    // header. Each cell begins with its 4-byte left child, and the right-most child at offset 8
    // comes last, which keeps the leaves in key order.
    const int cells = int(bigEndian(p, header + 3, 2));
    for (int i = 0; i < cells; ++i) {
        const qsizetype cell = bigEndian(p, header + 12 + 2 * i, 2);
        leaves << leafPages(path, bigEndian(p, cell, 4), pageSize);
    }
    leaves << leafPages(path, bigEndian(p, header + 8, 4), pageSize);
    return leaves;
}

int cellCount(const QString &path, qint64 page, qint64 pageSize)
{
    const QByteArray p = readPage(path, page, pageSize);
    const int header = page == 1 ? 100 : 0;
    // The answer is -1 when the page cannot be read in full.
    return p.size() == pageSize ? int(bigEndian(p, header + 3, 2)) : -1;
}
