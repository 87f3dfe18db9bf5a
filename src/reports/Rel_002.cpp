/*
 * Builds and runs the sales-on-prescription query, maps its rows to work-table values, and lays
 * out the landscape page. `consulta` turns the criteria into SQL and bound values, and `linhas`
 * traces and runs it. `valores` then orders each row as `Campos`, while `monta` places items whose
 * field names match those columns. `antesItem` adjusts field text at print time. `sugestoes` and
 * `cliente` look up the buyer that the criteria filter on.
 */
#include "reports/Rel_002.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "reports/ItensRelatorio.h"

#include <QSqlQuery>

using namespace report;

namespace saidasVendas {

namespace {

// The sale items with the prescriber (notes without one are left out), the medicine and the buyer;
// the inner select lets the order clause name its columns.
const QString SqlVendas = QStringLiteral(
    "SELECT tmp.* FROM ("
    "SELECT NOTA_FISCAL.NUM_NF AS NUMERO, PESSOA.NOM_PESSOA AS PRESCRITOR, "
    "PESSOA.NUM_DOCUMENTO || ' ' || PESSOA.DES_SIGLA_ORGAO_EMISSOR || '/' || UF.SIG_UF AS REGISTRO, "
    "PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, NOTA_FISCAL_ITEM.QTD_PRODUTO, NOTA_FISCAL.DAT_NF, "
    "NOTA_FISCAL_ITEM.NUM_LOTE_PRODUTO, "
    "CASE WHEN ifnull(NOTA_FISCAL.NUM_PESSOA_CLIENTE, 0) = 0 THEN NOTA_FISCAL.NOM_PACIENTE "
    "ELSE PESSOA_1.NOM_PESSOA END AS COMPRADOR_NOME, "
    "PESSOA_1.NUM_DOCUMENTO || ' ' || PESSOA_1.DES_SIGLA_ORGAO_EMISSOR || '/' || UF_1.SIG_UF AS COMPRADOR_DOCUMENTO, "
    "PESSOA_1.NUM_CPF_CNPJ, PESSOA_1.DES_SIGLA_ORGAO_EMISSOR "
    "FROM NOTA_FISCAL "
    "INNER JOIN PESSOA ON PESSOA.NUM_PESSOA = NOTA_FISCAL.NUM_PESSOA "
    "INNER JOIN NOTA_FISCAL_ITEM ON NOTA_FISCAL_ITEM.SEQ_NOTA_FISCAL = NOTA_FISCAL.SEQ_NOTA_FISCAL "
    "INNER JOIN PRODUTO ON PRODUTO.SEQ_PRODUTO = NOTA_FISCAL_ITEM.SEQ_PRODUTO "
    "LEFT JOIN UF ON UF.COD_UF = PESSOA.COD_UF_ORGAO_EMISSOR "
    "LEFT JOIN PESSOA AS PESSOA_1 ON PESSOA_1.NUM_PESSOA = NOTA_FISCAL.NUM_PESSOA_CLIENTE "
    "LEFT JOIN UF AS UF_1 ON UF_1.COD_UF = PESSOA_1.COD_UF_ORGAO_EMISSOR "
    "WHERE NOTA_FISCAL.COD_TIPO_OPERACAO_NF = 'SPV' AND NOTA_FISCAL.DAT_NF >= ? AND NOTA_FISCAL.DAT_NF < ? "
    "AND ( PRODUTO.TIP_CLASSE_TERAPEUTICA = ? or ? = 0 ) "
    "AND ( PESSOA_1.NUM_PESSOA = ? or ? = 0 )"
    ") as tmp");

// The single backslash after ESCAPE pairs with `prefixoLike`, which uses it to quote wildcards in
// the typed name.
const QString SqlSugestoes = QStringLiteral(
    "SELECT NUM_PESSOA, NOM_PESSOA, ifnull(DES_SIGLA_ORGAO_EMISSOR, '') || ':' || ifnull(NUM_DOCUMENTO, '') AS NUM_DOC "
    "FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI' AND NOM_PESSOA LIKE ? ESCAPE '\\' ORDER BY NOM_PESSOA");

// The typed text as a LIKE prefix: its own wildcards and the escape character taken literally.
QString prefixoLike(const QString &texto)
{
    // Backslashes are doubled first, so the ones added before "%" and "_" are not doubled again.
    // "50%_a" becomes "50\%\_a%".
    QString t = texto;
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return t + u'%';
}

} // namespace

QString clausulaOrdem(int ordem)
{
    // Entries follow the order of `Ordens`, so a radio-group index maps straight to its clause.
    static const char *const clausulas[] = {
        " ORDER BY PRESCRITOR",
        " ORDER BY TMP.REGISTRO",
        " ORDER BY TMP.DES_PRODUTO, TMP.DES_APRESENTACAO, TMP.DAT_NF",
        " ORDER BY TMP.NUM_LOTE_PRODUTO,TMP.DAT_NF",
        " ORDER BY TMP.DAT_NF, TMP.COMPRADOR_NOME",
        " ORDER BY  TMP.COMPRADOR_NOME, TMP.DAT_NF",
    };
    // -1 or any out-of-range index appends nothing, leaving the rows in the database's own order.
    if (ordem < 0 || ordem >= int(std::size(clausulas)))
        return QString();
    return QLatin1String(clausulas[ordem]);
}

// Values follow the placeholders in `SqlVendas`. The class is bound twice, as text for the column
// and as a number for the "? = 0" test. The buyer is also bound twice.
Consulta consulta(const Criterios &c)
{
    // Whole days: from the start's midnight to the midnight after the end. The class as the column
    // stores it ('1', '2'); 0 lets every class through, as 0 for the buyer lets every sale through.
    return {SqlVendas + clausulaOrdem(c.ordem),
            {c.inicio.toString(Qt::ISODate), c.fim.addDays(1).toString(Qt::ISODate), QString::number(c.classe),
             c.classe, c.comprador, c.comprador}};
}

QString Linha::documento() const
{
    // Only the issuer "SRF", after trimming spaces, switches to the formatted CPF/CNPJ. Any other
    // issuer, including none, keeps the number with issuer and state.
    if (des_sigla_orgao_emissor.trimmed() == QLatin1String("SRF"))
        return FormataCPFCNPJ(num_cpf_cnpj);
    return comprador_documento;
}

std::vector<Linha> linhas(Database &db, const Criterios &criterios)
{
    const Consulta c = consulta(criterios);
    RastroSql::grava(ArquivoRastro, c.sql, c.valores);
    QSqlQuery q = db.exec(c.sql, c.valores);
    std::vector<Linha> r;
    while (q.next()) {
        auto s = [&](int i) { return q.value(i).toString(); };
        // Indices follow the inner select's column order, and the braces follow `Linha`'s field
        // order. The date keeps only its first ten characters, so a stored timestamp still parses
        // as its day; unparsable text yields an invalid QDate.
        r.push_back({s(0), s(1), s(2), s(3), s(4), q.value(5).toLongLong(),
                     QDate::fromString(s(6).left(10), Qt::ISODate), s(7), s(8), s(9), s(10), s(11)});
    }
    return r;
}

QVariantList valores(const Linha &l)
{
    // `documento()` replaces the raw buyer document, and the date is formatted for print. The
    // count and order must match `Campos`.
    return {l.numero,           l.prescritor,  l.registro,         l.des_produto,
            l.des_apresentacao, l.qtd_produto, l.num_lote_produto, l.dat_nf.toString(QStringLiteral("dd/MM/yyyy")),
            l.comprador_nome,   l.documento()};
}

void monta(Relatorio &r)
{
    r.paisagem = true;
    Banda *cab = r.banda(QStringLiteral("bndCabecalho"));
    // A height of 104 fits the class line at y 86, whose box ends at 86 + 17 = 103.
    cab->altura = 104;
    cab->itens.push_back(
        relatorios::rotulo(QStringLiteral("QRLabelClasse"), QStringLiteral("Classe Terapêutica:"), 0, 86, 130, 13));
    cab->itens.push_back(relatorios::rotulo(QStringLiteral("qrlClasse"), QString(), 135, 86, 400, 13, true));

    struct Coluna
    {
        const char *titulo, *campo;
        double largura;
        Alinhamento alinhamento;
    };
    // The ten widths add up to 1045 pixels.
    const Coluna colunas[] = {
        {"Número", "NUMERO", 60, Alinhamento::Centro},
        {"Prescritor", "PRESCRITOR", 150, Alinhamento::Esquerda},
        {"Nº do Registro", "REGISTRO", 110, Alinhamento::Esquerda},
        {"Descrição", "DES_PRODUTO", 140, Alinhamento::Esquerda},
        {"Apresentação", "DES_APRESENTACAO", 120, Alinhamento::Esquerda},
        {"Qtd", "QTD_PRODUTO", 35, Alinhamento::Direita},
        {"Lote", "NUM_LOTE_PRODUTO", 75, Alinhamento::Centro},
        {"Dt Venda", "DAT_NF", 70, Alinhamento::Centro},
        {"Nome", "COMPRADOR_NOME", 160, Alinhamento::Esquerda},
        {"Documento", "COMPRADOR_DOCUMENTO", 125, Alinhamento::Esquerda},
    };
    struct Grupo
    {
        const char *titulo;
        int colunas;
    };
    // The group counts (3 + 5 + 2) must total the ten entries of `colunas`, since the loop below
    // indexes it by running sum.
    const Grupo grupos[] = {
        {"Dados da Receita", 3}, {"Dados do Produto Fornecido", 5}, {"Dados do Comprador/Paciente", 2}};

    Banda *info = r.banda(QStringLiteral("bndInfo"));
    // The band holds three rows: the period at y 2, group titles at y 20 (ending 36), and column
    // titles at y 38 (ending 53).
    info->altura = 56;
    info->itens.push_back(
        relatorios::rotulo(QStringLiteral("QRLabelPeriodo"), QStringLiteral("Período:"), 0, 2, 60, 13));
    info->itens.push_back(relatorios::rotulo(QStringLiteral("qrlDataInicial"), QString(), 62, 2, 80, 13, true));
    info->itens.push_back(relatorios::rotulo(QStringLiteral("QRLabelAte"), QStringLiteral("Até:"), 145, 2, 35, 13));
    info->itens.push_back(relatorios::rotulo(QStringLiteral("qrlDataFinal"), QString(), 182, 2, 80, 13, true));
    // `x` and `coluna` run across the groups, so each title starts where the previous one ends.
    // The first group spans 60 + 150 + 110 = 320 pixels.
    double x = 0;
    int coluna = 0;
    for (const Grupo &g : grupos) {
        double largura = 0;
        for (int k = 0; k < g.colunas; ++k)
            largura += colunas[coluna + k].largura;
        Item titulo =
            relatorios::rotulo(QString(), QString::fromUtf8(g.titulo), x, 20, largura, 12, true, Alinhamento::Centro);
        titulo.moldura = true;
        info->itens.push_back(titulo);
        x += largura;
        coluna += g.colunas;
    }
    Banda *detalhe = r.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    // Restarts at the left so column titles and detail fields line up under the group titles.
    x = 0;
    for (const Coluna &c : colunas) {
        Item titulo =
            relatorios::rotulo(QString(), QString::fromUtf8(c.titulo), x, 38, c.largura, 11, true, Alinhamento::Centro);
        titulo.moldura = true;
        info->itens.push_back(titulo);
        // The field is inset two pixels on each side of its framed title, so the text stays clear
        // of the frame.
        detalhe->itens.push_back(
            relatorios::campoDetalhe(QLatin1String(c.campo), x + 2, c.largura - 4, 11, c.alinhamento));
        x += c.largura;
    }
}

void antesItem(Item &item, QString &texto, const Contexto &)
{
    static const QStringList capitalizados{QStringLiteral("PRESCRITOR"), QStringLiteral("DES_PRODUTO"),
                                           QStringLiteral("DES_APRESENTACAO"), QStringLiteral("COMPRADOR_NOME")};
    // Only field items in the listed columns change; labels and the other fields print as given.
    if (item.tipo == Item::Tipo::Campo && capitalizados.contains(item.campo))
        texto = PrimeiraMaiuscula(texto);
}

std::vector<Cliente> sugestoes(Database &db, const QString &nome)
{
    // An empty or blank name becomes "%", which matches every client.
    QSqlQuery q = db.exec(SqlSugestoes, {prefixoLike(nome.trimmed())});
    std::vector<Cliente> r;
    while (q.next())
        r.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return r;
}

std::optional<Cliente> cliente(Database &db, qint64 numPessoa)
{
    // Unlike `sugestoes`, this fills `num_doc` with the plain number, without the issuer. A key
    // that is not a client returns nothing.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_PESSOA, NOM_PESSOA, NUM_DOCUMENTO FROM PESSOA "
                                         "WHERE NUM_PESSOA = ? AND COD_CATEGORIA_PESSOA = 'CLI'"),
                          {numPessoa});
    if (!q.next())
        return std::nullopt;
    return Cliente{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace saidasVendas
