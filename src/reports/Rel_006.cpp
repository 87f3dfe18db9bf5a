/*
 * Supplies the data of the monthly notification relations: the titles of each mode, the pharmacist
 * list of the header, the check of exercise and month, the month's sales of flagged products, and
 * the joining of one notification dispensed over several notes. verifica takes the 0-based index
 * of Meses, while Criterios::mes is 1-based. mescla compares only neighbouring rows, so it must
 * get consulta's rows in the order the query returned them.
 */
#include "reports/Rel_006.h"

#include "frame/RastroSql.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

namespace rmnr {

namespace {

constexpr auto Informacao = relatorios::FalhaCriterio::Caixa::Informacao;

// A stored date ("yyyy-MM-dd", perhaps with a time).
QDate data(const QVariant &v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

} // namespace

// Only kind 1 gives the RMNRA texts; every other value, 0 and negatives included, falls to the
// RMNRB2 ones.
TextosModo textos(int tipoRelacao)
{
    if (tipoRelacao == 1)
        return {QStringLiteral("Relatório RMNRA"),
                QStringLiteral("RELAÇÃO MENSAL DE NOTIFICAÇÕES DE RECEITA \"A\" (RMNRA)"),
                QStringLiteral("Nº da Notificação de Receita \"A\" (NRA)"), QStringLiteral("Data da NRA")};
    return {QStringLiteral("Relatório RMNRB2"),
            QStringLiteral("RELAÇÃO MENSAL DE NOTIFICAÇÕES DE RECEITA \"B\" (RMNRB2)"),
            QStringLiteral("Nº da Notificação de Receita \"B\" (NRB)"), QStringLiteral("Data da NRB")};
}

std::vector<Farmaceutico> farmaceuticos(Database &db)
{
    std::vector<Farmaceutico> lista;
    // Keeps the order responsaveisTecnicos returns. Example: nome "Ana", siglaUf "SP", documento
    // "123" gives "ANA - CRF/SP 123".
    for (const relatorios::ResponsavelTecnico &rt : relatorios::responsaveisTecnicos(db))
        // Upper-cased with its accents.
        lista.push_back({rt.numPessoa, rt.nome.toUpper() + QStringLiteral(" - CRF/") + rt.siglaUf + u' ' + rt.documento});
    return lista;
}

// The exercise is checked first and the month only when the exercise passes, so at most one
// failure comes back; nullopt means both are valid.
std::optional<Falha> verifica(const QString &exercicio, int mesIndice)
{
    if (const auto erro = relatorios::erroExercicio(exercicio)) {
        // One before 2007 goes back to the current year, the focus then on the month.
        const bool minimo = *erro == MsgExercicioMinimo;
        return Falha{{*erro, Informacao, minimo ? QStringLiteral("fldMes") : QStringLiteral("fldExercicio")}, minimo};
    }
    // Any index outside the twelve entries of Meses fails, with the focus on the month.
    if (mesIndice < 0 || mesIndice > 11)
        return Falha{{MsgMesInvalido, Informacao, QStringLiteral("fldMes")}, false};
    return std::nullopt;
}

std::vector<Linha> consulta(Database &db, const Criterios &c)
{
    // The flag's column is one of two names chosen here, never a typed text.
    const QString flag = c.tipoRelacao == 1 ? QStringLiteral("PRODUTO.SIT_RMNRA") : QStringLiteral("PRODUTO.SIT_RMNRB");
    // One row per note, product line and prescribed quantity, with only QTD_PRODUTO summed;
    // dividing by 1.0 makes QTD_RECEITA a real number. The ORDER BY keeps the rows that mescla may
    // join next to each other.
    const QString sql =
        QStringLiteral(
            "SELECT NOTA_FISCAL.SEQ_NOTA_FISCAL, PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, NOTA_FISCAL.NUM_NF, "
            "NOTA_FISCAL.DAT_NF, NOTA_FISCAL.DAT_OPERACAO, PESSOA.NOM_PESSOA AS PRESCRITOR, "
            "PESSOA.DES_SIGLA_ORGAO_EMISSOR || '/' || UF.SIG_UF || ' ' || PESSOA.NUM_DOCUMENTO AS CR, "
            "DCB.COD_DCB, DCB.DES_DCB, NOTA_FISCAL_ITEM.QTD_RECEITA / 1.0 AS QTD_RECEITA, "
            "sum(NOTA_FISCAL_ITEM.QTD_PRODUTO) AS QTD_PRODUTO\n"
            "FROM NOTA_FISCAL JOIN PESSOA ON NOTA_FISCAL.NUM_PESSOA = PESSOA.NUM_PESSOA "
            "JOIN NOTA_FISCAL_ITEM ON NOTA_FISCAL.SEQ_NOTA_FISCAL = NOTA_FISCAL_ITEM.SEQ_NOTA_FISCAL "
            "JOIN PRODUTO ON NOTA_FISCAL_ITEM.SEQ_PRODUTO = PRODUTO.SEQ_PRODUTO "
            "LEFT JOIN DCB ON DCB.COD_DCB = PRODUTO.COD_DCB "
            "LEFT JOIN UF ON UF.COD_UF = PESSOA.COD_UF_ORGAO_EMISSOR\n"
            "WHERE %1 = 'S' AND NOTA_FISCAL.COD_TIPO_OPERACAO_NF = 'SPV' "
            "AND NOTA_FISCAL.DAT_NF >= ? AND NOTA_FISCAL.DAT_NF < ?\n"
            "GROUP BY NOTA_FISCAL.SEQ_NOTA_FISCAL, PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, NOTA_FISCAL.NUM_NF, "
            "NOTA_FISCAL_ITEM.QTD_RECEITA, NOTA_FISCAL.DAT_NF, NOTA_FISCAL.DAT_OPERACAO, PESSOA.NOM_PESSOA, "
            "PESSOA.DES_SIGLA_ORGAO_EMISSOR, UF.SIG_UF, PESSOA.NUM_DOCUMENTO, DCB.COD_DCB, DCB.DES_DCB\n"
            "ORDER BY PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, NOTA_FISCAL.NUM_NF, PESSOA.NOM_PESSOA, "
            "PESSOA.DES_SIGLA_ORGAO_EMISSOR, UF.SIG_UF, PESSOA.NUM_DOCUMENTO, NOTA_FISCAL.SEQ_NOTA_FISCAL")
            .arg(flag);
    // The month as a half-open range of whole days, so the date index serves it.
    const QDate inicio(c.ano, c.mes, 1);
    // Example: ano 2024, mes 12 gives "2024-12-01" and "2025-01-01", with addMonths carrying over
    // into the next year.
    const QVariantList valores{inicio.toString(Qt::ISODate), inicio.addMonths(1).toString(Qt::ISODate)};
    RastroSql::grava(ArquivoRastro, sql, valores);
    QSqlQuery q = db.exec(sql, valores);
    std::vector<Linha> linhas;
    while (q.next()) {
        Linha l;
        // The indexes follow the SELECT list; a column added or moved there must be moved here
        // too.
        l.seq_nota_fiscal = q.value(0).toLongLong();
        l.des_produto = q.value(1).toString();
        l.des_apresentacao = q.value(2).toString();
        l.num_nf = q.value(3).toString();
        // Only the first ten characters are parsed, so a stored time is dropped; a null or
        // malformed value gives an invalid QDate.
        l.dat_nf = data(q.value(4));
        l.dat_operacao = data(q.value(5));
        l.prescritor = q.value(6).toString();
        l.cr = q.value(7).toString();
        l.cod_dcb = q.value(8).toString();
        l.des_dcb = q.value(9).toString();
        l.qtd_receita = q.value(10).toDouble();
        l.qtd_produto = q.value(11).toDouble();
        linhas.push_back(std::move(l));
    }
    return linhas;
}

// A single pass that compares each row only with the last line kept. Example: note 10 with number
// "55" and quantity 2, then note 11 with the same number, product, presentation, prescriber and CR
// and quantity 3, give one line of quantity 5 that keeps note 10's key, dates and DCB.
std::vector<Linha> mescla(const std::vector<Linha> &linhas)
{
    std::vector<Linha> out;
    for (const Linha &l : linhas) {
        if (!out.empty()) {
            Linha &atual = out.back();
            // Sales without a number are separate notifications, however alike.
            if (l.seq_nota_fiscal != atual.seq_nota_fiscal && !l.num_nf.trimmed().isEmpty()
                && l.des_produto == atual.des_produto
                && l.des_apresentacao == atual.des_apresentacao && l.num_nf == atual.num_nf
                && l.prescritor == atual.prescritor && l.cr == atual.cr) {
                atual.qtd_produto += l.qtd_produto;
                atual.qtd_receita += l.qtd_receita;
                continue;
            }
        }
        out.push_back(l);
    }
    return out;
}

} // namespace rmnr
