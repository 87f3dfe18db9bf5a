/*
 * Builds the medicine statement from seven movement sources read straight through SQLite. For each
 * entry of kOrigens, sqlOrigem writes the statement and its values, Leitura steps through the
 * rows, and calcula turns each row into a Linha that shares product and batch texts. It then ranks
 * products and batches so each line gets a numeric Chave, stable-sorts the line indexes by those
 * keys, and walks them once to fill in the running balances, cutting medicines that end below 1
 * when asked. Leitura takes the native handle of the Qt connection, so the database must be opened
 * through the SQLite driver.
 */
#include "reports/Rel_007.h"

#include "frame/RastroSql.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "stock/LedgerDates.h"

#include <QHash>
#include <QSqlDriver>
#include <algorithm>
#include <limits>
#include <memory>
#include <sqlite3.h>

namespace extrato {

namespace {

enum class Fonte { Inventario, Compra, TransferenciaEntrada, Venda, TransferenciaSaida, Devolucao, Perda };

struct Origem
{
    Fonte fonte;
    const char *codigo; // COD_TIPO_OPERACAO_NF of a note source
    const char *rotulo; // progress text while it is read
    bool entrada;
};

// Sources are read in this order, and the stable sort keeps it for lines equal in every key. So on
// one day an inventory line precedes a purchase, and a sale precedes a loss. Only the note sources
// have a code to bind.
const Origem kOrigens[] = {
    {Fonte::Inventario, "", "Lendo inventário...", true},
    {Fonte::Compra, "EPC", "Lendo compras...", true},
    {Fonte::TransferenciaEntrada, "EPT", "Lendo transferências de entrada...", true},
    {Fonte::Venda, "SPV", "Lendo vendas...", false},
    {Fonte::TransferenciaSaida, "SPT", "Lendo transferências de saída...", false},
    {Fonte::Devolucao, "SPD", "Lendo devoluções...", false},
    {Fonte::Perda, "", "Lendo perdas...", false},
};

const QString RotuloCalculando = QStringLiteral("Calculando saldos...");

// The statement of a source: SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, LOTE, DATA, the two parts
// of the history (number and person, or the loss reason), QTD and, for the sale, the patient. Persons and loss reasons
// are joined so that a missing one keeps the line.
QString sqlOrigem(const Origem &o, const Criterios &c, QVariantList &valores)
{
    QString sql, lote;
    const QString produto = QStringLiteral("SELECT pdt.SEQ_PRODUTO, pdt.DES_PRODUTO, pdt.DES_APRESENTACAO, ");
    switch (o.fonte) {
    case Fonte::Inventario:
        lote = QStringLiteral("inv.NUM_LOTE");
        sql = produto
              + QStringLiteral("inv.NUM_LOTE, inv.DAT_INCLUSAO, NULL, NULL, inv.QTD_PRODUTO FROM INVENTARIO inv "
                               "JOIN PRODUTO pdt ON pdt.SEQ_PRODUTO = inv.SEQ_PRODUTO WHERE 1 = 1");
        break;
    // Column 5 is the loss reason and column 6 is NULL, so historico uses only the first part.
    case Fonte::Perda:
        lote = QStringLiteral("perda.NUM_LOTE_PRODUTO");
        sql = produto
              + QStringLiteral("perda.NUM_LOTE_PRODUTO, perda.DAT_PERDA_PRODUTO, tp.DES_TIPO_PERDA_PRODUTO, "
                               "NULL, perda.QTD_PRODUTO_PERDA FROM SAIDA_PRODUTO_PERDA perda "
                               "JOIN PRODUTO pdt ON pdt.SEQ_PRODUTO = perda.SEQ_PRODUTO "
                               "LEFT JOIN TIPO_PERDA_PRODUTO tp "
                               "ON tp.SEQ_TIPO_PERDA_PRODUTO = perda.SEQ_TIPO_PERDA_PRODUTO WHERE ")
              + ledger::lossHasLedgerDate(QStringLiteral("perda"));
        break;
    default: {
        // The sale names its buyer and patient; the other notes their person. A note the ledger cannot
        // place in any month counts nowhere (stock/LedgerDates.h).
        const bool venda = o.fonte == Fonte::Venda;
        lote = QStringLiteral("nfi.NUM_LOTE_PRODUTO");
        sql = produto
              + QStringLiteral("nfi.NUM_LOTE_PRODUTO, nf.DAT_NF, nf.NUM_NF, pes.NOM_PESSOA, nfi.QTD_PRODUTO%1 "
                               "FROM NOTA_FISCAL_ITEM nfi "
                               "JOIN NOTA_FISCAL nf ON nf.SEQ_NOTA_FISCAL = nfi.SEQ_NOTA_FISCAL "
                               "JOIN PRODUTO pdt ON pdt.SEQ_PRODUTO = nfi.SEQ_PRODUTO "
                               "LEFT JOIN PESSOA pes ON pes.NUM_PESSOA = nf.%2 "
                               "WHERE nf.COD_TIPO_OPERACAO_NF = ? AND %3")
                    .arg(venda ? QStringLiteral(", nf.NOM_PACIENTE") : QString(),
                         venda ? QStringLiteral("NUM_PESSOA_CLIENTE") : QStringLiteral("NUM_PESSOA"),
                         ledger::noteHasLedgerDate(QStringLiteral("nf")));
        // Appended before any filter value, so it matches the first placeholder of this branch.
        valores << QString::fromLatin1(o.codigo);
        break;
    }
    }
    if (c.produto > 0) {
        sql += QStringLiteral(" AND pdt.SEQ_PRODUTO = ?");
        valores << c.produto;
    }
    if (c.classe > 0) {
        sql += QStringLiteral(" AND pdt.TIP_CLASSE_TERAPEUTICA = ?");
        // Bound as text, while the product key stays an integer; Leitura binds each by its variant
        // type.
        valores << QString::number(c.classe);
    }
    if (!c.lote.isEmpty()) {
        sql += QStringLiteral(" AND ") + lote + QStringLiteral(" = ?");
        valores << c.lote;
    }
    return sql;
}

// A statement read row by row straight from SQLite: the whole history is a million lines, and the
// driver's per-value copies would cost more than the reading itself.
class Leitura
{
public:
    // Prepares the statement on the connection's own sqlite3 handle; a failed prepare throws
    // before m_stmt takes ownership. Placeholders are numbered from 1. Int and LongLong values are
    // bound as 64-bit integers and everything else as UTF-8 text, which SQLITE_TRANSIENT makes
    // SQLite copy, so the temporary array may go.
    Leitura(Database &db, const QString &sql, const QVariantList &valores)
        : m_h(*static_cast<sqlite3 *const *>(db.qt().driver()->handle().data())), m_sql(sql)
    {
        const QByteArray texto = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_h, texto.constData(), int(texto.size()), &stmt, nullptr) != SQLITE_OK)
            falha();
        m_stmt.reset(stmt);
        for (int i = 0; i < valores.size(); ++i) {
            const QVariant &v = valores[i];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
    }

