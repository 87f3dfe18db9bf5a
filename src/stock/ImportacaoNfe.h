#pragma once

#include "frame/CadastroModelo.h"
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
inline const QString MsgDataAposTransmissao =
    QStringLiteral("Data da transação da NFe deve ser maior que a da última transmissão. ");
inline const QString MsgDataTransacaoInvalida = QStringLiteral("Data de transação está inválida");
inline const QString MsgDataFutura = QStringLiteral("Data de recebimento deve ser MENOR ou IGUAL a data Atual");
inline const QString MsgDataInvalida = QStringLiteral("Data da transação está inválida");
inline const QString MsgInformarOperacao = QStringLiteral("Necessário informar o tipo da operação!");
inline const QString MsgNfeInvalida = QStringLiteral("NFe Inválida.");
inline const QString MsgSucessoMovido = QStringLiteral(
    "Nota Fiscal importada com SUCESSO!\n\r\n\rO arquivo XML foi movido para a pasta processadas/");
inline const QString MsgSucesso = QStringLiteral("Nota Fiscal importada com SUCESSO!");
inline const QString MsgSemDocumento = QStringLiteral(" da Nota Fiscal não tem CNPJ nem CPF.");
inline const QString MsgLoteSemQuantidade = QStringLiteral("Qtde. 0");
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
    QString erro;              // the refusal's message; empty when accepted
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

struct Linha
{
    QString codProduto;        // the digits of cProd as an integer; empty when they do not convert
    QString numLote;           // the batch booked: the user may correct the invoice's
    QString loteNfe;           // nLote as the invoice gave it (the earlier import's items are found by it)
    QString codBarra;
    QString numFatura;
    QString desProduto;
    int seqProduto = 0;
    QString unidade;
    double quantidadeLida = 0; // qLote added up
    QDate validade;            // the expiry booked: the user may correct the invoice's
    QString validadeTexto;     // dVal as read (the aggregation and the earlier import's items compare it)
    QString situacao;
    QString registroMs;

    int quantidade() const;    // rounded to a whole number
    bool importavel() const { return situacao == SitSim && !codBarra.isEmpty() && quantidade() > 0; }
};
// "Situação": "s/ cadastro", "Importado", "Não Importado" (and the zero-quantity notice).
QString situacaoTexto(const Linha &l);

// A registered medicine found by bar code.
struct Medicamento
{
    int seq = 0;               // 0: none
    QString classe;            // TIP_CLASSE_TERAPEUTICA
};

struct Leitura
{
    QVector<Linha> linhas;
    int naoCadastrados = 0;
    int jaImportados = 0;
};

// The screen rows of an invoice: one per batch, batches of the same key added up.
// `medicamento` finds a medicine by bar code; `importado` tells whether a row is already an item
// of the earlier import (nullptr: none); a distributor drops antimicrobials.
Leitura montaLinhas(const Nota &nota, const std::function<Medicamento(const QString &)> &medicamento,
                    const std::function<bool(const Linha &)> &importado, bool distribuidor);

// ---- Database --------------------------------------------------------------------------------------

struct NotaExistente
{
    qint64 seq = 0;            // 0: not imported before
    QString codigo;
    QDate datOperacao;
    QDate datNf;
};

Medicamento medicamentoPorCodigo(Database &db, const QString &codBarra);
int pessoaExistente(Database &db, const QString &categoria, const QString &documento);
NotaExistente notaExistente(Database &db, const QString &chave);
// Whether the other party can be registered as read (its municipality code is a number or absent).
bool podeCadastrarParte(const Parte &p);
// The rows read with the database: medicines by bar code and the earlier import's items.
Leitura leLinhas(Database &db, const Nota &nota, qint64 notaAnterior, bool distribuidor);

// The checks of "Importar" before anything is written; an empty text when they pass. `dataLivro`
// is the date the ledger books the items on (the earlier note's own date on a re-import).
QString verificaData(const QDate &dataMovimentacao, const QDate &dataLivro, const CadastroModelo::DatasReferencia &datas,
                     const QDate &hoje, const QString &codigo);

struct Importacao
{
    Nota nota;
    Classificacao classificacao;
    QString codigo;            // the final code (SPD or SPV chosen)
    QDate dataMovimentacao;
    QVector<Linha> linhas;
};

struct ResultadoImportacao
{
    qint64 seqNota = 0;
    int itensGravados = 0;
};

// The date the ledger books the note on: its kind's column, taken from the earlier note when there is one.
QDate dataDoLivro(const Importacao &imp, const NotaExistente &anterior);

// Writes the other party when missing, the header (new or found), the missing items and the
// units, and books them, in one StockUnitOfWork: InsufficientStock or DbError leave nothing written.
ResultadoImportacao importa(Database &db, const Importacao &imp);

// The ledger's "Estoque Insuficiente!" text of a refused import, naming each medicine and batch short.
QString MsgEstoqueNfe(const InsufficientStock &e, const QVector<Linha> &linhas);

// Moves the imported file into the "processadas" folder of its invoice folder, replacing a file of
// that name; the text to show.
QString moveParaProcessadas(const QString &arquivo, const QString &pastaNfe);

} // namespace nfe
