#include "sngpc/ValidacaoAnvisa.h"

#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/net/Soap.h"
#include "platform/text/XmlAtributos.h"

#include <QSqlQuery>
#include <QXmlStreamReader>

namespace ValidacaoAnvisa {

QDate dataCorte(Database &db, const QDate &hoje)
{
    try {
        const QVariant fim =
            db.scalar(QStringLiteral("SELECT MAX(DAT_FIM_PERIODO) FROM TRANSMISSAO WHERE SIT_ACEITO = 'S'"));
        const QDate data = QDate::fromString(fim.toString().left(10), Qt::ISODate);
        if (data.isValid())
            return data.addDays(-60);
    } catch (const Error &) {
    }
    return hoje.addDays(-365);
}

QList<qint64> linhasExaminadas(Database &db, const QDate &hoje)
{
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

bool ehFragmento(const QString &resposta) { return resposta.toLower().contains(QStringLiteral("codigohash")); }

QString textoIlegivel(const QString &motivo)
{
    return QStringLiteral("Não foi possível ler a resposta da ANVISA: ") + motivo
           + QStringLiteral(" A situação desta transmissão não foi alterada.");
}

std::optional<QList<Arquivo>> leFragmento(const QString &resposta, QString *motivo)
{
    const auto recusa = [motivo](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return std::nullopt;
    };
    if (soap::looksLikeWebPage(resposta.toUtf8()))
        return recusa(QStringLiteral("o serviço respondeu com uma página da web em vez dos dados esperados."));
    if (const xmlatributos::Excesso e = xmlatributos::verifica(resposta); e.excede)
        return recusa(xmlatributos::motivo() + QStringLiteral(" (linha %1).").arg(e.linha));
    QXmlStreamReader r(resposta);
    QList<Arquivo> arquivos;
    int profundidade = 0;
    Arquivo atual;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isDTD())
            return recusa(QStringLiteral("declaração DTD não aceita."));
        if (r.isStartElement()) {
            ++profundidade;
            if (profundidade == 2) {
                atual = Arquivo();
            } else if (profundidade == 3) {
                const QString nome = r.name().toString().toUpper();
                const QString texto = r.readElementText(QXmlStreamReader::IncludeChildElements);
                --profundidade;
                if (nome == u"DATATRANSMISSAO")
                    atual.dataTransmissao = texto;
                else if (nome == u"INICIOREFERENCIA")
                    atual.inicio = texto;
                else if (nome == u"FIMREFERENCIA")
                    atual.fim = texto;
                else if (nome == u"DATAVALIDACAO")
                    atual.dataValidacao = texto;
                else if (nome == u"MENSAGEMVALIDACAO")
                    atual.mensagem = texto;
            }
        } else if (r.isEndElement()) {
            if (profundidade == 2)
                arquivos.append(atual);
            --profundidade;
        }
    }
    if (r.hasError())
        return recusa(soap::xmlReason(r));
    return arquivos;
}

} // namespace ValidacaoAnvisa
