/*
 * Implements the settings helpers. The settings file is found from the system folder and the
 * executable's name, and each call to abre() opens it anew. The functions ending in Padrao return
 * the built-in values that reads fall back to when a key is missing. carregaServicos() runs at
 * start and copies [SERVICOS] into the global records, the TLS policy and the reply time limits,
 * then hands over to the web-services set-up. The SNGPC site getters fall back to their defaults
 * when the file cannot be read.
 */
#include "frame/Configuracao.h"

#include "frame/global.h"
#include "platform/Errors.h"
#include "frame/uWebServices.h"
#include "platform/Paths.h"
#include "platform/net/TlsPolicy.h"
#include "platform/net/Transfer.h"

namespace Configuracao {

// The letter moves on whenever the books date a movement otherwise (a transfer exit now counts on its
// exit date), so that a ledger kept under the old dating is rebuilt once at the next start.
QString versaoRecalculoEstoque() { return VersaoSistema + QStringLiteral("-b"); }

// Opens the file again rather than reusing a handle, so the value lands in whatever file arquivo()
// names at the time of the call.
void gravaEstoqueRecalculado() { abre().writeString(SecSistema, KeyRecalcularEstoqueVersao, versaoRecalculoEstoque()); }

QString chaveHashPadrao() { return QStringLiteral("Q7V4R3L9K2M8P5X1"); }
QString urlSitePadrao() { return QStringLiteral("https://www.quivarel.com.br/"); }
QString marcadorSuportePadrao() { return QStringLiteral("quivarel.suporte"); }
QString hostNacionalPadrao() { return QStringLiteral("www.quivarel.com.br"); }
QString hostInternacionalPadrao() { return QStringLiteral("www.quivarel.com"); }
QString urlRelayPadrao() { return QStringLiteral("https://www.quivarel.com.br/"); }
QString siteSngpcPadrao() { return QStringLiteral("https://sngpc.anvisa.gov.br/"); }
QString siteSngpcHomologacaoPadrao() { return QStringLiteral("https://homologacao.anvisa.gov.br/sngpc/"); }
// Milliseconds, so 50000 is 50 seconds; tempoEsperaAnvisaPadrao's 120000 is 2 minutes.
int esperaSitePadrao() { return 50000; }
QString urlProducaoAnvisaPadrao() { return QStringLiteral("http://sngpc.anvisa.gov.br/webservice/sngpc.asmx"); }
QString urlHomologacaoAnvisaPadrao()
{
    return QStringLiteral("http://homologacao.anvisa.gov.br/sngpc/webservice/sngpc.asmx");
}
QString namespaceAnvisaPadrao() { return QStringLiteral("http://tempuri.org/"); }
int tempoEsperaAnvisaPadrao() { return 120000; }

QString arquivo()
{
    // Before start-up fills PastaSistema the default data folder is used; with NomeExe "prog" the
    // file is "<folder>/prog.ini".
    const QString folder = Sistema.PastaSistema.isEmpty() ? Paths::pastaSistema() : Sistema.PastaSistema;
    return Paths::join(folder, Sistema.NomeExe + QStringLiteral(".ini"));
}

IniFile abre() { return IniFile(arquivo()); }

IniFile abreLogin() { return IniFile(Paths::loginSettingsFile()); }

void carregaServicos()
{
    const IniFile ini = abre();
    Estabelecimento.ChaveHash = ini.readString(SecServicos, KeyChaveHash, chaveHashPadrao());
    QString url = comHttps(ini.readString(SecServicos, KeyUrlSite, urlSitePadrao()).trimmed());
    if (!url.endsWith(u'/'))
        url += u'/';
    Sistema.UrlSite = url;
    // The servers that offered TLS are remembered beside the other settings.
    net::TlsPolicy::configure(arquivo(), ini.readBool(SecServicos, KeyExigeTls, true),
                              QStringLiteral("Para permitir a comunicação sem criptografia com um servidor que não "
                                             "oferece TLS, grave %1=0 na seção [%2] do arquivo %3.")
                                  .arg(KeyExigeTls, SecServicos, arquivo()));
    // Starts from the current limits so any field not read here keeps its value.
    net::ReplyLimits limites = net::replyLimits();
    const auto prazo = [&ini](const QString &chave, int padrao) {
        const int ms = ini.readInteger(SecServicos, chave, padrao);
        // A zero or negative setting is treated as absent: PRAZO_CHAMADA_MS=0 falls back to the
        // default-constructed ReplyLimits deadline.
        return ms > 0 ? ms : padrao;
    };
    limites.callDeadlineMs = prazo(KeyPrazoChamada, net::ReplyLimits().callDeadlineMs);
    limites.downloadDeadlineMs = prazo(KeyPrazoDownload, net::ReplyLimits().downloadDeadlineMs);
    net::setReplyLimits(limites);
    // Runs only after Sistema.UrlSite and the reply limits are in place.
    CarregaConfiguracaoServicos();
}

QString comHttps(const QString &url)
{
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return QStringLiteral("https://") + url.mid(7);
    return url;
}

QString siteSngpc()
{
    // A SettingsError from opening or reading the file yields the built-in site instead of
    // propagating.
    try {
        const IniFile ini = abre();
        return ini.readString(SecAnvisa, KeySiteSngpc, ini.readString(SecServicos, KeySiteSngpc, siteSngpcPadrao()));
    } catch (const SettingsError &) {
        return siteSngpcPadrao();
    }
}

QString siteSngpcHomologacao()
{
    try {
        return abre().readString(SecAnvisa, KeySiteSngpcHomologacao, siteSngpcHomologacaoPadrao());
    } catch (const SettingsError &) {
        return siteSngpcHomologacaoPadrao();
    }
}

} // namespace Configuracao
