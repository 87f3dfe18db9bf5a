/*
 * Talks to the remote SOAP service and the relay scripts, and keeps the base address both kinds of
 * call use. One Estado behind one lock holds the address in force, its last copy in
 * Sistema.UrlSite, the two host names, the relay, the timeout and a cached client. sincroniza
 * reconciles that state with Sistema.UrlSite on the main thread, while PingServidor moves the
 * address from one host to the other on failure. Each quivarelWSPortType method builds one rpc
 * call and maps the reply node onto a return struct, and the free wrappers add the on-line check,
 * dialogs and database work. Worker threads, the ping and the support-message batches, build
 * clients of their own instead of taking the cached one.
 */
#include "frame/uWebServices.h"

#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/text/JsonLimitado.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using soap::Node;
using soap::Value;

namespace {

// ---- Shared state: the base address and the cached client, behind one lock -----------------------

struct Estado
{
    // Guards every other member; both the main thread and the ping or support threads take it.
    std::mutex lock;
    // False until the first sync and again after ReiniciaServicos, which forces the address to be
    // read anew from Sistema.UrlSite.
    bool iniciado = false;
    QString url;        // the base address in force
    QString espelho;    // what was last copied into Sistema.UrlSite
    bool modoAdministrador = false;
    // Reset whenever the address, the hosts or the timeout may have changed, so cliente() rebuilds
    // it on its next call.
    quivarelWSPortTypePtr cliente;
    QString hostNacional = Configuracao::hostNacionalPadrao();
    QString hostInternacional = Configuracao::hostInternacionalPadrao();
    QString urlRelay = Configuracao::urlRelayPadrao();
    int tempoEsperaMs = 30000;
};

Estado &estado()
{
    // Function-local static: built on first use, and its initialisation is thread-safe under the
    // language rules.
    static Estado e;
    return e;
}

// The pauses of ValidaMedicamentoAnvisa, before its retry and at its end; DefinePausasValidacao
// replaces them.
int g_pausaRepeticaoMs = 2000;
int g_pausaFinalMs = 1500;
// The wait-window and connection-panel callbacks; each one is called only when set.
JanelaServicos g_janela;

// Adds a trailing slash only when missing: "x" becomes "x/", while "x/" stays as it is.
QString comBarra(QString url)
{
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

// Main thread, lock held: takes a change the main thread made to Sistema.UrlSite (the settings, a
// test) and gives the main thread the address the ping moved to.
void sincroniza(Estado &e)
{
    // Off the main thread Sistema is left alone and the caller works with the state as it stands.
    if (!net::onMainThread())
        return;
    // A change made on the main thread shows up as Sistema.UrlSite differing from the last copy;
    // it replaces the address and drops the client. An empty setting leaves the address empty, and
    // then base() falls back to the national host.
    if (!e.iniciado || Sistema.UrlSite != e.espelho) {
        e.url = Sistema.UrlSite.isEmpty() ? QString() : comBarra(Configuracao::comHttps(Sistema.UrlSite));
        e.cliente.reset();
        e.iniciado = true;
    }
    // Copies back the address, which a failed ping may have moved, so Sistema.UrlSite and espelho
    // agree afterwards.
    Sistema.UrlSite = e.url;
    e.espelho = e.url;
    // Kept here so the ping thread can read the support mode without touching Sistema.
    e.modoAdministrador = Sistema.ModoAdministrador;
}

// The maker's site on `host`, always over https.
QString variante(const QString &host) { return QStringLiteral("https://") + host + u'/'; }

// The variant after `atual` (lock held): the two domains in turn, both over https only; anything
// else (an address from older settings, over http) goes back to the national one.
QString proximaUrl(const Estado &e, const QString &atual)
{
    if (comBarra(atual).compare(variante(e.hostNacional), Qt::CaseInsensitive) == 0)
        return variante(e.hostInternacional);
    return variante(e.hostNacional);
}

void configuraEspera(quivarelWSPortType &cliente, int tempoMs)
{
    // The connect timeout is capped at 15 s: a setting of 30000 gives 15000 to connect and 30000
    // idle, while 5000 gives 5000 to both.
    cliente.control().connectTimeoutMs = qMin(tempoMs, 15000);
    cliente.control().idleTimeoutMs = tempoMs;
}

// The base address in force, the national domain while none is (lock held).
QString base(const Estado &e) { return e.url.isEmpty() ? variante(e.hostNacional) : e.url; }

// The cached client for a wrapper on the main thread (always over https, like every address here).
quivarelWSPortTypePtr cliente()
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    sincroniza(e);
    const QString endpoint = base(e) + CaminhoQuivarelWS;
    // Rebuilt when there is none cached or when the address has moved since it was built.
    if (!e.cliente || e.cliente->endpoint() != endpoint) {
        e.cliente = std::make_shared<quivarelWSPortType>(endpoint);
        configuraEspera(*e.cliente, e.tempoEsperaMs);
    }
    return e.cliente;
}

QString cnpjEstabelecimento() { return normalizeCpfCnpj(Estabelecimento.NumCpfCnpj); }

void mostraNaThreadPrincipal(const QString &mensagem)
{
    // Dialogs run on the main thread: from a worker the message is queued to the application
    // object, and it is dropped when no application exists.
    if (net::onMainThread()) {
        MostraErro(mensagem);
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [mensagem] { MostraErro(mensagem); }, Qt::QueuedConnection);
}

QString textoDoErro(std::exception_ptr erro)
{
    // Rethrows to learn the type: the program's Error gives its message, a standard exception its
    // what() text, anything else a fixed text.
    try {
        std::rethrow_exception(erro);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

QString dataDoBanco(const QVariant &valor)
{
    const QString texto = valor.toString();
    // First the leading 19 characters as date and time, failing that the leading 10 as an ISO
    // date; only the day survives, as dd/MM/yyyy, and text that neither form reads gives an empty
    // string.
    QDateTime dt = QDateTime::fromString(texto.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(texto.left(10), Qt::ISODate), QTime());
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

ctRetorno leRetorno(const Node &n) { return {n.boolValue(QStringLiteral("ok")), n.value(QStringLiteral("mensagem"))}; }

// setSqlRemotoExecutado (over https: it is part of the commands' round trip); nothing when the
// service could not be told, and then, when asked, the user is told.
std::optional<ctSetSqlRemotoExecutadoReturn> informaExecucao(int seq, const QString &resultado, bool avisaFalha)
{
    // Any failure, a reply that cannot be read included, becomes nullopt; the dialog appears only
    // when avisaFalha is set.
    try {
        ctSetSqlRemotoExecutado entrada;
        entrada.seq_sql_remoto = seq;
        // The result text is trimmed; the administrator and user fields of the entry stay at their
        // defaults.
        entrada.des_erro_suporte = resultado.trimmed();
        return cliente()->setSqlRemotoExecutado(entrada);
    } catch (...) {
        if (avisaFalha)
            MostraErro(QStringLiteral("Não foi possível informar ao servidor do QUIVAREL o resultado do comando "
                                      "remoto %1.\n\r%2")
                           .arg(seq)
                           .arg(textoDoErro(std::current_exception())));
        return std::nullopt;
    }
}

} // namespace

// ---- quivarelWSPortType ---------------------------------------------------------------------------

quivarelWSPortType::quivarelWSPortType(const QString &endpoint)
    : m_service(endpoint, NamespaceQuivarelWS, soap::Style::RpcEncoded)
{
    // Nothing of the maker's ever travels in clear text, whatever address it is given.
    m_service.http().requireHttps();
}

Node quivarelWSPortType::call(const QString &operation, const QList<Value> &params)
{
    // An rpc reply holds the operation's response element, whose first child is the result.
    return m_service.call(operation, params).first();
}

ctRetorno quivarelWSPortType::getPing() { return leRetorno(call(QStringLiteral("getPing"), {})); }

ctGetDadosIniciasReturn quivarelWSPortType::getDadosIniciais(const QString &num_cpf_cnpj)
{
    const Node r = call(QStringLiteral("getDadosIniciais"), {Value::string(QStringLiteral("num_cpf_cnpj"), num_cpf_cnpj)});
    ctGetDadosIniciasReturn out;
    // The version is read as a number and narrowed to float.
    out.num_versao = float(r.numberValue(QStringLiteral("num_versao")));
    out.link_versao = r.value(QStringLiteral("link_versao"));
    out.seq_enquete = r.intValue(QStringLiteral("seq_enquete"));
    out.log_versao = r.value(QStringLiteral("log_versao"));
    return out;
}

ctRetorno quivarelWSPortType::setTransmissao(const ctTransmissao &t)
{
    return leRetorno(call(QStringLiteral("setTransmissao"),
                          {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctTransmissao"),
                                            {Value::string(QStringLiteral("num_cnpj"), t.num_cnpj),
                                             Value::string(QStringLiteral("num_cpf_rt"), t.num_cpf_rt),
                                             Value::string(QStringLiteral("dat_inicio"), t.dat_inicio),
                                             Value::string(QStringLiteral("dat_fim"), t.dat_fim),
                                             Value::string(QStringLiteral("dat_transmissao"), t.dat_transmissao),
                                             Value::string(QStringLiteral("des_retorno_anvisa"), t.des_retorno_anvisa),
                                             Value::string(QStringLiteral("xml"), t.xml)})}));
}

ctGetInformativoReturn quivarelWSPortType::getInformativo(const ctGetInformativo &entrada)
{
    const Node r = call(QStringLiteral("getInformativo"),
                        {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctGetInformativo"),
                                          {Value::integer(QStringLiteral("seq_informativo"), entrada.seq_informativo),
                                           Value::string(QStringLiteral("sit_proximo_anterior"),
                                                         entrada.sit_proximo_anterior)})});
    return {r.intValue(QStringLiteral("seq_informativo")), r.value(QStringLiteral("des_titulo")),
            r.value(QStringLiteral("des_informativo"))};
}

ctGetBackupListaReturn quivarelWSPortType::getBackupLista(const ctGetBackupLista &entrada)
{
    const Node r = call(QStringLiteral("getBackupLista"),
                        {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctGetBackupLista"),
                                          {Value::string(QStringLiteral("num_cnpj"), entrada.num_cnpj),
                                           Value::string(QStringLiteral("num_mes"), entrada.num_mes),
                                           Value::string(QStringLiteral("num_ano"), entrada.num_ano),
                                           Value::string(QStringLiteral("sit_autenticado"), entrada.sit_autenticado)})});
    ctGetBackupListaReturn out;
    // A missing aBackups leaves the list empty; each of its children becomes one entry of date and
    // file name.
    if (const Node *lista = r.child(QStringLiteral("aBackups")))
        for (const Node &item : lista->children)
            out.aBackups.append({item.value(QStringLiteral("dat_backup")), item.value(QStringLiteral("nom_arquivo"))});
    out.mensagem = r.value(QStringLiteral("mensagem"));
    return out;
}

