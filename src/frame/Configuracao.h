#pragma once

#include "platform/settings/IniFile.h"

#include <QString>

// The program's settings file (quivarel.ini in PastaSistema) and the login window's own file:
// every section and key the program reads or writes is named here.
namespace Configuracao {

// Sections and keys.
inline const QString SecSistema = QStringLiteral("SISTEMA");
inline const QString KeyReadOnly = QStringLiteral("READONLY");
inline const QString KeyRecalcularEstoqueVersao = QStringLiteral("RECALCULAR_ESTOQUE_VERSAO");
inline const QString SecUltimoBkp = QStringLiteral("ULTIMO_BKP");
inline const QString KeyArquivo = QStringLiteral("ARQUIVO");
inline const QString KeyData = QStringLiteral("DATA");
inline const QString KeyDataEnvio = QStringLiteral("DATA_ENVIO");
inline const QString SecManutencao = QStringLiteral("MANUTENCAO");
inline const QString KeyDataCompactacao = QStringLiteral("DATA_COMPACTACAO");
inline const QString SecUltimaVez = QStringLiteral("ULTIMA_VEZ");
inline const QString KeyVersao = QStringLiteral("VERSAO");
inline const QString KeyDicaDia = QStringLiteral("DICA_DIA");
inline const QString SecTransmissao = QStringLiteral("TRANSMISSAO");
inline const QString KeyUltimaVerificacao = QStringLiteral("ULTIMA_VERIFICACAO");
inline const QString SecLocalizarProduto = QStringLiteral("LOCALIZAR_PRODUTO");
inline const QString SecLocalizarDcb = QStringLiteral("LOCALIZAR_DCB");
inline const QString SecLocalizarCid = QStringLiteral("LOCALIZAR_CID");
inline const QString KeyWidth = QStringLiteral("WIDTH");
inline const QString KeyHeight = QStringLiteral("HEIGHT");
inline const QString KeyMostrarDataValidade = QStringLiteral("MOSTRAR_DATA_VALIDADE");
inline const QString SufixoLargura = QStringLiteral("_LARGURA");

// Our own section for what the original fixed in the program: the maker's addresses, the hash
// constant of the maker's scripts, the support marker and the support password (a hash, never
// the password itself). Missing keys take the built-in defaults below.
inline const QString SecServicos = QStringLiteral("SERVICOS");
inline const QString KeyUrlSite = QStringLiteral("URL_SITE");
inline const QString KeyChaveHash = QStringLiteral("CHAVE_HASH");
inline const QString KeyMarcadorSuporte = QStringLiteral("MARCADOR_SUPORTE");
inline const QString KeySenhaSuporte = QStringLiteral("SENHA_SUPORTE_HASH");
// "1" (the default): FTP and SMTP never in clear text, even with a server that never offered TLS;
// "0" lets a server that never offered TLS be served in clear text.
inline const QString KeyExigeTls = QStringLiteral("EXIGE_TLS");
// The longest a call to a service may take from start to end, and a download of a backup or of a
// new version, in milliseconds (whatever the server's pace).
inline const QString KeyPrazoChamada = QStringLiteral("PRAZO_CHAMADA_MS");
inline const QString KeyPrazoDownload = QStringLiteral("PRAZO_DOWNLOAD_MS");
// The maker's two domains (host, optionally with ":port"): the base address rotates between them,
// always over https. The relay scripts live at their own fixed address, also over https.
inline const QString KeyHostNacional = QStringLiteral("HOST_NACIONAL");
inline const QString KeyHostInternacional = QStringLiteral("HOST_INTERNACIONAL");
inline const QString KeyUrlRelay = QStringLiteral("URL_RELAY");
// ANVISA's SNGPC site, named in the advice before a transmission.
inline const QString KeySiteSngpc = QStringLiteral("SITE_SNGPC");
// How long a call to the maker's services may wait for an answer, in milliseconds.
inline const QString KeyTempoEsperaServicos = QStringLiteral("TEMPO_ESPERA_MS");

// ANVISA's SNGPC service: our own section, its values defaulting to the service's description.
// Both addresses may be written with http; they are always called over https.
inline const QString SecAnvisa = QStringLiteral("ANVISA");
inline const QString KeyUrlProducao = QStringLiteral("URL_PRODUCAO");
inline const QString KeyUrlHomologacao = QStringLiteral("URL_HOMOLOGACAO");
inline const QString KeyNamespace = QStringLiteral("NAMESPACE");
// The site's address is read here first, then under [SERVICOS] (where earlier versions kept it).
// KeySiteSngpc and KeyTempoEsperaServicos ("TEMPO_ESPERA_MS": the longest wait for an answer of
// ANVISA's service, in milliseconds) name the other two keys of the section.

// ANVISA's SNGPC site as the inventory imports reach it: the production site is SITE_SNGPC above;
// SITE_SNGPC_HOMOLOGACAO is its test site (support mode; the relay and the site walk), ESPERA_SITE_MS the longest wait for one of
// its pages or fields, in milliseconds.
inline const QString KeySiteSngpcHomologacao = QStringLiteral("SITE_SNGPC_HOMOLOGACAO");
inline const QString KeyEsperaSite = QStringLiteral("ESPERA_SITE_MS");

// The login window's file: section fLogin, key login (the CPF last typed).
inline const QString SecLogin = QStringLiteral("fLogin");
inline const QString KeyLogin = QStringLiteral("login");

// Value written after a complete stock rebuild under this version.
QString versaoRecalculoEstoque();
// Records that the whole stock ledger was just rebuilt under this version (SISTEMA/
// RECALCULAR_ESTOQUE_VERSAO), so the next start does not rebuild it again.
void gravaEstoqueRecalculado();

QString chaveHashPadrao();
QString urlSitePadrao();
QString marcadorSuportePadrao();
QString hostNacionalPadrao();
QString hostInternacionalPadrao();
QString urlRelayPadrao();
QString siteSngpcPadrao();
// [ANVISA] SITE_SNGPC, else [SERVICOS] SITE_SNGPC, else siteSngpcPadrao().
QString siteSngpc();
// [ANVISA] SITE_SNGPC_HOMOLOGACAO, else siteSngpcHomologacaoPadrao().
QString siteSngpcHomologacao();
QString siteSngpcHomologacaoPadrao();
int esperaSitePadrao();
QString urlProducaoAnvisaPadrao();
QString urlHomologacaoAnvisaPadrao();
QString namespaceAnvisaPadrao();
int tempoEsperaAnvisaPadrao();

// Full path of quivarel.ini (Sistema.PastaSistema, or the default data folder before start-up).
QString arquivo();
IniFile abre();
IniFile abreLogin();

// Reads the [SERVICOS] values into the global records (program start).
void carregaServicos();

// The address over https: a leading "http://" becomes "https://"; any other address is left as
// it is (and refused by the https-only clients if it is not https).
QString comHttps(const QString &url);

} // namespace Configuracao