    // Returns true for each row and false once the statement is done; any other result code
    // throws.
    bool proxima()
    {
        const int rc = sqlite3_step(m_stmt.get());
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            falha();
        return false;
    }

    bool nulo(int c) const { return sqlite3_column_type(m_stmt.get(), c) == SQLITE_NULL; }
    qint64 inteiro(int c) const { return sqlite3_column_int64(m_stmt.get(), c); }
    // The column's text (empty for null).
    QString texto(int c) const
    {
        // SQLite's pointer stays valid only until the next step, so the text is copied here; a
        // null column gives an empty string.
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt.get(), c)) : QString();
    }
    // The view points into SQLite's buffer, so callers must copy it before proxima runs again.
    QByteArrayView bytes(int c) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), c));
        return t ? QByteArrayView(t, sqlite3_column_bytes(m_stmt.get(), c)) : QByteArrayView();
    }
    // The date part of a "YYYY-MM-DD[ ...]" column (null when it is not one).
    QDate data(int c) const
    {
        // Example: "2023-07-15 08:00" gives 2023, 7 and 15. A text shorter than ten bytes, or one
        // without dashes at 4 and 7, gives a null date.
        const QByteArrayView t = bytes(c);
        if (t.size() < 10 || t[4] != '-' || t[7] != '-')
            return {};
        auto numero = [&](int de, int n) {
            int v = 0;
            for (int i = de; i < de + n; ++i) {
                if (t[i] < '0' || t[i] > '9')
                    return -1;
                v = v * 10 + (t[i] - '0');
            }
            return v;
        };
        return QDate(numero(0, 4), numero(5, 2), numero(8, 2));
    }