ctRetorno quivarelWSPortType::setBackup(const ctBackup &entrada)
{
    return leRetorno(call(QStringLiteral("setBackup"),
                          {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctBackup"),
                                            {Value::string(QStringLiteral("num_cnpj"), entrada.num_cnpj),
                                             Value::base64(QStringLiteral("bin_arquivo"), entrada.bin_arquivo),
                                             Value::string(QStringLiteral("nom_arquivo"), entrada.nom_arquivo)})}));
}

ctGetMedicamentoReturn quivarelWSPortType::getMedicamento(const QString &num_cpf_cnpj)
{
    const Node r = call(QStringLiteral("getMedicamento"), {Value::string(QStringLiteral("num_cpf_cnpj"), num_cpf_cnpj)});
    ctGetMedicamentoReturn out;
    out.num_reg_min_saude = r.value(QStringLiteral("num_reg_min_saude"));
    out.des_medicamento = r.value(QStringLiteral("des_medicamento"));
    out.des_apresentacao = r.value(QStringLiteral("des_apresentacao"));
    out.cod_dcb = r.value(QStringLiteral("cod_dcb"));
    out.des_dcb = r.value(QStringLiteral("des_dcb"));
    out.cod_barra = r.value(QStringLiteral("cod_barra"));
    out.sit_bmpo = r.value(QStringLiteral("sit_bmpo"));
    out.sit_rmnr_a = r.value(QStringLiteral("sit_rmnr_a"));
    out.sit_rmnr_b = r.value(QStringLiteral("sit_rmnr_b"));
    out.tip_classe_terapeutica = r.value(QStringLiteral("tip_classe_terapeutica"));
    out.cod_unidade_medida = r.value(QStringLiteral("cod_unidade_medida"));
    out.sit_uso_prolongado = r.value(QStringLiteral("sit_uso_prolongado"));
    out.sit_validado_anvisa = r.value(QStringLiteral("sit_validado_anvisa"));
    return out;
}

