#include "reports/Rel_001.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "stock/LedgerDates.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace balancete {

namespace {

QString iso(const QDate &d) { return d.toString(Qt::ISODate); }

// One of the six movement steps: which rows, on which days, into which quantity.
enum class Janela { Anterior, Periodo };
enum class Efeito { SomaInventario, SubtraiInventario, SomaEntrada, SomaSaida };

struct Movimento
{
    enum class Fonte { Entradas, Saidas, Perdas } fonte;
    Janela janela;
    Efeito efeito;
};

const Movimento kMovimentos[] = {
    {Movimento::Fonte::Entradas, Janela::Anterior, Efeito::SomaInventario},
    {Movimento::Fonte::Entradas, Janela::Periodo, Efeito::SomaEntrada},
    {Movimento::Fonte::Saidas, Janela::Anterior, Efeito::SubtraiInventario},
    {Movimento::Fonte::Saidas, Janela::Periodo, Efeito::SomaSaida},
    {Movimento::Fonte::Perdas, Janela::Anterior, Efeito::SubtraiInventario},
    {Movimento::Fonte::Perdas, Janela::Periodo, Efeito::SomaSaida},
};

// Columns every statement returns: SEQ_PRODUTO, NUM_LOTE, QTD and the product's texts.
const QString ColunasProduto = QStringLiteral("p.DES_PRODUTO, p.DES_APRESENTACAO, p.NUM_REG_MIN_SAUDE");

// The statement of one movement step over the days [desde, ate), grouped by product (and batch,
// compared as the database compares batches: without regard to case); its values go to `valores`.
QString sqlMovimento(const Movimento &m, bool porLote, const QString &desde, const QString &ate, const QVariant &classe,
                     QVariantList &valores)
{
    QString de, data, lote, quantidade, condicao;
    if (m.fonte == Movimento::Fonte::Perdas) {
        de = QStringLiteral("SAIDA_PRODUTO_PERDA l JOIN PRODUTO p ON p.SEQ_PRODUTO = l.SEQ_PRODUTO");
        data = QStringLiteral("l.") + ledger::lossDateColumn();
        lote = QStringLiteral("l.NUM_LOTE_PRODUTO");
        quantidade = QStringLiteral("l.QTD_PRODUTO_PERDA");
        condicao = QStringLiteral("1 = 1");
    } else {
        de = QStringLiteral("NOTA_FISCAL_ITEM i JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL "
                            "JOIN PRODUTO p ON p.SEQ_PRODUTO = i.SEQ_PRODUTO");
        data = ledger::noteDateExpression();
        lote = QStringLiteral("i.NUM_LOTE_PRODUTO");
        quantidade = QStringLiteral("i.QTD_PRODUTO");
        // A note whose code says nothing is an exit, as the ledger books it.
        condicao = (m.fonte == Movimento::Fonte::Entradas ? QStringLiteral("coalesce(%1, 0)")
                                                          : QStringLiteral("NOT coalesce(%1, 0)"))
                       .arg(ledger::noteIsEntryExpression());
    }
    QString sql = QStringLiteral("SELECT p.SEQ_PRODUTO AS SEQ_PRODUTO, %1 AS NUM_LOTE, sum(%2) AS QTD, %3 FROM %4 "
                                 "WHERE %5 AND %6 >= ? AND %6 < ?")
                      .arg(lote, quantidade, ColunasProduto, de, condicao, data);
    valores << desde << ate;
    if (m.fonte != Movimento::Fonte::Perdas) {
        // The ledger date is one of the two indexed dates: either lies in the window, so the notes
        // are found through their indexes.
        sql +=
            QStringLiteral(" AND ((n.DAT_NF >= ? AND n.DAT_NF < ?) OR (n.DAT_OPERACAO >= ? AND n.DAT_OPERACAO < ?))");
        valores << desde << ate << desde << ate;
    }
    if (!classe.isNull()) {
        sql += QStringLiteral(" AND p.TIP_CLASSE_TERAPEUTICA = ?");
        valores << classe;
    }
    sql += QStringLiteral(" GROUP BY p.SEQ_PRODUTO");
    if (porLote)
        sql += QStringLiteral(", ") + lote;
    return sql;
}

// The opening stock: per product and batch the ledger row of the latest month before the counting
// month, summed per product in the statement by product.
QString sqlEstoque(bool porLote, bool comClasse)
{
    const QString ultimo = relatorios::sqlUltimoEstoqueAntes();
    QString sql = QStringLiteral("SELECT p.SEQ_PRODUTO AS SEQ_PRODUTO, %1 AS NUM_LOTE, %2 AS QTD, %3 FROM (%4) e "
                                 "JOIN PRODUTO p ON p.SEQ_PRODUTO = e.SEQ_PRODUTO")
                      .arg(porLote ? QStringLiteral("e.NUM_LOTE") : QStringLiteral("''"),
                           porLote ? QStringLiteral("e.QTD_ESTOQUE") : QStringLiteral("sum(e.QTD_ESTOQUE)"),
                           ColunasProduto, ultimo);
    if (comClasse)
        sql += QStringLiteral(" WHERE p.TIP_CLASSE_TERAPEUTICA = ?");
    if (!porLote)
        sql += QStringLiteral(" GROUP BY p.SEQ_PRODUTO");
    return sql;
}

// One grouped row of a statement: SEQ_PRODUTO, NUM_LOTE, QTD and the product's texts.
struct Registro
{
    int produto;
    QString lote;
    qint64 qtd;
    QString descricao, apresentacao, registro;
};

// The work table: rows located by product (and batch key).
class Tabela
{
public:
    explicit Tabela(bool porLote) : m_porLote(porLote) {}

