#include "platform/zip/Zip.h"

#include "platform/Errors.h"
#include "platform/FileErrors.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <zip.h>

namespace Zip {

namespace {

// A failure of the system (a full disk, an I/O error) in Portuguese; libzip's own text otherwise.
QString mensagemLibzip(zip_error_t *erro)
{
    const QString texto = QString::fromLocal8Bit(zip_error_strerror(erro));
    if (zip_error_system_type(erro) == ZIP_ET_SYS)
        return FileErrors::descreve(zip_error_code_system(erro), texto);
    return texto;
}

QString mensagemArquivo(::zip_t *arquivo) { return mensagemLibzip(zip_get_error(arquivo)); }

[[noreturn]] void falhaGravacao(const QString &arquivoZip, const QString &motivo)
{
    throw Error(QStringLiteral("Não foi possível gravar o arquivo compactado %1.\n%2").arg(arquivoZip, motivo));
}

// Opens an archive; null with the reason in `motivo` when it cannot be opened.
::zip_t *abre(const QString &arquivoZip, int modo, QString *motivo)
{
    int codigo = 0;
    ::zip_t *za = zip_open(QFile::encodeName(arquivoZip).constData(), modo, &codigo);
    if (!za) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        *motivo = mensagemLibzip(&erro);
        zip_error_fini(&erro);
    }
    return za;
}

// Opens an archive for reading, its consistency checked; raises Error with the reason.
::zip_t *abreLeitura(const QString &arquivoZip)
{
    QString motivo;
    ::zip_t *za = abre(arquivoZip, ZIP_RDONLY | ZIP_CHECKCONS, &motivo);
    if (!za)
        throw Error(motivo);
    return za;
}

// Opens a new archive in place of any file of that name; raises the writing failure.
::zip_t *abreGravacao(const QString &arquivoZip)
{
    QString motivo;
    ::zip_t *za = abre(arquivoZip, ZIP_CREATE | ZIP_TRUNCATE, &motivo);
    if (!za)
        falhaGravacao(arquivoZip, motivo);
    return za;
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
    ::zip_t *za = abreGravacao(arquivoZip);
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
    ::zip_t *arquivo = abreGravacao(arquivoZip);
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

qint64 tamanhoDeclarado(const QString &arquivoZip, const QString &nome)
{
    ::zip_t *za = abreLeitura(arquivoZip);
    zip_stat_t info;
    zip_stat_init(&info);
    const bool achou = zip_stat(za, nome.toUtf8().constData(), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE);
    zip_discard(za);
    return achou ? qint64(info.size) : -1;
}

bool extraiEntrada(const QString &arquivoZip, const QString &nome, const QString &destino)
{
    ::zip_t *za = abreLeitura(arquivoZip);
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(za, nome.toUtf8().constData(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
        zip_discard(za);
        return false;
    }
    zip_file_t *entrada = zip_fopen_index(za, info.index, 0);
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
        falha(FileErrors::descreveUltimo());
    saida.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The data is read one byte past the declared size at most: an entry whose stream goes on
    // (an archive made to fill the disk) stops there, before anything beyond it is written.
    const qint64 declarado = qint64(info.size);
    qint64 gravados = 0;
    QByteArray bloco(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 pedido = std::min<qint64>(bloco.size(), declarado - gravados + 1);
        const zip_int64_t lidos = zip_fread(entrada, bloco.data(), zip_uint64_t(pedido));
        if (lidos < 0)
            falha(QString::fromLocal8Bit(zip_file_strerror(entrada)));
        if (lidos == 0)
            break;
        if (gravados + lidos > declarado)
            falha(QStringLiteral("O conteúdo de %1 é maior que o tamanho declarado no arquivo compactado (%2 bytes).")
                      .arg(nome)
                      .arg(declarado));
        errno = 0;
        if (saida.write(bloco.constData(), lidos) != lidos)
            falha(FileErrors::descreveUltimo());
        gravados += lidos;
    }
    errno = 0;
    if (!saida.flush() || ::fsync(saida.handle()) != 0)
        falha(FileErrors::descreveUltimo());
    zip_fclose(entrada);
    zip_discard(za);
    return true;
}

} // namespace Zip
