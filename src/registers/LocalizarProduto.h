#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>

// The statements and rules of the product pickers, without a window: the product-and-batch list of
// the exit windows and reports (one row per medicine and batch with the batch's current balance),
// the entry picker's list (one row per medicine with the sum of its batches), which row may be
// chosen, where a typed name, registration, batch or bar code positions the list, and the chosen
// row as a plain record. Every typed text reaches SQL bound.

inline const QString DicaProcuraQualquerPosicao =
    QStringLiteral("Dica: Informe o nome ou parte do nome do produto e tecle <Enter> para pesquisar.");
inline const QString TituloLocalizarProduto = QStringLiteral("Consultar Medicamento");

// A statement and the values bound to its "?" marks, in order.
struct SqlComValores
{
    QString sql;
    QVariantList valores;
};

// What the caller and the window's boxes ask of the product-and-batch list.
struct FiltroLocalizarProduto
{
    QString sentido = QStringLiteral("E");      // "E" every product; "S" only batches with ledger rows
    QString tipoMovimento;                      // "SPV" and "SPP" change the list
    QString tipoReceituario;                    // "5": antimicrobial prescription
    bool distribuidor = false;
    bool qualquerPosicao = false;               // the substring search box
    QString texto;                              // the name box (used only with the substring search)
    bool mostrarSemEstoque = false;
    bool comValidade = false;                   // join the batches' expiry dates (CALC_DAT_VALIDADE)
};

// The product-and-batch list (columns SEQ_PRODUTO, NUM_LOTE, TIP_CLASSE_TERAPEUTICA, ESTOQUE,
// DES_PRODUTO, DES_APRESENTACAO, PRODUTO_APRESENTACAO, NUM_REG_MIN_SAUDE, COD_DCB, SIT_ANVISA,
// COD_UNIDADE_MEDIDA, COD_BARRA, SIT_USO_PROLONGADO, NUM_PESSOA_LABORATORIO, NOM_PESSOA_LABORATORIO,
// CALC_DAT_VALIDADE), ordered by name, presentation and batch. The expiry date of a batch is the
// earliest non-empty DAT_VALIDADE of its inventory row and of its items in purchase and transfer
// entries, joined in the same statement (null while `comValidade` is off).
SqlComValores SqlLocalizarProduto(const FiltroLocalizarProduto &filtro);
// The entry picker's list: every product with a name (cancelled ones too) with the sum of its
// batches' balances, ordered by name and presentation.
SqlComValores SqlLocalizarProdutoEntrada(bool qualquerPosicao, const QString &texto);

// Whether the list is chosen for a prescription: a sale ("SPV") that names its prescription type. A
// distributor's sale is an "SPV" without one: no prescription narrows its list or speaks in its texts.
inline bool ComReceita(const QString &tipoMovimento, const QString &tipoReceituario)
{
    return tipoMovimento == u"SPV" && !tipoReceituario.isEmpty();
}

// The explanation panel of a sale, and the message of an empty list (of a prescription's type, or,
// without a prescription type, MsgNenhumMedicamento).
QString ExplicacaoLocalizarProduto(const QString &tipoReceituario, const QString &desTipoReceituario);
QString MensagemListaProdutoVazia(const QString &tipoReceituario);
inline const QString MsgNenhumMedicamento = QStringLiteral("Nenhum medicamento encontrado.");

// Whether a row with the balance `estoque` may be chosen: always with "E", else only with stock.
bool PodeEscolherProduto(const QString &sentido, const QVariant &estoque);

// A balance of 0 or less (or none) is drawn in red.
bool SemEstoque(const QVariant &estoque);
// The colour of an expiry date: red on or before today, blue within 10 days, green later.
enum class CorValidade { Nenhuma, Vencida, Proxima, Valida };
CorValidade CorDaValidade(const QDate &validade, const QDate &hoje);
// "1 - Antimicrobiano" or "2 - Sujeito a controle especial".
QString TextoClasseTerapeutica(const QVariant &classe);

// ---- Positioning --------------------------------------------------------------------------------

// The rows of a loaded list as texts folded the way the database compares them (case and accents
// ignored), built once per opening so that every key searches memory, not the database.
class IndicePrefixo
{
public:
    IndicePrefixo() = default;
    explicit IndicePrefixo(QStringList textos);
    // The first row whose text begins with `prefixo` (folded); -1 when none or the prefix is empty.
    int procura(const QString &prefixo) const;
    int tamanho() const { return int(m_dobrados.size()); }

private:
    QStringList m_dobrados;
};

// The registration typed in the picker's box, as the prefix to look for: its digits formatted as
// an MS registration, cut at the first blank.
QString PrefixoRegistro(const QString &digitado);

// Where a bar code takes the product-and-batch list: `codigos` and `estoques` are the rows' COD_BARRA
// and ESTOQUE. Found: the first row of the code, moved on past rows of the same code whose balance
// is 0 or less; `escolher` when such a row with a balance was reached. `linha` -1: no row has the code.
struct PosicaoCodigoBarra
{
    int linha = -1;
    bool escolher = false;
};
PosicaoCodigoBarra PosicionaCodigoBarra(const QStringList &codigos, const QVariantList &estoques, const QString &codigo,
                                        bool pulaSemEstoque);

// ---- Results ------------------------------------------------------------------------------------

// The chosen row of the product-and-batch picker.
struct ProdutoEscolhido
{
    qint64 SEQ_PRODUTO = 0;
    QString NUM_LOTE;
    QString TIP_CLASSE_TERAPEUTICA;
    QVariant ESTOQUE;
    QString DES_PRODUTO;
    QString DES_APRESENTACAO;
    QString PRODUTO_APRESENTACAO;
    QString NUM_REG_MIN_SAUDE;
    QString COD_DCB;
    QString SIT_ANVISA;
    QVariant COD_UNIDADE_MEDIDA;
    QString COD_BARRA;
    QString SIT_USO_PROLONGADO;
    QVariant NUM_PESSOA_LABORATORIO;
    QString NOM_PESSOA_LABORATORIO;
    QDate CALC_DAT_VALIDADE;
};

// The chosen row of the entry picker.
struct ProdutoEntradaEscolhido
{
    qint64 SEQ_PRODUTO = 0;
    QString COD_BARRA;
    QString NUM_REG_MIN_SAUDE;
    QString PRODUTO_APRESENTACAO;
    QVariant COD_UNIDADE_MEDIDA;
    QString DES_UNIDADE_MEDIDA;
    QString TIP_CLASSE_TERAPEUTICA;
    QVariant QTD_ESTOQUE;
};

// Builds a result from a row read by name (`valor` gives a column's value).
ProdutoEscolhido LeProdutoEscolhido(const std::function<QVariant(const QString &)> &valor);
ProdutoEntradaEscolhido LeProdutoEntradaEscolhido(const std::function<QVariant(const QString &)> &valor);
