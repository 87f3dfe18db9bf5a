/*
 * Main window: it builds the side menu from the `MenuLateral` groups, a work area holding the web
 * panel and the MDI area, a status bar, a waiting panel and a pop-up alert. Start-up runs through
 * `m_sequencia`: `FormCreate` on construction, `FormShow` on the first show, then
 * `timerLoginTimer` two seconds later, which logs in, enables the menu and emits
 * `inicializacaoConcluida`. Commands pass through `executaComando`, which checks the permission
 * and the guards before running the action from `m_acoes`. `m_modo` holds the flags that decide
 * what the menu shows, and each method that changes it calls `aplicaModoMenu`. `encerraPrograma`
 * and `closeEvent` both stop the background work, close the database and record a clean end.
 */
#include "app/windows/uMenu.h"

#include "maintenance/AtualizacaoBanco.h"
#include "maintenance/EstadoBanco.h"
#include "frame/Configuracao.h"
#include "support/Ferramentas.h"
#include "app/FiltroExcecao.h"
#include "frame/Funcoes.h"
#include "access/Permissoes.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "frame/uWebServices.h"
#include "app/windows/Comandos.h"
#include "frame/windows/uForm_Modelo.h"
#include "support/windows/Navegador.h"
#include "support/windows/uDica.h"
#include "support/windows/uVerificar_Versao.h"
#include "access/windows/uLogin.h"
#include "access/windows/uTermo_Uso.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"

#include "registers/ListaProdutos.h"
#include "registers/windows/uImportacao_produto.h"
#include "stock/Estoque.h"
#include "stock/windows/uLimpar_movimentacao.h"

#include "access/windows/uCad_Estabelecimento.h"
#include "access/windows/uCad_Operador.h"
#include "access/windows/uCad_Responsavel_Tecnico.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A slot body that ignores the signal's arguments and hands any exception to the application handler.
template <typename F>
auto protegido(F f)
{
    // `f` is captured by value, so the slot keeps its own copy after the caller's lambda is gone.
    return guarded([f](auto &&...) { f(); });
}
} // namespace

// Set in the constructor and cleared in the destructor, but only while it still points at this
// window.
TfMenu *fMenu = nullptr;

using Inicializacao::Desfecho;

namespace {

const QString CaptionPrincipal =
    QStringLiteral("Sistema Nacional de Gerenciamento de Produtos Controlados - QUIVAREL v. ") + VersaoSistema;

QString rotuloWidget(const QString &rotulo)
{
    // In widget captions `&` marks a shortcut letter; doubling it shows a literal ampersand, so "A
    // & B" becomes "A && B".
    QString r = rotulo;
    return r.replace(u'&', QStringLiteral("&&"));
}

QString normalizaNomeJanela(QString nome)
{
    // Window names are compared without underscores and case, so "fCad_Operador" and
    // "FCADOPERADOR" match.
    return nome.remove(u'_').toUpper();
}

// The four background tiles, by the day of the week.
QBrush fundoDoDia(const QDate &hoje)
{
    static const QColor cores[4] = {QColor(250, 250, 252), QColor(246, 249, 246), QColor(252, 249, 244),
                                    QColor(245, 247, 252)};
    int indice = 0;
    // Qt numbers the days 1 (Monday) to 7 (Sunday): Sunday and Friday take tile 0, Monday,
    // Thursday and Saturday tile 1, Tuesday tile 2, and Wednesday tile 3.
    switch (hoje.dayOfWeek()) {
    case 7: case 5: indice = 0; break;
    case 1: case 4: case 6: indice = 1; break;
    case 2: indice = 2; break;
    default: indice = 3; break;
    }
    return QBrush(cores[indice]);
}

} // namespace

// `fMenu` points at this window before `FormCreate` runs, so everything called during creation
// already finds it.
TfMenu::TfMenu(QWidget *parent) : QMainWindow(parent), m_sequencia(*this)
{
    fMenu = this;
    setObjectName(QStringLiteral("fMenu"));
    setMinimumSize(594, 446);
    FormCreate();
    // These callbacks are set after `FormCreate`; `restauraCopiaSeguranca` and `reparaBancoDados`
    // check them before calling.
    fazerCopiaSeguranca = [this] { FazerCopiaSeguranca(); };
    restaurarCopiaSeguranca = [this](const QString &arquivo) {
        return RestaurarCopiaSeguranca(arquivo, Sistema.ArquivoBanco);
    };
    restaurarCopiaLocal = [this] { RecuperarCopiaLocal(); };
    // At start-up the program ends after a repair; the user is told it ran.
    repararBancoDados = [this] {
        const Inicializacao::Reparo r = reparaResgatando();
        if (r == Inicializacao::Reparo::Reparado)
            Informa(QStringLiteral("Fim do procedimento de reparo"));
        return r;
    };
}

TfMenu::~TfMenu()
{
    // Teardown undoes the global hooks set in `FormCreate` before the database is closed, so none
    // of them can reach a half-destroyed window.
    qApp->removeEventFilter(this);
    m_conectividade->encerra();
    DefineJanelaServicos({});
    ExceptionHandler::setHandler({});
    setMainCaptionAccess({}, {});
    Tform_modelo::janelaPrincipal() = JanelaPrincipalInfo{};
    m_sequencia.fechaBanco();
    if (fMenu == this)
        fMenu = nullptr;
}

// ---- Creation -----------------------------------------------------------------------------------

