#pragma once

// A small banded report engine. A `Relatorio` declares its page (A4, orientation, margins in mm),
// its bands and their items in the screen pixels of the windows' designs (96 per inch), and reads
// its rows by field name from a `FonteDados`. `Documento::pagina()` lays the bands out in one pass
// that places them without drawing and yields a page map, so the page count is known before
// anything is drawn; `desenhaPagina()` then draws any one page on demand, on any paint device,
// in those pixels (the caller scales the painter to its device). Text is drawn as text.
//
// Hooks run at layout time and again when a page is drawn, so they must depend only on the band,
// the row and the context they receive (the zebra colour, sums, the page numbers and the
// continuation flag come from the page map).

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QFont;
class QPainter;
class Query;

namespace report {

// Screen pixels of the designs per inch, and conversions.
inline constexpr double PixelsPorPolegada = 96.0;
double mmParaPixels(double mm);

// The rows of a report, read by field name.
class FonteDados
{
public:
    virtual ~FonteDados() = default;
    virtual int linhas() const = 0;
    virtual QVariant valor(int linha, const QString &campo) const = 0;
};

// Plain rows held in memory: the work table of computed reports and the rows a core function
// returns. Field names are matched without regard to case.
class TabelaMemoria : public FonteDados
{
public:
    TabelaMemoria() = default;
    explicit TabelaMemoria(const QStringList &campos) : m_campos(campos) {}

    void defineCampos(const QStringList &campos);
    const QStringList &campos() const { return m_campos; }
    void adiciona(const QVariantList &valores);
    void limpa() { m_linhas.clear(); }

    int linhas() const override { return int(m_linhas.size()); }
    QVariant valor(int linha, const QString &campo) const override;

private:
    QStringList m_campos;
    QVector<QVariantList> m_linhas;
};

// The rows of an open `Query` (a closed query has none).
class FonteQuery : public FonteDados
{
public:
    explicit FonteQuery(const Query &query) : m_query(query) {}
    int linhas() const override;
    QVariant valor(int linha, const QString &campo) const override;

private:
    const Query &m_query;
};

struct Fonte
{
    QString familia = QStringLiteral("Times New Roman");
    int pixels = 13;
    bool negrito = false;
    bool italico = false;
    QFont qfont() const;
    bool operator==(const Fonte &) const = default;
};

enum class Alinhamento { Esquerda, Centro, Direita };

struct Item
{
    enum class Tipo {
        Rotulo,          // fixed text (`texto`)
        Campo,           // the row's value of `campo`, after `texto` as a prefix
        LinhaVertical,   // a rule spanning the band's height at `geometria.x()`
        Linha,           // a line from the top-left to the bottom-right of `geometria` (a side 0 tall or wide)
        Retangulo,       // frame (`cor`) and fill (`fundo`)
        Imagem,          // `imagem`, or the row's picture bytes in `campo`
        DataHora,        // `texto` + the run's date and time
        NumeroPagina,    // `texto` + page number (+ " de " + page total when `comTotal`)
        Soma             // sum of `campo` over the group (`somaDoRelatorio` false) or the whole report
    };

    QString nome;
    Tipo tipo = Tipo::Rotulo;
    QRectF geometria;                      // in pixels, relative to the band
    QString texto;
    QString campo;
    Fonte fonte;
    Alinhamento alinhamento = Alinhamento::Esquerda;
    QColor cor = Qt::black;
    QColor fundo;                          // invalid: transparent
    bool quebraLinha = false;              // word-wrapped inside its width
    bool reticencias = false;              // a single line longer than its width is cut, ending in "…"
    bool cresce = false;                   // the band grows to show all of the wrapped text
    bool moldura = false;                  // framed (headings spanning several columns)
    bool visivel = true;
    bool comTotal = false;
    bool somaDoRelatorio = false;
    int casasDecimais = 0;                 // of a sum
    int tag = 0;
    QImage imagem;
};

struct Banda
{
    enum class Tipo {
        Titulo,            // first page only, above the page header
        CabecalhoPagina,
        Filha,             // follows its parent band (`pai`) whenever the parent prints
        CabecalhoGrupo,    // opens when `chaveGrupo` changes
        Detalhe,
        RodapeGrupo,       // closes the group header named in `pai`
        Sumario,
        SemDados,          // printed when there are no rows
        RodapePagina
    };

