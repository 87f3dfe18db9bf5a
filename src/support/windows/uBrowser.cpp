/*
 * Builds the modal browser dialog: a menu, a button panel hidden until a load completes, the web
 * view, and a status bar whose progress bar is laid over the text label by hand. Load progress
 * goes to Progresso and each finished load to DocumentoCompleto, which counts pages and decides
 * whether to show the panel; that count, ObrigaResposta and administrator mode together decide
 * whether the window may close. InstalaNavegador fills the Navegador singleton with callbacks that
 * open this dialog, create tracked views or navigate them, and registers the hidden-page factory;
 * when web pages are unavailable it installs refusing callbacks instead.
 */
#include "support/windows/uBrowser.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "support/windows/Navegador.h"
#include "support/windows/NavegadorOcultoWeb.h"
#include "support/windows/WBFuncs.h"
#include "platform/ExceptionHandler.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

TfBrowser::TfBrowser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fBrowser"));
    setWindowTitle(QStringLiteral("SNGPC"));
    resize(800, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuPrincipal = new QMenuBar(this);
    menuPrincipal->setObjectName(QStringLiteral("menuPrincipal"));
    QMenu *arquivo = menuPrincipal->addMenu(QStringLiteral("Arquivo"));
    mnuImprimir = arquivo->addAction(QStringLiteral("Imprimir"));
    mnuVisualizar = arquivo->addAction(QStringLiteral("Visualizar Impressão"));
    mnuConfigurar = arquivo->addAction(QStringLiteral("Configurar Página"));
    arquivo->addSeparator();
    mnuSair = arquivo->addAction(QStringLiteral("Sair"));
    layout->setMenuBar(menuPrincipal);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *botoes = new QHBoxLayout(Panel1);
    botoes->setContentsMargins(4, 2, 4, 2);
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), Panel1);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnSalvar = new QPushButton(QStringLiteral("Salvar"), Panel1);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    // Nothing here enables or shows the Save button.
    btnSalvar->setEnabled(false);
    btnSalvar->hide();
    btnSair = new QPushButton(QStringLiteral("Sair"), Panel1);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    botoes->addWidget(btnImprimir);
    botoes->addWidget(btnSalvar);
    botoes->addStretch();
    botoes->addWidget(btnSair);
    // Shown only by DocumentoCompleto.
    Panel1->hide();
    layout->addWidget(Panel1);

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Tracking makes the print commands act only once a page has loaded.
    WBAcompanha(WebBrowser1);
    layout->addWidget(WebBrowser1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    lblStatus = new QLabel(StatusBar1);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    StatusBar1->addWidget(lblStatus, 1);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    layout->addWidget(StatusBar1);

    connect(WebBrowser1, &QWebEngineView::loadProgress, this, [this](int p) { Progresso(p, 100); });
    // A failed load is still counted by DocumentoCompleto, after the survey's hold has been
    // dropped.
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // A page that could not be loaded cannot be answered: it must not hold the user.
        if (!ok)
            ObrigaResposta = false;
        DocumentoCompleto();
    });
    connect(WebBrowser1->page(), &QWebEnginePage::linkHovered, this, &TfBrowser::TextoStatus);
    // The menu item and the button run the same print handler.
    const auto imprimir = guarded([this](bool) { WBImprimir(WebBrowser1); });
    connect(mnuImprimir, &QAction::triggered, this, imprimir);
    connect(btnImprimir, &QPushButton::clicked, this, imprimir);
    connect(mnuVisualizar, &QAction::triggered, this, guarded([this](bool) { WBVisualizarImpressao(WebBrowser1); }));
    connect(mnuConfigurar, &QAction::triggered, this, guarded([this](bool) { WBConfigurarPagina(WebBrowser1); }));
    // The menu's exit clicks the button, so both paths go through close() and thus through
    // closeEvent's check.
    connect(mnuSair, &QAction::triggered, btnSair, &QPushButton::click);
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
}

TfBrowser::~TfBrowser() = default;

void TfBrowser::Navegar(const QString &endereco, const QString &titulo)
{
    // The load only starts here; its progress and finish signals are handled inside exec's event
    // loop, which returns when the window closes.
    WebBrowser1->load(QUrl(endereco));
    if (!titulo.isEmpty())
        setWindowTitle(titulo);
    exec();
}

