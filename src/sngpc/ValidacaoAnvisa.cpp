/*
 * Picks which unaccepted TRANSMISSAO rows to ask ANVISA about and reads ANVISA's XML fragment into
 * Arquivo records. dataCorte takes the latest accepted period end and derives a cut-off date from
 * it. linhasExaminadas uses that cut-off to choose at most MaximoLinhas keys. leFragmento first
 * passes the reply through entradaxml::verifica, then walks the accepted text with a stream
 * reader, tracking element depth. ehFragmento tells a fragment apart from a plain message, and
 * textoIlegivel words the log line when leFragmento refuses a reply.
 */
#include "sngpc/ValidacaoAnvisa.h"

#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/net/Soap.h"
#include "platform/text/EntradaXml.h"

#include <QSqlQuery>
#include <QXmlStreamReader>

namespace ValidacaoAnvisa {

QDate dataCorte(Database &db, const QDate &hoje)
{
    // The fallback below is taken in three cases: any Error from the query, a NULL maximum when no
    // row is accepted, or a text whose start is not an ISO date.
    try {
        const QVariant fim =
            db.scalar(QStringLiteral("SELECT MAX(DAT_FIM_PERIODO) FROM TRANSMISSAO WHERE SIT_ACEITO = 'S'"));
        // Only the first 10 characters are parsed, so "2024-05-31 00:00:00" gives 2024-05-31, and
        // the cut-off becomes 2024-04-01.
        const QDate data = QDate::fromString(fim.toString().left(10), Qt::ISODate);
        if (data.isValid())
            return data.addDays(-60);
    } catch (const Error &) {
    }
    // Example: hoje 2024-03-10 gives 2023-03-11, because the span includes 2024-02-29.
    return hoje.addDays(-365);
}

QList<qint64> linhasExaminadas(Database &db, const QDate &hoje)
{
    // ISO date text sorts in date order, so comparing the SUBSTR with the cut-off's text works.
    // The comparison is strictly after the cut-off. NULL SIT_ACEITO is named explicitly because
    // NULL <> 'S' is not true in SQL.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT SEQ_TRANSMISSAO FROM TRANSMISSAO "
                               "WHERE (SIT_ACEITO IS NULL OR SIT_ACEITO <> 'S') AND SUBSTR(DAT_FIM_PERIODO, 1, 10) > ? "
                               "ORDER BY SEQ_TRANSMISSAO DESC LIMIT ?"),
                {dataCorte(db, hoje).toString(Qt::ISODate), MaximoLinhas});
    QList<qint64> chaves;
    while (q.next())
        chaves.append(q.value(0).toLongLong());
    return chaves;
}

// The check ignores case, and any occurrence counts, wherever it appears in the reply.
bool ehFragmento(const QString &resposta) { return resposta.toLower().contains(QStringLiteral("codigohash")); }

QString textoIlegivel(const QString &motivo)
{
    return QStringLiteral("Não foi possível ler a resposta da ANVISA: ") + motivo
           + QStringLiteral(" A situação desta transmissão não foi alterada.");
}

std::optional<QList<Arquivo>> leFragmento(const QString &resposta, QString *motivo)
{
    // Writes motivo only when the caller passed a pointer, and always yields nullopt, so each
    // refusal is a single return.
    const auto recusa = [motivo](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return std::nullopt;
    };
    if (soap::looksLikeWebPage(resposta.toUtf8()))
        return recusa(QStringLiteral("o serviço respondeu com uma página da web em vez dos dados esperados."));
    // The fragment is read again from the reply's text: bounded as any outside document, its nesting
    // to what it holds (document element, file, field) with room to spare.
    const entradaxml::Entrada entrada = entradaxml::verifica(resposta, {8, 10000, 16, soap::MaxText});
    if (!entrada.aceita())
        return recusa(entrada.motivo + QStringLiteral(" (linha %1).").arg(entrada.linha));
    QXmlStreamReader r(entrada.texto);
    QList<Arquivo> arquivos;
    // Counts the open elements: 1 is the document element, 2 a file, 3 a field. Deeper elements
    // only add text to their field.
    int profundidade = 0;
    Arquivo atual;
    QString campo; // the field being read (third level) and its text, children's text included
    QString texto;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isDTD())
            return recusa(QStringLiteral("declaração DTD não aceita."));
        if (r.isStartElement()) {
            ++profundidade;
            if (profundidade == 2) {
                // Checked before a new file starts, so a 101st file refuses the whole answer
                // instead of truncating the list.
                if (arquivos.size() >= MaximoArquivos)
                    return recusa(QStringLiteral("a resposta lista mais de %1 arquivos.").arg(MaximoArquivos));
                atual = Arquivo();
            } else if (profundidade == 3) {
                // Upper-cased, so the match below ignores the case of the tag name.
                campo = r.name().toString().toUpper();
                texto.clear();
            }
        } else if (r.isCharacters() && profundidade >= 3) {
            // Text at any depth of 3 or more goes into the current field, so the text of nested
            // children is concatenated.
            texto += r.text();
        } else if (r.isEndElement()) {
            if (profundidade == 3) {
                // Unknown field names are ignored, and a repeated field overwrites the earlier
                // value.
                if (campo == u"DATATRANSMISSAO")
                    atual.dataTransmissao = texto;
                else if (campo == u"INICIOREFERENCIA")
                    atual.inicio = texto;
                else if (campo == u"FIMREFERENCIA")
                    atual.fim = texto;
                else if (campo == u"DATAVALIDACAO")
                    atual.dataValidacao = texto;
                else if (campo == u"MENSAGEMVALIDACAO")
                    atual.mensagem = texto;
            } else if (profundidade == 2) {
                // A file element with no known field is still appended, with every member empty.
                arquivos.append(atual);
            }
            // Decremented after the checks above, so they see the depth of the element that is
            // closing.
            --profundidade;
        }
    }
    // A reader error, such as a truncated text, discards the files read so far.
    if (r.hasError())
        return recusa(soap::xmlReason(r));
    return arquivos;
}

} // namespace ValidacaoAnvisa
