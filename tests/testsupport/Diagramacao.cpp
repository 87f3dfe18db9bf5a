/*
 * Reads the placements a laid-out report::Documento keeps for each page and reports layout faults,
 * one line per finding with its page counted from 1. textosColados compares the text placements of
 * a page in pairs. foraDaTabela measures one band's row fills against the page's rules.
 * sobreposicoes adds the word overlaps read from the rendered PDF.
 */
#include "testsupport/Diagramacao.h"

#include "platform/report/Relatorio.h"
#include "testsupport/PdfTexto.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Diagramacao {

QStringList textosColados(const report::Documento &doc)
{
    using T = report::Documento::Tracado;
    QStringList achados;
    for (int p = 0; p < doc.contagem(); ++p) {
        std::vector<T> textos;
        for (const T &t : doc.tracadosPagina(p))
            if (t.tipo == T::Tipo::Texto)
                textos.push_back(t);
        for (size_t i = 0; i < textos.size(); ++i)
            for (size_t j = i + 1; j < textos.size(); ++j) {
                // Each pair is ordered by left edge, so folga is always measured from the left
                // text's right end; b is chosen by address because both texts may start at the
                // same left.
                const T &a = textos[i].area.left() <= textos[j].area.left() ? textos[i] : textos[j];
                const T &b = &a == &textos[i] ? textos[j] : textos[i];
                if (a.banda == b.banda && a.item == b.item && a.area.top() == b.area.top())
                    continue;   // words of one text
                const double altura = std::min(a.area.height(), b.area.height());
                // Vertical overlap is measured against the shorter height: boxes with tops 0 and 4
                // and heights 10 and 12 share 6, which is more than half of 10, so they count as
                // one line.
                const double comum = std::min(a.area.bottom(), b.area.bottom()) - std::max(a.area.top(), b.area.top());
                if (comum <= altura / 2)
                    continue;   // not on one line
                // The gap from the end of the left text to the start of the right one; negative
                // when they run over one another.
                const double folga = b.area.left() - a.area.right();
                // The 0.01 slack keeps a gap that equals the narrower blank, up to rounding, from
                // being reported.
                if (folga < std::min(a.espaco, b.espaco) - 0.01)
                    achados << QStringLiteral("%1: %2 <-> %3").arg(p + 1).arg(a.texto, b.texto);
            }
    }
    return achados;
}

QStringList foraDaTabela(const report::Documento &doc, const QString &banda)
{
    using T = report::Documento::Tracado;
    QStringList achados;
    for (int p = 0; p < doc.contagem(); ++p) {
        const std::vector<T> tracados = doc.tracadosPagina(p);
        // Stays 0 on a page without rules, so every row fill on such a page is reported as
        // reaching past the table.
        double direita = 0;
        for (const T &t : tracados)
            if (t.tipo == T::Tipo::Regua)
                direita = std::max(direita, t.area.right());
        std::optional<QRectF> ultima;
        for (const T &t : tracados) {
            if (t.banda != banda)
                continue;
            if (t.tipo == T::Tipo::Fundo && t.item.isEmpty()) {
                ultima = t.area;
                if (t.area.right() > direita + 0.5)
                    achados << QStringLiteral("%1: the shading of a row ends at %2, the table at %3")
                                   .arg(p + 1).arg(t.area.right()).arg(direita);
            }
        }
        // Only the document's last page is checked for a closing rule, and only when that page
        // holds a row of the band.
        if (p + 1 < doc.contagem() || !ultima)
            continue;
        // A closing rule is a flat Regua within 1 unit of the last row's bottom that starts no
        // further right than the row's left and reaches the table's right edge, each with 1 unit
        // of slack.
        const bool fechada = std::any_of(tracados.begin(), tracados.end(), [&](const T &t) {
            return t.tipo == T::Tipo::Regua && t.area.height() == 0 && std::abs(t.area.top() - ultima->bottom()) <= 1
                   && t.area.left() <= ultima->left() + 1 && t.area.right() >= direita - 1;
        });
        if (!fechada)
            achados << QStringLiteral("%1: no rule under the last row (bottom %2)").arg(p + 1).arg(ultima->bottom());
    }
    return achados;
}

QStringList sobreposicoes(const report::Documento &doc, const QString &pdf)
{
    return textosColados(doc) + PdfTexto::sobreposicoes(pdf);
}

} // namespace Diagramacao
