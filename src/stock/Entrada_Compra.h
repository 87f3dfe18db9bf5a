#pragma once

#include "stock/StockUnitOfWork.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>

class Database;

// The purchase entry (an invoice received from a supplier, "EPC") and the transfer entry (goods
// received from a branch, "EPT") without a window: what tells the two apart, as data; the checks
// of the header save and of the item save as pure functions; the statements of the duplicate
// invoice, the known-batch notices and the batch-change report; and the texts they show. The
// window (stock/windows/uCad_Entrada_Compra) turns its widgets into calls to these and saves
// through the movement-note controller.
namespace entrada {

// A column of the window's search list or item list.
struct Coluna
{
    QString campo;
    QString titulo;
    int largura = 80;
};

// Everything in which the transfer entry differs from the purchase entry.
struct TipoEntrada
{
    QString codigo;                  // COD_TIPO_OPERACAO_NF of its notes
    QString objeto;                  // the window's object name (its settings section)
    QString titulo;                  // the window's caption
    QString lista;                   // the search list
    QString ordem;                   // its order; empty: the list's own
    QVector<Coluna> colunasPesquisa;
    QString rotuloPeriodo;           // caption of udDAT_NF
    QString categoriaEmitente;       // FOR or FIL
    QString tituloPesquisaEmitente;  // title of the person search
    QString grupoEmitente;           // caption of the issuer group
    bool emitenteAbrePesquisa;       // a double click on the issuer boxes opens the search
    bool focoNumeroAposPesquisa;     // the issuer search hands the focus to the invoice number
    QString msgSemEmitente;          // the save without an issuer
    bool semEmitenteComoErro;        // shown in the error box (else the information box)
    bool recusaRecebimentoAntesDaNota;
    QString rotuloValidade;          // caption of the item's expiry date
    QVector<Coluna> colunasItens;
    QString msgExclusaoRecusada;     // heading of the refused entry deletion
};

const TipoEntrada &Compra();
const TipoEntrada &Transferencia();

// ---- Texts ------------------------------------------------------------------------------------------

inline const QString MsgRecebimentoAntesDaNota =
    QStringLiteral("A data da nota fiscal deve ser MENOR ou IGUAL à data de recebimento");
inline const QString MsgInformeQuantidade = QStringLiteral("Informe a Quantidade!");
inline const QString MsgQuantidadeAlta =
    QStringLiteral("Atenção, você informou uma quantidade maior que 99 unidades.<br><br>Está correta?");
inline const QString BotaoQuantidadeCorreta = QStringLiteral("Sim, está correta!");
inline const QString BotaoQuantidadeCorrigir = QStringLiteral("Não, quero corrigir");
inline const QString MsgInformeLote = QStringLiteral("Informe o Número do Lote!");
inline const QString MsgInformeUnidade = QStringLiteral("Informe a Unidade de Medida!");
inline const QString MsgExclusaoItemNegativa =
    QStringLiteral("Exclusão não permitida. O estoque do produto ficará negativo.");
inline const QString MsgConfirmaExclusaoItem = QStringLiteral("Confirma Exclusão do Item da Nota ?");
inline const QString MsgMedicamentoRepetido =
    QStringLiteral("Atenção, este medicamento já foi cadastrado nesta nota fiscal,\n\r\n\rdeseja inseri-lo novamente ?");

// "Nota fiscal de nº N já existe no banco de dados!" and the question whether to save it anyway.
QString MsgNotaDuplicada(const QString &numero);
// The notice of a batch that other items already carry.
QString MsgLoteConhecido(const QString &lote);

// ---- Header save ------------------------------------------------------------------------------------

// The invoice number as it is saved: its digits ("12-34" -> "1234").
QString NumeroNota(const QString &digitado);

// A statement and the values bound to its "?" marks, in order.
struct Consulta
{
    QString sql;
    QVariantList valores;
};

// Notes of the same issuer and kind, other than `seqNota` (0 for a new one), whose number is the
// typed one or ends with its digits after the leading zeros are dropped (123 finds 000123 and also
// 4123). An empty number looks for nothing (the required-field check speaks for it).
Consulta SqlNotaDuplicada(const QString &codigo, qint64 numPessoa, qint64 seqNota, const QString &numero);
// NUM_NF of the first such note; empty when none. In support mode the statement is first saved to
// "a.sql" in the program folder.
QString NotaDuplicada(Database &db, const QString &codigo, qint64 numPessoa, qint64 seqNota, const QString &numero);

// The purchase refuses a receipt dated before its invoice, in every mode; the transfer takes it.
bool RecebimentoAntesDaNota(const TipoEntrada &tipo, const QDate &datNf, const QDate &datOperacao);

// ---- Items ------------------------------------------------------------------------------------------

// The checks of "Gravar Item" after the required fields, in the order they run: each that applies
// stops the save (`PerguntaQuantidade` only when the user wants to correct).
enum class ChecagemItem { Quantidade, PerguntaQuantidade, Lote, Unidade };
QVector<ChecagemItem> ChecagensItem(const QVariant &quantidade, const QString &lote, const QVariant &unidade);

// Batches compare as the ledger compares them: a change of letter case alone is no change.
bool MesmoLote(const QString &a, const QString &b);

// Items of the product carrying the batch: in any note, or only in `seqNota` when above 0.
int ContaItensDoLote(Database &db, int produto, const QString &lote, qint64 seqNota = 0);

// The batch-change report: the items of the product that still carry the old batch, those whose
// note ANVISA may already hold (dated, per kind, on or before the end of the latest period sent)
// and the others.
struct ContagemTrocaLote
{
    int transmitidas = 0;      // T
    int naoTransmitidas = 0;   // U
};
// The end of the latest period sent to ANVISA (a result or errors recorded); null when none.
QDate FimUltimoPeriodoEnviado(Database &db);
// U is counted first; in support mode its statement is saved to "a1.sql" and T's to "a2.sql".
ContagemTrocaLote ContaTrocaLote(Database &db, int produto, const QString &loteAntes);
// The notice; empty when no other item carries the old batch.
QString MensagemTrocaLote(const QString &loteAntes, const QString &loteDepois, const ContagemTrocaLote &contagem);

// ---- Deletion ---------------------------------------------------------------------------------------

// The refusal of an entry deletion: the kind's heading and one line "N) medicine Lote:batch" per
// batch that would go below zero; `nome` gives the medicine of a product.
QString MensagemExclusaoRecusada(const TipoEntrada &tipo, const QVector<InsufficientStock::Shortfall> &faltas,
                                 const std::function<QString(int produto)> &nome);

// ---- Display fields ---------------------------------------------------------------------------------

struct Emitente
{
    QString cnpj;   // formatted; empty without an issuer
    QString nome;
};
// The issuer of a note (read only when `numPessoa` is above 0).
Emitente LeEmitente(Database &db, qint64 numPessoa);
// "DES_PRODUTO DES_APRESENTACAO" of the product, "???" when the item has none.
QString NomeProduto(Database &db, int seqProduto);

} // namespace entrada
