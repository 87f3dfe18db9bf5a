#include "testsupport/PdfTexto.h"

#include <QProcess>
#include <QRegularExpression>

namespace PdfTexto {

namespace {
QString executa(const QString &programa, const QStringList &argumentos)
{
    QProcess processo;
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(60000) || processo.exitCode() != 0)
        return {};
    return QString::fromUtf8(processo.readAllStandardOutput());
}
} // namespace

QStringList paginas(const QString &arquivo)
{
    const QString texto =
        executa(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                              arquivo, QStringLiteral("-")})
            .normalized(QString::NormalizationForm_KC);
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
    const auto paginas = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                             .match(saida);
    if (paginas.hasMatch())
        i.paginas = paginas.captured(1).toInt();
    const auto tamanho = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts(?: \\((\\w+)\\))?"),
                                            QRegularExpression::MultilineOption)
                             .match(saida);
    if (tamanho.hasMatch()) {
        i.tamanhoPontos = QSizeF(tamanho.captured(1).toDouble(), tamanho.captured(2).toDouble());
        i.nomeTamanho = tamanho.captured(3);
    }
    return i;
}

} // namespace PdfTexto
