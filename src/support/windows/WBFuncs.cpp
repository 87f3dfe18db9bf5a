/*
 * Tracks, for each view, whether its last load finished well, keeping the flag as a dynamic
 * property on the view, and uses that flag to gate printing, print preview and page setup. All
 * three build a high-resolution printer from one shared page layout, so a setup accepted in the
 * page dialog carries over to later prints and previews. Printing blocks in a local event loop
 * until the view reports that its job finished.
 */
#include "support/windows/WBFuncs.h"

#include "platform/Dialogs.h"

#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWebEngineView>

namespace {

// The flag's property name: WBAcompanha writes it and WBDocumentoPronto reads it. A view never
// passed to WBAcompanha has no such property, so toBool gives false and every print command does
// nothing.
const char *const PropriedadePronto = "wbDocumentoHtml";

// The page setup the user chose last, shared by printing and preview.
QPageLayout &layoutPagina()
{
    // A function-local static, built on first use as A4 portrait with 10 mm margins, and kept for
    // the rest of the process.
    static QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                              QPageLayout::Millimeter);
    return layout;
}

// Prints synchronously: WebEngine prints asynchronously, and the printer must outlive the job.
bool imprimeEm(QWebEngineView *view, QPrinter *printer)
{
    bool resultado = false;
    QEventLoop espera;
    // Connected before print is called, so the finish signal cannot arrive unheard; exec below
    // returns only when that signal quits the loop.
    auto conexao = QObject::connect(view, &QWebEngineView::printFinished, &espera, [&](bool ok) {
        resultado = ok;
        espera.quit();
    });
    view->print(printer);
    espera.exec();
    // Dropped before returning, so a later printFinished cannot reach a lambda whose captured
    // locals are gone.
    QObject::disconnect(conexao);
    return resultado;
}

void mensagem(const QString &texto)
{
    Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), texto);
}

} // namespace

void WBAcompanha(QWebEngineView *view)
{
    // Starts false, so a view counts as not ready until its first load ends. Each new load clears
    // the flag, and a failed load (ok false) leaves it false.
    view->setProperty(PropriedadePronto, false);
    QObject::connect(view, &QWebEngineView::loadStarted, view, [view] { view->setProperty(PropriedadePronto, false); });
    QObject::connect(view, &QWebEngineView::loadFinished, view,
                     [view](bool ok) { view->setProperty(PropriedadePronto, ok); });
}

bool WBDocumentoPronto(QWebEngineView *view) { return view && view->property(PropriedadePronto).toBool(); }

void WBImprimir(QWebEngineView *view)
{
    if (!WBDocumentoPronto(view))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutPagina());
    QPrintDialog dialogo(&printer, view->window());
    dialogo.setObjectName(QStringLiteral("dlgImprimir"));
    if (dialogo.exec() != QDialog::Accepted) {
        mensagem(QStringLiteral("Cancelado pelo Usuário"));
        return;
    }
    if (!imprimeEm(view, &printer))
        mensagem(QStringLiteral("Error"));
}

void WBVisualizarImpressao(QWebEngineView *view)
{
    if (!WBDocumentoPronto(view))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutPagina());
    QPrintPreviewDialog previa(&printer, view->window());
    previa.setObjectName(QStringLiteral("dlgVisualizarImpressao"));
    // Each preview repaint request prints synchronously into the preview's own printer; the result
    // is ignored.
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, view,
                     [view](QPrinter *p) { imprimeEm(view, p); });
    previa.exec();
}

void WBConfigurarPagina(QWebEngineView *view)
{
    if (!WBDocumentoPronto(view))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutPagina());
    QPageSetupDialog dialogo(&printer, view->window());
    dialogo.setObjectName(QStringLiteral("dlgConfigurarPagina"));
    // Only an accepted dialog writes back into the shared layout.
    if (dialogo.exec() == QDialog::Accepted)
        layoutPagina() = printer.pageLayout();
}
