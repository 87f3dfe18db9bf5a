#pragma once

#include "sngpc/MensagemInventario.h"

#include <QString>
#include <QStringList>

class Database;

// The inventory file written to disk and its sending to ANVISA.
namespace EnvioInventario {

inline const QString ArquivoPadrao = QStringLiteral("inventario.xml");
inline const QString ArquivoLogEnvio = QStringLiteral("erro_envio_inventario.txt");
inline const QString ArquivoLogXml = QStringLiteral("erro_xml_inventario.txt");
inline const QString ArquivoSql = QStringLiteral("xml_inventario.sql");
inline const QString MsgGravado = QStringLiteral("Arquivo XML Gravado com sucesso!!!");
inline const QString MsgGerado = QStringLiteral("Arquivo XML gerado com SUCESSO!");

struct Geracao
{
    bool gerado = false;        // the file was written
    QString caminho;            // where
    QStringList log;            // lines for the window's log
    int erros = 0;              // items with a problem; no file was written
    QByteArray bytes;           // the file's bytes (ISO-8859-1)
    QString recusa;             // the file or the CPF failed the last gate: no file was written
};

// Builds the inventory file of the confirmed inventory for the technical responsible `cpf`.
// With `nomeArquivo` the file goes there; without, to `inventario.xml` in `pastaSistema` (an older
// one replaced) with the log saved beside it as `erro_envio_inventario.txt`. In the support mode
// the selection is saved as `xml_inventario.sql`. Items with errors: no file, the error lines and
// the total in the log. A file that fails the last gate (EnvioAnvisa::recusaArquivo) is not written
// either: `recusa` says why. Raises DbError, and Error when the file cannot be written.
Geracao gerarXml(Database &db, const QString &nomeArquivo, const QString &cpf, const QString &pastaSistema,
                 bool modoAdministrador);

// "Quivarel Inventario dd-mm-yyyy.xml", the name "Salvar em Disco" proposes.
QString nomeSugerido(const QDate &hoje);

} // namespace EnvioInventario

#include "sngpc/EstadoTransmissao.h"

#include <QDateTime>
#include <optional>

namespace EnvioInventario {

inline const QString MsgJaAceito = QStringLiteral("Inventário já aceito pela Anvisa; não pode ser enviado novamente.");

// The inventory row of `data` (kind "I", starting on that date), if any. Raises DbError.
std::optional<EstadoTransmissao::Linha> linhaInventario(Database &db, const QDate &data);

// Writes the inventory row before a sending: the row of `data` updated or a new one, its period the
// inventory date, the hash and the file sent, the result and errors emptied. Answers its key.
// Refuses (Error, MsgJaAceito) a row ANVISA accepted.
qint64 gravaLinhaEnvio(Database &db, const QDate &data, const QString &hash, const QString &xml,
                       const QDateTime &agora, const QString &ip);

// The copies of a sending in the `xml` sub-folder: "inventario-DD-MM-YYYY" + ".xml" / ".zip".
QString nomeCopia(const QDate &data);

} // namespace EnvioInventario
