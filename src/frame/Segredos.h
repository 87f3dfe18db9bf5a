#pragma once

#include <QString>
#include <optional>

class IniFile;

// Storage of the passwords the program keeps.

// Login passwords: a salted slow hash (Argon2id) of the password as the login compares it — trimmed
// of blanks and lower-cased — so the check stays blind to letter case and surrounding blanks.
class PasswordHash
{
public:
    // The form of a password that is hashed and checked.
    static QString normalize(const QString &password);
    // A new hash (self-describing text with its own salt and costs); throws Error when the
    // system lacks the memory to compute it.
    static QString hash(const QString &password);
    // Whether `password` matches a hash made by hash(); false for anything that is not such a hash.
    static bool verify(const QString &password, const QString &stored);
    // Whether a stored value is a hash made by hash().
    static bool isHash(const QString &stored);
};

// Secrets the program must send on (the technical responsible's ANVISA password): enciphered and
// authenticated under a random key of this installation, kept in its own file in PastaSistema,
// readable by the user only, outside the database and never copied into backups.
class SecretBox
{
public:
    // The key file's name inside PastaSistema; backups leave this file out.
    static inline const QString KeyFileName = QStringLiteral("quivarel.chave");

    // Full path of the key file of the current PastaSistema.
    static QString keyFilePath();
    // The stored form of a secret (base64 text); creates the key file on first use. Throws Error
    // when the key file cannot be created or is damaged.
    static QString seal(const QString &secret);
    // The secret, or nullopt when the stored text was not sealed under this installation's key
    // (other key, key file missing, altered or malformed text).
    static std::optional<QString> open(const QString &stored);

    // Suffix of the settings key that keeps a secret sealed: <KEY>_SELADA.
    static inline const QString SealedSuffix = QStringLiteral("_SELADA");
    // A password kept in the settings: sealed under `key` + "_SELADA". A plain value someone wrote
    // under `key` (whoever installs the program) is sealed there at this first read and the plain
    // key removed; so is a value an earlier version sealed in place. Empty when there is none or
    // the sealed text does not open (key file lost): a sealed text is never taken as a password.
    static QString settingsPassword(IniFile &ini, const QString &section, const QString &key);
};
