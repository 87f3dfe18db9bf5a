#pragma once

#include "platform/net/Soap.h"
#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The client of the maker's web services: the first SOAP service (namespace "urn:quivarelWS"),
// the relay scripts under "quivarelweb/curlAnvisa/", the base address that the connectivity check
// rotates between the maker's two domains, and the wrappers the rest of the program calls. Every
// address of the maker's (services, relays, downloads) is called over verified https only: an
// address written with http is taken over https, and the clients refuse plain http outright.
//
// The base address and the cached client of the first service are shared by the connectivity
// thread (PingServidor) and the main thread (every other wrapper); both sit behind one lock here.
// The main thread's copy of the address, Sistema.UrlSite, is brought up to date on the main thread
// only (by the wrappers and by the connectivity thread's status step).

// ---- Remotable types of the first service (members in the service's order) ------------------------

struct ctRetorno
{
    bool ok = false;
    QString mensagem;
};

struct ctGetDadosIniciasReturn
{
    float num_versao = 0;
    QString link_versao;
    int seq_enquete = 0;
    QString log_versao;
};

struct ctTransmissao
{
    QString num_cnpj;
    QString num_cpf_rt;
    QString dat_inicio;
    QString dat_fim;
    QString dat_transmissao;
    QString des_retorno_anvisa;
    QString xml;
};

struct ctGetInformativo
{
    int seq_informativo = 0;
    QString sit_proximo_anterior;
};

struct ctGetInformativoReturn
{
    int seq_informativo = 0;
    QString des_titulo;
    QString des_informativo;
};

struct ctGetBackupLista
{
    QString num_cnpj;
    QString num_mes;
    QString num_ano;
    QString sit_autenticado;
};

struct ctDadosBackup
{
    QString dat_backup;
    QString nom_arquivo;
};
using ctBackupLista = QList<ctDadosBackup>;

struct ctGetBackupListaReturn
{
    ctBackupLista aBackups;
    QString mensagem;
};

struct ctBackup
{
    QString num_cnpj;
    QByteArray bin_arquivo;
    QString nom_arquivo;
};

struct ctGetMedicamentoReturn
{
    QString num_reg_min_saude;
    QString des_medicamento;
    QString des_apresentacao;
    QString cod_dcb;
    QString des_dcb;
    QString cod_barra;
    QString sit_bmpo;
    QString sit_rmnr_a;
    QString sit_rmnr_b;
    QString tip_classe_terapeutica;
    QString cod_unidade_medida;
    QString sit_uso_prolongado;
    QString sit_validado_anvisa;
};

struct ctGetSqlRemoto
{
    QString num_cpf_cnpj;
};

struct ctGetSqlRemotoReturn
{
    int seq_sql_remoto = 0;
    QString sit_critico;
    QString sql_comando;
};

struct ctSetSqlRemotoExecutado
{
    int seq_sql_remoto = 0;
    QString des_erro_suporte;
    QString sit_administrador;
    QString nom_usuario;
};

struct ctSetSqlRemotoExecutadoReturn
{
    QString des_resultado;
};
using ctSetMensagemSuporteReturn = ctSetSqlRemotoExecutadoReturn;

struct ctPessoaVersao
{
    QString num_cnpj;
    QString num_versao;
};

struct ctSenhaBackup
{
    QString num_cnpj;
    QString des_senha_backup;
};

struct ctGetSenhaBackup
{
    QString num_cnpj;
};

struct ctSetMensagemSuporte
{
    int cod_mensagem = 0;
    QString des_mensagem;
    QString num_cnpj;
    QString sit_administrador;
    QString nom_usuario;
};

// The answer of a medicine's registration check.
struct TMedicamentoAnvisa
{
    QString NumRegMinSaude;
    QString NomeComercial;
    QString ApresentacaoComercial;
    QString EmpresaDetentora;
    QString Descricao;
    bool Encontrado = false;
    QString SitAnvisa;
};

// ---- The first service ----------------------------------------------------------------------------

inline const QString NamespaceQuivarelWS = QStringLiteral("urn:quivarelWS");
inline const QString CaminhoQuivarelWS = QStringLiteral("quivarelweb/webservice/quivarelWS.php");

// The operations of the first service that the program calls. Every call raises NetError (a fault
// as soap::Fault) when it fails.
class quivarelWSPortType
{
public:
    explicit quivarelWSPortType(const QString &endpoint);

    const QString &endpoint() const { return m_service.endpoint(); }
    net::TransferControl &control() { return m_service.http().control(); }
    // The address that answered the last call (after redirects).
    const QString &lastUrl() const { return m_service.lastUrl(); }

    ctRetorno getPing();
    ctGetDadosIniciasReturn getDadosIniciais(const QString &num_cpf_cnpj);
    ctRetorno setTransmissao(const ctTransmissao &entrada);
    ctGetInformativoReturn getInformativo(const ctGetInformativo &entrada);
    ctGetBackupListaReturn getBackupLista(const ctGetBackupLista &entrada);
    ctRetorno setBackup(const ctBackup &entrada);
    ctGetMedicamentoReturn getMedicamento(const QString &num_cpf_cnpj);
    ctGetSqlRemotoReturn getSqlRemoto(const ctGetSqlRemoto &entrada);
    ctSetSqlRemotoExecutadoReturn setSqlRemotoExecutado(const ctSetSqlRemotoExecutado &entrada);
    ctRetorno setPessoaVersao(const ctPessoaVersao &entrada);
    ctRetorno setSenhaBackup(const ctSenhaBackup &entrada);
    ctRetorno getSenhaBackup(const ctGetSenhaBackup &entrada);
    ctSetMensagemSuporteReturn setMensagemSuporte(const ctSetMensagemSuporte &entrada);

private:
    soap::Node call(const QString &operation, const QList<soap::Value> &params);

