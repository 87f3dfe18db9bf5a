/*
 * Builds report items shared by several layouts. `rotulo` makes a text item whose box is four
 * pixels taller than its type. `campoDetalhe` turns such a label into a field item bound to a
 * work-table column. `adicionaAssinatura` inserts a summary band, holding a caption and a signing
 * line, ahead of the page footer.
 */
#include "reports/LayoutLivroBmpo.h"

using namespace report;

namespace relatorios {

Item rotulo(const QString &nome, const QString &texto, double x, double y, double largura, int pixels, bool negrito,
            Alinhamento alinhamento)
{
    Item i;
    i.nome = nome;
    i.texto = texto;
    // The box is four pixels taller than the type, so 13-pixel text gets a box 17 high.
    i.geometria = QRectF(x, y, largura, pixels + 4);
    i.fonte.pixels = pixels;
    i.fonte.negrito = negrito;
    i.alinhamento = alinhamento;
    return i;
}

Item campoDetalhe(const QString &campo, double x, double largura, int pixels, Alinhamento alinhamento)
{
    // Detail fields sit one pixel below the band's top and have no fixed text; the printed value
    // comes from `campo`.
    Item i = rotulo(QStringLiteral("qrd") + campo, QString(), x, 1, largura, pixels, false, alinhamento);
    i.tipo = Item::Tipo::Campo;
    i.campo = campo;
    return i;
}

void adicionaAssinatura(Relatorio &r)
{
    Banda assinatura;
    assinatura.nome = QStringLiteral("bndAssinatura");
    assinatura.tipo = Banda::Tipo::Sumario;
    assinatura.altura = 52;
    assinatura.itens.push_back(rotulo(QStringLiteral("QRLabelAssinatura"),
                                      QStringLiteral("ASSINATURA DO RESPONSÁVEL TÉCNICO:"), 0, 30, 290, 13, true));
    Item linha;
    linha.tipo = Item::Tipo::Linha;
    // A zero-height rectangle draws a horizontal line from x 300 to x 700, level with the bottom
    // of the caption's box (30 + 13 + 4 = 47).
    linha.geometria = QRectF(300, 44, 400, 0);
    assinatura.itens.push_back(linha);
    // Stops at the first page-footer band. Without one, `pos` reaches the end and the signature
    // band is appended last.
    auto pos = r.bandas.begin();
    while (pos != r.bandas.end() && pos->tipo != Banda::Tipo::RodapePagina)
        ++pos;
    r.bandas.insert(pos, assinatura);
}

} // namespace relatorios
