#pragma once

#include "platform/Progress.h"
#include "stock/ImportGate.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// The inventory the SNGPC books start from: the rules of its items, its confirmation and reopening
// (one unit of work each, with the stock ledger), its rebuild from the current stock and the status
// the inventory window shows. Every routine runs on the database it is given, which must be
// Database::current() where the stock ledger is touched.
namespace Inventario {

inline const QString MsgJaConfirmado = QStringLiteral("Inventário já confirmado!");
inline const QString MsgNenhumMedicamento = QStringLiteral("Nenhum Medicamento Selecionado!");
inline const QString MsgInformeUnidade = QStringLiteral("Informe a Unidade de Medida!");
inline const QString MsgSelecioneMedicamento = QStringLiteral("Selecione um Medicamento!");
inline const QString MsgQuantidade = QStringLiteral("Quantidade deve ser maior que zero!");
inline const QString MsgQuantidadeMaxima = QStringLiteral("Quantidade deve ser de no máximo 999.999!");
inline const QString MsgJaCadastrado = QStringLiteral("Medicamento já cadastrado!!");
inline const QString MsgInformeData = QStringLiteral("Informe a data da confirmação!");
// The inventory date's rule is the import gate's, so that the files and the relay refuse alike.
inline const QString &MsgDataInvalida = importgate::MsgDataInventarioInvalida;
inline const QString &MsgDataFutura = importgate::MsgDataInventarioFutura;
inline const QString MsgDataMinima = QStringLiteral("Data deve ser maior ou igual a 16/04/2013.");
inline const QString PerguntaConfirmar = QStringLiteral("Deseja Confirmar o Inventário ?");
inline const QString PerguntaReabrir = QStringLiteral("Confirma Reabertura do Inventário ?");
inline const QString MsgConfirmado =
    QStringLiteral("Inventário confirmado corretamente!\n\r\n\rClique OK para inicializar o estoque.");
inline const QString MsgReaberto = QStringLiteral("Inventário Foi Reaberto!");
inline const QString MsgSemMovimentacao = QStringLiteral(
    "Não existe movimentação registrada, portanto, o inventário já corresponde ao estoque atual!");
inline const QString PerguntaRecriar = QStringLiteral(
    "Todos os registros do inventário atual serão excluídos e recadastrados a partir do estoque atual dos "
    "produtos.\n\r\n\rTODAS AS MOVIMENTAÇÕES SERÃO EXCLUÍDAS DEFINITIVAMENTE.\n\r\n\rDeseja realmente "
    "prosseguir com esta operação?");
inline const QString MsgRecriado = QStringLiteral("Inventário foi recriado com SUCESSO!");
inline const QString MsgGerando = QStringLiteral("Gerando inventário");
inline const QString MsgMovimentacaoExistente = QStringLiteral("Atenção, já existe movimentação cadastrada!");
inline const QString MsgSemInternet = QStringLiteral("Sem conexão com internet.");
inline const QString MsgTransmissaoAceita = QStringLiteral("Transmissão aceita pela Anvisa não pode ser excluída");
inline const QString PerguntaExcluirTransmissao = QStringLiteral("Confirma a exclusão da transmissão ?");
// The first day ANVISA takes an inventory on.
inline const QDate DataMinima{2013, 4, 16};

// "1" Antimicrobiano, "2" Controle Especial, anything else "---".
QString textoClasse(const QString &tipClasseTerapeutica);

// An item as the save checks it.
struct Item
{
    qint64 seq = 0;          // 0 while new
    int produto = 0;
    QString lote;
    QVariant quantidade;
    int unidade = 0;         // the unit chosen in the window
};

enum class Foco { Nenhum, Unidade, Pesquisa, Quantidade, Produtos };
struct Recusa
{
    QString mensagem;        // empty: accepted
    Foco foco = Foco::Nenhum;
    bool informa = false;    // an information box rather than an error box
};

// Steps 2 to 4 and 7 of an item's save (the required-field check lies with the window). The batch
// is compared trimmed, as it is stored.
Recusa verificaItem(Database &db, const Item &item);

// The counts "Confirmar o Inventário" checks, and its message (empty when both are 0).
struct Pendencias
{
    int semUnidade = 0;
    int semClasse = 0;
};
Pendencias contaPendencias(Database &db);
QString mensagemPendencias(const Pendencias &p);

// The date typed for a confirmation: an empty message and the date when it is a valid date from
// 2000 on and not after today; `focaCampo` when the field holds no digit at all.
struct DataConfirmacao
{
    QString mensagem;
    bool focaCampo = false;
    QDate data;
};
DataConfirmacao verificaData(const QString &texto);

// Confirms the inventory on `data` as one unit of work: the movements and periods dated on or
// before it deleted (when `excluiAnteriores`), the establishment's row and `Estabelecimento` dated,
// every item stamped with the date, and the stock ledger rebuilt. When any step fails nothing is
// kept (the globals are put back too) and the error propagates.
void confirma(Database &db, const QDate &data, bool excluiAnteriores, const ProgressCallback &progresso = {});

// Reopens a confirmed inventory: the date moves to DAT_INVENTARIO_ANTIGA, in the row and the globals.
void reabre(Database &db);

// Notes or losses recorded.
bool existeMovimentacao(Database &db);

// Rebuilds the items from the current stock as one unit of work: per product and batch, the
// inventory plus the movements dated up to `agora` (entries add, exits, returns and losses
// subtract, as the ledger counts them), then those movements and the periods starting by then are
// deleted. Items whose sum is not above 0 go. Answers the number of items written.
int recriaDoEstoque(Database &db, const QDateTime &agora, const QString &pastaSistema,
                    const ProgressCallback &progresso = {});

// The status panel's lines for a confirmed inventory, from the latest inventory transmission (none:
// `temTransmissao` false). Each line carries its colour name ("green", "red" or "" for black).
struct LinhaSituacao
{
    QString texto;
    QString cor;
};
struct UltimaTransmissao
{
    bool existe = false;
    QString resultado;
    QString sitAceito;
    QString erros;
};
QVector<LinhaSituacao> situacao(const UltimaTransmissao &t);
UltimaTransmissao ultimaTransmissao(Database &db);

} // namespace Inventario
