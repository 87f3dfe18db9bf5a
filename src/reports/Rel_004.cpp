/*
 * Builds the BMPO's complete balance and its cover. verificaCriterios checks the period and then
 * that at least one part is chosen. balancoCompleto sums each BMPO product's inventory, note items
 * and losses in one statement and computes the balance in C++. carrega loads those rows into the
 * work table under the names in Campos; monta lays out the landscape titles and the detail fields
 * that read those names, and antesItem adjusts their text as they print. montaCapa replaces every
 * band with the single cover band, and preencheCapa fills that band's named labels, so it must run
 * after montaCapa.
 */
#include "reports/Rel_004.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/ItensRelatorio.h"
#include "stock/LedgerDates.h"

#include <QSqlQuery>

using namespace report;
using relatorios::caixa;
using relatorios::rotulo;

namespace bmpo {

namespace {

// Columns of the complete balance (landscape): field, x, width.
struct Coluna
{
    // Field the detail item reads from the work table; it must be one of the names in Campos.
    const char *campo;
    double x;
    double largura;
    Alinhamento alinhamento;
};
// One entry per printed column, left to right. monta indexes this alongside its nine titles, so
// both lists must keep the same length and order. The last column ends at 982 + 64 = 1046.
const Coluna Colunas[] = {
    {"des_produto", 0, 230, Alinhamento::Esquerda},      {"des_apresentacao", 232, 200, Alinhamento::Esquerda},
    {"cod_dcb", 434, 70, Alinhamento::Esquerda},         {"des_dcb", 508, 208, Alinhamento::Esquerda},
    {"qtd_inventario", 718, 64, Alinhamento::Direita},   {"qtd_entrada", 786, 64, Alinhamento::Direita},
    {"qtd_saida", 854, 64, Alinhamento::Direita},        {"qtd_perda", 922, 56, Alinhamento::Direita},
    {"qtd_saldo", 982, 64, Alinhamento::Direita},
};

} // namespace

// Maps the caller's list kind to a product flag column: 1 gives SIT_RMNRA, 2 gives SIT_RMNRB, and
// any other value, 3 included, gives SIT_BMPO. balanco::consulta splices such a flag into its SQL
// as a column name, so only these fixed texts may come out.
QString flagDoTipoLista(int tipoLista)
{
    switch (tipoLista) {
    case 1: return QStringLiteral("SIT_RMNRA");
    case 2: return QStringLiteral("SIT_RMNRB");
    default: return QStringLiteral("SIT_BMPO");
    }
}

std::optional<FalhaCriterio> verificaCriterios(const QString &dataInicial, const QString &dataFinal,
                                               const QString &exercicio, bool algumaParte)
{
    // The shared period check runs first and its failure is returned unchanged, so a bad date is
    // reported before an empty selection.
    if (auto falha = relatorios::verificaPeriodo(dataInicial, dataFinal, exercicio))
        return falha;
    // Only once the dates pass does an empty choice of parts fail, shown as an information box.
    if (!algumaParte)
        return FalhaCriterio{MsgNenhumSelecionado, FalhaCriterio::Caixa::Informacao, QString()};
    return std::nullopt;
}

QVector<Linha> balancoCompleto(Database &db, const QDate &inicio, const QDate &fim)
{
    const QString de = inicio.toString(Qt::ISODate);
    // The upper bound is the day after the end date and is compared with <, so every movement on
    // the end day itself counts.
    const QString ate = fim.addDays(1).toString(Qt::ISODate);
    // Movements the ledger holds: none before the month of the inventory.
    const int inventario = relatorios::mesInventario();
    // With an inventory month, the lower bound is that month's first day. Otherwise it is text
    // that sorts before any ISO date, so no lower bound applies.
    const QString desde =
        inventario >= 0 ? ledger::monthText(inventario) + QStringLiteral("-01") : QStringLiteral("0000-00-00");
    // Each kind of movement is dated by its own ledger expression: notes on alias n and losses on
    // alias l. They are spliced in as %1 and %2.
    const QString dataNota = ledger::noteDateExpression(QStringLiteral("n"));
    const QString dataPerda = QStringLiteral("l.") + ledger::lossDateColumn();
    // The union yields one row per inventory record, note item and loss, each with INV, ENT, SAI
    // and PER. Items dated before the start fold into INV: entries are added, other notes and
    // losses are subtracted. From the start on, they fill ENT, SAI or PER. A note is an entry when
    // its operation code starts with E or e. Only products with SIT_BMPO = 'S' are kept, summed
    // per product.
    const QString sql =
        QStringLiteral(
            "SELECT p.SEQ_PRODUTO, p.COD_DCB, d.DES_DCB, p.DES_PRODUTO, p.DES_APRESENTACAO, p.NUM_REG_MIN_SAUDE, "
            "SUM(m.INV), SUM(m.ENT), SUM(m.SAI), SUM(m.PER) FROM ("
            "SELECT v.SEQ_PRODUTO, v.QTD_PRODUTO AS INV, 0 AS ENT, 0 AS SAI, 0 AS PER FROM INVENTARIO v "
            "UNION ALL "
            "SELECT x.SEQ_PRODUTO, CASE WHEN x.D < ? THEN iif(x.E, x.Q, -x.Q) ELSE 0 END, "
            "CASE WHEN x.D >= ? AND x.E THEN x.Q ELSE 0 END, CASE WHEN x.D >= ? AND NOT x.E THEN x.Q ELSE 0 END, 0 "
            "FROM (SELECT i.SEQ_PRODUTO, i.QTD_PRODUTO AS Q, %1 AS D, "
            "substr(n.COD_TIPO_OPERACAO_NF, 1, 1) IN ('E', 'e') AS E "
            "FROM NOTA_FISCAL_ITEM i JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
            "WHERE %1 < ? AND %1 >= ?) x "
            "UNION ALL "
            "SELECT l.SEQ_PRODUTO, CASE WHEN %2 < ? THEN -l.QTD_PRODUTO_PERDA ELSE 0 END, 0, 0, "
            "CASE WHEN %2 >= ? THEN l.QTD_PRODUTO_PERDA ELSE 0 END "
            "FROM SAIDA_PRODUTO_PERDA l WHERE %2 < ? AND %2 >= ?"
            ") m JOIN PRODUTO p ON p.SEQ_PRODUTO = m.SEQ_PRODUTO LEFT JOIN DCB d ON d.COD_DCB = p.COD_DCB "
            "WHERE p.SIT_BMPO = 'S' GROUP BY p.SEQ_PRODUTO ORDER BY p.DES_PRODUTO, p.DES_APRESENTACAO, p.SEQ_PRODUTO")
            .arg(dataNota, dataPerda);
    // The values follow the placeholders in order: three start dates for the note CASEs, then the
    // end and lower bounds of the note WHERE. Next come two start dates for the loss CASEs, then
    // the end and lower bounds of the loss WHERE.
    const QVariantList valores{de, de, de, ate, desde, de, de, ate, desde};
    // The statement and its values go to the SQL trace under RastroBalanco before they run.
    RastroSql::grava(RastroBalanco, sql, valores);
    QVector<Linha> r;
    QSqlQuery q = db.exec(sql, valores);
    while (q.next()) {
        Linha l;
        l.seqProduto = q.value(0).toInt();
        l.codDcb = q.value(1).toString();
        l.desDcb = q.value(2).toString();
        l.produto = q.value(3).toString();
        l.apresentacao = q.value(4).toString();
        l.numMs = q.value(5).toString();
        l.inventario = q.value(6).toInt();
        l.entrada = q.value(7).toInt();
        l.saida = q.value(8).toInt();
        l.perda = q.value(9).toInt();
        // A product whose four sums are all zero has nothing to print and is dropped.
        if (l.inventario == 0 && l.entrada == 0 && l.saida == 0 && l.perda == 0)
            continue;
        // A negative opening stock shows as 0, and the balance starts from that 0. For example,
        // opening -3, entries 10, exits 4 and losses 1 give inventory 0 and balance 0 + 10 - 4 - 1
        // = 5.
        if (l.inventario < 1)
            l.inventario = 0;
        l.saldo = l.inventario + l.entrada - l.saida - l.perda;
        r.push_back(std::move(l));
    }
    return r;
}

// The value list mirrors Campos entry by entry, so the two must change together.
void carrega(TabelaMemoria &tabela, const QVector<Linha> &linhas)
{
    tabela.defineCampos(Campos);
    for (const Linha &l : linhas)
        tabela.adiciona({l.seqProduto, l.codDcb, l.desDcb, l.produto, l.apresentacao, l.numMs, l.inventario,
                         l.entrada, l.saida, l.perda, l.saldo});
}

void monta(Relatorio &r)
{
    r.paisagem = true;
    Banda *info = r.banda(QStringLiteral("bndInfo"));
    // The band holds the exercise and licence lines at 4 and 22, then the column titles at topo +
    // 16 = 60.
    info->altura = 78;
    // adicionaExercicio is the balances' shared helper, so this report prints those two lines
    // exactly as they do.
    balanco::adicionaExercicio(*info);
    const double topo = 44;   // the column titles, under the exercise and licence lines
    const QStringList titulos = {QStringLiteral("Nome do Medicamento"), QStringLiteral("Apresentação e Concentração"),
                                 QStringLiteral("Código DCB"),          QStringLiteral("Discriminação da DCB"),
                                 QStringLiteral("Estoque"),             QStringLiteral("Entrada"),
                                 QStringLiteral("Saída"),               QStringLiteral("Perda"),
                                 QStringLiteral("Saldo")};
    for (int c = 0; c < titulos.size(); ++c) {
        const Coluna &col = Colunas[c];
        // Each title takes its column's x, width and alignment, so the quantity titles right-align
        // over their numbers.
        info->itens.push_back(rotulo(QStringLiteral("qrlColuna%1").arg(c + 1), titulos[c], col.x, topo + 16, col.largura, 11,
                                     true, col.alinhamento));
    }
    // This framed group heading runs from x 786, the start of Entrada, for 260 to 1046, the end of
    // Saldo. Estoque, at 718, stays outside it.
    Item quantidades = rotulo(QStringLiteral("qrlQuantidades"), QStringLiteral("Quantidades"), 786, topo, 260, 11, true,
                              Alinhamento::Centro);
    quantidades.moldura = true;
    info->itens.push_back(quantidades);

    Banda *detalhe = r.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    for (const Coluna &c : Colunas) {
        Item i = relatorios::campoDetalhe(QLatin1String(c.campo), c.x, c.largura, 11, c.alinhamento);
        // Text columns wrap and let the row grow, while the right-aligned quantities stay on one
        // line.
        if (c.alinhamento == Alinhamento::Esquerda) {
            i.quebraLinha = true;
            i.cresce = true;
        }
        detalhe->itens.push_back(i);
    }

    relatorios::adicionaAssinatura(r);
}

// Runs for each printed item. Names are capitalised, and an inventory text with a minus sign
// prints as 0, in line with the clamp in balancoCompleto.
void antesItem(Item &item, QString &texto, const Contexto &)
{
    if (item.campo == QLatin1String("des_produto") || item.campo == QLatin1String("des_apresentacao")
        || item.campo == QLatin1String("des_dcb"))
        texto = PrimeiraMaiuscula(texto);
    else if (item.campo == QLatin1String("qtd_inventario") && texto.contains(u'-'))
        texto = QStringLiteral("0");
}

// ---- The cover ---------------------------------------------------------------------------------

QString enderecoCapa(const QString &endereco, const QString &municipio, const QString &uf)
{
    // Joins the parts as "address - town/state", then collapses runs of spaces. Each pass shortens
    // them, so four spaces become two and then one.
    QString r = endereco + QStringLiteral(" - ") + municipio + QStringLiteral("/") + uf;
    while (r.contains(QStringLiteral("  ")))
        r.replace(QStringLiteral("  "), QStringLiteral(" "));
    return r;
}

QString marcaTrimestral(int indice)
{
    // Indices 0 to 3 are the four quarters and all get the same mark; 4 (annual) and -1 (none)
    // leave it blank.
    return indice >= 0 && indice < 4 ? QStringLiteral("Trimestral:( X )") : QStringLiteral("Trimestral:(  )");
}

QString marcaAnual(int indice) { return indice == 4 ? QStringLiteral("Anual:( X )") : QStringLiteral("Anual:(  )"); }

void montaCapa(Relatorio &r)
{
    // Every existing band is dropped, so afterwards the report holds only the cover.
    r.bandas.clear();
    r.paisagem = true;
    r.nome = QStringLiteral("qrCapa");
    const double w = r.areaUtil().width();
    Banda b;
    b.nome = QStringLiteral("bndCapa");
    b.tipo = Banda::Tipo::Titulo;
    b.altura = 690;
    // Adds a label to the cover band; unless told otherwise it is size 13, plain and left-aligned.
    const auto texto = [&](const QString &nome, const QString &t, double x, double y, double largura, int px = 13,
                           bool negrito = false, Alinhamento a = Alinhamento::Esquerda) {
        b.itens.push_back(rotulo(nome, t, x, y, largura, px, negrito, a));
    };
    // Authority boxes and the title.
    b.itens.push_back(caixa(QString(), QRectF(0, 0, w, 90)));
    // An image item inside the first 90-high box; no picture is set here.
    Item logo;
    logo.nome = QStringLiteral("imgLogo");
    logo.tipo = Item::Tipo::Imagem;
    logo.geometria = QRectF(6, 6, 80, 78);
    b.itens.push_back(logo);
    texto(QStringLiteral("QRLabelSecretaria"), QStringLiteral("Secretaria da Saúde:"), 100, 10, 400, 14, true);
    texto(QStringLiteral("QRLabelVigilancia"), QStringLiteral("Vigilância Sanitária:"), 100, 34, 400, 14, true);
    texto(QStringLiteral("qrlTituloCapa"), TituloCapa, 100, 62, w - 110, 14, true);
    // The establishment.
    b.itens.push_back(caixa(QString(), QRectF(0, 100, w, 130)));
    const QStringList rotulos = {QStringLiteral("Razão Social"), QStringLiteral("Endereço"), QStringLiteral("C.N.P.J."),
                                 QStringLiteral("Nº da Licença de Funcionamento"), QStringLiteral("Telefone"),
                                 QStringLiteral("FAX")};
    const QStringList valores = {QStringLiteral("qrlRazaoSocial"), QStringLiteral("qrlEndereco"),
                                 QStringLiteral("qrlCnpj"),        QStringLiteral("qrlLicenca"),
                                 QStringLiteral("qrlTelefone"),    QStringLiteral("qrlFax")};
    for (int i = 0; i < rotulos.size(); ++i) {
        // The first four fields take one line each, at y 106, 130, 154 and 178, with a 220-wide
        // caption. Telephone and fax share the fifth line at y 202, at x 8 and 308, with 70-wide
        // captions; for example, i = 5 gives x 308.
        const double x = i < 4 ? 8 : 8 + (i - 4) * 300;
        const double y = i < 4 ? 106 + i * 24 : 106 + 4 * 24;
        const double lr = i < 4 ? 220 : 70;
        texto(QStringLiteral("QRLabelEst%1").arg(i + 1), rotulos[i] + QStringLiteral(":"), x, y, lr, 13);
        // The bold value label takes its name from valores[i], which is the name preencheCapa
        // looks up.
        texto(valores[i], QString(), x + lr, y, i < 4 ? w - lr - 20 : 220, 13, true);
    }
    // The form.
    b.itens.push_back(caixa(QString(), QRectF(0, 240, w, 110)));
    texto(QStringLiteral("QRLabelFormulario"), QStringLiteral("IDENTIFICAÇÃO DO FORMULÁRIO"), 0, 246, w, 14, true,
          Alinhamento::Centro);
    texto(QStringLiteral("QRLabelBalanco"), QStringLiteral("Balanço: Exercício "), 8, 276, 140, 13);
    texto(QStringLiteral("qrlExercicio"), QString(), 148, 276, 80, 13, true);
    // Both marks start blank until preencheCapa overwrites them with the texts in Capa.
    texto(QStringLiteral("qrlAnual"), marcaAnual(-1), 260, 276, 140, 13);
    texto(QStringLiteral("qrlTrimestral"), marcaTrimestral(-1), 420, 276, 160, 13);
    texto(QStringLiteral("QRLabelPeriodo"), QStringLiteral("Período:"), 8, 310, 70, 13);
    texto(QStringLiteral("qrlPeriodo"), QString(), 80, 310, 400, 13, true);
    // Who filled it in.
    b.itens.push_back(caixa(QString(), QRectF(0, 360, w, 130)));
    texto(QStringLiteral("QRLabelResponsavel"), QStringLiteral("IDENTIFICAÇÃO DO RESPONSÁVEL PELA INFORMAÇÃO"), 0, 366,
          w, 14, true, Alinhamento::Centro);
    const QStringList rt = {QStringLiteral("Preenchido por:"), QStringLiteral("C.R.F.:"), QStringLiteral("Região:"),
                            QStringLiteral("Data:"), QStringLiteral("Assinatura:")};
    const QStringList rtValores = {QStringLiteral("qrlRT_NOME"), QStringLiteral("qrlRT_CRF"),
                                   QStringLiteral("qrlRT_REGIAO"), QStringLiteral("qrlRT_DATA"), QString()};
    for (int i = 0; i < rt.size(); ++i) {
        // The first three rows run down the left at y 392, 416 and 440; the last two restart at
        // 392 in a column at x 560.
        const double y = 392 + (i < 3 ? i : i - 3) * 24 + (i >= 3 ? 0 : 0);
        const double x = i < 3 ? 8 : 560;
        texto(QStringLiteral("QRLabelRT%1").arg(i + 1), rt[i], x, y, 110, 13);
        // Assinatura has no value name, so it gets only a caption with blank space to sign in.
        if (!rtValores[i].isEmpty())
            texto(rtValores[i], QString(), x + 112, y, 420, 13, true);
    }
    // The authority's receipt.
    b.itens.push_back(caixa(QString(), QRectF(0, 500, w, 180)));
    texto(QStringLiteral("QRLabelRecebimento"),
          QStringLiteral("IDENTIFICAÇÃO DO RESPONSÁVEL PELO RECEBIMENTO ( Uso exclusivo da autoridade sanitária local)"),
          0, 506, w, 14, true, Alinhamento::Centro);
    const QStringList recebido = {QStringLiteral("Recebido por:"), QStringLiteral("RG:"), QStringLiteral("Cargo:"),
                                  QStringLiteral("Data:")};
    const QStringList conferido = {QStringLiteral("Conferido por:"), QStringLiteral("RG:"), QStringLiteral("Cargo:"),
                                   QStringLiteral("Data:")};
    for (int i = 0; i < 4; ++i) {
        texto(QStringLiteral("QRLabelRecebido%1").arg(i + 1), recebido[i], 8, 534 + i * 34, 400, 13);
        texto(QStringLiteral("QRLabelConferido%1").arg(i + 1), conferido[i], 540, 534 + i * 34, 400, 13);
    }
    r.adiciona(b);
}

// Must follow montaCapa: every name here is a label montaCapa creates, and each item found is
// written directly.
void preencheCapa(Relatorio &r, const Capa &capa)
{
    Banda *b = r.banda(QStringLiteral("bndCapa"));
    const std::pair<const char *, const QString *> valores[] = {
        {"qrlRazaoSocial", &capa.razaoSocial}, {"qrlEndereco", &capa.endereco}, {"qrlCnpj", &capa.cnpj},
        {"qrlLicenca", &capa.licenca},         {"qrlTelefone", &capa.telefone}, {"qrlFax", &capa.fax},
        {"qrlExercicio", &capa.exercicio},     {"qrlPeriodo", &capa.periodo},   {"qrlTrimestral", &capa.trimestral},
        {"qrlAnual", &capa.anual},             {"qrlRT_NOME", &capa.rtNome},    {"qrlRT_CRF", &capa.rtCrf},
        {"qrlRT_REGIAO", &capa.rtRegiao},      {"qrlRT_DATA", &capa.rtData},
    };
    // Copies each Capa field into the label of the same name.
    for (const auto &[nome, valor] : valores)
        b->item(QLatin1String(nome))->texto = *valor;
}

} // namespace bmpo