    QString nome;
    Tipo tipo = Tipo::Detalhe;
    double altura = 20;                    // pixels
    QColor cor;                            // background; invalid: transparent
    bool habilitada = true;
    bool apenasPrimeiraPagina = false;     // page header on page 1 only
    bool novaPagina = false;               // group header or summary starts a new page
    bool reimprimir = false;               // group header repeated at the top of every page
    bool zebra = false;                    // detail rows alternate white and RGB 239,239,239
    double larguraFundo = 0;               // the background's width from the left; 0: the whole band
    QString pai;                           // of a child band or a group footer
    QString chaveGrupo;                    // field of a group header
    std::vector<Item> itens;

    Item *item(const QString &nome);
    const Item *item(const QString &nome) const;
};

inline const QColor CorZebra(239, 239, 239);

// What a hook knows of the band being laid out or drawn.
struct Contexto
{
    const FonteDados *dados = nullptr;
    int linha = -1;                        // current row (-1 where there is none)
    int pagina = 0;                        // page number across the document (from 1)
    int totalPaginas = 0;                  // 0 while laying out
    bool continuacao = false;              // a group header reprinted at the top of a later page
    bool topoPagina = false;               // nothing but headers and empty bands above it on its page
    QDateTime emissao;

    QVariant valor(const QString &campo) const;
};

class Relatorio
{
public:
    Relatorio();

    QString nome;                          // `qr`, and the report title ("QUIVAREL-" + ...)
    QString titulo;
    bool paisagem = false;
    double margemEsquerda = 10, margemDireita = 10, margemSuperior = 10, margemInferior = 10;  // mm
    Fonte fonte;
    std::vector<Banda> bandas;
    const FonteDados *dados = nullptr;

    // Runs before a band is placed and before it is drawn: may change the band (height, colour,
    // items) or return false to leave it out.
    std::function<bool(Banda &, const Contexto &)> antesBanda;
    // Runs before each item prints, with the text it will show.
    std::function<void(Item &, QString &texto, const Contexto &)> antesItem;
    // False leaves the row out of the report.
    std::function<bool(int linha)> incluiLinha;

    Banda &adiciona(Banda banda);
    Banda *banda(const QString &nome);
    const Banda *banda(const QString &nome) const;

    // Page size in whole pixels and the printable area, in pixels.
    QSizeF tamanhoPagina() const;
    QRectF areaUtil() const;

    // Text an item shows for a row (prefix and value, date-time, page number, sum).
    QString textoItem(const Item &item, const Contexto &ctx, double soma) const;
};

// One band placed on a page.
struct Colocacao
{
    int banda = -1;                        // index into the report's bands
    int linha = -1;
    double y = 0;                          // top, pixels from the top of the printable area
    double altura = 0;
    bool continuacao = false;
    bool topoPagina = false;
    bool zebraCinza = false;
    std::vector<double> somas;             // per item (Soma items only), group or report totals
};

struct Pagina
{
    int relatorio = 0;                     // which report of the document
    std::vector<Colocacao> bandas;
};

// Prepared pages: what the preview shows, prints, saves and exports.
class Paginas
{
public:
    virtual ~Paginas() = default;
    virtual int contagem() const = 0;
    virtual QSizeF tamanho(int pagina) const = 0;                 // pixels; pages from 0
    virtual void desenha(QPainter &painter, int pagina) const = 0; // in pixels
    virtual QString titulo() const = 0;
};

// One or several reports, each starting on a new page, numbered across.
class Documento : public Paginas
{
public:
    Documento() = default;
    explicit Documento(Relatorio *relatorio) { adiciona(relatorio); }

    void adiciona(Relatorio *relatorio) { m_relatorios.push_back(relatorio); }
    const std::vector<Relatorio *> &relatorios() const { return m_relatorios; }

