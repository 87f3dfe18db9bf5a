/*
 * Runs poppler's command-line tools on a PDF and parses what they print. executa starts a program,
 * waits for it without a time limit and gives back its standard output. paginas, info and
 * sobreposicoes each call it and parse that text, so an unreadable file yields an empty list or a
 * zeroed Info rather than an error. texto only joins what paginas returns.
 */
#include "testsupport/PdfTexto.h"

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace PdfTexto {

namespace {
// waitForFinished(-1) has no timeout. A program that cannot start or exits with a nonzero code
// gives an empty string, which every caller reads as no output.
QString executa(const QString &programa, const QStringList &argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(-1) || processo.exitCode() != 0)
        return {};
    return QString::fromUtf8(processo.readAllStandardOutput());
}
} // namespace

QStringList paginas(const QString &arquivo)
{
    // The output file "-" sends the text to standard output. NFKC turns a ligature glyph such as
    // "ﬁ" into the letters "fi".
    const QString texto =
        executa(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                              arquivo, QStringLiteral("-")})
            .normalized(QString::NormalizationForm_KC);
    // pdftotext ends each page with a form feed, so the piece after the last one is blank and is
    // dropped. For example, "a\fb\f" splits into "a", "b" and "", which gives two pages.
    QStringList paginas = texto.split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

QString texto(const QString &arquivo) { return paginas(arquivo).join(QLatin1Char('\n')); }

Info info(const QString &arquivo)
{
    Info i;
    const QString saida = executa(QStringLiteral("pdfinfo"), {arquivo});
    // MultilineOption lets ^ match at the start of every line of pdfinfo's output, not just the
    // first.
    const auto paginas = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                             .match(saida);
    if (paginas.hasMatch())
        i.paginas = paginas.captured(1).toInt();
    // Group 3 is the optional size name in parentheses. When pdfinfo prints none, captured(3) is
    // empty, and so is nomeTamanho.
    const auto tamanho = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts(?: \\((\\w+)\\))?"),
                                            QRegularExpression::MultilineOption)
                             .match(saida);
    if (tamanho.hasMatch()) {
        i.tamanhoPontos = QSizeF(tamanho.captured(1).toDouble(), tamanho.captured(2).toDouble());
        i.nomeTamanho = tamanho.captured(3);
    }
    return i;
}

QStringList sobreposicoes(const QString &arquivo)
{
    const QString html = executa(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    static const QRegularExpression palavra(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList achadas;
    // Piece 0 is the text before the first page element, so the loop starts at 1 and p is the page
    // number counted from 1.
    const QStringList paginas = html.split(QStringLiteral("<page "));
    for (int p = 1; p < paginas.size(); ++p) {
        std::vector<std::pair<QRectF, QString>> palavras;
        for (auto m = palavra.globalMatch(paginas[p]); m.hasNext();) {
            const auto w = m.next();
            palavras.push_back({QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                       QPointF(w.captured(3).toDouble(), w.captured(4).toDouble())),
                                w.captured(5)});
        }
        // Every pair of words on a page is compared once, which is n(n-1)/2 checks.
        for (size_t i = 0; i < palavras.size(); ++i)
            for (size_t j = i + 1; j < palavras.size(); ++j) {
                const QRectF &a = palavras[i].first, &b = palavras[j].first;
                // Half a point of slack: glyph boxes of neighbouring words may touch.
                const bool cruzam = a.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b.adjusted(0.5, 0.5, -0.5, -0.5));
                // Two words of one line closer than a blank (about a quarter of the type's height, a
                // blank between the words of one text being wider than this) were printed as two
                // texts that touch: read aloud they are one word.
                const double altura = std::min(a.height(), b.height());
                // Words count as one line when their vertical overlap exceeds half the smaller
                // height. For boxes spanning y 10–20 and 14–24, the overlap is 6, which is more
                // than 5.
                const bool mesmaLinha = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > altura / 2;
                // This is the gap from the left word's right edge to the right word's left edge.
                // It is negative when the boxes overlap horizontally.
                const double folga = a.left() < b.left() ? b.left() - a.right() : a.left() - b.right();
                // With a height of 10 the cutoff is 1.5 points, so a gap of 1 counts as touching
                // and a gap of 2 does not. A gap below -0.5 is left to the cruzam test.
                const bool colados = mesmaLinha && folga >= -0.5 && folga < altura * 0.15;
                if (cruzam || colados)
                    achadas << QStringLiteral("%1: %2 <-> %3").arg(p).arg(palavras[i].second, palavras[j].second);
            }
    }
    return achadas;
}

} // namespace PdfTexto
