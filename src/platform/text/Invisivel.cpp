/*
 * Classifies code points as invisible and writes them out visibly. Both primeiro and mostra walk
 * the text through porPonto, which joins each surrogate pair into one code point and stops as soon
 * as its callback returns false, so invisivel always judges whole characters rather than UTF-16
 * units.
 */
#include "platform/text/Invisivel.h"

namespace invisivel {

namespace {

// Calls `f` with each code point of `texto` (a lone surrogate as itself).
template <typename F>
void porPonto(QStringView texto, F f)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i].unicode();
        // A high surrogate joins the next unit only when that unit is a low surrogate; otherwise
        // each unit is passed on by its own value.
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(texto[i].unicode(), texto[i + 1].unicode());
            ++i;
        }
        if (!f(c))
            return;
    }
}

} // namespace

bool invisivel(char32_t c)
{
    // C0, DEL, C1 and the two separators are tested by value, the rest by category, so U+00A0
    // (Separator_Space) counts but U+0020 does not.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
        return true;
    const QChar::Category k = QChar::category(c);
    return k == QChar::Other_Format || (k == QChar::Separator_Space && c != u' ');
}

// At least four upper-case hex digits: 0x200B gives "U+200B" and 0x1F600 gives "U+1F600".
QString codigo(char32_t c) { return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper(); }

char32_t primeiro(QStringView texto)
{
    char32_t achado = 0;
    porPonto(texto, [&achado](char32_t c) {
        if (invisivel(c))
            achado = c;
        return achado == 0;
    });
    return achado;
}

QString mostra(QStringView texto)
{
    QString out;
    out.reserve(texto.size());
    porPonto(texto, [&out](char32_t c) {
        if (invisivel(c))
            out += u'<' + codigo(c) + u'>';
        else
            out += QString::fromUcs4(&c, 1);
        return true;
    });
    return out;
}

} // namespace invisivel
