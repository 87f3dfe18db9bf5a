#include "frame/Criptografia.h"

#include "frame/Funcoes.h"

#include <QCryptographicHash>
#include <cctype>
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
    quint32 r = quint32(chave) & 0xFFFFu;
    // Only the first (length mod 256) bytes take part: a text of exactly 256 bytes is unchanged.
    const int n = int(entrada.size() % 256);
    for (int i = 0; i < n; ++i) {
        const quint8 in = quint8(entrada.at(i));
        const quint8 out = quint8(in ^ (r >> 8));
        saida[i] = char(out);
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
    char bloco[64 * 1024];
    for (;;) {
        const qint64 lidos = arquivo.read(bloco, sizeof bloco);
        if (lidos < 0)
            return {};
        if (lidos == 0)
            break;
        md5.addData(QByteArrayView(bloco, lidos));
    }
    return QString::fromLatin1(md5.result().toHex().toUpper());
}

namespace {

bool ehHashHex(const QString &texto)
{
    if (texto.size() != 32)
        return false;
    for (const QChar c : texto)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return false;
    return true;
}

// The word without the quotes (' ‘ ’ ") and punctuation around it.
QString semAspas(const QString &palavra)
{
    static const QString aspas = QStringLiteral("'\u2018\u2019\"");
    qsizetype inicio = 0;
    qsizetype fim = palavra.size();
    const auto solta = [](QChar c) { return aspas.contains(c) || c.isPunct(); };
    while (inicio < fim && solta(palavra.at(inicio)))
        ++inicio;
    while (fim > inicio && solta(palavra.at(fim - 1)))
        --fim;
    return palavra.mid(inicio, fim - inicio);
}

} // namespace

QString ExtraiHash(const QString &resposta)
{
    // ANVISA's sentence quotes the hash ("O Hash calculado foi '<32 hex>'"): a word is taken once
    // the quotes and punctuation around it are stripped, when what is left is 32 hex digits.
    const QStringList palavras = resposta.split(u' ');
    for (const QString &p : palavras) {
        if (p.size() == 32)
            return p;
        if (const QString nua = semAspas(p); ehHashHex(nua))
            return nua;
    }

    const bool chaves = resposta.contains(u'{');
    const QString aparada = trimBlanks(resposta);
    QString resultado;
    if (chaves || aparada.size() == 36) {
        resultado = aparada;
        if (!resultado.contains(u'{'))
            resultado = u'{' + resultado + u'}';
        resultado = resultado.mid(resultado.indexOf(u'{'), 100);
    } else if (aparada.size() == 32) {
        resultado = aparada;
    } else if (const qsizetype foi = resposta.indexOf(QStringLiteral(" foi ")); foi >= 0) {
        resultado = semAspas(trimBlanks(semAspas(trimBlanks(resposta.mid(foi + 5))).left(32)));
    }
    if (chaves)
        resultado.remove(u'{').remove(u'}');
    return resultado;
}
