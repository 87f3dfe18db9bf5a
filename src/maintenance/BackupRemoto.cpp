/*
 * Builds the remote backup's FTP account from the configuration's services section, the file name
 * for a backup taken at a given moment, the remote folders under the site's host, and a short size
 * text for display. The host, the site folder and the default FTP host all come from the host part
 * of Sistema.UrlSite.
 */
#include "maintenance/BackupRemoto.h"

#include "frame/Configuracao.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "platform/settings/IniFile.h"

#include <QUrl>

namespace BackupRemoto {

namespace {

QString hostSite() { return QUrl(Sistema.UrlSite).host(); }

} // namespace

ContaFtp contaFtp()
{
    IniFile ini = Configuracao::abre();
    ContaFtp conta;
    const QString host = ini.readString(Configuracao::SecServicos, KeyFtpHost, hostSite());
    // Only a colon after the first character splits off a port; without one the host is kept whole
    // and the port keeps its default.
    const int doisPontos = host.lastIndexOf(u':');
    conta.host = doisPontos > 0 ? host.left(doisPontos) : host;
    if (doisPontos > 0)
        conta.porta = host.mid(doisPontos + 1).toInt();
    conta.usuario = ini.readString(Configuracao::SecServicos, KeyFtpUsuario, UsuarioPadrao);
    for (const QString &chave : {KeyFtpSenha, KeyFtpSenha2}) {
        const QString s = SecretBox::settingsPassword(ini, Configuracao::SecServicos, chave);
        if (!s.isEmpty())
            conta.senhas << s;
    }
    // With neither password set, one empty password is added, so the list is never empty.
    if (conta.senhas.isEmpty())
        conta.senhas << QString();
    return conta;
}

QString nomeArquivoRemoto(const QDateTime &quando)
{
    return QStringLiteral("bkp") + quando.toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".zip");
}

QString pastaBase() { return hostSite() + QStringLiteral("/backup/"); }

QString pastaEstabelecimento(const QString &cnpj) { return pastaBase() + cnpj; }

QString textoTamanho(qint64 bytes)
{
    // Kb below 1024 Kb, Mb above; 1536 bytes gives "1.50", trimmed to "1.5Kb".
    double valor = double(bytes) / 1024;
    QString unidade = QStringLiteral("Kb");
    if (valor >= 1024) {
        valor /= 1024;
        unidade = QStringLiteral("Mb");
    }
    QString texto = QString::number(valor, 'f', 2);
    while (texto.endsWith(u'0'))
        texto.chop(1);
    if (texto.endsWith(u'.'))
        texto.chop(1);
    const qsizetype ponto = texto.contains(u'.') ? texto.indexOf(u'.') : texto.size();
    // Commas go every three digits of the integer part, from the right: 2000000 becomes
    // "2,000,000".
    for (qsizetype i = ponto - 3; i > 0; i -= 3)
        texto.insert(i, u',');
    return texto + unidade;
}

} // namespace BackupRemoto
