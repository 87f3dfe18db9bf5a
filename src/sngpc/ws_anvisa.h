#pragma once

#include "platform/net/Soap.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The client of ANVISA's SNGPC service (service "sngpc", port "sngpcSoap"): document/literal SOAP
// in UTF-8, each call one element named after the operation in the service's namespace with one
// child per parameter, the result the text of the one child of the "...Response" element. The
// WSDL is never fetched: the binding is built in, and the addresses, namespace and time-out come
// from the [ANVISA] section of the settings (Configuracao), the WSDL's values by default.
class sngpcSoap
{
public:
    explicit sngpcSoap(const QString &endpoint);

    const QString &endpoint() const { return m_service->endpoint(); }
    net::TransferControl &control() { return m_service->http().control(); }
    // Points the client at another address (keeps its time-outs).
    void setEndpoint(const QString &endpoint);

    // Every call raises NetError (a SOAP fault as soap::Fault) when it fails.
    // "ok" in some letter case when the credentials are valid, else ANVISA's message.
    QString ValidarUsuario(const QString &Email, const QString &Senha);
    // `Arq` is the whole ZIP file (sent in base64).
    QString EnviaArquivoSNGPC(const QString &Email, const QString &Senha, const QByteArray &Arq,
                              const QString &HashIdentificacao);
    // An XML fragment describing the file's processing (holding "CODIGOHASH"), or a message.
    QString ConsultaDadosArquivoSNGPC(const QString &Email, const QString &Senha, const QString &CNPJ,
                                      const QString &Hash);

private:
    QString chama(const QString &operacao, const QList<soap::Value> &parametros);

    std::unique_ptr<soap::Service> m_service;
};
using sngpcSoapPtr = std::shared_ptr<sngpcSoap>;

// Binds a client to `addr` (empty: the production address over https). The WSDL flag is accepted
// for the callers' sake: with it, a "?WSDL" suffix is dropped from the address and the built-in
// binding used. A given client is re-pointed and returned; else a new one is made.
sngpcSoapPtr GetsngpcSoap(bool useWSDL = false, const QString &addr = QString(), sngpcSoapPtr client = nullptr);

namespace Anvisa {

// The production and homologation (test) addresses as configured, a leading "http://" made
// "https://": the client refuses plain http (the password and the books travel on it).
QString enderecoProducao();
QString enderecoHomologacao();
QString namespaceServico();
// The longest wait for an answer, in milliseconds.
int tempoEspera();

// The address a failed call is repeated on. An https address is kept as it is: a call carrying a
// password and a file never falls back to http.
QString enderecoRepeticao(const QString &endereco);

inline const QString OperacaoValidarUsuario = QStringLiteral("ValidarUsuario");
inline const QString OperacaoEnviaArquivo = QStringLiteral("EnviaArquivoSNGPC");
inline const QString OperacaoConsultaDados = QStringLiteral("ConsultaDadosArquivoSNGPC");

} // namespace Anvisa
