#pragma once

#include <QByteArrayView>
#include <QJsonParseError>
#include <QString>

#include <string>

// The door every JSON from outside (a sales file, the relay's answer, the product-list file, the
// registration check's answer) passes before a reader maps it: one pass that reads the text to its
// end, counts every value read (members and list elements alike, however often a key repeats) and
// the nesting, and stops at the first one too many; readers build nodes many times a value's bytes,
// so a file of millions of empty lists or of one key written millions of times costs seconds and
// gigabytes otherwise. A text this pass cannot read to its end (a raw TAB inside a text, a lone
// surrogate, "\'", ".5", a NUL) is refused where it stops: a laxer reader after it would take the
// rest unbounded. Where asked, a member written twice in one object is refused (which value counts
// cannot be told).
namespace jsonlimitado {

struct Limites
{
    qint64 valores = 0;         // values in all
    int profundidade = 0;       // objects and lists open at once
    bool membrosUnicos = false; // refuse a member written twice in one object
};

struct Verificacao
{
    QString motivo;             // empty when the text is within the bounds; else why not, in Portuguese
    qsizetype byte = -1;        // where a text that is not JSON stops being read (0-based); -1 for the other refusals
    bool valoresDemais = false; // refused for the bound on values in all
    bool aceita() const { return motivo.isEmpty(); }
    // The reason with its place when it has one: "... (byte 12)".
    QString texto() const;
};

Verificacao verifica(QByteArrayView bytes, const Limites &limites);

// What Qt's JSON reader found wrong, in Portuguese.
QString motivo(QJsonParseError::ParseError erro);
// What nlohmann's reader found wrong (its exception's what()), in Portuguese.
QString motivoSintaxe(const std::string &erro);

} // namespace jsonlimitado
