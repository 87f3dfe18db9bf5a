/*
 * Keeps two kinds of secret with libsodium. Login passwords are normalized, then stored as
 * self-describing Argon2id hash strings and checked against them. Secrets that must be recovered
 * are sealed with secretbox under a per-installation key file, which seal creates on first use.
 * settingsPassword moves a settings value from its plain key to the sealed key the first time it
 * is read. Every public entry initializes the library before using it.
 */
#include "frame/Segredos.h"

#include "frame/Funcoes.h"

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/settings/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace {

void iniciaSodium()
{
    // sodium_init returns 1 when already initialized, so only a negative result fails, and
    // repeated calls are harmless.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia."));
}

// Reads the installation key; an empty result when there is no key file.
QByteArray leChave(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.exists())
        return {};
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo de chave ") + caminho
                    + QStringLiteral(": ") + arquivo.errorString());
    // Reads one byte more than a key, so a longer file is refused as well: a 33-byte file reads 33
    // bytes and a 31-byte one reads 31, and both fail the size check.
    const QByteArray chave = arquivo.read(crypto_secretbox_KEYBYTES + 1);
    if (chave.size() != int(crypto_secretbox_KEYBYTES))
        throw Error(QStringLiteral("O arquivo de chave ") + caminho
                    + QStringLiteral(" está danificado. Restaure-o de uma cópia de segurança própria."));
    return chave;
}

QByteArray criaChave(const QString &caminho)
{
    QByteArray chave(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(chave.data()));
    QSaveFile arquivo(caminho);
    // The owner-only permissions are set before the key is written. If any step fails, the save
    // file is not committed and the error is thrown.
    if (!arquivo.open(QIODevice::WriteOnly)
        || !arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || arquivo.write(chave) != chave.size() || !arquivo.commit())
        throw Error(QStringLiteral("Não foi possível criar o arquivo de chave ") + caminho
                    + QStringLiteral(": ") + arquivo.errorString());
    return chave;
}

} // namespace

QString PasswordHash::normalize(const QString &password) { return trimBlanks(password).toLower(); }

QString PasswordHash::hash(const QString &password)
{
    iniciaSodium();
    const QByteArray senha = normalize(password).toUtf8();
    // crypto_pwhash_str writes a NUL-terminated string that fits this buffer.
    char saida[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(saida, senha.constData(), quint64(senha.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("Memória insuficiente para proteger a senha."));
    return QString::fromLatin1(saida);
}

bool PasswordHash::isHash(const QString &stored)
{
    // A string produced by hash() is at most STRBYTES−1 characters because of its terminating NUL,
    // so anything that long or longer is rejected before verification.
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX))
           && stored.size() < int(crypto_pwhash_STRBYTES);
}

bool PasswordHash::verify(const QString &password, const QString &stored)
{
    // A plain-text or empty stored value never verifies, so the caller must handle a legacy
    // password separately.
    if (!isHash(stored))
        return false;
    iniciaSodium();
    const QByteArray senha = normalize(password).toUtf8();
    const QByteArray guardado = stored.toLatin1();
    return crypto_pwhash_str_verify(guardado.constData(), senha.constData(), quint64(senha.size())) == 0;
}

QString SecretBox::keyFilePath()
{
    return Paths::join(programFolder(), KeyFileName);
}

QString SecretBox::seal(const QString &secret)
{
    iniciaSodium();
    const QString caminho = keyFilePath();
    QByteArray chave = leChave(caminho);
    if (chave.isEmpty())
        chave = criaChave(caminho);
    const QByteArray texto = secret.toUtf8();
    // The layout is nonce, then MAC, then ciphertext. For a 3-byte secret this gives 24+16+3 = 43
    // bytes, which is 60 base64 characters.
    QByteArray saida(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + texto.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(saida.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(texto.constData()),
                          quint64(texto.size()), nonce,
                          reinterpret_cast<const unsigned char *>(chave.constData()));
    // The key copy is wiped once the encryption is done.
    sodium_memzero(chave.data(), size_t(chave.size()));
    return QString::fromLatin1(saida.toBase64());
}

std::optional<QString> SecretBox::open(const QString &stored)
{
    iniciaSodium();
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype cabecalho = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Malformed base64, or a text too short to hold the nonce and MAC, cannot be a sealed value.
    if (!decoded || decoded.decoded.size() < cabecalho)
        return std::nullopt;
    QByteArray chave;
    try {
        chave = leChave(keyFilePath());
    } catch (const Error &) {
        return std::nullopt;
    }
    if (chave.isEmpty())
        return std::nullopt;
    const QByteArray &caixa = decoded.decoded;
    QByteArray texto(caixa.size() - cabecalho, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(caixa.constData());
    const bool ok = crypto_secretbox_open_easy(
                        reinterpret_cast<unsigned char *>(texto.data()),
                        nonce + crypto_secretbox_NONCEBYTES,
                        quint64(caixa.size() - crypto_secretbox_NONCEBYTES), nonce,
                        reinterpret_cast<const unsigned char *>(chave.constData()))
                    == 0;
    sodium_memzero(chave.data(), size_t(chave.size()));
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(texto);
}

QString SecretBox::settingsPassword(IniFile &ini, const QString &section, const QString &key)
{
    const QString plain = ini.readString(section, key);
    if (!plain.isEmpty()) {
        const std::optional<QString> sealedInPlace = open(plain);
        // A plain value that already opens under the key was sealed in place earlier, so it is
        // moved as it is; otherwise it is sealed now. Either way the plain key is deleted.
        ini.writeString(section, key + SealedSuffix, sealedInPlace ? plain : seal(plain));
        ini.deleteKey(section, key);
        // A moved sealed value is returned decrypted, and a freshly sealed one is returned as it
        // was read.
        return sealedInPlace.value_or(plain);
    }
    const QString sealed = ini.readString(section, key + SealedSuffix);
    // A sealed value that no longer opens yields empty rather than the ciphertext.
    return sealed.isEmpty() ? QString() : open(sealed).value_or(QString());
}
