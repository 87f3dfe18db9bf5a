#include "support/Verificar_Versao.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/net/HttpClient.h"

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
#include <zip.h>

namespace VerificarVersao {

namespace {

const QString NomeExecutavel = QStringLiteral("quivarel");

// The ELF identification (class, data) and machine of an executable; empty when it is not one.
QByteArray assinaturaElf(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray h = f.read(20);
    if (h.size() < 20 || !h.startsWith("\x7f" "ELF"))
        return {};
    return h.mid(4, 2) + h.mid(18, 2);
}

QString aspas(const QString &texto)
{
    QString t = texto;
    return u'\'' + t.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

void extrai(const QString &arquivo, const QString &destino)
{
    int codigo = 0;
    zip_t *za = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
    if (!za)
        throw Error(QStringLiteral("O arquivo baixado não é um pacote válido da nova versão."));
    const auto fecha = qScopeGuard([za] { zip_discard(za); });
    const zip_int64_t total = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        const QString nome = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        const QString limpo = QDir::cleanPath(nome);
        if (nome.isEmpty() || QDir::isAbsolutePath(nome) || limpo == QLatin1String("..")
            || limpo.startsWith(QLatin1String("../")))
            throw Error(QStringLiteral("O pacote da nova versão contém um caminho inválido: ") + nome);
        const QString alvo = destino + u'/' + limpo;
        if (nome.endsWith(u'/')) {
            QDir().mkpath(alvo);
            continue;
        }
        QDir().mkpath(QFileInfo(alvo).absolutePath());
        zip_file_t *entrada = zip_fopen_index(za, zip_uint64_t(i), 0);
        QFile saida(alvo);
        if (!entrada || !saida.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Não foi possível extrair ") + nome);
        QByteArray bloco(65536, '\0');
        zip_int64_t lidos = 0;
        while ((lidos = zip_fread(entrada, bloco.data(), zip_uint64_t(bloco.size()))) > 0)
            saida.write(bloco.constData(), lidos);
        zip_fclose(entrada);
        saida.close();
        if (lidos < 0)
            throw Error(QStringLiteral("O pacote da nova versão está danificado: ") + nome);
        zip_uint8_t sistema = 0;
        zip_uint32_t atributos = 0;
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &sistema, &atributos) == 0
            && sistema == ZIP_OPSYS_UNIX) {
            const mode_t modo = (atributos >> 16) & 0777;
            QFileDevice::Permissions p;
            if (modo & 0400) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
            if (modo & 0200) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
            if (modo & 0100) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
            if (modo & 0040) p |= QFileDevice::ReadGroup;
            if (modo & 0010) p |= QFileDevice::ExeGroup;
            if (modo & 0004) p |= QFileDevice::ReadOther;
            if (modo & 0001) p |= QFileDevice::ExeOther;
            QFile::setPermissions(alvo, p);
        }
    }
}

} // namespace

QString formataVersao(double versao)
{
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
    return !texto.isEmpty() && texto != VersaoSistema && ok && v > VersaoSistema.toDouble() && !EhWindows95();
}

QString textoLog(const QString &logVersao)
{
    return QStringLiteral("\n") + (logVersao.trimmed().isEmpty() ? LogVazio : logVersao);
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
    const QFileInfo pai(QFileInfo(pasta).absolutePath());
    return QFile::exists(pasta + u'/' + ArquivoVersao) && pai.isDir() && pai.isWritable();
}

void baixarArquivo(const QString &endereco, const QString &destino, const net::TransferProgress &progresso)
{
    const QStringList enderecos = enderecosDownload(endereco);
    if (enderecos.isEmpty())
        throw Error(QStringLiteral("Endereço de download inválido: ") + endereco);
    QString primeiroErro;
    for (const QString &e : enderecos) {
        try {
            net::HttpClient http;
            http.control().progress = progresso;
            http.download(e, destino);
            return;
        } catch (const Error &erro) {
            if (primeiroErro.isEmpty())
                primeiroErro = erro.message();
        }
    }
    QFile::remove(destino);
    throw Error(primeiroErro);
}

void preparaNovaVersao(const QString &arquivo, const QByteArray &digestoPublicado, const QString &pasta,
                       const QString &versao)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo baixado ") + arquivo);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    const QByteArray esperado = digestoPublicado.trimmed().split(' ').value(0).toLower();
    if (esperado.isEmpty() || hash.result().toHex() != esperado)
        throw Error(QStringLiteral("O arquivo baixado não confere com o resumo publicado (SHA-256)."));

    const QString nova = pasta + SufixoNova;
    QDir(nova).removeRecursively();
    try {
        extrai(arquivo, nova);
        const QByteArray elf = assinaturaElf(nova + u'/' + NomeExecutavel);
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
    return s.join(u'\n') + u'\n';
}

void baixaNovaVersao(const QString &link, const QString &versao, const QString &pasta, const QString &executavel,
                     const net::TransferProgress &progresso)
{
    const QString arquivo = executavel + QStringLiteral(".new");
    const QString digesto = arquivo + QStringLiteral(".sha256");
    const auto limpa = qScopeGuard([&] {
        QFile::remove(arquivo);
        QFile::remove(digesto);
    });
    baixarArquivo(link, arquivo, progresso);
    baixarArquivo(link + QStringLiteral(".sha256"), digesto);
    QFile d(digesto);
    if (!d.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o resumo publicado da nova versão."));
    preparaNovaVersao(arquivo, d.read(4096), pasta, versao);
}

QString criarArquivoAtualizacao(const QString &pasta, const QString &executavel, bool inicia)
{
    const QString script = executavel + QStringLiteral(".sh");
    const int espera = ::Configuracao::abre().readInteger(::Configuracao::SecServicos, KeyEsperaConfirmacao, 60);
    const QString marcador = programFolder() + QStringLiteral("atualizacao.ok");
    QSaveFile f(script);
    if (!f.open(QIODevice::WriteOnly)
        || f.write(textoScript(pasta, executavel, QCoreApplication::applicationPid(), marcador, espera).toUtf8()) < 0
        || !f.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo de atualização ") + script);
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!inicia)
        return script;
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
    const QString marcador = qEnvironmentVariable(VariavelConfirmacao);
    if (marcador.isEmpty())
        return;
    QFile f(marcador);
    if (f.open(QIODevice::WriteOnly))
        f.write("ok\n");
    qunsetenv(VariavelConfirmacao);
}

} // namespace VerificarVersao
