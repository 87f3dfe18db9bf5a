#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// ZIP archives over libzip: an archive holding one file under its bare name (no folders), deflated
// at the highest level, no password; and the reading of an archive's entries. Failures raise Error
// with a Portuguese message naming the file.
namespace Zip {

// Writes `arquivoZip` holding the file `arquivo` as its only entry, named by the file's bare name.
// An existing archive of that name is replaced; it is kept as it was when the new one cannot be
// written (libzip writes a temporary file and renames it at the end).
void compactaArquivo(const QString &arquivo, const QString &arquivoZip);
// The same with the entry named `nomeEntrada`; the file is read while the archive is written (a
// database of hundreds of megabytes is never held in memory). The entry's deflate stream is made in
// blocks on every core and joined into one standard stream (files past 3.75 GB go through libzip, in
// one stream, with ZIP64 headers).
void compactaArquivoComo(const QString &arquivo, const QString &nomeEntrada, const QString &arquivoZip);
// The same with the entry's name and content given.
void compactaDados(const QString &nomeEntrada, const QByteArray &dados, const QString &arquivoZip);

struct Entrada
{
    QString nome;
    QByteArray dados;
};

// Every entry of an archive (its bytes, or the file at a path), in the archive's order. Raises Error
// when the data is not a readable ZIP archive.
QList<Entrada> leEntradas(const QByteArray &arquivoZip);
QList<Entrada> leEntradasArquivo(const QString &caminho);

// The uncompressed size the archive declares for its entry `nome`; -1 when it holds no such entry.
// Raises Error when the archive cannot be read.
qint64 tamanhoDeclarado(const QString &arquivoZip, const QString &nome);

// Extracts the entry `nome` of the archive at `arquivoZip` into the new file `destino` (created
// readable by the user only), block by block; the archive's consistency and the entry's CRC are
// checked. Never more than the entry's declared size is written: an entry whose data expands beyond
// it is refused as soon as it does. False when the archive holds no such entry; raises Error when it
// cannot be read or written (what was written stays in `destino` for the caller to remove).
bool extraiEntrada(const QString &arquivoZip, const QString &nome, const QString &destino);

} // namespace Zip
