#pragma once

#include "platform/Progress.h"
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// The inventory ANVISA currently holds for the establishment, fetched through the maker's relay
// script with the technical responsible's ANVISA login, staged in IMP_INV, IMP_INV_MED and
// IMP_INV_MED_LOTE, and, when the user concludes, made the establishment's inventory: products
// created or refreshed, INVENTARIO replaced, the accepted inventory transmission written, the
// establishment dated and the stock ledger rebuilt, all in one unit of work.
namespace Importar_Inventario_atual {

inline const QString Titulo = QStringLiteral("Importar Inventário ATUAL da Anvisa");
inline const QString Script = QStringLiteral("ler_inventario_atual.php");
inline const QString ArquivoResposta = QStringLiteral("log_inventario_atualizado.txt");
inline const QString PerguntaIniciar =
    QStringLiteral("Este procedimento irá acessar o SNGPC na Anvisa e importar o inventário ATUAL e poderá levar "
                   "alguns minutos.\n\r\n\rConfirma este procedimento ?");
inline const QString PerguntaHomologacao = QStringLiteral("Testar em HOMOLOGAÇÃO ?");
inline const QString MsgAguarde = QStringLiteral("Recuperando Inventário Atual na Anvisa.");
inline const QString MsgComunicacao =
    QStringLiteral("Problema de comunicação com a Anvisa.\n\r\n\rTente novamente mais tarde.");
inline const QString MsgSemMedicamento = QStringLiteral("Nenhum medicamento cadastrado no inventário!");
inline const QString MsgFim = QStringLiteral("Fim da importação.");
inline const QString PerguntaReprocessar =
    QStringLiteral("Administrador, deseja reprocessar os dados da última importação realizada ?");
inline const QString TituloUnidade = QStringLiteral("Importação do Inventário");
inline const QString NaoInformadoEmpresa = QStringLiteral("Não informado");
inline const QString NaoInformadoResponsavel = QStringLiteral("Não Informado");
// A member of the answer (a batch of LOTES too) written twice: which value counts cannot be told.
inline const QString MsgMembroRepetido = QStringLiteral("escrito mais de uma vez, e não se sabe qual valor vale.");
// An object of the answer with more members than any inventory holds ("%1": the bound).
// %1 the bound on values, %2 the reply cap in MB, from which the bound is set.
inline const QString MsgValoresDemais =
    QStringLiteral("o texto traz mais de %1 valores, mais do que cabe na maior resposta que o serviço envia (%2 MB).");
inline const QString MsgMembrosDemais = QStringLiteral("tem mais de %1 campos, o que nenhum inventário tem.");

// ---- The request --------------------------------------------------------------------------------

// The address of ANVISA's SNGPC site the relay logs into: the production site, or the homologation
// site (support mode's test run); both from the settings.
QString siteAnvisa(bool homologacao);
// The form fields in the order the relay reads them: email, s, cnpj, hash, url.
QList<net::FormField> campos(const QString &email, const QString &senha, const QString &site);
// The POST to the relay (over verified https only, up to 5 redirects, 90 s without data at most);
// any failure (no connection, refused certificate, an http address, a status other than 2xx, a
// dropped or too slow answer) gives an empty body.
QByteArray httpPostJson(const QString &endereco, const QList<net::FormField> &campos);
// Tests: how long the relay may stay silent, in milliseconds (0: the 90 s).
void defineEsperaRelay(int ms);

// ---- The answer ---------------------------------------------------------------------------------

struct Medicamento
{
    QString registro;                       // REGISTRO, in its mask
    QString nome;                           // MEDICAMENTO
    QString apresentacao;                   // APRESENTACAO
    QString forma;                          // FORMA_FARM
    QString tipVisualizacao;                // PARAMS.tpVisualizacao
    QString tipMp;                          // PARAMS.pMT
    QString codApresentacao;                // PARAMS.CO_APRESENTACAO_PRODUTO
    QString codInventario;                  // PARAMS.CO_INVENTARIO
    QVector<QPair<QString, QString>> lotes; // LOTES in the answer's order: batch, quantity as text
};

// The header texts as the window shows them.
struct Cabecalho
{
    QString empresa;
    QString cnpj; // formatted
    QString responsavel;
    QString crf;
    QString desde;
    QString dataConfirmacao;
    QString dataVisualizacao;
    QString dataValidacao;
    QString dataFinal;
};

struct Resposta
{
    bool valida = false;   // one JSON object, not nested beyond reason (else nothing below is set)
    QString mensagem;      // shown, then the import goes on
    QString erro;          // shown; the import stops
    bool temDados = false; // it carries the inventory (`dados`): ANVISA took the login
    Cabecalho cabecalho;
    QVector<Medicamento> medicamentos; // empty: no medicine list, or an empty one
    QString repetido;                  // a member written twice (a batch of LOTES too): the refusal staging raises
};

// Reads the relay's answer (members read in the order they came, in time linear in their number);
// texts are cut to the columns they are staged in, control characters made blanks.
Resposta lerInventarioJson(const QByteArray &texto);

// The technical responsible's name and CRF fill a header that names no responsible.
struct ResponsavelTecnico
{
    QString nome;
    QString documento;
    QString uf;
    QString crf;
};
ResponsavelTecnico responsavel(Database &db, qint64 numPessoa);
void completaCabecalho(Cabecalho &c, const ResponsavelTecnico &rt);

// ---- Staging and conclusion -------------------------------------------------------------------

// Empties the three staging tables.
void limparTabelasImportacao(Database &db);

// Stages the answer as one unit of work (the tables emptied first) and returns the number of
// batch rows. Everything is checked first, and the first fault raises Error naming the value and
// the rule, with nothing staged: a member of the answer written twice; a confirmation, validation
// or final date after today or before 2000; a registration that is not 13 digits; a batch empty,
// longer than 20 characters or with a control character; a quantity that is not a whole number
// from 0 to 999999, alone or added up with the medicine's batches that differ from it only in case
// or accents.
int encena(Database &db, const Resposta &resposta, const QDateTime &agora, const ProgressCallback &progresso = {});

// Whether support mode offers to write the last import again: it is staged and INVENTARIO does
// not hold as many rows as it has batches.
bool podeReprocessar(Database &db);

// Asks the unit of every staged medicine that has a batch to write and whose product has none
// (once per registration). Answers: registration as staged -> 1 (Caixa) or 2 (Frasco).
QHash<QString, int> perguntaUnidades(Database &db);

// Writes the staged import as the establishment's inventory in one unit of work (see the
// namespace comment), after the staging's checks are passed again (an earlier staging may be
// written on a later day); batches are written as the ledger keeps them; `unidades` from
// perguntaUnidades. Returns the duplicate-batch messages to show. `db` must be Database::current() (the ledger is
// rebuilt on it). Any failure rolls everything back (the establishment's record in memory too) and propagates.
QStringList gravarInventarioImportado(Database &db, const QHash<QString, int> &unidades, const QDateTime &agora,
                                      const QString &ip, const ProgressCallback &progresso = {});

} // namespace Importar_Inventario_atual
