/*
 * Builds the four movement balances from one table of definitions. definicao picks a kind's entry
 * by its enum value. consulta writes one statement per kind: losses come from SAIDA_PRODUTO_PERDA,
 * the other kinds from note items filtered by operation code. linhas runs that statement, traces
 * it when the kind has a trace name, and maps the nine columns into Linha. carrega loads the rows
 * under Campos, monta builds the shared landscape layout, and the preenche functions fill labels
 * that monta and adicionaExercicio created.
 */
#include "reports/Rel_005.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/ItensRelatorio.h"
#include "stock/LedgerDates.h"

#include <QSqlQuery>

using namespace report;
using relatorios::rotulo;

namespace balanco {

namespace {

// Indexed by int(Tipo), so the entries must stay in the enum's order. Losses have no note codes
// and no title or trace of their own outside the BMPO. Returns have no BMPO trace name, so linhas
// does not trace them there.
const Definicao Definicoes[] = {
    {Tipo::Aquisicoes, "fRel_005", {QStringLiteral("EPC"), QStringLiteral("EPT")}, QStringLiteral("Qtd. Adquirida"),
     QStringLiteral("Empresa Fornecedora"), QStringLiteral("BALANÇO DAS AQUISIÇÕES DE MEDICAMENTOS - PERÍODO "),
     QStringLiteral("BALANÇO DAS AQUISIÇÕES DE MEDICAMENTOS - PERÍODO "), QStringLiteral("a_rel_005.sql"),
     QStringLiteral("rel005.sql")},
    {Tipo::Transferencias, "fRel_011", {QStringLiteral("SPT")}, QStringLiteral("Qtd. Transferida"),
     QStringLiteral("Filial Destinatária"), QStringLiteral("BALANÇO DAS TRANSFERÊNCIAS DE MEDICAMENTOS - PERÍODO "),
     QStringLiteral("BALANÇO DAS TRANSFERÊNCIAS DE MEDICAMENTOS - PERÍODO "), QStringLiteral("a_rel_011.sql"),
     QStringLiteral("rel011.sql")},
    {Tipo::Devolucoes, "fRel_012", {QStringLiteral("SPD")}, QStringLiteral("Qtd. Devolvida"),
     QStringLiteral("Empresa Fornecedora"), QStringLiteral("BALANÇO DAS DEVOLUÇÕES DE MEDICAMENTOS - PERÍODO "),
     QStringLiteral("BALANÇO DAS DEVOLUÇÕES DE MEDICAMENTOS - PERÍODO "), QStringLiteral("a_rel_012.sql"),
     QString()},
    {Tipo::Perdas, "fRel_013", {}, QStringLiteral("Qtd. Devolvida"), QStringLiteral("Fornecedor/Distribuidor destino"),
     QString(),
     QStringLiteral("BALANÇO DAS SAÍDAS POR PERDAS - DEVOLUÇÃO AO FORNECEDOR / DISTRIBUIDOR - PERÍODO "), QString(),
     QStringLiteral("rel013.sql")},
};

// Columns of the balance (landscape): field, x, width.
struct Coluna
{
    const char *campo;
    double x;
    double largura;
};
// Nine columns in the order of Campos and of monta's nine titles; monta indexes this table and its
// titles together.
const Coluna Colunas[] = {
    {"DES_PRODUTO", 0, 200}, {"DES_APRESENTACAO", 202, 170}, {"QUANTIDADE", 374, 70}, {"COD_DCB", 446, 56},
    {"DES_DCB", 504, 170},   {"NUM_CPF_CNPJ", 676, 112},     {"NOM_PESSOA", 790, 150}, {"NUM_LOTE", 942, 56},
    {"NUM_NF", 1000, 46},
};

// Quotes each code for an IN list: EPC and EPT give 'EPC','EPT'. The codes come only from
// Definicoes.
QString quotes(const QStringList &codigos)
{
    QStringList q;
    for (const QString &c : codigos)
        q << QStringLiteral("'") + c + QStringLiteral("'");
    return q.join(u',');
}

} // namespace

const Definicao &definicao(Tipo tipo) { return Definicoes[int(tipo)]; }

// An index outside 0 to 4 prints every box empty. Otherwise 0 to 3 mark a quarter and 4 marks
// ANUAL, in the order of Periodicidades; for example, 1 gives "2º ( X )".
QString linhaPeriodicidade(int indice)
{
    if (indice < 0 || indice > 4)
        return QStringLiteral("Periodicidade: TRIMESTRAL:  1º (  )    2º (  )    3º (  )    4º (  ) ou ANUAL (  )");
    QStringList marcas(5, QStringLiteral("(   )"));
    marcas[indice] = QStringLiteral("( X )");
    return QStringLiteral("Periodicidade: TRIMESTRAL:  1º %1    2º %2    3º %3    4º %4 ou ANUAL %5")
        .arg(marcas[0], marcas[1], marcas[2], marcas[3], marcas[4]);
}

Consulta consulta(Tipo tipo, const Criterios &criterios)
{
    const Definicao &d = definicao(tipo);
    const QString de = criterios.inicio.toString(Qt::ISODate);
    // The end bound is the day after the end date, used with <, so the whole end day is included.
    const QString ate = criterios.fim.addDays(1).toString(Qt::ISODate);
    // The class as the column stores it ('1', '2'); 0 lets every class through.
    const QString classe = QStringLiteral("(p.TIP_CLASSE_TERAPEUTICA = ? OR ? = 0)");
    // The list's flag is one of our own column names, never data.
    const QString lista =
        criterios.flagLista.isEmpty() ? QString() : QStringLiteral(" AND p.%1 = 'S'").arg(criterios.flagLista);
    Consulta c;
    // These values fit both statements' placeholders in order: start, end bound, the class as text
    // for the column, then the class as a number for the "= 0" test. With classe 0 that test
    // passes for every product; with 2, only products whose column holds '2' pass.
    c.valores = {de, ate, QString::number(criterios.classe), criterios.classe};
    // Losses are dated by the loss ledger column and listed one row per loss without grouping.
    // Their joins to PESSOA and DCB are inner, so a loss shows only when both exist.
    if (tipo == Tipo::Perdas) {
        const QString data = QStringLiteral("l.") + ledger::lossDateColumn();
        c.sql = QStringLiteral(
                    "SELECT p.DES_PRODUTO, p.DES_APRESENTACAO, l.QTD_PRODUTO_PERDA AS QUANTIDADE, p.COD_DCB, d.DES_DCB, "
                    "pe.NUM_CPF_CNPJ, pe.NOM_PESSOA, l.NUM_LOTE_PRODUTO AS NUM_LOTE, l.NUM_NF "
                    "FROM SAIDA_PRODUTO_PERDA l JOIN PRODUTO p ON p.SEQ_PRODUTO = l.SEQ_PRODUTO "
                    "JOIN PESSOA pe ON pe.NUM_PESSOA = l.NUM_PESSOA JOIN DCB d ON d.COD_DCB = p.COD_DCB "
                    "WHERE %1 >= ? AND %1 < ? AND %2%3 "
                    "ORDER BY p.DES_PRODUTO, p.DES_APRESENTACAO, l.SEQ_SAIDA_PRODUTO_PERDA")
                    .arg(data, classe, lista);
        return c;
    }
    // Item lines that would print alike (same medicine, person, batch and note) are summed, never
    // dropped.
    const QString data = ledger::noteDateExpression(QStringLiteral("n"));
    // Only the definition's note codes are read. Person and DCB are left-joined, so notes without
    // them still print with those fields empty.
    c.sql = QStringLiteral(
                "SELECT p.DES_PRODUTO, p.DES_APRESENTACAO, SUM(i.QTD_PRODUTO) AS QUANTIDADE, p.COD_DCB, d.DES_DCB, "
                "pe.NUM_CPF_CNPJ, pe.NOM_PESSOA, i.NUM_LOTE_PRODUTO AS NUM_LOTE, n.NUM_NF "
                "FROM NOTA_FISCAL_ITEM i JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
                "JOIN PRODUTO p ON p.SEQ_PRODUTO = i.SEQ_PRODUTO LEFT JOIN DCB d ON d.COD_DCB = p.COD_DCB "
                "LEFT JOIN PESSOA pe ON pe.NUM_PESSOA = n.NUM_PESSOA "
                "WHERE n.COD_TIPO_OPERACAO_NF IN (%1) AND %2 >= ? AND %2 < ? AND %3%4 "
                "GROUP BY p.DES_PRODUTO, p.DES_APRESENTACAO, pe.NUM_CPF_CNPJ, pe.NOM_PESSOA, i.NUM_LOTE_PRODUTO, p.COD_DCB, "
                "d.DES_DCB, n.NUM_NF, p.SIT_BMPO "
                "ORDER BY p.DES_PRODUTO, p.DES_APRESENTACAO, pe.NOM_PESSOA, i.NUM_LOTE_PRODUTO, n.NUM_NF")
                .arg(quotes(d.codigos), data, classe, lista);
    return c;
}

QVector<Linha> linhas(Database &db, Tipo tipo, const Criterios &criterios)
{
    const Consulta c = consulta(tipo, criterios);
    const Definicao &d = definicao(tipo);
    // Inside the BMPO the BMPO trace name is used; an empty name means the statement is not
    // traced.
    const QString rastro = criterios.bmpo ? d.rastroBmpo : d.rastro;
    if (!rastro.isEmpty())
        RastroSql::grava(rastro, c.sql, c.valores);
    QVector<Linha> r;
    QSqlQuery q = db.exec(c.sql, c.valores);
    // Columns are read by position, following the SELECT order that both statements share.
    while (q.next()) {
        Linha l;
        l.produto = q.value(0).toString();
        l.apresentacao = q.value(1).toString();
        l.quantidade = q.value(2).toInt();
        l.codDcb = q.value(3).toString();
        l.desDcb = q.value(4).toString();
        l.cnpj = q.value(5).toString();
        l.pessoa = q.value(6).toString();
        l.lote = q.value(7).toString();
        l.numNf = q.value(8).toString();
        r.push_back(std::move(l));
    }
    return r;
}

void carrega(TabelaMemoria &tabela, const QVector<Linha> &linhas)
{
    // The value list mirrors Campos entry by entry.
    tabela.defineCampos(Campos);
    for (const Linha &l : linhas)
        tabela.adiciona(
            {l.produto, l.apresentacao, l.quantidade, l.codDcb, l.desDcb, l.cnpj, l.pessoa, l.lote, l.numNf});
}

void monta(Relatorio &r, Tipo tipo)
{
    const Definicao &d = definicao(tipo);
    r.paisagem = true;
    // The class on a line of its own: beside the report's name, a long title with its period ran
    // into it.
    relatorios::adicionaLinhaClasse(r);

    Banda *info = r.banda(QStringLiteral("bndInfo"));
    // The height 66 is the titles' top at 40 plus their 26-pixel height; the exercise lines sit at
    // 4 and 22.
    info->altura = 66;
    adicionaExercicio(*info);
    const QStringList titulos = {QStringLiteral("Nome do Medicamento"), QStringLiteral("Apresentação e Concentração"),
                                 d.colunaQuantidade,                    QStringLiteral("Código DCB"),
                                 QStringLiteral("Discriminação da DCB"), QStringLiteral("CNPJ"),
                                 d.colunaPessoa,                        QStringLiteral("Nº Lote"),
                                 QStringLiteral("Nº Nota Fiscal")};
    for (int c = 0; c < titulos.size(); ++c) {
        Item t = rotulo(QStringLiteral("qrlColuna%1").arg(c + 1), titulos[c], Colunas[c].x, 40, Colunas[c].largura,
                        11, true);
        // Titles wrap inside a 26-pixel height, which fits two lines.
        t.quebraLinha = true;
        t.geometria.setHeight(26);
        info->itens.push_back(t);
    }

    Banda *detalhe = r.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    for (const Coluna &c : Colunas) {
        Item i = relatorios::campoDetalhe(QLatin1String(c.campo), c.x, c.largura, 11);
        // Every column wraps and grows, the numeric ones included.
        i.quebraLinha = true;
        i.cresce = true;
        detalhe->itens.push_back(i);
    }

    relatorios::adicionaAssinatura(r);
    // The band is added and then switched off; inside the BMPO it is switched on with
    // defineAssinatura(r, true).
    defineAssinatura(r, false);
}

void adicionaExercicio(Banda &info)
{
    info.itens.push_back(rotulo(QStringLiteral("QRLabelExercicio"), QStringLiteral("Exercício:"), 0, 4, 70, 13));
    info.itens.push_back(rotulo(QStringLiteral("qrlExercicio"), QString(), 72, 4, 60, 13, true));
    info.itens.push_back(rotulo(QStringLiteral("qrlPeriodicidade"), linhaPeriodicidade(-1), 150, 4, 560, 13));
    info.itens.push_back(rotulo(QStringLiteral("QRLabelLicenca"), QStringLiteral("Nº da Licença de Funcionamento:"),
                                0, 22, 200, 13));
    info.itens.push_back(rotulo(QStringLiteral("qrlLicenca"), QString(), 202, 22, 300, 13, true));
}

// Needs adicionaExercicio to have run on this band, since the items are found by name.
void preencheExercicio(Banda &info, const QString &exercicio, const QString &periodicidade, const QString &licenca)
{
    info.item(QStringLiteral("qrlExercicio"))->texto = exercicio;
    info.item(QStringLiteral("qrlPeriodicidade"))->texto = periodicidade;
    info.item(QStringLiteral("qrlLicenca"))->texto = licenca;
}

void preencheInformacoes(Relatorio &r, const QString &exercicio, const QString &periodicidade, const QString &licenca,
                         const QString &classe)
{
    preencheExercicio(*r.banda(QStringLiteral("bndInfo")), exercicio, periodicidade, licenca);
    Banda *cab = r.banda(QStringLiteral("bndCabecalho"));
    cab->item(QStringLiteral("qrlClasse"))->texto = classe;
    // The class value and its caption both hide when the class text is empty.
    cab->item(QStringLiteral("qrlClasse"))->visivel = !classe.isEmpty();
    cab->item(QStringLiteral("QRLabelClasse"))->visivel = !classe.isEmpty();
}

void defineAssinatura(Relatorio &r, bool ligada)
{
    Banda *b = r.banda(QStringLiteral("bndAssinatura"));
    b->habilitada = ligada;
    // When off, the band is also 0 high, so it takes no space on the page.
    b->altura = ligada ? 52 : 0;
}

// Person names are capitalised along with the medicine texts, and the CPF/CNPJ number is
// formatted.
void antesItem(Item &item, QString &texto, const Contexto &)
{
    if (item.campo == QLatin1String("DES_PRODUTO") || item.campo == QLatin1String("DES_APRESENTACAO")
        || item.campo == QLatin1String("DES_DCB") || item.campo == QLatin1String("NOM_PESSOA"))
        texto = PrimeiraMaiuscula(texto);
    else if (item.campo == QLatin1String("NUM_CPF_CNPJ"))
        texto = FormataCPFCNPJ(texto);
}

} // namespace balanco
