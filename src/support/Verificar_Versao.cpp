/*
 * Installs a newer version of the program in place, from a signed ZIP on the maker's servers.
 * baixaNovaVersao downloads the archive, its ".sig" and its ".sha256" next to the executable
 * through baixarArquivo, which only accepts https addresses on the hosts from hostsAtualizacao.
 * preparaNovaVersao then checks the signature against chavesPublicas and the digest, and extracts
 * the archive to the ".nova" folder through extrai. criarArquivoAtualizacao writes and starts a
 * shell script built by textoScript, which swaps the folders once this process exits. The new
 * program calls ConfirmaAtualizacao to create the marker file the script waits for; without that
 * marker the script restores the old folder.
 */
#include "support/Verificar_Versao.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <sodium.h>
#include <unistd.h>
#include <zip.h>

namespace VerificarVersao {

namespace {

// The executable's name inside the archive; its ELF header and exec bit are compared with the
// running program's.
const QString NomeExecutavel = QStringLiteral("quivarel");

// The ELF identification (class, data) and machine of an executable; empty when it is not one.
QByteArray assinaturaElf(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The first 20 bytes of an ELF header: magic at 0-3, class and data at 4-5, machine at 18-19.
    // Any shorter file, or one without the magic, gives an empty result.
    const QByteArray h = f.read(20);
    if (h.size() < 20 || !h.startsWith("\x7f" "ELF"))
        return {};
    return h.mid(4, 2) + h.mid(18, 2);
}

// Single-quotes a path for the shell, writing each inner quote as '\'' so it closes, escapes and
// reopens the literal: O'Brien becomes 'O'\''Brien'.
QString aspas(const QString &texto)
{
    QString t = texto;
    return u'\'' + t.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// Turns the Unix mode bits of a ZIP entry into Qt's flags. Owner bits set both the Owner and User
// flags; only read and execute are mapped for group and other.
QFileDevice::Permissions permissoesUnix(mode_t modo)
{
    QFileDevice::Permissions p;
    if (modo & 0400) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (modo & 0200) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (modo & 0100) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (modo & 0040) p |= QFileDevice::ReadGroup;
    if (modo & 0010) p |= QFileDevice::ExeGroup;
    if (modo & 0004) p |= QFileDevice::ReadOther;
    if (modo & 0001) p |= QFileDevice::ExeOther;
    return p;
}

[[noreturn]] void falhaGravacao(const QString &alvo, const QString &motivo)
{
    throw Error(QStringLiteral("Não foi possível gravar a nova versão em %1 (%2). Verifique o espaço livre no disco.")
                    .arg(alvo, motivo));
}

// Extracts every entry under `destino`, checking each write: a short write, a failed flush or a
// disk without room for the declared sizes stops it with an Error (the caller removes the folder).
void extrai(const QString &arquivo, const QString &destino)
{
    // ZIP_CHECKCONS makes libzip check the archive's consistency when it opens it, so a damaged
    // download fails here with the "not a valid package" message. The scope guard discards the
    // handle on every exit path, including throws.
    int codigo = 0;
    zip_t *za = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
    if (!za)
        throw Error(QStringLiteral("O arquivo baixado não é um pacote válido da nova versão."));
    const auto fecha = qScopeGuard([za] { zip_discard(za); });
    const zip_int64_t total = zip_get_num_entries(za, 0);
    if (!QDir().mkpath(destino))
        falhaGravacao(destino, QStringLiteral("pasta não criada"));
    // Adds up the uncompressed sizes the entries declare, then compares the total with the free
    // space before writing anything. bytesAvailable gives -1 when unknown, and the check is then
    // skipped. For example, 300 MB declared against 200 MB free stops with "300 MB necessários,
    // 200 MB livres".
    qint64 declarado = 0;
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declarado += qint64(st.size);
    }
    const qint64 livre = QStorageInfo(destino).bytesAvailable();
    if (livre >= 0 && declarado > livre)
        falhaGravacao(destino, QStringLiteral("%1 MB necessários, %2 MB livres").arg(declarado >> 20).arg(livre >> 20));

    for (zip_int64_t i = 0; i < total; ++i) {
        const QString nome = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const QString limpo = QDir::cleanPath(nome);
        // Rejects empty names, absolute names, and names that climb out of `destino` after
        // cleaning. So "a/../../x" cleans to "../x" and throws, while "a/../b" cleans to "b" and
        // is written inside the folder.
        if (nome.isEmpty() || QDir::isAbsolutePath(nome) || limpo == QLatin1String("..")
            || limpo.startsWith(QLatin1String("../")))
            throw Error(QStringLiteral("O pacote da nova versão contém um caminho inválido: ") + nome);
        const QString alvo = destino + u'/' + limpo;
        // In a ZIP, a name ending in "/" is a directory entry; it only creates the folder.
        if (nome.endsWith(u'/')) {
            if (!QDir().mkpath(alvo))
                falhaGravacao(alvo, QStringLiteral("pasta não criada"));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(alvo).absolutePath()))
            falhaGravacao(alvo, QStringLiteral("pasta não criada"));
        zip_file_t *entrada = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!entrada)
            throw Error(QStringLiteral("O pacote da nova versão está danificado: ") + nome);
        const auto fechaEntrada = qScopeGuard([entrada] { zip_fclose(entrada); });
        QFile saida(alvo);
        if (!saida.open(QIODevice::WriteOnly))
            falhaGravacao(alvo, saida.errorString());
        // Copies the entry in 64 KiB blocks. A write shorter than the block read counts as a write
        // failure, which is the full-disk case.
        QByteArray bloco(65536, '\0');
        zip_int64_t lidos = 0;
        while ((lidos = zip_fread(entrada, bloco.data(), zip_uint64_t(bloco.size()))) > 0)
            if (saida.write(bloco.constData(), lidos) != lidos)
                falhaGravacao(alvo, saida.errorString());
        // zip_fread returns a negative count on a decompression or CRC error; zero ends the loop
        // normally.
        if (lidos < 0)
            throw Error(QStringLiteral("O pacote da nova versão está danificado: ") + nome);
        // Flush and fsync push the data to disk before the script later moves folders around.
        // close() can still report an error, so it is checked after.
        if (!saida.flush() || !saida.handle() || ::fsync(saida.handle()) != 0)
            falhaGravacao(alvo, saida.errorString());
        saida.close();
        if (saida.error() != QFileDevice::NoError)
            falhaGravacao(alvo, saida.errorString());
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        // For archives made on Unix, the mode sits in the upper 16 bits of the external
        // attributes. Without it the extracted "quivarel" would lack its exec bit and fail the
        // check in preparaNovaVersao.
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &sistema, &atributos) == 0
            && sistema == ZIP_OPSYS_UNIX && !QFile::setPermissions(alvo, permissoesUnix((atributos >> 16) & 0777)))
            falhaGravacao(alvo, QStringLiteral("permissões não aplicadas"));
    }
}

