#pragma once

#include "platform/net/SmtpClient.h"

#include <QString>
#include <QStringList>
#include <functional>

// The rules of the support e-mail: the mail account and support mailbox from the settings, the
// sender address the window proposes, the diagnostics block appended to the message, and the
// message itself. The window (uEnviar_Banco_Dados) turns its fields into calls to these.
namespace EnviarBancoDados {

// [SERVICOS] keys of the support mail.
inline const QString KeySmtpHost = QStringLiteral("SMTP_SUPORTE_HOST");
inline const QString KeySmtpPorta = QStringLiteral("SMTP_SUPORTE_PORTA");
inline const QString KeySmtpUsuario = QStringLiteral("SMTP_SUPORTE_USUARIO");
inline const QString KeySmtpSenha = QStringLiteral("SMTP_SUPORTE_SENHA");
inline const QString KeyEmailSuporte = QStringLiteral("EMAIL_SUPORTE");
inline const QString KeyEmailGratuito = QStringLiteral("EMAIL_GRATUITO_%1"); // 1 to 3

inline const QString AssuntoPadrao = QStringLiteral("Manutenção Banco de Dados");
inline const QString MsgEnviado = QStringLiteral("E-mail enviado com sucesso!!");
inline const QString MsgProblema = QStringLiteral("Ocorreu um problema no Quivarel.\n\r\n\r");
inline const QString ArquivoTesteEscrita = QStringLiteral("msg.txt");

struct Configuracao
{
    net::SmtpAccount conta;
    QString emailSuporte;
    QStringList gratuitos; // three fragments, each "@" + a provider's name
};

// Reads the settings. The account's password is kept sealed under SMTP_SUPORTE_SENHA_SELADA like
// every secret of the settings (SecretBox::settingsPassword); a plain value found under
// SMTP_SUPORTE_SENHA is sealed there on this first use. No password configured: no authentication.
Configuracao carregaConfiguracao();

// The sender address the window starts with: the establishment's; outside support mode the
// logged-in person's recorded address wins; still empty, the newest technical responsible's.
QString remetenteInicial(bool modoSuporte);

// The lines appended to the message (in order): the "Responder para: " line for the first two
// free-mail providers, two empty lines, the establishment, version, connection, folder, the write
// test on `pasta` + "msg.txt" (which sees the lines as they stand) and the system.
QStringList acrescentaDiagnostico(const QStringList &linhas, const QString &de, const QString &pasta,
                                  const QStringList &gratuitos);

// The message for support: always from the support mailbox, the typed address as Reply-To.
net::MailMessage montaMensagem(const Configuracao &cfg, const QString &de, const QString &assunto,
                               const QStringList &linhas);

// The attachment's path: PastaSistema + "BD" + the CNPJ's characters + ".zip".
QString caminhoAnexo();

// Makes the attachment: a snapshot of the open database in a zip (tests replace it; empty puts
// the snapshot back).
using Compactador = std::function<void(const QString &arquivoBanco, const QString &zip)>;
void defineCompactador(Compactador compactador);
// Deletes an old attachment and writes a new one, readable by the user only. Throws on failure.
QString preparaAnexo();

} // namespace EnviarBancoDados
