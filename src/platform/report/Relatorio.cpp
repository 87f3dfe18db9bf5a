/*
 * Lays out and renders banded reports. Documento::pagina runs a Paginacao per report over its data
 * rows, placing title, header, group, detail, summary and footer bands as Colocacao entries on
 * Pagina lists without drawing anything. Drawing, text extraction and geometry measurement all go
 * through percorre, which replays each placement with a fresh Contexto and the report's hooks, and
 * hands bands and items to a visitor (Pintor, Coletor or Medidor). Pages can be saved as a
 * checksummed stream of QPicture recordings, reloaded as RelatorioSalvo, or exported to PDF.
 * Coordinates are pixels at PixelsPorPolegada.
 */
#include "platform/report/Relatorio.h"

#include "platform/Clock.h"
#include "platform/db/Query.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>

namespace report {

namespace {

const double A4LarguraMm = 210.0;
const double A4AlturaMm = 297.0;

QString formataNumero(double valor, int casas)
{
    // Fixed display: "," thousands, "." decimals, whatever the system locale.
    QString texto = QString::number(std::fabs(valor), 'f', casas);
    const int ponto = texto.indexOf(QLatin1Char('.'));
    QString inteiro = ponto < 0 ? texto : texto.left(ponto);
    const QString fracao = ponto < 0 ? QString() : texto.mid(ponto);
    // Works on the absolute value and adds "-" last, so separators never land by the sign;
    // inserting from the right keeps earlier positions valid: "1234567" gets commas at index 4
    // then 1, giving "1,234,567", and -1234567.5 with 2 places becomes "-1,234,567.50".
    for (int i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, QLatin1Char(','));
    return (valor < 0 ? QStringLiteral("-") : QString()) + inteiro + fracao;
}

// Null or invalid values print as empty; dates use dd/MM/yyyy whatever the locale, and everything
// else goes through QVariant::toString.
QString textoValor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return v.toString();
    }
}

double alturaTexto(const Item &item, const QString &texto)
{
    const QFontMetricsF fm(item.fonte.qfont());
    // Height of the text wrapped to the item's width, with a practically unbounded height so
    // nothing is clipped.
    return fm.boundingRect(QRectF(0, 0, item.geometria.width(), 1e7), Qt::TextWordWrap, texto).height();
}

} // namespace

// The PDF and print engines build every page in large buffers that are freed when the page ends.
// glibc would hand that memory back to the system after each page and fault it in again for the
// next one, which doubles the time of a long book: keep up to a few dozen megabytes instead.
void guardaMemoriaEntrePaginas()
{
#ifdef __GLIBC__
    // The lambda runs once per process, as a static initialiser. Allocations under 32 MB stay on
    // the heap, the heap top is trimmed only when more than 64 MB are free, and it grows 16 MB at
    // a time.
    static const bool feito = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        return true;
    }();
    Q_UNUSED(feito);
#endif
}

double mmParaPixels(double mm) { return mm * PixelsPorPolegada / 25.4; }

int pontosDePixels(double pixels, double resolucao)
{
    // Pixels at `resolucao` dots per inch to points (72 per inch), rounded to nearest: 794 px at
    // 96 dpi gives 595.5, rounded to 596.
    return int(std::lround(pixels * 72.0 / resolucao));
}

// ---- Data sources ---------------------------------------------------------------------------------

void TabelaMemoria::defineCampos(const QStringList &campos)
{
    // Changing the fields drops every row, since row values are positional.
    m_campos = campos;
    m_linhas.clear();
}

void TabelaMemoria::adiciona(const QVariantList &valores)
{
    QVariantList linha = valores;
    // Short rows are padded with null values so each has one per field; longer rows are kept as
    // given.
    while (linha.size() < m_campos.size())
        linha.append(QVariant());
    m_linhas.append(linha);
}

QVariant TabelaMemoria::valor(int linha, const QString &campo) const
{
    if (linha < 0 || linha >= m_linhas.size())
        return {};
    // Field names match case-insensitively and the first match wins; an unknown field or row gives
    // an invalid QVariant.
    for (int c = 0; c < m_campos.size(); ++c)
        if (m_campos[c].compare(campo, Qt::CaseInsensitive) == 0)
            return m_linhas[linha].value(c);
    return {};
}

// A closed query counts as no rows.
int FonteQuery::linhas() const { return m_query.isOpen() ? m_query.recordCount() : 0; }

QVariant FonteQuery::valor(int linha, const QString &campo) const { return m_query.value(linha, campo); }

QVariant Contexto::valor(const QString &campo) const
{
    // No data source, or a row of -1 (titles, headers, summaries), yields an invalid value.
    return dados && linha >= 0 ? dados->valor(linha, campo) : QVariant();
}

QFont Fonte::qfont() const
{
    QFont f(familia);
    f.setPixelSize(pixels);
    f.setBold(negrito);
    f.setItalic(italico);
    return f;
}

// ---- Declarations -------------------------------------------------------------------------------

Item *Banda::item(const QString &n)
{
    for (Item &i : itens)
        if (i.nome == n)
            return &i;
    return nullptr;
}

const Item *Banda::item(const QString &n) const { return const_cast<Banda *>(this)->item(n); }

