#pragma once

#include <QString>
#include <memory>

// A cell format of a workbook: bold, centred and the text number format "@", freely combined.
struct FormatoCelula
{
    bool negrito = false;
    bool centro = false;
    bool texto = false;
};

// A small writer of one-sheet .xlsx workbooks (libxlsxwriter underneath). The workbook goes to a
// temporary file beside the target and replaces the target only when `fecha` completes, so a failure
// never leaves a half-written file nor loses the old one. Every failure raises Error in Portuguese.
class Planilha
{
public:
    using Formato = FormatoCelula;

    Planilha(const QString &arquivo, const QString &nomeFolha);
    ~Planilha(); // discards an unfinished workbook
    Planilha(const Planilha &) = delete;
    Planilha &operator=(const Planilha &) = delete;

    // Width (in characters) and default format of a column (0-based).
    void coluna(int coluna, double largura, const Formato &formato = {});
    // Rows and columns are 0-based.
    void escreve(int linha, int coluna, const QString &texto, const Formato &formato = {});
    void escreve(int linha, int coluna, double numero, const Formato &formato = {});

    // Writes the workbook and renames it over the target.
    void fecha();

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};
