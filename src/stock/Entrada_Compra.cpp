/*
 * Holds the data and checks shared by the purchase and transfer entry windows. Compra and
 * Transferencia each return one static TipoEntrada describing a kind of entry: its operation code,
 * form, search view and order, emitter type, flags, messages and item columns. The other functions
 * are the queries and messages those windows call. They cover duplicate-note and batch look-ups,
 * item checks, and counts of movements affected by renaming a batch. They also build the text
 * shown when deleting an entry would leave stock short. Several queries are passed to RastroSql
 * before they run.
 */
#include "stock/Entrada_Compra.h"
#include "frame/RastroSql.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"

#include <QFile>
#include <QSqlQuery>

namespace entrada {

namespace {

const QString MascaraCnpjLista = QStringLiteral("99.999.999/9999-99;0; ");

// The two kinds differ here only in the order of the first two columns: with numeroPrimeiro, the
// note number comes before its date.
QVector<Coluna> colunasPesquisa(bool numeroPrimeiro)
{
    const Coluna data{QStringLiteral("DAT_NF"), QStringLiteral("Data NF"), 80};
    const Coluna numero{QStringLiteral("NUM_NF"), QStringLiteral("Nº NF"), 80};
    QVector<Coluna> c = numeroPrimeiro ? QVector<Coluna>{numero, data} : QVector<Coluna>{data, numero};
    c << Coluna{QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CNPJ"), 130}
      << Coluna{QStringLiteral("NOM_PESSOA"), QStringLiteral("Emissor"), 300}
      << Coluna{QStringLiteral("DES_TIPO_OPERACAO_NF"), QStringLiteral("Operação"), 160}
      << Coluna{QStringLiteral("ID_NFE"), QStringLiteral("NFe"), 300};
    return c;
}

const Coluna ColMedicamento{QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 300};
const Coluna ColQtd{QStringLiteral("QTD_PRODUTO"), QStringLiteral("Qtd"), 50};
const Coluna ColUnidade{QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Unidade"), 90};
const Coluna ColLote{QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("Nº Lote"), 100};
const Coluna ColRegistro{QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Reg MS"), 110};
const Coluna ColValidade{QStringLiteral("DAT_VALIDADE"), QStringLiteral("Validade"), 80};

} // namespace

// Built on the first call and shared afterwards. The values are positional and follow
// TipoEntrada's member order, so a member added there shifts every value here.
const TipoEntrada &Compra()
{
    static const TipoEntrada tipo{
        QStringLiteral("EPC"),
        QStringLiteral("fCad_Entrada_Compra"),
        QStringLiteral("Entrada por Compra"),
        QStringLiteral("VW_ENTRADA_COMPRA"),
        QStringLiteral("DAT_NF DESC, NUM_NF"),
        colunasPesquisa(false),
        QStringLiteral("Compras dos últimos"),
        QStringLiteral("FOR"),
        QStringLiteral("Consulta Fornecedor"),
        QStringLiteral("Emitente da Nota Fiscal"),
        true,
        false,
        QStringLiteral("Selecione o emitente da nota fiscal!"),
        true,
        true,
        QStringLiteral("Data Vencimento"),
        {ColMedicamento, ColQtd, ColUnidade, ColLote, ColRegistro,
         Coluna{QStringLiteral("COD_BARRA"), QStringLiteral("Cód. Barra"), 110}, ColValidade},
        QStringLiteral("Não é possível excluir esta compra, pois, o(s) seguinte(s) produto(s) ficariam sem "
                       "estoque:\n\r\n\r"),
    };
    return tipo;
}

const TipoEntrada &Transferencia()
{
    // Same layout as Compra's; the search order is left empty here.
    static const TipoEntrada tipo{
        QStringLiteral("EPT"),
        QStringLiteral("fCad_Entrada_Transferencia"),
        QStringLiteral("Entradas por Transferência"),
        QStringLiteral("VW_ENTRADA_TRANSFERENCIA"),
        QString(),
        colunasPesquisa(true),
        QStringLiteral("Transferências dos últimos"),
        QStringLiteral("FIL"),
        QStringLiteral("Consulta Filial"),
        QStringLiteral("Filial Emitente da Nota Fiscal"),
        false,
        true,
        QStringLiteral("Informe a Filial!"),
        false,
        false,
        QStringLiteral("Data Validade"),
        {ColMedicamento, ColQtd, ColLote, ColRegistro, ColUnidade,
         Coluna{QStringLiteral("DES_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 130}, ColValidade},
        QStringLiteral("Não é possível excluir esta transferência, pois, o(s) seguinte(s) medicamento(s) ficariam "
                       "sem estoque:\n\r\n\r"),
    };
    return tipo;
}

QString MsgNotaDuplicada(const QString &numero)
{
    // Lines are joined with "\n\r", in that order, as in the other messages of this file.
    return QStringLiteral("Nota fiscal de nº ") + numero + QStringLiteral(" já existe no banco de dados!")
           + QStringLiteral("\n\r") + QStringLiteral("\n\r") + QStringLiteral("Deseja gravá-la assim mesmo ?");
}

QString MsgLoteConhecido(const QString &lote)
{
    return QStringLiteral("Atenção, o lote informado ") + lote + QStringLiteral(" já existe no seu estoque!")
           + QStringLiteral("\n\r") + QStringLiteral("Certifique-se de não estar repetindo o cadastramento.");
}

QString NumeroNota(const QString &digitado) { return SomenteNumeros(digitado); }

Consulta SqlNotaDuplicada(const QString &codigo, qint64 numPessoa, qint64 seqNota, const QString &numero)
{
    const QString num = numero.trimmed();
    // The number is digits only here; a wildcard in it would still be taken literally.
    QString fim = RemoveZerosEsquerda(num);
    // The backslash is escaped first, so the backslashes added for % and _ aren't doubled.
    fim.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    // SEQ_NOTA_FISCAL <> ? leaves out the note being saved, so it never matches itself.
    return {QStringLiteral("SELECT NUM_NF FROM NOTA_FISCAL WHERE NUM_PESSOA = ? AND COD_TIPO_OPERACAO_NF = ? "
                           "AND SEQ_NOTA_FISCAL <> ? AND (NUM_NF = ? OR NUM_NF LIKE ? ESCAPE '\\') "
                           "ORDER BY SEQ_NOTA_FISCAL"),
            {numPessoa, codigo, seqNota, num, QStringLiteral("%") + fim}};
}

QString NotaDuplicada(Database &db, const QString &codigo, qint64 numPessoa, qint64 seqNota, const QString &numero)
{
    // A blank number is never checked and gives no duplicate.
    if (numero.trimmed().isEmpty())
        return {};
    const Consulta c = SqlNotaDuplicada(codigo, numPessoa, seqNota, numero);
    RastroSql::grava(QStringLiteral("a.sql"), c.sql, c.valores);
    QSqlQuery q = db.exec(c.sql, c.valores);
    // Only the first match in note order is returned; an empty string means no duplicate.
    return q.next() ? q.value(0).toString() : QString();
}

bool RecebimentoAntesDaNota(const TipoEntrada &tipo, const QDate &datNf, const QDate &datOperacao)
{
    // Only kinds with the flag set refuse, and only when both dates are valid: a note dated the
    // 10th and received the 9th is refused, while the same day is allowed.
    return tipo.recusaRecebimentoAntesDaNota && datNf.isValid() && datOperacao.isValid() && datOperacao < datNf;
}

QVector<ChecagemItem> ChecagensItem(const QVariant &quantidade, const QString &lote, const QVariant &unidade)
{
    QVector<ChecagemItem> c;
    const qint64 qtd = quantidade.toLongLong();
    // The quantity is read as an integer, so a null or non-numeric value counts as 0. Several
    // checks can come back for one item: 0 adds Quantidade, and 150 adds only PerguntaQuantidade.
    if (qtd == 0)
        c << ChecagemItem::Quantidade;
    if (qtd > 99)
        c << ChecagemItem::PerguntaQuantidade;
    if (lote.trimmed().isEmpty())
        c << ChecagemItem::Lote;
    // A null unit, or one that isn't above zero, adds Unidade.
    if (unidade.isNull() || unidade.toLongLong() <= 0)
        c << ChecagemItem::Unidade;
    return c;
}

// Batches are compared by their ledger::batchKey, not as typed text.
bool MesmoLote(const QString &a, const QString &b) { return ledger::batchKey(a) == ledger::batchKey(b); }

int ContaItensDoLote(Database &db, int produto, const QString &lote, qint64 seqNota)
{
    QString sql = QStringLiteral("SELECT count(*) FROM NOTA_FISCAL_ITEM WHERE NUM_LOTE_PRODUTO = ? AND SEQ_PRODUTO = ?");
    QVariantList valores{lote, produto};
    // With seqNota above 0, only that note's items are counted; otherwise items of every note are.
    // The batch is matched exactly as stored.
    if (seqNota > 0) {
        sql += QStringLiteral(" AND SEQ_NOTA_FISCAL = ?");
        valores << seqNota;
    }
    return db.scalar(sql, valores).toInt();
}

QDate FimUltimoPeriodoEnviado(Database &db)
{
    // A period counts as sent once its row has a result or errors. The latest end date among those
    // rows is the limit, and it is an invalid date when there are none.
    return db.scalar(QStringLiteral("SELECT MAX(DAT_FIM_PERIODO) FROM TRANSMISSAO "
                                    "WHERE (DES_RESULTADO_TRANSMISSAO IS NOT NULL OR DES_ERROS IS NOT NULL)"))
        .toDate();
}

ContagemTrocaLote ContaTrocaLote(Database &db, int produto, const QString &loteAntes)
{
    const QDate fim = FimUltimoPeriodoEnviado(db);
    // Without a period sent, every movement lies after it.
    const QString limite = fim.isValid() ? fim.toString(Qt::ISODate) : QStringLiteral("0000-00-00");
    // A note is in the file of the period holding its ledger date, the date its period checks judge.
    const QString julgada = ledger::noteDateExpression(QStringLiteral("x"));
    auto conta = [&](const QString &arquivo, bool transmitidas) {
        // The same query serves both counts: NOT is inserted only for the untransmitted one. This
        // splits the product's items in that batch at the limit date, by their note's ledger date.
        const Consulta c{QStringLiteral("SELECT count(*) FROM NOTA_FISCAL_ITEM nfi WHERE nfi.SEQ_PRODUTO = ? "
                                        "AND nfi.NUM_LOTE_PRODUTO = ? AND nfi.SEQ_NOTA_FISCAL %1 IN ("
                                        "SELECT x.SEQ_NOTA_FISCAL FROM NOTA_FISCAL x "
                                        "WHERE x.SEQ_NOTA_FISCAL = nfi.SEQ_NOTA_FISCAL AND %2 <= ?)")
                             .arg(transmitidas ? QString() : QStringLiteral("NOT"), julgada),
                         {produto, loteAntes, limite}};
        RastroSql::grava(arquivo, c.sql, c.valores);
        return db.scalar(c.sql, c.valores).toInt();
    };
    ContagemTrocaLote r;
    r.naoTransmitidas = conta(QStringLiteral("a1.sql"), false);
    r.transmitidas = conta(QStringLiteral("a2.sql"), true);
    return r;
}

QString MensagemTrocaLote(const QString &loteAntes, const QString &loteDepois, const ContagemTrocaLote &contagem)
{
    // With no affected movement in either group, no message is shown.
    if (contagem.transmitidas + contagem.naoTransmitidas <= 0)
        return {};
    const QString nl = QStringLiteral("\n\r");
    QString m = QStringLiteral("Atenção,\n\rvocê alterou o lote ") + loteAntes + QStringLiteral(" foi para ") + loteDepois
                + QStringLiteral(":") + nl;
    if (contagem.transmitidas > 0)
        m += nl + QStringLiteral("- existe(m) ") + QString::number(contagem.transmitidas)
             + QStringLiteral(" movimentação(ões) JÁ transmitidas para a Anvisa com o lote anterior. Isto poderá gerar "
                              "inconsistência caso o lote ")
             + loteAntes + QStringLiteral(" fique com estoque negativo.") + nl;
    if (contagem.naoTransmitidas > 0)
        m += nl + QStringLiteral("- existe(m) ") + QString::number(contagem.naoTransmitidas)
             + QStringLiteral(" movimentação(ões) NÃO transmitidas para a Anvisa com o lote ") + loteAntes
             + QStringLiteral(".") + nl;
    m += nl + QStringLiteral("Para fazer os ajustes necessários, emita o relatório Extrato Medicamento do lote ")
         + loteAntes + QStringLiteral(" ou Balancete por Lote para verificar se o estoque ficou negativo ou") + nl
         + QStringLiteral("identificar as movimentações que precisam ser alteradas para o lote ") + loteDepois
         + QStringLiteral(".");
    return m;
}

QString MensagemExclusaoRecusada(const TipoEntrada &tipo, const QVector<InsufficientStock::Shortfall> &faltas,
                                 const std::function<QString(int produto)> &nome)
{
    QStringList linhas;
    QStringList vistos;
    for (const InsufficientStock::Shortfall &f : faltas) {
        // One line per batch, however many months of it fall short.
        const QString chave = QString::number(f.product) + u'|' + ledger::batchKey(f.batch);
        if (vistos.contains(chave))
            continue;
        vistos << chave;
        linhas << QString::number(linhas.size() + 1) + QStringLiteral(") ") + nome(f.product) + QStringLiteral(" Lote:")
                      + f.batch;
    }
    // The kind's refusal text already ends with blank lines, so the numbered list follows it
    // directly.
    return tipo.msgExclusaoRecusada + linhas.join(QStringLiteral("\n\r"));
}

Emitente LeEmitente(Database &db, qint64 numPessoa)
{
    // A number that isn't above zero, or isn't found, gives an empty Emitente.
    if (numPessoa <= 0)
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ FROM PESSOA WHERE NUM_PESSOA = ?"),
                          {numPessoa});
    if (!q.next())
        return {};
    // The CPF/CNPJ is formatted for display and comes first, then the name.
    return {FormataCPFCNPJ(q.value(2).toString()), q.value(1).toString()};
}

QString NomeProduto(Database &db, int seqProduto)
{
    if (seqProduto <= 0)
        return QStringLiteral("???");
    QSqlQuery q = db.exec(QStringLiteral("SELECT DES_PRODUTO, DES_APRESENTACAO FROM PRODUTO WHERE SEQ_PRODUTO = ?"),
                          {seqProduto});
    if (!q.next())
        return QStringLiteral("???");
    // The name and presentation are joined with one space.
    return q.value(0).toString() + u' ' + q.value(1).toString();
}

} // namespace entrada
