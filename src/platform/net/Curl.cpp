/*
 * Wraps one libcurl easy handle for a single transfer at a time. The constructor turns on
 * certificate checks, the connection and total time limits and the size cap, and points every
 * callback at this object. The caller then adds options, header lists, a sink and a source, and
 * calls perform. During the transfer the callbacks count bytes and enforce the cap, the idle limit
 * and cancellation, leaving flags that raise reads. raise turns the final CURLcode into a NetError
 * with a Portuguese message naming the peer.
 */
#include "platform/net/Curl.h"

#include "platform/net/NetError.h"

#include <mutex>

namespace net {

namespace {
void globalInit()
{
    // libcurl must be set up once per process before any handle exists. call_once does this on the
    // first construction, even when threads race.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString semTls(const QString &peer, const QString &detail)
{
    return QStringLiteral("O servidor %1 não ofereceu conexão segura (TLS), exigida para ele.\n\r%2").arg(peer, detail);
}
} // namespace

// Every callback receives `this` as its user pointer, so it reaches this object's counters and
// flags. The error buffer lets libcurl write its detailed message where raise can read it.
CurlEasy::CurlEasy(const TransferControl &control) : m_control(control)
{
    globalInit();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw NetError(NetError::Kind::Other, QStringLiteral("Não foi possível iniciar a comunicação de rede."));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Certificates are always verified, whatever the server.
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    m_authorities = certificateAuthorities().toLocal8Bit();
    // With an empty path CAINFO is not set, and libcurl's own certificate bundle applies.
    if (!m_authorities.isEmpty())
        set(CURLOPT_CAINFO, m_authorities.constData());
    set(CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, control.connectTimeoutMs)));
    if (control.deadlineMs > 0)
        set(CURLOPT_TIMEOUT_MS, long(control.deadlineMs));
    // The announced size is only checked when the server sends one. onWrite and onProgress also
    // stop answers that grow past the cap while arriving.
    if (control.maxReceivedBytes > 0)
        set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(control.maxReceivedBytes)); // refused by its announced size
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::onProgress);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_WRITEFUNCTION, &CurlEasy::onWrite);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_HEADERFUNCTION, &CurlEasy::onHeader);
    set(CURLOPT_HEADERDATA, this);
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(m_curl);
    for (curl_slist *list : m_lists)
        curl_slist_free_all(list);
}

void CurlEasy::setList(CURLoption option, const QList<QByteArray> &items)
{
    curl_slist *list = nullptr;
    for (const QByteArray &item : items)
        list = curl_slist_append(list, item.constData());
    // libcurl uses the list during the transfer without copying it. It is kept here and freed only
    // in the destructor.
    m_lists.append(list);
    set(option, list);
}

void CurlEasy::setSink(std::function<bool(const char *, size_t)> sink) { m_sink = std::move(sink); }

void CurlEasy::setSource(std::function<size_t(char *, size_t)> source)
{
    m_source = std::move(source);
    set(CURLOPT_READFUNCTION, &CurlEasy::onRead);
    set(CURLOPT_READDATA, this);
}

size_t CurlEasy::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    // Returning anything other than `bytes` makes libcurl stop. Bytes are counted after decoding,
    // so with a 10 MB cap a small compressed body that expands past 10 MB stops here. m_tooLarge
    // makes raise report TooLarge and not a file error.
    const size_t bytes = size * count;
    me->m_received += qint64(bytes);
    if (me->m_control.maxReceivedBytes > 0 && me->m_received > me->m_control.maxReceivedBytes) {
        me->m_tooLarge = true; // a decoded answer past the cap (a compression bomb) stops here
        return 0;
    }
    if (me->m_sink && !me->m_sink(data, bytes))
        return 0; // stops the transfer with CURLE_WRITE_ERROR
    return bytes;
}

size_t CurlEasy::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    // Returning 0 tells libcurl the upload is over. Without a source, nothing is sent.
    return me->m_source ? me->m_source(data, size * count) : 0;
}

size_t CurlEasy::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlEasy *>(self);
    const size_t bytes = size * count;
    // The data is not zero-terminated, so the line is built from its length. Only the headers of
    // the last answer remain.
    QByteArray line(data, qsizetype(bytes));
    if (line.startsWith("HTTP/"))
        me->m_headerLines.clear(); // a new answer after a redirect or "100 Continue"
    line = line.trimmed();
    if (!line.isEmpty())
        me->m_headerLines.append(line);
    return bytes;
}