// Reads at most `maximo` bytes. A missing file gives an empty array, which decodifica then rejects
// as no signature.
QByteArray leArquivo(const QString &caminho, qint64 maximo)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.read(maximo) : QByteArray();
}

// The key or signature in `texto`: hex, base64 or raw, of `tamanho` bytes; empty when it is none.
QByteArray decodifica(const QByteArray &texto, qsizetype tamanho)
{
    // The exact size means raw bytes, taken as they are. For a 64-byte signature, 128 trimmed
    // characters are tried as hex; anything else is tried as base64, and only a decoding of
    // exactly `tamanho` bytes is accepted.
    if (texto.size() == tamanho)
        return texto;
    const QByteArray limpo = texto.trimmed();
    if (limpo.size() == 2 * tamanho) {
        const QByteArray hex = QByteArray::fromHex(limpo);
        if (hex.size() == tamanho)
            return hex;
    }
    const auto base64 = QByteArray::fromBase64Encoding(limpo);
    return base64 && base64.decoded.size() == tamanho ? base64.decoded : QByteArray();
}

// Refuses an update when the data folder lies inside the program folder the script swaps away.
void verificaPastaDados(const QString &pasta)
{
    // Canonical paths resolve symlinks and give an empty string for paths that do not exist; in
    // that case no check is made.
    const QString dados = QFileInfo(programFolder()).canonicalFilePath();
    const QString programa = QFileInfo(pasta).canonicalFilePath();
    if (dados.isEmpty() || programa.isEmpty())
        return;
    if (dados == programa || dados.startsWith(programa + u'/'))
        throw Error(QStringLiteral("A pasta de dados do QUIVAREL (%1) fica dentro da pasta do programa (%2), que a "
                                   "atualização substitui. Mova a pasta de dados para fora dela ou instale a nova "
                                   "versão manualmente.")
                        .arg(dados, programa));
}

} // namespace

QString formataVersao(double versao)
{
    // Three decimals, then one trailing zero dropped, then a leading "0" dropped. 5.58 gives
    // "5.580" and then "5.58"; 10.123 stays "10.123"; 0.5 gives "0.500", then "0.50", then ".50".
    QString t = QString::number(versao, 'f', 3);
    if (t.endsWith(u'0'))
        t.chop(1);
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    return t;
}

