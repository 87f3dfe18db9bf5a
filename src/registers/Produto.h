#pragma once

#include "frame/uWebServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class Database;

// Rules of the medicine register (PRODUTO) that need no window: the save and delete checks, the
// DCB code box, the lock of registration and unit after movement, what the maker's answer fills in,
// the bulk marking of book flags and DCB, and the default-values script. The window calls them and
// shows what they answer. Every value reaches SQL bound.

inline const QString MsgDcbNaoExiste = QStringLiteral("Código DCB informado não existe!");
inline const QString MsgInformeClasse = QStringLiteral("Informe a classe terapêutica do medicamento.");
inline const QString MsgRegistro13Digitos =
    QStringLiteral("Código do medicamento está Inválido. Deve conter 13 dígitos!!");
inline const QString MsgProdutoReferenciado =
    QStringLiteral("Registro não pode ser excluído porque está sendo referenciado em outras operações");
// The edit mask of a registration in the Ministry of Health (search criteria).
inline const QString MascaraRegistroMs = QStringLiteral("!9.9999.9999.999-9;1; ");
inline const QString TextoDcbVazio = QStringLiteral("-- clique na lupa para selecionar --");
inline const QString DicaLaboratorio =
    QStringLiteral("Utilize a opção Laboratório do menu Pessoas para adicionar os laboratórios.");
inline const QString MsgCodigoMsJaExiste = QStringLiteral("Código MS já existe no seu banco de dados!");
inline const QString MsgInformeRegistroRemoto =
    QStringLiteral("Para consultar no banco de dados do Quivarel, informe o Nº de Registro no Ministério da Saúde!");
inline const QString MsgSemConexao = QStringLiteral("Sem conexão com a Internet");
inline const QString MsgConsultandoQuivarel = QStringLiteral("Consultando Base de Dados QUIVAREL");
inline const QString MsgRegistroNaoEncontrado = QStringLiteral("Número de registro não encontrado");
inline const QString MsgVerificandoAnvisa = QStringLiteral("Verificando conexão com Anvisa");
inline const QString MsgBackupMarcacao =
    QStringLiteral("Atenção, é extremamente recomendado realizar uma \"Cópia de Segurança Local\" antes de alterar "
                   "os medicamentos neste módulo!");
inline const QString MsgColunaFixa = QStringLiteral("Coluna Medicamento não pode ser mudada de posição!");
inline const QString ArquivoScriptPadrao = QStringLiteral("script_bmpo_rmnra_rmnrb_padrao.sql");
inline const QString MsgConfirmaPadrao = QStringLiteral("Confirma a atualização para os valores padrão?");
inline const QString MsgFimAtualizacao = QStringLiteral("Fim atualização.");
// A line break of the program's messages: a line feed followed by a carriage return.
inline const QString QuebraLinha = QStringLiteral("\n\r");

// ---- DCB codes ----------------------------------------------------------------------------------

// The medicine register's DCB box on leaving it: the trimmed text as a 5-digit zero-padded number
// ("12" -> "00012"); empty for an empty text or one that is not a number.
QString CodigoDcbProduto(const QString &texto);
// The DCB register's code box: "0" followed by the trimmed text, as a 5-digit number; an empty box
// gives "00000".
QString CodigoDcbCadastro(const QString &texto);
// DES_DCB of a code; a null QVariant when the code does not exist.
QVariant DescricaoDcb(Database &db, const QString &codigo);

// ---- Save and delete ----------------------------------------------------------------------------

// The record as the save rules see it, after trimming.
struct GravacaoProduto
{
    qint64 seqProduto = 0;        // 0 for a new record
    QString registro;             // NUM_REG_MIN_SAUDE as typed, with its mask characters
    QString codDcb;               // empty: none
    QString classe;               // TIP_CLASSE_TERAPEUTICA, empty when not chosen
};

struct VerificacaoProduto
{
    enum class Foco { Nenhum, Dcb, Classe, Registro };
    QString mensagem;             // empty: the save may go on
    Foco foco = Foco::Nenhum;
    QString classe;               // the class to store (always "2" for a distributor)
};

// Save steps: the DCB exists, the class is chosen (a distributor's is "2"), and no other product
// has the registration ("Número de registro … já cadastrado para o produto …").
VerificacaoProduto VerificaGravacaoProduto(Database &db, const GravacaoProduto &produto, bool distribuidor);
// Whether the registration has exactly 13 digits.
bool RegistroCom13Digitos(const QString &registro);
// Number of movement items of the product (the lock of registration and unit).
int ItensDoProduto(Database &db, qint64 seqProduto);
// The lock notice for the user `nomeUsuario`.
QString MensagemBloqueioProduto(const QString &nomeUsuario);
// Whether items, losses or inventory rows refer to the product (the delete is refused).
bool ProdutoReferenciado(Database &db, qint64 seqProduto);
// "name presentation" of the product holding the registration, empty when none.
QString ProdutoDoRegistro(Database &db, const QString &registro, qint64 excetoSeqProduto = 0);

// ---- Remote look-up -----------------------------------------------------------------------------

// The fields the maker's answer fills in (field name -> value): the name, presentation and product
// kind always; DCB, bar code, book flags, unit, long use and ANVISA state only when the answer
// holds them. The answer's therapeutic class is not taken; a unit that is not a number is not
// taken either (the register's units are numbered).
QVariantMap CamposMedicamentoRemoto(const ctGetMedicamentoReturn &resposta);
// The question that shows what the maker found.
QString PerguntaMedicamentoEncontrado(const ctGetMedicamentoReturn &resposta);

// Checks one registration at ANVISA and tells the user the outcome; errors are swallowed.
// `foco` is called when the medicine was found (the window puts the focus on the name).
void validarRegMs(const QString &registro, TMedicamentoAnvisa &resultado, const std::function<void()> &foco = {});

// ---- Marking tab --------------------------------------------------------------------------------

// The flag columns the marking tab may change, and the DCB column.
bool ColunaMarcavel(const QString &coluna);
// Sets `coluna` to `valor` for the products `chaves`, in one UPDATE within one transaction.
// Throws Error for a column that is not one of SIT_BMPO, SIT_RMNRA, SIT_RMNRB or COD_DCB.
void MarcaProdutos(Database &db, const QString &coluna, const QVariant &valor, const QList<qint64> &chaves);
QString PerguntaMarcarTodos(bool marcar, const QString &tituloColuna);
QString PerguntaAlterarDcb(const QString &codigo, const QString &descricao);

// ---- Default values script ----------------------------------------------------------------------

struct ResultadoScript
{
    bool encontrado = false;      // the file exists
    QStringList erros;            // "Erro na linha N: text", one per failing line
    bool aplicado = false;        // every line ran and the transaction committed
};
// Runs every non-empty line of `arquivo` as one statement, in one transaction: any failing line
// rolls all of them back (every failure is reported). `progresso` gets (line, total).
ResultadoScript ExecutaScriptPadrao(Database &db, const QString &arquivo,
                                    const std::function<void(int, int)> &progresso = {});
QString MensagemScriptNaoEncontrado(const QString &arquivo);