Relatorio::Relatorio() = default;

Banda &Relatorio::adiciona(Banda b)
{
    bandas.push_back(std::move(b));
    return bandas.back();
}

Banda *Relatorio::banda(const QString &n)
{
    for (Banda &b : bandas)
        if (b.nome == n)
            return &b;
    return nullptr;
}

const Banda *Relatorio::banda(const QString &n) const { return const_cast<Relatorio *>(this)->banda(n); }

QSizeF Relatorio::tamanhoPagina() const
{
    // Whole pixels, as a page picture of the screen has.
    const double w = std::floor(mmParaPixels(A4LarguraMm));
    const double h = std::floor(mmParaPixels(A4AlturaMm));
    // Landscape swaps the floored portrait sides.
    return paisagem ? QSizeF(h, w) : QSizeF(w, h);
}

QRectF Relatorio::areaUtil() const
{
    const QSizeF p = tamanhoPagina();
    const double l = mmParaPixels(margemEsquerda), t = mmParaPixels(margemSuperior);
    // The page less its four margins converted from millimetres; its top left is where band
    // coordinates start when drawing.
    return QRectF(l, t, p.width() - l - mmParaPixels(margemDireita), p.height() - t - mmParaPixels(margemInferior));
}

QString Relatorio::textoItem(const Item &item, const Contexto &ctx, double soma) const
{
    // Every kind but Rotulo appends its value to item.texto; soma matters only for Soma, the page
    // number adds " de " and the total with comTotal, and unknown kinds give empty text.
    switch (item.tipo) {
    case Item::Tipo::Rotulo:
        return item.texto;
    case Item::Tipo::Campo:
        return item.texto + textoValor(ctx.valor(item.campo));
    case Item::Tipo::DataHora:
        return item.texto + ctx.emissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Item::Tipo::NumeroPagina:
        return item.texto + QString::number(ctx.pagina)
               + (item.comTotal ? QStringLiteral(" de ") + QString::number(ctx.totalPaginas) : QString());
    case Item::Tipo::Soma:
        return item.texto + formataNumero(soma, item.casasDecimais);
    default:
        return {};
    }
}

// ---- Layout -------------------------------------------------------------------------------------

namespace {

// One pass over one report's rows that places bands on pages without drawing them.
class Paginacao
{
public:
    // Sorts enabled bands by kind into index lists in declaration order; only the first enabled
    // Detalhe is used, and page-footer heights are summed so content stops above them.
    Paginacao(const Relatorio &r, int indice, std::vector<Pagina> &paginas, const QDateTime &emissao)
        : m_r(r), m_indice(indice), m_paginas(paginas)
    {
        m_ctx.dados = r.dados;
        m_ctx.emissao = emissao;
        const auto &bs = r.bandas;
        for (int i = 0; i < int(bs.size()); ++i) {
            const Banda &b = bs[i];
            if (!b.habilitada)
                continue;
            switch (b.tipo) {
            case Banda::Tipo::Titulo: m_titulos.push_back(i); break;
            case Banda::Tipo::CabecalhoPagina: m_cabecalhos.push_back(i); break;
            case Banda::Tipo::CabecalhoGrupo: m_grupos.push_back(i); break;
            case Banda::Tipo::Detalhe: if (m_detalhe < 0) m_detalhe = i; break;
            case Banda::Tipo::Sumario: m_sumarios.push_back(i); break;
            case Banda::Tipo::SemDados: m_semDados.push_back(i); break;
            case Banda::Tipo::RodapePagina: m_rodapes.push_back(i); m_alturaRodape += b.altura; break;
            default: break;
            }
        }
        // m_limite is the y where footers begin; a breaking band that would pass it goes to a new
        // page.
        m_limite = r.areaUtil().height() - m_alturaRodape;
        m_ativos.assign(m_grupos.size(), false);
        m_inicioGrupo.assign(m_grupos.size(), 0);
    }

