/*
 * Keeps the inventory register: checks a hand-entered item and a confirmation date, counts
 * products lacking a unit or a class, and dates, confirms or reopens the inventory. It also
 * rebuilds INVENTARIO from the ledger's balances and reports the last inventory transmission.
 * confirma and reabre write the establishment's PESSOA row through gravaEstabelecimento and mirror
 * it in the Estabelecimento global. confirma and recriaDoEstoque each work inside a Transaction
 * and rebuild stock data. situacao turns the result of ultimaTransmissao into the status lines
 * shown.
 */
#include "sngpc/Inventario.h"
#include "frame/RastroSql.h"
#include "frame/Configuracao.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "sngpc/EstadoTransmissao.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "stock/StockUnitOfWork.h"
#include "platform/Clock.h"

#include <QFile>
#include <QHash>
#include <QSqlQuery>

namespace Inventario {

namespace {

// The establishment's PESSOA row: matched by CNPJ and the EST category.
const QString SqlEstabelecimento = QStringLiteral("NUM_CPF_CNPJ = ? AND COD_CATEGORIA_PESSOA = 'EST'");

// Sums of the ledger lines per product and batch (the batch compared as the database compares it).
struct Saldo
{
    int produto = 0;
    QString lote;
    qint64 quantidade = 0;
};
using Saldos = QHash<QPair<int, QString>, Saldo>;

Saldos somaLinhas(Database &db, const ledger::Range &range, QStringList *ordem = nullptr)
{
    // Groups the ledger lines of `range` under the PTBR collation, leaves out blank batches, and
    // orders the groups by product name, presentation and batch. Each Saldo keeps the batch
    // spelling the group returned; the hash key uses its batchKey.
    const ledger::Sql linhas = ledger::movementLines(range);
    QSqlQuery q = db.exec(QStringLiteral("SELECT L.SEQ_PRODUTO, L.LOTE, sum(L.QTD) FROM (") + linhas.text
                              + QStringLiteral(") L JOIN PRODUTO P ON P.SEQ_PRODUTO = L.SEQ_PRODUTO "
                                               "WHERE trim(L.LOTE) <> '' "
                                               "GROUP BY L.SEQ_PRODUTO, L.LOTE COLLATE PTBR "
                                               "ORDER BY P.DES_PRODUTO, P.DES_APRESENTACAO, L.LOTE COLLATE PTBR"),
                          linhas.params);
    Saldos s;
    while (q.next()) {
        Saldo v{q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong()};
        const auto chave = qMakePair(v.produto, ledger::batchKey(v.lote));
        if (ordem)
            *ordem << QString::number(v.produto) + u'\x1f' + chave.second;
        s.insert(chave, v);
    }
    return s;
}

void gravaEstabelecimento(Database &db, const QVariant &data, const QVariant &antiga)
{
    QSqlQuery q = db.exec(QStringLiteral("UPDATE PESSOA SET DAT_INVENTARIO = ?, DAT_INVENTARIO_ANTIGA = ? WHERE ")
                              + SqlEstabelecimento,
                          {data, antiga, Estabelecimento.NumCpfCnpj});
    // When no row matches, for example because the CNPJ held in memory is missing from PESSOA,
    // this throws and the caller's transaction rolls back.
    if (q.numRowsAffected() < 1)
        throw Error(QStringLiteral("O estabelecimento não foi encontrado no cadastro."));
}

} // namespace

QString textoClasse(const QString &c)
{
    if (c == u"1")
        return QStringLiteral("Antimicrobiano");
    if (c == u"2")
        return QStringLiteral("Controle Especial");
    return QStringLiteral("---");
}

Recusa verificaItem(Database &db, const Item &item)
{
    // The checks run in this order, and the first failure decides which field gets the focus. A
    // quantity of "0", "-3" or "abc" gets MsgQuantidade; one above kMaxQuantity gets
    // MsgQuantidadeMaxima.
    if (item.unidade <= 0)
        return {MsgInformeUnidade, Foco::Unidade};
    if (item.produto <= 0)
        return {MsgSelecioneMedicamento, Foco::Pesquisa};
    bool ok = false;
    const qint64 qtd = item.quantidade.toLongLong(&ok);
    if (!ok || qtd <= 0)
        return {MsgQuantidade, Foco::Quantidade};
    if (qtd > kMaxQuantity)
        return {MsgQuantidadeMaxima, Foco::Quantidade};
    // A duplicate is another row, by a different SEQ_INVENTARIO, with the same product and the
    // trimmed batch, compared with SQL equality.
    const QVariant outro = db.scalar(QStringLiteral("SELECT SEQ_INVENTARIO FROM INVENTARIO WHERE SEQ_INVENTARIO <> ? "
                                                    "AND SEQ_PRODUTO = ? AND NUM_LOTE = ?"),
                                     {item.seq, item.produto, trimBlanks(item.lote)});
    if (!outro.isNull())
        return {MsgJaCadastrado, Foco::Produtos, true};
    return {};
}

Pendencias contaPendencias(Database &db)
{
    // With no rows both sums are NULL, and toInt turns them into 0.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT sum(CASE WHEN coalesce(DES_UNIDADE_MEDIDA, '') = '' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN coalesce(TIP_CLASSE_TERAPEUTICA, '') = '' THEN 1 ELSE 0 END) FROM VW_INVENTARIO"));
    Pendencias p;
    if (q.next()) {
        p.semUnidade = q.value(0).toInt();
        p.semClasse = q.value(1).toInt();
    }
    return p;
}

QString mensagemPendencias(const Pendencias &p)
{
    // Empty when nothing is pending; each line is added only when its count is above zero.
    if (p.semUnidade <= 0 && p.semClasse <= 0)
        return {};
    QString m = QStringLiteral("Problema(s) Encontrado(s):\n\r\n\r");
    if (p.semUnidade > 0)
        m += QStringLiteral("Encontrado(s) %1 produto(s) sem UNIDADE DE MEDIDA cadastrada.\n\r").arg(p.semUnidade);
    if (p.semClasse > 0)
        m += QStringLiteral("Encontrado(s) %1 produto(s) sem CLASSE TERAPÊUTICA definida.\n\r").arg(p.semClasse);
    return m;
}

DataConfirmacao verificaData(const QString &texto)
{
    // A text with no digits at all asks for the date (flag set). Otherwise the date is read as
    // dd/MM/yyyy and the date is returned only when the inventory rule finds nothing to refuse.
    if (SomenteNumeros(texto).isEmpty())
        return {MsgInformeData, true, {}};
    const QDate d = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QString recusa = importgate::verificaDataInventario(d, Clock::today());
    if (!recusa.isEmpty())
        return {recusa, false, {}};
    return {{}, false, d};
}

void confirma(Database &db, const QDate &data, bool excluiAnteriores, const ProgressCallback &progresso)
{
    const TEstabelecimento anterior = Estabelecimento;
    try {
        // In one transaction: optionally deletes the movements before the date, dates the
        // establishment and clears the old date, gives every INVENTARIO row midnight of that date,
        // marks the inventory as not accepted and rebuilds the stock.
        Transaction tx(db);
        if (excluiAnteriores)
            ExcluiMovimentacoesAnteriores(true, QDateTime(data, QTime(0, 0)));
        gravaEstabelecimento(db, data, QVariant());
        db.exec(QStringLiteral("UPDATE INVENTARIO SET DAT_INCLUSAO = ?"), {QDateTime(data, QTime(0, 0))});
        Estabelecimento.DatInventario = QDateTime(data, QTime(0, 0));
        Estabelecimento.DatInventarioAntiga = QDateTime();
        Estabelecimento.SitInventarioAceito = false;
        RecalculaEstoque(0, progresso);
        tx.commit();
    } catch (...) {
        Estabelecimento = anterior;
        throw;
    }
    // The whole ledger was rebuilt: the next start has nothing to rebuild. The confirmation stands
    // even if the settings cannot be written (the next start then only rebuilds the ledger again).
    try {
        Configuracao::gravaEstoqueRecalculado();
    } catch (const SettingsError &) {
    }
}

void reabre(Database &db)
{
    // The current date becomes the old one and the current one is cleared. PESSOA receives only
    // the date part, while the global keeps the full date and time. There is no transaction here,
    // so it joins the caller's, if any.
    const QDateTime antiga = Estabelecimento.DatInventario;
    gravaEstabelecimento(db, QVariant(), antiga.isValid() ? QVariant(antiga.date()) : QVariant());
    Estabelecimento.DatInventario = QDateTime();
    Estabelecimento.DatInventarioAntiga = antiga;
    Estabelecimento.SitInventarioAceito = false;
}

bool existeMovimentacao(Database &db)
{
    // True when any NOTA_FISCAL or SAIDA_PRODUTO_PERDA row exists.
    return db.scalar(QStringLiteral("SELECT (SELECT count(*) FROM NOTA_FISCAL) + (SELECT count(*) FROM SAIDA_PRODUTO_PERDA)"))
               .toInt()
           > 0;
}

// If a product's batch L1 sums to 30 over all the books and to 5 in the movements dated after
// `agora`, its inventory row gets 25. A result of zero or less writes nothing, and any existing
// row for that batch is deleted.
int recriaDoEstoque(Database &db, const QDateTime &agora, const QString &pastaSistema, const ProgressCallback &progresso)
{
    // Every movement of the books, the inventory rows included; then, once the movements up to now
    // are deleted, what remains (movements dated later). The difference is exactly what the deletion
    // takes away, signed as the ledger signs it.
    ledger::Range tudo;
    tudo.active = true;
    tudo.inventoryMonth = 0;
    ledger::Range semInventario = tudo;
    semInventario.inventoryMonth = -1;

    {
        const ledger::Sql linhas = ledger::movementLines(tudo);
        // The SQL of the full range is written to estoque_atual.sql before the transaction starts.
        RastroSql::gravaEm(pastaSistema, QStringLiteral("estoque_atual.sql"), linhas.text, linhas.params);
    }

    Transaction tx(db);
    QStringList ordem;
    const Saldos antes = somaLinhas(db, tudo, &ordem);
    ExcluiMovimentacoesAnteriores(true, agora);
    const Saldos depois = somaLinhas(db, semInventario);

    // Every row is marked 'E', each written row is set to 'S', and the rows still 'E' are deleted
    // at the end.
    db.exec(QStringLiteral("UPDATE INVENTARIO SET SIT_IMPORTADO = 'E'"));
    int escritos = 0;
    int posicao = 0;
    for (const QString &k : ordem) {
        ++posicao;
        const int sep = int(k.indexOf(u'\x1f'));
        const auto chave = qMakePair(k.left(sep).toInt(), k.mid(sep + 1));
        // The key always exists in `antes`, since `ordem` comes from the same query;
        // `depois.value` gives a quantity of 0 for a batch with no later movement.
        const Saldo &s = antes[chave];
        const qint64 qtd = s.quantidade - depois.value(chave).quantidade;
        if (qtd > 0) {
            // The existing row is found by SQL equality with the batch spelling the ledger group
            // returned.
            const QVariant seq = db.scalar(
                QStringLiteral("SELECT SEQ_INVENTARIO FROM INVENTARIO WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ?"),
                {s.produto, s.lote});
            if (seq.isNull())
                db.exec(QStringLiteral("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO, DAT_INCLUSAO, "
                                       "SIT_IMPORTADO) VALUES (?, ?, ?, ?, 'S')"),
                        {s.produto, s.lote, qtd, agora});
            else
                db.exec(QStringLiteral("UPDATE INVENTARIO SET QTD_PRODUTO = ?, DAT_INCLUSAO = ?, SIT_IMPORTADO = 'S' "
                                       "WHERE SEQ_INVENTARIO = ?"),
                        {qtd, agora, seq});
            ++escritos;
        }
        // Progress counts every key, including those skipped with nothing to write.
        if (progresso)
            progresso(MsgGerando, posicao, int(ordem.size()));
    }
    db.exec(QStringLiteral("DELETE FROM INVENTARIO WHERE SIT_IMPORTADO = 'E'"));
    tx.commit();
    return escritos;
}

UltimaTransmissao ultimaTransmissao(Database &db)
{
    // The latest row by DAT_TRANSMISSAO; with none, `existe` stays false.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DES_RESULTADO_TRANSMISSAO, SIT_ACEITO, DES_ERROS FROM TRANSMISSAO "
                                         "WHERE TIP_TRANSMISSAO = ? ORDER BY DAT_TRANSMISSAO DESC LIMIT 1"),
                          {EstadoTransmissao::TipoInventario});
    UltimaTransmissao t;
    if (q.next()) {
        t.existe = true;
        t.resultado = q.value(0).toString();
        t.sitAceito = q.value(1).toString();
        t.erros = q.value(2).toString();
    }
    return t;
}

