#pragma once

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <functional>

namespace net {

// One libcurl transfer with the settings every protocol shares: certificates always verified,
// time-outs, cancellation, progress, and errors turned into NetError. Used by the HTTP, FTP and SMTP
// clients of this folder only.
class CurlEasy
{
public:
    explicit CurlEasy(const TransferControl &control);
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *handle() const { return m_curl; }
    template <typename T>
    void set(CURLoption option, T value) { curl_easy_setopt(m_curl, option, value); }
    // A list option (headers, recipients, FTP commands); the list lives as long as this object.
    void setList(CURLoption option, const QList<QByteArray> &items);

    // Received data goes to `sink`; returning false stops the transfer with `errorMessage`.
    void setSink(std::function<bool(const char *, size_t)> sink);
    // Data to send is read from `source` (returns bytes written into the buffer, 0 at the end).
    void setSource(std::function<size_t(char *, size_t)> source);
    // Header lines of the answer (HTTP), each without its line end.
    const QList<QByteArray> &headerLines() const { return m_headerLines; }
    // A local failure (file not readable or writable) reported by a sink or source.
    void setLocalError(const QString &message) { m_localError = message; }

    // Runs the transfer (responsively on the main thread) and throws NetError on failure. `peer`
    // names the server in messages.
    void perform(const QString &peer);
    long responseCode() const;

private:
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow);
    [[noreturn]] void raise(CURLcode code, const QString &peer) const;

    CURL *m_curl = nullptr;
    TransferControl m_control;
    QList<curl_slist *> m_lists;
    std::function<bool(const char *, size_t)> m_sink;
    std::function<size_t(char *, size_t)> m_source;
    QList<QByteArray> m_headerLines;
    QString m_localError;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray m_authorities;

    // Progress shared between the transfer's thread and the caller's.
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    bool m_reportDirectly = false;
    std::atomic_bool m_idleExpired{false};
    std::atomic_bool m_tooLarge{false};
    qint64 m_received = 0; // decoded bytes handed to the sink
    qint64 m_lastMoved = -1;
    std::chrono::steady_clock::time_point m_lastMoveAt;
};

} // namespace net
