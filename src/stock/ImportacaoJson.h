#pragma once

#include "platform/Errors.h"
#include "platform/Progress.h"
#include "stock/ImportGate.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Database;

// The import of sales on prescription from a JSON file made by another system: reading the file,
// validating every sale, writing each valid one as an "SPV" note with its items, and the history
// (IMP_JSON, IMP_JSON_NF, IMP_JSON_NF_ITEM) that lets a file be imported again without doubling.
namespace importjson {

inline const QString MsgProblemasLeitura = QStringLiteral("Problemas de leitura no arquivo.\n\r\n\r");
inline const QString MsgOutroCnpj = QStringLiteral("Arquivo selecionado possui movimentações de um outro cnpj!");
inline const QString MsgSucesso = QStringLiteral("Arquivo importado com SUCESSO!");
inline const QString MsgConfirmaImportacao = QStringLiteral("Confirma importação ?");
inline const QString MsgFimProcessamento = QStringLiteral("Fim do processamento");
inline const QString MsgNadaImportado =
    QStringLiteral("A importação foi interrompida e nenhuma movimentação foi importada.\n\r\n\r");

// "-chave " key " inválida ou inexistente."
QString MsgChaveInvalida(const QString &chave);
// A member written twice in one object: the sale is refused (which value counts cannot be told).
QString MsgChaveRepetida(const QString &chave);
// A sale's (or an item's) id: a whole number written with digits only, leading zeros aside, as it is
// stored and as the already-imported check compares it; -1 for anything else ("1.5", "-1", "1e3", or
// beyond a 64-bit integer).
qint64 idDaVenda(const QString &texto);

// A value read from the file: trimmed text, and whether reading it failed (its enclosing element
// is no object, or the value itself is an object or an array).
struct Valor
{
    QString texto;
    bool falhou = false;
};

struct PessoaJson
{
    bool existe = false; // the key held an object
    Valor nome, numeroDocumento, tipoDocumento, siglaOrgaoExpedidor, siglaEstadoOrgaoExpedidor;
    Valor logradouro, numero, bairro, uf, cidade, numeroIbge, cep, telefone;
};

struct PacienteJson
{
    bool existe = false;
    Valor nome, idade, anoMes, sexo, cid;
};

struct ItemJson
{
    bool existe = false; // the array element is an object
    Valor id, codigoBarras, numeroRegistro, numeroLote, receita, fornecida, usoProlongado;
};

struct SaidaJson
{
    bool existe = false; // the array element is an object
    Valor id, tipoReceituario, numeroNotificacao, dataPrescricao, dataVenda, tipoUso;
    PessoaJson prescritor, comprador;
    PacienteJson paciente;
    QVector<ItemJson> itens;
    QStringList errosChave; // "-chave ... inválida ou inexistente." of the required keys, in order
};

struct ArquivoJson
{
    QString cnpj;          // as written
    QString dataHora;      // as written
    QDateTime dataArquivo; // converted
    QVector<SaidaJson> saidas;
};

// The file's bytes read as the import reads them. Raises Error with the whole message the user sees
// ("Problemas de leitura no arquivo." with the reason, or the other CNPJ's text). `nomeArquivo` is
// how the file is named in a syntax error's message.
ArquivoJson leJson(const QByteArray &conteudo, const QString &nomeArquivo, const QString &cnpjEstabelecimento);
// The same over a file on disk.
ArquivoJson leArquivo(const QString &caminho, const QString &cnpjEstabelecimento);

// The processing time's forms: dd/mm/yyyy with or without hh:nn:ss, yyyy-mm-dd without a time.
QDateTime converteDataHora(const QString &texto);

// ---- Validation --------------------------------------------------------------------------------

// The code lists, read once per run. Keys compared case-blind are folded (Database::fold).
struct Tabelas
{
    QSet<int> tiposReceituario;
    QSet<int> tiposUso;
    QHash<QString, int> ufs;            // folded SIG_UF -> COD_UF
    QHash<QString, int> tiposDocumento; // folded DES_TIPO_DOCUMENTO -> SEQ_TIPO_DOCUMENTO
    QSet<QString> orgaos;               // folded SIG_ORGAO_EMISSOR
    QSet<QString> cids;                 // folded COD_CID
    // The sizes of the columns the names go to: a longer name is refused, never cut into another.
    int tamNome = 200;
    int tamDocumento = 30;
    int tamPaciente = 100;
};
Tabelas leTabelas(Database &db);

// The establishment's dates a sale is checked against (null: none): the import gate's.
using Datas = importgate::Datas;

// A person as validated: what is written to PESSOA.
struct Pessoa
{
    QString categoria; // "MED" or "CLI"
    QString nome, documento, sigla;
    int codUf = 0;
    int seqTipoDocumento = 0;
    QString ufEndereco, cidade, ibge; // the municipality's keys ("CLI")
    QString logradouro, numero, bairro, cep, telefone;
};

// What validation needs from the database, so that it can be given other answers in tests.
struct Busca
{
    // The registered person's NUM_PESSOA (matched, or added); the municipality is resolved inside.
    // An empty text: `erro` receives the message ("a Cidade ... não cadastrada!") and 0 is returned.
    std::function<qint64(const Pessoa &pessoa, QString &erro)> pessoa;
    // SEQ_PRODUTO of the first medicine with that MS registration (formatted).
    std::function<std::optional<int>(const QString &registro)> produto;
    // Whether the batch gives `quantidade` on `data` (month by month from it), and its current balance.
    std::function<bool(int produto, const QString &lote, int quantidade, const QDate &data)> cobre;
    std::function<int(int produto, const QString &lote)> saldoAtual;
    // The transmission period holding a date (the import gate's period look-up); may be empty.
    importgate::BuscaPeriodo periodo;
    // Called when a sale's unit of work ends, kept or rolled back; may be empty.
    std::function<void(bool gravada)> fimVenda;
};

struct ItemNf
{
    qint64 id = 0;
    int seqProduto = 0;
    QString lote;
    int fornecida = 0;
    int receita = 0;
    QString usoProlongado;
};

// A validated sale, ready to write.
struct Venda
{
    qint64 id = 0;
    int tipo = 0;
    int uso = 0;
    QString numNf;
    QDate datNf;
    QDate datOperacao;
    qint64 prescritor = 0;
    qint64 comprador = 0; // 0: none
    bool temPaciente = false;
    QString nomePaciente;
    int idade = 0;
    int unidadeIdade = 0;
    int sexo = 0;
    QString cid;
    QVector<ItemNf> itens;
};

struct Validacao
{
    QStringList erros;
    Venda venda;
    // The sale date lies in a period sent and awaiting ANVISA's validation: one line for the log.
    QString aviso;
};

// The sale's checks in order: the sale, the prescriber, the buyer, the patient and the items. Raises
// Error for a sale the Part's rules cannot read at all (no use type, an id beyond an integer).
// The already-imported check (by id) is the caller's.
Validacao validaSaida(const SaidaJson &saida, const Tabelas &tabelas, const Datas &datas, const Busca &busca);

// ---- The run -----------------------------------------------------------------------------------

struct Resultado
{
    int erros = 0;
    int importadas = 0;
    int jaImportadas = 0;
    QString log;        // LOG_IMPORTACAO as stored
    QString arquivoLog; // empty: no log file (nothing was logged)
    qint64 seqImpJson = 0;
};

// Imports the file's sales (its path is the history's key). The run is one transaction and every
// sale one unit of work inside it: a sale that fails writes nothing and is logged; a failure of the
// database or the disk raises Error with MsgNadaImportado in front and leaves nothing written.
// `progresso` is called after each sale.
Resultado importa(Database &db, const QString &caminho, const ArquivoJson &arquivo, const Datas &datas,
                  const std::function<void(int feitas)> &progresso = {});

// The run's Busca over the database, with its caches for the run.
Busca buscaBanco(Database &db, const Tabelas &tabelas);

// The establishment's dates (importgate::datasAtuais: the transmissions read again), with today's date.
Datas datasEstabelecimento();

// ---- The history -------------------------------------------------------------------------------

enum class Situacao { Ok, Erro, Novo };
Situacao julgaLog(const QString &log);
QString textoSituacao(Situacao s);

struct LinhaHistorico
{
    qint64 seq = 0;
    QDateTime processamento;
    QString arquivo;
    QString log;
};
// The rows imported in [inicio, fim] (whole days), by DAT_IMPORTACAO.
QVector<LinhaHistorico> historico(Database &db, const QDate &inicio, const QDate &fim);
// Deletes a history row; the rows that go with it follow, the sales stay.
void excluiHistorico(Database &db, qint64 seqImpJson);

} // namespace importjson
