#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The last gate of every SNGPC file, movement or inventory: the bytes about to be sent (or saved
// for ANVISA's site) are checked against ANVISA's schema v2.5, which the program carries in its
// resources and compiles once. A file that is not well-formed or not valid is never offered; each
// fault is told in Portuguese with the movement it sits in, so the user knows what to correct.
namespace ValidadorSngpc {

struct Erro
{
    QString movimento; // "Venda, notificação 4455 de 03/03/2026", "Cabeçalho do arquivo", ...
    QString problema;  // "o campo cpfTransmissor ("123") não está no formato exigido"
    QString texto() const { return movimento + QStringLiteral(": ") + problema; }
};

// The faults of `bytes` (an ISO-8859-1 SNGPC file), at most one per element, in file order; empty
// when the file is valid. Throws Error when the schema itself cannot be read (a broken build).
QVector<Erro> valida(const QByteArray &bytes);

// The faults as lines, for a log.
QStringList linhas(const QVector<Erro> &erros);
// The box shown when a file is refused: the first faults and how many more there are.
QString mensagem(const QVector<Erro> &erros);

inline const QString MsgArquivoInvalido =
    QStringLiteral("O arquivo não passou na validação do esquema da Anvisa (SNGPC 2.5) e não foi enviado nem gravado.");

} // namespace ValidadorSngpc
