#pragma once

#include "platform/net/Transfer.h"

#include <QString>
#include <QStringList>

// The version check and the self-update of a Linux installation.
//
// The maker publishes the new version as a ZIP of the program folder (the executable "quivarel"
// and the file "quivarel.versao" naming the version) and, beside it, the same address + ".sig" with
// its detached Ed25519 signature (64 bytes, raw or in base64) and + ".sha256" with its SHA-256. The
// archive is accepted only from one of the maker's hosts (a setting), downloaded over verified
// https to the executable's path + ".new" within the update downloads' bounds, its signature
// verified against the release key built into the program (or a key the settings add), its digest
// checked, extracted beside the installed folder (every write checked, file modes kept) and
// checked (an ELF executable for this machine, the offered version). A shell script at the executable's
// path + ".sh", started detached, waits for the running program to end, swaps the folders (the
// old one becomes ".anterior"), starts the new program and waits for its confirmation (a marker it
// writes once its main window shows); without it the old folder is put back and started.
namespace VerificarVersao {

inline const QString ArquivoVersao = QStringLiteral("quivarel.versao");
inline const QString SufixoNova = QStringLiteral(".nova");
inline const QString SufixoAnterior = QStringLiteral(".anterior");
// The environment variable naming the marker the new program writes when its window shows.
inline const char *const VariavelConfirmacao = "QUIVAREL_CONFIRMA_ATUALIZACAO";
// [SERVICOS] seconds the script waits for the confirmation (default 60).
inline const QString KeyEsperaConfirmacao = QStringLiteral("ESPERA_CONFIRMACAO_ATUALIZACAO");

// [SERVICOS] hosts an update may be downloaded from, separated by ";" ("host" or "host:port").
inline const QString KeyHostsAtualizacao = QStringLiteral("HOSTS_ATUALIZACAO");
// [SERVICOS] one more release public key (32 bytes, hex or base64) besides the built-in one.
inline const QString KeyChavePublicaAtualizacao = QStringLiteral("CHAVE_PUBLICA_ATUALIZACAO");
// The public half of the maker's release signing key (Ed25519, hex).
inline const char *const ChavePublicaVersao = "990ee8de8a4f3f0aa97b307d6dcedc4976539253c7948eec8b5f2b144a38205f";

inline const QString LogVazio = QStringLiteral("Implementações internas para melhoria de performance.");

// The service's version as the pattern "##.00#": two decimals at least, three at most.
QString formataVersao(double versao);
// Whether a version text is offered to this installation: not empty, newer than the running one
// (compared as numbers, so 10.00 comes after 5.58) and not on Windows 95.
bool ofereceVersao(const QString &texto);
// The release notes as the dialog shows them: an empty line, then the notes or the default text.
QString textoLog(const QString &logVersao);

// The addresses tried for a download, in order: https only (an http link is taken over https),
// first without "www.", then with it.
QStringList enderecosDownload(const QString &endereco);

// The maker's hosts (settings, else the maker's site with and without "www.") and whether a
// download address lies on one of them (over https).
QStringList hostsAtualizacao();
bool enderecoDoFabricante(const QString &endereco);
// The release keys: the built-in one, then the one the settings add.
QList<QByteArray> chavesPublicas();
// Whether `assinatura` (raw or base64) is a valid Ed25519 signature of the file by one of `chaves`.
bool assinaturaValida(const QString &arquivo, const QByteArray &assinatura, const QList<QByteArray> &chaves);

// The folder the program runs from, and whether the update may replace it: it came from the
// maker's archive (it holds quivarel.versao) and the user can write its parent.
QString pastaInstalada();
bool podeAtualizar(const QString &pasta);

// Downloads `endereco` (the forms above, each on one of the maker's hosts) to `destino`; throws
// Error with the first failure's text (the partial file removed). `progresso` receives the bytes.
void baixarArquivo(const QString &endereco, const QString &destino, const net::TransferProgress &progresso = {});

// Checks the archive's signature against the release keys and the published digest (hex text, as
// sha256sum writes it), extracts it to `pasta` + ".nova" and checks the result. Throws Error (and
// leaves no new folder) on a missing or wrong signature, a wrong digest, an archive that is not
// valid, an entry outside the folder, a write that fails (a full disk), no executable for this
// machine or another version.
void preparaNovaVersao(const QString &arquivo, const QByteArray &assinatura, const QByteArray &digestoPublicado,
                       const QString &pasta, const QString &versao);

// The script's text (paths quoted for the shell).
QString textoScript(const QString &pasta, const QString &executavel, qint64 pid, const QString &marcador,
                    int esperaSegundos);
// Writes the script beside the executable and (unless told not to) starts it detached, without a
// terminal; returns its path. Throws Error.
QString criarArquivoAtualizacao(const QString &pasta, const QString &executavel, bool inicia = true);

// The whole installation of an offered version into `pasta` (the running executable inside it):
// download of the archive to the executable's path + ".new", of its signature and its digest, the
// checks and the extraction. Refused when the data folder (PastaSistema) lies inside `pasta`: the
// swap would carry the pharmacy's books away with the old program. Throws Error with the reason;
// the installation is then as it was.
void baixaNovaVersao(const QString &link, const QString &versao, const QString &pasta, const QString &executavel,
                     const net::TransferProgress &progresso = {});

// Called by the program once its main window shows: writes the marker the update script waits for.
void ConfirmaAtualizacao();

} // namespace VerificarVersao