private:
    [[noreturn]] void falha()
    {
        throw DbError::fromDriver(sqlite3_extended_errcode(m_h), QString::fromUtf8(sqlite3_errmsg(m_h)), m_sql);
    }

    sqlite3 *m_h;
    QString m_sql;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> m_stmt{nullptr, sqlite3_finalize};
};

// The history of a line from the parts its statement read.
QString historico(Fonte f, const Leitura &q)
{
    const QString a = q.texto(5), b = q.texto(6);
    switch (f) {
    case Fonte::Inventario: return QStringLiteral("INVENTÁRIO");
    case Fonte::Compra: return QStringLiteral("COMPRA NF Nº ") + a + QStringLiteral(" / ") + b;
    case Fonte::TransferenciaEntrada: return QStringLiteral("TRANSF NF Nº ") + a + QStringLiteral(" DE ") + b;
    case Fonte::TransferenciaSaida: return QStringLiteral("TRANSF NF Nº ") + a + QStringLiteral(" P/ ") + b;
    case Fonte::Devolucao: return QStringLiteral("DEVOLUÇÃO NF Nº ") + a + QStringLiteral(" P/ ") + b;
    case Fonte::Perda: return QStringLiteral("PERDA: ") + a;
    case Fonte::Venda: {
        QString h = QStringLiteral("VENDA");
        if (!a.isEmpty())
            h += QStringLiteral(" Nº ") + a;
        if (!q.nulo(6))
            h += QStringLiteral(" P/ ") + b;
        else
            h += QStringLiteral(" P/") + q.texto(8);
        return h;
    }
    }
    return {};
}

// The sort key of a line: medicine (by name and presentation, then key), batch, day, entries first.
struct Chave
{
    int produto;
    int lote;
    qint64 dia;
    int saida;
};

} // namespace

