/*
 * Implements the support e-mail rules on the globals Estabelecimento, Usuario and Sistema, which
 * it reads but never changes. carregaConfiguracao reads the services section of the settings, with
 * built-in defaults. remetenteInicial queries PESSOA for a sender address, acrescentaDiagnostico
 * appends establishment, version and write-test lines, and montaMensagem assembles the message.
 * The attachment path is built from the program folder and the establishment's CNPJ. preparaAnexo
 * calls whatever compactador holds, which is compactaBanco until defineCompactador replaces it.
 */
#include "support/Enviar_Banco_Dados.h"

#include "frame/Configuracao.h"
#include "maintenance/CopiaSeguranca.h"
#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QSqlQuery>

namespace EnviarBancoDados {

namespace {

const QString HostPadrao = QStringLiteral("smtp.quivarel.com.br");
const QString EmailSuportePadrao = QStringLiteral("suporte@quivarel.com.br");
// The three default fragments also fix how many EMAIL_GRATUITO_n keys carregaConfiguracao reads.
const QStringList GratuitosPadrao = {QStringLiteral("@hotmail"), QStringLiteral("@yahoo"), QStringLiteral("@gmail")};

// A consistent snapshot of the open database (committed changes still in the journal included).
void compactaBanco(const QString &arquivoBanco, const QString &zip)
{
    QString erro;
    // CompactarArquivo reports failure through erro, which becomes an Error for preparaAnexo's
    // caller.
    if (!CopiaSeguranca::CompactarArquivo(arquivoBanco, zip, &erro))
        throw Error(erro);
}

Compactador &compactador()
{
    // A function-local static, created on first use, so defineCompactador and preparaAnexo share
    // one instance.
    static Compactador c = compactaBanco;
    return c;
}

QString primeiroEmail(const QString &sql, const QVariantList &params)
{
    Database *db = Database::current();
    // With no open database the result is empty, which remetenteInicial treats like a query that
    // found nothing.
    if (!db)
        return {};
    QSqlQuery q = db->exec(sql, params);
    // Only the first row counts; a NULL value converts to an empty string.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

} // namespace

Configuracao carregaConfiguracao()
{
    IniFile ini = ::Configuracao::abre();
    const QString sec = ::Configuracao::SecServicos;
    Configuracao cfg;
    cfg.conta.host = ini.readString(sec, KeySmtpHost, HostPadrao);
    cfg.conta.port = ini.readInteger(sec, KeySmtpPorta, 2525);
    cfg.emailSuporte = ini.readString(sec, KeyEmailSuporte, EmailSuportePadrao);
    // The keys are numbered from 1: i = 0 reads EMAIL_GRATUITO_1, whose default is the first
    // fragment.
    for (int i = 0; i < GratuitosPadrao.size(); ++i)
        cfg.gratuitos << ini.readString(sec, KeyEmailGratuito.arg(i + 1), GratuitosPadrao[i]);

    // A value under either the plain key or its sealed twin counts as an account; only then are
    // user and password read.
    const bool temConta = !ini.readString(sec, KeySmtpSenha).isEmpty()
                          || !ini.readString(sec, KeySmtpSenha + SecretBox::SealedSuffix).isEmpty();
    if (!temConta)
        return cfg; // no account configured: the relay is asked without authentication
    cfg.conta.user = ini.readString(sec, KeySmtpUsuario, QStringLiteral("quivarel"));
    cfg.conta.password = SecretBox::settingsPassword(ini, sec, KeySmtpSenha);
    return cfg;
}

QString remetenteInicial(bool modoSuporte)
{
    QString de = Estabelecimento.DesEmail;
    // In support mode the logged-in person's own address is skipped, so the establishment's stays
    // unless it is empty.
    if (!modoSuporte) {
        const QString pessoal = primeiroEmail(QStringLiteral("select DES_EMAIL FROM PESSOA WHERE NUM_CPF_CNPJ = ?"),
                                              {normalizeCpfCnpj(Usuario.NumCpfCnpj)});
        if (!pessoal.isEmpty())
            de = pessoal;
    }
    if (de.isEmpty())
        de = primeiroEmail(QStringLiteral("SELECT DES_EMAIL FROM PESSOA WHERE DES_EMAIL IS NOT NULL AND "
                                          "COD_CATEGORIA_PESSOA = ? ORDER BY NUM_PESSOA DESC"),
                           {QStringLiteral("RET")});
    return de;
}

QStringList acrescentaDiagnostico(const QStringList &linhas, const QString &de, const QString &pasta,
                                  const QStringList &gratuitos)
{
    QStringList m = linhas;
    // Only the first two fragments are checked, and at most one Reply-To line is added; a sender
    // matching only the third fragment gets none.
    for (int i = 0; i < qMin(2, int(gratuitos.size())); ++i)
        if (!gratuitos[i].isEmpty() && de.contains(gratuitos[i])) {
            m << QStringLiteral("Responder para: ") + de.trimmed();
            break;
        }
    m << QString() << QString();
    m << QStringLiteral("Estabelecimento: ") + Estabelecimento.NomFantasia;
    m << QStringLiteral("CNPJ: ") + FormataCPFCNPJ(Estabelecimento.NumCpfCnpj);
    m << Estabelecimento.DesEmail;
    m << QStringLiteral("Telefone: ") + Estabelecimento.NumFone;
    m << QStringLiteral("Quivarel Versão: ") + VersaoSistema;
    m << QStringLiteral("Tipo Conexão:") + TipoConexao();
    m << QStringLiteral("Diretório de Instalação:") + pasta;

    // The test file holds the lines gathered so far, joined by CRLF; the permission lines are
    // added after the write.
    const QString teste = pasta + ArquivoTesteEscrita;
    QFile arquivo(teste);
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && arquivo.write(m.join(QStringLiteral("\r\n")).toUtf8()) >= 0 && arquivo.flush()) {
        arquivo.close();
        // Write and delete permission are reported only once the written file is found on disk.
        if (QFile::exists(teste)) {
            m << QStringLiteral("- Permissão de Escrita: Sim");
            if (QFile::remove(teste))
                m << QStringLiteral("- Permissão de Exclusão: Sim");
            else
                m << QStringLiteral("Exclusão: Não");
        }
    } else {
        m << QStringLiteral("Escrita: Não");
    }
    m << QStringLiteral("Versão do Windows: ") + InformacoesSistema();
    return m;
}

net::MailMessage montaMensagem(const Configuracao &cfg, const QString &de, const QString &assunto,
                               const QStringList &linhas)
{
    net::MailMessage msg;
    msg.from = cfg.emailSuporte;
    // The typed address is only the Reply-To; the message goes from the support mailbox to itself.
    msg.replyTo = de.trimmed();
    msg.to = {cfg.emailSuporte};
    msg.subject = assunto;
    msg.body = linhas.join(QStringLiteral("\r\n"));
    return msg;
}

QString caminhoAnexo()
{
    return programFolder() + QStringLiteral("BD") + normalizeCpfCnpj(Estabelecimento.NumCpfCnpj) + QStringLiteral(".zip");
}

// An empty function restores compactaBanco, so compactador never holds an empty callable.
void defineCompactador(Compactador c) { compactador() = c ? std::move(c) : compactaBanco; }

QString preparaAnexo()
{
    const QString zip = caminhoAnexo();
    // An old zip that cannot be removed stops the work before the database is read.
    if (QFile::exists(zip) && !QFile::remove(zip))
        throw Error(QStringLiteral("Não foi possível apagar o anexo anterior: ") + zip);
    // The database file is taken from the program folder, and any exception from the compactador
    // reaches the caller.
    compactador()(programFolder() + Sistema.ArquivoBanco, zip);
    QFile::setPermissions(zip, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return zip;
}

} // namespace EnviarBancoDados
