/*
 * Reads, classifies and writes the state of TRANSMISSAO rows. estadoDe derives a row's state from
 * its flags and texts, and the aplica* functions change only the columns of one transition on a
 * Linha held in memory. le fills a Linha from the database and gravaEstado writes it back. The
 * usual order is le, then an aplica* call, then gravaEstado, which re-reads the stored acceptance
 * first so that an accepted row stays unchanged.
 */
#include "sngpc/EstadoTransmissao.h"

#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace EstadoTransmissao {

Estado estadoDe(const Linha &l)
{
    // The checks run in priority order, and the first match wins. For example, a row with a file,
    // an empty result and DES_ERROS starting with PrefixoRecusaEnvio passes every earlier test and
    // ends as RecusadoNoEnvio. The same row with an empty file stops at SemXml first.
    if (l.sitValidado == u"S")
        return l.sitAceito == u"S" ? Estado::Aceito : Estado::Rejeitado;
    if (l.sitAceito == u"S")
        return Estado::Aceito;
    // Either flag at "N" without SIT_VALIDADO "S" means the validation query wrote the row but
    // ANVISA has not decided yet.
    if (l.sitValidado == u"N" || l.sitAceito == u"N")
        return Estado::AguardandoValidacao;
    // A recorded result outranks the file and error checks, so a sent row never reads as refused
    // or built.
    if (transmitida(l))
        return Estado::Enviado;
    if (l.xml.isEmpty())
        return Estado::SemXml;
    if (l.erros.startsWith(PrefixoRecusaEnvio))
        return Estado::RecusadoNoEnvio;
    return Estado::Gerado;
}

// Replaces any earlier error text, so only the latest refusal is kept, behind the prefix estadoDe
// looks for.
void aplicaRecusaEnvio(Linha &l, const QString &resposta) { l.erros = PrefixoRecusaEnvio + resposta; }

void aplicaEnvio(Linha &l, const QString &resposta, const QString &hash, const QDateTime &momento,
                 const QDateTime &recebimento)
{
    l.resultado = resposta;
    l.hash = hash;
    l.transmissao = momento;
    l.recebimento = recebimento;
    // Clearing the errors drops an earlier refusal prefix, so the row no longer reads as refused
    // at sending.
    l.erros.clear();
}

void aplicaAguardandoValidacao(Linha &l)
{
    l.sitValidado = QStringLiteral("N");
    l.sitAceito = QStringLiteral("N");
    // A null date, which textoDataHora writes as NULL, matching "DAT_VALIDACAO empty" for this
    // state.
    l.validacao = QDateTime();
    l.erros = MsgAguardandoValidacao;
}

void aplicaValidacao(Linha &l, bool aceito, const QDateTime &data, const QString &mensagem)
{
    l.sitValidado = QStringLiteral("S");
    l.sitAceito = aceito ? QStringLiteral("S") : QStringLiteral("N");
    l.validacao = data;
    // A rejection keeps ANVISA's text in DES_ERROS, and an acceptance leaves it empty.
    l.erros = aceito ? QString() : mensagem;
}

namespace {

// Reads a date column whether it arrives as a date or as text. Only the first ten characters are
// parsed as yyyy-MM-dd, so any time part is ignored.
QDate data(const QVariant &v)
{
    if (v.isNull())
        return {};
    const QString t = v.toString();
    return QDate::fromString(t.left(10), Qt::ISODate);
}

QDateTime dataHora(const QVariant &v)
{
    if (v.isNull() || v.toString().isEmpty())
        return {};
    // Prefers the full "yyyy-MM-dd HH:mm:ss" form. A value holding only a date falls back to that
    // day at midnight.
    QDateTime dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(v.toString().left(10), Qt::ISODate), QTime(0, 0));
    return dt;
}

// Empty texts and invalid dates are written as NULL, and le reads NULL back as empty. An empty
// field therefore round-trips as empty.
QVariant texto(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant textoDataHora(const QDateTime &d)
{
    return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant();
}

} // namespace

std::optional<Linha> le(Database &db, qint64 seq)
{
    // Returns nullopt when no row has this key.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?"), {seq});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    Linha l;
    l.seq = seq;
    l.inicio = data(r.value(QStringLiteral("DAT_INICIO_PERIODO")));
    l.fim = data(r.value(QStringLiteral("DAT_FIM_PERIODO")));
    l.tipo = r.value(QStringLiteral("TIP_TRANSMISSAO")).toString();
    l.xml = r.value(QStringLiteral("XML_TRANSMITIDO")).toString();
    l.resultado = r.value(QStringLiteral("DES_RESULTADO_TRANSMISSAO")).toString();
    l.hash = r.value(QStringLiteral("DES_HASH")).toString();
    l.transmissao = dataHora(r.value(QStringLiteral("DAT_TRANSMISSAO")));
    l.recebimento = dataHora(r.value(QStringLiteral("DAT_RECEBIMENTO")));
    l.validacao = dataHora(r.value(QStringLiteral("DAT_VALIDACAO")));
    l.sitValidado = r.value(QStringLiteral("SIT_VALIDADO")).toString();
    l.sitAceito = r.value(QStringLiteral("SIT_ACEITO")).toString();
    l.erros = r.value(QStringLiteral("DES_ERROS")).toString();
    return l;
}

void gravaEstado(Database &db, const Linha &l)
{
    // The acceptance check and the update share one transaction, so nothing is written when the
    // check throws.
    Transaction tx(db);
    // The check uses the value stored in the database, not l.sitAceito, so an in-memory row cannot
    // lift a stored acceptance.
    const QString antes =
        db.scalar(QStringLiteral("SELECT SIT_ACEITO FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?"), {l.seq}).toString();
    if (antes == u"S")
        throw Error(QStringLiteral("Esta transmissão já foi aceita na Anvisa, portanto não poderá ser alterada!"));
    // Only the state columns are updated. The period, the kind and the key itself are left as
    // stored.
    db.exec(QStringLiteral("UPDATE TRANSMISSAO SET XML_TRANSMITIDO = ?, DES_RESULTADO_TRANSMISSAO = ?, DES_HASH = ?, "
                           "DAT_TRANSMISSAO = ?, DAT_RECEBIMENTO = ?, DAT_VALIDACAO = ?, SIT_VALIDADO = ?, "
                           "SIT_ACEITO = ?, DES_ERROS = ? WHERE SEQ_TRANSMISSAO = ?"),
            {texto(l.xml), texto(l.resultado), texto(l.hash), textoDataHora(l.transmissao),
             textoDataHora(l.recebimento), textoDataHora(l.validacao), texto(l.sitValidado), texto(l.sitAceito),
             texto(l.erros), l.seq});
    tx.commit();
}

} // namespace EstadoTransmissao
