#include "platform/zip/Zip.h"

#include "platform/Errors.h"
#include "platform/FileErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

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

// The entry's deflate stream is made in blocks of this size, one per core at a time; each block is
// primed with the 32 KiB before it (deflate's window), so the ratio stays close to one stream's.
constexpr qint64 TamanhoBloco = 256 * 1024;
constexpr qint64 Janela = 32 * 1024;
// Beyond this the sizes could pass the 4 GiB of a plain ZIP header (stored blocks add a little);
// such a file goes through libzip, which writes ZIP64.
constexpr qint64 MaximoSemZip64 = 0xF0000000LL;

// One block's deflated bytes (ending on a byte boundary, the last one with the final block) and the
// CRC-32 of its input.
struct Bloco
{
    QByteArray saida;
    uLong crc = 0;
    bool pronto = false;
};

bool deflateBloco(z_stream &z, const uchar *inicio, qint64 tamanho, const uchar *dicionario, qint64 tamanhoDicionario,
                  bool ultimo, Bloco &bloco)
{
    if (deflateReset(&z) != Z_OK)
        return false;
    if (tamanhoDicionario > 0 && deflateSetDictionary(&z, dicionario, uInt(tamanhoDicionario)) != Z_OK)
        return false;
    // A sync flush ends the block with an empty stored block: the next block's bytes follow on a
    // byte boundary and the streams joined are one deflate stream, whose last block is the finish.
    QByteArray saida(qsizetype(deflateBound(&z, uLong(tamanho)) + 64), Qt::Uninitialized);
    z.next_in = const_cast<Bytef *>(inicio);
    z.avail_in = uInt(tamanho);
    qsizetype feitos = 0;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef *>(saida.data()) + feitos;
        z.avail_out = uInt(saida.size() - feitos);
        const int r = deflate(&z, ultimo ? Z_FINISH : Z_SYNC_FLUSH);
        feitos = saida.size() - qsizetype(z.avail_out);
        if (r == Z_STREAM_ERROR)
            return false;
        if (ultimo ? r == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
            break;
        saida.resize(saida.size() * 2);
    }
    saida.truncate(feitos);
    bloco.saida = std::move(saida);
    bloco.crc = crc32(0, inicio, uInt(tamanho));
    return true;
}

// Deflates `dados` at level 9 on every core, handing the stream to `escreve` in order, and returns
// its CRC-32. The workers keep a few blocks ahead of the writer, so memory stays bounded by them.
// A failure of `escreve` stops the workers and propagates.
template<typename Escreve>
uLong deflateParalelo(const uchar *dados, qint64 tamanho, const QString &arquivoZip, Escreve escreve)
{
    const qint64 total = std::max<qint64>(1, (tamanho + TamanhoBloco - 1) / TamanhoBloco);
    const int trabalhadores = int(std::clamp<qint64>(QThread::idealThreadCount(), 1, total));
    const qint64 adiante = 4 * qint64(trabalhadores);
    std::vector<Bloco> blocos(static_cast<size_t>(total));
    std::mutex m;
    std::condition_variable cv;
    qint64 proximo = 0;
    qint64 escritos = 0;
    bool parar = false;
    bool falhou = false;

    const auto trabalha = [&] {
        z_stream z{};
        const bool iniciou = deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            qint64 i = 0;
            {
                std::unique_lock<std::mutex> trava(m);
                cv.wait(trava, [&] { return parar || proximo >= total || proximo < escritos + adiante; });
                if (parar || proximo >= total)
                    break;
                i = proximo++;
            }
            const qint64 inicio = i * TamanhoBloco;
            const qint64 dicionario = std::min(inicio, Janela);
            Bloco bloco;
            const bool ok = iniciou
                && deflateBloco(z, dados + inicio, std::min(TamanhoBloco, tamanho - inicio), dados + inicio - dicionario,
                                dicionario, i == total - 1, bloco);
            std::lock_guard<std::mutex> trava(m);
            if (!ok) {
                falhou = parar = true;
            } else {
                bloco.pronto = true;
                blocos[size_t(i)] = std::move(bloco);
            }
            cv.notify_all();
        }
        if (iniciou)
            deflateEnd(&z);
    };

    std::vector<std::thread> threads;
    const auto encerra = [&] {
        {
            std::lock_guard<std::mutex> trava(m);
            parar = true;
        }
        cv.notify_all();
        for (std::thread &t : threads)
            t.join();
        threads.clear();
    };
    for (int t = 0; t < trabalhadores; ++t)
        threads.emplace_back(trabalha);

    uLong crc = crc32(0, nullptr, 0);
    try {
        for (qint64 i = 0; i < total; ++i) {
            QByteArray saida;
            uLong crcBloco = 0;
            {
                std::unique_lock<std::mutex> trava(m);
                cv.wait(trava, [&] { return falhou || blocos[size_t(i)].pronto; });
                if (falhou)
                    break;
                saida = std::move(blocos[size_t(i)].saida);
                crcBloco = blocos[size_t(i)].crc;
            }
            crc = crc32_combine(crc, crcBloco, z_off_t(std::min(TamanhoBloco, tamanho - i * TamanhoBloco)));
            escreve(saida);
            {
                std::lock_guard<std::mutex> trava(m);
                escritos = i + 1;
            }
            cv.notify_all();
        }
    } catch (...) {
        encerra();
        throw;
    }
    encerra();
    if (falhou)
        falhaGravacao(arquivoZip, QStringLiteral("Memória insuficiente para compactar o arquivo."));
    return crc;
}

