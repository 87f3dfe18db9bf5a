/*
 * Checks and cleans values read from outside before they are stored or shown. The private controle
 * test is shared by the batch check, which rejects such characters, and by the message and column
 * formatters, which turn them into blanks. motivoLote and motivoDataInventario return empty text
 * on acceptance and a reason otherwise; registroValido is a plain yes/no.
 */
#include "sngpc/ConferenciaImportacao.h"

#include "platform/Clock.h"
#include "sngpc/Inventario.h"

#include <QRegularExpression>

namespace ConferenciaImportacao {

namespace {

bool controle(QChar c)
{
    const char16_t u = c.unicode();
    // Matches C0 controls below 0x20, DEL and the C1 range 0x7F–0x9F, and the Unicode line and
    // paragraph separators.
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString motivoLote(const QString &lote)
{
    if (lote.isEmpty())
        return QStringLiteral("o lote está vazio");
    // size counts UTF-16 units, so a character outside the Basic Multilingual Plane uses two of
    // the LoteMaximo.
    if (lote.size() > LoteMaximo)
        return QStringLiteral("o lote tem mais de %1 caracteres").arg(LoteMaximo);
    for (const QChar c : lote)
        if (controle(c))
            return QStringLiteral("o lote traz um caractere de controle");
    return {};
}

QString paraMensagem(const QString &valor)
{
    constexpr int Maximo = 40;
    QString s = valor.size() > Maximo ? valor.left(Maximo) + QStringLiteral("...") : valor;
    for (QChar &c : s)
        if (controle(c))
            c = u' ';
    return s;
}

QString textoColuna(const QString &valor, int tamanho)
{
    QString s = valor.left(tamanho);
    for (QChar &c : s)
        if (controle(c))
            c = u' ';
    // A pair of surrogates cut in half would leave half a character.
    if (!s.isEmpty() && s.back().isHighSurrogate())
        s.chop(1);
    return s;
}

QString motivoDataInventario(const QDate &data)
{
    if (!data.isValid() || data < QDate(2000, 1, 1))
        return Inventario::MsgDataInvalida;
    if (data > Clock::today())
        return Inventario::MsgDataFutura;
    return {};
}

bool registroValido(const QString &registro)
{
    // Accepts exactly 13 digits or the masked form, e.g. "1234567890123" or "1.2345.6789.012-3";
    // the anchors reject anything around them.
    static const QRegularExpression forma(QStringLiteral(R"(^(\d{13}|\d\.\d{4}\.\d{4}\.\d{3}-\d)$)"));
    return forma.match(registro).hasMatch();
}

} // namespace ConferenciaImportacao
