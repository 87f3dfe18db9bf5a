/*
 * Builds a MIME message and sends it over SMTP with libcurl. compose() validates every address,
 * writes the headers, base64-encodes the text body, and adds a multipart/mixed section when there
 * are attachments. send() composes once, then lets TlsPolicy run one or more transfers that stream
 * the same bytes from memory. Addresses are checked again in send() for the envelope's MAIL FROM
 * and RCPT list.
 */
#include "platform/net/SmtpClient.h"

#include "platform/Clock.h"
#include "platform/net/Curl.h"
#include "platform/net/NetError.h"
#include "platform/net/TlsPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace net {

namespace {

QString checkedAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'\r') || trimmed.contains(u'\n') || trimmed.contains(u'<')
        || trimmed.contains(u'>') || !trimmed.contains(u'@'))
        throw NetError(NetError::Kind::Other, QStringLiteral("Endereço de e-mail inválido: %1").arg(trimmed));
    return trimmed;
}

// RFC 2047 encoded word for a header text that is not plain ASCII.
QByteArray headerText(const QString &text)
{
    QString clean = text;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    bool ascii = true;
    // Only printable ASCII stays as is; a tab or any non-ASCII letter sends the whole text as one
    // UTF-8 base64 encoded word.
    for (QChar c : clean)
        ascii = ascii && c.unicode() >= 32 && c.unicode() < 127;
    if (ascii)
        return clean.toLatin1();
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
}

// Base64 in lines of at most 76 characters, each ended by CRLF. Example: 100 bytes give 136
// characters, so one line of 76 and one of 60.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

QByteArray SmtpClient::compose(const MailMessage &message, const QDateTime &date)
{
    const QString from = checkedAddress(message.from);
    QByteArray out;
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: <" + from.toUtf8() + ">\r\n";
    if (!message.replyTo.trimmed().isEmpty())
        out += "Reply-To: <" + checkedAddress(message.replyTo).toUtf8() + ">\r\n";
    QByteArrayList to;
    for (const QString &recipient : message.to)
        to.append("<" + checkedAddress(recipient).toUtf8() + ">");
    out += "To: " + to.join(", ") + "\r\n";
    out += "Subject: " + headerText(message.subject) + "\r\n";
    // The message ID is a fresh UUID at the sender's domain, the text after the first '@'.
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@"
           + from.section(u'@', 1).toUtf8() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    // All line ends are first folded to LF and then written as CRLF: "a\r\nb\rc\n" becomes
    // "a\r\nb\r\nc\r\n" before encoding.
    QString body = message.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n"
                                + base64Lines(body.replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    if (message.attachments.isEmpty())
        return out + textPart;

    // A new random boundary per message, "=_" followed by 32 hex digits.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    for (const MailAttachment &attachment : message.attachments) {
        QFile file(attachment.path);
        if (!file.open(QIODevice::ReadOnly))
            throw NetError(NetError::Kind::File, QStringLiteral("Não foi possível ler o arquivo %1.\n\r%2")
                                                     .arg(attachment.path, file.errorString()));
        const QString name = attachment.name.isEmpty() ? QFileInfo(attachment.path).fileName() : attachment.name;
        // Double quotes become apostrophes so the name cannot close the quoted parameter early.
        const QByteArray quotedName = headerText(name).replace('"', "'");
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + attachment.mimeType + "; name=\"" + quotedName + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + quotedName + "\"\r\n\r\n";
        out += base64Lines(file.readAll());
    }
    // The closing delimiter ends the multipart body after the last attachment.
    out += "--" + boundary + "--\r\n";
    return out;
}

void SmtpClient::send(const MailMessage &message)
{
    // Composed once, before the TLS policy, so a retry sends the same Date, Message-ID and
    // boundary.
    const QByteArray data = compose(message, Clock::now());
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(m_account.host);
    url.setPort(m_account.port);
    const QByteArray address = url.toEncoded();
    const QByteArray from = "<" + checkedAddress(message.from).toUtf8() + ">";
    QList<QByteArray> recipients;
    for (const QString &recipient : message.to)
        recipients.append("<" + checkedAddress(recipient).toUtf8() + ">");
    const QByteArray user = m_account.user.toUtf8();
    const QByteArray password = m_account.password.toUtf8();

    const QString server = QStringLiteral("smtp://%1:%2").arg(m_account.host).arg(m_account.port);
    TlsPolicy::run(server, [&](long useSsl) {
        CurlEasy curl(m_control);
        curl.set(CURLOPT_URL, address.constData());
        curl.set(CURLOPT_PROTOCOLS_STR, "smtp");
        curl.set(CURLOPT_USE_SSL, useSsl);
        // With no user, the session goes without authentication.
        if (!m_account.user.isEmpty()) {
            curl.set(CURLOPT_USERNAME, user.constData());
            curl.set(CURLOPT_PASSWORD, password.constData());
        }
        curl.set(CURLOPT_MAIL_FROM, from.constData());
        curl.setList(CURLOPT_MAIL_RCPT, recipients);
        curl.set(CURLOPT_UPLOAD, 1L);
        curl.set(CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
        // Declared inside the attempt, so each retry streams the message from its first byte.
        qsizetype sent = 0;
        curl.setSource([&](char *buffer, size_t size) -> size_t {
            // Copies at most what curl's buffer takes; once `sent` reaches the end, n is 0, which
            // ends the upload.
            const qsizetype n = qMin(qsizetype(size), data.size() - sent);
            memcpy(buffer, data.constData() + sent, size_t(n));
            sent += n;
            return size_t(n);
        });
        curl.perform(m_account.host);
    });
}

} // namespace net
