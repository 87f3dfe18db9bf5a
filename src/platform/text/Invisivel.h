#pragma once

#include <QString>
#include <QStringView>

// Characters that print nothing a reader could copy from paper or screen: a control character (C0, DEL,
// C1, the line and paragraph separators), a format character (a zero-width space, a joiner, a direction
// mark, a soft hyphen, the byte order mark) and every blank but the space (a no-break space, a thin
// space). A message that quotes text from outside shows each by its code, so that the user sees what
// is there.
namespace invisivel {

bool invisivel(char32_t c);
// "U+200B".
QString codigo(char32_t c);
// The first code point of `texto` that is invisible, the space apart; 0 when none.
char32_t primeiro(QStringView texto);
// `texto` with each invisible code point but the space written as its code in angle brackets:
// "SE26<U+200B>IN".
QString mostra(QStringView texto);

} // namespace invisivel