ctGetSqlRemotoReturn quivarelWSPortType::getSqlRemoto(const ctGetSqlRemoto &entrada)
{
    const Node r = call(QStringLiteral("getSqlRemoto"),
                        {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctGetSqlRemoto"),
                                          {Value::string(QStringLiteral("num_cpf_cnpj"), entrada.num_cpf_cnpj)})});
    return {r.intValue(QStringLiteral("seq_sql_remoto")), r.value(QStringLiteral("sit_critico")),
            r.value(QStringLiteral("sql_comando"))};
}

ctSetSqlRemotoExecutadoReturn quivarelWSPortType::setSqlRemotoExecutado(const ctSetSqlRemotoExecutado &entrada)
{
    const Node r = call(QStringLiteral("setSqlRemotoExecutado"),
                        {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctSetSqlRemotoExecutado"),
                                          {Value::integer(QStringLiteral("seq_sql_remoto"), entrada.seq_sql_remoto),
                                           Value::string(QStringLiteral("des_erro_suporte"), entrada.des_erro_suporte),
                                           Value::string(QStringLiteral("sit_administrador"), entrada.sit_administrador),
                                           Value::string(QStringLiteral("nom_usuario"), entrada.nom_usuario)})});
    return {r.value(QStringLiteral("des_resultado"))};
}

ctRetorno quivarelWSPortType::setPessoaVersao(const ctPessoaVersao &entrada)
{
    return leRetorno(call(QStringLiteral("setPessoaVersao"),
                          {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctPessoaVersao"),
                                            {Value::string(QStringLiteral("num_cnpj"), entrada.num_cnpj),
                                             Value::string(QStringLiteral("num_versao"), entrada.num_versao)})}));
}

ctRetorno quivarelWSPortType::setSenhaBackup(const ctSenhaBackup &entrada)
{
    return leRetorno(call(QStringLiteral("setSenhaBackup"),
                          {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctSenhaBackup"),
                                            {Value::string(QStringLiteral("num_cnpj"), entrada.num_cnpj),
                                             Value::string(QStringLiteral("des_senha_backup"), entrada.des_senha_backup)})}));
}

ctRetorno quivarelWSPortType::getSenhaBackup(const ctGetSenhaBackup &entrada)
{
    return leRetorno(call(QStringLiteral("getSenhaBackup"),
                          {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctGetSenhaBackup"),
                                            {Value::string(QStringLiteral("num_cnpj"), entrada.num_cnpj)})}));
}

ctSetMensagemSuporteReturn quivarelWSPortType::setMensagemSuporte(const ctSetMensagemSuporte &entrada)
{
    const Node r = call(QStringLiteral("setMensagemSuporte"),
                        {Value::structure(QStringLiteral("entrada"), QStringLiteral("tns:ctSetMensagemSuporte"),
                                          {Value::integer(QStringLiteral("cod_mensagem"), entrada.cod_mensagem),
                                           Value::string(QStringLiteral("des_mensagem"), entrada.des_mensagem),
                                           Value::string(QStringLiteral("num_cnpj"), entrada.num_cnpj),
                                           Value::string(QStringLiteral("sit_administrador"), entrada.sit_administrador),
                                           Value::string(QStringLiteral("nom_usuario"), entrada.nom_usuario)})});
    return {r.value(QStringLiteral("des_resultado"))};
}

