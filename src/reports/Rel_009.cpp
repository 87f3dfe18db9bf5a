/*
 * Builds the report of product losses between two dates. consulta reads the losses and carrega
 * loads them into the memory table under the field names of Colunas. monta lays out the bands with
 * the same columns, and preencheInformacoes fills the exercise and licence labels. The order of
 * Colunas is the order of the table's fields, the header titles and the detail items.
 * preencheInformacoes looks up items that monta creates, so monta must run first.
 */
#include "reports/Rel_009.h"

#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/ItensRelatorio.h"

#include <QSqlQuery>

using namespace report;
using relatorios::rotulo;

namespace relPerdas {

namespace {

struct Coluna
{
    const char *campo;
    double x, largura;
    Alinhamento alinhamento;
};
// x and largura are shared by the column titles and the detail fields; the Qtd and Data entries
// also set the span of the "Perda" title.
const Coluna Colunas[] = {
    {"DES_PRODUTO", 0, 170, Alinhamento::Esquerda},      {"DES_APRESENTACAO", 172, 150, Alinhamento::Esquerda},
    {"NUM_LOTE_PRODUTO", 324, 70, Alinhamento::Centro},  {"QTD_PRODUTO_PERDA", 396, 44, Alinhamento::Direita},
    {"DAT_PERDA_PRODUTO", 442, 70, Alinhamento::Centro}, {"COD_DCB", 514, 56, Alinhamento::Centro},
    {"DES_DCB", 572, 146, Alinhamento::Esquerda},
};

} // namespace

// Example: inicio "A" and fim "B" give PrefixoNome followed by "A a B".
QString nomeRelatorio(const QString &inicio, const QString &fim)
{
    return PrefixoNome + inicio + QStringLiteral(" a ") + fim;
}

// The class is bound twice, as text for the comparison and as a number for the "= 0" test, so
// class 0 lists every class. Losses without a matching loss type are left out by the inner join.
std::vector<Linha> consulta(Database &db, const Criterios &c)
{
    // Whole days: from the start's midnight to the midnight after the end.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT p.DES_PRODUTO, p.DES_APRESENTACAO, l.NUM_LOTE_PRODUTO, l.QTD_PRODUTO_PERDA, "
                       "l.DAT_PERDA_PRODUTO, t.DES_TIPO_PERDA_PRODUTO, d.DES_DCB, p.COD_DCB "
                       "FROM SAIDA_PRODUTO_PERDA l JOIN PRODUTO p ON p.SEQ_PRODUTO = l.SEQ_PRODUTO "
                       "JOIN TIPO_PERDA_PRODUTO t ON t.SEQ_TIPO_PERDA_PRODUTO = l.SEQ_TIPO_PERDA_PRODUTO "
                       "LEFT JOIN DCB d ON d.COD_DCB = p.COD_DCB "
                       "WHERE l.DAT_PERDA_PRODUTO >= ? AND l.DAT_PERDA_PRODUTO < ? "
                       "AND (p.TIP_CLASSE_TERAPEUTICA = ? OR ? = 0) "
                       "ORDER BY p.DES_PRODUTO, p.DES_APRESENTACAO, l.DAT_PERDA_PRODUTO, l.SEQ_SAIDA_PRODUTO_PERDA"),
        {c.inicio.toString(Qt::ISODate), c.fim.addDays(1).toString(Qt::ISODate), QString::number(c.classe), c.classe});
    std::vector<Linha> linhas;
    // Braced initialization follows Linha's member order, so the values must be read in that
    // order.
    while (q.next())
        linhas.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong(),
                          QDate::fromString(q.value(4).toString().left(10), Qt::ISODate), q.value(5).toString(),
                          q.value(6).toString(), q.value(7).toString()});
    return linhas;
}

void carrega(TabelaMemoria &tabela, const std::vector<Linha> &linhas)
{
    QStringList campos;
    for (const Coluna &c : Colunas)
        campos << QLatin1String(c.campo);
    // The fields are defined before the rows are cleared and added; each row's values follow the
    // order of Colunas.
    tabela.defineCampos(campos);
    tabela.limpa();
    for (const Linha &l : linhas)
        tabela.adiciona({l.des_produto, l.des_apresentacao, l.num_lote_produto, l.qtd_produto_perda,
                         l.dat_perda_produto, l.cod_dcb, l.des_dcb});
}

void monta(Relatorio &r)
{
    r.paisagem = false;
    Banda *info = r.banda(QStringLiteral("bndInfo"));
    info->altura = 72;
    info->itens.push_back(rotulo(QStringLiteral("QRLabelExercicio"), QStringLiteral("Exercício:"), 0, 4, 70, 13));
    info->itens.push_back(rotulo(QStringLiteral("qrlExercicio"), QString(), 72, 4, 60, 13, true));
    info->itens.push_back(
        rotulo(QStringLiteral("QRLabelLicenca"), QStringLiteral("Nº da Licença de Funcionamento:"), 0, 22, 200, 13));
    info->itens.push_back(rotulo(QStringLiteral("qrlLicenca"), QString(), 202, 22, 300, 13, true));
    const QStringList titulos = {QStringLiteral("Nome do Medicamento"),
                                 QStringLiteral("Apresentação e Concentração"),
                                 QStringLiteral("Nº Lote"),
                                 QStringLiteral("Qtd."),
                                 QStringLiteral("Data"),
                                 QStringLiteral("Código DCB"),
                                 QStringLiteral("Discriminação da DCB")};
    for (int c = 0; c < titulos.size(); ++c) {
        // Qtd and Data sit at y 56 with height 14 under the framed "Perda" title at y 42. The
        // other titles start at y 42 and span both rows with height 28.
        const bool perda = c == 3 || c == 4;
        Item t = rotulo(QStringLiteral("qrlColuna%1").arg(c + 1), titulos[c], Colunas[c].x, perda ? 56 : 42,
                        Colunas[c].largura, 11, true, Alinhamento::Centro);
        t.quebraLinha = true;
        t.geometria.setHeight(perda ? 14 : 28);
        info->itens.push_back(t);
    }
    Item perda = rotulo(QStringLiteral("qrlPerda"), QStringLiteral("Perda"), Colunas[3].x, 42,
                        Colunas[4].x + Colunas[4].largura - Colunas[3].x, 11, true, Alinhamento::Centro);
    perda.geometria.setHeight(14);
    perda.moldura = true;
    info->itens.push_back(perda);

    Banda *detalhe = r.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    for (const Coluna &c : Colunas) {
        Item i = relatorios::campoDetalhe(QLatin1String(c.campo), c.x, c.largura, 11, c.alinhamento);
        i.quebraLinha = true;
        // Detail fields wrap and grow, so a long name makes its row taller than 16.
        i.cresce = true;
        detalhe->itens.push_back(i);
    }

    // The shared signature band is added and then switched off with no height.
    relatorios::adicionaAssinatura(r);
    Banda *assinatura = r.banda(QStringLiteral("bndAssinatura"));
    assinatura->habilitada = false;
    assinatura->altura = 0;
}

// The bndInfo labels are looked up by the names monta gave them.
void preencheInformacoes(Relatorio &r, const QString &exercicio, const QString &licenca)
{
    Banda *info = r.banda(QStringLiteral("bndInfo"));
    info->item(QStringLiteral("qrlExercicio"))->texto = exercicio;
    info->item(QStringLiteral("qrlLicenca"))->texto = licenca;
}

} // namespace relPerdas