bool ofereceVersao(const QString &texto)
{
    bool ok = false;
    const double v = texto.toDouble(&ok);
    // The text comparison turns down the running version itself; the numeric comparison makes
    // "10.00" newer than "5.58".
    return !texto.isEmpty() && texto != VersaoSistema && ok && v > VersaoSistema.toDouble() && !EhWindows95();
}

QString textoLog(const QString &logVersao)
{
    return QStringLiteral("\n") + (logVersao.trimmed().isEmpty() ? LogVazio : logVersao);
}

QStringList hostsAtualizacao()
{
    QString lista;
    try {
        // A settings error counts as no list, which falls back to the default hosts below.
        lista = ::Configuracao::abre().readString(::Configuracao::SecServicos, KeyHostsAtualizacao);
    } catch (const SettingsError &) {
    }
    QStringList hosts;
    for (const QString &h : lista.split(u';'))
        if (!h.trimmed().isEmpty())
            hosts << h.trimmed().toLower();
    if (hosts.isEmpty()) {
        QString site = QUrl(::Configuracao::urlSitePadrao()).host().toLower();
        if (site.startsWith(QLatin1String("www.")))
            site.remove(0, 4);
        hosts << site << QStringLiteral("www.") + site;
    }
    return hosts;
}

bool enderecoDoFabricante(const QString &endereco)
{
    const QUrl url(endereco);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return false;
    const QString host = url.host().toLower();
    const QString comPorta = host + u':' + QString::number(url.port(443));
    for (const QString &h : hostsAtualizacao())
        if (h == (h.contains(u':') ? comPorta : host))
            return true;
    return false;
}

QList<QByteArray> chavesPublicas()
{
    // The built-in key always comes first. A key from the settings is added only when it decodes
    // to exactly crypto_sign_PUBLICKEYBYTES.
    QList<QByteArray> chaves{QByteArray::fromHex(ChavePublicaVersao)};
    try {
        const QByteArray extra = decodifica(
            ::Configuracao::abre().readString(::Configuracao::SecServicos, KeyChavePublicaAtualizacao).toLatin1(),
            crypto_sign_PUBLICKEYBYTES);
        if (!extra.isEmpty())
            chaves << extra;
    } catch (const SettingsError &) {
    }
    return chaves;
}

bool assinaturaValida(const QString &arquivo, const QByteArray &assinatura, const QList<QByteArray> &chaves)
{
    const QByteArray sig = decodifica(assinatura, crypto_sign_BYTES);
    // sodium_init returns a negative value only when libsodium cannot start; repeated calls are
    // allowed.
    if (sig.isEmpty() || sodium_init() < 0)
        return false;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 tamanho = f.size();
    // The file is memory-mapped so the whole archive is verified without being read into a buffer.
    // An empty file has nothing to map, so a one-byte placeholder pointer with length 0 is passed
    // instead.
    const uchar *dados = tamanho > 0 ? f.map(0, tamanho) : nullptr;
    if (tamanho > 0 && !dados)
        return false;
    static const unsigned char vazio = 0;
    // A signature matching any one key is enough; a key of the wrong length is skipped rather than
    // passed to libsodium.
    for (const QByteArray &chave : chaves)
        if (chave.size() == crypto_sign_PUBLICKEYBYTES
            && crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                           dados ? dados : &vazio, quint64(tamanho),
                                           reinterpret_cast<const unsigned char *>(chave.constData()))
                   == 0)
            return true;
    return false;
}

