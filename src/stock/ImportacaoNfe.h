#pragma once

#include "frame/CadastroModelo.h"
#include "stock/ImportGate.h"
#include "stock/LeituraNfe.h"
#include "stock/StockUnitOfWork.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

class Database;

// The NF-e import without a window: what an invoice is to the establishment (the classification),
// the screen rows of its batches, and the writer that turns them into one movement note booked in
// the stock ledger. The window is stock/windows/uImportar_nfe.
namespace nfe {

// ---- Texts ------------------------------------------------------------------------------------------

inline const QString MsgForaDoCnpj = QStringLiteral("Arquivo XML selecionado não é válido para o cnpj ");
inline const QString MsgMesmoCnpj = QStringLiteral("NFe inválida, Emitente e o Destinatário possuem o mesmo CNPJ.");
inline const QString MsgJaImportada = QStringLiteral(
    "A Nota fiscal já foi importada!\n\r\n\rSomente os produtos com a situação NÃO IMPORTADO, serão importados.");
inline const QString MsgNenhumControlado = QStringLiteral("Nenhum produto sujeito ao Controle Especial encontrado!");
inline const QString MsgNenhumProduto = QStringLiteral("Nenhum produto encontrado.");
inline const QString MsgAtencaoLotes = QStringLiteral(
    "ATENÇÃO.\n\rNão esqueça de conferir os lotes da NFe com o do medicamento.\n\rCaso encontre alguma divergência, "
    "basta clicar sobre o lote incorreto, fazer a correção e pressionar <Enter> para salvar.\n\r\n\rPara concluir a "
    "importação, preencha o campo data de recebimento\n\rcom a data correta e clique no botão Importar.");
inline const QString MsgDataTransacaoInvalida = QStringLiteral("Data de transação está inválida");
inline const QString MsgDataFutura = QStringLiteral("Data de recebimento deve ser MENOR ou IGUAL a data Atual");
inline const QString MsgDataInvalida = QStringLiteral("Data da transação está inválida");
inline const QString MsgInformarOperacao = QStringLiteral("Necessário informar o tipo da operação!");
inline const QString MsgNfeInvalida = QStringLiteral("NFe Inválida.");
inline const QString MsgSucesso = QStringLiteral("Nota Fiscal importada com SUCESSO!");
inline const QString MsgArquivoMovido = QStringLiteral("O arquivo XML foi movido para a pasta processadas/");
inline const QString MsgSucessoMovido = MsgSucesso + QStringLiteral("\n\r\n\r") + MsgArquivoMovido;
// An import that added no item (the invoice had been imported whole before).
inline const QString MsgNadaAcrescentado = QStringLiteral(
    "Nenhum produto foi acrescentado: os produtos desta Nota Fiscal que podem ser importados já haviam sido "
    "importados.");
inline const QString MsgSemDocumento = QStringLiteral(" da Nota Fiscal não tem CNPJ nem CPF.");
inline const QString MsgLoteSemQuantidade = QStringLiteral("Qtde. 0");
// %1 dVal as the invoice wrote it: the user types the expiry printed on the box.
inline const QString MsgValidadeInvalida = QStringLiteral("Validade \"%1\" não é uma data");
// A line without GTIN whose product code carries two bar codes in the invoice: which medicine it is
// cannot be told.
inline const QString MsgBarraAmbigua = QStringLiteral("Cód. barras ambíguo");
// A re-import with another operation than the note's. %1 the note's, %2 the one chosen.
inline const QString MsgOperacaoDiferente = QStringLiteral(
    "A Nota Fiscal já foi importada como %1 e não pode ser importada de novo como %2: a operação de uma nota "
    "importada não muda. Para acrescentar os produtos que faltam, importe-a como %1.");
// Rows of one batch whose expiries are not dates are told apart by nothing the writer stores: %1
// the expiry as written.
inline const QString MsgValidadeIrma = QStringLiteral(
    "outro lote igual deste item tem a validade \"%1\", que não é uma data; corrija também essa validade antes de "
    "importar, pois a Nota Fiscal não distingue esses lotes de outra forma.");
// Shown in the message line while the items are read and while they are imported.
inline const QString MsgImportando = QStringLiteral("Importando Nota Fiscal Eletrônica (XML)...");
inline const QString MsgEmissaoInvalida =
    QStringLiteral("A Data Emissão da Nota Fiscal está em branco ou não é uma data válida.");
// The purchase window's rule: the receipt is not before the invoice's issue.
inline const QString MsgRecebimentoAntesEmissao =
    QStringLiteral("A data da nota fiscal deve ser MENOR ou IGUAL à data de recebimento");
inline const QString MsgNadaAImportar = QStringLiteral("Nenhum produto desta Nota Fiscal pode ser importado.");
// The "Data da Movimentação" hint: which date goes to ANVISA for the operation.
inline const QString HintDataMovimentacao =
    QStringLiteral("Data que será utilizada no envio da movimentação para a Anvisa");
inline const QString HintDataEmissao = QStringLiteral(
    "Nesta operação a Data Emissão da Nota Fiscal é a data enviada à Anvisa; esta data fica apenas registrada");
// "Cnpj " digits " não cadastrado. Clique no botão (+) para adicioná-lo"
QString MsgCnpjNaoCadastrado(const QString &documento);
// The long notice of unregistered bar codes found on reading.
QString MsgCodigosNaoCadastrados(int quantidade);

// ---- Classification ---------------------------------------------------------------------------------

struct Classificacao
{
    QString operacao;          // "Entrada por Compra", ...; empty when refused
    QString codigo;            // "EPC", "EPT", "SPT", "SPD" (an exit to another company: SPD or SPV)
    QString categoria;         // the other party's: "FOR" or "FIL"
    bool outroEmitente = true; // the other party is the issuer (entries) or the recipient (exits)
    bool escolheOperacao = false;
    QString erro; // the refusal's message; empty when accepted
};

// What the invoice is for the establishment whose CNPJ is `proprio` (any punctuation).
Classificacao classifica(const Nota &nota, const QString &proprio);
const Parte &outraParte(const Nota &nota, const Classificacao &c);
// 'E' or 'S' for an operation code; empty for any other.
QString tipoMovimento(const QString &codigo);

// ---- Screen rows -------------------------------------------------------------------------------------

inline const QString SitSim = QStringLiteral("SIM");
inline const QString SitNao = QStringLiteral("Não");
inline const QString SitMig = QStringLiteral("Mig");

// The sizes of the columns an item's key is stored in (NOTA_FISCAL_ITEM: COD_ITEM_NFE, COD_BARRA_NFE,
// NUM_LOTE_NFE).
inline constexpr int kTamanhoCodigoNfe = 60;
inline constexpr int kTamanhoBarraNfe = 30;
inline constexpr int kTamanhoLoteNfe = 30;

// An item's key in the form the writer stores it (each text as its column keeps it: control
// characters as blanks, trimmed, cut to the column; the expiry a date or none) and the text it is
// compared by (the batch as the ledger compares batches). The screen rows merge on it, the writer
// stores these values, and the items of an earlier import, read back through the same function, are
// known by it: one form, whatever the invoice wrote.
struct ChaveItem
{
    QString codigo;   // cProd -> COD_ITEM_NFE
    QString codBarra; // the row's bar code -> COD_BARRA_NFE
    QString lote;     // nLote -> NUM_LOTE_NFE
    QDate validade;   // dVal -> DAT_VALIDADE_NFE (null when not a date)
    QString texto;    // what is compared
};
ChaveItem chaveItem(const QString &codigo, const QString &codBarra, const QString &lote, const QString &validade);

struct Linha
{
    QString codProduto; // the digits of cProd as an integer; empty when they do not convert
    QString codigoNfe;  // cProd whole (the item's key)
    QString numLote;    // the batch booked: the user may correct the invoice's
    QString loteNfe;    // nLote as the invoice gave it (the earlier import's items are found by it)
    QString codBarra;   // cEAN; a line without one takes its code's one bar code (see montaLinhas)
    QString numFatura;
    QString desProduto;
    int seqProduto = 0;
    QString unidade;
    qint64 qtd = 0;           // qLote of the batches of the same key added up
    QString recusaQuantidade; // a qLote that is not a whole number, or a sum beyond 999,999
    QDate validade;           // the expiry booked: the user may correct the invoice's
    QString validadeTexto;    // dVal as read (the aggregation and the earlier import's items compare it)
    QString situacao;
    QString registroMs;
    ChaveItem chave;           // computed once, when the row is made
    bool barraAmbigua = false; // no bar code of its own, and its code carries several in the invoice

