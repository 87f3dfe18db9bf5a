#include "platform/zip/Zip.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace Zip {

namespace {

QString mensagemLibzip(zip_error_t *erro) { return QString::fromLocal8Bit(zip_error_strerror(erro)); }

QString mensagemArquivo(::zip_t *arquivo) { return QString::fromLocal8Bit(zip_strerror(arquivo)); }

[[noreturn]] void falhaGravacao(const QString &arquivoZip, const QString &motivo)
{
    throw Error(QStringLiteral("Não foi possível gravar o arquivo compactado %1.\n%2").arg(arquivoZip, motivo));
}

} // namespace

void compactaArquivo(const QString &arquivo, const QString &arquivoZip)
{
    compactaArquivoComo(arquivo, QFileInfo(arquivo).fileName(), arquivoZip);
}

void compactaArquivoComo(const QString &arquivo, const QString &nomeEntrada, const QString &arquivoZip)
{
    if (!QFileInfo(arquivo).isReadable())
        falhaGravacao(arquivoZip, QStringLiteral("O arquivo %1 não pôde ser lido.").arg(arquivo));
    int codigo = 0;
    ::zip_t *za = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!za) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        const QString texto = mensagemLibzip(&erro);
        zip_error_fini(&erro);
        falhaGravacao(arquivoZip, texto);
    }
    zip_source_t *fonte = zip_source_file(za, QFile::encodeName(arquivo).constData(), 0, -1);
    const QByteArray nome = nomeEntrada.toUtf8();
    const zip_int64_t indice = fonte ? zip_file_add(za, nome.constData(), fonte, ZIP_FL_ENC_UTF_8) : -1;
    if (indice < 0 || zip_set_file_compression(za, zip_uint64_t(indice), ZIP_CM_DEFLATE, 9) < 0) {
        const QString texto = mensagemArquivo(za);
        if (fonte && indice < 0)
            zip_source_free(fonte);
        zip_discard(za);
        falhaGravacao(arquivoZip, texto);
    }
    if (zip_close(za) < 0) {
        const QString texto = mensagemArquivo(za);
        zip_discard(za);
        falhaGravacao(arquivoZip, texto);
    }
}

void compactaDados(const QString &nomeEntrada, const QByteArray &dados, const QString &arquivoZip)
{
    int codigo = 0;
    ::zip_t *arquivo = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!arquivo) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        const QString motivo = mensagemLibzip(&erro);
        zip_error_fini(&erro);
        falhaGravacao(arquivoZip, motivo);
    }
    // The source reads the caller's bytes until zip_close, which comes before `dados` goes away.
    zip_source_t *fonte = zip_source_buffer(arquivo, dados.constData(), zip_uint64_t(dados.size()), 0);
    const QByteArray nome = nomeEntrada.toUtf8();
    const zip_int64_t indice = fonte ? zip_file_add(arquivo, nome.constData(), fonte, ZIP_FL_ENC_UTF_8) : -1;
    if (indice < 0) {
        if (fonte)
            zip_source_free(fonte);
        const QString motivo = mensagemArquivo(arquivo);
        zip_discard(arquivo);
        falhaGravacao(arquivoZip, motivo);
    }
    if (zip_set_file_compression(arquivo, zip_uint64_t(indice), ZIP_CM_DEFLATE, 9) < 0) {
        const QString motivo = mensagemArquivo(arquivo);
        zip_discard(arquivo);
        falhaGravacao(arquivoZip, motivo);
    }
    if (zip_close(arquivo) < 0) {
        const QString motivo = mensagemArquivo(arquivo);
        zip_discard(arquivo);
        falhaGravacao(arquivoZip, motivo);
    }
}

QList<Entrada> leEntradas(const QByteArray &arquivoZip)
{
    const QString invalido = QStringLiteral("O arquivo recebido não é um arquivo ZIP válido.");
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t *fonte = zip_source_buffer_create(arquivoZip.constData(), zip_uint64_t(arquivoZip.size()), 0, &erro);
    if (!fonte) {
        zip_error_fini(&erro);
        throw Error(invalido);
    }
    ::zip_t *arquivo = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!arquivo) {
        zip_source_free(fonte);
        const QString motivo = mensagemLibzip(&erro);
        zip_error_fini(&erro);
        throw Error(invalido + u'\n' + motivo);
    }
    zip_error_fini(&erro);

    QList<Entrada> entradas;
    const zip_int64_t total = zip_get_num_entries(arquivo, 0);
    for (zip_int64_t i = 0; i < total; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        zip_file_t *f = nullptr;
        if (zip_stat_index(arquivo, zip_uint64_t(i), 0, &info) == 0)
            f = zip_fopen_index(arquivo, zip_uint64_t(i), 0);
        if (!f) {
            const QString motivo = mensagemArquivo(arquivo);
            zip_discard(arquivo);
            throw Error(invalido + u'\n' + motivo);
        }
        Entrada e;
        e.nome = QString::fromUtf8(info.name);
        QByteArray bloco(64 * 1024, Qt::Uninitialized);
        zip_int64_t lidos = 0;
        while ((lidos = zip_fread(f, bloco.data(), zip_uint64_t(bloco.size()))) > 0)
            e.dados.append(bloco.constData(), qsizetype(lidos));
        zip_fclose(f);
        if (lidos < 0) {
            zip_discard(arquivo);
            throw Error(invalido);
        }
        entradas.append(e);
    }
    zip_discard(arquivo);
    return entradas;
}

QList<Entrada> leEntradasArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("O arquivo %1 não pôde ser lido.").arg(caminho));
    return leEntradas(f.readAll());
}

bool extraiEntrada(const QString &arquivoZip, const QString &nome, const QString &destino)
{
    int codigo = 0;
    ::zip_t *za = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &codigo);
    if (!za) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        const QString texto = mensagemLibzip(&erro);
        zip_error_fini(&erro);
        throw Error(texto);
    }
    const zip_int64_t indice = zip_name_locate(za, nome.toUtf8().constData(), 0);
    if (indice < 0) {
        zip_discard(za);
        return false;
    }
    zip_file_t *entrada = zip_fopen_index(za, zip_uint64_t(indice), 0);
    if (!entrada) {
        const QString texto = mensagemArquivo(za);
        zip_discard(za);
        throw Error(texto);
    }
    const auto falha = [&](const QString &texto) {
        zip_fclose(entrada);
        zip_discard(za);
        throw Error(texto);
    };
    QFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        falha(saida.errorString());
    saida.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray bloco(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t lidos = zip_fread(entrada, bloco.data(), zip_uint64_t(bloco.size()));
        if (lidos < 0)
            falha(QString::fromLocal8Bit(zip_file_strerror(entrada)));
        if (lidos == 0)
            break;
        if (saida.write(bloco.constData(), lidos) != lidos)
            falha(saida.errorString());
    }
    if (!saida.flush())
        falha(saida.errorString());
    zip_fclose(entrada);
    zip_discard(za);
    return true;
}

} // namespace Zip