quivarelWSPortTypePtr GetquivarelWSPortType(bool useWSDL, const QString &addr, quivarelWSPortTypePtr client)
{
    Q_UNUSED(useWSDL);
    // An empty addr means the address in force, which may itself be empty and then fails the check
    // below.
    const QString base = addr.isEmpty() ? UrlSiteAtual() : addr;
    const QUrl url(base);
    // Blank, relative or host-less addresses are refused before any client is built.
    if (base.trimmed().isEmpty() || url.isRelative() || url.host().isEmpty())
        throw Error(MsgEnderecoServicoInvalido.arg(base));
    // The default address gets the service path appended; an explicit addr is taken as the whole
    // endpoint, forced to https, with a trailing "?wsdl" (5 characters) removed.
    QString endereco = addr.isEmpty() ? base + CaminhoQuivarelWS : Configuracao::comHttps(addr);
    if (endereco.endsWith(QLatin1String("?wsdl"), Qt::CaseInsensitive))
        endereco.chop(5);
    // With no client given a new one is returned; otherwise the given object is overwritten in
    // place and returned, so every holder of that pointer sees the new endpoint.
    if (!client)
        return std::make_shared<quivarelWSPortType>(endereco);
    *client = quivarelWSPortType(endereco);
    return client;
}

soap::Service ServicoQUIVAREL()
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    sincroniza(e);
    // Unlike cliente(), builds a fresh service on every call, on the WSDL path, with the same
    // timeouts.
    soap::Service servico(base(e) + CaminhoQuivarelWsdl, NamespaceQuivarelWsdl, soap::Style::RpcEncoded);
    servico.http().requireHttps();
    servico.http().control().connectTimeoutMs = qMin(e.tempoEsperaMs, 15000);
    servico.http().control().idleTimeoutMs = e.tempoEsperaMs;
    return servico;
}

// ---- Base address ---------------------------------------------------------------------------------

QString ProximaUrlSite(const QString &atual)
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    // Reads only the hosts, so no sync is needed.
    return proximaUrl(e, atual);
}

QString UrlSiteAtual()
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    // This sync is what lets the main thread pick up an address the ping moved; a worker thread
    // gets the address unchanged.
    sincroniza(e);
    return e.url;
}

void CarregaConfiguracaoServicos()
{
    const IniFile ini = Configuracao::abre();
    const QString nacional = ini.readString(Configuracao::SecServicos, Configuracao::KeyHostNacional,
                                            Configuracao::hostNacionalPadrao());
    const QString internacional = ini.readString(Configuracao::SecServicos, Configuracao::KeyHostInternacional,
                                                 Configuracao::hostInternacionalPadrao());
    // The relay address is trimmed, forced to https and given a trailing slash, since
    // EnderecoRelay appends its path directly.
    const QString relay = comBarra(Configuracao::comHttps(
        ini.readString(Configuracao::SecServicos, Configuracao::KeyUrlRelay, Configuracao::urlRelayPadrao()).trimmed()));
    const int espera = ini.readInteger(Configuracao::SecServicos, Configuracao::KeyTempoEsperaServicos, 30000);
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    e.hostNacional = nacional;
    e.hostInternacional = internacional;
    e.urlRelay = relay;
    // A zero or negative timeout falls back to 30 s.
    e.tempoEsperaMs = espera > 0 ? espera : 30000;
    // Dropping the client makes the next call use the new hosts and timeout; the address in force
    // is left as it is.
    e.cliente.reset();
}

void DefineJanelaServicos(const JanelaServicos &janela) { g_janela = janela; }

void DefinePausasValidacao(int antesDeRepetirMs, int aoTerminarMs)
{
    g_pausaRepeticaoMs = antesDeRepetirMs;
    g_pausaFinalMs = aoTerminarMs;
}

void ReiniciaServicos()
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    // Back to the state before the first sync: the next sync reads Sistema.UrlSite anew, and the
    // hosts, relay and timeout return to their defaults.
    e.iniciado = false;
    e.url.clear();
    e.espelho.clear();
    e.cliente.reset();
    e.hostNacional = Configuracao::hostNacionalPadrao();
    e.hostInternacional = Configuracao::hostInternacionalPadrao();
    e.urlRelay = Configuracao::urlRelayPadrao();
    e.tempoEsperaMs = 30000;
}

// ---- Wrappers -------------------------------------------------------------------------------------