void TfMenu::FormCreate()
{
    m_fechando = false;
    m_logado = false;
    // The application's exception handler is installed before any slot is connected.
    ExceptionHandler::setHandler(&FiltroExcecao::trata);
    // The application-wide filter is what lets `eventFilter` turn the mouse wheel into row moves
    // in every window.
    qApp->installEventFilter(this);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlPrincipal"));
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mxMenuLateral = new QFrame(central);
    mxMenuLateral->setObjectName(QStringLiteral("mxMenuLateral"));
    // `larguraBarraLateral` reports this width while the side bar is visible, and 0 when it is
    // hidden.
    mxMenuLateral->setFixedWidth(217);
    auto *menuLayout = new QVBoxLayout(mxMenuLateral);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    montaMenuLateral(menuLayout);
    layout->addWidget(mxMenuLateral);

    auto *area = new QWidget(central);
    area->setObjectName(QStringLiteral("pnlArea"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    montaPaineis(area);
    areaLayout->addWidget(pnlBrowser);
    mdiArea = new QMdiArea(area);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The tile is picked once, from the date at creation, and stays the same while the program
    // runs.
    mdiArea->setBackground(fundoDoDia(Clock::today()));
    areaLayout->addWidget(mdiArea, 1);
    layout->addWidget(area, 1);
    setCentralWidget(central);

    montaStatus();

    timerLogin = new QTimer(this);
    timerLogin->setObjectName(QStringLiteral("timerLogin"));
    // All three timers are single-shot. Login runs 2 s after the first show, the transmission
    // status 90 s after it is armed, and the inventory screen 500 ms after its start.
    timerLogin->setSingleShot(true);
    timerLogin->setInterval(2000);
    connect(timerLogin, &QTimer::timeout, this, protegido([this] { timerLoginTimer(); }));
    timerStatusTransmissao = new QTimer(this);
    timerStatusTransmissao->setObjectName(QStringLiteral("timerStatusTransmissao"));
    timerStatusTransmissao->setSingleShot(true);
    timerStatusTransmissao->setInterval(90000);
    connect(timerStatusTransmissao, &QTimer::timeout, this, protegido([this] { timerStatusTransmissaoTimer(); }));
    timerTelaInventario = new QTimer(this);
    timerTelaInventario->setObjectName(QStringLiteral("timerTelaInventario"));
    timerTelaInventario->setSingleShot(true);
    timerTelaInventario->setInterval(500);
    connect(timerTelaInventario, &QTimer::timeout, this, protegido([this] { timerTelaInventarioTimer(); }));

    OcultarPainelNavegador();
    // The waiting panel is a child of the window, not of any layout, so `raise` puts it above the
    // central widget.
    pnlInicializando->raise();

    setWindowTitle(CaptionPrincipal);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("QUIVAREL"));
    DefineFormatosRegionais();
    // These callbacks let other code read and change the main caption without knowing this class.
    setMainCaptionAccess([this] { return windowTitle(); }, [this](const QString &c) { setWindowTitle(c); });
    JanelaPrincipalInfo &principal = Tform_modelo::janelaPrincipal();
    principal.janela = this;
    principal.areaMdi = mdiArea;
    principal.larguraBarraLateral = [this] { return mxMenuLateral->isVisible() ? mxMenuLateral->width() : 0; };
    principal.ocultarPainelNavegador = [this] { OcultarPainelNavegador(); };

    // Start-up keeps the side bar shut, on the movements header, until a user is logged in.
    abreGrupo(QStringLiteral("gpMovimentacao"));
    habilitaMenu(false);

    m_conectividade = new ConnectivityMonitor(this);
    m_verificacao = new EstadoBanco::VerificacaoFundo(this);
    connect(m_verificacao, &EstadoBanco::VerificacaoFundo::concluida, this,
            guarded([this](const QString &problema) { bancoVerificado(problema); }));
    connect(m_conectividade, &ConnectivityMonitor::statusAlterado, this,
            [this](const QString &, bool conectado) { defineConexao(conectado); });
    connect(m_conectividade, &ConnectivityMonitor::tarefasAposConexao, this,
            protegido([this] { TarefasAposConexao(); }));
    // The three service callbacks show the waiting panel with a message, hide it, and write the
    // connection panel's text.
    DefineJanelaServicos({[this](const QString &mensagem) { mostraAguarde(mensagem); },
                          [this] { escondeAguarde(); },
                          [this](const QString &texto) { pnlConexao->setText(texto); }});

    m_sequencia.criacao(Paths::pastaSistema());
    // Another copy's folder is not written (the start ends at the first showing).
    try {
        // The permissions table is built only when the sequence finds the folder usable. A failure
        // is reported, and creation goes on.
        if (m_sequencia.pastaSegura())
            MontarTabelaPermissoes(MenuLateral::paraPermissoes());
    } catch (...) {
        ExceptionHandler::handle(std::current_exception());
    }
    // `m_acoes` maps command names to their actions; `aplicaModoMenu` disables any command without
    // one.
    m_acoes = Comandos::acoes(*this);
    // Saving the establishment refreshes the status bar and the menu mode.
    connect(&TfCad_Estabelecimento::avisos(), &AvisosEstabelecimento::gravado, this,
            [this] { AtualizarStatusEstabelecimento(); });
    aplicaModoMenu();
}

void TfMenu::montaMenuLateral(QVBoxLayout *layout)
{
    const QString estiloCabecalho = QStringLiteral(
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 silver, stop:1 white);"
        " border: 1px solid rgb(239,239,239); color: navy; font-weight: bold; font-size: 9pt; text-align: left;"
        " padding-left: 8px; }"
        "QPushButton:hover { color: blue; font-size: 10pt; }");
    for (const MenuLateral::Grupo &g : MenuLateral::grupos()) {
        auto *cabecalho = new QPushButton(rotuloWidget(g.rotulo), mxMenuLateral);
        cabecalho->setObjectName(g.nome);
        cabecalho->setFixedHeight(25);
        cabecalho->setCursor(Qt::PointingHandCursor);
        cabecalho->setStyleSheet(estiloCabecalho);
        cabecalho->setToolTip(g.rotulo);
        cabecalho->setToolTipDuration(15000);
        layout->addWidget(cabecalho);
        // Components are keyed in lower case, so `componenteMenu` finds them regardless of case.
        m_componentes.insert(g.nome.toLower(), cabecalho);
        const QString nomeGrupo = g.nome;
        // A header with buttons opens its panel, and a header that is a command runs it; one
        // header can do both.
        if (!g.botoes.empty())
            connect(cabecalho, &QPushButton::clicked, this, [this, nomeGrupo] { abreGrupo(nomeGrupo); });
        if (g.ehComando)
            connect(cabecalho, &QPushButton::clicked, this, protegido([this, nomeGrupo] { executaComando(nomeGrupo); }));
        if (g.botoes.empty())
            continue;

        auto *painel = new QWidget(mxMenuLateral);
        painel->setObjectName(g.nome + QStringLiteral("_botoes"));
        auto *botoes = new QVBoxLayout(painel);
        botoes->setContentsMargins(4, 4, 4, 4);
        botoes->setSpacing(2);
        for (const MenuLateral::Comando &c : g.botoes) {
            auto *botao = new QToolButton(painel);
            botao->setObjectName(c.nome);
            botao->setText(rotuloWidget(c.rotulo));
            botao->setToolTip(c.rotulo);
            botao->setToolTipDuration(15000);
            botao->setToolButtonStyle(Qt::ToolButtonTextOnly);
            botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            botao->setAutoRaise(true);
            botao->setCursor(Qt::PointingHandCursor);
            const QString nome = c.nome;
            connect(botao, &QToolButton::clicked, this, protegido([this, nome] { executaComando(nome); }));
            botoes->addWidget(botao);
            m_componentes.insert(c.nome.toLower(), botao);
        }
        // Each panel starts hidden; `abreGrupo` shows one at a time.
        painel->setVisible(false);
        layout->addWidget(painel);
        m_paineisGrupo.insert(g.nome, painel);
    }
    layout->addStretch(1);
}

