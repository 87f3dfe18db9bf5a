#pragma once

#include "sngpc/EstadoTransmissao.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Database;

// The rules of the transmission window (periods of at most seven days after the inventory date,
// each sent only after the previous one was accepted) without the window: the guards of "Nova",
// the proposed period, the checks of a save, the guards of a deletion, the building of a period's
// file with its inconsistencies, and the window's texts.
namespace Transmissao2 {

// ---- Nova -----------------------------------------------------------------------------------------

struct Ultima
{
    QString resultado;   // DES_RESULTADO_TRANSMISSAO
    QString sitAceito;
    QString tipo;        // TIP_TRANSMISSAO
};

struct ProdutoRegistro
{
    QString produto;     // name and presentation
    QString registro;    // NUM_REG_MIN_SAUDE as stored
};

struct DadosNovo
{
    QDate inventario;                          // null: inventory not closed
    QVector<Ultima> ultimasPorFim;             // the rows with the largest end date
    std::optional<Ultima> ultimaPorChave;      // the row with the largest key
    QVector<ProdutoRegistro> produtos;         // every medicine, by name and presentation
};
// Raises DbError.
DadosNovo leDadosNovo(Database &db, const QDate &inventario);

struct RecusaNovo
{
    QString mensagem;                 // empty: Nova may go on
    QStringList produtosInvalidos;    // lines of produtos_invalidos.txt (guard 7)
};
// The guards in order; the first that refuses wins. `pastaSistema` ends with "/".
RecusaNovo verificaNovo(const DadosNovo &dados, const QDate &hoje, const QString &pastaSistema);
// Guard 7 on its own: the lines of the medicines whose registration is not 13 digits.
QStringList produtosComRegistroInvalido(const QVector<ProdutoRegistro> &produtos);
// Reads, checks and, when guard 7 refuses, saves the list to produtos_invalidos.txt in
// `pastaSistema` (replacing it). Raises DbError; a list that cannot be saved raises Error.
RecusaNovo avaliaNovo(Database &db, const QDate &inventario, const QDate &hoje, const QString &pastaSistema);

struct Periodo
{
    QDate inicio;
    QDate fim;
};
// The largest end among the rows accepted or without errors (null when none). Raises DbError.
QDate ultimoFimConsiderado(Database &db);
Periodo propoePeriodo(const QDate &inventario, const QDate &ultimoFim, const QDate &hoje);

// ---- Gravar ---------------------------------------------------------------------------------------

enum class Foco { Nenhum, Fim, Transmissao };
struct RecusaPeriodo
{
    QString mensagem;    // empty: the period is sound
    Foco foco = Foco::Nenhum;
};
// The checks of a new period. `anterior` is the end the start must come after.
RecusaPeriodo verificaPeriodo(const QDate &inicio, const QDate &fim, const QDate &transmissao,
                              const QDate &anterior, const QDate &hoje);
// The largest end among the rows whose key is smaller than `seq` (a row not saved yet has key 0),
// else the inventory date. Raises DbError.
QDate fimAnterior(Database &db, qint64 seq, const QDate &inventario);

// The file of a period and what was left out of it.
struct Geracao
{
    QString xml;
    QStringList inconsistencias;
};
// Builds the file of [inicio, fim] from the movement tables. When inconsistencies are found they are
// written to inconsistencias.txt in `pastaSistema`; in support mode the queries go to sql1.sql,
// sql2.sql and sql3.sql there. Raises DbError when the tables cannot be read.
Geracao geraXml(Database &db, const QDate &inicio, const QDate &fim, const QString &cnpjEmissor,
                const QString &pastaSistema, bool administrador);

// ---- Excluir --------------------------------------------------------------------------------------

// The refusal of a deletion, empty when it may go on. `resultado` is the result field's text.
QString recusaExclusao(const QString &sitAceito, const QString &resultado, const QString &hash);

// ---- Texts ----------------------------------------------------------------------------------------

inline const QString Titulo = QStringLiteral("Transmissão Anvisa - Sngpc 2.0");
inline const QString FiltroSemInventario = QStringLiteral("ifnull(TIP_TRANSMISSAO, 'M') <> 'I'");
inline const QString OrdemLista = QStringLiteral("DAT_INICIO_PERIODO DESC");
inline const QString ArquivoProdutosInvalidos = QStringLiteral("produtos_invalidos.txt");
inline const QString ArquivoInconsistencias = QStringLiteral("inconsistencias.txt");
inline const QString MarcadorTransmitir = QStringLiteral("Transmitir");

inline const QString MsgInventarioNaoEncerrado = QStringLiteral(
    "Inventário não encerrado!!\n\rAcesse a tela de cadastro de inventário e clique no botão Finalizar Inventário.");
inline const QString MsgTransmissaoAPartirDe = QStringLiteral("Transmissão só poderá ser efetuada a partir de ");
inline const QString MsgUltimoXmlNaoEnviado = QStringLiteral(
    "O último XML das movimentações ainda não foi enviado para a Anvisa.\n\rPara gerar um novo XML, é necessário "
    "que o anterior esteja transmitido.");
inline const QString MsgInventarioNaoEnviado = QStringLiteral(
    "O inventário ainda não foi enviado para Anvisa.\n\rPara transmitir um XML de movimentação, é necessário que o "
    "inventário já esteja transmitido.");
inline const QString MsgUltimaNaoAceita = QStringLiteral("Última transmissão ainda não foi aceita.");
inline const QString MsgInventarioNaoAceito = QStringLiteral("Inventário ainda não foi transmitido e aceito.");

inline const QString MsgInicioNaoMenorQueHoje = QStringLiteral("Período Inválido\n\r\n\rA data inicial deve ser menor que hoje");
inline const QString MsgInicioDeveSerMaior = QStringLiteral("Período Inválido\n\r\n\rData inicial deve ser MAIOR que ");
inline const QString MsgInicioDeveSerMenor =
    QStringLiteral("Período Inválido\n\r\n\rData inicial deve ser MENOR que a data final.");
inline const QString MsgFimNaoPodeSerMaior = QStringLiteral("Período Inválido\n\r\n\rData final não pode ser maior que ");
inline const QString MsgDataTransmissaoInvalida =
    QStringLiteral("Data de transmissão inválida. Deve ser MAIOR ou IGUAL à Data Fim.");
inline const QString MsgInformeDataTransmissao = QStringLiteral("Informe a data de transmissão.");
inline const QString MsgJaAceitaNaoAlterar =
    QStringLiteral("Esta transmissão já foi aceita na Anvisa, portanto não poderá ser alterada!");

inline const QString PerguntaRetransmitir = QStringLiteral("Deseja retransmitir os dados para Anvisa ?");
inline const QString PerguntaTransmitir = QStringLiteral("Deseja transmitir os dados para a Anvisa ?");
inline const QString MsgSemInternet =
    QStringLiteral("Para fazer a transmissão do XML para a Anvisa é necessário estar conectado à internet");
// The advice shown before a transmission when earlier ones exist, naming ANVISA's SNGPC site.
QString recomendacao(const QString &siteSngpc);

inline const QString MsgAvisoAlteracao = QStringLiteral(
    "Os dados desta transmissão não poderão ser alterados\n\rporque já foram transmitidos para Anvisa!\n\r\n\rPara "
    "refazer o xml e enviá-lo para Anvisa, basta clicar no botão Gravar!");

inline const QString MsgExclusaoAceita =
    QStringLiteral("Esta transmissão já foi aceita na Anvisa, portanto não poderá ser excluída!");
inline const QString MsgExclusaoTransmitida = QStringLiteral("Esta transmissão não pode ser excluída porque já está transmitida!");
inline const QString MsgExclusaoEnviada = QStringLiteral("Movimentação já enviada não pode ser excluída!");

inline const QString TituloInconsistencias = QStringLiteral("Relatório de Inconsistência de Movimentação");
QString mensagemInconsistencias(int quantidade);

// The XML view's title and the file name its save dialog proposes.
QString tituloXml(const QDate &inicio, const QDate &fim);
QString nomeArquivoXml(const QDate &inicio, const QDate &fim);

} // namespace Transmissao2