    // Returns false when `progresso` cancelled.
    bool executa(const std::function<bool(int)> &progresso, int &feitas, int total)
    {
        // This report's pages start after those of earlier reports, so titles and footers count
        // from here.
        m_primeiraPagina = int(m_paginas.size());
        novaPagina();
        const int n = m_r.dados ? m_r.dados->linhas() : 0;
        QVector<QVariant> chaves(int(m_grupos.size()));
        for (int linha = 0; linha < n; ++linha) {
            // Progress is asked every 256 rows over the rows of all reports, rejected rows
            // included: feitas 512 of 2048 reports 25. A false answer stops the pass.
            if (progresso && (++feitas % 256) == 0 && !progresso(int(qint64(feitas) * 100 / qMax(1, total))))
                return false;
            // Rows the hook rejects open no group, are not summed and do not count as included.
            if (m_r.incluiLinha && !m_r.incluiLinha(linha))
                continue;
            // The outermost group whose key changed closes every inner one and reopens them.
            int muda = int(m_grupos.size());
            // muda stops at the first group that is inactive or whose key differs; if none, it
            // stays at the group count and nothing closes. With groups state and city, same state
            // and new city give muda 1: only the city group closes and reopens.
            for (int g = 0; g < int(m_grupos.size()); ++g) {
                const QVariant chave = m_r.dados->valor(linha, m_r.bandas[m_grupos[g]].chaveGrupo);
                if (!m_ativos[g] || chave != chaves[g]) {
                    muda = g;
                    break;
                }
            }
            fechaGrupos(muda);
            for (int g = muda; g < int(m_grupos.size()); ++g) {
                chaves[g] = m_r.dados->valor(linha, m_r.bandas[m_grupos[g]].chaveGrupo);
                // The group's sums start at the included row about to be pushed, this one.
                m_inicioGrupo[g] = int(m_incluidas.size());
                // A group asking for a new page gets one only when something sits below the page's
                // repeated bands.
                if (m_r.bandas[m_grupos[g]].novaPagina && !paginaVazia())
                    novaPagina();
                coloca(m_grupos[g], linha, false, true);
                m_ativos[g] = true;
            }
            m_incluidas.push_back(linha);
            if (m_detalhe >= 0)
                coloca(m_detalhe, linha, false, true);
        }
        // At the end every open group closes, innermost first, placing its footers.
        fechaGrupos(0);
        // SemDados bands appear only when no row passed incluiLinha.
        if (m_incluidas.empty())
            for (int b : m_semDados)
                coloca(b, -1, false, true);
        for (int b : m_sumarios) {
            if (m_r.bandas[b].novaPagina && !paginaVazia())
                novaPagina();
            coloca(b, -1, false, true);
        }
        // Footers are added last, to each page of this report, once the page count is known.
        colocaRodapes();
        return true;
    }

private:
    // A page is empty while nothing is placed below its titles, headers and repeated group
    // headers.
    bool paginaVazia() const { return m_y <= m_yConteudo; }

    Pagina &pagina() { return m_paginas.back(); }

    void novaPagina()
    {
        // y restarts at 0; titles go only on this report's first page, headers on every page
        // unless apenasPrimeiraPagina, and active groups with reimprimir repeat their header as a
        // continuation of the last row. All use quebra false, so none can start another page.
        m_paginas.push_back(Pagina{m_indice, {}});
        m_y = 0;
        const bool primeira = int(m_paginas.size()) - 1 == m_primeiraPagina;
        if (primeira)
            for (int b : m_titulos)
                coloca(b, -1, false, false);
        for (int b : m_cabecalhos)
            if (primeira || !m_r.bandas[b].apenasPrimeiraPagina)
                coloca(b, -1, false, false);
        for (int g = 0; g < int(m_grupos.size()); ++g)
            if (m_ativos[g] && m_r.bandas[m_grupos[g]].reimprimir)
                coloca(m_grupos[g], m_ultimaLinha, true, false);
        // Marks where content starts, so paginaVazia stays true after the repeated bands.
        m_yConteudo = m_y;
    }

    void fechaGrupos(int desde)
    {
        // Closes from the innermost group down to `desde`, placing every enabled RodapeGrupo whose
        // pai names the group, with the group's first included row so its sums cover that group
        // only.
        for (int g = int(m_grupos.size()) - 1; g >= desde; --g) {
            if (!m_ativos[g])
                continue;
            const QString &nome = m_r.bandas[m_grupos[g]].nome;
            for (int b = 0; b < int(m_r.bandas.size()); ++b) {
                const Banda &banda = m_r.bandas[b];
                if (banda.habilitada && banda.tipo == Banda::Tipo::RodapeGrupo && banda.pai == nome)
                    coloca(b, m_ultimaLinha, false, true, m_inicioGrupo[g]);
            }
            m_ativos[g] = false;
        }
    }

    std::vector<double> somas(const Banda &banda, int inicioGrupo) const
    {
        // One entry per item, aligned by index, holding the total of item.campo over the included
        // rows; empty when the band has no Soma. somaDoRelatorio or inicioGrupo -1 (summaries)
        // sums from the report's first included row.
        std::vector<double> s;
        for (int i = 0; i < int(banda.itens.size()); ++i) {
            const Item &item = banda.itens[i];
            if (item.tipo != Item::Tipo::Soma)
                continue;
            s.resize(banda.itens.size(), 0.0);
            const int desde = item.somaDoRelatorio || inicioGrupo < 0 ? 0 : inicioGrupo;
            double total = 0;
            for (int k = desde; k < int(m_incluidas.size()); ++k)
                total += m_r.dados->valor(m_incluidas[k], item.campo).toDouble();
            s[i] = total;
        }
        return s;
    }

    // The height a band takes for a row, or -1 when a hook leaves it out.
    double altura(int indice, int linha, bool continuacao)
    {
        // A copy, because antesBanda may modify the band; its changes affect only this
        // measurement.
        Banda b = m_r.bandas[indice];
        m_ctx.linha = linha;
        m_ctx.continuacao = continuacao;
        m_ctx.topoPagina = paginaVazia();
        // 1-based count of all pages so far, the same number percorre gives the hook when drawing.
        m_ctx.pagina = int(m_paginas.size());
        if (m_r.antesBanda && !m_r.antesBanda(b, m_ctx))
            return -1;
        // Growing visible items can only make the band taller: the height is the larger of the
        // declared one and each item's top plus its wrapped text; sums are measured as 0.
        double h = b.altura;
        for (const Item &item : b.itens)
            if (item.cresce && item.visivel) {
                const QString texto = m_r.textoItem(item, m_ctx, 0).trimmed();
                h = std::max(h, item.geometria.top() + alturaTexto(item, texto));
            }
        return h;
    }

