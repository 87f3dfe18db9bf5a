#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;
class Dataset;
namespace movement {
struct Kind;
}

// The rules of the register base window that need no window: the search conditions built from the
// criteria controls, the search text and its ordering, the date window, the movement date rules,
// and the transmission-period look-up.
namespace CadastroModelo {

// ---- Search ---------------------------------------------------------------------------------------

// One criteria control: its name (a two-letter operator prefix and the column, "lkNOM_PESSOA") and
// the value it holds as the user sees it (dates dd/mm/yyyy, "30" for "30 dias").
struct Criterio
{
    QString nome;
    QString valor;
};

// A WHERE condition with "?" marks and the values bound to them, in order.
struct Condicao
{
    QString sql;
    QVariantList valores;
};

// The condition of a search: `filtro` (a fixed condition of the window, trusted SQL) and then one
// condition per criteria control with a value, joined by " and ". Values are always bound, never
// written into the text. A control whose prefix is unknown, or whose value is empty or starts with
// a blank, adds nothing. A value that cannot be read as the column's kind (a date, a number) raises
// Error naming it.
Condicao MontaCondicao(const QString &filtro, const QList<Criterio> &criterios, const QDate &hoje);

// The search text. `lista` is a table or view, or "-" to keep `sqlProjetado` (whose WHERE and
// ORDER BY parts are replaced). `ordem` empty keeps the designed ORDER BY.
QString MontaSqlPesquisa(const QString &lista, const QString &sqlProjetado, const QString &condicao,
                         const QString &ordem);

// The order after a click on the title of column `campo`: a click sorts by it (ascending; a second
// click descending, a third ascending again); with Ctrl the column is added to the order or toggled
// where it stands.
QString OrdemAposClique(const QString &ordem, const QString &campo, bool ctrl);
// How a column stands in an order: 0 not in it, 1 ascending, 2 descending.
int SentidoNaOrdem(const QString &ordem, const QString &campo);

// ---- Save rules -----------------------------------------------------------------------------------

// Dates of registers lie from 01/01/2000 to 31/12 of the year after `hoje`.
QDate LimiteInferiorDatas();
QDate LimiteSuperiorDatas(const QDate &hoje);
QString MensagemIntervaloDatas(const QDate &hoje);
// The first date field (other than DAT_VALIDADE) of the record outside the window; empty when all
// are inside.
QString CampoDataForaDoIntervalo(const Dataset &registro, const QDate &hoje);

// The establishment's dates the rules compare with; a null date means there is none.
struct DatasReferencia
{
    QDate inventario;
    QDate ultimaTransmissao;
    QDate ultimaTransmissaoAceita;
};

struct ResultadoRegras
{
    QStringList mensagens;     // shown in order, each in its own information box
    bool falhou = false;       // a rule failed (ErroValidacao)
    bool parar = false;        // the save stops here (a rule failed outside administrator mode)
    QString colunaData;        // the movement's date column for the period look-up; empty: none
    QDate data;                // its value
};

// The movement date rules of a save, for movement kind `codigo` (frame/TiposMovimento.h says which
// rules and which date column) and the record's columns. Losses are recognised by a
// DAT_PERDA_PRODUTO column.
ResultadoRegras RegrasDatasMovimento(const QString &codigo, const Dataset &registro,
                                     const DatasReferencia &datas, const QDate &hoje, bool administrador);
// The same for a kind that is not the plain kind of its code (a distributor's sale); null: no rules.
ResultadoRegras RegrasDatasMovimento(const movement::Kind *tipo, const Dataset &registro,
                                     const DatasReferencia &datas, const QDate &hoje, bool administrador);
// The same rules on dates given directly, for movement kind `codigo` ("SPP" a loss, whose
// `dataPerda` is its DAT_PERDA_PRODUTO): `data` is the value of the kind's date column, and
// `ultimoDia` the latest date a movement may carry (the windows accept tomorrow; data that come
// from outside the program, today at most). A kind without rules gives an empty result.
ResultadoRegras RegrasDatas(const QString &codigo, const QDate &data, const QDate &dataPerda,
                            const DatasReferencia &datas, const QDate &ultimoDia, bool administrador);
ResultadoRegras RegrasDatas(const movement::Kind *tipo, const QDate &data, const QDate &dataPerda,
                            const DatasReferencia &datas, const QDate &ultimoDia, bool administrador);

// A transmission period (a row of TRANSMISSAO) holding a date.
struct Periodo
{
    QDate inicio;
    QDate fim;
    QString desErros;
    QDate recebimento;
    QString sitAceito;
};
// The first period holding `data`; nullopt when none. Raises DbError.
std::optional<Periodo> PeriodoDaData(Database &db, const QDate &data);

// What a period says about saving a movement dated `data`.
struct AvaliacaoPeriodo
{
    enum class Acao { Nada, Perguntar, Recusar } acao = Acao::Nada;
    QString mensagem;
};
AvaliacaoPeriodo AvaliaPeriodo(const std::optional<Periodo> &periodo, const QDate &data);

// The date that tells whether a movement record was transmitted, the one its movement counts on (the
// kind's column in frame/TiposMovimento.h; DAT_NF for a code it does not hold): a transfer exit or a
// distributor's sale with no exit date (null or empty) or kept on its invoice date is judged by that
// date, as the ledger dates the saved note. Null when the record has no such column or no date.
QDate DataDoRegistro(const QString &codigo, const Dataset &registro);
QDate DataDoRegistro(const movement::Kind *tipo, const Dataset &registro);
// A record of this kind may still be edited inside a period ANVISA accepted (validity dates only).
bool PodeAlterarTransmitido(const QString &codigo);
// Why a record dated `data`, on or before `aceitaAte` (the end of the last period ANVISA accepted),
// is closed although it was never transmitted: a date not after the inventory `inventario` lies in
// what the inventory closed (MsgDataAteInventario); a date that no accepted period of movements holds
// lies in a closed period (MsgDataEmPeriodoFechado). Empty when an accepted period of movements holds
// the date: the record was transmitted and accepted. Raises DbError.
QString MotivoDataFechada(Database &db, const QDate &data, const QDate &inventario, const QDate &aceitaAte);
// The notice for a record already transmitted and accepted, or closed for `motivo` when one is given
// (MotivoDataFechada).
QString TextoRegistroTransmitido(const QString &codigo, const QString &motivo = {});
inline const QString MsgDataAteInventario =
    QStringLiteral("A data do registro, %1, não é posterior à data do inventário, %2: o período até o inventário "
                   "está fechado.");
inline const QString MsgDataEmPeriodoFechado =
    QStringLiteral("A data do registro, %1, está num período fechado: a Anvisa já aceitou a transmissão até %2.");

// ---- Messages -------------------------------------------------------------------------------------

inline const QString MsgInventarioNaoConfirmado =
    QStringLiteral("Para realizar este cadastro, é necessário que o inventário esteja confirmado!");
inline const QString MsgEmailInvalido = QStringLiteral("E-mail Inválido!");
inline const QString MsgAdministradorGravar = QStringLiteral(
    "Administrador,<br>foram encontrados erros de validação, deseja gravar assim mesmo?");
inline const QString MsgDadosGravados = QStringLiteral("Dados Gravados com Sucesso!!");
// Asked when a register closes while a record is being inserted or edited.
inline const QString MsgDescartaAlteracoes =
    QStringLiteral("Os dados digitados ainda não foram gravados.\nDeseja descartá-los e fechar esta tela?");
// Asked instead when that register is one the start-up cannot go on without.
inline const QString MsgDescartaEncerraPrograma =
    QStringLiteral("Os dados digitados ainda não foram gravados.\nDeseja descartá-los e encerrar o programa?\n"
                   "No próximo início, o programa volta a este cadastro.");
// Asked when Esc would cancel a record holding typed data.
inline const QString MsgDescartaDigitacao =
    QStringLiteral("Os dados digitados ainda não foram gravados.\nDeseja descartá-los?");
inline const QString MsgJaCadastrado = QStringLiteral("Já cadastrado!!");
inline const QString MsgJaTransmitido =
    QStringLiteral("Já transmitido, apenas a data de validade do(s) medicamento(s) pode ser alterada!");
inline const QString MsgConfirmaExclusao = QStringLiteral("Confirma Exclusão do Registro ?");
inline const QString MsgTemCerteza = QStringLiteral("Tem Certeza ?");
inline const QString MsgConfirmaRestauracao = QStringLiteral("Confirma Restauração do Registro ?");
inline const QString MsgNenhumRegistro = QStringLiteral("Nenhum Registro Encontrado.");
inline const QString MsgCadastrarEstabelecimento = QStringLiteral("Necessário cadastrar o estabelecimento!");
inline const QString CaptionInformacao = QStringLiteral("Informação");
inline const QString CaptionAtencao = QStringLiteral("Atenção");

} // namespace CadastroModelo