bool PingServidor(const net::Cancellation &cancelamento)
{
    Estado &e = estado();
    QString url;
    int espera = 0;
    {
        std::lock_guard guard(e.lock);
        // On the ping thread sincroniza does nothing, so the address last set on the main thread
        // or by an earlier ping is used.
        sincroniza(e);
        // With no address yet the ping starts on the national host and records it, so the main
        // thread takes it up at its next sync.
        if (e.url.isEmpty())
            e.url = variante(e.hostNacional);
        url = e.url;
        espera = e.tempoEsperaMs;
    }
    QString texto;
    try {
        // The ping has a client of its own: the cached one belongs to the main thread.
        quivarelWSPortType ping(url + CaminhoQuivarelWS);
        configuraEspera(ping, espera);
        // Terminate cancels this token, ending the call with a Cancelled error.
        ping.control().cancellation = cancelamento;
        return ping.getPing().ok;
    } catch (const NetError &erro) {
        // A cancelled ping is a stop, not a failure: it neither moves the address nor warns.
        if (erro.kind() == NetError::Kind::Cancelled)
            return false;
        texto = erro.message();
    } catch (...) {
        texto = textoDoErro(std::current_exception());
    }
    bool avisa = false;
    {
        std::lock_guard guard(e.lock);
        // Any failure drops the cached client, since the address is about to move.
        e.cliente.reset();
        if (e.url == url) { // not moved meanwhile by another failed ping
            // In support mode the error is shown once per round of the two domains.
            avisa = e.modoAdministrador && comBarra(url).compare(variante(e.hostNacional), Qt::CaseInsensitive) == 0;
            e.url = proximaUrl(e, url);
        }
    }
    // The warning is raised after the lock is released, and from the worker it is queued to the
    // main thread.
    if (avisa)
        mostraNaThreadPrincipal(QStringLiteral("Erro ao acessar o Web Service do QUIVAREL.\n\r\n\r") + texto);
    return false;
}

std::optional<ctGetDadosIniciasReturn> ObtemDadosIniciais()
{
    // Off-line gives nullopt without a call; a call that fails throws to the caller.
    if (!EstaOnline())
        return std::nullopt;
    return cliente()->getDadosIniciais(Estabelecimento.NumCpfCnpj);
}

bool EnviaTransmissaoServidor(int seqTransmissao, const QString &cpfResponsavel, const QString &retornoAnvisa)
{
    try {
        QSqlQuery q = Database::current()->exec(
            QStringLiteral("SELECT DAT_INICIO_PERIODO, DAT_FIM_PERIODO, DAT_TRANSMISSAO, DES_RESULTADO_TRANSMISSAO "
                           "FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?"),
            {seqTransmissao});
        QList<QVariantList> linhas;
        while (q.next())
            linhas.append({q.value(0), q.value(1), q.value(2), q.value(3)});
        // Anything but exactly one row returns true without contacting the service.
        if (linhas.size() != 1)
            return true;
        const QVariantList &linha = linhas.first();
        ctTransmissao t;
        t.num_cnpj = cnpjEstabelecimento();
        t.num_cpf_rt = SomenteNumeros(cpfResponsavel);
        t.dat_inicio = dataDoBanco(linha[0]);
        t.dat_fim = dataDoBanco(linha[1]);
        t.dat_transmissao = dataDoBanco(linha[2]);
        // An empty retornoAnvisa falls back to the result text stored with the transmission.
        t.des_retorno_anvisa = retornoAnvisa.isEmpty() ? linha[3].toString().trimmed() : retornoAnvisa;
        try {
            return cliente()->setTransmissao(t).ok;
        } catch (const NetError &) {
            return false; // the maker's copy of the record is not essential
        }
    } catch (...) {
        MostraErro(textoDoErro(std::current_exception()));
        return false;
    }
}

std::optional<ctGetInformativoReturn> ObtemInformativo(int seqInformativo, const QString &direcao)
{
    if (!EstaOnline())
        return std::nullopt;
    try {
        // Any failure gives nullopt without a dialog.
        return cliente()->getInformativo({seqInformativo, direcao});
    } catch (...) {
        return std::nullopt;
    }
}

