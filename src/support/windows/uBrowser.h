#pragma once

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QWebEngineView;

// The modal browser window: one web page with print, print preview and page setup. With
// ObrigaResposta set (the maker's survey) it cannot be closed before the page has been answered,
// that is before a second document has loaded, unless the program runs in support mode.
class TfBrowser : public QDialog
{
    Q_OBJECT

public:
    explicit TfBrowser(QWidget *parent = nullptr);
    ~TfBrowser() override;

    // Navigates to `endereco`, takes a non-empty `titulo` as caption and shows the window modally.
    void Navegar(const QString &endereco, const QString &titulo);
    // Configures the window as the survey: its size, a fixed border, no menu, no status bar.
    void ConfiguraEnquete();

    // The browser's events (public so tests can drive them with any values).
    void Progresso(int progresso, int maximo);
    void TextoStatus(const QString &texto);
    void DocumentoCompleto();

    bool ObrigaResposta = false;
    int PaginasCarregadas = 0;

    QWebEngineView *WebBrowser1 = nullptr;
    QMenuBar *menuPrincipal = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *lblStatus = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *btnImprimir = nullptr;
    QPushButton *btnSair = nullptr;
    QPushButton *btnSalvar = nullptr;
    QAction *mnuImprimir = nullptr;
    QAction *mnuVisualizar = nullptr;
    QAction *mnuConfigurar = nullptr;
    QAction *mnuSair = nullptr;

    // Puts the browser window and web views behind the Navegador seam, and the hidden page behind
    // NavegadorOculto (program start).
    static void InstalaNavegador();

    // Escape and the close button: refused while the survey waits for its answer.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool podeFechar() const;
    void posicionaProgresso();
};
