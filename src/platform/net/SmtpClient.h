#pragma once

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace net {

struct SmtpAccount
{
    QString host;
    int port = 25;
    QString user;       // empty: no authentication
    QString password;
};

struct MailAttachment
{
    QString path;       // the file sent
    QString name;       // the name the recipient sees; empty: the file's own name
    QByteArray mimeType = "application/octet-stream";
};

struct MailMessage
{
    QString from;
    QString replyTo;    // empty: none
    QStringList to;
    QString subject;
    QString body;       // plain text
    QList<MailAttachment> attachments;
};

// An SMTP client over libcurl: EHLO, STARTTLS as net::TlsPolicy says (certificate verified),
// authentication when the account has a user, then one message. Calls from the main thread keep
// the windows responsive and can be cancelled through control().cancellation.
class SmtpClient
{
public:
    explicit SmtpClient(SmtpAccount account) : m_account(std::move(account)) {}
    TransferControl &control() { return m_control; }

    void send(const MailMessage &message);

    // The message as it goes on the wire (MIME, UTF-8 text, attachments in base64). Addresses and
    // the subject may not carry line breaks.
    static QByteArray compose(const MailMessage &message, const QDateTime &date);

private:
    SmtpAccount m_account;
    TransferControl m_control;
};

} // namespace net
