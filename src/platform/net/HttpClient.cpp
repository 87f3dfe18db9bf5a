/*
 * Sends HTTP(S) requests through one libcurl transfer per call. perform() checks the scheme, sets
 * redirects, compression, cookies, headers and method, and streams the body into a caller's sink.
 * It then builds the HttpResponse from the status, effective URL and header lines. send() collects
 * the body in memory, and download() writes it through a QSaveFile. Cookies reported by each
 * finished transfer replace m_cookies and are loaded into the next one.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/Curl.h"
#include "platform/net/NetError.h"

#include <QSaveFile>
#include <QUrl>

namespace net {

// Linear search; the first header with a matching name wins, so a repeated header gives its first
// value.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const Header &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

const HttpResponse &HttpResponse::ensureSuccess() const
{
    if (!isSuccess())
        throw NetError(NetError::Kind::Http,
                       QStringLiteral("O servidor %1 respondeu com o erro %2.")
                           .arg(QUrl(url).host())
                           .arg(status),
                       status);
    return *this;
}

// Every client starts with a service call's deadline and size cap; boundAsDownload() widens both
// for large transfers.
HttpClient::HttpClient()
{
    const ReplyLimits limits = replyLimits();
    m_control.deadlineMs = limits.callDeadlineMs;
    m_control.maxReceivedBytes = limits.callMaxBytes;
}

void HttpClient::boundAsDownload(qint64 maxBytes)
{
    m_control.deadlineMs = replyLimits().downloadDeadlineMs;
    m_control.maxReceivedBytes = maxBytes;
}

// Any status returns normally here; only transport failures throw, from perform().
HttpResponse HttpClient::send(const HttpRequest &request)
{
    QByteArray body;
    HttpResponse response = perform(request, [&body](const char *data, size_t size) {
        body.append(data, qsizetype(size));
        return true;
    });
    response.body = body;
    return response;
}

HttpResponse HttpClient::get(const QString &url)
{
    HttpRequest request;
    request.url = url;
    return send(request);
}

HttpResponse HttpClient::postForm(const QString &url, const QList<FormField> &fields)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = formEncode(fields);
    request.headers.append(Header("Content-Type", "application/x-www-form-urlencoded"));
    return send(request);
}

// Names and values are percent-encoded as UTF-8 and joined with '&'. Example: {("a b", "x&y"),
// ("n", "1")} gives "a%20b=x%26y&n=1".
QByteArray HttpClient::formEncode(const QList<FormField> &fields)
{
    QByteArray out;
    for (const FormField &field : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return out;
}

HttpResponse HttpClient::download(const QString &url, const QString &filePath)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível gravar o arquivo %1.\n\r%2").arg(filePath, file.errorString()));
    HttpRequest request;
    request.url = url;
    bool writeFailed = false;
    // A short write stops the transfer through the sink's false return.
    HttpResponse response = perform(request, [&](const char *data, size_t size) {
        writeFailed = file.write(data, qint64(size)) != qint64(size);
        return !writeFailed;
    });
    // An error page must not replace the target: the temporary file is dropped before
    // ensureSuccess() throws the HTTP error.
    if (!response.isSuccess()) {
        file.cancelWriting();
        response.ensureSuccess();
    }
    if (!file.commit())
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível gravar o arquivo %1.\n\r%2").arg(filePath, file.errorString()));
    return response;
}

HttpResponse HttpClient::perform(const HttpRequest &request,
                                 const std::function<bool(const char *, size_t)> &sink)
{
    const QUrl url(request.url);
    // Messages name the host, or the whole address when it has none.
    const QString peer = url.host().isEmpty() ? request.url : url.host();
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!https && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        throw NetError(NetError::Kind::Other, QStringLiteral("Endereço inválido: %1").arg(request.url));
    // Refused before any connection is made, so nothing leaves in clear text.
    if (!https && m_httpsOnly)
        throw NetError(NetError::Kind::Tls,
                       QStringLiteral("O endereço %1 não usa conexão segura (https) e foi recusado.").arg(request.url));

    CurlEasy curl(m_control);
    const QByteArray address = url.toEncoded();
    curl.set(CURLOPT_URL, address.constData());
    curl.set(CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request stays secure: no redirect from https to plain http.
    curl.set(CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl.set(CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl.set(CURLOPT_MAXREDIRS, long(request.maxRedirects));
    // An empty string asks libcurl for every encoding it supports and to decode the answer before
    // the sink sees it.
    curl.set(CURLOPT_ACCEPT_ENCODING, "");
    if (!request.userAgent.isEmpty())
        curl.set(CURLOPT_USERAGENT, request.userAgent.constData());

    // The cookie engine of this handle starts with what earlier answers set.
    curl.set(CURLOPT_COOKIEFILE, "");
    // Each stored line is loaded into the fresh handle's cookie engine, so cookies from earlier
    // answers go out with this request.
    for (const QByteArray &cookie : m_cookies)
        curl.set(CURLOPT_COOKIELIST, cookie.constData());

    QList<QByteArray> headers;
    for (const Header &h : request.headers)
        headers.append(h.first + ": " + h.second);
    headers.append("Expect:"); // no "100-continue" round trip
    curl.setList(CURLOPT_HTTPHEADER, headers);

    // GET and HEAD send no body; every other method posts `request.body` with its explicit size,
    // so binary data with zero bytes is sent whole. CUSTOMREQUEST then renames POST to, say, PUT.
    if (request.method == "GET") {
        curl.set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl.set(CURLOPT_NOBODY, 1L);
    } else {
        curl.set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl.set(CURLOPT_POSTFIELDS, request.body.constData());
        if (request.method != "POST")
            curl.set(CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    curl.setSink(sink);
    curl.perform(peer);

    HttpResponse response;
    response.status = int(curl.responseCode());
    char *effective = nullptr;
    curl_easy_getinfo(curl.handle(), CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? QString::fromUtf8(effective) : request.url;
    // Lines without a colon, such as the status line, are skipped; names and values are trimmed.
    for (const QByteArray &line : curl.headerLines()) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    // Reached only after a successful perform(). The cookie list of this handle, including earlier
    // cookies, replaces the stored one, and libcurl's list is freed here.
    m_cookies.clear();
    curl_slist *cookies = nullptr;
    if (curl_easy_getinfo(curl.handle(), CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        for (curl_slist *c = cookies; c; c = c->next)
            m_cookies.append(QByteArray(c->data));
        curl_slist_free_all(cookies);
    }
    return response;
}

} // namespace net
