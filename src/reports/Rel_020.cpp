/*
 * Checks the criteria of the monthly sales relation and reads its rows. `verifica` gates the
 * exercise and month before `consulta` runs. `consulta` traces its SQL, binds the month as a
 * half-open range of ISO dates, and maps each result column, in the order of `colunas`, onto the
 * fields of `Linha`. `comprador` then turns each row's buyer fields into one cell.
 */
#include "reports/Rel_020.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

namespace rmv {

std::optional<relatorios::FalhaCriterio> verifica(const QString &exercicio, int mesIndice)
{
    using C = relatorios::FalhaCriterio::Caixa;
    const QString digitos = SomenteNumeros(exercicio);
    if (digitos.isEmpty())
        return relatorios::FalhaCriterio{MsgInformeExercicio, C::Erro, QStringLiteral("fldExercicio")};
    // The month index is zero-based. For example, index 11 with "2024" forms 2024-12-01 and
    // passes, while index 12 asks for month 13, so the date is invalid and the period is refused
    // as information rather than as an error.
    if (digitos.size() != 4 || !QDate(digitos.toInt(), mesIndice + 1, 1).isValid() || mesIndice < 0)
        return relatorios::FalhaCriterio{MsgPeriodoInvalido, C::Informacao, QStringLiteral("fldExercicio")};
    return std::nullopt;
}

std::vector<Linha> consulta(Database &db, int ano, int mes)
{
    static const QString colunas = QStringLiteral(
        "PRODUTO.COD_DCB, DCB.DES_DCB, PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, "
        "NOTA_FISCAL_ITEM.NUM_LOTE_PRODUTO, NOTA_FISCAL.NUM_NF, NOTA_FISCAL.DAT_NF, PESSOA.NOM_PESSOA, "
        "PESSOA.NUM_CPF_CNPJ, MUNICIPIO.NOM_MUNICIPIO, PESSOA.DES_LOGRADOURO, PESSOA.DES_NUMERO, "
        "PESSOA.DES_COMPLEMENTO, PESSOA.DES_BAIRRO, PESSOA.NUM_CEP, UF.SIG_UF");
    // Every selected column is also a GROUP BY key, so only rows identical in all sixteen columns
    // are merged and their quantities summed.
    const QString sql =
        QStringLiteral("SELECT %1, sum(NOTA_FISCAL_ITEM.QTD_PRODUTO) AS QTD_PRODUTO\n"
                       "FROM NOTA_FISCAL JOIN NOTA_FISCAL_ITEM ON NOTA_FISCAL.SEQ_NOTA_FISCAL = "
                       "NOTA_FISCAL_ITEM.SEQ_NOTA_FISCAL "
                       "JOIN PRODUTO ON PRODUTO.SEQ_PRODUTO = NOTA_FISCAL_ITEM.SEQ_PRODUTO "
                       "LEFT JOIN DCB ON DCB.COD_DCB = PRODUTO.COD_DCB "
                       "LEFT JOIN PESSOA ON PESSOA.NUM_PESSOA = NOTA_FISCAL.NUM_PESSOA "
                       "LEFT JOIN MUNICIPIO ON MUNICIPIO.COD_MUNICIPIO = PESSOA.COD_MUNICIPIO "
                       "LEFT JOIN UF ON MUNICIPIO.COD_UF = UF.COD_UF\n"
                       "WHERE NOTA_FISCAL.DAT_NF >= ? AND NOTA_FISCAL.DAT_NF < ? "
                       "AND NOTA_FISCAL.COD_TIPO_OPERACAO_NF IN ('SPT', 'SPV')\n"
                       "GROUP BY %1\n"
                       "ORDER BY PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, NOTA_FISCAL.DAT_NF, "
                       "NOTA_FISCAL.NUM_NF")
            .arg(colunas);
    const QDate inicio(ano, mes, 1);
    // The end bound is exclusive. For 2024 and month 12 the range runs from "2024-12-01" up to but
    // not including "2025-01-01", so a note dated the 31st with a time of day still falls inside
    // it.
    const QVariantList valores{inicio.toString(Qt::ISODate), inicio.addMonths(1).toString(Qt::ISODate)};
    RastroSql::grava(ArquivoRastro, sql, valores);
    QSqlQuery q = db.exec(sql, valores);
    std::vector<Linha> linhas;
    while (q.next()) {
        auto s = [&](int i) { return q.value(i).toString(); };
        // Only the first ten characters of the note date are parsed, dropping any time part;
        // column 16 is the summed quantity.
        Linha l{s(0), s(1), s(2), s(3), s(4), s(5), QDate::fromString(s(6).left(10), Qt::ISODate), s(7), s(8), s(9), s(10), s(11), s(12), s(13), s(14),
                s(15), q.value(16).toLongLong()};
        linhas.push_back(std::move(l));
    }
    return linhas;
}

QString comprador(const Linha &l)
{
    QString texto = l.nom_pessoa + QStringLiteral(" - ") + l.des_logradouro;
    auto parte = [&](const QString &separador, const QString &valor) {
        // A part that is empty or only spaces adds neither its separator nor itself; any other
        // part is added trimmed.
        if (!valor.trimmed().isEmpty())
            texto += separador + valor.trimmed();
    };
    parte(QStringLiteral(" "), l.des_complemento);
    parte(QStringLiteral(","), l.des_numero);
    parte(QStringLiteral(" - "), l.des_bairro);
    parte(QStringLiteral(" - "), l.num_cep);
    parte(QStringLiteral(" - "), l.nom_municipio);
    return PrimeiraMaiuscula(texto);
}

} // namespace rmv