void TfMenu::montaStatus()
{
    barraStatus = new QStatusBar(this);
    barraStatus->setObjectName(QStringLiteral("barraStatus"));
    barraStatus->setSizeGripEnabled(false);
    barraStatus->setStyleSheet(QStringLiteral("QLabel { font-family: Tahoma; font-weight: bold; }"));
    // A status panel with width 0 gets stretch 1 and takes the remaining space; only the
    // establishment panel does.
    auto painel = [this](const char *nome, int largura, const QString &texto, bool centro) {
        auto *rotulo = new QLabel(texto, barraStatus);
        rotulo->setObjectName(QString::fromLatin1(nome));
        if (largura > 0)
            rotulo->setMinimumWidth(largura);
        rotulo->setAlignment(centro ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        rotulo->setFrameShape(QFrame::StyledPanel);
        barraStatus->addWidget(rotulo, largura > 0 ? 0 : 1);
        return rotulo;
    };
    pnlConexao = painel("pnlConexao", 70, QStringLiteral("Iniciando..."), true);
    pnlVersao = painel("pnlVersao", 30, VersaoSistema, true);
    pnlUsuarioTitulo = painel("pnlUsuarioTitulo", 50, QStringLiteral("Usuário"), true);
    pnlUsuario = painel("pnlUsuario", 300, QStringLiteral("Não Logado"), false);
    pnlTipo = painel("pnlTipo", 101, QString(), true);
    pnlEstabelecimento = painel("pnlEstabelecimento", 0, QString(), false);
    // `defineConexao` sets the colour from the current state, and the text is then put back to
    // "Iniciando..." until the monitor reports.
    defineConexao(Sistema.Online);
    pnlConexao->setText(QStringLiteral("Iniciando..."));
    setStatusBar(barraStatus);
}

void TfMenu::montaPaineis(QWidget *area)
{
    // Web panel: a title bar with history buttons over the page view.
    pnlBrowser = new QFrame(area);
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    auto *browserLayout = new QVBoxLayout(pnlBrowser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    auto *barra = new QFrame(pnlBrowser);
    barra->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 silver, stop:1 white);"));
    auto *barraLayout = new QHBoxLayout(barra);
    lblTitulo = new QLabel(barra);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *voltar = new QPushButton(QStringLiteral("Voltar"), barra);
    voltar->setObjectName(QStringLiteral("btnVoltar"));
    auto *avancar = new QPushButton(QStringLiteral("Avançar"), barra);
    avancar->setObjectName(QStringLiteral("btnAvancar"));
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), barra);
    fechar->setObjectName(QStringLiteral("btnFecharBrowser"));
    barraLayout->addWidget(voltar);
    barraLayout->addWidget(avancar);
    barraLayout->addWidget(lblTitulo, 1);
    barraLayout->addWidget(fechar);
    wbMenu = new QTextBrowser(pnlBrowser);
    wbMenu->setObjectName(QStringLiteral("wbMenu"));
    // The view follows no link itself; `anchorClicked` sends each link to the desktop.
    wbMenu->setOpenExternalLinks(false);
    wbMenu->setOpenLinks(false);
    connect(wbMenu, &QTextBrowser::anchorClicked, this,
            guarded([](const QUrl &url) { Dialogs::instance().openExternallyOrTell(url.toString()); }));
    connect(voltar, &QPushButton::clicked, wbMenu, &QTextBrowser::backward);
    connect(avancar, &QPushButton::clicked, wbMenu, &QTextBrowser::forward);
    connect(wbMenu, &QTextBrowser::backwardAvailable, voltar, &QPushButton::setEnabled);
    connect(wbMenu, &QTextBrowser::forwardAvailable, avancar, &QPushButton::setEnabled);
    voltar->setEnabled(false);
    avancar->setEnabled(false);
    connect(fechar, &QPushButton::clicked, this, [this] { OcultarPainelNavegador(); });
    browserLayout->addWidget(barra);
    browserLayout->addWidget(wbMenu, 1);
    // When the browser support offers a web view, it replaces the text view in the panel.
    if (const Navegador &navegador = Navegador::instancia(); navegador.criaVisao) {
        // The panel shows the pages itself in a web view; the text view stays as the fallback.
        m_visaoWeb = navegador.criaVisao(pnlBrowser);
        m_visaoWeb->setObjectName(QStringLiteral("wbMenuWeb"));
        wbMenu->hide();
        browserLayout->addWidget(m_visaoWeb, 1);
        // The four history connections of the text view are dropped, and the buttons are wired to
        // the web view's `back` and `forward` slots by name.
        disconnect(voltar, nullptr, wbMenu, nullptr);
        disconnect(avancar, nullptr, wbMenu, nullptr);
        disconnect(wbMenu, nullptr, voltar, nullptr);
        disconnect(wbMenu, nullptr, avancar, nullptr);
        connect(voltar, &QPushButton::clicked, m_visaoWeb, [v = m_visaoWeb] { QMetaObject::invokeMethod(v, "back"); });
        connect(avancar, &QPushButton::clicked, m_visaoWeb,
                [v = m_visaoWeb] { QMetaObject::invokeMethod(v, "forward"); });
        // The web view reports no history availability here, so both buttons stay enabled.
        voltar->setEnabled(true);
        avancar->setEnabled(true);
    }

    // Waiting panel, centred over the work area while a long operation runs.
    pnlInicializando = new QFrame(this);
    pnlInicializando->setObjectName(QStringLiteral("pnlInicializando"));
    pnlInicializando->setFrameShape(QFrame::Box);
    pnlInicializando->setStyleSheet(QStringLiteral("#pnlInicializando { background: white; }"));
    pnlInicializando->setFixedSize(420, 90);
    auto *aguardeLayout = new QVBoxLayout(pnlInicializando);
    lblAguarde = new QLabel(QStringLiteral("Aguarde..."), pnlInicializando);
    lblAguarde->setObjectName(QStringLiteral("lblAguarde"));
    lblAguarde->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblMensagem = new QLabel(pnlInicializando);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    progressBD = new QProgressBar(pnlInicializando);
    progressBD->setObjectName(QStringLiteral("progressBD"));
    aguardeLayout->addWidget(lblAguarde);
    aguardeLayout->addWidget(lblMensagem);
    aguardeLayout->addWidget(progressBD);
    pnlInicializando->hide();

    // Pop-up alert, bottom right.
    popAlert = new QFrame(this);
    popAlert->setObjectName(QStringLiteral("popAlert"));
    popAlert->setFrameShape(QFrame::Box);
    popAlert->setStyleSheet(QStringLiteral("#popAlert { background: rgb(255,255,225); }"));
    popAlert->setFixedSize(320, 110);
    auto *alertaLayout = new QVBoxLayout(popAlert);
    popAlertTitle = new QLabel(QStringLiteral("Mensagem"), popAlert);
    popAlertTitle->setObjectName(QStringLiteral("popAlertTitle"));
    popAlertTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    popAlertMessage = new QLabel(popAlert);
    popAlertMessage->setObjectName(QStringLiteral("popAlertMessage"));
    popAlertMessage->setWordWrap(true);
    popAlertMessage->setStyleSheet(QStringLiteral("color: navy;"));
    auto *fecharAlerta = new QPushButton(QStringLiteral("Fechar"), popAlert);
    fecharAlerta->setObjectName(QStringLiteral("btnFecharAlerta"));
    connect(fecharAlerta, &QPushButton::clicked, popAlert, &QWidget::hide);
    alertaLayout->addWidget(popAlertTitle);
    alertaLayout->addWidget(popAlertMessage, 1);
    alertaLayout->addWidget(fecharAlerta, 0, Qt::AlignRight);
    popAlert->hide();
}

