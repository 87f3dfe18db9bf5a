#pragma once

#include <QByteArray>
#include <QString>

// The program's reversible string cipher, the MD5 digests in the two text forms the program uses
// and the extraction of the identification hash from ANVISA's replies.

// Keys of the cipher (only the low 16 bits take part).
inline constexpr int ChaveSenha = 31607;          // values the program keeps enciphered
inline constexpr int ChaveListaProdutos = 30719;  // product names of the controlled-products file

// The cipher works on 8-bit characters: the QString forms take and give Latin-1 text (one
// character per byte, NUL and quotes included; characters beyond Latin-1 cannot be enciphered and
// become "?"). Ciphertext has the length of the plaintext and is stored as a BLOB or encoded
// text, never inside SQL text.
QByteArray Criptografa(const QByteArray &texto, int chave);
QByteArray Descriptografa(const QByteArray &texto, int chave);
QString Criptografa(const QString &texto, int chave);
QString Descriptografa(const QString &texto, int chave);

// Lower-case hex MD5 of the text trimmed of blanks (its Latin-1 bytes); empty for an empty or
// all-blank text.
QString MD5Texto(const QString &texto);
// Upper-case hex MD5 of the file's whole content; empty when the file does not exist or cannot be
// read (an empty file gives the digest of the empty message).
QString MD5Arquivo(const QString &caminho);
// The identification hash found in a reply of ANVISA's service, or an empty text.
QString ExtraiHash(const QString &resposta);