    Linha &linha(const Registro &r)
    {
        const int produto = r.produto;
        const QString lote = m_porLote ? ledger::batchText(r.lote) : QString();
        const auto chave = qMakePair(produto, m_porLote ? ledger::batchKey(lote) : QString());
        const auto it = m_indice.constFind(chave);
        if (it != m_indice.constEnd())
            return m_linhas[*it];
        Linha l;
        l.seq_produto = produto;
        l.num_lote = lote;
        l.des_produto = r.descricao;
        l.des_apresentacao = r.apresentacao;
        l.num_reg_min_saude = r.registro;
        m_indice.insert(chave, int(m_linhas.size()));
        m_linhas.push_back(std::move(l));
        return m_linhas.back();
    }

    std::vector<Linha> &linhas() { return m_linhas; }

private:
    bool m_porLote;
    QHash<QPair<int, QString>, int> m_indice;
    std::vector<Linha> m_linhas;
};

// Runs a traced statement and hands each row to `porLinha`, reporting progress.
template <typename F>
void percorre(Database &db, const Passo &passo, const QString &sql, const QVariantList &valores,
              const ProgressCallback &progresso, F &&porLinha)
{
    if (progresso)
        progresso(passo.rotulo, 0, 0);
    RastroSql::grava(passo.arquivo, sql, valores);
    // The grouped rows are few: read them first, so the counter knows the total.
    QSqlQuery q = db.exec(sql, valores);
    std::vector<Registro> registros;
    while (q.next())
        registros.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toString(),
                             q.value(4).toString(), q.value(5).toString()});
    const int total = int(registros.size());
    int posicao = 0;
    for (const Registro &r : registros) {
        porLinha(r);
        if (progresso)
            progresso(passo.contador, ++posicao, total);
    }
}

} // namespace

std::vector<Passo> passos(bool porLote)
{
    const QString prefixo = porLote ? QStringLiteral("a-sql-balancete-lote-") : QStringLiteral("a-sql-balancete-");
    auto passo = [&](const char *arquivo, const char *rotulo, const char *contador) {
        return Passo{prefixo + QLatin1String(arquivo) + QStringLiteral(".sql"), QString::fromUtf8(rotulo),
                     QString::fromUtf8(contador)};
    };
    return {passo("estoque-atual", "Lendo estoques até o período...", "Estoque anterior "),
            passo("entradas-ate", "Lendo entradas anteriores", "Entradas anteriores "),
            passo("entradas-periodo", "Lendo entradas no período...", "Entradas no período "),
            passo("saidas-ate", "Lendo saídas até o período...", "Saídas anteriores "),
            passo("saidas-periodo", "Lendo saídas no período...", "Saídas no período "),
            passo("perdas-ate", "Lendo perdas até o período...", "Perdas anteriores "),
            passo("perdas-periodo", "Lendo perdas no período...", "Perdas no período ")};
}

