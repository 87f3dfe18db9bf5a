/*
 * Builds the expiry report from the window's inputs. dias and mostraDataVencimento turn the days
 * field into the label's date. consulta reads the batches in one parameterised query into Linha
 * values, and carrega copies them into the in-memory table. corValidade colours a printed expiry,
 * and monta adds header labels and detail field items to bands that already exist. The detail
 * items read the lower-case field names carrega defines, so Colunas and that field list must
 * agree.
 */
#include "reports/Rel_010.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/ItensRelatorio.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace report;
using relatorios::rotulo;

namespace relValidade {

namespace {

const QString FormatoData = QStringLiteral("dd/MM/yyyy");

struct Coluna
{
    const char *titulo;
    const char *campo;
    double x, largura;
    Alinhamento alinhamento;
};
// Each x is the previous column's x plus its width plus a 4-pixel gap, e.g. 0 + 380 + 4 = 384 for
// the presentation.
const Coluna Colunas[] = {
    {"Descrição do Medicamento", "des_produto", 0, 380, Alinhamento::Esquerda},
    {"Apresentação", "des_apresentacao", 384, 260, Alinhamento::Esquerda},
    {"Lote", "num_lote", 648, 110, Alinhamento::Centro},
    {"Registro MS", "num_reg_min_saude", 762, 130, Alinhamento::Centro},
    {"Data Validade", "dat_validade", 896, 90, Alinhamento::Centro},
    {"Estoque", "qtd_saldo", 990, 60, Alinhamento::Direita},
};

} // namespace

std::optional<int> dias(const QString &texto)
{
    // An optional sign then one to six digits, so the value always fits an int; "", "12a" and "1
    // 2" do not match.
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?\\d{1,6}$"));
    const QString t = texto.trimmed();
    if (!inteiro.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

DataVencimento mostraDataVencimento(const QString &textoDias, const QDate &hoje)
{
    const std::optional<int> n = dias(textoDias);
    // A sign alone is a negative (or positive) number being typed: it stays.
    const QString t = textoDias.trimmed();
    // A lone "+" or "-" fails the regex, which needs a digit, so it is told apart from other text
    // here.
    if (!n && (t == QLatin1String("-") || t == QLatin1String("+")))
        return {hoje.toString(FormatoData), std::nullopt};
    // Any other text, e.g. "abc", shows today and asks the window to reset the field to
    // DiasPadrao.
    if (!n)
        return {hoje.toString(FormatoData), DiasPadrao};
    if (*n == 0)
        return {hoje.toString(FormatoData), std::nullopt};
    // A count shows today plus that many days in parentheses, e.g. "30" gives " ( " + the date 30
    // days ahead + " )"; a negative count gives a past date.
    return {QStringLiteral(" ( ") + hoje.addDays(*n).toString(FormatoData) + QStringLiteral(" )"), std::nullopt};
}

QString nomeRelatorio(bool somenteVencidos, const QDate &limite)
{
    // The conditional binds looser than +, so the date is appended only to NomeAVencer; the
    // expired-only name has none.
    return somenteVencidos ? NomeVencidos : NomeAVencer + limite.toString(FormatoData);
}

std::vector<Linha> consulta(Database &db, const Criterios &c, const ProgressCallback &progresso)
{
    // Expiry up to the limit (only expired: up to yesterday as well), as the midnight after it.
    const QDate ultimo = c.somenteVencidos ? qMin(c.limite, c.hoje.addDays(-1)) : c.limite;
    // Both subqueries compare with "< ate", the day after the last one, so an expiry on that last
    // day still counts when a time follows the date.
    const QString ate = ultimo.addDays(1).toString(Qt::ISODate);
    const QString sql = QStringLiteral(
        "SELECT p.SEQ_PRODUTO, p.DES_PRODUTO, p.DES_APRESENTACAO, p.NUM_REG_MIN_SAUDE, v.NUM_LOTE, v.DAT_VALIDADE, "
        "e.QTD_ESTOQUE FROM ("
        "SELECT SEQ_PRODUTO, NUM_LOTE, DAT_VALIDADE FROM INVENTARIO "
        "WHERE DAT_VALIDADE IS NOT NULL AND DAT_VALIDADE < ? "
        "UNION ALL "
        "SELECT i.SEQ_PRODUTO, i.NUM_LOTE_PRODUTO, i.DAT_VALIDADE FROM NOTA_FISCAL_ITEM i "
        "JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
        "WHERE n.COD_TIPO_OPERACAO_NF LIKE 'E%' AND i.DAT_VALIDADE IS NOT NULL AND i.DAT_VALIDADE < ?"
        ") v JOIN PRODUTO p ON p.SEQ_PRODUTO = v.SEQ_PRODUTO "
        "JOIN VW_ESTOQUE_ATUAL e ON e.SEQ_PRODUTO = v.SEQ_PRODUTO AND e.NUM_LOTE = v.NUM_LOTE COLLATE PTBR "
        "WHERE e.QTD_ESTOQUE > 0 AND (p.TIP_CLASSE_TERAPEUTICA = ? OR ? = 0) "
        "ORDER BY p.DES_PRODUTO, p.DES_APRESENTACAO, p.NUM_REG_MIN_SAUDE, v.NUM_LOTE");
    // Values follow the placeholders: the date twice, then the class as text for the column and as
    // a number for "? = 0", so class 0 switches the filter off.
    const QVariantList valores{ate, ate, QString::number(c.classe), c.classe};
    RastroSql::grava(ArquivoRastro, sql, valores);
    QSqlQuery q = db.exec(sql, valores);
    std::vector<Linha> linhas;
    // The expiry text is cut to 10 characters, dropping any time part before the ISO parse; text
    // that does not parse gives a null QDate.
    while (q.next())
        linhas.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), QDate::fromString(q.value(5).toString().left(10), Qt::ISODate),
                          q.value(6).toLongLong()});
    // Progress is reported after every row is read, once per row with a 1-based counter; with no
    // rows it is never called.
    if (progresso) {
        const int total = int(linhas.size());
        for (int i = 1; i <= total; ++i)
            progresso(ContadorEstoque + QString::number(i) + QStringLiteral(" / ") + QString::number(total)
                          + QStringLiteral(" registros"),
                      i, total);
    }
    return linhas;
}