    int quantidade() const { return int(qtd); }
    bool importavel() const
    {
        return situacao == SitSim && !codBarra.isEmpty() && recusaQuantidade.isEmpty() && qtd > 0 && validade.isValid();
    }
};
// "Situação": "s/ cadastro", MsgBarraAmbigua, "Importado", "Não Importado"; for a row that cannot be
// imported for its quantity, "Qtde. 0" or the quantity's refusal; for its expiry, MsgValidadeInvalida.
QString situacaoTexto(const Linha &l);

// A registered medicine found by bar code.
struct Medicamento
{
    int seq = 0;    // 0: none
    QString classe; // TIP_CLASSE_TERAPEUTICA
};

struct Leitura
{
    QVector<Linha> linhas;
    int naoCadastrados = 0;
    int jaImportados = 0;
};

// The screen rows of an invoice: a row is one medicine's batch. Batches merge, their quantities
// added up, only when they are surely one medicine: on the item's key, which the writer stores
// (ChaveItem). A batch whose expiry is not a date never merges: its row says so and waits for the
// user's expiry. An item without a bar code takes the one bar code the items of its code carry in the
// invoice (a bonus line listed apart), and none when they carry several (MsgBarraAmbigua); two bar
// codes never merge.
// The first batch of a key gives the row's texts, preferring an item with its own bar code. Quantities
// pass the import gate: a text that is not a whole number marks the row with its reason.
// `medicamento` finds a medicine by bar code; `importado` tells whether a row is already an item
// of the earlier import (nullptr: none); a distributor drops antimicrobials.
Leitura montaLinhas(const Nota &nota, const std::function<Medicamento(const QString &)> &medicamento,
                    const std::function<bool(const Linha &)> &importado, bool distribuidor);

// ---- Database --------------------------------------------------------------------------------------

struct NotaExistente
{
    qint64 seq = 0; // 0: not imported before
    QString codigo;
    QDate datOperacao;
    QDate datNf;
    QDate dataLivro; // the date the books count it on (ledger::noteDateExpression)
};

Medicamento medicamentoPorCodigo(Database &db, const QString &codBarra);
int pessoaExistente(Database &db, const QString &categoria, const QString &documento);
NotaExistente notaExistente(Database &db, const QString &chave);
// Whether the other party can be registered as read (its municipality code is a number or absent).
bool podeCadastrarParte(const Parte &p);
// The rows read with the database: medicines by bar code and the earlier import's items.
Leitura leLinhas(Database &db, const Nota &nota, qint64 notaAnterior, bool distribuidor);

struct Importacao
{
    Nota nota;
    Classificacao classificacao;
    QString codigo; // the final code (SPD or SPV chosen)
    QDate dataMovimentacao;
    QVector<Linha> linhas;
};

struct ResultadoImportacao
{
    qint64 seqNota = 0;
    int itensGravados = 0;
    int jaGravados = 0; // importable rows the note held already (imported since the reading)
};

// A re-import keeps the note's operation: a code other than the earlier note's is refused with
// MsgOperacaoDiferente (empty when it is the same or the invoice is new).
QString recusaOperacao(const Importacao &imp, const NotaExistente &anterior);

// The category of the person the note will name: the registered one of the other party's document
// (whatever its category, pessoaExistente), else the classification's, which the import registers.
// The note's kind, and so the date the books give it, follows from it.
QString categoriaDaNota(Database &db, const Importacao &imp);
// The date the ledger books the note on: its kind's column (the kind from the code and `categoria`,
// the named person's), or the earlier note's as the books date it.
QDate dataDoLivro(const Importacao &imp, const NotaExistente &anterior, const QString &categoria);
// Whether the operation, towards a destination of `categoria` ("FOR" a supplier, "FIL" a branch),
// sends the invoice's issue date to ANVISA (the exits booked on DAT_NF; a sale to a supplier is a
// distributor's sale, booked and sent on its exit date).
bool enviaDataEmissao(const QString &codigo, const QString &categoria);
// The hint of "Data da Movimentação" for the operation.
QString hintDataMovimentacao(const QString &codigo, const QString &categoria);

// The import gate's date checks of "Importar", before anything is written (the file named in the
// refusal): the typed date is a date and not after today; the issue date is a date; an entry is not
// received before its issue; the date the ledger books on (dataDoLivro with categoriaDaNota: the
// typed date, the issue date for a sale on prescription, the earlier note's on a re-import) passes
// the movement date rules, and a
// period awaiting validation gives `aviso`. Raises DbError.
importgate::AvaliacaoData verificaDatas(Database &db, const Importacao &imp, const NotaExistente &anterior,
                                        const importgate::Datas &datas, const QString &arquivo);

// The rows left out of an import and why, as a paragraph for the success message; empty when every
// row was imported or had been before.
QString resumoNaoImportados(const QVector<Linha> &linhas);

// The box shown after an import: `movimento` is moveParaProcessadas' text; an import that added no
// item says so instead of the success (the move told after it); the rows left out follow.
QString MsgResultadoImportacao(const ResultadoImportacao &r, const QString &movimento, const QVector<Linha> &linhas);

// Writes the other party when missing, the header (new or found), the missing items and the
// units, and books them, in one StockUnitOfWork: InsufficientStock or DbError leave nothing written.
// Before anything is written the import gate judges the document (the operation of a note imported
// before, its dates, every importable row's batch, a row of the same key still waiting for its
// expiry; texts cut to their columns): ImportacaoRecusada names the file, the row and the rule. An
// invoice with no importable row and none imported before is refused. The items keep their key as
// ChaveItem gives it, and a note found keeps its operation and dates.
ResultadoImportacao importa(Database &db, const Importacao &imp, const QString &arquivo = QStringLiteral("NFe"));

// The ledger's "Estoque Insuficiente!" text of a refused import, naming each medicine and batch short.
QString MsgEstoqueNfe(const InsufficientStock &e, const QVector<Linha> &linhas);

// Moves the imported file into the "processadas" folder of its invoice folder, replacing a file of
// that name; the text to show.
QString moveParaProcessadas(const QString &arquivo, const QString &pastaNfe);

} // namespace nfe