    void coloca(int indice, int linha, bool continuacao, bool quebra, int inicioGrupo = -1)
    {
        double h = altura(indice, linha, continuacao);
        if (h < 0)
            return;
        // Only bands placed with quebra may move to a new page, and never from an empty one, so a
        // band taller than the page is placed once instead of breaking again and again.
        if (quebra && m_y + h > m_limite && !paginaVazia()) {
            novaPagina();
            // A band that may depend on standing at the top of the page is measured again there.
            h = altura(indice, linha, continuacao);
            if (h < 0)
                return;
        }
        const Banda &b = m_r.bandas[indice];
        Colocacao c;
        c.banda = indice;
        c.linha = linha;
        c.y = m_y;
        c.altura = h;
        c.continuacao = continuacao;
        c.topoPagina = paginaVazia();
        // Zebra alternates over every placed Detalhe, across pages and groups.
        if (b.tipo == Banda::Tipo::Detalhe && b.zebra) {
            c.zebraCinza = m_cinza;
            m_cinza = !m_cinza;
        }
        // Only group footers and summaries carry sums, fixed here, since drawing no longer knows
        // which rows were included.
        if (b.tipo == Banda::Tipo::RodapeGrupo || b.tipo == Banda::Tipo::Sumario)
            c.somas = somas(b, inicioGrupo);
        pagina().bandas.push_back(std::move(c));
        m_y += h;
        // A row of -1 leaves m_ultimaLinha as it was, so repeated group headers and group footers
        // refer to the last real row.
        if (linha >= 0)
            m_ultimaLinha = linha;
        // Child bands follow their parent at once, with its row, continuation and break flag,
        // recursively for children of children.
        for (int f = 0; f < int(m_r.bandas.size()); ++f) {
            const Banda &filha = m_r.bandas[f];
            if (filha.habilitada && filha.tipo == Banda::Tipo::Filha && filha.pai == b.nome)
                coloca(f, linha, continuacao, quebra);
        }
    }

    void colocaRodapes()
    {
        // Footers stack downward from m_limite on every page of this report, with their declared
        // height, without hooks or growth.
        for (int p = m_primeiraPagina; p < int(m_paginas.size()); ++p) {
            double y = m_limite;
            for (int b : m_rodapes) {
                Colocacao c;
                c.banda = b;
                c.y = y;
                c.altura = m_r.bandas[b].altura;
                y += c.altura;
                m_paginas[p].bandas.push_back(std::move(c));
            }
        }
    }

    const Relatorio &m_r;
    int m_indice;
    std::vector<Pagina> &m_paginas;
    Contexto m_ctx;
    std::vector<int> m_titulos, m_cabecalhos, m_grupos, m_sumarios, m_semDados, m_rodapes;
    int m_detalhe = -1;
    double m_alturaRodape = 0;
    double m_limite = 0;
    double m_y = 0;
    double m_yConteudo = 0;
    int m_primeiraPagina = 0;
    int m_ultimaLinha = -1;
    bool m_cinza = false;                  // zebra rows start white on every run
    std::vector<bool> m_ativos;
    std::vector<int> m_inicioGrupo;
    std::vector<int> m_incluidas;
};

} // namespace

bool Documento::pagina(const std::function<bool(int)> &progresso)
{
    // Rebuilds every page from scratch; the emission time is taken once so all pages show the same
    // one, and a cancel leaves no pages and m_preparado false.
    m_paginas.clear();
    m_preparado = false;
    m_emissao = Clock::now();
    int total = 0, feitas = 0;
    for (const Relatorio *r : m_relatorios)
        total += r->dados ? r->dados->linhas() : 0;
    if (progresso && !progresso(0))
        return false;
    for (int i = 0; i < int(m_relatorios.size()); ++i)
        if (!Paginacao(*m_relatorios[i], i, m_paginas, m_emissao).executa(progresso, feitas, total)) {
            m_paginas.clear();
            return false;
        }
    m_preparado = true;
    if (progresso)
        progresso(100);
    return true;
}

QSizeF Documento::tamanho(int p) const
{
    if (p < 0 || p >= contagem())
        return {};
    return m_relatorios[m_paginas[p].relatorio]->tamanhoPagina();
}

QString Documento::titulo() const { return m_relatorios.empty() ? QString() : m_relatorios.front()->titulo; }

