#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

// What a test reads back from a PDF the program wrote, through poppler's tools.
namespace PdfTexto {

// The text of every page (`pdftotext -layout`), NFKC-normalised so that ligature glyphs compare as
// plain letters. Empty when the file cannot be read.
QStringList paginas(const QString &arquivo);
// All pages' text joined.
QString texto(const QString &arquivo);

struct Info
{
    int paginas = 0;
    QSizeF tamanhoPontos;   // of the first page
    QString nomeTamanho;    // "A4" when pdfinfo names it
};
// `pdfinfo` of the file (zero pages when it cannot be read).
Info info(const QString &arquivo);

// Words printed over one another (`pdftotext -bbox`): one "page: word <-> word" per pair whose boxes
// cross, or that stand on one line closer than a blank, so a text running into the next column, out
// of its line or up to its neighbour shows up. Empty when none.
QStringList sobreposicoes(const QString &arquivo);

} // namespace PdfTexto
