/*
 * Hashes and checks login passwords with libsodium's password-hashing string form. The same
 * trim-and-lower normalisation is applied when storing and when checking, so a stored hash matches
 * the typed password in any casing or padding.
 */
#include "app/SenhaLogin.h"

#include "platform/Errors.h"

#include <sodium.h>

namespace SenhaLogin {

QString normaliza(const QString &senha) { return senha.trimmed().toLower(); }

QString hash(const QString &senha)
{
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia."));
    const QByteArray texto = normaliza(senha).toUtf8();
    char saida[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(saida, texto.constData(), quint64(texto.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("Memória insuficiente para proteger a senha."));
    return QString::fromLatin1(saida);
}

bool confere(const QString &hashGravado, const QString &senhaDigitada)
{
    if (hashGravado.isEmpty() || sodium_init() < 0)
        return false;
    const QByteArray h = hashGravado.toLatin1();
    // A libsodium hash string, with its terminator, fits in crypto_pwhash_STRBYTES, so a longer
    // text cannot be one and is rejected before verification reads it.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray texto = normaliza(senhaDigitada).toUtf8();
    return crypto_pwhash_str_verify(h.constData(), texto.constData(), quint64(texto.size())) == 0;
}

} // namespace SenhaLogin
