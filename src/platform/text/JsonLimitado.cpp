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
    if (const void *nulo = std::memchr(bytes.data(), 0, size_t(bytes.size())))
        return QStringLiteral("o texto traz um caractere nulo (byte %1), que não pertence a um texto JSON")
            .arg(static_cast<const char *>(nulo) - bytes.data() + 1);
    Contador contador(limites);
    nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &contador);
    return contador.motivo;
}

} // namespace jsonlimitado