    // Lays every report out. `progresso` receives 0..100 and returns false to cancel; the return
    // value is false when cancelled (the page map is then empty).
    bool pagina(const std::function<bool(int)> &progresso = {});
    bool preparado() const { return m_preparado; }
    const std::vector<Pagina> &mapa() const { return m_paginas; }

    int contagem() const override { return int(m_paginas.size()); }
    QSizeF tamanho(int pagina) const override;
    void desenha(QPainter &painter, int pagina) const override;
    QString titulo() const override;

    // Text of every item placed on a page, in drawing order (tests of the layout).
    QStringList textosPagina(int pagina) const;
    // Names of the bands placed on a page, with " (cont.)" after a reprinted group header.
    QStringList bandasPagina(int pagina) const;

    // What a page shows where it is drawn (tests of the layout), in pixels of the printable area:
    // every word of a one-line text, or a wrapped text whole, with the box its characters take,
    // every rule, and every background fill.
    struct Tracado
    {
        enum class Tipo { Texto, Regua, Fundo };
        Tipo tipo = Tipo::Texto;
        QRectF area;
        QString texto;
        double espaco = 0;                 // width of a blank in the text's font
        QString banda;                     // the band's name
        QString item;                      // the item's name, "#<n>" (n-th of its band) if unnamed; "" for a fill
    };
    std::vector<Tracado> tracadosPagina(int pagina) const;

private:
    struct Desenho;
    template <typename F> void percorre(int pagina, F &&porItem) const;

    std::vector<Relatorio *> m_relatorios;
    std::vector<Pagina> m_paginas;
    QDateTime m_emissao;
    bool m_preparado = false;
};

// The pages of a report saved in the program's own format and read back.
class RelatorioSalvo : public Paginas
{
public:
    int contagem() const override { return int(m_paginas.size()); }
    QSizeF tamanho(int pagina) const override;
    void desenha(QPainter &painter, int pagina) const override;
    QString titulo() const override { return m_titulo; }

    // Reads a saved report; throws RelatorioErro with a Portuguese message for a missing, foreign
    // or damaged file.
    static std::unique_ptr<RelatorioSalvo> carrega(const QString &caminho);

private:
    struct PaginaSalva { QSizeF tamanho; QByteArray figura; };
    QString m_titulo;
    std::vector<PaginaSalva> m_paginas;
};

class RelatorioErro : public std::exception
{
public:
    explicit RelatorioErro(const QString &mensagem) : m_mensagem(mensagem), m_utf8(mensagem.toUtf8()) {}
    const QString &mensagem() const { return m_mensagem; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};

inline const QString ExtensaoRelatorioSalvo = QStringLiteral("qrp");

// Saves prepared pages in the program's own versioned format. The file appears whole or not at all;
// throws RelatorioErro when it cannot be written.
void salvaRelatorio(const Paginas &paginas, const QString &caminho);

// Writes prepared pages to a PDF, one page at a time, each page sized by `pontosDePixels`.
// The file appears whole or not at all; throws RelatorioErro when it cannot be written.
void exportaPdf(const Paginas &paginas, const QString &caminho);

// Tunes the allocator for writing many pages in a row (called by exportaPdf; printing calls it too).
void guardaMemoriaEntrePaginas();

// A page dimension in pixels at `resolucao` pixels per inch, in points: multiplied by 72, then
// divided with rounding.
int pontosDePixels(double pixels, double resolucao = PixelsPorPolegada);

// Word-wrap row layout of reports with long texts. The height of every data field and label of the
// band (Tag 9 exempts one) becomes as many lines as its text needs, the band as high as the
// highest, its vertical rules span it and its texts are centred vertically. `texto` gives the text
// an item shows (the trimmed field value or caption).
void AjustaAlturaBanda(Banda &banda, const QFont &fonteRelatorio, const std::function<QString(const Item &)> &texto);
// Lines a text needs: r = text width / control width, rounded half to even, at least one, one more
// when r is at least 1.
int linhasAjuste(double r);

} // namespace report