ctRetorno RegistraBackupServidor(const QString &nomeArquivo)
{
    // Registers the file name with an empty body; there is no on-line check, so a failed call
    // throws to the caller.
    const ctRetorno r = cliente()->setBackup({cnpjEstabelecimento(), QByteArray(), nomeArquivo});
    // On success the local time of the last backup is stored in the settings; on a refusal the
    // service's message is shown.
    if (r.ok)
        Configuracao::abre().writeString(Configuracao::SecUltimoBkp, Configuracao::KeyData,
                                         Clock::now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    else
        MostraErro(r.mensagem);
    return r;
}

std::optional<ctGetBackupListaReturn> ObtemListaBackups(const QString &mes, const QString &ano,
                                                        const QString &autenticado)
{
    if (!EstaOnline())
        return std::nullopt;
    ctGetBackupListaReturn r = cliente()->getBackupLista({cnpjEstabelecimento(), mes, ano, autenticado});
    // A non-empty message is shown, but the list is still returned.
    if (!r.mensagem.isEmpty())
        MostraErro(r.mensagem);
    return r;
}

std::optional<ctGetMedicamentoReturn> ObtemMedicamento(const QString &registro)
{
    if (!EstaOnline())
        return std::nullopt;
    // The register number is formatted before sending; a failed call throws to the caller.
    return cliente()->getMedicamento(FormataRegistroMS(registro));
}

std::optional<ctGetSqlRemotoReturn> ObtemSqlRemoto(const QString &cnpj)
{
    if (g_janela.mostraAguarde)
        g_janela.mostraAguarde(QStringLiteral("Verificando Serviços WEB. Aguarde..."));
    try {
        // Commands travel only over verified https.
        quivarelWSPortTypePtr servico = cliente();
        ctGetSqlRemotoReturn r = servico->getSqlRemoto({normalizeCpfCnpj(cnpj)});
        // A reply whose last address is not https is treated as a TLS failure and goes through the
        // catch below like any other error.
        if (!servico->lastUrl().startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            throw NetError(NetError::Kind::Tls, QStringLiteral("O serviço não respondeu por conexão segura."));
        if (g_janela.escondeAguarde)
            g_janela.escondeAguarde();
        return r;
    } catch (...) {
        const QString texto = textoDoErro(std::current_exception());
        if (g_janela.escondeAguarde)
            g_janela.escondeAguarde();
        // Any failure marks the remote services unavailable and sets the panel to off-line; on
        // both paths the wait window is closed first.
        Sistema.ServicosRemotosIndisponiveis = true;
        if (g_janela.painelConexao)
            g_janela.painelConexao(QStringLiteral("Off-line"));
        if (Sistema.ModoAdministrador)
            MostraErro(QStringLiteral("QUIVAREL Administrador, ocorreu o seguinte erro no sqlremoto:\n\r") + texto);
        else
            MostraErro(QStringLiteral("Não foi possível acessar os serviços remotos. O QUIVAREL será executado off-line. "
                                      "Verifique sua conexão com a internet e reinicie o QUIVAREL para utilizá-lo "
                                      "on-line!"));
        return std::nullopt;
    }
}

ctSetSqlRemotoExecutadoReturn InformaSqlRemotoExecutado(int seqSqlRemoto, const QString &resultado)
{
    // A report that fails gives a default-built return, without a dialog.
    return informaExecucao(seqSqlRemoto, resultado, false).value_or(ctSetSqlRemotoExecutadoReturn{});
}

void ExecutaSqlRemoto(const QString &cnpjInformado)
{
    // Errors outside the per-command handling, the establishment query among them, end the routine
    // silently.
    try {
        QString cnpj = cnpjInformado;
        // With no document given, the establishment's own is read from the database.
        if (cnpj.isEmpty())
            cnpj = Database::current()->scalar(QStringLiteral("SELECT NUM_CPF_CNPJ FROM vw_estabelecimento")).toString();
        QSet<int> recebidos;
        // Asks for commands until none comes, the same one comes back, the administrator declines,
        // the report fails, or a critical command fails.
        for (;;) {
            const std::optional<ctGetSqlRemotoReturn> r = ObtemSqlRemoto(cnpj);
            if (!r || r->sql_comando.trimmed().isEmpty())
                return;
            // A command the service sends again was not recorded as done: running it once more
            // would loop for ever.
            if (recebidos.contains(r->seq_sql_remoto))
                return;
            recebidos.insert(r->seq_sql_remoto);
            if (Sistema.ModoAdministrador
                && !Confirma(QStringLiteral("Administrador, existe sql remoto para este cliente. Deseja executá-lo?")))
                return;
            QString resultado;
            bool falhou = false;
            try {
                // The command runs as sent, on the program's connection.
                Database::current()->exec(r->sql_comando);
                // The outcome, success or error text, names the user and is reported back to the
                // service.
                resultado = QStringLiteral("Executado com SUCESSO por ") + Usuario.NomPessoa;
            } catch (...) {
                falhou = true;
                resultado = textoDoErro(std::current_exception()) + QStringLiteral("\n\rExecutado por ")
                    + Usuario.NomPessoa;
            }
            // A result that cannot be reported ends the loop, after the dialog raised by
            // informaExecucao.
            if (!informaExecucao(r->seq_sql_remoto, resultado, true))
                return;
            // A failing command marked critical ("S") stops the rest; after any other failure the
            // loop asks for the next command.
            if (falhou && r->sit_critico == QLatin1String("S"))
                return;
        }
    } catch (...) {
    }
}

void InformaVersaoCliente()
{
    try {
        // Any error is swallowed, including being off-line.
        cliente()->setPessoaVersao({cnpjEstabelecimento(), VersaoSistema});
    } catch (...) {
    }
}

QString ObtemSenhaBackup(const QString &cnpj)
{
    if (!EstaOnline())
        return {};
    try {
        const ctRetorno r = cliente()->getSenhaBackup({normalizeCpfCnpj(cnpj)});
        // On ok the password travels in mensagem; a refusal shows the message as information and,
        // like any error, gives an empty string.
        if (r.ok)
            return r.mensagem;
        Informa(r.mensagem, QStringLiteral("Informação"));
    } catch (...) {
    }
    return {};
}

bool GravaSenhaBackup(const QString &cnpj, const QString &senhaHash)
{
    if (!EstaOnline())
        return false;
    try {
        const ctRetorno r = cliente()->setSenhaBackup({normalizeCpfCnpj(cnpj), senhaHash});
        // A refusal with an empty message is not shown; either way the result is r.ok.
        if (r.ok)
            Informa(QStringLiteral("Senha do backup alterada com SUCESSO!"), QStringLiteral("Informação"));
        else if (!r.mensagem.isEmpty())
            MostraErro(r.mensagem);
        return r.ok;
    } catch (...) {
        return false;
    }
}

QString EnviaMensagemServidor(const QString &cnpj, const QString &mensagem, const QString &administrador,
                              const QString &usuario, int codigo)
{
    if (!EstaOnline())
        return {};
    try {
        ctSetMensagemSuporte entrada;
        entrada.cod_mensagem = codigo;
        entrada.des_mensagem = mensagem;
        entrada.num_cnpj = cnpj;
        entrada.sit_administrador = administrador;
        entrada.nom_usuario = usuario;
        return cliente()->setMensagemSuporte(entrada).des_resultado;
    } catch (...) {
        return {};
    }
}

namespace {

// A support message as the service takes it: the establishment, the user and the program around the text.
ctSetMensagemSuporte mensagemSuporte(const QString &mensagem, const QString &operacao, int codigo)
{
    // The fields carry more than their names: num_cnpj also holds the trade name, e-mail and
    // phone, and sit_administrador also holds the version, joined by carriage returns.
    const QChar cr = u'\r';
    ctSetMensagemSuporte entrada;
    entrada.cod_mensagem = codigo;
    entrada.num_cnpj = Estabelecimento.NumCpfCnpj + u'-' + Estabelecimento.NomFantasia + cr + QStringLiteral("Email:")
                       + Estabelecimento.DesEmail + cr + QStringLiteral("Telefone:") + Estabelecimento.NumFone;
    // The text is preceded by the machine's IP and the operation, with a blank line before the
    // message.
    entrada.des_mensagem =
        QStringLiteral("IP: ") + RetornaIP() + cr + QStringLiteral("Operação: ") + operacao + cr + cr + mensagem;
    entrada.sit_administrador = (Sistema.ModoAdministrador ? QStringLiteral("Sim") : QStringLiteral("Não")) + cr
                                + QStringLiteral("Versão: ") + VersaoSistema;
    entrada.nom_usuario =
        Usuario.NumCpfCnpj + u'-' + Usuario.NomPessoa + QStringLiteral(" - Email: ") + Usuario.DesEmail;
    return entrada;
}

// The threads sending support messages, stopped and waited for when the program ends.
struct EnviosSuporte
{
    std::mutex lock;
    std::vector<std::thread> threads;
    net::Cancellation cancelamento;
};
EnviosSuporte &envios()
{
    static EnviosSuporte e;
    return e;
}

} // namespace

void EnviaMensagemSuporte(const QString &texto, const QString &operacao, int codigo)
{
    // Blank text sends nothing; the rest goes synchronously through EnviaMensagemServidor, which
    // checks the connection and ignores failures.
    const QString mensagem = texto.trimmed();
    if (mensagem.isEmpty())
        return;
    const ctSetMensagemSuporte m = mensagemSuporte(mensagem, operacao, codigo);
    EnviaMensagemServidor(m.num_cnpj, m.des_mensagem, m.sit_administrador, m.nom_usuario, codigo);
}

void EnviaMensagensSuporte(const QStringList &textos, const QString &operacao, int codigo)
{
    QList<ctSetMensagemSuporte> mensagens;
    // Blank texts are skipped and the others are trimmed before being wrapped.
    for (const QString &t : textos)
        if (!t.trimmed().isEmpty())
            mensagens << mensagemSuporte(t.trimmed(), operacao, codigo);
    // Nothing starts while off-line or when every text was blank.
    if (mensagens.isEmpty() || !EstaOnline())
        return;
    Estado &e = estado();
    QString endereco;
    int espera = 0;
    {
        std::lock_guard guard(e.lock);
        sincroniza(e);
        // The endpoint and timeout are taken here, on the calling thread, so the worker never
        // reads the shared state.
        endereco = base(e) + CaminhoQuivarelWS;
        espera = e.tempoEsperaMs;
    }
    EnviosSuporte &envio = envios();
    std::lock_guard guard(envio.lock);
    static bool aoTerminar = false;
    // Registers a post-routine only once per process, so that when the application object goes the
    // remaining batches are cancelled and joined.
    if (!std::exchange(aoTerminar, true))
        qAddPostRoutine([] { AguardaMensagensSuporte(true); });
    // Each batch gets its own thread, which stays in envio.threads until AguardaMensagensSuporte
    // joins it.
    envio.threads.emplace_back([mensagens, endereco, espera, cancelamento = envio.cancelamento] {
        // A client of its own: the cached one belongs to the main thread.
        quivarelWSPortType servico(endereco);
        configuraEspera(servico, espera);
        servico.control().cancellation = cancelamento;
        for (const ctSetMensagemSuporte &m : mensagens) {
            // Checked before each message, so a cancellation skips the rest of the batch.
            if (cancelamento.isCancelled())
                return;
            try {
                servico.setMensagemSuporte(m);
            } catch (...) {
                // A message that does not go is not the user's concern, as when sent one by one.
            }
        }
    });
}

void AguardaMensagensSuporte(bool cancela)
{
    EnviosSuporte &envio = envios();
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(envio.lock);
        // The list is swapped out under the lock so the joins run without it and new batches can
        // start meanwhile.
        threads.swap(envio.threads);
        if (cancela)
            envio.cancelamento.cancel();
    }
    for (std::thread &t : threads)
        t.join();
    std::lock_guard guard(envio.lock);
    envio.cancelamento.reset();
}

// ---- Relay scripts and the registration check -----------------------------------------------------

QString EnderecoRelay(const QString &script)
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    // After CarregaConfiguracaoServicos the relay address ends with a slash, so the path is
    // appended directly.
    return e.urlRelay + QStringLiteral("quivarelweb/curlAnvisa/") + script;
}

