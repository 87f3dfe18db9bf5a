/*
 * Checks a JSON byte text against bounds on values, nesting and repeated members before any reader
 * builds it, and turns reader errors into Portuguese reasons. verifica first refuses any NUL byte,
 * then runs nlohmann's SAX parser over the bytes with a Contador. Its callbacks count every value
 * and open container, keep a key set for each open container, and record the first refusal in its
 * Verificacao. A false from any callback makes the parser stop there. motivo and motivoSintaxe map
 * Qt's error codes and nlohmann's messages to reasons.
 */
#include "platform/text/JsonLimitado.h"

#include "platform/text/Invisivel.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace jsonlimitado {

namespace {

class Contador : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit Contador(const Limites &limites) : m_limites(limites) {}
    // Written by the first callback that refuses; the parser stops on that false, so no later
    // callback overwrites it.
    Verificacao v;

    bool null() override { return valor(); }
    bool boolean(bool) override { return valor(); }
    bool number_integer(number_integer_t) override { return valor(); }
    bool number_unsigned(number_unsigned_t) override { return valor(); }
    bool number_float(number_float_t, const string_t &) override { return valor(); }
    bool string(string_t &) override { return valor(); }
    bool binary(binary_t &) override { return valor(); }
    // Opening an object or list counts as one value in itself, before its contents: "[[]]" counts
    // two values and reaches depth 2.
    bool start_object(std::size_t) override { return abre(); }
    bool start_array(std::size_t) override { return abre(); }
    bool end_object() override { return fecha(); }
    bool end_array() override { return fecha(); }
    bool key(string_t &k) override
    {
        // Kept ordered, never hashed: keys chosen to collide would make each look-up walk the others.
        if (!m_limites.membrosUnicos || m_chaves.back().insert(k).second)
            return true;
        QString nome = invisivel::mostra(QString::fromStdString(k));
        // The name comes from the file, so invisible characters are spelled out by code and the
        // name is cut to 40 characters followed by "...".
        if (nome.size() > 40)
            nome = nome.left(40) + QStringLiteral("...");
        v.motivo = QStringLiteral("o membro \"%1\" aparece duas vezes no mesmo objeto").arg(nome);
        return false;
    }
    bool parse_error(std::size_t posicao, const std::string &, const nlohmann::detail::exception &e) override
    {
        v.motivo = motivoSintaxe(e.what());
        // The parser gives the count of bytes read, the offending one included; taking 1 away
        // gives the 0-based place kept in byte.
        v.byte = qsizetype(posicao) - 1;
        return false;
    }

private:
    const Limites &m_limites;
    qint64 m_valores = 0;
    int m_abertos = 0;
    std::vector<std::set<std::string>> m_chaves; // the members read of each open object (membrosUnicos)

    bool valor()
    {
        // The counter is checked after the increment: with valores = 3 the fourth value is
        // refused, and with the default 0 the very first one is.
        if (++m_valores <= m_limites.valores)
            return true;
        v.motivo = QStringLiteral("o texto traz mais de %1 valores").arg(m_limites.valores);
        v.valoresDemais = true;
        return false;
    }
    bool abre()
    {
        if (!valor())
            return false;
        // With profundidade = 2, "[[1]]" passes and "[[[1]]]" is refused at its third '['.
        if (++m_abertos > m_limites.profundidade) {
            v.motivo = QStringLiteral("o texto traz objetos ou listas aninhados além de %1 níveis")
                           .arg(m_limites.profundidade);
            return false;
        }
        if (m_limites.membrosUnicos)
            m_chaves.emplace_back(); // a list's stays empty
        return true;
    }
    bool fecha()
    {
        // Reached only for containers whose abre succeeded, since a refusal stops the parser, so
        // m_abertos and m_chaves stay matched.
        --m_abertos;
        if (m_limites.membrosUnicos)
            m_chaves.pop_back();
        return true;
    }
};

} // namespace

QString Verificacao::texto() const
{
    // A byte of -1 means there is no place to give; otherwise the place is shown 1-based, so byte
    // 11 reads "(byte 12)".
    return byte < 0 ? motivo : QStringLiteral("%1 (byte %2)").arg(motivo).arg(byte + 1);
}

Verificacao verifica(QByteArrayView bytes, const Limites &limites)
{
    // An empty text (a server that answered nothing) has no data pointer to search.
    if (bytes.isEmpty())
        return {};
    // The NUL's 1-based place is already in the reason, so byte stays -1 and texto() adds no
    // second place.
    if (const void *nulo = std::memchr(bytes.data(), 0, size_t(bytes.size())))
        return {QStringLiteral("o texto traz um caractere nulo (byte %1), que não pertence a um texto JSON")
                    .arg(static_cast<const char *>(nulo) - bytes.data() + 1),
                -1};
    Contador contador(limites);
    // Its result is not needed: every refusal, syntax errors included, is written into contador.v.
    nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &contador);
    return contador.v;
}

QString motivo(QJsonParseError::ParseError e)
{
    switch (e) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("objeto não terminado");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("falta o separador ':' após o nome");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("lista não terminada");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("falta o separador ',' entre os valores");
    case QJsonParseError::IllegalValue: return QStringLiteral("valor inválido");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("arquivo termina dentro de um número");
    case QJsonParseError::IllegalNumber: return QStringLiteral("número inválido");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("sequência de escape inválida");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("texto com UTF-8 inválido");
    case QJsonParseError::UnterminatedString: return QStringLiteral("texto não terminado");
    case QJsonParseError::MissingObject: return QStringLiteral("era esperado um objeto");
    case QJsonParseError::DeepNesting: return QStringLiteral("aninhamento profundo demais");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("arquivo grande demais");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("conteúdo após o fim do documento");
    // Codes not listed here, NoError among them, get the generic reason.
    default: return QStringLiteral("erro de sintaxe");
    }
}

QString motivoSintaxe(const std::string &erro)
{
    // The reader's own words, without the text it last read (which comes from the file).
    const std::string texto = erro.substr(0, erro.find("; last read"));
    const auto tem = [&texto](const char *trecho) { return texto.find(trecho) != std::string::npos; };
    if (tem("control character"))
        return QStringLiteral("caractere de controle dentro de um texto");
    if (tem("surrogate") || tem("\\u") || tem("backslash"))
        return QStringLiteral("sequência de escape inválida");
    if (tem("UTF-8"))
        return QStringLiteral("texto com UTF-8 inválido");
    if (tem("missing closing quote"))
        return motivo(QJsonParseError::UnterminatedString);
    if (tem("expected ':'"))
        return motivo(QJsonParseError::MissingNameSeparator);
    // A missing '}' or ']' is reported as a missing ',' between values.
    if (tem("expected '}'") || tem("expected ']'"))
        return motivo(QJsonParseError::MissingValueSeparator);
    // This must be tested before "expected end of input", which is a substring of "unexpected end
    // of input".
    if (tem("unexpected end of input"))
        return QStringLiteral("o texto termina antes de fechar todos os seus objetos e listas");
    if (tem("expected end of input"))
        return motivo(QJsonParseError::GarbageAtEnd);
    if (tem("invalid number"))
        return motivo(QJsonParseError::IllegalNumber);
    if (tem("invalid literal") || tem("expected '[', '{', or a literal"))
        return motivo(QJsonParseError::IllegalValue);
    if (tem("expected string literal"))
        return QStringLiteral("era esperado o nome de um membro, entre aspas");
    return QStringLiteral("erro de sintaxe");
}

} // namespace jsonlimitado
