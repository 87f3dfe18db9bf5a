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
};

// Builds the inventory file of the confirmed inventory for the technical responsible `cpf`.
// With `nomeArquivo` the file goes there; without, to `inventario.xml` in `pastaSistema` (an older
// one replaced) with the log saved beside it as `erro_envio_inventario.txt`. In the support mode
// the selection is saved as `xml_inventario.sql`. Items with errors: no file, the error lines and
// the total in the log. Raises DbError, and Error when the file cannot be written.
Geracao gerarXml(Database &db, const QString &nomeArquivo, const QString &cpf, const QString &pastaSistema,
                 bool modoAdministrador);

// "Quivarel Inventario dd-mm-yyyy.xml", the name "Salvar em Disco" proposes.
QString nomeSugerido(const QDate &hoje);

} // namespace EnvioInventario
