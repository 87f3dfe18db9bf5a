#pragma once

class QWebEngineView;

// The browser routines of the web windows: whether a view holds an HTML document, printing with
// the print dialog, print preview and page setup.

// Makes `view` keep track of whether its document finished loading as a page (the check below).
void WBAcompanha(QWebEngineView *view);
// True when the view has finished loading an HTML document; false for no view.
bool WBDocumentoPronto(QWebEngineView *view);
// Prints the document through the print dialog: "Cancelado pelo Usuário" when the user cancels,
// "Error" when the printing fails.
void WBImprimir(QWebEngineView *view);
// The print preview of the document (errors ignored).
void WBVisualizarImpressao(QWebEngineView *view);
// The page setup used by the two above (errors ignored).
void WBConfigurarPagina(QWebEngineView *view);
