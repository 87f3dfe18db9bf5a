/*
 * Answers the SNGPC SOAP operations from a FakeHttpServer handler. atende parses each request body
 * into a Chamada, records it, and picks a reply: a queued failure first, then a SOAP fault for a
 * malformed envelope or a mismatched SOAPAction, else the operation's result text, which a queued
 * response may replace. enviaArquivo stores each accepted file in m_recebidos and gives its hash a
 * default query entry, so a later query for that hash finds it. Credentials, the moment and the
 * queues are set by the test before the calls.
 */
#include "testsupport/FakeAnvisa.h"

#include "frame/Configuracao.h"
#include "platform/Errors.h"
#include "platform/zip/Zip.h"
#include "testsupport/EsquemaSngpc.h"

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Operations must arrive in this namespace, and SOAPAction must equal it followed by the operation
// name; replies declare it as their default namespace.
const QString Namespace = QStringLiteral("http://tempuri.org/");

// The fault text is HTML-escaped so that it cannot break the envelope's XML.
QByteArray falhaSoap(const QString &texto)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<soap:Fault><faultcode>soap:Client</faultcode><faultstring>")
           + texto.toHtmlEscaped().toUtf8()
           + QByteArrayLiteral("</faultstring></soap:Fault></soap:Body></soap:Envelope>");
}

FakeHttpServer::Reply resposta(int status, const QByteArray &corpo)
{
    FakeHttpServer::Reply r;
    r.status = status;
    r.contentType = "text/xml; charset=utf-8";
    r.body = corpo;
    return r;
}

} // namespace

FakeAnvisa::FakeAnvisa(const QString &certificado, const QString &chave)
{
    if (!certificado.isEmpty())
        m_servidor.acceptTls(certificado, chave);
    // The handler takes every request, so the server's own reply queue and default reply are never
    // consulted.
    m_servidor.setHandler([this](const FakeHttpServer::Request &pedido) { return atende(pedido); });
}

void FakeAnvisa::apontaConfiguracao() const
{
    IniFile ini = Configuracao::abre();
    // Both URLs share the one listening port; only the path tells production from homologation,
    // which atende reads back into Chamada::homologacao.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_servidor.serverPort());
    ini.writeString(Configuracao::SecAnvisa, Configuracao::KeyUrlProducao, base + CaminhoProducao);
    ini.writeString(Configuracao::SecAnvisa, Configuracao::KeyUrlHomologacao, base + CaminhoHomologacao);
}

void FakeAnvisa::defineCredenciais(const QString &email, const QString &senha)
{
    m_email = email;
    m_senha = senha;
}

void FakeAnvisa::defineConsulta(const QString &hash, const QList<Arquivo> &arquivos)
{
    // Keys are upper-cased to match hashDe and the upper-cased hash that consulta looks up, so
    // callers may pass either case.
    m_consultas.insert(hash.toUpper(), arquivos);
}

QList<FakeAnvisa::Chamada> FakeAnvisa::chamadas(const QString &operacao) const
{
    QList<Chamada> lista;
    for (const Chamada &c : m_chamadas)
        if (c.operacao == operacao)
            lista.append(c);
    return lista;
}

QString FakeAnvisa::hashDe(const QByteArray &texto)
{
    QByteArray limpo = texto;
    // Line breaks and tabs are removed anywhere in the text before hashing, so the hash does not
    // change with indentation or line endings; the hex digest is upper-cased.
    limpo.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\t', QByteArray());
    return QString::fromLatin1(QCryptographicHash::hash(limpo, QCryptographicHash::Md5).toHex().toUpper());
}

QByteArray FakeAnvisa::envelopeResposta(const QString &operacao, const QString &resultado)
{
    QByteArray corpo;
    QXmlStreamWriter w(&corpo);
    w.writeStartDocument();
    w.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("soap"));
    w.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Envelope"));
    w.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Body"));
    // The default namespace is declared after the response element is opened, so the declaration
    // lands on that element and the Result child inherits it; writeEndDocument closes every open
    // element.
    w.writeStartElement(operacao + QStringLiteral("Response"));
    w.writeDefaultNamespace(Namespace);
    w.writeTextElement(operacao + QStringLiteral("Result"), resultado);
    w.writeEndDocument();
    return corpo;
}

