#pragma once

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace net {

using Header = std::pair<QByteArray, QByteArray>;
using FormField = std::pair<QString, QString>;

struct HttpRequest
{
    QByteArray method = "GET";
    QString url;
    QList<Header> headers;
    QByteArray body;
    QByteArray userAgent;
    bool followRedirects = true;
    int maxRedirects = 5;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QList<Header> headers;
    QString url; // the address that answered, after redirects

    bool isSuccess() const { return status >= 200 && status < 300; }
    // The value of a header (name compared without regard to case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Throws NetError::Http unless the status is 2xx.
    const HttpResponse &ensureSuccess() const;
};

// An HTTP(S) client over libcurl. Certificates are always verified; an https request never follows a
// redirect to plain http. Every answer is bounded: an overall deadline and a cap on its size (as it
// arrives and decoded), those of a call to a service unless boundAsDownload() says otherwise.
// Cookies set by the server are kept for the next requests of the same client. A call from the
// main thread keeps the windows responsive and can be cancelled through control().cancellation.
class HttpClient
{
public:
    HttpClient();

    // Only https: a plain http address (or a redirect to one) is refused before anything is sent.
    void requireHttps(bool on = true) { m_httpsOnly = on; }
    bool requiresHttps() const { return m_httpsOnly; }
    // The bounds of a download (a backup, a new version): the downloads' deadline and `maxBytes`.
    void boundAsDownload(qint64 maxBytes);

    TransferControl &control() { return m_control; }
    const TransferControl &control() const { return m_control; }

    // Sends the request; any answer with a status is returned (4xx and 5xx included). Transport
    // failures throw NetError.
    HttpResponse send(const HttpRequest &request);
    HttpResponse get(const QString &url);
    // POST of form fields (application/x-www-form-urlencoded, UTF-8).
    HttpResponse postForm(const QString &url, const QList<FormField> &fields);

    // Downloads `url` into `filePath`: the data goes to a temporary file beside it, which takes the
    // name only when the whole answer arrived with a 2xx status; otherwise NetError and the target
    // is left as it was.
    HttpResponse download(const QString &url, const QString &filePath);

    static QByteArray formEncode(const QList<FormField> &fields);

    void clearCookies() { m_cookies.clear(); }

private:
    HttpResponse perform(const HttpRequest &request, const std::function<bool(const char *, size_t)> &sink);

    TransferControl m_control;
    bool m_httpsOnly = false;
    QList<QByteArray> m_cookies; // in libcurl's cookie-file line format
};

} // namespace net
