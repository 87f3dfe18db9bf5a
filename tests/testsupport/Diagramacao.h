#pragma once

#include <QString>
#include <QStringList>

namespace report {
class Documento;
}

// Checks of a laid-out report, on what the engine places on each page.
namespace Diagramacao {

// Words of two texts on one line that stand closer than a blank of their type, or over one
// another: one "page: word <-> word" per pair (pages from 1). Read from the PDF such texts come out as one word
// ("VALIDADEFABRICAÇÃO"), which a check of the PDF's words cannot tell from a real one. Empty when none.
QStringList textosColados(const report::Documento &doc);

// A table whose rows are the placements of `banda`: one line per fill of a row reaching past the
// right end of the page's rules (the table's right edge), and one when the document's last row has
// no rule under it across the table. Empty when the table is closed and its shading inside it.
QStringList foraDaTabela(const report::Documento &doc, const QString &banda);

// Everything a report test checks of its layout: the texts that touch (above) and the words of its
// PDF printed over one another (PdfTexto::sobreposicoes).
QStringList sobreposicoes(const report::Documento &doc, const QString &pdf);

} // namespace Diagramacao