void carrega(TabelaMemoria &tabela, const std::vector<Linha> &linhas)
{
    tabela.defineCampos({QStringLiteral("seq_produto"), QStringLiteral("des_produto"),
                         QStringLiteral("des_apresentacao"), QStringLiteral("num_reg_min_saude"),
                         QStringLiteral("num_lote"), QStringLiteral("dat_validade"), QStringLiteral("qtd_saldo"),
                         QStringLiteral("qtd_inventario"), QStringLiteral("qtd_entrada"), QStringLiteral("qtd_saida")});
    // Emptied after the fields are set, so each call replaces earlier rows; the last three
    // quantities are always 0.
    tabela.limpa();
    for (const Linha &l : linhas)
        tabela.adiciona({l.seq_produto, l.des_produto, l.des_apresentacao, l.num_reg_min_saude, l.num_lote,
                         l.dat_validade, l.qtd_saldo, 0, 0, 0});
}

QColor corValidade(const QDate &validade, const QDate &hoje)
{
    const double restam = DiferencaDatas(validade.startOfDay(), hoje.startOfDay()).toDouble();
    // Fewer than 1 day left is red, 1 to 14 olive, more black: 14 prints olive, 15 black.
    if (restam < 1)
        return Qt::red;
    if (restam <= 14)
        return QColor(128, 128, 0); // olive
    return Qt::black;
}

void monta(Relatorio &r)
{
    // Bands are looked up by name, so the report must already hold bndInfo and bndDetalhe.
    Banda *info = r.banda(QStringLiteral("bndInfo"));
    info->altura = 20;
    Banda *detalhe = r.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    for (const Coluna &c : Colunas) {
        info->itens.push_back(
            rotulo(QString(), QString::fromUtf8(c.titulo), c.x, 2, c.largura, 12, true, c.alinhamento));
        // Named "qrd" plus the upper-case field, e.g. qrdDAT_VALIDADE; it reads the lower-case
        // field carrega defines, and long values wrap.
        Item i = rotulo(QStringLiteral("qrd") + QLatin1String(c.campo).toString().toUpper(), QString(), c.x, 1,
                        c.largura, 12, false, c.alinhamento);
        i.tipo = Item::Tipo::Campo;
        i.campo = QLatin1String(c.campo);
        i.quebraLinha = true;
        detalhe->itens.push_back(i);
    }
}

} // namespace relValidade