FakeHttpServer::Reply FakeAnvisa::atende(const FakeHttpServer::Request &pedido)
{
    Chamada c;
    c.tls = pedido.tls;
    c.homologacao = QString::fromLatin1(pedido.path).startsWith(CaminhoHomologacao);
    c.soapAction = QString::fromUtf8(pedido.header("SOAPAction")).remove(u'"');

    // The body: Envelope/Body/<operation xmlns="http://tempuri.org/"><param>text</param>...
    QXmlStreamReader r(pedido.body);
    // Depth counts open elements: 1 is Envelope, 2 Body, 3 the operation and 4 its parameters.
    // readElementText consumes a parameter's end tag, so the depth is lowered by hand there rather
    // than by the end-element branch.
    int profundidade = 0;
    bool noCorpo = false;
    bool namespaceOk = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++profundidade;
            if (profundidade == 2 && r.name() == u"Body")
                noCorpo = true;
            else if (noCorpo && profundidade == 3) {
                c.operacao = r.name().toString();
                namespaceOk = r.namespaceUri() == Namespace;
            } else if (noCorpo && profundidade == 4) {
                const QString nome = r.name().toString();
                c.parametros.insert(nome, r.readElementText());
                --profundidade;
            }
        } else if (r.isEndElement()) {
            --profundidade;
        }
    }
    c.arq = QByteArray::fromBase64(c.parametros.value(QStringLiteral("Arq")).toLatin1());

    FakeHttpServer::Reply reply;
    // A queued failure takes precedence even over a malformed request; the call is still recorded
    // with whatever was parsed, and its resposta stays empty.
    if (!m_falhas.isEmpty()) {
        reply = m_falhas.dequeue();
    } else if (r.hasError() || c.operacao.isEmpty() || !namespaceOk) {
        reply = resposta(500, falhaSoap(QStringLiteral("Requisição SOAP inválida.")));
    } else if (c.soapAction != Namespace + c.operacao) {
        reply = resposta(500, falhaSoap(QStringLiteral("Server did not recognize the value of HTTP Header SOAPAction: ")
                                        + c.soapAction + u'.'));
    } else {
        QString texto;
        // texto stays a null QString for any operation other than these three, which selects the
        // fault below; each of the three branches returns non-null text.
        if (c.operacao == u"ValidarUsuario")
            texto = credenciaisOk(c) ? QStringLiteral("OK") : MsgSenhaIncorreta;
        else if (c.operacao == u"EnviaArquivoSNGPC")
            texto = enviaArquivo(c);
        else if (c.operacao == u"ConsultaDadosArquivoSNGPC")
            texto = consulta(c);
        if (texto.isNull()) {
            reply = resposta(500, falhaSoap(QStringLiteral("Operação desconhecida: ") + c.operacao));
        } else {
            // A queued response replaces only the answered text: the operation has already run, so
            // a send has still stored its file.
            if (!m_respostas.isEmpty())
                texto = m_respostas.dequeue();
            c.resposta = texto;
            reply = resposta(200, envelopeResposta(c.operacao, texto));
        }
    }
    m_chamadas.append(c);
    return reply;
}

bool FakeAnvisa::credenciaisOk(const Chamada &c) const
{
    return c.parametros.value(QStringLiteral("Email")).compare(m_email, Qt::CaseInsensitive) == 0
           && c.parametros.value(QStringLiteral("Senha")) == m_senha;
}

QString FakeAnvisa::enviaArquivo(const Chamada &c)
{
    if (!credenciaisOk(c))
        return MsgSenhaIncorreta;
    QStringList recusas;
    QList<Zip::Entrada> entradas;
    // Any Error raised while reading the archive becomes a single refusal, and the entry checks
    // below are skipped.
    try {
        entradas = Zip::leEntradas(c.arq);
    } catch (const Error &) {
        recusas << QStringLiteral("O arquivo enviado não é um arquivo compactado ZIP válido.");
    }
    if (recusas.isEmpty() && entradas.size() != 1)
        recusas << QStringLiteral("O arquivo compactado deve conter exatamente um arquivo XML.");
    QString hash;
    if (recusas.isEmpty()) {
        const QByteArray texto = entradas.first().dados;
        hash = hashDe(texto);
        // The sent hash is trimmed and compared without case; a mismatch does not stop schema
        // validation, so one answer can list both kinds of refusal.
        if (hash.compare(c.parametros.value(QStringLiteral("HashIdentificacao")).trimmed(), Qt::CaseInsensitive) != 0)
            recusas << QStringLiteral("O hash de identificação informado não confere com o arquivo enviado.");
        const QStringList erros = validaEsquemaSngpc(texto);
        for (const QString &e : erros)
            recusas << QStringLiteral("Erro de validação do XML: ") + e;
    }
    if (!recusas.isEmpty())
        return recusas.join(QStringLiteral("<BR>"));
    m_recebidos.insert(hash, entradas.first().dados);
    const QDateTime momento = m_momento.isValid() ? m_momento : QDateTime::currentDateTime();
    // An entry given through defineConsulta is kept; otherwise the file gets one record with only
    // its transmission date filled in and the other fields empty.
    if (!m_consultas.contains(hash))
        m_consultas.insert(hash, {Arquivo{momento.toString(QStringLiteral("dd/MM/yyyy")), {}, {}, {}, {}}});
    return QStringLiteral("Arquivo recebido com sucesso, em %1, ás %2. O Hash calculado foi '%3'")
        .arg(momento.toString(QStringLiteral("dd/MM/yyyy")), momento.toString(QStringLiteral("HH:mm:ss")), hash);
}

QString FakeAnvisa::consulta(const Chamada &c) const
{
    if (!credenciaisOk(c))
        return MsgSenhaIncorreta;
    // Trimmed and upper-cased to match the keys stored by hashDe and defineConsulta.
    const QString hash = c.parametros.value(QStringLiteral("Hash")).trimmed().toUpper();
    if (!m_consultas.contains(hash))
        return MsgHashNaoEncontrado;
    QString fragmento;
    QXmlStreamWriter w(&fragmento);
    w.writeStartElement(QStringLiteral("ARQUIVOS"));
    // Each record repeats the queried hash as CODIGOHASH; an empty list yields an empty ARQUIVOS
    // element.
    for (const Arquivo &a : m_consultas.value(hash)) {
        w.writeStartElement(QStringLiteral("ARQUIVO"));
        w.writeTextElement(QStringLiteral("CODIGOHASH"), hash);
        w.writeTextElement(QStringLiteral("DATATRANSMISSAO"), a.dataTransmissao);
        w.writeTextElement(QStringLiteral("INICIOREFERENCIA"), a.inicio);
        w.writeTextElement(QStringLiteral("FIMREFERENCIA"), a.fim);
        w.writeTextElement(QStringLiteral("DATAVALIDACAO"), a.dataValidacao);
        w.writeTextElement(QStringLiteral("MENSAGEMVALIDACAO"), a.mensagem);
        w.writeEndElement();
    }
    w.writeEndElement();
    return fragmento;
}