int CurlEasy::onProgress(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                         curl_off_t ulnow)
{
    auto *me = static_cast<CurlEasy *>(self);
    // A non-zero return stops the transfer with CURLE_ABORTED_BY_CALLBACK. raise then uses
    // m_tooLarge and m_idleExpired to tell a cap or idle stop from a cancel.
    if (me->m_control.cancellation.isCancelled())
        return 1;
    if (me->m_control.maxReceivedBytes > 0 && qint64(dlnow) > me->m_control.maxReceivedBytes) {
        me->m_tooLarge = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    const qint64 moved = qint64(dlnow) + qint64(ulnow);
    // Any change in bytes sent plus received restarts the idle clock. For example, with
    // idleTimeoutMs 30000 and the total stuck for over 30 s, the transfer stops as a timeout.
    if (moved != me->m_lastMoved) {
        me->m_lastMoved = moved;
        me->m_lastMoveAt = now;
    } else if (me->m_control.idleTimeoutMs > 0
               && now - me->m_lastMoveAt > std::chrono::milliseconds(me->m_control.idleTimeoutMs)) {
        me->m_idleExpired = true;
        return 1;
    }
    // Any upload activity makes the upload figures the ones reported; otherwise the download
    // figures are.
    const bool upload = ultotal > 0 || ulnow > 0;
    me->m_done = upload ? qint64(ulnow) : qint64(dlnow);
    me->m_total = upload ? qint64(ultotal) : qint64(dltotal);
    if (me->m_reportDirectly && me->m_control.progress)
        me->m_control.progress(me->m_done, me->m_total);
    return 0;
}

void CurlEasy::perform(const QString &peer)
{
    // Every per-transfer flag and counter is reset here, so the same handle can perform again.
    // m_lastMoved of -1 makes the first progress call always count as movement.
    m_headerLines.clear();
    m_localError.clear();
    m_idleExpired = false;
    m_tooLarge = false;
    m_received = 0;
    m_lastMoved = -1;
    m_lastMoveAt = std::chrono::steady_clock::now();
    m_reportDirectly = !onMainThread();

    CURLcode code = CURLE_OK;
    qint64 reportedDone = -1;
    qint64 reportedTotal = -1;
    // The second callable passes m_done and m_total to the progress hook only when they differ
    // from the last pair it sent. The -1 start values ensure the first pair is sent.
    runResponsive([&] { code = curl_easy_perform(m_curl); },
                  [&] {
                      if (!m_control.progress)
                          return;
                      const qint64 done = m_done;
                      const qint64 total = m_total;
                      if (done != reportedDone || total != reportedTotal) {
                          reportedDone = done;
                          reportedTotal = total;
                          m_control.progress(done, total);
                      }
                  });
    if (code != CURLE_OK)
        raise(code, peer);
}

long CurlEasy::responseCode() const
{
    long code = 0;
    // libcurl gives 0 when no response code was received.
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

void CurlEasy::raise(CURLcode code, const QString &peer) const
{
    using Kind = NetError::Kind;
    // The handle's own error text is preferred when libcurl wrote one; otherwise the generic text
    // for the code is used.
    const QString detail = QString::fromLocal8Bit(*m_errorBuffer ? m_errorBuffer : curl_easy_strerror(code));
    const int status = int(responseCode());
    // This is checked before the switch because a cap hit in onWrite surfaces as CURLE_WRITE_ERROR
    // and one in onProgress as CURLE_ABORTED_BY_CALLBACK. The MB figure is the cap shifted right
    // by 20, at least 1: a cap of 5242880 shows 5, and one of 300000 shows 1.
    if (m_tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw NetError(Kind::TooLarge,
                       QStringLiteral("A resposta de %1 excede o tamanho máximo aceito (%2 MB). Nada foi aproveitado.")
                           .arg(peer)
                           .arg(qMax<qint64>(1, m_control.maxReceivedBytes >> 20)),
                       status);
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        // Here the only flag left to check is the idle one; any other callback stop counts as a
        // user cancel.
        if (m_idleExpired)
            throw NetError(Kind::Timeout, QStringLiteral("Tempo de espera esgotado na comunicação com %1.").arg(peer));
        throw NetError(Kind::Cancelled, QStringLiteral("Operação cancelada."));
    case CURLE_OPERATION_TIMEDOUT:
        throw NetError(Kind::Timeout, QStringLiteral("Tempo de espera esgotado na comunicação com %1.").arg(peer));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        throw NetError(Kind::Connect,
                       QStringLiteral("Não foi possível comunicar com %1.\n\r%2").arg(peer, detail), status);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        throw NetError(Kind::Tls,
                       QStringLiteral("A conexão segura com %1 foi recusada: o certificado do servidor não "
                                      "é válido ou não é confiável.\n\r%2")
                           .arg(peer, detail));
    case CURLE_SSL_CONNECT_ERROR:
        // The hand-shake failed before any certificate was seen: a server answering in clear (an
        // http server on the https address) or one that speaks no TLS this program accepts. Still
        // a refusal, never a reason to go on in clear.
        throw NetError(Kind::Tls, semTls(peer, detail));
    case CURLE_USE_SSL_FAILED: throw NetError(Kind::TlsNotOffered, semTls(peer, detail));
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        throw NetError(Kind::Login, QStringLiteral("O servidor %1 recusou o usuário ou a senha.").arg(peer), status);
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        // A message recorded by this object's own reading or writing, when present, says more than
        // libcurl's text.
        throw NetError(Kind::File, m_localError.isEmpty() ? detail : m_localError);
    default:
        throw NetError(Kind::Protocol,
                       QStringLiteral("Falha na comunicação com %1: %2").arg(peer, detail), status);
    }
}

} // namespace net