// The relay's hash parameter: MD5Texto of the establishment's document number followed by its key.
QString ParametroHash() { return MD5Texto(Estabelecimento.NumCpfCnpj + Estabelecimento.ChaveHash); }

QJsonObject LeRespostaRelay(const QByteArray &resposta)
{
    // One medicine's few fields: bounded before a reader builds it, like every answer from outside.
    if (const QString m = jsonlimitado::verifica(resposta, {1000, 8}); !m.isEmpty())
        throw Error(QStringLiteral("Resposta inválida da consulta à ANVISA: %1").arg(m));
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(resposta.trimmed(), &erro);
    if (doc.isObject())
        return doc.object();
    // A one-element array holding an object is unwrapped and an empty array gives an empty object;
    // any other shape throws, naming the parse error when there is one.
    if (doc.isArray() && doc.array().size() <= 1
        && (doc.array().isEmpty() || doc.array().first().isObject()))
        return doc.array().isEmpty() ? QJsonObject() : doc.array().first().toObject();
    throw Error(QStringLiteral("Resposta inválida da consulta à ANVISA: %1")
                    .arg(erro.error != QJsonParseError::NoError ? jsonlimitado::motivo(erro.error)
                                                                : QStringLiteral("não é um objeto JSON")));
}

void ValidaMedicamentoAnvisa(const QString &registro, TMedicamentoAnvisa &medicamento)
{
    // The result is reset first to pending ("P"), not found, with the formatted register number,
    // which is what every early return leaves.
    medicamento = TMedicamentoAnvisa{};
    medicamento.SitAnvisa = QStringLiteral("P");
    medicamento.Encontrado = false;
    medicamento.NumRegMinSaude = FormataRegistroMS(registro);
    if (registro.trimmed().isEmpty())
        return;

    Database &db = *Database::current();
    const QVariant situacao = db.scalar(QStringLiteral("SELECT SIT_ANVISA FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ?"),
                                        {medicamento.NumRegMinSaude});
    // A stored situation replaces the pending mark; "S" counts as validated and needs no network
    // call.
    if (!situacao.isNull())
        medicamento.SitAnvisa = situacao.toString();
    if (medicamento.SitAnvisa == QLatin1String("S")) {
        medicamento.Encontrado = true;
        return;
    }
    // Off-line the stored situation is returned, with Encontrado false.
    if (!EstaOnline())
        return;

    net::HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = EnderecoRelay(QStringLiteral("validar_ms.php"));
    pedido.body = net::HttpClient::formEncode({{QStringLiteral("nu_reg"), medicamento.NumRegMinSaude},
                                               {QStringLiteral("cnpj"), Estabelecimento.NumCpfCnpj},
                                               {QStringLiteral("hash"), ParametroHash()},
                                               {QStringLiteral("TIME"), Clock::now().toString(QStringLiteral("hh:mm:ss"))}});
    pedido.headers = {{"Content-Type", "application/json"}, {"Connection", "keep-alive"}, {"Cache-Control", "no-cache"}};
    pedido.userAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
    pedido.maxRedirects = 5;
    net::HttpClient http;
    http.requireHttps();
    // Only the idle timeout is set, at 10 s; there is no connect limit of its own.
    http.control().idleTimeoutMs = 10000;
    net::HttpResponse resposta;
    // A network failure gets one retry after g_pausaRepeticaoMs.
    try {
        resposta = http.send(pedido);
        resposta.ensureSuccess();
    } catch (const NetError &) {
        Aguarda(g_pausaRepeticaoMs);
        resposta = http.send(pedido); // a second failure reaches the caller; nothing is marked
        resposta.ensureSuccess();
    }

    // In support mode the raw reply is saved in the system folder, named after the register's
    // digits; a file that cannot be opened is skipped.
    if (Sistema.ModoAdministrador) {
        QFile copia(Sistema.PastaSistema + QStringLiteral("html_validar_produto ") + SomenteNumeros(registro)
                    + QStringLiteral(".html"));
        if (copia.open(QIODevice::WriteOnly))
            copia.write(resposta.body);
    }

    try {
        const QJsonObject objeto = LeRespostaRelay(resposta.body);
        // Each non-empty field is stored and marks the medicine found, so any one of the three
        // fields is enough.
        const auto campo = [&](const char *nome, QString &destino) {
            const QString valor = objeto.value(QLatin1String(nome)).toString().trimmed();
            if (!valor.isEmpty()) {
                destino = valor;
                medicamento.Encontrado = true;
            }
        };
        campo("nome_comercial", medicamento.NomeComercial);
        campo("empresa_detentora", medicamento.EmpresaDetentora);
        campo("apresentacao_comercial", medicamento.ApresentacaoComercial);
        medicamento.Descricao = medicamento.NomeComercial + u' ' + medicamento.ApresentacaoComercial;
        // The outcome is written back, "S" when any field came and "I" otherwise, so a later check
        // of an "S" register stays local.
        medicamento.SitAnvisa = medicamento.Encontrado ? QStringLiteral("S") : QStringLiteral("I");
        db.exec(QStringLiteral("UPDATE PRODUTO SET SIT_ANVISA = ? WHERE NUM_REG_MIN_SAUDE = ?"),
                {medicamento.SitAnvisa, medicamento.NumRegMinSaude});
    } catch (const Error &erro) {
        // An Error from reading the reply or from the update is shown as information, and the
        // stored situation stays as it was.
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), erro.message());
    }
    // The final pause runs on every path that got a reply, including one shown as invalid.
    Aguarda(g_pausaFinalMs);
}