// Walks the bands placed on a page as they will be drawn: `porBanda(banda, colocacao, topo)` with
// the band after its hook, then `porItem(item, texto, topo)` for every visible item.
template <typename F> void Documento::percorre(int p, F &&visita) const
{
    if (p < 0 || p >= contagem())
        return;
    const Pagina &pagina = m_paginas[p];
    const Relatorio &r = *m_relatorios[pagina.relatorio];
    Contexto ctx;
    ctx.dados = r.dados;
    ctx.emissao = m_emissao;
    // 1-based, over the pages of every report in the document.
    ctx.pagina = p + 1;
    ctx.totalPaginas = contagem();
    Banda copia;
    for (const Colocacao &c : pagina.bandas) {
        ctx.linha = c.linha;
        ctx.continuacao = c.continuacao;
        ctx.topoPagina = c.topoPagina;
        // The band is copied only for a hook that may change it.
        const Banda *b = &r.bandas[c.banda];
        if (r.antesBanda) {
            copia = *b;
            if (!r.antesBanda(copia, ctx))
                continue;
            b = &copia;
        }
        QColor cor = b->cor;
        // Zebra rows ignore the band color: gray or white by the placement's flag.
        if (b->zebra && b->tipo == Banda::Tipo::Detalhe)
            cor = c.zebraCinza ? CorZebra : QColor(Qt::white);
        visita.banda(*b, cor, c);
        for (int i = 0; i < int(b->itens.size()); ++i) {
            if (!b->itens[i].visivel)
                continue;
            // A per-item copy, so a row's image or an antesItem change lasts for this drawing
            // only.
            Item item = b->itens[i];
            // An image item with a field takes its picture from that field's bytes on this row,
            // replacing any fixed image.
            if (item.tipo == Item::Tipo::Imagem && !item.campo.isEmpty())
                item.imagem = QImage::fromData(ctx.valor(item.campo).toByteArray());
            // Sums line up with items by index; items beyond the vector, or bands without sums,
            // get 0.
            QString texto = r.textoItem(item, ctx, i < int(c.somas.size()) ? c.somas[i] : 0.0);
            if (r.antesItem)
                r.antesItem(item, texto, ctx);
            // antesItem may hide the item by clearing visivel.
            if (item.visivel)
                visita.item(item, texto, c);
        }
    }
}

namespace {

// Where an item is drawn on its band's placement; a growing text reaches the band's bottom.
QRectF areaItem(const Item &item, const Colocacao &c)
{
    // Item geometry is relative to its band; adding c.y places it within the useful area.
    QRectF g = item.geometria.translated(0, c.y);
    if (item.cresce && item.tipo != Item::Tipo::LinhaVertical && item.tipo != Item::Tipo::Linha
        && item.tipo != Item::Tipo::Retangulo && item.tipo != Item::Tipo::Imagem)
        g.setBottom(std::max(g.bottom(), c.y + c.altura));
    return g;
}

QRectF areaFundo(const Banda &b, const Colocacao &c, double largura)
{
    // The background spans larguraFundo when set, otherwise the whole useful width.
    return QRectF(0, c.y, b.larguraFundo > 0 ? b.larguraFundo : largura, c.altura);
}

// A text drawn on one line (no wrapping asked for, no line break): placed by hand, much cheaper
// than laying out a formatted text.
bool umaLinha(const Item &item, const QString &texto)
{
    return !item.quebraLinha && !texto.contains(QLatin1Char('\n'));
}

// The line a single-line text shows (cut to its width when it ends in "…") and its left edge.
std::pair<QString, double> posicionaLinha(const Item &item, const QString &texto, const QRectF &g,
                                          const QFontMetricsF &fm)
{
    const QString linha = item.reticencias ? fm.elidedText(texto, Qt::ElideRight, g.width()) : texto;
    double x = g.left();
    if (item.alinhamento != Alinhamento::Esquerda) {
        // sobra is the free width; centring takes half and right alignment all: a width of 100 and
        // a text of 40 move x by 30 or 60.
        const double sobra = g.width() - fm.horizontalAdvance(linha);
        x += item.alinhamento == Alinhamento::Centro ? sobra / 2 : sobra;
    }
    return {linha, x};
}

int flagsQuebra(const Item &item)
{
    // Wrapped text is always top-aligned; only the horizontal alignment follows the item.
    int flags = Qt::AlignTop | Qt::TextWordWrap;
    flags |= item.alinhamento == Alinhamento::Centro    ? Qt::AlignHCenter
             : item.alinhamento == Alinhamento::Direita ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    return flags;
}

struct Pintor
{
    QPainter &p;
    double largura;

    void banda(const Banda &b, const QColor &cor, const Colocacao &c)
    {
        // An invalid color means no background.
        if (cor.isValid())
            p.fillRect(areaFundo(b, c, largura), cor);
    }

