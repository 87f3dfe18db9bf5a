/*
 * Shared report criteria: reading a typed date, checking a period and an exercise (each failure as
 * a FalhaCriterio), looking up technical responsibles in PESSOA joined to UF, the ledger months
 * from which movements count, and a JPEG test by content. verificaPeriodo relies on dataDoTexto
 * and erroExercicio, so their rules decide its result.
 */
#include "reports/Criterios.h"

#include "frame/Funcoes.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"

#include <QBuffer>
#include <QImageReader>
#include <QSqlQuery>
#include <algorithm>

namespace relatorios {

QDate dataDoTexto(const QString &texto)
{
    // A time after the date is no date of a period.
    if (texto.contains(u':'))
        return {};
    // The text is trimmed first, and an invalid parse gives a null date.
    const QDateTime d = parseDateTime(texto.trimmed());
    return d.isValid() ? d.date() : QDate();
}

std::optional<QString> erroExercicio(const QString &exercicio)
{
    bool inteiro = false;
    // For example, "abc" or an empty text gives MsgExercicioInvalido, "2006" gives
    // MsgExercicioMinimo, and " 2007 " passes.
    const int ano = exercicio.trimmed().toInt(&inteiro);
    if (!inteiro)
        return MsgExercicioInvalido;
    if (ano < 2007)
        return MsgExercicioMinimo;
    return std::nullopt;
}

std::optional<FalhaCriterio> verificaPeriodo(const QString &dataInicial, const QString &dataFinal,
                                             const std::optional<QString> &exercicio)
{
    using C = FalhaCriterio::Caixa;
    const QDate inicio = dataDoTexto(dataInicial);
    if (!inicio.isValid())
        return FalhaCriterio{MsgDataInicialInvalida, C::Informacao, QStringLiteral("fldDataInicial")};
    const QDate fim = dataDoTexto(dataFinal);
    if (!fim.isValid())
        return FalhaCriterio{MsgDataFinalInvalida, C::Informacao, QStringLiteral("fldDataFinal")};
    // The exercise is checked before the order of the dates, so it is reported even when the dates
    // are reversed; both failures put the focus on fldDataFinal.
    if (exercicio)
        if (const auto erro = erroExercicio(*exercicio))
            return FalhaCriterio{*erro, C::Informacao, QStringLiteral("fldDataFinal")};
    if (inicio > fim)
        return FalhaCriterio{MsgDataFinalMenor, C::Informacao, QStringLiteral("fldDataFinal")};
    return std::nullopt;
}

bool semDigitos(const QString &texto)
{
    // An empty text counts as having no digits.
    return std::none_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

namespace {

// The statement ends inside its WHERE clause so that callers can append AND and ORDER BY; its
// column order is the order responsavel reads.
const QString SqlResponsaveis = QStringLiteral(
    "SELECT PESSOA.NUM_PESSOA, PESSOA.NOM_PESSOA, PESSOA.NUM_DOCUMENTO, UF.NOM_UF, UF.SIG_UF FROM PESSOA "
    "INNER JOIN UF ON PESSOA.COD_UF_ORGAO_EMISSOR = UF.COD_UF WHERE PESSOA.COD_CATEGORIA_PESSOA = 'RET'");

ResponsavelTecnico responsavel(const QSqlQuery &q)
{
    return ResponsavelTecnico{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString()};
}

} // namespace

// A numPessoa of 0 or less takes the registered responsible with the lowest number; otherwise the
// number is bound as a parameter.
std::optional<ResponsavelTecnico> responsavelTecnico(Database &db, qint64 numPessoa)
{
    QString sql = SqlResponsaveis;
    QVariantList valores;
    if (numPessoa > 0) {
        sql += QStringLiteral(" AND PESSOA.NUM_PESSOA = ?");
        valores << numPessoa;
    }
    QSqlQuery q = db.exec(sql + QStringLiteral(" ORDER BY PESSOA.NUM_PESSOA LIMIT 1"), valores);
    if (!q.next())
        return std::nullopt;
    return responsavel(q);
}

std::vector<ResponsavelTecnico> responsaveisTecnicos(Database &db)
{
    QSqlQuery q = db.exec(SqlResponsaveis + QStringLiteral(" ORDER BY PESSOA.NOM_PESSOA"));
    std::vector<ResponsavelTecnico> lista;
    while (q.next())
        lista.push_back(responsavel(q));
    return lista;
}

int mesInventario() { return ledger::currentRange().firstMonth; }

// For example, inventory month 100 and start month 98 give 100, while an inventory of -1 never
// wins over a start month of 0 or more.
int mesContagem(const QDate &inicio, int inventario) { return std::max(ledger::monthIndex(inicio), inventario); }

QString sqlUltimoEstoqueAntes()
{
    // For March 2024 the month is 2024*12 + 3 - 1 = 24290; only rows strictly before the bound
    // month count.
    return QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, QTD_ESTOQUE, MAX(NUM_ANO * 12 + NUM_MES - 1) AS MES "
                          "FROM ESTOQUE WHERE NUM_ANO * 12 + NUM_MES - 1 < ? GROUP BY SEQ_PRODUTO, NUM_LOTE");
}

bool ehJpeg(const QByteArray &dados)
{
    // A header test on the JPEG signature runs before QImageReader, which must also accept the
    // data as a readable JPEG.
    if (!dados.startsWith("\xFF\xD8\xFF"))
        return false;
    QBuffer buffer;
    buffer.setData(dados);
    QImageReader leitor(&buffer, "jpeg");
    return leitor.canRead();
}

} // namespace relatorios
