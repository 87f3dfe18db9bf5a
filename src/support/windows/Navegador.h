#pragma once

#include <QString>
#include <functional>

class QWidget;

// The seam between the windows and the web browser unit (uBrowser, WBFuncs on Qt WebEngine). The
// program fills it at start (InstalaNavegador); what runs without it (most tests) falls back to
// the desktop's browser, so the heavy browser engine is linked only where it is used.
struct Navegador
{
    // Shows a page in the modal browser window; `enquete`: the maker's survey, which cannot be
    // closed before it is answered.
    std::function<void(QWidget *pai, const QString &endereco, const QString &titulo, bool enquete)> janela;
    // A web view for a panel of another window, and how to point it at an address.
    std::function<QWidget *(QWidget *pai)> criaVisao;
    std::function<void(QWidget *visao, const QString &endereco)> navega;

    static Navegador &instancia();
};