    void item(const Item &item, const QString &texto, const Colocacao &c)
    {
        const QRectF g = areaItem(item, c);
        switch (item.tipo) {
        // A vertical rule spans the band's whole placed height, whatever the item's own height.
        case Item::Tipo::LinhaVertical:
            p.setPen(QPen(item.cor, 1));
            p.drawLine(QPointF(g.left(), c.y), QPointF(g.left(), c.y + c.altura));
            return;
        case Item::Tipo::Linha:
            p.setPen(QPen(item.cor, 1));
            p.drawLine(g.topLeft(), g.bottomRight());
            return;
        case Item::Tipo::Retangulo:
            p.setPen(QPen(item.cor, 1));
            p.setBrush(item.fundo.isValid() ? QBrush(item.fundo) : QBrush(Qt::NoBrush));
            p.drawRect(g);
            // The brush is reset so later frames are not filled.
            p.setBrush(Qt::NoBrush);
            return;
        case Item::Tipo::Imagem: {
            // A fixed picture, or the bytes of the row's picture field.
            const QImage &img = item.imagem;
            if (!img.isNull()) {
                // Scaled to fit inside the area with its proportions kept, anchored at the top
                // left.
                const QSizeF s = img.size().scaled(g.size().toSize(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(g.topLeft(), s), img);
            }
            return;
        }
        default:
            break;
        }
        if (item.fundo.isValid())
            p.fillRect(g, item.fundo);
        if (item.moldura) {
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(g);
        }
        usaFonte(item.fonte);
        p.setPen(item.cor);
        if (umaLinha(item, texto)) {
            const auto [linha, x] = posicionaLinha(item, texto, g, *metricas);
            // The baseline sits one ascent below the area's top, so the text's top meets it.
            p.drawText(QPointF(x, g.top() + metricas->ascent()), linha);
            return;
        }
        p.drawText(g, flagsQuebra(item), texto);
    }

    // The painter's font changes only when an item asks for another one.
    void usaFonte(const Fonte &fonte)
    {
        // metricas is empty only before the first text item; afterwards an equal Fonte skips
        // rebuilding the QFont and its metrics.
        if (metricas && fonte == atual)
            return;
        atual = fonte;
        const QFont f = fonte.qfont();
        p.setFont(f);
        metricas.emplace(f);
    }

    Fonte atual;
    std::optional<QFontMetricsF> metricas;
};

// Collects a page's drawn texts or band names, a continuation marked " (cont.)"; a null list is
// skipped.
struct Coletor
{
    QStringList *textos = nullptr;
    QStringList *bandas = nullptr;

    void banda(const Banda &b, const QColor &, const Colocacao &c)
    {
        if (bandas)
            bandas->append(b.nome + (c.continuacao ? QStringLiteral(" (cont.)") : QString()));
    }
    void item(const Item &, const QString &texto, const Colocacao &)
    {
        if (textos && !texto.isEmpty())
            textos->append(texto);
    }
};

// Records where backgrounds, rules and words sit instead of drawing them; unnamed items are called
// "#n", numbered from 1 among the items visited in the band.
struct Medidor
{
    double largura;
    std::vector<Documento::Tracado> *tracados;

    void banda(const Banda &b, const QColor &cor, const Colocacao &c)
    {
        nomeBanda = b.nome;
        itens = 0;
        if (cor.isValid())
            tracados->push_back({Documento::Tracado::Tipo::Fundo, areaFundo(b, c, largura), {}, 0, b.nome, {}});
    }

    void item(const Item &item, const QString &texto, const Colocacao &c)
    {
        using T = Documento::Tracado::Tipo;
        const QRectF g = areaItem(item, c);
        ++itens;
        const QString nome = item.nome.isEmpty() ? QStringLiteral("#%1").arg(itens) : item.nome;
        switch (item.tipo) {
        case Item::Tipo::LinhaVertical:
            tracados->push_back({T::Regua, QRectF(g.left(), c.y, 0, c.altura), {}, 0, nomeBanda, nome});
            return;
        case Item::Tipo::Linha:
            tracados->push_back({T::Regua, QRectF(g.topLeft(), g.bottomRight()).normalized(), {}, 0, nomeBanda, nome});
            return;
        case Item::Tipo::Retangulo:
            if (item.fundo.isValid())
                tracados->push_back({T::Fundo, g, {}, 0, nomeBanda, nome});
            return;
        case Item::Tipo::Imagem:
            return;
        default:
            break;
        }
        if (item.fundo.isValid())
            tracados->push_back({T::Fundo, g, {}, 0, nomeBanda, nome});
        // Blank text records no text rectangle, only its background.
        if (texto.trimmed().isEmpty())
            return;
        const QFontMetricsF fm(item.fonte.qfont());
        const double espaco = fm.horizontalAdvance(QLatin1Char(' '));
        if (!umaLinha(item, texto)) {
            // Wrapped or multi-line text is one rectangle holding the whole text.
            tracados->push_back({T::Texto, fm.boundingRect(g, flagsQuebra(item), texto), texto, espaco, nomeBanda, nome});
            return;
        }
        // Word by word: the blanks of a text may leave room for another one (a number written
        // into a sentence's gap).
        const auto [linha, x] = posicionaLinha(item, texto, g, fm);
        static const QRegularExpression palavra(QStringLiteral("\\S+"));
        for (auto i = palavra.globalMatch(linha); i.hasNext();) {
            const auto m = i.next();
            // Word edges are the widths of the text before its start and end: in "R$ 10", with "R$
            // " 25 wide, "10" starts at x + 25.
            const double inicio = x + fm.horizontalAdvance(linha.left(m.capturedStart()));
            const double fim = x + fm.horizontalAdvance(linha.left(m.capturedEnd()));
            // Each word has the font's full height and carries a space's width, so gaps between
            // words can be matched.
            tracados->push_back({T::Texto, QRectF(inicio, g.top(), fim - inicio, fm.height()), m.captured(), espaco,
                                 nomeBanda, nome});
        }
    }