std::vector<Linha> calcula(Database &db, const Criterios &c, const ProgressCallback &progresso)
{
    const std::vector<Passo> p = passos(c.porLote);
    const bool comClasse = c.classe > 0;
    const QVariant classe = QString::number(c.classe);
    Tabela tabela(c.porLote);

    const int mes =
        relatorios::mesContagem(c.inicio, c.inventario.isValid() ? ledger::monthIndex(c.inventario) : -1);
    QVariantList valores{mes};
    if (comClasse)
        valores << classe;
    percorre(db, p[0], sqlEstoque(c.porLote, comClasse), valores, progresso,
             [&](const Registro &r) { tabela.linha(r).qtd_inventario += r.qtd; });

    // Half-open ranges of whole days: from the first of the start's month to the start, and from
    // the start to the day after the end.
    const QDate primeiroDia(c.inicio.year(), c.inicio.month(), 1);
    for (int i = 0; i < int(std::size(kMovimentos)); ++i) {
        const Movimento &m = kMovimentos[i];
        const bool anterior = m.janela == Janela::Anterior;
        QVariantList v;
        const QString sql =
            sqlMovimento(m, c.porLote, iso(anterior ? primeiroDia : c.inicio),
                         iso(anterior ? c.inicio : c.fim.addDays(1)), comClasse ? classe : QVariant(), v);
        percorre(db, p[i + 1], sql, v, progresso, [&](const Registro &r) {
            Linha &l = tabela.linha(r);
            const qint64 qtd = r.qtd;
            switch (m.efeito) {
            case Efeito::SomaInventario: l.qtd_inventario += qtd; break;
            case Efeito::SubtraiInventario: l.qtd_inventario -= qtd; break;
            case Efeito::SomaEntrada: l.qtd_entrada += qtd; break;
            case Efeito::SomaSaida: l.qtd_saida += qtd; break;
            }
        });
    }

    if (progresso)
        progresso(RotuloCalculando, 0, 0);
    std::vector<Linha> &todas = tabela.linhas();
    std::vector<Linha> linhas;
    linhas.reserve(todas.size());
    const int total = int(todas.size());
    int posicao = 0;
    for (Linha &l : todas) {
        l.nom_ordem = l.des_produto + u' ' + l.des_apresentacao + u' ' + l.num_reg_min_saude;
        l.qtd_saldo = l.qtd_inventario + l.qtd_entrada - l.qtd_saida;
        if (!c.comSaldo || l.qtd_saldo >= 1)
            linhas.push_back(std::move(l));
        if (progresso)
            progresso(ContadorCalculando, ++posicao, total);
    }
    // Names compare as the database compares them; one product's batches follow their batch.
    std::vector<QString> chaves;
    chaves.reserve(linhas.size());
    for (const Linha &l : linhas)
        chaves.push_back(Database::fold(l.nom_ordem));
    std::vector<int> ordem(linhas.size());
    for (int i = 0; i < int(ordem.size()); ++i)
        ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) {
        if (const int r = chaves[a].compare(chaves[b]))
            return r < 0;
        if (linhas[a].seq_produto != linhas[b].seq_produto)
            return linhas[a].seq_produto < linhas[b].seq_produto;
        return linhas[a].num_lote < linhas[b].num_lote;
    });
    std::vector<Linha> ordenadas;
    ordenadas.reserve(linhas.size());
    for (int i : ordem)
        ordenadas.push_back(std::move(linhas[i]));
    return ordenadas;
}

} // namespace balancete
