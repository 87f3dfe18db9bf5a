/*
 * Finds the first start tag carrying more than Maximo attributes, and its line and column, without
 * parsing the XML. Both verifica overloads hand percorre a function that gives the i-th code unit.
 * For a text that is its own units; for bytes the units are built 1, 2 or 4 bytes wide, by the
 * encoding Qt detects from a byte order mark or a leading '<'. percorre counts each '=' outside
 * quotes in a start tag as one attribute and stops at the one too many.
 */
#include "platform/text/XmlAtributos.h"

#include <QStringConverter>

namespace xmlatributos {

namespace {

// Walks the text once: comments, CDATA sections, processing instructions and declarations are
// passed over whole; inside a start tag every '=' outside a quoted value is one attribute.
// `unidade(i)` is the i-th character's code (only ASCII matters), `n` how many there are.
template <typename Unidade>
Excesso percorre(qsizetype n, Unidade unidade)
{
    Excesso e;
    int linha = 1;
    qsizetype inicioLinha = 0;
    // Only a line feed starts a new line; inicioLinha is the index just after the last one, from
    // which the 1-based column is taken.
    const auto avancaLinha = [&](qsizetype i) {
        if (unidade(i) == u'\n') {
            ++linha;
            inicioLinha = i + 1;
        }
    };
    // Index just past the first occurrence of `fim` from `i` (n when none), counting lines.
    const auto ate = [&](qsizetype i, const char16_t *fim) {
        qsizetype tam = 0;
        while (fim[tam])
            ++tam;
        // At each place up to tam units are compared, and lines are counted for the places passed;
        // when nothing matches, the last loop still counts line feeds in the units left over.
        for (; i + tam <= n; ++i) {
            qsizetype k = 0;
            while (k < tam && unidade(i + k) == fim[k])
                ++k;
            if (k == tam)
                return i + tam;
            avancaLinha(i);
        }
        for (; i < n; ++i)
            avancaLinha(i);
        return n;
    };
    const auto comeca = [&](qsizetype i, const char16_t *texto) {
        for (qsizetype k = 0; texto[k]; ++k)
            if (i + k >= n || unidade(i + k) != texto[k])
                return false;
        return true;
    };
    qsizetype i = 0;
    while (i < n) {
        if (unidade(i) != u'<') {
            avancaLinha(i);
            ++i;
            continue;
        }
        ++i;
        if (comeca(i, u"!--")) {
            i = ate(i + 3, u"-->");
        } else if (comeca(i, u"![CDATA[")) {
            i = ate(i + 8, u"]]>");
        } else if (i < n && (unidade(i) == u'?' || unidade(i) == u'!' || unidade(i) == u'/')) {
            i = ate(i, u">");
        } else {
            int atributos = 0;
            char16_t aspa = 0;
            for (; i < n; ++i) {
                const char32_t c = unidade(i);
                avancaLinha(i);
                // Inside quotes only the matching quote ends the value, so a '=' or '>' inside it
                // is not counted: a="x=1" counts one attribute.
                if (aspa) {
                    if (c == aspa)
                        aspa = 0;
                } else if (c == u'"' || c == u'\'') {
                    aspa = char16_t(c);
                } else if (c == u'=') {
                    // If Maximo were 2, <a x="1" y="2" z="3"> would stop at the '=' after z, with
                    // the column of that '='.
                    if (++atributos > Maximo) {
                        e.excede = true;
                        e.linha = linha;
                        e.coluna = int(i - inicioLinha + 1);
                        return e;
                    }
                } else if (c == u'>') {
                    ++i;
                    break;
                }
            }
        }
    }
    return e;
}

} // namespace

QString motivo() { return QStringLiteral("um elemento traz mais de %1 atributos").arg(Maximo); }

Excesso verifica(QStringView texto)
{
    return percorre(texto.size(), [texto](qsizetype i) { return char32_t(texto[i].unicode()); });
}

Excesso verifica(QByteArrayView bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.data());
    const std::optional<QStringConverter::Encoding> codificacao = QStringConverter::encodingForData(bytes, u'<');
    // A unit is built from w bytes, least significant first, with the byte order reversed for
    // big-endian; the division drops a trailing partial unit.
    const auto largura = [&](int w, bool grande) {
        const qsizetype n = bytes.size() / w;
        return percorre(n, [b, w, grande](qsizetype i) {
            char32_t c = 0;
            for (int k = 0; k < w; ++k)
                c |= char32_t(b[i * w + (grande ? w - 1 - k : k)]) << (8 * k);
            return c;
        });
    };
    // With no encoding detected, and for UTF-8 and every other encoding, the bytes are read one by
    // one; only ASCII matters, and a multi-byte UTF-8 sequence contains no ASCII byte.
    switch (codificacao.value_or(QStringConverter::Utf8)) {
    case QStringConverter::Utf16LE: return largura(2, false);
    case QStringConverter::Utf16BE: return largura(2, true);
    case QStringConverter::Utf32LE: return largura(4, false);
    case QStringConverter::Utf32BE: return largura(4, true);
    default: return percorre(bytes.size(), [b](qsizetype i) { return char32_t(b[i]); });
    }
}

} // namespace xmlatributos
