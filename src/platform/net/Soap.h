#pragma once

#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QXmlStreamReader;

// A small SOAP 1.1 client: rpc/encoded envelopes in ISO-8859-1 (the maker's services) and
// document/literal envelopes in UTF-8 (ANVISA's), replies read by local element names.
namespace soap {

enum class Style { RpcEncoded, DocumentLiteral };

// A parameter of a request, or a member of a structure parameter.
struct Value
{
    QString name;
    QString type; // xsi:type in rpc/encoded ("xsd:string", "tns:ctTransmissao"); unused in literal
    QString text;
    QList<Value> members; // a structure when not empty (or when isStruct)
    bool isStruct = false;

    static Value string(const QString &name, const QString &text);
    static Value integer(const QString &name, qint64 value);
    static Value boolean(const QString &name, bool value);
    static Value base64(const QString &name, const QByteArray &data);
    static Value structure(const QString &name, const QString &type, const QList<Value> &members);
};

// An element of a reply, by its local name (prefixes and namespaces are ignored). A tree of nodes
// is freed without recursion, however deep it is.
struct Node
{
    QString name;
    QString text;
    QList<Node> children;
    bool nil = false;

    Node() = default;
    Node(const Node &) = default;
    Node(Node &&) noexcept = default;
    Node &operator=(const Node &) = default;
    Node &operator=(Node &&) noexcept = default;
    ~Node();

    // The first child with that local name; nullptr when there is none.
    const Node *child(const QString &localName) const;
    // The text of that child; empty when it is missing or nil.
    QString value(const QString &localName) const;
    int intValue(const QString &localName) const;
    double numberValue(const QString &localName) const;
    bool boolValue(const QString &localName) const;
    // The first element child (the "return" part of an rpc reply); an empty node when none.
    const Node &first() const;
};

// The service answered with a SOAP fault.
class Fault : public NetError
{
public:
    Fault(const QString &code, const QString &faultString, const QString &detail);
    const QString &code() const { return m_code; }
    const QString &faultString() const { return m_string; }
    const QString &detail() const { return m_detail; }

private:
    QString m_code;
    QString m_string;
    QString m_detail;
};

// Elements nested deeper than this in a reply are refused: no service answers with more than a
// few levels, and a hostile one must not exhaust the stack or the memory.
inline constexpr int MaxDepth = 256;
// Nor more elements and attributes than this in one reply: every answer holds a few, the longest
// list (the backups of a month) some hundreds; a reply of 32 MB of empty elements would hold
// millions, and each one costs a node many times its bytes. One element carries at most
// entradaxml::MaximoAtributos attributes.
inline constexpr int MaxElements = 100000;
// Nor a text longer than this (characters): the longest is the validation answer's fragment.
inline constexpr qsizetype MaxText = 8 << 20;

// The reason a reply could not be read, in Portuguese, from the reader's state (an HTML page from
// a proxy, a DTD, a document cut short or not well formed, too deep).
QString xmlReason(const QXmlStreamReader &reader);
// Whether a reply is a web page (a proxy's or a login portal's) rather than an XML document.
bool looksLikeWebPage(const QByteArray &reply);

// The request document of `operation` with its parameters.
QByteArray envelope(Style style, const QString &ns, const QString &operation, const QList<Value> &params);
// Reads a reply document and returns the first element of its Body. A Fault raises soap::Fault; a
// document that is not a SOAP envelope (or carries a DTD) raises NetError::Protocol.
Node parseBody(const QByteArray &reply);

// One SOAP endpoint.
class Service
{
public:
    Service(const QString &endpoint, const QString &ns, Style style);

    const QString &endpoint() const { return m_endpoint; }
    const QString &ns() const { return m_ns; }
    net::HttpClient &http() { return m_http; }
    // The SOAPAction of an operation: namespace + "#" + operation (rpc), namespace + operation
    // (literal, the namespace ending with "/").
    QString soapAction(const QString &operation) const;

    // Sends `operation` and returns the reply's Body element (the "...Response" element).
    Node call(const QString &operation, const QList<Value> &params);
    // The address that answered the last call, after redirects.
    const QString &lastUrl() const { return m_lastUrl; }

private:
    QString m_endpoint;
    QString m_ns;
    Style m_style;
    net::HttpClient m_http;
    QString m_lastUrl;
};

} // namespace soap
