/*
 * Turns the bytes of an XML document into text and screens that text before any XML reader sees
 * it. decodificaEm picks the encoding. A detected non-UTF-8 mark decides it through
 * QStringDecoder; otherwise the ASCII declaration chooses among UTF-8, Latin-1, Latin-9 and
 * Windows-1252. Each refusal leaves an empty text, a Portuguese reason and a 1-based line and
 * character. le runs decoding and then verifica, a single linear pass that counts elements,
 * attributes, nesting, namespace declarations and text lengths against Limites. motivoLeitor turns
 * QXmlStreamReader's English errors into Portuguese reasons in the same style.
 */
#include "platform/text/EntradaXml.h"
#include "platform/text/Invisivel.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <vector>

namespace entradaxml {

namespace {

// Quoted in every refusal about an encoding, so each one names the full accepted list.
const QString Aceitas = QStringLiteral("UTF-8, UTF-16, UTF-32, US-ASCII, ISO-8859-1, ISO-8859-15 e Windows-1252");
const QString BomRepetida = QStringLiteral("o texto começa com mais de uma marca de ordem de bytes (BOM)");

// Windows-1252 from 0x80 to 0x9F (the five bytes it leaves undefined kept as ISO-8859-1 reads them).
constexpr char16_t Cp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ISO-8859-15 where it differs from ISO-8859-1.
constexpr std::pair<char16_t, char16_t> Latin9[8] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                                     {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

// Nenhuma means no declaration (read as UTF-8), ComMarca is the UTF-16/UTF-32 family (accepted
// only behind a mark), and Outra is refused.
enum class Familia { Nenhuma, Utf8, Latin1, Latin9, Cp1252, ComMarca, Outra };

// The family of a declared encoding's name (case, "-", "_" and blanks ignored).
Familia familia(const QString &nome)
{
    if (nome.isEmpty())
        return Familia::Nenhuma;
    QString n = nome.toUpper();
    // Example: "iso_8859-1" becomes "ISO88591" and maps to Latin1, and "Windows 1252" becomes
    // "WINDOWS1252".
    n.remove(QRegularExpression(QStringLiteral("[-_ ]")));
    // ASCII is UTF-8's first half: read as UTF-8, a byte above it is refused as UTF-8 refuses it.
    if (n == u"UTF8" || n == u"USASCII" || n == u"ASCII")
        return Familia::Utf8;
    if (n == u"ISO885915" || n == u"LATIN9")
        return Familia::Latin9;
    if (n == u"ISO88591" || n == u"LATIN1" || n == u"ISOLATIN1")
        return Familia::Latin1;
    if (n == u"WINDOWS1252" || n == u"CP1252")
        return Familia::Cp1252;
    // Example: "UTF-16LE" normalised to "UTF16LE" matches, as do "UCS2" and "UTF32"; "UTF7" does
    // not and falls to Outra.
    static const QRegularExpression largas(QStringLiteral("^(UTF|UCS)(16|32|2|4)(LE|BE)?$"));
    if (largas.match(n).hasMatch())
        return Familia::ComMarca;
    return Familia::Outra;
}

// The encoding the XML declaration at the start names ("" when none), read up to its "?>".
QString declarada(QStringView inicio)
{
    // Only the text before the first "?>" is searched, so an encoding= further into the document
    // is never taken; with no "?>" there is no declaration.
    const qsizetype fim = inicio.indexOf(u"?>");
    if (fim < 0)
        return {};
    // The declaration must open the text, after blanks only, and the back-reference makes the
    // closing quote match the opening one. Example: <?xml version="1.0" encoding='latin1'?>
    // captures "latin1".
    static const QRegularExpression declaracao(QStringLiteral(R"(^\s*<\?xml\s[^>]*?encoding\s*=\s*(["'])([^"']*)\1)"));
    const QRegularExpressionMatch m = declaracao.match(inicio.first(fim));
    return m.hasMatch() ? m.captured(2) : QString();
}

// The byte offset of the first sequence that is not UTF-8 (-1 when all are).
qsizetype utf8Invalido(QByteArrayView b)
{
    const auto *p = reinterpret_cast<const uchar *>(b.data());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        int seguintes = 0;
        char32_t minimo = 0, v = 0;
        // A byte below 0x80 is a whole character by itself.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte's high bits give the number of continuation bytes, the smallest value
            // that length may encode, and the lead's payload bits.
            seguintes = 1, minimo = 0x80, v = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            seguintes = 2, minimo = 0x800, v = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            seguintes = 3, minimo = 0x10000, v = c & 0x07;
        } else {
            // A continuation byte where a lead is expected, or a lead of 0xF8 and above, is
            // refused here.
            return i;
        }
        // A sequence needs bytes i to i+seguintes, so one cut off by the end of the data is
        // refused at its lead byte.
        if (i + seguintes >= n)
            return i;
        for (int k = 1; k <= seguintes; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            v = (v << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, values above U+10FFFF and surrogates are refused. Example: C0 80 builds
        // v = 0, below minimo 0x80; F4 90 80 80 builds 0x110000.
        if (v < minimo || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return i;
        i += seguintes + 1;
    }
    return -1;
}

// A short piece of outside text for a message, each invisible character shown by its code.
QString curto(QStringView t)
{
    const QString visto = invisivel::mostra(t);
    // The 40-character cut is applied to the shown form, after invisible characters have been
    // spelt out.
    return visto.size() > 40 ? visto.left(40) + QStringLiteral("...") : visto;
}

// The text from `i` (a "<") to the first `fim` after it, or to the end.
qsizetype ate(QStringView s, qsizetype i, QStringView fim)
{
    // Returns the index just past the terminator. Example: s = "<!--a-->" with i = 4 finds "-->"
    // at 5 and returns 8; an unended construct runs to s.size().
    const qsizetype j = s.indexOf(fim, i);
    return j < 0 ? s.size() : j + fim.size();
}

} // namespace

// Declared outside the anonymous namespace, so the wording verifica uses at the attribute limit is
// reachable beyond this file.
QString motivoAtributos() { return QStringLiteral("um elemento traz mais de %1 atributos").arg(MaximoAtributos); }

namespace {

// The line and character (1-based) of `posicao` in `texto`.
std::pair<int, int> lugar(QStringView texto, qsizetype posicao)
{
    const QStringView antes = texto.first(qBound(qsizetype(0), posicao, texto.size()));
    const qsizetype inicio = antes.lastIndexOf(u'\n') + 1;
    return {int(antes.count(u'\n')) + 1, int(antes.size() - inicio) + 1};
}

// decodifica, with the place of a refusal: the byte that is not of the encoding, else the start.
QString decodificaEm(QByteArrayView bytes, QString *motivo, int *linha, int *coluna)
{
    *linha = 1;
    *coluna = 1;
    // Every refusal returns an empty text. motivo may be null, as decodifica allows, and then only
    // the empty text tells of the refusal.
    const auto recusa = [motivo](const QString &m) {
        if (motivo)
            *motivo = m;
        return QString();
    };
    // Cleared first, so a successful decoding leaves no stale reason behind.
    if (motivo)
        motivo->clear();
    QString texto;
    // Besides a byte order mark, the expected first character '<' lets Qt recognise UTF-16 or
    // UTF-32 text laid out around it. A UTF-8 result goes to the other branch, which handles that
    // mark itself.
    const std::optional<QStringConverter::Encoding> marca = QStringConverter::encodingForData(bytes, u'<');
    if (marca && *marca != QStringConverter::Utf8) {
        QStringDecoder d(*marca);
        texto = d.decode(bytes);
        // The decoder drops one leading mark, so a U+FEFF still at the start is a second mark.
        if (texto.startsWith(QChar(0xFEFF)))
            return recusa(BomRepetida);
        const QString nomeMarca = QString::fromLatin1(QStringConverter::nameForEncoding(*marca));
        if (d.hasError()) {
            // The place reported is that of the first replacement character in the decoded text.
            std::tie(*linha, *coluna) = lugar(texto, texto.indexOf(QChar(QChar::ReplacementCharacter)));
            return recusa(
                QStringLiteral("o texto não está em %1 válido, como indica a sua marca de ordem de bytes (BOM)")
                    .arg(nomeMarca));
        }
        // A mark that contradicts the text (UTF-8 bytes behind a UTF-16 mark) decodes into no markup.
        if (!texto.trimmed().startsWith(u'<'))
            return recusa(QStringLiteral("o texto não começa por \"<\" na codificação %1 que a sua marca de ordem "
                                         "de bytes (BOM) indica")
                              .arg(nomeMarca));
        // The declaration is only checked for being accepted. The mark alone decides the decoding,
        // so a UTF-16 mark over text declaring ISO-8859-1 is read as UTF-16.
        const QString nome = declarada(texto);
        if (const Familia f = familia(nome); f == Familia::Outra)
            return recusa(QStringLiteral("o texto declara a codificação \"%1\", que não é aceita (são aceitas %2)")
                              .arg(curto(nome), Aceitas));
    } else {
        const bool bom = bytes.startsWith("\xef\xbb\xbf");
        // The UTF-8 mark is dropped from corpo; byte numbers in messages add its 3 bytes back.
        const QByteArrayView corpo = bom ? bytes.sliced(3) : bytes;
        if (corpo.startsWith("\xef\xbb\xbf"))
            return recusa(BomRepetida);
        // EBCDIC writes "<?xm" as these bytes: its declaration cannot be read as ASCII.
        if (corpo.startsWith("\x4c\x6f\xa7\x94"))
            return recusa(
                QStringLiteral("o texto está em EBCDIC, codificação que não é aceita (são aceitas %1)").arg(Aceitas));
        // The declaration is ASCII in every accepted encoding left.
        const qsizetype fimDeclaracao = corpo.indexOf(QByteArrayView("?>"));
        // The slice ends just after "?>". Latin-1 maps every byte to one character, so reading the
        // declaration cannot fail.
        const QString nome =
            fimDeclaracao < 0 ? QString() : declarada(QString::fromLatin1(corpo.first(fimDeclaracao + 2)));
        Familia f = familia(nome);
        if (f == Familia::Outra)
            return recusa(QStringLiteral("o texto declara a codificação \"%1\", que não é aceita (são aceitas %2)")
                              .arg(curto(nome), Aceitas));
        // A wide encoding without a mark is refused, because bytes that reach this branch were not
        // recognised as UTF-16 or UTF-32.
        if (f == Familia::ComMarca && !bom)
            return recusa(QStringLiteral("o texto declara a codificação \"%1\", mas não começa pela marca de ordem "
                                         "de bytes (BOM) que a identifica")
                              .arg(curto(nome)));
        // Example: a UTF-8 mark followed by encoding="windows-1252" is still read as UTF-8, and a
        // text with no declaration is read as UTF-8 too.
        if (bom || f == Familia::Nenhuma || f == Familia::ComMarca)
            f = Familia::Utf8; // a UTF-8 mark is what the text is, whatever it declares
        if (f == Familia::Utf8) {
            // The message numbers bytes from 1 over the whole input. Example: an invalid byte at
            // offset 5 behind a mark is reported as byte 9.
            if (const qsizetype i = utf8Invalido(corpo); i >= 0) {
                // Everything before the byte is UTF-8: its line and character are read from it.
                const QString antes = QString::fromUtf8(corpo.first(i));
                // Line and character are those at the end of the valid prefix, which is where the
                // bad byte sits.
                std::tie(*linha, *coluna) = lugar(antes, antes.size());
                return recusa(QStringLiteral("o texto não está em UTF-8 válido (byte %1); declare a codificação em "
                                             "que foi escrito")
                                  .arg(i + 1 + (bom ? 3 : 0)));
            }
            texto = QString::fromUtf8(corpo);
        } else {
            // Each byte becomes the code point of the same value. Windows-1252 then replaces 0x80
            // to 0x9F through the table at index c - 0x80, and Latin-9 swaps its eight differing
            // code points.
            texto = QString::fromLatin1(corpo);
            if (f == Familia::Cp1252)
                for (QChar &c : texto)
                    if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                        c = QChar(Cp1252[c.unicode() - 0x80]);
            if (f == Familia::Latin9)
                for (QChar &c : texto)
                    for (const auto &[de, para] : Latin9)
                        if (c.unicode() == de)
                            c = QChar(para);
        }
    }
    return texto;
}

} // namespace

QString decodifica(QByteArrayView bytes, QString *motivo)
{
    int linha = 0, coluna = 0;
    // The place of a refusal is computed but dropped; only the reason reaches the caller.
    return decodificaEm(bytes, motivo, &linha, &coluna);
}

Entrada le(QByteArrayView bytes, const Limites &limites)
{
    Entrada e;
    // Decoding refusals keep the line and character decodificaEm found, since verifica never runs
    // for them.
    QString texto = decodificaEm(bytes, &e.motivo, &e.linha, &e.coluna);
    if (!e.aceita())
        return e;
    return verifica(std::move(texto), limites);
}

// Bounds the cost of a later XML read without parsing: tags and quoted values are only told apart.
// Line numbers are counted lazily, and only when refusing.
Entrada verifica(QString texto, const Limites &limites)
{
    Entrada e;
    e.texto = std::move(texto);
    const QStringView s(e.texto);
    const qsizetype n = s.size();
    // Lines are counted up to where the pass is; a refusal names the place it stopped.
    int linha = 1;
    qsizetype inicioLinha = 0, contado = 0;
    // contado only moves forward, so counting the lines up to a refusal walks the text once.
    const auto conta = [&](qsizetype ateAqui) {
        for (; contado < ateAqui && contado < n; ++contado)
            if (s[contado] == u'\n') {
                ++linha;
                inicioLinha = contado + 1;
            }
    };
    // Returns a copy of e carrying the reason and the 1-based line and character of position i.
    const auto recusa = [&](qsizetype i, const QString &motivo) {
        conta(i);
        e.motivo = motivo;
        e.linha = linha;
        e.coluna = int(i - inicioLinha + 1);
        return e;
    };
    // The place named is the first character past the limit, i + limites.texto.
    const auto textoLongo = [&](qsizetype i) {
        return recusa(i, QStringLiteral("um texto do documento passa de %1 caracteres").arg(limites.texto));
    };
    std::vector<int> escopo; // the namespace declarations of each open element
    qint64 nos = 0;
    int emEscopo = 0;
    qsizetype i = 0;
    while (i < n) {
        if (s[i] != u'<') {
            const qsizetype j = s.indexOf(u'<', i);
            const qsizetype fim = j < 0 ? n : j;
            // Example: with a limit of 10, a 15-character run between tags that starts at 100 is
            // refused at 110.
            if (fim - i > limites.texto)
                return textoLongo(i + limites.texto);
            i = fim;
            continue;
        }
        const QStringView resto = s.sliced(i);
        // A comment, a CDATA section and a processing instruction are texts: bounded as one.
        if (resto.startsWith(u"<!--")) {
            const qsizetype fim = ate(s, i + 4, u"-->");
            // 7 is the length of "<!--" plus "-->", so only the body is measured; 12 and 4 below
            // play the same part for CDATA and processing instructions.
            if (fim - i - 7 > limites.texto)
                return textoLongo(i + limites.texto);
            i = fim;
        } else if (resto.startsWith(u"<![CDATA[")) {
            const qsizetype fim = ate(s, i + 9, u"]]>");
            if (fim - i - 12 > limites.texto)
                return textoLongo(i + limites.texto);
            i = fim;
        } else if (resto.startsWith(u"<?")) {
            // A processing instruction ends at "?>", as its readers end it: a ">" inside it hides nothing.
            const qsizetype fim = ate(s, i + 2, u"?>");
            if (fim - i - 4 > limites.texto)
                return textoLongo(i + limites.texto);
            i = fim;
        } else if (resto.startsWith(u"<!DOCTYPE")) {
            // Its internal subset (entities, attribute lists) costs a reader more than its bytes, and no
            // document the program reads has one.
            return recusa(i, QStringLiteral("o documento traz uma declaração de tipo (DOCTYPE), que não é aceita"));
        } else if (resto.startsWith(u"<!")) {
            // Any other "<!" declaration is skipped to its next ">".
            i = ate(s, i + 2, u">");
        } else if (resto.startsWith(u"</")) {
            // A closing tag drops the namespace count its element pushed; one with no open element
            // changes nothing.
            i = ate(s, i + 2, u">");
            if (!escopo.empty()) {
                emEscopo -= escopo.back();
                escopo.pop_back();
            }
        } else {
            // Elements and attributes share one count, limites.nos: one for each opening tag here,
            // one for each "=" below.
            if (++nos > limites.nos)
                return recusa(i, QStringLiteral("o documento traz mais de %1 elementos e atributos").arg(limites.nos));
            // Depth is the number of open elements, since self-closing ones are never pushed.
            if (qsizetype(escopo.size()) >= limites.profundidade)
                return recusa(
                    i,
                    QStringLiteral("o documento traz elementos aninhados além de %1 níveis").arg(limites.profundidade));
            const qsizetype inicio = i;
            int atributos = 0, declaracoes = 0;
            bool vazio = false;
            // The last word read in the tag (an attribute's name before its "="), found as the pass
            // goes: never by walking back, which a name of millions of characters before each of many
            // "=" would make quadratic.
            qsizetype inicioNome = -1, fimNome = -1;
            for (++i; i < n; ++i) {
                const QChar c = s[i];
                // A quoted value is skipped whole and bounded like any text. An unended quote runs
                // to the end of the text.
                if (c == u'"' || c == u'\'') {
                    const qsizetype fim = s.indexOf(c, i + 1);
                    if ((fim < 0 ? n : fim) - i - 1 > limites.texto)
                        return textoLongo(i + 1 + limites.texto);
                    if (fim < 0) {
                        i = n;
                        break;
                    }
                    i = fim;
                    // A value ends any name in progress, so the next word starts a new name.
                    inicioNome = -1;
                } else if (c == u'=') {
                    // Every "=" outside quotes counts as one attribute.
                    if (++atributos > MaximoAtributos)
                        return recusa(i, motivoAtributos());
                    if (++nos > limites.nos)
                        return recusa(
                            i, QStringLiteral("o documento traz mais de %1 elementos e atributos").arg(limites.nos));
                    if (inicioNome >= 0) {
                        // The name is the last word before "=", up to the blank that ended it.
                        // Example: in xmlns:a = "u" it is "xmlns:a", which counts as a
                        // declaration.
                        const QStringView nome = s.sliced(inicioNome, (fimNome < 0 ? i : fimNome) - inicioNome);
                        if (nome == u"xmlns" || nome.startsWith(u"xmlns:"))
                            ++declaracoes;
                    }
                    inicioNome = -1;
                } else if (c.isSpace()) {
                    // A blank closes the current word but keeps it as the name for a later "=".
                    if (inicioNome >= 0 && fimNome < 0)
                        fimNome = i;
                } else if (c == u'>') {
                    // Only "/>" marks the element empty; s[i - 1] always exists, because i is past
                    // the "<".
                    vazio = s[i - 1] == u'/';
                    ++i;
                    break;
                } else if (inicioNome < 0 || fimNome >= 0) {
                    inicioNome = i;
                    fimNome = -1;
                } else if (i - inicioNome >= limites.texto) {
                    return recusa(i, QStringLiteral("um nome do documento passa de %1 caracteres").arg(limites.texto));
                }
            }
            // Declarations on an empty element are checked too, although they are never kept in
            // force.
            if (emEscopo + declaracoes > limites.declaracoes)
                return recusa(inicio, QStringLiteral("o documento traz mais de %1 declarações de namespace em vigor "
                                                     "ao mesmo tempo")
                                          .arg(limites.declaracoes));
            // Only an element left open keeps its declarations in force until its closing tag.
            if (!vazio) {
                escopo.push_back(declaracoes);
                emEscopo += declaracoes;
            }
        }
    }
    return e;
}

QString motivoLeitor(const QXmlStreamReader &leitor)
{
    switch (leitor.error()) {
    case QXmlStreamReader::NoError: return {};
    // Text set with raiseError by a reader is returned as it stands.
    case QXmlStreamReader::CustomError: return leitor.errorString(); // raised by a reader, already in Portuguese
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("o documento termina antes de fechar todos os seus elementos");
    case QXmlStreamReader::UnexpectedElementError:
    case QXmlStreamReader::NotWellFormedError: break;
    }
    const QString ingles = leitor.errorString();
    // Known messages are matched exactly; anything else is tried against the patterns below.
    static const QHash<QString, QString> fixos{
        {QStringLiteral("Start tag expected."), QStringLiteral("era esperado um elemento (uma marca de abertura)")},
        {QStringLiteral("Invalid character reference."), QStringLiteral("há uma referência de caractere inválida")},
        {QStringLiteral("Invalid XML character."), QStringLiteral("há um caractere que o XML não admite")},
        {QStringLiteral("Invalid XML name."), QStringLiteral("há um nome de elemento ou atributo inválido")},
        {QStringLiteral("Extra content at end of document."), QStringLiteral("há conteúdo depois do fim do documento")},
        {QStringLiteral("Opening and ending tag mismatch."),
         QStringLiteral("a marca de fechamento não corresponde à de abertura")},
        {QStringLiteral("Invalid entity value."), QStringLiteral("há uma entidade de valor inválido")},
        {QStringLiteral("Sequence ']]>' not allowed in content."),
         QStringLiteral("a sequência ']]>' aparece fora de uma seção CDATA")},
        {QStringLiteral("Encountered incorrectly encoded content."),
         QStringLiteral("há texto que não está na codificação declarada")},
        {QStringLiteral("Illegal namespace declaration."), QStringLiteral("há uma declaração de namespace inválida")},
        {QStringLiteral("Invalid XML version string."), QStringLiteral("a versão XML declarada é inválida")},
        {QStringLiteral("Unsupported XML version."), QStringLiteral("a versão XML declarada não é suportada")},
        {QStringLiteral("XML declaration not at start of document."),
         QStringLiteral("a declaração XML está fora do início do documento")},
        {QStringLiteral("Invalid attribute in XML declaration."),
         QStringLiteral("a declaração XML traz um atributo inválido")},
        {QStringLiteral("Invalid document."), QStringLiteral("o documento não é um XML válido")},
        {QStringLiteral("Expected character data."), QStringLiteral("era esperado texto")},
        {QStringLiteral("Recursive entity detected."), QStringLiteral("há entidades que se repetem sem fim")},
    };
    if (const auto f = fixos.constFind(ingles); f != fixos.cend())
        return f.value();
    // `caractere`: which capture is the character the reader met (0: none), quoted here because the
    // reader quotes nothing for a control character, which is then named as such.
    struct Modelo
    {
        QRegularExpression ingles;
        QString texto;
        int caractere = 0;
    };
    // Patterns are tried in order, and the first match gives the reason.
    static const QList<Modelo> modelos{
        {QRegularExpression(QStringLiteral("^Expected (.*), but got '(.*)'\\.$"),
                            QRegularExpression::DotMatchesEverythingOption),
         QStringLiteral("era esperado %1, mas veio %2"), 2},
        {QRegularExpression(QStringLiteral("^Unexpected '(.*)'\\.$"), QRegularExpression::DotMatchesEverythingOption),
         QStringLiteral("%1 inesperado"), 1},
        {QRegularExpression(QStringLiteral("^Namespace prefix '(.*)' not declared$")),
         QStringLiteral("o prefixo de namespace '%1' não foi declarado")},
        {QRegularExpression(QStringLiteral("^Attribute '(.*)' redefined\\.$")),
         QStringLiteral("o atributo '%1' aparece duas vezes no mesmo elemento")},
        {QRegularExpression(QStringLiteral("^Entity '(.*)' not declared\\.$")),
         QStringLiteral("a entidade '%1' não foi declarada")},
        {QRegularExpression(QStringLiteral("^Encoding (.*) is unsupported$")),
         QStringLiteral("a codificação %1 não é suportada")},
    };
    for (const Modelo &modelo : modelos) {
        const QRegularExpressionMatch m = modelo.ingles.match(ingles);
        if (!m.hasMatch())
            continue;
        const auto trecho = [&m, &modelo](int k) {
            // Every capture is clipped for display, and " or " becomes " ou ", as in lists of
            // alternatives in Qt's messages.
            const QString t = curto(m.captured(k)).replace(QStringLiteral(" or "), QStringLiteral(" ou "));
            if (k != modelo.caractere)
                return t;
            // An empty capture in the character's place is named as a control character; any other
            // character is quoted.
            return t.isEmpty() ? QStringLiteral("um caractere de controle (que não se vê)") : u'\'' + t + u'\'';
        };
        // Example: "Unexpected 'a'." captures "a" at index 1, the character capture, and yields
        // "'a' inesperado".
        return m.lastCapturedIndex() == 2 ? modelo.texto.arg(trecho(1), trecho(2)) : modelo.texto.arg(trecho(1));
    }
    // A message matching no entry and no pattern gets a general reason.
    return QStringLiteral("o documento XML está mal formado");
}

} // namespace entradaxml
