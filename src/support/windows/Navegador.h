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
    // Why this process opens no web page (empty when it may): the openers show it instead of a page.
    QString recusa;

    static Navegador &instancia();

    // The web engine's sandbox cannot run as root: asked for a page there, it ends the whole program.
    // So as root it is used only when the sandbox was turned off on purpose (the web engine's own
    // settings: QTWEBENGINE_DISABLE_SANDBOX, or --no-sandbox among its flags). Returns the message
    // telling why no page is opened, empty when the engine may run. Asked before any web object
    // is made.
    static QString motivoSemPaginasWeb();
};

// Shown instead of a web page when the program runs as root with the web engine's sandbox on.
inline const QString MsgPaginasWebComoRoot = QStringLiteral(
    "O QUIVAREL está sendo executado pelo usuário root (administrador do sistema).\n\n"
    "Por segurança, as páginas da internet não são abertas por este usuário. "
    "Para vê-las, abra o QUIVAREL com o seu usuário comum.");