QVector<LinhaSituacao> situacao(const UltimaTransmissao &t)
{
    const QString verde = QStringLiteral("green"), vermelho = QStringLiteral("red");
    // The first two lines are present in every case. An accepted transmission adds "Já enviado", a
    // blank line and "Foi aceito!". One not accepted adds red lines, plus the trimmed errors when
    // there are any. An empty colour means the default one.
    QVector<LinhaSituacao> l{{QStringLiteral("Situação do Inventário:"), {}}, {QStringLiteral("Confirmado!"), verde}};
    if (!t.existe)
        return l;
    if (t.resultado.isEmpty()) {
        l << LinhaSituacao{QStringLiteral("Ainda não foi enviado para Anvisa!"), vermelho};
        return l;
    }
    l << LinhaSituacao{QStringLiteral("Já enviado para Anvisa!"), {}};
    if (t.sitAceito != u"S") {
        l << LinhaSituacao{{}, vermelho} << LinhaSituacao{QStringLiteral("Ainda NÃO foi aceito"), vermelho}
          << LinhaSituacao{{}, vermelho};
        if (!t.erros.trimmed().isEmpty())
            l << LinhaSituacao{QStringLiteral("Problema:"), vermelho} << LinhaSituacao{t.erros.trimmed(), vermelho};
    } else {
        l << LinhaSituacao{{}, verde} << LinhaSituacao{QStringLiteral("Foi aceito!"), verde};
    }
    return l;
}

} // namespace Inventario