std::vector<Linha> calcula(Database &db, const Criterios &c, const ProgressCallback &progresso)
{
    std::vector<Linha> linhas;
    // One text per product and per batch spelling, shared by their lines.
    QHash<int, QString> nomes;
    // Keyed by the raw bytes, so spellings that differ only in case get separate texts.
    // loteDaLinha runs parallel to linhas and keeps each line's batch index for the ranking.
    QHash<QString, int> lotes; // batch as read -> its index in `textosLote`
    QStringList textosLote;
    std::vector<int> loteDaLinha;

    for (const Origem &o : kOrigens) {
        const QString rotulo = QString::fromUtf8(o.rotulo);
        if (progresso)
            progresso(rotulo, 0, 0);
        QVariantList valores;
        const QString sql = sqlOrigem(o, c, valores);
        if (!c.porLote && o.fonte == Fonte::Venda)
            RastroSql::grava(ArquivoTraceVenda, sql, valores);
        else if (!c.porLote && o.fonte == Fonte::TransferenciaSaida)
            RastroSql::grava(ArquivoTraceTransferencia, sql, valores);
        Leitura q(db, sql, valores);
        const QString es = o.entrada ? QStringLiteral("E") : QStringLiteral("S");
        while (q.proxima()) {
            Linha l;
            l.seq_produto = int(q.inteiro(0));
            // The first row of a product fixes its text, and later rows share that QString.
            auto nome = nomes.find(l.seq_produto);
            if (nome == nomes.end())
                nome = nomes.insert(l.seq_produto, q.texto(1) + u' ' + q.texto(2));
            l.produto = *nome;
            const QByteArrayView lote = q.bytes(3);
            auto indice = lotes.find(lote.toByteArray());
            if (indice == lotes.end()) {
                indice = lotes.insert(lote.toByteArray(), int(textosLote.size()));
                textosLote << QString::fromUtf8(lote);
            }
            l.lote = textosLote[*indice];
            loteDaLinha.push_back(*indice);
            l.data = o.fonte == Fonte::Inventario && c.inventario.isValid() ? c.inventario : q.data(4);
            l.historico = historico(o.fonte, q);
            l.es = es;
            l.qtd = q.inteiro(7);
            linhas.push_back(std::move(l));
            // The mask 0x3ff is 1023, so progress is reported once every 1024 lines.
            if (progresso && (linhas.size() & 0x3ff) == 0)
                progresso(rotulo, int(linhas.size()), 0);
        }
    }

    if (progresso)
        progresso(RotuloCalculando, 0, int(linhas.size()));
    // Ranks of the medicines by (name folded, key) and of the batches by their folded text, so that
    // lines compare as numbers; batches equal without regard to case share a rank.
    std::vector<std::pair<QString, int>> produtos;
    // Sorting pairs of folded name and key gives two products with equal names distinct ranks,
    // ordered by key.
    for (auto it = nomes.cbegin(); it != nomes.cend(); ++it)
        produtos.emplace_back(Database::fold(it.value()), it.key());
    std::sort(produtos.begin(), produtos.end());
    QHash<int, int> rankProduto;
    for (int i = 0; i < int(produtos.size()); ++i)
        rankProduto.insert(produtos[i].second, i);
    std::vector<std::pair<QString, int>> chavesLote;
    for (int i = 0; i < int(textosLote.size()); ++i)
        chavesLote.emplace_back(Database::fold(textosLote[i]), i);
    std::sort(chavesLote.begin(), chavesLote.end());
    std::vector<int> rankLote(textosLote.size());
    // Equal folded texts share a rank. Folded texts "a1", "a1", "b2" get ranks 0, 0 and 1, so
    // spellings that Database::fold maps to the same text fall in one batch.
    for (int i = 0, rank = -1; i < int(chavesLote.size()); ++i) {
        if (i == 0 || chavesLote[i].first != chavesLote[i - 1].first)
            ++rank;
        rankLote[chavesLote[i].second] = rank;
    }

    const int n = int(linhas.size());
    std::vector<Chave> chaves(n);
    for (int i = 0; i < n; ++i) {
        const Linha &l = linhas[i];
        // An undated line takes the smallest day, so it sorts before every dated line of its
        // product.
        chaves[i] = {rankProduto.value(l.seq_produto), rankLote[loteDaLinha[i]],
                     l.data.isValid() ? l.data.toJulianDay() : std::numeric_limits<qint64>::min(),
                     l.es.startsWith(u'S') ? 1 : 0};
    }
    std::vector<int> ordem(n);
    for (int i = 0; i < n; ++i)
        ordem[i] = i;
    const bool porLote = c.porLote;
    // By date, the batch only breaks ties after the day and the entry/exit order. Lines still
    // equal after that keep their reading order.
    std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) {
        const Chave &x = chaves[a], &y = chaves[b];
        if (x.produto != y.produto)
            return x.produto < y.produto;
        if (porLote && x.lote != y.lote)
            return x.lote < y.lote;
        if (x.dia != y.dia)
            return x.dia < y.dia;
        if (x.saida != y.saida)
            return x.saida < y.saida;
        return x.lote < y.lote;
    });

    // Running balances; then the medicines that end below 1 go when only those with stock are asked.
    std::vector<Linha> saida;
    saida.reserve(n);
    // saldo runs per product across its batches. saldoLote restarts on any change of product or
    // batch rank, but it is only kept in the statement by batch.
    qint64 saldo = 0, saldoLote = 0;
    size_t inicioProduto = 0;
    for (int k = 0; k < n; ++k) {
        const int i = ordem[k];
        Linha &l = linhas[i];
        const bool novoProduto = k == 0 || chaves[i].produto != chaves[ordem[k - 1]].produto;
        if (novoProduto) {
            // On reaching a new product, the previous product's final balance decides: below 1,
            // its lines already in saida are cut back to where it began.
            if (c.somenteComEstoque && k > 0 && saldo < 1)
                saida.resize(inicioProduto);
            inicioProduto = saida.size();
            saldo = 0;
        }
        if (novoProduto || chaves[i].lote != chaves[ordem[k - 1]].lote)
            saldoLote = 0;
        // Example: inventory 10, sale 3 and loss 2 give balances 10, 7 and 5.
        const qint64 movimento = chaves[i].saida ? -l.qtd : l.qtd;
        saldo += movimento;
        saldoLote += movimento;
        l.saldo = saldo;
        l.saldo_lote = porLote ? saldoLote : 0;
        saida.push_back(std::move(l));
    }
    // The last product has no successor to trigger the check inside the loop, so it is checked
    // here; n > 0 leaves an empty result untouched.
    if (c.somenteComEstoque && n > 0 && saldo < 1)
        saida.resize(inicioProduto);
    return saida;
}

} // namespace extrato
