/*
 * Builds SOAP request envelopes from Value trees and turns replies into Node trees. In RPC/encoded
 * style the envelope is ISO-8859-1 with xsi:type attributes and a tns-prefixed operation;
 * otherwise it is UTF-8 with the operation in a default namespace. Service::call posts the
 * envelope through its HttpClient and passes the reply to parseBody(). parseBody() rejects web
 * pages and DTDs, builds the tree with a stack, and returns the first element of the Body or
 * throws Fault for a SOAP fault.
 */
#include "platform/net/Soap.h"

#include "platform/text/EntradaXml.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace soap {

namespace {

const QString EnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString EncodingNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

// The character ranges XML 1.0 allows; other control characters and unpaired surrogates fall
// outside.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes a text for element content or an attribute. Characters the target encoding cannot carry
// become character references; characters XML cannot carry at all are dropped. A carriage return
// is written as a reference so that the parser on the other side does not turn it into a line feed.
QString escape(const QString &text, bool latin1)
{
    QString out;
    out.reserve(text.size());
    // Works on code points, so a character outside the BMP is one value and one reference, not two
    // halves.
    for (char32_t c : text.toUcs4()) {
        if (!isXmlChar(c))
            continue;
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            // Example, in Latin-1 mode: U+0151 becomes "&#337;", while U+00E9 stays a literal
            // character that Latin-1 can hold.
            if (latin1 && c > 0xFF)
                out += QStringLiteral("&#%1;").arg(uint(c));
            else
                out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

// RPC style adds xsi:type and escapes for Latin-1. A node flagged as a structure, or holding
// members, writes its members recursively and ignores its text, so an empty structure gives an
// empty element.
void writeValue(QString &out, const Value &value, Style style)
{
    const bool rpc = style == Style::RpcEncoded;
    out += u'<' + value.name;
    if (rpc && !value.type.isEmpty())
        out += QStringLiteral(" xsi:type=\"%1\"").arg(value.type);
    out += u'>';
    if (value.isStruct || !value.members.isEmpty()) {
        for (const Value &member : value.members)
            writeValue(out, member, style);
    } else {
        out += escape(value.text, rpc);
    }
    out += QStringLiteral("</") + value.name + u'>';
}

} // namespace

Value Value::string(const QString &name, const QString &text)
{
    // Each scalar carries its XML Schema type, which only the RPC style writes out.
    return {name, QStringLiteral("xsd:string"), text, {}, false};
}

Value Value::integer(const QString &name, qint64 value)
{
    return {name, QStringLiteral("xsd:int"), QString::number(value), {}, false};
}

Value Value::boolean(const QString &name, bool value)
{
    return {name, QStringLiteral("xsd:boolean"), value ? QStringLiteral("true") : QStringLiteral("false"), {}, false};
}

Value Value::base64(const QString &name, const QByteArray &data)
{
    // Base64 output is ASCII, so fromLatin1 keeps it unchanged.
    return {name, QStringLiteral("xsd:base64Binary"), QString::fromLatin1(data.toBase64()), {}, false};
}

Value Value::structure(const QString &name, const QString &type, const QList<Value> &members)
{
    return {name, type, {}, members, true};
}

// Matches on the local name only and returns the first such child, or null when there is none.
const Node *Node::child(const QString &localName) const
{
    for (const Node &c : children)
        if (c.name == localName)
            return &c;
    return nullptr;
}

QString Node::value(const QString &localName) const
{
    const Node *c = child(localName);
    // A missing child and a nil one both read as an empty string, so intValue() gives 0 and
    // boolValue() gives false for them.
    return c && !c->nil ? c->text : QString();
}

int Node::intValue(const QString &localName) const { return value(localName).trimmed().toInt(); }

double Node::numberValue(const QString &localName) const { return value(localName).trimmed().toDouble(); }

bool Node::boolValue(const QString &localName) const
{
    const QString v = value(localName).trimmed();
    // Only "true" (any case) or "1" count as true; anything else, "yes" included, is false.
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

const Node &Node::first() const
{
    // A shared empty node, so callers can chain first() and child() on a childless node without a
    // null check.
    static const Node empty;
    return children.isEmpty() ? empty : children.first();
}

Fault::Fault(const QString &code, const QString &faultString, const QString &detail)
    : NetError(Kind::Fault, QStringLiteral("O serviço respondeu com erro: %1").arg(faultString.trimmed())),
      m_code(code), m_string(faultString), m_detail(detail)
{}

// The namespace goes through escape() because it sits inside a quoted attribute; the Latin-1 flag
// follows the style, matching the encoding declared in each prolog.
QByteArray envelope(Style style, const QString &ns, const QString &operation, const QList<Value> &params)
{
    QString xml;
    if (style == Style::RpcEncoded) {
        xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                             "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"%1\" xmlns:SOAP-ENV=\"%2\" "
                             "xmlns:SOAP-ENC=\"%1\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:tns=\"%3\">"
                             "<SOAP-ENV:Body><tns:%4>")
                  .arg(EncodingNs, EnvelopeNs, escape(ns, true), operation);
        for (const Value &p : params)
            writeValue(xml, p, style);
        xml += QStringLiteral("</tns:%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(operation);
        return xml.toLatin1(); // every character above 0xFF is a reference by now
    }
    xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                         "<soap:Envelope xmlns:soap=\"%1\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                         "<soap:Body><%2 xmlns=\"%3\">")
              .arg(EnvelopeNs, operation, escape(ns, false));
    for (const Value &p : params)
        writeValue(xml, p, style);
    xml += QStringLiteral("</%1></soap:Body></soap:Envelope>").arg(operation);
    return xml.toUtf8();
}

Node::~Node()
{
    if (children.isEmpty())
        return;
    // Taken apart into one flat list, so that no destructor calls another for a deeper level.
    QList<Node> pending = std::move(children);
    while (!pending.isEmpty()) {
        Node last = std::move(pending.last());
        pending.removeLast();
        if (last.children.isDetached())
            pending.append(std::move(last.children)); // else another copy of the tree still holds them
        last.children = QList<Node>();
    }
}

bool looksLikeWebPage(const QByteArray &reply)
{
    // Only the first 1024 bytes are examined, trimmed and lowercased, and a UTF-8 byte order mark
    // is skipped.
    QByteArray start = reply.left(1024).trimmed().toLower();
    if (start.startsWith("\xef\xbb\xbf"))
        start = start.mid(3).trimmed();
    // A doctype counts as a web page only when it names html, so "<!DOCTYPE html>" does while an
    // XML doctype does not.
    if (start.startsWith("<!doctype"))
        return start.contains("html");
    return start.startsWith("<html") || start.startsWith("<head") || start.startsWith("<body");
}

QString xmlReason(const QXmlStreamReader &reader)
{
    // Maps the reader's error kind to a Portuguese reason; any other case falls through to a
    // generic message.
    switch (reader.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError: return QStringLiteral("a resposta chegou incompleta ou vazia.");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("o documento XML está mal formado (linha %1, coluna %2): %3.")
            .arg(reader.lineNumber())
            .arg(reader.columnNumber())
            .arg(entradaxml::motivoLeitor(reader));
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("elemento inesperado no documento XML (linha %1).").arg(reader.lineNumber());
    case QXmlStreamReader::CustomError: return reader.errorString(); // raised by us, already in Portuguese
    case QXmlStreamReader::NoError: break;
    }
    return QStringLiteral("o documento XML não pôde ser lido.");
}

Node parseBody(const QByteArray &reply)
{
    const auto invalid = [](const QString &reason) {
        return NetError(NetError::Kind::Protocol, QStringLiteral("Resposta inválida do serviço: ") + reason);
    };
    if (looksLikeWebPage(reply))
        throw invalid(QStringLiteral("o serviço respondeu com uma página da web em vez dos dados esperados "
                                     "(um proxy ou a rede local pode estar interceptando a conexão)."));
    // Decoded and bounded before the reader sees it; the validation answer's fragment, carried as one
    // text, is as long as a text of a reply may be.
    const entradaxml::Entrada entrada =
        entradaxml::le(reply, {MaxDepth, MaxElements, entradaxml::MaximoAtributos, MaxText});
    // A reply refused by the bounded reader is reported with that reader's reason and line.
    if (!entrada.aceita())
        throw invalid(entrada.motivo + QStringLiteral(" (linha %1).").arg(entrada.linha));
    QXmlStreamReader reader(entrada.texto);
    QList<Node> stack;
    Node root;
    bool haveRoot = false;
    // The stack holds the open elements. A start tag pushes a node, text joins the innermost open
    // node, and an end tag pops the node into its parent, or into `root` when none is left open.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // No document type declarations: nothing from outside the reply is ever read.
            throw invalid(QStringLiteral("declaração DTD não aceita."));
        case QXmlStreamReader::StartElement: {
            Node node;
            node.name = reader.name().toString();
            // Only the attribute's local name is compared, so nil in any namespace prefix marks
            // the node nil.
            for (const QXmlStreamAttribute &a : reader.attributes())
                if (a.name() == QLatin1String("nil"))
                    node.nil = a.value() == QLatin1String("true") || a.value() == QLatin1String("1");
            stack.append(std::move(node));
            break;
        }
        case QXmlStreamReader::Characters:
            // Text outside the root element has no open node and is discarded.
            if (!stack.isEmpty())
                stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Node done = std::move(stack.last());
            stack.removeLast();
            if (stack.isEmpty()) {
                root = std::move(done);
                haveRoot = true;
            } else {
                stack.last().children.append(std::move(done));
            }
            break;
        }
        default: break;
        }
    }
    // A reply that ends early or holds no element at all leaves haveRoot false.
    if (reader.hasError() || !haveRoot)
        throw invalid(xmlReason(reader));
    // The root must be an element named Envelope with a Body child holding at least one element.
    const Node *body = root.name == QLatin1String("Envelope") ? root.child(QStringLiteral("Body")) : nullptr;
    if (!body || body->children.isEmpty())
        throw invalid(QStringLiteral("envelope SOAP ausente."));
    const Node &content = body->children.first();
    if (content.name == QLatin1String("Fault")) {
        const Node *detail = content.child(QStringLiteral("detail"));
        // The detail is its own text or, when that is empty, the trimmed text of its first child
        // element.
        QString detailText = detail ? detail->text.trimmed() : QString();
        if (detail && detailText.isEmpty() && !detail->children.isEmpty())
            detailText = detail->children.first().text.trimmed();
        throw Fault(content.value(QStringLiteral("faultcode")).trimmed(), content.value(QStringLiteral("faultstring")),
                    detailText);
    }
    return content;
}

