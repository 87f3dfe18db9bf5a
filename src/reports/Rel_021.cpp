#include "reports/Rel_021.h"

#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "platform/xlsx/Planilha.h"
#include "stock/LedgerDates.h"

#include <QHash>
#include <QSqlQuery>

namespace estoqueAtual {

namespace {

// Inventory rows, note items summed by product, batch and expiry (entries add, exits subtract) and
// losses summed by product and batch, without expiry; a note the ledger cannot place in any month
// counts nowhere (stock/LedgerDates.h). Within a batch the rows come in expiry
// order (none first), so the expiry kept is the latest. The items of all time are read in file order
// and grouped by the exact batch text: the accent- and case-blind collation costs a call per comparison
// over a million rows, and batches that differ only in letter case are merged afterwards anyway.
QString sqlEstoque()
{
    return QStringLiteral(
               "SELECT p.SEQ_PRODUTO, ifnull(p.DES_PRODUTO, '') || ' ' || ifnull(p.DES_APRESENTACAO, '') AS "
               "PRODUTO_APRESENTACAO, p.COD_BARRA, p.NUM_REG_MIN_SAUDE AS MS, m.DAT_VALIDADE, m.NUM_LOTE, "
               "sum(m.QTD) AS ESTOQUE FROM PRODUTO p JOIN ("
               "SELECT SEQ_PRODUTO, NUM_LOTE, DAT_VALIDADE, QTD_PRODUTO AS QTD FROM INVENTARIO "
               "UNION ALL "
               "SELECT i.SEQ_PRODUTO, i.NUM_LOTE_PRODUTO, i.DAT_VALIDADE, "
               "sum(CASE WHEN coalesce(%1, 0) THEN i.QTD_PRODUTO ELSE -i.QTD_PRODUTO END) "
               "FROM NOTA_FISCAL_ITEM i NOT INDEXED JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
               "WHERE %2 GROUP BY i.SEQ_PRODUTO, i.NUM_LOTE_PRODUTO COLLATE BINARY, i.DAT_VALIDADE "
               "UNION ALL "
               "SELECT l.SEQ_PRODUTO, l.NUM_LOTE_PRODUTO, NULL, -sum(l.QTD_PRODUTO_PERDA) "
               "FROM SAIDA_PRODUTO_PERDA l JOIN TIPO_PERDA_PRODUTO t "
               "ON t.SEQ_TIPO_PERDA_PRODUTO = l.SEQ_TIPO_PERDA_PRODUTO "
               "WHERE %3 GROUP BY l.SEQ_PRODUTO, l.NUM_LOTE_PRODUTO"
               ") m ON m.SEQ_PRODUTO = p.SEQ_PRODUTO "
               "WHERE m.NUM_LOTE IS NOT NULL "
               "GROUP BY p.SEQ_PRODUTO, m.NUM_LOTE, m.DAT_VALIDADE "
               "ORDER BY p.DES_PRODUTO, p.DES_APRESENTACAO, m.NUM_LOTE, p.SEQ_PRODUTO, m.DAT_VALIDADE")
        .arg(ledger::noteIsEntryExpression(), ledger::noteHasLedgerDate(QStringLiteral("n")),
             ledger::lossHasLedgerDate(QStringLiteral("l")));
}

} // namespace

std::vector<Linha> calcula(Database &db, const ProgressCallback &progresso)
{
    const QString sql = sqlEstoque();
    RastroSql::grava(ArquivoTrace, sql);
    QSqlQuery q = db.exec(sql);
    // The rows are read first so the progress knows its total.
    struct Registro
    {
        int produto;
        QString descricao, barra, ms;
        QDate validade;
        QString lote;
        qint64 qtd;
    };
    std::vector<Registro> registros;
    while (q.next())
        registros.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             QDate::fromString(q.value(4).toString().left(10), Qt::ISODate), q.value(5).toString(),
                             q.value(6).toLongLong()});
    q.finish();

    std::vector<Linha> linhas;
    QHash<QPair<int, QString>, int> indice;
    const int total = int(registros.size());
    int posicao = 0;
    for (const Registro &r : registros) {
        const auto chave = qMakePair(r.produto, ledger::batchKey(r.lote));
        auto it = indice.constFind(chave);
        if (it == indice.constEnd()) {
            Linha l;
            l.seq_produto = r.produto;
            l.produto_descricao = r.descricao;
            l.cod_barra = r.barra;
            l.ms = r.ms;
            l.num_lote = r.lote;
            it = indice.insert(chave, int(linhas.size()));
            linhas.push_back(std::move(l));
        }
        Linha &l = linhas[*it];
        if (r.validade.isValid())
            l.dat_validade = r.validade;
        l.estoque += r.qtd;
        if (progresso)
            progresso(MsgCalculando, ++posicao, total);
    }
    return linhas;
}

QString nomeArquivo(const QString &escolhido)
{
    QString nome = escolhido;
    nome.remove(u'"');
    if (nome.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        nome = nome.chopped(4) + QStringLiteral(".xlsx"); // the older format's name for the one written
    else if (!nome.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        nome += QStringLiteral(".xlsx");
    return nome;
}

void exporta(const std::vector<Linha> &linhas, bool somenteComEstoque, const QString &arquivo,
             const ProgressCallback &progresso)
{
    using F = Planilha::Formato;
    Planilha planilha(arquivo, NomeRelatorio);
    const F centro{false, true, false}, texto{false, true, true};
    struct Cabecalho
    {
        const char *titulo;
        double largura;
        F coluna;
    };
    // PRODUTO centres only its header; ESTOQUE is a number, the others text.
    const Cabecalho cabecalhos[] = {{"PRODUTO", 70, F{}},     {"EAN", 14, texto},  {"MS", 28, texto},
                                    {"ESTOQUE", 14, centro},  {"LOTE", 14, texto}, {"VALIDADE", 14, texto},
                                    {"FABRICAÇÃO", 14, texto}};
    for (int c = 0; c < 7; ++c) {
        planilha.coluna(c, cabecalhos[c].largura, cabecalhos[c].coluna);
        F negrito = cabecalhos[c].coluna;
        negrito.negrito = true;
        negrito.centro = true;
        planilha.escreve(0, c, QString::fromUtf8(cabecalhos[c].titulo), negrito);
    }
    int linha = 1;
    const int total = int(linhas.size());
    int posicao = 0;
    for (const Linha &l : linhas) {
        if (listada(l, somenteComEstoque)) {
            planilha.escreve(linha, 0, l.produto_descricao);
            planilha.escreve(linha, 1, l.cod_barra, texto);
            planilha.escreve(linha, 2, l.ms, texto);
            planilha.escreve(linha, 3, double(l.estoque), centro);
            planilha.escreve(linha, 4, l.num_lote, texto);
            planilha.escreve(
                linha, 5, l.dat_validade.isValid() ? l.dat_validade.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                texto);
            planilha.escreve(linha, 6, QStringLiteral(" "), texto);
            ++linha;
        }
        if (progresso)
            progresso(MsgGerando, ++posicao, total);
    }
    planilha.fecha();
}

} // namespace estoqueAtual
