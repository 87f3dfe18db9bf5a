/*
 * Generates the inventory XML from the database and records each sending in TRANSMISSAO. gerarXml
 * builds the message from the establishment's globals and the repository's items and stops at the
 * first problem: assembly errors, then ANVISA's refusal of the text. Only after both does it write
 * the Latin-1 file. linhaInventario finds the newest inventory row for a date, and gravaLinhaEnvio
 * creates or reuses that row and stamps it with the new sending. An already accepted row is never
 * overwritten.
 */
#include "sngpc/EnvioInventario.h"
#include "frame/RastroSql.h"

#include "frame/global.h"
#include "sngpc/EnvioAnvisa.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/text/Latin1.h"

#include <QFile>

namespace EnvioInventario {

namespace {

// Every line, the last one included, ends with CRLF; the whole text is written as Latin-1.
void gravaTexto(const QString &caminho, const QStringList &linhas)
{
    QString t;
    for (const QString &l : linhas)
        t += l + QStringLiteral("\r\n");
    Latin1::writeFile(caminho, t);
}

} // namespace

Geracao gerarXml(Database &db, const QString &nomeArquivo, const QString &cpf, const QString &pastaSistema,
                 bool modoAdministrador)
{
    // In administrator mode the SQL used is written to the program folder first, even when
    // generation then fails.
    if (modoAdministrador)
        RastroSql::gravaEm(pastaSistema, ArquivoSql, MensagemInventarioRepositorio::sql());
    MensagemInventario::Inventario inv;
    inv.cnpjEmissor = Estabelecimento.NumCpfCnpj;
    inv.cpfTransmissor = cpf;
    inv.data = Estabelecimento.DatInventario.date();
    inv.itens = MensagemInventarioRepositorio::le(db);
    const MensagemInventario::Resultado r = MensagemInventario::monta(inv);

    Geracao g;
    g.log = r.erros;
    g.erros = r.totalErros();
    // With assembly errors, only the log and the total come back: no file is written, bytes and
    // caminho stay empty and gerado stays false.
    if (g.erros > 0) {
        g.log << MensagemInventario::linhaTotalErros(g.erros);
        return g;
    }
    // A non-empty refusal also returns before anything is written, with the log holding no errors.
    g.recusa = EnvioAnvisa::recusaArquivo(r.texto(), cpf);
    if (!g.recusa.isEmpty())
        return g;
    g.bytes = Latin1::encode(r.texto()).bytes;
    // With no chosen name, the default file goes in the program folder and the log is saved beside
    // it; only in this case is the log written to disk.
    if (nomeArquivo.isEmpty()) {
        g.caminho = pastaSistema + ArquivoPadrao;
        gravaTexto(pastaSistema + ArquivoLogEnvio, g.log);
    } else {
        g.caminho = nomeArquivo;
    }
    // The old file is removed first, so gerado reflects this write and not a file left from
    // before.
    QFile::remove(g.caminho);
    Latin1::writeFile(g.caminho, r.texto());
    g.gerado = QFile::exists(g.caminho);
    // MsgGerado is added to the log only when the user chose the name.
    if (g.gerado && !nomeArquivo.isEmpty())
        g.log << MsgGerado;
    return g;
}

QString nomeSugerido(const QDate &hoje)
{
    return QStringLiteral("Quivarel Inventario ") + hoje.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".xml");
}

} // namespace EnvioInventario

namespace EnvioInventario {

std::optional<EstadoTransmissao::Linha> linhaInventario(Database &db, const QDate &data)
{
    // The first 10 characters of DAT_INICIO_PERIODO are compared with the ISO date yyyy-MM-dd; the
    // highest sequence wins when several rows match.
    const QVariant seq = db.scalar(QStringLiteral("SELECT SEQ_TRANSMISSAO FROM TRANSMISSAO WHERE TIP_TRANSMISSAO = ? "
                                                  "AND substr(DAT_INICIO_PERIODO, 1, 10) = ? "
                                                  "ORDER BY SEQ_TRANSMISSAO DESC LIMIT 1"),
                                   {EstadoTransmissao::TipoInventario, data.toString(Qt::ISODate)});
    if (seq.isNull())
        return std::nullopt;
    return EstadoTransmissao::le(db, seq.toLongLong());
}

qint64 gravaLinhaEnvio(Database &db, const QDate &data, const QString &hash, const QString &xml,
                       const QDateTime &agora, const QString &ip)
{
    // The lookup and the write share one transaction, committed only at the end.
    Transaction tx(db);
    std::optional<EstadoTransmissao::Linha> l = linhaInventario(db, data);
    // A row ANVISA has already accepted raises MsgJaAceito before anything is written.
    if (l && EstadoTransmissao::aceita(*l))
        throw Error(MsgJaAceito);
    const QString momento = agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!l) {
        db.exec(QStringLiteral("INSERT INTO TRANSMISSAO (DAT_INICIO_PERIODO, DAT_FIM_PERIODO, TIP_TRANSMISSAO, "
                               "DAT_INCLUSAO, NUM_IP_CLIENTE) VALUES (?, ?, ?, ?, ?)"),
                {data, data, EstadoTransmissao::TipoInventario, momento, ip});
        // The new row is read back by last_insert_rowid, SQLite's key of the insert just made on
        // this connection.
        l = EstadoTransmissao::le(db, db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong());
    } else {
        db.exec(QStringLiteral("UPDATE TRANSMISSAO SET DAT_FIM_PERIODO = ?, DAT_INCLUSAO = ?, NUM_IP_CLIENTE = ? "
                               "WHERE SEQ_TRANSMISSAO = ?"),
                {data, momento, ip, l->seq});
    }
    l->fim = data;
    l->xml = xml;
    // Result and errors are cleared so the row shows a new sending with no answer yet.
    l->resultado.clear();
    l->hash = hash;
    l->transmissao = agora;
    l->erros.clear();
    EstadoTransmissao::gravaEstado(db, *l);
    tx.commit();
    return l->seq;
}

QString nomeCopia(const QDate &data) { return QStringLiteral("inventario-") + data.toString(QStringLiteral("dd-MM-yyyy")); }

} // namespace EnvioInventario
