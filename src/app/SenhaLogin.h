#pragma once

#include <QString>

// Login passwords: only a salted slow hash of the normalised password is stored, so the login stays
// blind to letter case and surrounding blanks and no password can be read back.
namespace SenhaLogin {

// The form every password is compared in: trimmed and in lower case (accented letters included).
QString normaliza(const QString &senha);
// The hash to store for a typed password.
QString hash(const QString &senha);
// Whether a typed password matches a stored hash; false for an empty or foreign hash.
bool confere(const QString &hashGravado, const QString &senhaDigitada);

} // namespace SenhaLogin