// ---- Side bar -----------------------------------------------------------------------------------

QWidget *TfMenu::componenteMenu(const QString &nome) const
{
    return m_componentes.value(nome.toLower());
}

void TfMenu::abreGrupo(const QString &nome)
{
    // Only the panel with the given name is shown; an unknown name hides every panel.
    for (auto it = m_paineisGrupo.cbegin(); it != m_paineisGrupo.cend(); ++it)
        it.value()->setVisible(it.key() == nome);
}

void TfMenu::aplicaModoMenu()
{
    m_modo.suporte = Sistema.ModoAdministrador;
    // Before a login, with no user name, everything is permitted; after it, `ComandoPermitido`
    // decides.
    auto permitido = [](const QString &nome) { return Usuario.NomPessoa.isEmpty() || ComandoPermitido(nome); };
    for (const MenuLateral::Grupo &g : MenuLateral::grupos()) {
        if (QWidget *w = componenteMenu(g.nome)) {
            w->setVisible(MenuLateral::visivel(g.visibilidade, m_modo));
            // A group header is enabled when it is permitted and, if it is a command, has an
            // action.
            w->setEnabled(permitido(g.nome) && (!g.ehComando || m_acoes.contains(g.nome)));
        }
        for (const MenuLateral::Comando &c : g.botoes) {
            QWidget *w = componenteMenu(c.nome);
            if (!w)
                continue;
            w->setVisible(MenuLateral::visivel(c.visibilidade, m_modo));
            // A button also needs its own `habilitado` flag and an action, unless it is marked
            // `semAcao`.
            w->setEnabled(c.habilitado && permitido(c.nome) && (c.semAcao || m_acoes.contains(c.nome)));
        }
    }
}

void TfMenu::executaComando(const QString &nome)
{
    // The command stops, in this order, on an unknown name, a `semAcao` entry or a denied
    // permission, then on a failed guard; a command without an action does nothing.
    const MenuLateral::Comando *comando = MenuLateral::comando(nome);
    if (!comando || comando->semAcao || !VerificaComandoPermitido(nome))
        return;
    if (!MenuLateral::verificaGuardas(*comando, *this))
        return;
    if (const auto acao = m_acoes.value(nome))
        acao();
}

// ---- Start-up -----------------------------------------------------------------------------------

void TfMenu::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The panels are placed on every show, but the start-up runs only on the first one.
    posicionaPaineis();
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfMenu::FormShow()
{
    const Desfecho d = m_sequencia.exibicao();
    if (Inicializacao::encerra(d)) {
        // The end is run from the event loop after the show event returns, not from inside it.
        QTimer::singleShot(0, this, [this, d] { encerraPrograma(d); });
        return;
    }
    timerLogin->start();
}