    QString nomeBanda;
    int itens = 0;
};

} // namespace

void Documento::desenha(QPainter &painter, int p) const
{
    if (p < 0 || p >= contagem())
        return;
    const Relatorio &r = *m_relatorios[m_paginas[p].relatorio];
    painter.save();
    // The page is painted white at full size, then the origin moves to the useful area's corner
    // that band geometry counts from; save and restore leave the caller's painter as it was.
    painter.fillRect(QRectF(QPointF(0, 0), r.tamanhoPagina()), Qt::white);
    const QRectF area = r.areaUtil();
    painter.translate(area.topLeft());
    Pintor pintor{painter, area.width(), {}, {}};
    percorre(p, pintor);
    painter.restore();
}

QStringList Documento::textosPagina(int p) const
{
    QStringList t;
    Coletor c{&t, nullptr};
    percorre(p, c);
    return t;
}

QStringList Documento::bandasPagina(int p) const
{
    QStringList t;
    Coletor c{nullptr, &t};
    percorre(p, c);
    return t;
}

std::vector<Documento::Tracado> Documento::tracadosPagina(int p) const
{
    std::vector<Tracado> t;
    if (p < 0 || p >= contagem())
        return t;
    // The range is checked here because the report is looked up before percorre.
    Medidor m{m_relatorios[m_paginas[p].relatorio]->areaUtil().width(), &t, {}};
    percorre(p, m);
    return t;
}

// ---- Word-wrap row layout -----------------------------------------------------------------------

int linhasAjuste(double r)
{
    int n = int(std::nearbyint(r));   // the default rounding mode rounds halves to even
    // Lines for a width ratio r: below 1 one line, from 1 up the rounded ratio plus one. 0.7 gives
    // 1, 1.5 gives 2 + 1 = 3, 2.5 gives 2 + 1 = 3 (half to even), 2.6 gives 4.
    if (n <= 0)
        n = 1;
    else if (std::floor(r) >= 1)
        n = n + 1;
    return n;
}

void AjustaAlturaBanda(Banda &banda, const QFont &fonteRelatorio, const std::function<QString(const Item &)> &texto)
{
    // H is the report font's line height, the least band height.
    const int H = QFontMetrics(fonteRelatorio).height();
    if (banda.altura < H)
        banda.altura = H;
    int B = H;
    for (Item &item : banda.itens) {
        // Only fields and labels are measured, and those with tag 9 are left alone.
        if ((item.tipo != Item::Tipo::Campo && item.tipo != Item::Tipo::Rotulo) || item.tag == 9)
            continue;
        const QFontMetrics fm(item.fonte.qfont());
        const int h = fm.height();
        const QString t = texto(item).trimmed();
        const double w = fm.horizontalAdvance(t);
        // A zero-width item counts as ratio 0, one line.
        const double r = item.geometria.width() > 0 ? w / item.geometria.width() : 0;
        const int n = linhasAjuste(r);
        item.geometria.setHeight(h * n);
        // B ends two pixels above the tallest measured item, or stays H: with H 14, a three-line
        // item of 14 gives 43 ≥ 14, so B is 44.
        if (h * n + 1 >= B)
            B = h * n + 2;
    }
    // The band height becomes B even when the declared height was larger.
    banda.altura = B;
    for (Item &item : banda.itens) {
        // Vertical rules stretch over the whole new band height.
        if (item.tipo == Item::Tipo::LinhaVertical) {
            item.geometria.moveTop(0);
            item.geometria.setHeight(B);
        } else if (item.tipo == Item::Tipo::Campo || item.tipo == Item::Tipo::Rotulo
                   || item.tipo == Item::Tipo::DataHora || item.tipo == Item::Tipo::Soma) {
            // Text items are centred with one pixel down: B 44 and an item of 42 give 2; an item
            // as tall as the band gives 1, moved to 3.
            int topo = (B - int(item.geometria.height())) / 2 + 1;
            if (topo == 1)
                topo = 3;
            item.geometria.moveTop(topo);
        }
    }
}

// ---- Saved reports and PDF ----------------------------------------------------------------------

namespace {

const quint32 MagicoSalvo = 0x51565231;   // "QVR1"
const quint16 VersaoSalvo = 1;
const QString MsgArquivoInvalido =
    QStringLiteral("O arquivo \"%1\" não é um relatório salvo pelo QUIVAREL ou está danificado.");

QString msgGravacao(const QString &caminho, const QString &erro)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\".\n%2").arg(caminho, erro);
}

QByteArray figuraPagina(const Paginas &paginas, int p)
{
    // Records what desenha paints for page p in a QPicture and returns its raw bytes;
    // RelatorioSalvo::desenha replays them.
    QPicture figura;
    QPainter painter(&figura);
    paginas.desenha(painter, p);
    painter.end();
    return QByteArray(figura.data(), int(figura.size()));
}

} // namespace