void TfBrowser::ConfiguraEnquete()
{
    resize(760, 560);
    // With CustomizeWindowHint and only a title hint, the frame shows no close, minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    menuPrincipal->hide();
    StatusBar1->hide();
    ObrigaResposta = true;
}

void TfBrowser::Progresso(int progresso, int maximo)
{
    // Example: 45 of 100 shows 45%. A progress of 0 or a maximum below 2 hides the bar, which is
    // how DocumentoCompleto clears it with Progresso(0, 0).
    if (progresso > 0 && maximo >= 2) {
        ProgressBar1->setValue(progresso * 100 / maximo);
        ProgressBar1->show();
    } else {
        ProgressBar1->hide();
        ProgressBar1->setValue(1);
    }
}

void TfBrowser::TextoStatus(const QString &texto) { lblStatus->setText(texto); }

void TfBrowser::DocumentoCompleto()
{
    Progresso(0, 0);
    lblStatus->clear();
    ++PaginasCarregadas;
    // In the survey the panel appears once, on the first completed page. In administrator mode it
    // is shown on every completed load, and the window grows 20 pixels each time: three loads add
    // 60.
    const bool mostraPainel = (ObrigaResposta && PaginasCarregadas == 1) || Sistema.ModoAdministrador;
    if (mostraPainel) {
        Panel1->show();
        resize(width(), height() + 20);
    }
}

// Example: a survey with one page loaded refuses to close; once a second document completes,
// closing works. A failed load clears ObrigaResposta, which also allows closing.
bool TfBrowser::podeFechar() const { return !ObrigaResposta || PaginasCarregadas >= 2 || Sistema.ModoAdministrador; }

void TfBrowser::closeEvent(QCloseEvent *event)
{
    if (podeFechar())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Returning without calling the base class makes Escape do nothing while closing is refused.
void TfBrowser::reject()
{
    if (podeFechar())
        QDialog::reject();
}

void TfBrowser::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The progress bar is a child of the status bar but outside its layout, so it must be placed
    // again after every resize.
    posicionaProgresso();
}

// The bar sits over the status bar's text panel, 5 pixels narrower.
void TfBrowser::posicionaProgresso()
{
    const QRect painel = lblStatus->geometry();
    // Example: a 300×20 label at (2, 3) gives a 295×20 bar at (2, 3); qMax keeps the width at 0
    // when the label is narrower than 5.
    ProgressBar1->setGeometry(painel.x(), painel.y(), qMax(0, painel.width() - 5), painel.height());
}

void TfBrowser::InstalaNavegador()
{
    Navegador &n = Navegador::instancia();
    // Reset to defaults first, so no callback from an earlier install survives.
    n = {};
    if (const QString motivo = Navegador::motivoSemPaginasWeb(); !motivo.isEmpty()) {
        // No web object is made at all: asked for a page the engine would end the program.
        n.recusa = motivo;
        n.janela = [motivo](QWidget *, const QString &, const QString &, bool) { Informa(motivo); };
        // With no factory and a reason set, no hidden page can be made.
        NavegadorOculto::fabrica() = nullptr;
        NavegadorOculto::recusa() = motivo;
        return;
    }
    NavegadorOculto::recusa().clear();
    n.janela = [](QWidget *pai, const QString &endereco, const QString &titulo, bool enquete) {
        // The dialog lives on the stack; Navegar blocks in exec, so it lasts until the window
        // closes.
        TfBrowser janela(pai);
        if (enquete)
            janela.ConfiguraEnquete();
        janela.Navegar(endereco, titulo);
    };
    n.criaVisao = [](QWidget *pai) -> QWidget * {
        auto *visao = new QWebEngineView(pai);
        // Tracked so the WB print routines work on views made here too.
        WBAcompanha(visao);
        return visao;
    };
    n.navega = [](QWidget *visao, const QString &endereco) {
        // A widget that is not a QWebEngineView makes qobject_cast return null, and nothing is
        // loaded.
        if (auto *v = qobject_cast<QWebEngineView *>(visao))
            v->load(QUrl(endereco));
    };
    // Each call of the factory makes a new hidden page of its own.
    NavegadorOculto::fabrica() = [] { return std::make_unique<NavegadorOcultoWeb>(); };
}
