#include "platform/text/JsonLimitado.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace jsonlimitado {

namespace {

class Contador : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit Contador(const Limites &limites) : m_limites(limites) {}
    QString motivo;

    bool null() override { return valor(); }
    bool boolean(bool) override { return valor(); }
    bool number_integer(number_integer_t) override { return valor(); }
    bool number_unsigned(number_unsigned_t) override { return valor(); }
    bool number_float(number_float_t, const string_t &) override { return valor(); }
    bool string(string_t &) override { return valor(); }
    bool binary(binary_t &) override { return valor(); }
    bool start_object(std::size_t) override { return abre(); }
    bool start_array(std::size_t) override { return abre(); }
    bool end_object() override { return fecha(); }
    bool end_array() override { return fecha(); }
    bool key(string_t &) override { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    const Limites &m_limites;
    qint64 m_valores = 0;
    int m_abertos = 0;

    bool valor()
    {
        if (++m_valores <= m_limites.valores)
            return true;
        motivo = QStringLiteral("o texto traz mais de %1 valores").arg(m_limites.valores);
        return false;
    }
    bool abre()
    {
        if (!valor())
            return false;
        if (++m_abertos <= m_limites.profundidade)
            return true;
        motivo =
            QStringLiteral("o texto traz objetos ou listas aninhados além de %1 níveis").arg(m_limites.profundidade);
        return false;
    }
    bool fecha()
    {
        --m_abertos;
        return true;
    }
};

} // namespace

QString verifica(QByteArrayView bytes, const Limites &limites)
{
    // An empty text (a server that answered nothing) has no data pointer to search.
    if (bytes.isEmpty())
        return {};
    if (const void *nulo = std::memchr(bytes.data(), 0, size_t(bytes.size())))
        return QStringLiteral("o texto traz um caractere nulo (byte %1), que não pertence a um texto JSON")
            .arg(static_cast<const char *>(nulo) - bytes.data() + 1);
    Contador contador(limites);
    nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &contador);
    return contador.motivo;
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
    default: return QStringLiteral("erro de sintaxe");
    }
}

} // namespace jsonlimitado