void TfMenu::timerLoginTimer()
{
    timerLogin->stop();
    resize(width() + 1, height());
    // If the login step throws, `d` stays `ErroInesperado` and goes through
    // `Inicializacao::encerra` like any other outcome.
    Desfecho d = Desfecho::ErroInesperado;
    try {
        d = m_sequencia.timerLogin();
    } catch (...) {
        ExceptionHandler::handle(std::current_exception());
    }
    if (Inicializacao::encerra(d)) {
        encerraPrograma(d);
        return;
    }
    // The menu is enabled only after a login step that does not end the program.
    m_logado = true;
    aplicaModoMenu();
    m_desfecho = d;
    emit inicializacaoConcluida(d);
}

void TfMenu::encerraPrograma(Desfecho desfecho)
{
    // Timers, the monitor and the background check stop before the database closes. `close` is
    // accepted by `closeEvent` because `m_encerrando` is set, and the exit code is 0 for every
    // outcome.
    m_desfecho = desfecho;
    m_encerrando = true;
    timerLogin->stop();
    timerStatusTransmissao->stop();
    m_conectividade->encerra();
    m_verificacao->para();
    m_sequencia.fechaBanco();
    m_sequencia.registraFimLimpo();
    emit inicializacaoConcluida(desfecho);
    close();
    QCoreApplication::exit(0);
}

void TfMenu::habilitaMenu(bool habilitar)
{
    // Enabled and visible always change together.
    mxMenuLateral->setEnabled(habilitar);
    mxMenuLateral->setVisible(habilitar);
    if (habilitar)
        aplicaModoMenu();
}

void TfMenu::mostraTermoUso()
{
    // `QPointer` is null if the dialog was destroyed during `exec`, and then no `deleteLater` is
    // called.
    QPointer<TfTermo_Uso> termo = new TfTermo_Uso(this);
    termo->exec();
    if (termo)
        termo->deleteLater();
}

bool TfMenu::restauraCopiaSeguranca(const QString &arquivo)
{
    // Without a callback, the restore answers false.
    return restaurarCopiaSeguranca && restaurarCopiaSeguranca(arquivo);
}

Inicializacao::Reparo TfMenu::reparaBancoDados(const QString &arquivo, const QString &motivo)
{
    if (repararBancoDados)
        return repararBancoDados();
    // Without the repair the file stays as it is, under its own name, for the support.
    MostraErro(QStringLiteral("Não foi possível fazer a manutenção da base de dados.\n\rArquivo: ") + arquivo
               + QStringLiteral("\n\rMotivo: ") + motivo);
    return Inicializacao::Reparo::NaoReparado;
}

void TfMenu::verificaBancoEmSegundoPlano(const QString &caminho) { m_verificacao->inicia(caminho); }

void TfMenu::bancoVerificado(const QString &problema)
{
    if (problema.isEmpty())
        m_sequencia.marcaBancoVerificado();
    // A clean result marks the database as verified and stops there. A problem found while the
    // program is ending is dropped without marking the database.
    if (problema.isEmpty() || m_encerrando)
        return;
    m_sequencia.marcaBancoSuspeito();
    // SQLite's first findings are enough to tell the support what is wrong.
    const QString resumo = problema.split(u'\n').mid(0, 4).join(u'\n');
    // With child windows open, the problem is only reported; otherwise the user is asked whether
    // to repair now.
    if (haJanelasAbertas()) {
        MostraErro(Inicializacao::MsgBancoComProblemasJanelas.arg(resumo));
        return;
    }
    if (Confirma(Inicializacao::MsgBancoComProblemas.arg(resumo)))
        ComandoRepararBancoDados();
}

QString TfMenu::verificaBancoDados(Database &db)
{
    mostraAguarde(QStringLiteral("Verificando a integridade do banco de dados..."));
    const QString problema = db.quickCheck();
    escondeAguarde();
    return problema;
}

AtualizacaoBanco::Resultado TfMenu::atualizaBancoDados(Database &db, AtualizacaoBanco::Alcance alcance)
{
    AtualizacaoBanco::Resultado resultado;
    // The waiting panel is hidden on both paths, and the exception is re-thrown.
    try {
        resultado = AtualizacaoBanco::executa(db, progresso(), alcance);
    } catch (...) {
        escondeAguarde();
        throw;
    }
    escondeAguarde();
    return resultado;
}

bool TfMenu::AbrirConexao()
{
    // An open database is reused.
    if (m_sequencia.banco())
        return true;
    std::unique_ptr<Database> banco;
    const auto abertura = AtualizacaoBanco::abreBanco(Paths::join(Sistema.PastaSistema, Sistema.ArquivoBanco), banco,
                                                      restaurarCopiaLocal);
    // `Encerrar` ends the program, and the method still returns false. Any other result that is
    // not `Aberto` returns false without ending.
    if (abertura == AtualizacaoBanco::Abertura::Encerrar)
        encerraPrograma(Desfecho::BancoNaoReconhecido);
    if (abertura != AtualizacaoBanco::Abertura::Aberto)
        return false;
    // The sequence takes ownership of the database.
    m_sequencia.adotaBanco(std::move(banco));
    return true;
}

void TfMenu::AtualizarBancoDados()
{
    if (!AbrirConexao())
        return;
    const AtualizacaoBanco::Resultado r = atualizaBancoDados(*m_sequencia.banco(), AtualizacaoBanco::Alcance::Completo);
    // Damage the upgrade met is said and offers the repair, as the check after the login does.
    if (r.danificado && !r.falhas.isEmpty())
        bancoVerificado(r.falhas.last().erro);
}

void TfMenu::iniciaConectividade() { m_conectividade->inicia(); }

void TfMenu::suspendeConectividade(bool suspender) { m_conectividade->suspende(suspender); }

void TfMenu::cadastraEstabelecimento() { TfCad_Modelo::AbreNaPartida<TfCad_Estabelecimento>(this); }

void TfMenu::cadastraResponsavelTecnico() { TfCad_Modelo::AbreNaPartida<TfCad_Responsavel_Tecnico>(this); }

void TfMenu::cadastraOperador() { TfCad_Modelo::AbreNaPartida<TfCad_Operador>(this); }

