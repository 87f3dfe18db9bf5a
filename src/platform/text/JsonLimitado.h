#pragma once

#include <QByteArrayView>
#include <QString>

// The bound every JSON from outside (a sales file, the relay's answer, the product-list file) passes
// before a reader maps it: one pass that counts every value read (members and list elements alike,
// however often a key repeats) and the nesting, and stops at the first one too many; readers build
// nodes many times a value's bytes, so a file of millions of empty lists or of one key written
// millions of times costs seconds and gigabytes otherwise. A NUL byte is refused: a reader stops at it
// and would take the text before it for the whole. A syntax error is left to the reader, which names
// it in its own words.
namespace jsonlimitado {

struct Limites
{
    qint64 valores = 0;   // values in all
    int profundidade = 0; // objects and lists open at once
};

// Empty when the text is within the bounds; else why not, in Portuguese.
QString verifica(QByteArrayView bytes, const Limites &limites);

} // namespace jsonlimitado
