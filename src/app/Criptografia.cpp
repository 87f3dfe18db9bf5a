/*
 * Provides a symmetric byte cipher driven by a 16-bit running state, MD5 hex digests of a text and
 * of a file, and the extraction of a hash from a free-form answer. The QString overloads go
 * through Latin-1, so characters outside it do not survive the round trip.
 */
#include "app/Criptografia.h"

#include "app/Funcoes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// The two constants of the running key; the same for both directions and both keys.
constexpr quint32 Multiplicador = 52845;
constexpr quint32 Adicional = 22719;

QByteArray cifra(const QByteArray &entrada, int chave, bool cifrando)
{
    QByteArray saida = entrada;
    // Only the low 16 bits of the key seed the state; for example, key 0x1234 makes the first
    // output byte the input XOR 0x12.
    quint32 r = quint32(chave) & 0xFFFFu;
    // Only the first (length mod 256) bytes take part: a text of exactly 256 bytes is unchanged.
    const int n = int(entrada.size() % 256);
    for (int i = 0; i < n; ++i) {
        const quint8 in = quint8(entrada.at(i));
        const quint8 out = quint8(in ^ (r >> 8));
        saida[i] = char(out);
        // The state always advances by the ciphertext byte: the output when encrypting, the input
        // when decrypting. Both directions therefore produce the same key stream, and
        // Descriptografa undoes Criptografa.
        const quint8 c = cifrando ? out : in;
        r = ((r + c) * Multiplicador + Adicional) & 0xFFFFu;
    }
    return saida;
}

} // namespace

QByteArray Criptografa(const QByteArray &texto, int chave) { return cifra(texto, chave, true); }
QByteArray Descriptografa(const QByteArray &texto, int chave) { return cifra(texto, chave, false); }

QString Criptografa(const QString &texto, int chave)
{
    return QString::fromLatin1(cifra(texto.toLatin1(), chave, true));
}

QString Descriptografa(const QString &texto, int chave)
{
    return QString::fromLatin1(cifra(texto.toLatin1(), chave, false));
}

QString MD5Texto(const QString &texto)
{
    // Text of blanks only has no digest; otherwise only the trimmed text is hashed, so surrounding
    // blanks do not change the lowercase hex result.
    const QString aparado = trimBlanks(texto);
    if (aparado.isEmpty())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(aparado.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString MD5Arquivo(const QString &caminho)
{
    if (!QFileInfo(caminho).isFile())
        return {};
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};  // a file we cannot read has no identification hash
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The file is read in 64 KiB blocks and never held whole in memory; a read error returns an
    // empty string rather than a partial digest.
    char bloco[64 * 1024];
    for (;;) {
        const qint64 lidos = arquivo.read(bloco, sizeof bloco);
        if (lidos < 0)
            return {};
        if (lidos == 0)
            break;
        md5.addData(QByteArrayView(bloco, lidos));
    }
    // Uppercase hex, unlike MD5Texto's lowercase.
    return QString::fromLatin1(md5.result().toHex().toUpper());
}

QString ExtraiHash(const QString &resposta)
{
    // First choice: any space-separated word of exactly 32 characters, returned as it is.
    const QStringList palavras = resposta.split(u' ');
    for (const QString &p : palavras)
        if (p.size() == 32)
            return p;

    const bool chaves = resposta.contains(u'{');
    const QString aparada = trimBlanks(resposta);
    QString resultado;
    // A braced or 36-character answer is cut from its first "{" to at most 100 characters. Braces
    // are stripped at the end only when the original had one, so an unbraced 36-character answer
    // comes back wrapped in braces.
    if (chaves || aparada.size() == 36) {
        resultado = aparada;
        if (!resultado.contains(u'{'))
            resultado = u'{' + resultado + u'}';
        resultado = resultado.mid(resultado.indexOf(u'{'), 100);
    } else if (aparada.size() == 32) {
        resultado = aparada;
    } else if (const qsizetype foi = resposta.indexOf(QStringLiteral(" foi ")); foi >= 0) {
        resultado = trimBlanks(resposta.mid(foi + 5, 32));
    }
    if (chaves)
        resultado.remove(u'{').remove(u'}');
    return resultado;
}