void TfMenu::mostraLogin()
{
    // After a login that resets the permissions, the access permission command opens at once.
    if (ExecutaLogin(this) && AvisaPermissoesRedefinidas())
        executaComando(BotaoPermissaoAcesso);
}

void TfMenu::defineTitulos(const QString &tituloAplicacao, const QString &sufixoCaption)
{
    // The application's title is what the desktop shows for the minimised program (the task bar's
    // text); the display name stays "QUIVAREL" so the platform does not append it to every caption.
    qApp->setProperty("tituloAplicacao", tituloAplicacao);
    setWindowIconText(tituloAplicacao);
    setWindowTitle(windowTitle() + sufixoCaption);
}

void TfMenu::aplicaPermissoesOperador()
{
    // Denied headers show their caption in silver; what is denied is disabled by aplicaModoMenu.
    const PermissoesNegadas negadas = AplicarPermissoesUsuario(MenuLateral::paraPermissoes());
    // The silver rule is appended to the existing style, so each call adds it once more.
    for (const QString &nome : negadas.grupos)
        if (QWidget *w = componenteMenu(nome))
            w->setStyleSheet(w->styleSheet() + QStringLiteral(" QPushButton { color: silver; }"));
    // A denied button carries the "denied" mark beside its caption.
    for (const QString &nome : negadas.botoes)
        if (auto *botao = qobject_cast<QToolButton *>(componenteMenu(nome))) {
            botao->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
            botao->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
    m_modo.operador = true;
    aplicaModoMenu();
}

void TfMenu::importaListaProdutos() { TfImportacao_produto::Importa(this); }

void TfMenu::abreInventario()
{
    OcultarPainelNavegador();
    // The inventory group's panel is opened before its command runs.
    abreGrupo(QStringLiteral("gpInventario"));
    btnCadInventarioClick();
}

void TfMenu::btnCadInventarioClick()
{
    executaComando(QStringLiteral("btnCadInventario"));
}

void TfMenu::mostraImportarMovimentacao(bool visivel)
{
    m_modo.cnpjImportacao = visivel;
    aplicaModoMenu();
}

void TfMenu::armaTimerStatusTransmissao() { timerStatusTransmissao->start(); }

void TfMenu::timerStatusTransmissaoTimer()
{
    timerStatusTransmissao->stop();
    // Distributors skip the check. When online, the automatic transmission check runs and its
    // exceptions are swallowed. The menu mode is updated either way.
    if (Estabelecimento.SitDistribuidor)
        return;
    if (Sistema.Online) {
        try {
            Ferramentas::VerificarTransmissaoAutomatica(verificarTransmissaoAutomatica);
        } catch (...) {
        }
    }
    mostraVerificarStatusTransmissao();
}

void TfMenu::timerTelaInventarioTimer()
{
    timerTelaInventario->stop();
    // The side bar is enabled again before the inventory command runs.
    mxMenuLateral->setEnabled(true);
    btnCadInventarioClick();
}

void TfMenu::AtualizarStatusEstabelecimento()
{
    CarregaDadosEstabelecimento();
    pnlVersao->setText(VersaoSistema);
    pnlUsuario->setText(Usuario.NomPessoa.isEmpty() ? QStringLiteral("Não Logado") : Usuario.NomPessoa);
    // Example: a formatted CNPJ, a space, the fantasy name and then "/" with the abbreviation,
    // when there is one.
    QString estabelecimento = FormataCPFCNPJ(Estabelecimento.NumCpfCnpj) + u' ' + Estabelecimento.NomFantasia;
    if (!Estabelecimento.NomSigla.isEmpty())
        estabelecimento += u'/' + Estabelecimento.NomSigla;
    pnlEstabelecimento->setText(estabelecimento);
    pnlTipo->setText(Estabelecimento.SitDistribuidor ? QStringLiteral("Distribuidor")
                                                     : QStringLiteral("Estabelecimento"));
    // Distributor mode changes the menu first, then the distributor's product list is merged.
    m_modo.distribuidor = Estabelecimento.SitDistribuidor;
    aplicaModoMenu();
    if (Estabelecimento.SitDistribuidor)
        AtualizaProdutosDistribuidor();
}

void TfMenu::AtualizaProdutosDistribuidor()
{
    Database *db = Database::current();
    if (!db)
        return;
    const ListaProdutos::ResultadoMerge r =
        ListaProdutos::AtualizaProdutosDistribuidor(*db, ListaProdutos::listaDistribuidor(), Clock::now());
    // Products whose DCB is missing are listed to the user in one message.
    if (!r.dcbAusentes.isEmpty())
        Informa(ListaProdutos::MensagemDcbAusentes(r.dcbAusentes));
}

// ---- Connectivity -------------------------------------------------------------------------------

void TfMenu::defineConexao(bool conectado)
{
    Sistema.Online = conectado;
    pnlConexao->setText(conectado ? QStringLiteral("On-line") : QStringLiteral("Off-line"));
    // Green needs both a connection and the remote services; the text follows only `conectado`.
    const bool verde = Sistema.Online && !Sistema.ServicosRemotosIndisponiveis;
    pnlConexao->setStyleSheet(verde ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

void TfMenu::TarefasAposConexao()
{
    // No task runs before a login or while the program ends.
    if (Usuario.NomPessoa.isEmpty() || m_encerrando)
        return;
    // An update being installed ends the program at once.
    if (m_tarefas.executa(*this) == Desfecho::AtualizacaoInstalando) {
        m_fechando = true;
        encerraPrograma(Desfecho::AtualizacaoInstalando);
    }
}

bool TfMenu::verificaVersao()
{
    TfVerificar_Versao verificacao(this);
    verificacao.Verificar();
    // The backup error is shown but does not stop the update. The return also reflects a
    // `m_fechando` set earlier.
    if (verificacao.instalando()) {
        // The update replaces the program: the books are copied first, without the remote question.
        try {
            FazerCopiaSeguranca(false);
        } catch (const Error &e) {
            MostraErro(e.message());
        }
        m_fechando = true;
    }
    return m_fechando;
}

void TfMenu::mostraEnquete(const QString &endereco)
{
    // Without a browser window, the survey address opens on the desktop.
    if (const Navegador &navegador = Navegador::instancia(); navegador.janela)
        navegador.janela(this, endereco, QString(), true);
    else
        Dialogs::instance().openExternallyOrTell(endereco);
}

void TfMenu::mostraNovidades() { TfDica::Mostrar(this); }

bool TfMenu::haJanelasAbertas() { return !mdiArea->subWindowList().isEmpty(); }

void TfMenu::abreInformesTecnicos()
{
    if (const auto acao = m_acoes.value(QStringLiteral("btnAnvisaInformeTecnico")))
        acao();
}

void TfMenu::mostraVerificarStatusTransmissao()
{
    m_modo.aposConexao = true;
    aplicaModoMenu();
}

void TfMenu::executaSqlRemoto() { ExecutaSqlRemoto(Estabelecimento.NumCpfCnpj); }

// ---- Guards -------------------------------------------------------------------------------------

bool TfMenu::responsavelTecnico() { return Usuario.CodCategoriaPessoa == QStringLiteral("RET"); }

bool TfMenu::inventarioConfirmado() { return VerificaInventarioInicial(); }

bool TfMenu::dataInventarioDefinida() { return Estabelecimento.DatInventario.isValid(); }

bool TfMenu::distribuidor() { return Estabelecimento.SitDistribuidor; }

bool TfMenu::online() { return Sistema.Online; }

void TfMenu::informa(const QString &texto) { Informa(texto, QStringLiteral("Informação")); }

bool TfMenu::confirma(const QString &texto) { return Confirma(texto); }

// ---- Child windows and panels -------------------------------------------------------------------

bool TfMenu::AtivarJanela(const QString &nome)
{
    const QString procurado = normalizaNomeJanela(nome);
    for (QMdiSubWindow *sub : mdiArea->subWindowList()) {
        QWidget *janela = sub->widget();
        // Names are compared normalized on both sides, so the caller may give either spelling.
        if (janela && normalizaNomeJanela(janela->objectName()) == procurado) {
            mdiArea->setActiveSubWindow(sub);
            sub->raise();
            OcultarPainelNavegador();
            return true;
        }
    }
    return false;
}

QMdiSubWindow *TfMenu::abreFilha(QWidget *janela)
{
    // Both the window and its MDI frame are deleted on close, so each opening creates a new
    // instance.
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = mdiArea->addSubWindow(janela);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    return sub;
}

void TfMenu::OcultarPainelNavegador()
{
    pnlBrowser->setVisible(false);
    // A zero maximum height also gives the panel's space back to the MDI area.
    pnlBrowser->setMaximumHeight(0);
}

void TfMenu::AbrirPaginaWeb(const QString &endereco, const QString &titulo, const QString &falha)
{
    Q_UNUSED(falha)
    // Off line there is no page to show: the command ends without a word. ANVISA's pages and the
    // manual are not the maker's services: they open whether or not the maker answers.
    if (!Sistema.Online)
        return;
    // If the panel already shows an address starting with the one asked for, nothing is done.
    if (pnlBrowser->isVisible() && wbMenu->property("endereco").toString().startsWith(endereco))
        return;
    // A non-empty refusal from the browser support is told to the user instead of opening.
    if (const QString &recusa = Navegador::instancia().recusa; !recusa.isEmpty()) {
        Informa(recusa);
        return;
    }
    OcultarPainelNavegador();
    lblTitulo->setText(titulo);
    wbMenu->setProperty("endereco", endereco);
    if (m_visaoWeb) {
        wbMenu->hide(); // it may have shown a server's page as text
        m_visaoWeb->show();
        Navegador::instancia().navega(m_visaoWeb, endereco);
        pnlBrowser->setMaximumHeight(QWIDGETSIZE_MAX);
        pnlBrowser->setVisible(true);
        return;
    }
    // Without a web view the pages are shown by the desktop's browser; the panel keeps the title
    // and the address.
    wbMenu->setHtml(QStringLiteral("<p><b>%1</b></p><p><a href=\"%2\">%2</a></p>")
                        .arg(titulo.toHtmlEscaped(), endereco.toHtmlEscaped()));
    pnlBrowser->setMaximumHeight(QWIDGETSIZE_MAX);
    pnlBrowser->setVisible(true);
    Dialogs::instance().openExternallyOrTell(endereco);
}

void TfMenu::mostraAguarde(const QString &mensagem, int total)
{
    lblMensagem->setText(mensagem);
    progressBD->setVisible(total > 0);
    // A `total` of 0 hides the bar, and the range becomes 0 to 1 so it is never empty.
    progressBD->setRange(0, qMax(total, 1));
    progressBD->setValue(0);
    posicionaPaineis();
    pnlInicializando->show();
    pnlInicializando->raise();
    pnlInicializando->repaint();
    // User input is kept out while the events are processed, so the panel paints without clicks
    // reaching the windows below.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfMenu::escondeAguarde() { pnlInicializando->hide(); }

void TfMenu::AvancarProgresso()
{
    // The bar never goes past its maximum.
    progressBD->setValue(qMin(progressBD->value() + 1, progressBD->maximum()));
    pnlInicializando->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ProgressCallback TfMenu::progresso()
{
    return [this](const QString &mensagem, int posicao, int total) {
        // The panel is shown again only when it is hidden or the message or total changes.
        // Example: first call ("X", 0, 200) sets the range to 0–200, and later calls ("X", 50,
        // 200) only move the value.
        if (!pnlInicializando->isVisible() || lblMensagem->text() != mensagem
            || progressBD->maximum() != qMax(total, 1))
            mostraAguarde(mensagem, total);
        if (total > 0)
            progressBD->setValue(qBound(0, posicao, total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

ProgressCallback TfMenu::progressoRecalculo()
{
    // `anterior` is the message at creation; an empty message restores it and hides the panel.
    const QString anterior = lblMensagem->text();
    return [this, anterior](const QString &mensagem, int posicao, int total) {
        if (mensagem.isEmpty()) {
            lblMensagem->setText(anterior);
            lblAguarde->setText(QStringLiteral("Aguarde..."));
            escondeAguarde();
            return;
        }
        // This message opens a fresh panel with a one-step bar.
        if (mensagem == MsgRecalculandoEstoque) {
            mostraAguarde(mensagem, 1);
            return;
        }
        // The other messages go to the title label, and `lblMensagem` keeps the recalculation
        // message.
        lblAguarde->setText(mensagem);
        progressBD->setRange(0, qMax(total, 1));
        progressBD->setValue(qBound(0, posicao, qMax(total, 1)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

void TfMenu::mostraAlerta(const QString &mensagem, const QString &titulo, const QColor &cor)
{
    // An invalid colour falls back to navy.
    popAlertMessage->setStyleSheet(QStringLiteral("color: %1;").arg(cor.isValid() ? cor.name() : QStringLiteral("navy")));
    popAlertTitle->setText(titulo);
    popAlertMessage->setText(mensagem);
    posicionaPaineis();
    popAlert->show();
    popAlert->raise();
}

void TfMenu::posicionaPaineis()
{
    // Nothing is placed until `montaPaineis` has created the panels.
    if (!pnlInicializando)
        return;
    const QRect area = centralWidget() ? centralWidget()->geometry() : rect();
    // The waiting panel is centred on the central widget, and the alert sits 8 pixels in from its
    // bottom-right corner.
    pnlInicializando->move(area.center() - QPoint(pnlInicializando->width() / 2, pnlInicializando->height() / 2));
    popAlert->move(area.right() - popAlert->width() - 8, area.bottom() - popAlert->height() - 8);
}

bool TfMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        // Grids and lists move their current row; elsewhere the wheel scrolls as usual.
        QWidget *foco = QApplication::focusWidget();
        // Only a wheel in the same window as a focused list or grid is turned into keys. Scrolling
        // up sends Up, and scrolling down sends Down.
        if (qobject_cast<QAbstractItemView *>(foco) && foco->window() == static_cast<QWidget *>(watched)->window()) {
            const int tecla = static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
            QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier);
            QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier);
            QCoreApplication::sendEvent(foco, &pressiona);
            QCoreApplication::sendEvent(foco, &solta);
            // The wheel event is consumed, so the list does not also scroll.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfMenu::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    posicionaPaineis();
}

// ---- Tools --------------------------------------------------------------------------------------

void TfMenu::recalcularEstoque()
{
    // The whole window stays disabled during the recalculation and is enabled again on both paths
    // before any error is re-thrown.
    setEnabled(false);
    try {
        RecalculaEstoque(0, progressoRecalculo());
        Configuracao::gravaEstoqueRecalculado();
        escondeAguarde();
        setEnabled(true);
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                    QStringLiteral("Fim da atualização do estoque"));
    } catch (...) {
        escondeAguarde();
        setEnabled(true);
        throw;
    }
}

void TfMenu::apagarInventario()
{
    Database *db = Database::current();
    if (!db)
        return;
    try {
        // The tool receives the stock recalculation as a callback, with the same progress display.
        Ferramentas::ApagarInventario(*db, [this] { RecalculaEstoque(0, progressoRecalculo()); });
    } catch (...) {
        escondeAguarde();
        throw;
    }
    escondeAguarde();
    Informa(QStringLiteral("Inventário foi apagado!"), QStringLiteral("Informação"));
}

void TfMenu::apagarMovimentacoes()
{
    QPointer<TfLimpar_movimentacao> janela = new TfLimpar_movimentacao(this);
    janela->exec();
    // `janela` is null if the dialog was already destroyed, and deleting null does nothing.
    delete janela.data();
    // Without an open database, the stock is not recalculated.
    if (!Database::current())
        return;
    try {
        RecalculaEstoque(0, progressoRecalculo());
    } catch (...) {
        escondeAguarde();
        throw;
    }
    escondeAguarde();
}

void TfMenu::criarAtalho()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString nome = Ferramentas::CriaAtalhoDesktop(desktop, QCoreApplication::applicationFilePath(),
                                                        Sistema.NomeExe, Estabelecimento.NomSigla);
    Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                QStringLiteral("Atalho ") + nome
                                    + QStringLiteral(" criado com SUCESSO na sua área de trabalho"));
}

// ---- Shutdown -----------------------------------------------------------------------------------

void TfMenu::closeEvent(QCloseEvent *event)
{
    // While ending, the close is accepted with no question, as `encerraPrograma` expects.
    if (m_encerrando) {
        event->accept();
        return;
    }
    try {
        // Open child windows block the close.
        if (!mdiArea->subWindowList().isEmpty()) {
            Informa(QStringLiteral("Para encerrar com segurança, feche todos os formulários!"),
                    QStringLiteral("Informação"));
            event->ignore();
            return;
        }
        timerStatusTransmissao->stop();
        // The status timer stops while the question is open and restarts when the answer is not 1.
        if (ExibeMensagem(QStringLiteral("Deseja Encerrar o QUIVAREL ?"), QStringLiteral("Encerrar o Programa"), 0,
                          120, QStringLiteral("Sim"), QStringLiteral("Não"))
            != 1) {
            timerStatusTransmissao->start();
            event->ignore();
            return;
        }
        m_verificacao->para();
        m_sequencia.fechaBanco();
        m_conectividade->encerra();
        m_fechando = true;
        m_encerrando = true;
        // A backup is made only when the data changed, a backup folder is set and the callback
        // exists.
        if (Sistema.DadosAlterados && !Sistema.PastaBkp.isEmpty() && fazerCopiaSeguranca)
            fazerCopiaSeguranca();
        m_sequencia.registraFimLimpo();
    } catch (...) {
        // An error during shutdown is reported, and the close is still accepted.
        ExceptionHandler::handle(std::current_exception());
    }
    event->accept();
}