QStringList enderecosDownload(const QString &endereco)
{
    QString e = endereco.trimmed();
    const int www = e.indexOf(QLatin1String("www."), 0, Qt::CaseInsensitive);
    if (www >= 0)
        e.remove(www, 4);
    if (e.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        e = QStringLiteral("https://") + e.mid(7);
    if (!e.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return {};
    // A "www." variant means nothing for an address given as an IP number.
    const QString host = QUrl(e).host();
    if (host.isEmpty() || !QHostAddress(host).isNull())
        return {e};
    QString comWww = e;
    comWww.insert(8, QLatin1String("www."));
    return {e, comWww};
}

QString pastaInstalada() { return QFileInfo(QCoreApplication::applicationFilePath()).absolutePath(); }

bool podeAtualizar(const QString &pasta)
{
    // Checks the parent folder for writing, because the script renames the installed folder
    // itself, not just the files inside it.
    const QFileInfo pai(QFileInfo(pasta).absolutePath());
    return QFile::exists(pasta + u'/' + ArquivoVersao) && pai.isDir() && pai.isWritable();
}

void baixarArquivo(const QString &endereco, const QString &destino, const net::TransferProgress &progresso)
{
    const QStringList enderecos = enderecosDownload(endereco);
    if (enderecos.isEmpty())
        throw Error(QStringLiteral("Endereço de download inválido: ") + endereco);
    QString primeiroErro;
    // Each address gets its own client, so a failure on the first form is followed by a fresh
    // attempt on the next. Only the first error's text is kept for the message.
    for (const QString &e : enderecos) {
        try {
            if (!enderecoDoFabricante(e))
                throw Error(QStringLiteral("O endereço %1 não é de um servidor do fabricante do QUIVAREL.").arg(e));
            net::HttpClient http;
            http.requireHttps();
            http.boundAsDownload(net::replyLimits().updateMaxBytes);
            http.control().progress = progresso;
            const net::HttpResponse resposta = http.download(e, destino);
            // The final URL is checked again, because redirects may have carried the download to
            // another host; in that case the file already written is removed.
            if (!enderecoDoFabricante(resposta.url)) {
                QFile::remove(destino);
                throw Error(QStringLiteral("O download foi desviado para %1, que não é um servidor do fabricante do "
                                           "QUIVAREL.")
                                .arg(resposta.url));
            }
            return;
        } catch (const Error &erro) {
            if (primeiroErro.isEmpty())
                primeiroErro = erro.message();
        }
    }
    QFile::remove(destino);
    throw Error(primeiroErro);
}

void preparaNovaVersao(const QString &arquivo, const QByteArray &assinatura, const QByteArray &digestoPublicado,
                       const QString &pasta, const QString &versao)
{
    if (!assinaturaValida(arquivo, assinatura, chavesPublicas()))
        throw Error(QStringLiteral("A assinatura digital do arquivo baixado está ausente ou não confere: o pacote não "
                                   "foi publicado pelo fabricante do QUIVAREL e não será instalado."));
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo baixado ") + arquivo);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    // sha256sum writes "digest  filename", so only the first space-separated token is compared, in
    // lowercase hex. An empty published digest is refused.
    const QByteArray esperado = digestoPublicado.trimmed().split(' ').value(0).toLower();
    if (esperado.isEmpty() || hash.result().toHex() != esperado)
        throw Error(QStringLiteral("O arquivo baixado não confere com o resumo publicado (SHA-256)."));

    const QString nova = pasta + SufixoNova;
    // A leftover ".nova" folder from an earlier attempt is removed first, so old files cannot mix
    // with this extraction.
    QDir(nova).removeRecursively();
    try {
        extrai(arquivo, nova);
        const QByteArray elf = assinaturaElf(nova + u'/' + NomeExecutavel);
        // The class, byte order and machine must equal the running executable's, so a package for
        // another architecture is refused before the swap.
        if (elf.isEmpty() || elf != assinaturaElf(QCoreApplication::applicationFilePath())
            || !QFileInfo(nova + u'/' + NomeExecutavel).isExecutable())
            throw Error(QStringLiteral("O pacote da nova versão não contém um programa para este computador."));
        QFile v(nova + u'/' + ArquivoVersao);
        if (!v.open(QIODevice::ReadOnly) || QString::fromUtf8(v.readAll()).trimmed() != versao)
            throw Error(QStringLiteral("O pacote baixado não é da versão ") + versao + u'.');
    } catch (...) {
        QDir(nova).removeRecursively();
        throw;
    }
}

QString textoScript(const QString &pasta, const QString &executavel, qint64 pid, const QString &marcador,
                    int esperaSegundos)
{
    const QString nome = QFileInfo(executavel).fileName();
    QStringList s;
    // Script order: wait for PID to exit, then move the current folder to ANTERIOR and NOVA into
    // place (undoing the first move if the second fails). It then starts the new program with the
    // marker path in its environment and polls ESPERA seconds for the marker. Without the marker
    // it kills the new process and moves the folders back.
    s << QStringLiteral("#!/bin/sh")
      << QStringLiteral("# Replaces the QUIVAREL folder by the new version once the running program has ended.")
      << QStringLiteral("PID=%1").arg(pid) << QStringLiteral("ATUAL=") + aspas(pasta)
      << QStringLiteral("NOVA=") + aspas(pasta + SufixoNova) << QStringLiteral("ANTERIOR=") + aspas(pasta + SufixoAnterior)
      << QStringLiteral("PROGRAMA=") + aspas(nome) << QStringLiteral("SCRIPT=") + aspas(nome + QStringLiteral(".sh"))
      << QStringLiteral("MARCA=") + aspas(marcador) << QStringLiteral("ESPERA=%1").arg(esperaSegundos)
      << QStringLiteral("while kill -0 \"$PID\" 2>/dev/null; do sleep 1; done")
      << QStringLiteral("rm -rf \"$ANTERIOR\"")
      << QStringLiteral("mv \"$ATUAL\" \"$ANTERIOR\" || exit 1")
      << QStringLiteral("if ! mv \"$NOVA\" \"$ATUAL\"; then mv \"$ANTERIOR\" \"$ATUAL\"; exit 1; fi")
      << QStringLiteral("rm -f \"$MARCA\"")
      << QStringLiteral("QUIVAREL_CONFIRMA_ATUALIZACAO=\"$MARCA\" \"$ATUAL/$PROGRAMA\" &")
      << QStringLiteral("NOVO=$!")
      << QStringLiteral("n=0")
      << QStringLiteral("while [ ! -f \"$MARCA\" ] && [ \"$n\" -lt \"$ESPERA\" ]; do sleep 1; n=$((n+1)); done")
      << QStringLiteral("if [ -f \"$MARCA\" ]; then")
      << QStringLiteral("  rm -f \"$MARCA\"")
      << QStringLiteral("else")
      << QStringLiteral("  kill \"$NOVO\" 2>/dev/null")
      << QStringLiteral("  rm -rf \"$NOVA\"")
      << QStringLiteral("  mv \"$ATUAL\" \"$NOVA\" && mv \"$ANTERIOR\" \"$ATUAL\"")
      << QStringLiteral("  rm -rf \"$NOVA\"")
      << QStringLiteral("  \"$ATUAL/$PROGRAMA\" &")
      << QStringLiteral("fi")
      << QStringLiteral("rm -f \"$ATUAL/$SCRIPT\" \"$ANTERIOR/$SCRIPT\"");
    // The trailing newline ends the last shell command line.
    return s.join(u'\n') + u'\n';
}

void baixaNovaVersao(const QString &link, const QString &versao, const QString &pasta, const QString &executavel,
                     const net::TransferProgress &progresso)
{
    verificaPastaDados(pasta);
    const QString arquivo = executavel + QStringLiteral(".new");
    const QString assinatura = arquivo + QStringLiteral(".sig");
    const QString digesto = arquivo + QStringLiteral(".sha256");
    // On every exit, success or throw, the downloaded archive, signature and digest are deleted;
    // the extracted ".nova" folder stays for the script.
    const auto limpa = qScopeGuard([&] {
        for (const QString &f : {arquivo, assinatura, digesto})
            QFile::remove(f);
    });
    baixarArquivo(link, arquivo, progresso);
    try {
        // The second and third downloads report no progress; only the archive's transfer moves the
        // bar.
        baixarArquivo(link + QStringLiteral(".sig"), assinatura);
    } catch (const Error &) {
        // A missing signature is said as such below: nothing unsigned is installed.
    }
    baixarArquivo(link + QStringLiteral(".sha256"), digesto);
    // Both files are read with a 4096-byte cap, which is far above a hex digest or an encoded
    // signature.
    preparaNovaVersao(arquivo, leArquivo(assinatura, 4096), leArquivo(digesto, 4096), pasta, versao);
}

QString criarArquivoAtualizacao(const QString &pasta, const QString &executavel, bool inicia)
{
    const QString script = executavel + QStringLiteral(".sh");
    // The wait defaults to 60 seconds when the setting is absent.
    const int espera = ::Configuracao::abre().readInteger(::Configuracao::SecServicos, KeyEsperaConfirmacao, 60);
    const QString marcador = programFolder() + QStringLiteral("atualizacao.ok");
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write never
    // leaves half a script in place.
    QSaveFile f(script);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(textoScript(pasta, executavel, QCoreApplication::applicationPid(), marcador, espera).toUtf8()) < 0
        || !f.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo de atualização ") + script);
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!inicia)
        return script;
    // /bin/sh is started detached with every standard stream on the null device, so the script
    // keeps running after this process exits.
    QProcess processo;
    processo.setProgram(QStringLiteral("/bin/sh"));
    processo.setArguments({script});
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    if (!processo.startDetached())
        throw Error(QStringLiteral("Não foi possível iniciar a atualização."));
    return script;
}

void ConfirmaAtualizacao()
{
    // An empty variable means this run was not started by the update script, so there is nothing
    // to confirm.
    const QString marcador = qEnvironmentVariable(VariavelConfirmacao);
    if (marcador.isEmpty())
        return;
    QFile f(marcador);
    if (f.open(QIODevice::WriteOnly))
        f.write("ok\n");
    // Unsetting the variable keeps processes started from here from inheriting the marker path.
    qunsetenv(VariavelConfirmacao);
}

} // namespace VerificarVersao
