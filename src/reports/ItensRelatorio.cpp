/*
 * Builds report::Item values for report layouts: labels, fields, rules, lines and boxes, the later
 * builders starting from the geometric label and then overriding its type or font. Two helpers
 * change a report's bands: one enlarges the page header and the other inserts a signature summary.
 */
#include "reports/ItensRelatorio.h"

using namespace report;

namespace relatorios {

Item rotulo(const QString &nome, const QString &texto, const QRectF &geometria, bool negrito, Alinhamento alinhamento,
            int pixels)
{
    Item i;
    i.nome = nome;
    i.texto = texto;
    i.geometria = geometria;
    i.fonte.familia = QStringLiteral("Arial");
    i.fonte.pixels = pixels;
    i.fonte.negrito = negrito;
    i.alinhamento = alinhamento;
    return i;
}

Item rotulo(const QString &nome, const QString &texto, double x, double y, double largura, int pixels, bool negrito,
            Alinhamento alinhamento)
{
    // The height is the type size plus 4, so 13-pixel type gives a 17-pixel-high label; the Arial
    // set by the other overload is then replaced by Fonte's default family.
    Item i = rotulo(nome, texto, QRectF(x, y, largura, pixels + 4), negrito, alinhamento, pixels);
    i.fonte.familia = Fonte().familia;
    return i;
}

Item campo(const QString &nome, const QString &campo, const QRectF &geometria, Alinhamento alinhamento, bool quebra)
{
    // Starts as an empty, non-bold label, so the field keeps Arial in 12 pixels.
    Item i = rotulo(nome, QString(), geometria, false, alinhamento);
    i.tipo = Item::Tipo::Campo;
    i.campo = campo;
    i.quebraLinha = quebra;
    return i;
}

Item campoDetalhe(const QString &campo, double x, double largura, int pixels, Alinhamento alinhamento)
{
    // The item's name is "qrd" followed by the field, placed 1 pixel below the band's top.
    Item i = rotulo(QStringLiteral("qrd") + campo, QString(), x, 1, largura, pixels, false, alinhamento);
    i.tipo = Item::Tipo::Campo;
    i.campo = campo;
    return i;
}

Item regua(double x)
{
    Item i;
    i.tipo = Item::Tipo::LinhaVertical;
    // Only x is set; width and height stay zero.
    i.geometria = QRectF(x, 0, 0, 0);
    return i;
}

Item linha(const QString &nome, double x, double y, double largura)
{
    Item i;
    i.nome = nome;
    i.tipo = Item::Tipo::Linha;
    i.geometria = QRectF(x, y, largura, 0);
    return i;
}

Item caixa(const QString &nome, const QRectF &geometria)
{
    Item i;
    i.nome = nome;
    i.tipo = Item::Tipo::Retangulo;
    i.geometria = geometria;
    return i;
}

void adicionaLinhaClasse(Relatorio &qr)
{
    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    // The header becomes 104 pixels high, so the class line, 15 pixels high from y 86, ends at 101
    // inside it.
    cab->altura = 104;
    cab->itens.push_back(rotulo(QStringLiteral("QRLabelClasse"), QStringLiteral("Classe Terapêutica:"),
                                QRectF(0, 86, 130, 15), false, Alinhamento::Esquerda, 13));
    cab->itens.push_back(
        rotulo(QStringLiteral("qrlClasse"), QString(), QRectF(135, 86, 400, 15), true, Alinhamento::Esquerda, 13));
}

void adicionaAssinatura(Relatorio &r)
{
    Banda assinatura;
    assinatura.nome = QStringLiteral("bndAssinatura");
    assinatura.tipo = Banda::Tipo::Sumario;
    assinatura.altura = 52;
    assinatura.itens.push_back(rotulo(QStringLiteral("QRLabelAssinatura"),
                                      QStringLiteral("ASSINATURA DO RESPONSÁVEL TÉCNICO:"), 0, 30, 290, 13, true));
    assinatura.itens.push_back(linha(QString(), 300, 44, 400));
    auto pos = r.bandas.begin();
    // The band goes before the first page-footer band, or at the end when the report has none.
    while (pos != r.bandas.end() && pos->tipo != Banda::Tipo::RodapePagina)
        ++pos;
    r.bandas.insert(pos, assinatura);
}

} // namespace relatorios
