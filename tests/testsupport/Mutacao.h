#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QtGlobal>

// One seeded mutation of a file for the fuzz tests: one to four edits, each removing up to 20
// bytes, inserting one of `trechos` or replacing a byte with any value, at random places.
inline QByteArray mutacao(const QByteArray &base, const QList<QByteArray> &trechos, QRandomGenerator &gerador)
{
    QByteArray m = base;
    for (int n = 1 + int(gerador.bounded(4)); n > 0; --n) {
        const int pos = int(gerador.bounded(m.size()));
        switch (gerador.bounded(3)) {
        case 0: m.remove(pos, 1 + int(gerador.bounded(20))); break;
        case 1: m.insert(pos, trechos.at(int(gerador.bounded(trechos.size())))); break;
        default: m[pos] = char(gerador.bounded(256)); break;
        }
    }
    return m;
}

// A fuzz test's count of iterations: `padrao`, or QUIVAREL_FUZZ_ITERACOES for long runs by hand.
inline int iteracoesFuzz(int padrao)
{
    return qEnvironmentVariableIsSet("QUIVAREL_FUZZ_ITERACOES") ? qEnvironmentVariableIntValue("QUIVAREL_FUZZ_ITERACOES")
                                                                 : padrao;
}