Service::Service(const QString &endpoint, const QString &ns, Style style)
    : m_endpoint(endpoint), m_ns(ns), m_style(style)
{}

QString Service::soapAction(const QString &operation) const
{
    if (m_style == Style::RpcEncoded)
        return m_ns + u'#' + operation;
    return m_ns.endsWith(u'/') ? m_ns + operation : m_ns + u'/' + operation;
}

Node Service::call(const QString &operation, const QList<Value> &params)
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = m_endpoint;
    request.body = envelope(m_style, m_ns, operation, params);
    request.headers.append(net::Header("Content-Type", m_style == Style::RpcEncoded ? "text/xml; charset=ISO-8859-1"
                                                                                    : "text/xml; charset=utf-8"));
    request.headers.append(net::Header("SOAPAction", '"' + soapAction(operation).toUtf8() + '"'));
    const net::HttpResponse response = m_http.send(request);
    // Recorded before the status check, so the effective address after redirects is kept on
    // failure too.
    m_lastUrl = response.url;
    if (!response.isSuccess()) {
        // A fault comes with status 500; any other error status has no envelope worth reading.
        if (response.status == 500 && !response.body.isEmpty()) {
            // Fault is caught first because it derives from NetError. Any other parse error is
            // swallowed so that the HTTP status is what gets reported.
            try {
                parseBody(response.body);
            } catch (const Fault &) {
                throw;
            } catch (const NetError &) {
            }
        }
        // The status is known not to be 2xx here, so this always throws.
        response.ensureSuccess();
    }
    return parseBody(response.body);
}

} // namespace soap
