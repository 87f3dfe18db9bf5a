#pragma once

#include <QDate>
#include <QString>

// What the inventory imports (the saved XML file, the relay's answer, the site's page) hold every
// value from outside to before anything is written, the same rules the inventory register applies
// to what a user types.
namespace ConferenciaImportacao {

// The longest batch the books and ANVISA's files take.
inline constexpr int LoteMaximo = 20;
// The largest quantity of one inventory batch (after batches that differ only in case are added up).
inline constexpr qint64 QuantidadeMaxima = 999999;

// Why a batch (already trimmed) is refused, empty when it is accepted: 1 to LoteMaximo characters,
// no control character.
QString motivoLote(const QString &lote);
// A value from outside as a message may show it: control characters as blanks, cut after 40
// characters with "..." (a 5,000-character batch must not fill the screen).
QString paraMensagem(const QString &valor);
// A text for a column of `tamanho` characters: control characters become blanks, then it is cut.
QString textoColuna(const QString &valor, int tamanho);
// Why an inventory date is refused, empty when it is accepted: the inventory register's own
// messages for a date before 2000 or after today.
QString motivoDataInventario(const QDate &data);
// Whether `registro` is an MS registration (13 digits, with or without its mask).
bool registroValido(const QString &registro);

} // namespace ConferenciaImportacao
