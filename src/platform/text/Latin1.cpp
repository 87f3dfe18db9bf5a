#include "platform/text/Latin1.h"

#include "platform/Errors.h"

#include <QSaveFile>

namespace Latin1 {

namespace {
// Judged per UTF-16 unit by looking at its neighbour: a proper pair passes, while a high surrogate
// at the end or before a non-low unit is forbidden, and so is a low surrogate that does not follow
// a high one.
bool xmlForbidden(const QString &text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0x20)
        return u != u'\t' && u != u'\n' && u != u'\r';
    if (u == 0xFFFE || u == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(u))
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(u))
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}
} // namespace

QString blankXmlForbidden(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (xmlForbidden(text, i))
            out[i] = u' ';
    return out;
}

QString escapeXml(const QString &input)
{
    // Blanking comes first, so escaping never carries a forbidden unit into the output.
    const QString text = blankXmlForbidden(input);
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString blankControls(const QString &text)
{
    QString out = text;
    // Only U+0000 to U+001F are blanked; DEL and the C1 range stay as they are.
    for (QChar &c : out)
        if (c.unicode() < 0x20)
            c = u' ';
    return out;
}

namespace {

// The stand-in of a character of the Windows-1252 range 0x80-0x9F and a few look-alikes; null when
// the character keeps its own form.
const char *standIn(char16_t c)
{
    switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
    case 0x2013: case 0x2014: case 0x2012: case 0x2015: case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x20AC: return "EUR";
    case 0x2022: return "*";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x2020: return "+";
    case 0x2021: return "++";
    case 0x2030: return "o/oo";
    case 0x02C6: return "^";
    case 0x02DC: return "~";
    case 0x2122: return "TM";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x0160: return "S";
    case 0x0161: return "s";
    case 0x017D: return "Z";
    case 0x017E: return "z";
    case 0x0178: return "Y";
    case 0x0192: return "f";
    case 0x00A0: return " ";
    case 0x200B: case 0xFEFF: return "";
    default: return nullptr;
    }
}

} // namespace

QString mapPunctuation(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Below U+00A0 standIn is not consulted, so ASCII and C1 units pass unchanged; U+00A0 maps
        // to a space, and U+200B and U+FEFF map to nothing.
        if (const char *s = c.unicode() >= 0xA0 ? standIn(c.unicode()) : nullptr)
            out += QLatin1String(s);
        else
            out += c;
    }
    return out;
}

QStringList unmappable(const QString &text)
{
    QStringList found;
    const QString mapped = mapPunctuation(text);
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        const QChar c = mapped[i];
        QString ch;
        // A high surrogate takes the next unit with it, so a character beyond the BMP is listed as
        // its pair; a high surrogate at the very end fails this test, meets the > 0xFF test and is
        // listed alone.
        if (c.isHighSurrogate() && i + 1 < mapped.size()) {
            ch = mapped.mid(i, 2);
            ++i;
        } else if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) {
            ch = c;
        } else {
            continue;
        }
        if (!found.contains(ch))
            found << ch;
    }
    return found;
}

Encoded encode(const QString &text)
{
    Encoded e;
    const QString mapped = mapPunctuation(text);
    e.bytes.reserve(mapped.size());
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        const char16_t u = mapped[i].unicode();
        // A unit below 0x100 outside the C1 range becomes its own byte value: 'é' (0xE9) becomes
        // byte 0xE9.
        if (u <= 0xFF && !(u >= 0x80 && u < 0xA0)) {
            e.bytes += char(u);
            continue;
        }
        QString ch(mapped[i]);
        if (mapped[i].isHighSurrogate() && i + 1 < mapped.size())
            ch += mapped[++i];
        if (!e.unmappable.contains(ch))
            e.unmappable << ch;
        // One '?' is written for each character, so a surrogate pair, consumed whole above, gives
        // a single '?'.
        e.bytes += '?';
    }
    return e;
}

void writeFile(const QString &path, const QString &text)
{
    QSaveFile f(path);
    const QByteArray bytes = encode(text).bytes;
    // Comparing the count from write makes a short write fail too; without commit the temporary
    // file is discarded and the old file stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1.\n\r%2").arg(path, f.errorString()));
}

} // namespace Latin1