void le16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void le32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// The archive of one entry, its deflate stream made on every core: local header, the stream, the
// central directory. The header's CRC and sizes are written once the stream is complete. The file is
// written under a temporary name and renamed at the end, so a failure keeps an older archive as it was.
void compactaEmParalelo(QFile &origem, const uchar *dados, qint64 tamanho, const QString &nomeEntrada,
                        const QString &arquivoZip)
{
    const QByteArray nome = nomeEntrada.toUtf8();
    const bool ascii = std::all_of(nome.cbegin(), nome.cend(), [](char c) { return uchar(c) < 0x80; });
    // Bit 1: deflated at the highest level; bit 11: the name is UTF-8.
    const quint16 flags = 0x0002 | (ascii ? 0 : 0x0800);
    const QDateTime quando = QFileInfo(origem).lastModified();
    const QDate d = quando.date().year() < 1980 ? QDate(1980, 1, 1) : quando.date();
    const QTime h = quando.date().year() < 1980 ? QTime(0, 0) : quando.time();
    const quint16 hora = quint16((h.hour() << 11) | (h.minute() << 5) | (h.second() / 2));
    const quint16 data = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());

    const auto cabecalho = [&](bool central, quint32 crc, quint32 compactado) {
        QByteArray b;
        le32(b, central ? 0x02014b50 : 0x04034b50);
        if (central)
            le16(b, 0x0314); // made on Unix, ZIP 2.0: the external attributes carry the file mode
        le16(b, 20);
        le16(b, flags);
        le16(b, 8); // deflate
        le16(b, hora);
        le16(b, data);
        le32(b, crc);
        le32(b, compactado);
        le32(b, quint32(tamanho));
        le16(b, quint16(nome.size()));
        le16(b, 0); // no extra field
        if (central) {
            le16(b, 0);                 // comment
            le16(b, 0);                 // disk
            le16(b, 0);                 // internal attributes
            le32(b, 0100600u << 16);    // a regular file, readable by its owner only
            le32(b, 0);                 // the local header's offset
        }
        b.append(nome);
        return b;
    };

    QSaveFile saida(arquivoZip);
    if (!saida.open(QIODevice::WriteOnly))
        falhaGravacao(arquivoZip, saida.errorString());
    const auto grava = [&](const QByteArray &bytes) {
        if (saida.write(bytes) != bytes.size())
            falhaGravacao(arquivoZip, saida.errorString());
    };
    const QByteArray local = cabecalho(false, 0, 0);
    grava(local);
    quint64 compactado = 0;
    const uLong crc = deflateParalelo(dados, tamanho, arquivoZip, [&](const QByteArray &bloco) {
        grava(bloco);
        compactado += quint64(bloco.size());
    });
    if (compactado > 0xFFFFFFFFu)
        falhaGravacao(arquivoZip, QStringLiteral("O arquivo compactado passaria de 4 GB."));
    const QByteArray central = cabecalho(true, quint32(crc), quint32(compactado));
    QByteArray fim;
    le32(fim, 0x06054b50);
    le16(fim, 0); // this disk
    le16(fim, 0); // the directory's disk
    le16(fim, 1); // entries on this disk
    le16(fim, 1); // entries
    le32(fim, quint32(central.size()));
    le32(fim, quint32(local.size() + compactado));
    le16(fim, 0); // comment
    grava(central + fim);
    if (!saida.seek(0))
        falhaGravacao(arquivoZip, saida.errorString());
    grava(cabecalho(false, quint32(crc), quint32(compactado)));
    if (!saida.commit())
        falhaGravacao(arquivoZip, saida.errorString());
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
    QFile origem(arquivo);
    if (!origem.open(QIODevice::ReadOnly))
        falhaGravacao(arquivoZip, QStringLiteral("O arquivo %1 não pôde ser lido.").arg(arquivo));
    const qint64 tamanho = origem.size();
    if (tamanho == 0) {
        compactaEmParalelo(origem, nullptr, 0, nomeEntrada, arquivoZip);
        return;
    }
    if (tamanho <= MaximoSemZip64) {
        // The file is mapped, not read: the workers deflate straight from the page cache.
        if (const uchar *dados = origem.map(0, tamanho)) {
            compactaEmParalelo(origem, dados, tamanho, nomeEntrada, arquivoZip);
            return;
        }
    }
    origem.close();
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