void salvaRelatorio(const Paginas &paginas, const QString &caminho)
{
    // Format: magic, version, title, page count, then each page's size and picture bytes, then a
    // SHA-256 over all picture bytes in order. QSaveFile replaces the target only on commit, so a
    // failure leaves an existing file as it was.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        throw RelatorioErro(msgGravacao(caminho, arquivo.errorString()));
    QDataStream out(&arquivo);
    // A fixed stream version makes writing and reading encode QString and QSizeF alike, whatever
    // Qt runs.
    out.setVersion(QDataStream::Qt_6_0);
    QCryptographicHash soma(QCryptographicHash::Sha256);
    out << MagicoSalvo << VersaoSalvo << paginas.titulo() << quint32(paginas.contagem());
    for (int p = 0; p < paginas.contagem(); ++p) {
        const QSizeF tamanho = paginas.tamanho(p);
        const QByteArray figura = figuraPagina(paginas, p);
        out << tamanho << figura;
        soma.addData(figura);
    }
    out << soma.result();
    // Stream errors are checked once at the end; a failed stream skips commit, so the temporary
    // file is discarded.
    if (out.status() != QDataStream::Ok || !arquivo.commit())
        throw RelatorioErro(msgGravacao(caminho, arquivo.errorString()));
}

std::unique_ptr<RelatorioSalvo> RelatorioSalvo::carrega(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw RelatorioErro(QStringLiteral("Não foi possível abrir o arquivo \"%1\".\n%2")
                                .arg(caminho, arquivo.errorString()));
    QDataStream in(&arquivo);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magico = 0, contagem = 0;
    quint16 versao = 0;
    in >> magico >> versao;
    // Magic and version are checked before anything else is read; any other version is refused.
    if (in.status() != QDataStream::Ok || magico != MagicoSalvo || versao != VersaoSalvo)
        throw RelatorioErro(MsgArquivoInvalido.arg(caminho));
    auto salvo = std::make_unique<RelatorioSalvo>();
    in >> salvo->m_titulo >> contagem;
    QCryptographicHash soma(QCryptographicHash::Sha256);
    // The loop stops at the first read error or empty page size; the count check below then
    // rejects the file.
    for (quint32 p = 0; p < contagem && in.status() == QDataStream::Ok; ++p) {
        PaginaSalva pagina;
        in >> pagina.tamanho >> pagina.figura;
        if (in.status() != QDataStream::Ok || pagina.tamanho.isEmpty())
            break;
        soma.addData(pagina.figura);
        salvo->m_paginas.push_back(std::move(pagina));
    }
    QByteArray conferencia;
    in >> conferencia;
    // Accepted only when every announced page was read, the checksum over their pictures matches
    // and nothing follows it.
    if (in.status() != QDataStream::Ok || salvo->m_paginas.size() != contagem || conferencia != soma.result()
        || !in.atEnd())
        throw RelatorioErro(MsgArquivoInvalido.arg(caminho));
    return salvo;
}

QSizeF RelatorioSalvo::tamanho(int p) const
{
    return p >= 0 && p < contagem() ? m_paginas[p].tamanho : QSizeF();
}

void RelatorioSalvo::desenha(QPainter &painter, int p) const
{
    if (p < 0 || p >= contagem())
        return;
    QPicture figura;
    // The stored bytes are loaded into a fresh QPicture on every draw.
    figura.setData(m_paginas[p].figura.constData(), uint(m_paginas[p].figura.size()));
    painter.save();
    figura.play(&painter);
    painter.restore();
}

void exportaPdf(const Paginas &paginas, const QString &caminho)
{
    guardaMemoriaEntrePaginas();
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        throw RelatorioErro(msgGravacao(caminho, arquivo.errorString()));
    {
        QPdfWriter pdf(&arquivo);
        pdf.setTitle(paginas.titulo());
        pdf.setCreator(QStringLiteral("QUIVAREL"));
        // No margins: the drawing already includes the report's own margins.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Drawn in the pixels of the designs: a saved page's picture replays its fonts at the size
        // they were recorded only on a device of that resolution.
        pdf.setResolution(int(PixelsPorPolegada));
        const auto tamanhoPdf = [&](int p) {
            const QSizeF px = paginas.tamanho(p);
            // Sizes go in points with ExactMatch, so Qt keeps the exact size instead of a nearby
            // standard one.
            return QPageSize(QSizeF(pontosDePixels(px.width()), pontosDePixels(px.height())), QPageSize::Point,
                             QString(), QPageSize::ExactMatch);
        };
        // The first size is set before begin, the next ones just before newPage, so each page
        // keeps its own size, portrait and landscape mixed.
        if (paginas.contagem() > 0)
            pdf.setPageSize(tamanhoPdf(0));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw RelatorioErro(msgGravacao(caminho, arquivo.errorString()));
        // Ratio of the writer's actual resolution to the design's, applied around each page's
        // drawing.
        const double escala = pdf.resolution() / PixelsPorPolegada;
        for (int p = 0; p < paginas.contagem(); ++p) {
            if (p > 0) {
                pdf.setPageSize(tamanhoPdf(p));
                pdf.newPage();
            }
            painter.save();
            painter.scale(escala, escala);
            paginas.desenha(painter, p);
            painter.restore();
        }
        painter.end();
    }
    if (!arquivo.commit())
        throw RelatorioErro(msgGravacao(caminho, arquivo.errorString()));
}

} // namespace report