    soap::Service m_service;
};
using quivarelWSPortTypePtr = std::shared_ptr<quivarelWSPortType>;

// Binds a client to the first service at `addr` (the service's address; empty: the first service
// under the configured base address). The WSDL flag is accepted for the callers' sake: the
// bindings are built in, so the description is never fetched. A given client is re-pointed.
// An empty or relative address (no scheme and host) raises Error with this message.
inline const QString MsgEnderecoServicoInvalido =
    QStringLiteral("O endereço do serviço do QUIVAREL não está configurado ou é inválido: \"%1\".");
quivarelWSPortTypePtr GetquivarelWSPortType(bool useWSDL = false, const QString &addr = QString(),
                                            quivarelWSPortTypePtr client = nullptr);

// The second service (service QUIVAREL, port QUIVARELPort, namespace "urn:quivarelwsdl",
// ISO-8859-1 rpc/encoded): the main window's client "HR", at the base address +
// "webservice/quivarelwsdl.php". Its operations (setDadosEmpressa, getDadosCRM) are called by the
// windows that need them.
inline const QString NamespaceQuivarelWsdl = QStringLiteral("urn:quivarelwsdl");
inline const QString CaminhoQuivarelWsdl = QStringLiteral("webservice/quivarelwsdl.php");
soap::Service ServicoQUIVAREL();

// ---- Base address ---------------------------------------------------------------------------------

// The variant that follows `atual` after a failed ping: the maker's national and international
// domains in turn, over https only.
QString ProximaUrlSite(const QString &atual);
// The base address in force (main thread: also brings Sistema.UrlSite up to date).
QString UrlSiteAtual();
// Reads the addresses and time-outs of the [SERVICOS] section (program start, and tests).
void CarregaConfiguracaoServicos();

// ---- What the wrappers show on the main window ----------------------------------------------------

// Set by the main window: the waiting panel (pnlInicializando/lblMensagem) and status panel 0.
struct JanelaServicos
{
    std::function<void(const QString &mensagem)> mostraAguarde;
    std::function<void()> escondeAguarde;
    std::function<void(const QString &texto)> painelConexao;
};
void DefineJanelaServicos(const JanelaServicos &janela);

// ---- Wrappers -------------------------------------------------------------------------------------

// Connectivity thread: getPing; after a failure the base address moves to its next variant and the
// cached client is dropped. Never raises; a cancelled ping moves nothing.
bool PingServidor(const net::Cancellation &cancelamento = net::Cancellation());

std::optional<ctGetDadosIniciasReturn> ObtemDadosIniciais();
bool EnviaTransmissaoServidor(int seqTransmissao, const QString &cpfResponsavel, const QString &retornoAnvisa);
std::optional<ctGetInformativoReturn> ObtemInformativo(int seqInformativo, const QString &direcao);
ctRetorno RegistraBackupServidor(const QString &nomeArquivo);
std::optional<ctGetBackupListaReturn> ObtemListaBackups(const QString &mes, const QString &ano,
                                                        const QString &autenticado);
std::optional<ctGetMedicamentoReturn> ObtemMedicamento(const QString &registro);
std::optional<ctGetSqlRemotoReturn> ObtemSqlRemoto(const QString &cnpj);
ctSetSqlRemotoExecutadoReturn InformaSqlRemotoExecutado(int seqSqlRemoto, const QString &resultado);
void ExecutaSqlRemoto(const QString &cnpj = QString());
void InformaVersaoCliente();
QString ObtemSenhaBackup(const QString &cnpj);
bool GravaSenhaBackup(const QString &cnpj, const QString &senhaHash);
QString EnviaMensagemServidor(const QString &cnpj, const QString &mensagem, const QString &administrador,
                              const QString &usuario, int codigo);
void EnviaMensagemSuporte(const QString &texto, const QString &operacao, int codigo);
// The same for the messages of one run, sent one after the other on a thread of their own: the window
// that reports them stays free however many there are and however slow the service is. The texts
// are composed at once, from the records of the moment.
void EnviaMensagensSuporte(const QStringList &textos, const QString &operacao, int codigo);
// Waits for the messages still going out; `cancela` first stops them (the program's end).
void AguardaMensagensSuporte(bool cancela);
void ValidaMedicamentoAnvisa(const QString &registro, TMedicamentoAnvisa &medicamento);

// ---- Relay scripts --------------------------------------------------------------------------------

// The address of a relay script ("validar_ms.php", "ler_inventario_atual.php").
QString EnderecoRelay(const QString &script);
// The "hash" field every relay request carries: MD5Texto(CNPJ as stored + ChaveHash).
QString ParametroHash();
// Reads a relay answer: one JSON object, bare or as the only element of an array.
// Raises Error when the text is neither.
QJsonObject LeRespostaRelay(const QByteArray &resposta);

// ---- Tests ----------------------------------------------------------------------------------------

// The pauses of the registration check (before its one retry, and before it returns).
void DefinePausasValidacao(int antesDeRepetirMs, int aoTerminarMs);
// Drops the cached client and the shared address (they are taken again from the settings and
// Sistema.UrlSite).
void ReiniciaServicos();
