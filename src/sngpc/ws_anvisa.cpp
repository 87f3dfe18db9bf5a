/*
 * Builds the client of the SNGPC SOAP service and reads its settings. Each setting is read through
 * leConfiguracao or tempoEspera, which fall back to the built-in defaults when the settings can't
 * be read. setEndpoint rebuilds the underlying service from these values each time it runs, so a
 * changed setting takes effect the next time a client is pointed at an address. Every operation
 * goes through chama, which returns the text of the reply's first child.
 */
#include "sngpc/ws_anvisa.h"

#include "frame/Configuracao.h"
#include "platform/Errors.h"

namespace {

QString leConfiguracao(const QString &chave, const QString &padrao)
{
    // A SettingsError while opening or reading yields the default. A value that is read gets
    // trimmed; the default is returned as it is.
    try {
        return Configuracao::abre().readString(Configuracao::SecAnvisa, chave, padrao).trimmed();
    } catch (const SettingsError &) {
        return padrao;
    }
}

} // namespace

namespace Anvisa {

QString enderecoProducao()
{
    return Configuracao::comHttps(leConfiguracao(Configuracao::KeyUrlProducao, Configuracao::urlProducaoAnvisaPadrao()));
}

QString enderecoHomologacao()
{
    return Configuracao::comHttps(
        leConfiguracao(Configuracao::KeyUrlHomologacao, Configuracao::urlHomologacaoAnvisaPadrao()));
}

QString namespaceServico()
{
    QString ns = leConfiguracao(Configuracao::KeyNamespace, Configuracao::namespaceAnvisaPadrao());
    // The namespace always ends with "/": "abc" becomes "abc/", and "abc/" is kept.
    if (!ns.endsWith(u'/'))
        ns += u'/';
    return ns;
}

int tempoEspera()
{
    try {
        const int ms = Configuracao::abre().readInteger(Configuracao::SecAnvisa, Configuracao::KeyTempoEsperaServicos,
                                                        Configuracao::tempoEsperaAnvisaPadrao());
        // Zero or a negative setting falls back to the default, as a read failure does.
        return ms > 0 ? ms : Configuracao::tempoEsperaAnvisaPadrao();
    } catch (const SettingsError &) {
        return Configuracao::tempoEsperaAnvisaPadrao();
    }
}

QString enderecoRepeticao(const QString &endereco) { return endereco; }

} // namespace Anvisa

sngpcSoap::sngpcSoap(const QString &endpoint)
{
    setEndpoint(endpoint);
}

void sngpcSoap::setEndpoint(const QString &endpoint)
{
    // The whole service is replaced, not changed, so each re-pointing also reads the namespace and
    // the wait again.
    m_service = std::make_unique<soap::Service>(endpoint, Anvisa::namespaceServico(), soap::Style::DocumentLiteral);
    m_service->http().requireHttps(); // the technical responsible's password and the books travel here
    const int espera = Anvisa::tempoEspera();
    control().idleTimeoutMs = espera;
    // The idle limit is the full configured wait, while connecting waits at most 30 s. A setting
    // of 60000 gives 60000 idle and 30000 connect; 10000 gives 10000 for both.
    control().connectTimeoutMs = qMin(espera, 30000);
}

QString sngpcSoap::chama(const QString &operacao, const QList<soap::Value> &parametros)
{
    // The reply's Body holds "<operation>Response", whose one child holds the result text.
    const soap::Node resposta = m_service->call(operacao, parametros);
    return resposta.first().text;
}

QString sngpcSoap::ValidarUsuario(const QString &Email, const QString &Senha)
{
    return chama(Anvisa::OperacaoValidarUsuario,
                 {soap::Value::string(QStringLiteral("Email"), Email), soap::Value::string(QStringLiteral("Senha"), Senha)});
}

QString sngpcSoap::EnviaArquivoSNGPC(const QString &Email, const QString &Senha, const QByteArray &Arq,
                                     const QString &HashIdentificacao)
{
    return chama(Anvisa::OperacaoEnviaArquivo,
                 {soap::Value::string(QStringLiteral("Email"), Email), soap::Value::string(QStringLiteral("Senha"), Senha),
                  soap::Value::base64(QStringLiteral("Arq"), Arq),
                  soap::Value::string(QStringLiteral("HashIdentificacao"), HashIdentificacao)});
}

QString sngpcSoap::ConsultaDadosArquivoSNGPC(const QString &Email, const QString &Senha, const QString &CNPJ,
                                             const QString &Hash)
{
    return chama(Anvisa::OperacaoConsultaDados,
                 {soap::Value::string(QStringLiteral("Email"), Email), soap::Value::string(QStringLiteral("Senha"), Senha),
                  soap::Value::string(QStringLiteral("CNPJ"), CNPJ), soap::Value::string(QStringLiteral("Hash"), Hash)});
}

sngpcSoapPtr GetsngpcSoap(bool useWSDL, const QString &addr, sngpcSoapPtr client)
{
    QString endereco = addr.trimmed();
    // The five characters of "?WSDL" are matched case-blind and dropped only when the flag is set;
    // without it the suffix stays in the address.
    if (useWSDL && endereco.endsWith(QStringLiteral("?WSDL"), Qt::CaseInsensitive))
        endereco.chop(5);
    // An address that is empty after trimming and chopping becomes the configured production
    // address.
    if (endereco.isEmpty())
        endereco = Anvisa::enderecoProducao();
    // The given client is re-pointed in place, so every holder of the same shared pointer now
    // calls the new address.
    if (client) {
        client->setEndpoint(endereco);
        return client;
    }
    return std::make_shared<sngpcSoap>(endereco);
}
