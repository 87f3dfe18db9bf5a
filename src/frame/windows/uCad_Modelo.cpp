/*
 * The base register window is a two-tab editor. The Edição tab holds editors bound to one record;
 * the Pesquisar tab holds a criteria panel over a result grid. qryEdicao reads one row by its key
 * through FieldBinder, qryPesquisa feeds the grid through a DatasetModel, and qryGeral runs
 * one-off queries such as counts. A descendant lays out its editors and criteria with linha,
 * campoTexto, lookup and criterio, then calls Abrir or AbreCom; FormShow then sizes the panels and
 * picks the starting tab. The Novo, Alterar, Gravar, Cancelar, Excluir and Pesquisar actions move
 * qryEdicao between browse, insert and edit, and AtualizaBotoes derives from that state and the
 * current tab which actions are enabled. A snapshot of the record's values, taken when editing
 * starts, lets Esc and closing ask before typed data is thrown away.
 */
#include "frame/windows/uCad_Modelo.h"
#include "frame/RastroSql.h"

#include "frame/CadastroModelo.h"
#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/TiposMovimento.h"
#include "frame/global.h"
#include "frame/windows/EditoresCadastro.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/settings/IniFile.h"
#include "platform/widgets/CentraNaTela.h"
#include "platform/widgets/CursorEspera.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LarguraColunas.h"
#include "platform/widgets/PintaLinhaGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CadastroModelo;

namespace {

// Runs `f` and ignores what it throws: the steps the window lets fail quietly (optional columns,
// focus, list refreshes).
template <typename F>
void semErro(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// The criteria panel's least height (its title band included).
constexpr int AlturaCriterios = 48;

// A register forced open over the main window (the first start's establishment, technical
// responsible and operator, before anything else is open) stands in the middle of the screen
// rather than beside a side bar that is not there yet.
bool forcadaSobreAPrincipal(const TfCad_Modelo &janela)
{
    // All four conditions must hold: the window is modal, it closes on save (set only through
    // AbreCom with `forcado`), the main window exists, and it is exactly the parent. A non-modal
    // MDI child, or a null main window, gives false.
    QWidget *principal = Tform_modelo::janelaPrincipal().janela;
    return janela.Modal && janela.FecharAoGravar && principal && janela.parentWidget() == principal;
}

// An invalid QDateTime becomes a null QDate, so the date checks below treat a missing
// establishment date as absent (`isValid()` false) rather than as some default day.
QDate dataDe(const QDateTime &dt) { return dt.isValid() ? dt.date() : QDate(); }

bool ehRotuloObrigatorio(const QLabel *rotulo)
{
    // A caption counts as required only with both marks MarcaObrigatorio sets: red WindowText in
    // its palette and a buddy. A red caption without a buddy is not checked.
    return rotulo->palette().color(QPalette::WindowText) == QColor(Qt::red) && rotulo->buddy();
}

} // namespace

TfCad_Modelo::TfCad_Modelo(QWidget *parent, const QString &objectName) : Tform_modelo(parent, objectName)
{
    // The window can be no smaller than 594 by 300.
    setMinimumSize(594, 300);

    // The button band sits right under the title band here.
    layoutPrincipal()->removeWidget(pnlBotoes);
    layoutPrincipal()->insertWidget(1, pnlBotoes);

    // Creates one action and its tool button, named "act"+nome and "btn"+nome, and inserts the
    // button at `posicao` in the button band. Positions 0 to 5 put Novo through Pesquisar ahead of
    // whatever the band already holds. The cast requires the band's layout to be a QHBoxLayout.
    auto acao = [this](QAction *&a, QToolButton *&b, const QString &nome, const QString &texto, const QString &dica,
                       int posicao) {
        a = new QAction(texto, this);
        a->setObjectName(QStringLiteral("act") + nome);
        a->setToolTip(dica);
        b = new QToolButton(pnlBotoes);
        b->setObjectName(QStringLiteral("btn") + nome);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(posicao, b);
    };
    // The tooltips name F9 to F12 and Esc, but these keys reach the actions through FormKeyUp, not
    // through shortcuts on the actions.
    acao(actNovo, btnNovo, QStringLiteral("Novo"), QStringLiteral("Novo"), QStringLiteral("Novo Lançamento (F9)"), 0);
    acao(actGravar, btnGravar, QStringLiteral("Gravar"), QStringLiteral("Gravar"),
         QStringLiteral("Salvar as Informações (F10)"), 1);
    acao(actCancelar, btnCancelar, QStringLiteral("Cancelar"), QStringLiteral("Cancelar"),
         QStringLiteral("Cancelar Edição (ESC)"), 2);
    acao(actAlterar, btnAlterar, QStringLiteral("Alterar"), QStringLiteral("Alterar"),
         QStringLiteral("Alterar as Informações (F11)"), 3);
    acao(actExcluir, btnExcluir, QStringLiteral("Excluir"), QStringLiteral("Excluir"),
         QStringLiteral("Excluir Registro Atual (DEL)"), 4);
    acao(actPesquisar, btnPesquisar, QStringLiteral("Pesquisar"), QStringLiteral("Pesquisar"),
         QStringLiteral("Listar dados (F12)"), 5);
    actSair->setToolTip(QStringLiteral("Fechar Esta Tela (ESC)"));

    // What Novo and Alterar leave in the record (the descendants' defaults included) is not typing.
    connect(actNovo, &QAction::triggered, this, guarded([this](bool) {
                actNovoExecute();
                guardaRegistroInicial();
            }));
    connect(actGravar, &QAction::triggered, this, guarded([this](bool) { actGravarExecute(); }));
    connect(actCancelar, &QAction::triggered, this, guarded([this](bool) { actCancelarExecute(); }));
    connect(actAlterar, &QAction::triggered, this, guarded([this](bool) {
                actAlterarExecute();
                guardaRegistroInicial();
            }));
    connect(actExcluir, &QAction::triggered, this, guarded([this](bool) { actExcluirExecute(); }));
    connect(actPesquisar, &QAction::triggered, this, guarded([this](bool) { actPesquisarExecute(); }));

    // pnlDados holds only the tab widget, with a 2 px margin around it.
    auto *dadosLayout = new QVBoxLayout(pnlDados);
    dadosLayout->setContentsMargins(2, 2, 2, 2);
    pgControl = new QTabWidget(pnlDados);
    pgControl->setObjectName(QStringLiteral("pgControl"));
    dadosLayout->addWidget(pgControl);

    // The edit tab gets no layout here: gradeEdicao creates its grid on first use. For that reason
    // sttExcluido, created before it, is placed by hand in event().
    abaEdicao = new QWidget;
    abaEdicao->setObjectName(QStringLiteral("abaEdicao"));
    sttExcluido = new QLabel(abaEdicao);
    sttExcluido->setObjectName(QStringLiteral("sttExcluido"));
    sttExcluido->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    sttExcluido->hide();
    pgControl->addTab(abaEdicao, QStringLiteral("Edição"));

    abaPesquisa = new QWidget;
    abaPesquisa->setObjectName(QStringLiteral("abaPesquisa"));
    auto *pesquisaLayout = new QVBoxLayout(abaPesquisa);
    pesquisaLayout->setContentsMargins(0, 0, 0, 0);
    pesquisaLayout->setSpacing(0);
    // This height is only the starting value; FormShow sets the real one once the descendant has
    // added its criteria.
    pnlPesquisa = new QFrame(abaPesquisa);
    pnlPesquisa->setObjectName(QStringLiteral("pnlPesquisa"));
    pnlPesquisa->setFixedHeight(AlturaCriterios);
    pnlPesquisa->setStyleSheet(QStringLiteral(
        "QFrame#pnlPesquisa { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d7d9e2, stop:1 #ffffff); }"));
    // The title label is not put in criteriosLayout. FormShow lays it over the panel's top 16 px,
    // the space the layout's top margin leaves free. Mouse transparency lets clicks pass through
    // it.
    auto *lblCriterios = new QLabel(QStringLiteral("Critérios de Pesquisa"), pnlPesquisa);
    lblCriterios->setObjectName(QStringLiteral("lblCriteriosPesquisa"));
    lblCriterios->setAlignment(Qt::AlignCenter);
    lblCriterios->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *criteriosLayout = new QHBoxLayout(pnlPesquisa);
    criteriosLayout->setContentsMargins(6, 16, 6, 4);
    gridePesquisa = new QTableView(abaPesquisa);
    gridePesquisa->setObjectName(QStringLiteral("gridePesquisa"));
    gridePesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridePesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridePesquisa->setSelectionMode(QAbstractItemView::SingleSelection);
    gridePesquisa->setToolTip(QStringLiteral("Duplo clique seleciona para edição"));
    // Users can resize the columns by hand; closeEvent saves the widths through
    // GravaLarguraColunas and FormShow reads them back.
    gridePesquisa->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridePesquisa->horizontalHeader()->setSectionsClickable(true);
    gridePesquisa->verticalHeader()->hide();
    // A grey base colour fills the grid background behind and between the rows.
    QPalette gp = gridePesquisa->palette();
    gp.setColor(QPalette::Base, QColor(192, 192, 192));
    gridePesquisa->setPalette(gp);
    PintaLinhaGrid::instala(gridePesquisa);
    pesquisaLayout->addWidget(pnlPesquisa);
    pesquisaLayout->addWidget(gridePesquisa, 1);
    pgControl->addTab(abaPesquisa, QStringLiteral("Pesquisar"));
    pgControl->setCurrentWidget(abaEdicao);

    // qryEdicao is the record being edited, qryPesquisa is the result list, and qryGeral is
    // scratch space for counts and one-off lookups that are closed right after use.
    qryEdicao = new Dataset(this);
    qryEdicao->setObjectName(QStringLiteral("qryEdicao"));
    qryPesquisa = new Dataset(this);
    qryPesquisa->setObjectName(QStringLiteral("qryPesquisa"));
    qryGeral = new Dataset(this);
    qryGeral->setObjectName(QStringLiteral("qryGeral"));
    // m_binder ties the edit tab's editors to qryEdicao's fields. Its commit() pushes text still
    // in an editor into the field; Gravar and the typing check rely on that.
    m_binder = new FieldBinder(qryEdicao, this);
    modeloPesquisa = new DatasetModel(qryPesquisa, this);
    // Every list shows NUM_CPF_CNPJ with its punctuation, as the documents are written.
    modeloPesquisa->formataTexto = [](const QString &campo, const QString &texto) {
        return campo.compare(QLatin1String("NUM_CPF_CNPJ"), Qt::CaseInsensitive) == 0 ? FormataCPFCNPJ(texto) : texto;
    };
    // The header icon shows how OrdemPesquisa treats a column: SentidoNaOrdem returning 1 shows an
    // up arrow, 2 a down arrow, and anything else no icon. gridePesquisaTitleClick changes
    // OrdemPesquisa.
    modeloPesquisa->iconeTitulo = [this](const QString &campo) {
        switch (SentidoNaOrdem(OrdemPesquisa, campo)) {
        case 1: return style()->standardIcon(QStyle::SP_ArrowUp);
        case 2: return style()->standardIcon(QStyle::SP_ArrowDown);
        default: return QIcon();
        }
    };
    gridePesquisa->setModel(modeloPesquisa);
    LarguraColunas::loteInteiro(gridePesquisa);

    // Transmitido is cleared on every read. Only RegistroTransmitido sets it again, and
    // actExcluirExecute reads it before a delete.
    qryEdicao->afterOpen = [this](Dataset &d) {
        FormatarCamposDataSet(d);
        Transmitido = false; // a record just read has not been checked yet
    };
    qryPesquisa->afterOpen = [](Dataset &d) { FormatarCamposDataSet(d); };
    // The dataset's hooks call the virtual-style handlers below, so descendants can override the
    // new-record defaults and the pre-post and post-post steps.
    qryEdicao->onNewRecord = [this](Dataset &d) { qryEdicaoNewRecord(d); };
    qryEdicao->beforePost = [this](Dataset &d) { qryEdicaoBeforePost(d); };
    qryEdicao->afterPost = [this](Dataset &d) { qryEdicaoAfterPost(d); };
    // Both signals take a new snapshot of the record and refresh the buttons. Entering edit or
    // insert stores the values that count as untouched. Returning to browse stores an empty list,
    // because valoresEmEdicao returns nothing outside editing.
    connect(qryEdicao, &Dataset::stateChanged, this, guarded([this] {
                guardaRegistroInicial();
                AtualizaBotoes();
            }));
    connect(qryEdicao, &Dataset::recordChanged, this, guarded([this] {
                guardaRegistroInicial();
                AtualizaBotoes();
            }));
    connect(pgControl, &QTabWidget::currentChanged, this, guarded([this](int) { pgControlChange(); }));
    connect(gridePesquisa, &QTableView::doubleClicked, this,
            guarded([this](const QModelIndex &) { gridePesquisaDblClick(); }));
    connect(gridePesquisa->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int coluna) { gridePesquisaTitleClick(coluna); }));
    // After each new search resets the model, the saved widths are applied again and the grid
    // selection is put back on the dataset's current row, so the grid and qryPesquisa point at the
    // same record.
    connect(modeloPesquisa, &QAbstractItemModel::modelReset, this, [this] {
        aplicaLargurasColunas();
        if (qryPesquisa->isOpen() && !qryPesquisa->isEmpty())
            gridePesquisa->selectRow(qryPesquisa->recNo());
    });
    // This is the opposite direction: moving in the grid moves qryPesquisa's cursor. The row
    // comparison skips the case where selectRow above has only echoed the dataset's own position.
    connect(gridePesquisa->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex &atual, const QModelIndex &) {
                if (atual.isValid() && qryPesquisa->isOpen() && atual.row() != qryPesquisa->recNo())
                    qryPesquisa->setRecNo(atual.row());
            }));

    Inicializando = true;
    // The program folder, where its files live (the executable's folder may not be writable).
    semErro([] {
        if (!Sistema.PastaSistema.isEmpty())
            QDir::setCurrent(Sistema.PastaSistema);
    });
}

TfCad_Modelo::~TfCad_Modelo() = default;

// Sets the two marks ehRotuloObrigatorio looks for. ValidaCamposObrigatorios scans only the direct
// children of the container it is given, so the label must be a child of that container, normally
// abaEdicao.
void TfCad_Modelo::MarcaObrigatorio(QLabel *rotulo, QWidget *campo)
{
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    rotulo->setPalette(p);
    rotulo->setBuddy(campo);
}

IniFile &TfCad_Modelo::configuracao()
{
    // The ini file is opened on first use. closeEvent resets m_ini, so any later call opens it
    // again.
    if (!m_ini)
        m_ini = std::make_unique<IniFile>(Configuracao::abre());
    return *m_ini;
}

// ---- Opening and showing --------------------------------------------------------------------------

void TfCad_Modelo::Abrir(const QString &titulo, const QString &tabela, const QString &campoChave,
                         const QString &listaPesquisa, bool modal, const QString &nomeControleFoco)
{
    Titulo = titulo;
    Tabela = tabela;
    CampoChave = campoChave;
    setTitulo(titulo);
    qryEdicao->close();
    if (!tabela.isEmpty()) {
        // The edit query reads one row by key. The parameter has the same name as the key column,
        // so setParam(CampoChave, …) in MostraRegistro, EditarRegistro and actNovoExecute fills
        // it. With table CLIENTE and key COD it reads "select * from CLIENTE where COD = :COD". An
        // empty table name leaves the previous SQL in place.
        qryEdicao->setSql(QStringLiteral("select * from %1 where %2 = :%2").arg(tabela, campoChave));
        qryEdicao->setUpdateTable(tabela, campoChave);
    }
    // If no child has that name, findChild returns null and the focus steps that test ControleFoco
    // are skipped.
    if (!nomeControleFoco.isEmpty())
        ControleFoco = findChild<QWidget *>(nomeControleFoco);
    // "-" is kept as it is, an empty list falls back to the table name, and any other value is
    // used as given. The result is passed to MontaSqlPesquisa as the list to search.
    ListaPesquisa = listaPesquisa == u"-" ? listaPesquisa : (!listaPesquisa.isEmpty() ? listaPesquisa : Tabela);
    Modal = modal;
    // exec() blocks until the window closes, so a caller of a modal Abrir continues only after the
    // register is gone. The return keeps a modal window out of the MDI area.
    if (modal) {
        exec();
        return;
    }
    // Inside the main window's MDI area the frame deletes itself and this window on close. With no
    // MDI area the window is simply shown.
    if (QMdiArea *area = janelaPrincipal().areaMdi) {
        QMdiSubWindow *frame = area->addSubWindow(this);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // Activated (opened from the side bar, picked among the open windows, the main window
        // coming back), the frame hands the focus to this window before giving it elsewhere.
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates antes, Qt::WindowStates agora) {
                    // This runs only on the change from inactive to active, not on every state
                    // change. It is skipped while closing, so the focus is not moved into widgets
                    // that are being torn down.
                    if ((agora & Qt::WindowActive) && !(antes & Qt::WindowActive) && !m_fechando)
                        recebeTeclado(window()->focusWidget());
                });
        frame->showMaximized();
    } else {
        show();
    }
}

void TfCad_Modelo::AbreCom(const AberturaCadastro &a, bool forcado)
{
    // A forced opening is modal and closes after a save. It opens a new record at once only if the
    // opening asks for that, and it may use its own title.
    NovoAoMostrar = forcado && a.novoQuandoForcado;
    FecharAoGravar = forcado;
    Abrir(forcado && !a.tituloForcado.isEmpty() ? a.tituloForcado : a.titulo, a.tabela, a.campoChave, a.lista, forcado,
          a.foco);
}

void TfCad_Modelo::FormShow()
{
    // m_mostrando stops pgControlChange from starting a second, non-silent search while FormShow
    // itself switches to the search tab and searches quietly. The scope guard clears it even if a
    // step throws.
    m_mostrando = true;
    const auto fim = qScopeGuard([this] { m_mostrando = false; });
    // What the descendant declared after construction is styled and sized now.
    FormatarControles(abaEdicao);
    FormatarControles(pnlPesquisa);
    // The rows keep their height; the tab's spare room goes below them, unless the register gave
    // it to a row of its own (a memo).
    if (m_grade) {
        bool esticada = false;
        for (int r = 0; r < m_linha && !esticada; ++r)
            esticada = m_grade->rowStretch(r) > 0;
        if (!esticada)
            m_grade->setRowStretch(m_linha, 1);
    }
    int criterios = 0;
    // Every criterio call adds a caption and a control as direct children, so fewer than two
    // children besides the title means there is no criterion, and the panel is collapsed to zero
    // height. One criterion already gives two children, so the panel is shown.
    for (QWidget *w : pnlPesquisa->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->objectName() != u"lblCriteriosPesquisa")
            ++criterios;
    if (criterios < 2) {
        pnlPesquisa->setFixedHeight(0);
    } else {
        // The panel is at least 48 px high, or taller if its criteria layout asks for more. The
        // title label is stretched to the full width (at least 400 px) along the top 16 px.
        pnlPesquisa->setFixedHeight(std::max(AlturaCriterios, pnlPesquisa->layout()->sizeHint().height()));
        if (auto *cab = pnlPesquisa->findChild<QLabel *>(QStringLiteral("lblCriteriosPesquisa")))
            cab->setGeometry(0, 0, std::max(pnlPesquisa->width(), 400), 16);
    }
    // Saved widths must be loaded into ColunasPesquisa before the columns are handed to the model,
    // because each model reset applies them from there.
    LeLarguraColunas();
    modeloPesquisa->setColunas(ColunasPesquisa);
    semErro([this] { AtualizaDatasTransmissao(); });

    // Only registers with an lblNomeEstabelecimento label need the establishment. If the view has
    // no row, the user is told, and Sair is deferred with a zero-delay timer so the window does
    // not close while FormShow is still running.
    if (auto *lblEstab = findChild<QLabel *>(QStringLiteral("lblNomeEstabelecimento"))) {
        ExecutaSQL(*qryGeral, QStringLiteral("SELECT * FROM VW_ESTABELECIMENTO"), true);
        if (qryGeral->isEmpty()) {
            Informa(MsgCadastrarEstabelecimento, CaptionInformacao);
            QTimer::singleShot(0, this, [this] { Sair(); });
        } else {
            lblEstab->setText(qryGeral->fieldByName(QStringLiteral("NOM_PESSOA")).toString());
        }
        qryGeral->close();
    }

    Tform_modelo::FormShow();
    // A forced register over the main window is centred after the base has shown it, because no
    // side bar is there yet to sit beside.
    if (forcadaSobreAPrincipal(*this))
        centraNaTela(*this);
    AtualizaBotoes();

    // The starting tab is chosen only when no record is loaded yet. An empty table opens the edit
    // tab. A non-modal window over a table with rows opens the search tab and searches quietly,
    // except for fcad_saida_venda or when the search tab is hidden. A modal window over rows
    // starts a new record at once.
    if (!qryEdicao->isOpen() && !Tabela.isEmpty()) {
        ExecutaSQL(*qryGeral, QStringLiteral("SELECT COUNT(*) FROM ") + Tabela, true);
        const qlonglong total =
            qryGeral->isEmpty() ? 0 : qryGeral->value(0, qryGeral->fieldNames().value(0)).toLongLong();
        qryGeral->close();
        if (total <= 0) {
            MudaAba(abaEdicao);
        } else if (!Modal) {
            if (objectName().toLower() != u"fcad_saida_venda"
                && pgControl->isTabVisible(pgControl->indexOf(abaPesquisa))) {
                MudaAba(abaPesquisa);
                semErro([this] { gridePesquisa->setFocus(); });
                actPesquisarExecute(true);
            }
        } else {
            actNovoExecute();
            // NovoAoMostrar is cleared because a record was just appended, so the final step does
            // not append a second one.
            NovoAoMostrar = false;
        }
    }
    // A non-modal window takes the main window's height less 40 px and keeps its own width.
    if (!Modal && janelaPrincipal().janela)
        resize(width(), janelaPrincipal().janela->height() - 40);
    if (NovoAoMostrar)
        actNovoExecute();
}

bool TfCad_Modelo::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        // Lookup lists are reloaded on every activation through FormActivate, so auxiliary tables
        // filled in another window show up when the user comes back.
        guarded([this] { FormActivate(); })();
        // The window coming back (a box over it closed, the program was switched back to) gives
        // the focus to the control it remembers: not to a disabled one, nor to the side bar.
        if (emUso())
            recebeTeclado(window()->focusWidget());
    }
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
        sttExcluido->move(std::max(0, abaEdicao->width() - sttExcluido->sizeHint().width() - 8), 4);
    const bool tratado = Tform_modelo::event(e);
    // Only a visible modal window grows to fit, and only after the base has handled the layout
    // request.
    if (e->type() == QEvent::LayoutRequest && Modal && isVisible())
        cabeInteira();
    return tratado;
}

// Shown on its own, the register grows to the height its fields need at its width (captions that
// wrap, such as the laboratory's hint, need more than the layout's minimum): a short screen had
// squeezed the last fields (the medicine's class choice) until they could not be read.
void TfCad_Modelo::cabeInteira()
{
    // Without a layout that reports height-for-width there is nothing to measure. The window only
    // ever grows, and is capped at the screen's available height less 40 px. For example, if the
    // fields need 700 px on a screen with 680 available, the window becomes 640 px high, but only
    // if it is shorter than that now.
    if (!layout() || !hasHeightForWidth())
        return;
    int altura = heightForWidth(width());
    if (screen())
        altura = std::min(altura, screen()->availableGeometry().height() - 40);
    if (altura > height()) {
        resize(width(), altura);
        if (forcadaSobreAPrincipal(*this))
            centraNaTela(*this);
    }
}

bool TfCad_Modelo::emUso() const
{
    // A hidden or closing window is never in use. In an MDI frame it is in use only while its
    // frame is the area's current subwindow; on its own, or modal, it is in use whenever it is
    // visible.
    if (!isVisible() || m_fechando)
        return false;
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return frame->mdiArea() && frame->mdiArea()->currentSubWindow() == frame;
    return true;
}

QWidget *TfCad_Modelo::controleDoTeclado()
{
    // A candidate must sit inside this window, be enabled and visible, and accept focus. The
    // window itself is excluded here and kept as the last resort.
    const auto aceita = [this](QWidget *w) {
        return w && w != this && isAncestorOf(w) && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
    };
    // The order is: the control the window last focused, then the grid on the search tab or
    // ControleFoco on the edit tab, then the window itself.
    if (QWidget *lembrado = focusWidget(); aceita(lembrado))
        return lembrado;
    if (pgControl->currentWidget() == abaPesquisa) {
        if (aceita(gridePesquisa))
            return gridePesquisa;
    } else if (aceita(ControleFoco)) {
        return ControleFoco;
    }
    // Nothing here takes keys now (the edit tab is disabled between records): the window itself,
    // where its keys (F9, F11, F12, Esc) are answered.
    return this;
}

void TfCad_Modelo::recebeTeclado(QWidget *destino)
{
    // The focus is left alone when the given widget is already a usable control of this window. A
    // null or foreign widget always sends the focus to controleDoTeclado's choice.
    if (destino && destino->isEnabled() && destino->isVisible() && (destino == this || isAncestorOf(destino)))
        return;
    controleDoTeclado()->setFocus(Qt::ActiveWindowFocusReason);
}

void TfCad_Modelo::FormActivate()
{
    // Only direct children of the edit tab that are lookups with a zero "tag" property are
    // reloaded; lookups with a non-zero tag are skipped. Each lookup that comes back empty is
    // listed with a number starting at 1 and its name without the first three characters, so
    // "cbxGrupo" appears as "1)Grupo".
    QStringList vazias;
    for (QWidget *w : abaEdicao->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!m_binder->isLookup(w) || w->property("tag").toInt() != 0)
            continue;
        semErro([&] {
            if (m_binder->reloadLookup(w) == 0)
                vazias << QString::number(vazias.size() + 1) + u')' + m_binder->lookupOf(w)->name.mid(3);
        });
    }
    // One empty table gets the singular message; more than one get a message that states their
    // count.
    if (vazias.size() == 1)
        Informa(QStringLiteral("É necessário cadastrar a tabela auxiliar utilizada neste formulário.\n\r")
                    + vazias.join(QString()),
                CaptionInformacao);
    else if (vazias.size() > 1)
        Informa(QStringLiteral("É necessário cadastrar as  ") + QString::number(vazias.size())
                    + QStringLiteral(" tabelas auxiliares utilizadas neste formulário.") + QStringLiteral("\n\r")
                    + vazias.join(QString()),
                CaptionInformacao);
}

// ---- Small operations -----------------------------------------------------------------------------

void TfCad_Modelo::ExecutaSQL(Dataset &query, const QString &sql, bool abrir, const QVariantList &valores)
{
    // The query is closed before its SQL is replaced, and named parameters are cleared so that
    // only the positional `valores` apply. Without `abrir`, the statement runs directly on the
    // database with the same values, and the query stays closed, keeping only the new SQL.
    query.close();
    query.setSql(sql);
    query.clearParams();
    query.setPositionalParams(valores);
    if (abrir)
        query.open();
    else
        query.database().exec(sql, valores);
}

void TfCad_Modelo::MudaAba(QWidget *aba)
{
    // Nothing happens when the tab is already current. Otherwise the change also fires
    // currentChanged, so pgControlChange runs alongside the explicit refresh.
    if (pgControl->currentWidget() == aba)
        return;
    pgControl->setCurrentWidget(aba);
    AtualizaBotoes();
}

void TfCad_Modelo::AtualizaBotoes()
{
    // Disabling the edit tab takes the focus from the editor that had it; the keys (F9 after a
    // save or a cancel) must still reach this window, without a click in it.
    QWidget *const focoAntes = QApplication::focusWidget();
    const bool focoAqui = focoAntes && (focoAntes == this || isAncestorOf(focoAntes));
    const auto mantemFoco = qScopeGuard([this, focoAqui] {
        if (focoAqui)
            recebeTeclado(QApplication::focusWidget());
    });
    const bool editando = qryEdicao->isEditing();
    // On the search tab only Novo and Pesquisar can be enabled, and only when no record is being
    // edited; every record action is off.
    if (pgControl->currentWidget() == abaPesquisa) {
        actNovo->setEnabled(!editando);
        for (QAction *a : {actAlterar, actExcluir, actGravar, actCancelar})
            a->setEnabled(false);
        // The list is searched again from here with the criteria typed above it.
        actPesquisar->setEnabled(!editando);
        if (gridePesquisa->isVisible())
            semErro([this] { gridePesquisa->setFocus(); });
    } else {
        // On the edit tab everything starts disabled, including the tab itself, and qryEdicao's
        // state turns things back on. Browse enables Novo, plus Alterar and Excluir when there is
        // a row. Edit enables Gravar, Cancelar and Excluir and unlocks the fields. Insert enables
        // Gravar and Cancelar and unlocks the fields. A closed dataset enables only Novo.
        for (QAction *a : {actNovo, actGravar, actCancelar, actAlterar, actExcluir, actPesquisar})
            a->setEnabled(false);
        abaEdicao->setEnabled(false);
        if (qryEdicao->isOpen()) {
            switch (qryEdicao->state()) {
            case Dataset::State::Browse:
                actNovo->setEnabled(true);
                actAlterar->setEnabled(!qryEdicao->isEmpty());
                actExcluir->setEnabled(!qryEdicao->isEmpty());
                break;
            case Dataset::State::Edit:
                actGravar->setEnabled(true);
                actCancelar->setEnabled(true);
                actExcluir->setEnabled(true);
                abaEdicao->setEnabled(true);
                break;
            case Dataset::State::Insert:
                actGravar->setEnabled(true);
                actCancelar->setEnabled(true);
                abaEdicao->setEnabled(true);
                break;
            default: break;
            }
        } else {
            actNovo->setEnabled(true);
        }
    }
    bool cancelado = false;
    semErro([&] {
        // A record whose SIT_CANCELADO is "S" shows "Cancelado" and turns Excluir into Restaurar.
        // actExcluirExecute chooses between deleting and restoring from that label's text. A table
        // without the column, or any error, counts as not cancelled.
        cancelado = qryEdicao->isOpen() && (!qryEdicao->isEmpty() || qryEdicao->isEditing())
                    && qryEdicao->hasField(QStringLiteral("SIT_CANCELADO"))
                    && qryEdicao->fieldByName(QStringLiteral("SIT_CANCELADO")).toString() == u"S";
    });
    actExcluir->setText(cancelado ? QStringLiteral("Restaurar") : QStringLiteral("Excluir"));
    sttExcluido->setText(cancelado ? QStringLiteral("Cancelado") : QString());
    sttExcluido->setVisible(cancelado);
    if (cancelado)
        sttExcluido->adjustSize();
}

void TfCad_Modelo::AtualizaPesquisa()
{
    semErro([this] {
        // A grid that was never searched has no SQL yet, so there is nothing to refresh.
        if (qryPesquisa->sql().isEmpty())
            return;
        // The edited record's key is used to put the refreshed list back on the same row. When
        // there is no key, or the key is not in the new result, the list goes to its first row.
        const QVariant chave = qryEdicao->isOpen() && !qryEdicao->isEmpty() && qryEdicao->hasField(CampoChave)
                                   ? qryEdicao->fieldByName(CampoChave)
                                   : QVariant();
        gridePesquisa->setUpdatesEnabled(false);
        qryPesquisa->open();
        if (chave.isNull() || !qryPesquisa->locate(CampoChave, chave))
            qryPesquisa->first();
        gridePesquisa->setUpdatesEnabled(true);
    });
    // Updates are turned on again outside semErro as well, so a failing reopen cannot leave the
    // grid frozen.
    gridePesquisa->setUpdatesEnabled(true);
}

void TfCad_Modelo::EditarRegistro(const QVariant &chave)
{
    // The record is loaded by key and then put into edit through actAlterarExecute, so the
    // transmission checks apply. MostraRegistro, by contrast, leaves the record in browse.
    qryEdicao->close();
    qryEdicao->setParam(CampoChave, chave);
    qryEdicao->open();
    actAlterarExecute();
}

void TfCad_Modelo::EscondeBotoes()
{
    // With the buttons hidden, FormKeyUp's isVisibleTo test fails, so F9 to F12 stop running these
    // actions too.
    for (QToolButton *b : {btnNovo, btnGravar, btnCancelar, btnAlterar, btnExcluir, btnPesquisar})
        b->hide();
    BotoesOcultos = true;
}

void TfCad_Modelo::MostraBotoes()
{
    for (QToolButton *b : {btnNovo, btnGravar, btnCancelar, btnAlterar, btnExcluir, btnPesquisar})
        b->show();
    BotoesOcultos = false;
}

void TfCad_Modelo::AtualizaDatasTransmissao() { CarregaDatasTransmissao(); }

bool TfCad_Modelo::temColuna(const QString &coluna)
{
    if (qryEdicao->isOpen())
        return qryEdicao->hasField(coluna);
    if (Tabela.isEmpty())
        return false;
    return qryEdicao->database()
               .scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                       {Tabela, coluna})
               .toInt()
           > 0;
}

// ---- Validation -----------------------------------------------------------------------------------

bool TfCad_Modelo::ValidaCamposObrigatorios(QWidget *container)
{
    // Tab order of the window's controls, to focus the missing field that comes first.
    QHash<const QWidget *, int> ordem;
    int i = 0;
    // Controls are numbered 1, 2, … along the focus chain starting after the window, until the
    // chain comes back to the window. The cap of 10000 steps ends a chain that never loops back. A
    // control outside the chain ranks as INT_MAX, behind every numbered one.
    for (QWidget *w = nextInFocusChain(); w && w != this && i < 10000; w = w->nextInFocusChain())
        ordem.insert(w, ++i);

    QString lista;
    int faltando = 0;
    QWidget *foco = nullptr;
    for (QObject *o : container->children()) {
        auto *rotulo = qobject_cast<QLabel *>(o);
        if (!rotulo || !ehRotuloObrigatorio(rotulo))
            continue;
        semErro([&] {
            QWidget *controle = rotulo->buddy();
            // Only a line edit or combo box bound through a FieldBinder to a field the dataset has
            // is checked. Any other required caption is passed over without a word.
            if (!qobject_cast<QLineEdit *>(controle) && !qobject_cast<QComboBox *>(controle))
                return;
            FieldBinder *b = FieldBinder::binderOf(controle);
            const QString campo = FieldBinder::dataFieldOf(controle);
            if (!b || !b->dataset()->hasField(campo))
                return;
            const QString texto = b->dataset()->displayText(campo);
            // Empty display text, or text starting with '?', counts as missing. With three fields
            // missing, the list reads "1) A", "2) B", "3) C", each line ending in "\n\r", and the
            // focus goes to the missing control that comes first in tab order.
            if (!texto.isEmpty() && !texto.startsWith(u'?'))
                return;
            ++faltando;
            lista += QString::number(faltando) + QStringLiteral(") ") + rotulo->text() + QStringLiteral("\n\r");
            if (!foco || ordem.value(controle, INT_MAX) < ordem.value(foco, INT_MAX))
                foco = controle;
        });
    }
    if (faltando == 0)
        return true;
    if (foco)
        semErro([foco] { foco->setFocus(); });
    MostraErro((faltando == 1 ? QStringLiteral("Campo Obrigatório:\n\r") : QStringLiteral("Campos Obrigatórios:\n\r"))
               + lista);
    return false;
}

bool TfCad_Modelo::ValidaDatas(Dataset &query)
{
    // If any date field falls outside the range allowed around today, the user is told and the
    // record is refused.
    if (CampoDataForaDoIntervalo(query, Clock::today()).isEmpty())
        return true;
    Informa(MensagemIntervaloDatas(Clock::today()), CaptionInformacao);
    return false;
}

const movement::Kind *TfCad_Modelo::tipoMovimento() const
{
    // A TipoMovimento set explicitly wins; otherwise the kind is derived from CodigoMovimento.
    return TipoMovimento ? TipoMovimento : movement::kindOf(CodigoMovimento);
}

bool TfCad_Modelo::RegistroTransmitido()
{
    bool resultado = false;
    // There is only a record to check when the dataset is open with a row or a new record being
    // typed. The date comes from the DataEnviada callback when one is set, and otherwise from the
    // movement kind's date column.
    const bool registro = qryEdicao->isOpen() && (!qryEdicao->isEmpty() || qryEdicao->isEditing());
    const QDate d = !registro ? QDate() : DataEnviada ? DataEnviada() : DataDoRegistro(tipoMovimento(), *qryEdicao);
    const QDate aceita = dataDe(Estabelecimento.DatUltimaTransmissaoAceita);
    // A record counts as transmitted when its date is on or before the last accepted transmission.
    // For example, a record of the 10th with acceptance on the 15th is transmitted, while one of
    // the 16th is not. A missing date on either side means not transmitted.
    resultado = d.isValid() && aceita.isValid() && d <= aceita;
    if (resultado && AvisarTransmitido) {
        const QString texto =
            TextoRegistroTransmitido(CodigoMovimento, MotivoDataFechada(qryEdicao->database(), d,
                                                                        dataDe(Estabelecimento.DatInventario), aceita));
        // An administrator gets a box with Sim and Não. A return of 1 clears the result, so the
        // caller goes ahead as if the record had not been transmitted. Other users are only
        // informed.
        if (Sistema.ModoAdministrador) {
            if (ExibeMensagem(QStringLiteral("Administrador!<br><br>") + texto
                                  + QStringLiteral(".<br>Deseja prosseguir assim mesmo?"),
                              CaptionAtencao, 500, 120, QStringLiteral("Sim"), QStringLiteral("Não"), QString(), 0, 1,
                              3, 1)
                == 1)
                resultado = false;
        } else {
            Informa(texto, CaptionInformacao);
        }
    }
    // The result is kept for actExcluirExecute, which refuses to delete while it is true.
    Transmitido = resultado;
    return resultado;
}

// ---- Actions --------------------------------------------------------------------------------------

void TfCad_Modelo::actNovoExecute()
{
    // Movement registers (tables with DAT_NF or DAT_OPERACAO) cannot start a record until the
    // inventory date is set, unless the establishment is a distributor.
    if ((temColuna(QStringLiteral("DAT_NF")) || temColuna(QStringLiteral("DAT_OPERACAO")))
        && !Estabelecimento.DatInventario.isValid() && !Estabelecimento.SitDistribuidor) {
        Informa(MsgInventarioNaoConfirmado, CaptionInformacao);
        return;
    }
    MudaAba(abaEdicao);
    // A closed dataset is opened with a null key: the query returns no row but supplies the field
    // list that append needs.
    if (!qryEdicao->isOpen()) {
        qryEdicao->setParam(CampoChave, QVariant());
        qryEdicao->open();
    }
    qryEdicao->append();
    // New records start not cancelled. semErro lets tables without the column go on.
    semErro([this] { qryEdicao->setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N")); });
    if (ControleFoco)
        semErro([this] { ControleFoco->setFocus(); });
    // ModoEdicao records how editing began: "I" for a new record, "A" for a change.
    ModoEdicao = QStringLiteral("I");
    guardaRegistroInicial();
}

void TfCad_Modelo::qryEdicaoNewRecord(Dataset &ds)
{
    semErro([&] {
        // The state is filled in only when the window has an fldUf editor, the table has COD_UF
        // and the establishment's code is positive. The municipality is filled in whenever the
        // column exists and the code is positive.
        if (findChild<QWidget *>(QStringLiteral("fldUf")) && ds.hasField(QStringLiteral("COD_UF"))
            && Estabelecimento.CodUf > 0)
            ds.setFieldValue(QStringLiteral("COD_UF"), Estabelecimento.CodUf);
    });
    semErro([&] {
        if (ds.hasField(QStringLiteral("COD_MUNICIPIO")) && Estabelecimento.CodMunicipio > 0)
            ds.setFieldValue(QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio);
    });
}

void TfCad_Modelo::actAlterarExecute()
{
    // A transmitted record can be changed only where PodeAlterarTransmitido allows it for this
    // movement code. RegistroTransmitido may already have shown why it cannot.
    if (RegistroTransmitido() && !PodeAlterarTransmitido(CodigoMovimento))
        return;
    MudaAba(abaEdicao);
    qryEdicao->edit();
    if (ControleFoco)
        semErro([this] { ControleFoco->setFocus(); });
    ModoEdicao = QStringLiteral("A");
    guardaRegistroInicial();
}

bool TfCad_Modelo::actGravarExecute()
{
    // Nothing is saved outside edit or insert; the false return tells callers that nothing was
    // saved.
    if (!qryEdicao->isEditing())
        return false;
    // What is being typed reaches its field.
    m_binder->commit();
    // Required fields are checked first, before the e-mail, date and period rules, and a failure
    // here stops without setting ErroValidacao.
    if (!ValidaCamposObrigatorios(abaEdicao))
        return false;
    semErro([this] {
        if (qryEdicao->fieldByName(QStringLiteral("SIT_CANCELADO")).isNull())
            qryEdicao->setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N"));
    });
    // A failure shows its message and marks the error. An administrator can still save later only
    // through checks that continue; this early return stops the save outright.
    auto falha = [this](const QString &mensagem) {
        Informa(mensagem, CaptionInformacao);
        ErroValidacao = true;
        return false;
    };
    if (qryEdicao->hasField(QStringLiteral("DES_EMAIL"))) {
        const QString email = qryEdicao->fieldByName(QStringLiteral("DES_EMAIL")).toString();
        if (!email.isEmpty() && !ValidaEmail(email))
            return falha(MsgEmailInvalido);
    }
    if (!ValidaDatas(*qryEdicao))
        return false;
    semErro([this] {
        // Only the first of the two batch columns the table has is trimmed; `break` stops after
        // it. A null batch stays null.
        for (const QString &lote : {QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("NUM_LOTE")})
            if (qryEdicao->hasField(lote)) {
                const QVariant v = qryEdicao->fieldByName(lote);
                if (!v.isNull())
                    qryEdicao->setFieldValue(lote, v.toString().trimmed());
                break;
            }
    });

    const DatasReferencia datas{dataDe(Estabelecimento.DatInventario), dataDe(Estabelecimento.DatUltimaTransmissao),
                                dataDe(Estabelecimento.DatUltimaTransmissaoAceita)};
    const ResultadoRegras regras =
        RegrasDatasMovimento(tipoMovimento(), *qryEdicao, datas, Clock::today(), Sistema.ModoAdministrador);
    for (const QString &mensagem : regras.mensagens)
        Informa(mensagem, CaptionInformacao);
    // Every rule message is shown. `falhou` only marks the error, which an administrator can
    // override at the confirmation below, while `parar` ends the save at once.
    if (regras.falhou)
        ErroValidacao = true;
    if (regras.parar)
        return false;

    // Periods are consulted only when the rules named a date column and the movement's date is on
    // or before the last transmission. With the last transmission on the 31st, a movement dated
    // the 20th is checked, while one dated the following month is not.
    if (!regras.colunaData.isEmpty() && datas.ultimaTransmissao.isValid() && regras.data.isValid()
        && regras.data <= datas.ultimaTransmissao) {
        bool periodoFalhou = false;
        std::optional<Periodo> periodo;
        try {
            periodo = PeriodoDaData(qryGeral->database(), regras.data);
        } catch (const Error &e) {
            // Without the periods the movement cannot be checked: it is not saved.
            MostraErro(QStringLiteral("Não foi possível consultar os períodos de transmissão.\n\r\n\r") + e.message());
            ErroValidacao = true;
            return false;
        }
        const AvaliacaoPeriodo avaliacao = AvaliaPeriodo(periodo, regras.data);
        // Perguntar fails when the user declines, and Recusar always fails after showing its
        // message. Other users stop here; an administrator goes on to the confirmation.
        if (avaliacao.acao == AvaliacaoPeriodo::Acao::Perguntar && !Confirma(avaliacao.mensagem))
            periodoFalhou = true;
        if (avaliacao.acao == AvaliacaoPeriodo::Acao::Recusar) {
            Informa(avaliacao.mensagem, CaptionInformacao);
            periodoFalhou = true;
        }
        if (periodoFalhou) {
            ErroValidacao = true;
            if (!Sistema.ModoAdministrador)
                return false;
        }
    }

    // An administrator with any recorded failure gets one confirmation box, and the save continues
    // only when it returns 1. The flag is cleared first, so declining does not leave it set for
    // the next attempt.
    if (Sistema.ModoAdministrador && ErroValidacao) {
        ErroValidacao = false;
        if (ExibeMensagem(MsgAdministradorGravar, CaptionAtencao, 150, 120, QStringLiteral("Sim"),
                          QStringLiteral("Não"), QString(), 0, 1, 3, 1)
            != 1)
            return false;
    }

    ErroValidacao = false;
    try {
        qryEdicao->post();
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::DuplicateKey)
            throw;
        MostraErro(MsgJaCadastrado);
        return false;
    }
    AtualizaPesquisa();
    // A dataset tagged 9 saves without the "saved" message.
    if (qryEdicao->tag != 9)
        Informa(MsgDadosGravados, CaptionInformacao);
    if (FecharAoGravar)
        Sair();
    return true;
}

void TfCad_Modelo::qryEdicaoBeforePost(Dataset &ds)
{
    // A CPF/CNPJ that normalizes to nothing is stored as null instead of as its raw text.
    AtualizaDatasRegistro(ds);
    semErro([&] {
        if (ds.hasField(QStringLiteral("NUM_CPF_CNPJ"))
            && normalizeCpfCnpj(ds.fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString()).isEmpty())
            ds.setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), QVariant());
    });
}

// Every successful post sets the program-wide DadosAlterados flag.
void TfCad_Modelo::qryEdicaoAfterPost(Dataset &) { Sistema.DadosAlterados = true; }

void TfCad_Modelo::actCancelarExecute()
{
    // The cancel runs inside semErro, so a dataset that is not editing does not raise an error. A
    // modal register closes on cancel.
    semErro([this] { qryEdicao->cancel(); });
    AtualizaBotoes();
    if (Modal)
        Sair();
}

void TfCad_Modelo::actExcluirExecute()
{
    // Transmitido comes from the last RegistroTransmitido call since the record was read, because
    // afterOpen clears it.
    if (Transmitido) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), MsgJaTransmitido);
        return;
    }
    // The label text set by AtualizaBotoes decides the action: a record that is not cancelled is
    // deleted after one or two confirmations, and a cancelled one is restored.
    if (sttExcluido->text() != u"Cancelado") {
        if (RegistroTransmitido())
            return;
        if (!Confirma(MsgConfirmaExclusao) || (PerguntaTemCerteza && !Confirma(MsgTemCerteza)))
            return;
        // Pending edits are cancelled first, so the delete acts on the stored row and not on a
        // half-edited one.
        qryEdicao->cancel();
        qryEdicao->deleteRecord();
    } else {
        if (!Confirma(MsgConfirmaRestauracao))
            return;
        // A restore sets SIT_CANCELADO back to "N" and posts at once. Any failure is ignored, and
        // the refreshes below still run.
        semErro([this] {
            qryEdicao->edit();
            qryEdicao->setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N"));
            qryEdicao->post();
        });
    }
    Sistema.DadosAlterados = true;
    AtualizaBotoes();
    AtualizaPesquisa();
}

// ---- Search ---------------------------------------------------------------------------------------

QString TfCad_Modelo::textoCriterio(QWidget *controle) const
{
    if (auto *combo = qobject_cast<QComboBox *>(controle)) {
        if (combo->currentIndex() < 0)
            return {};
        const QVariant chave = combo->currentData();
        if (chave.isValid() && !chave.isNull()) {
            // A lookup box: its key, "0" meaning none.
            const QString texto = chave.toString();
            return texto == u"0" ? QString() : texto;
        }
        const QString texto = combo->currentText();
        if (texto == u"Todos")
            return {};
        return texto.section(u' ', 0, 0);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(controle)) {
        // A masked edit's blank character is the one after the last ';' in the mask, or a space
        // when the mask has none. With mask "99/99/9999;_" and only "12" typed, the edit displays
        // "12/__/____", which becomes "12/  /    ".
        if (edit->inputMask().isEmpty())
            return edit->text();
        // Masked: the text with its literals, untyped positions as blanks.
        const QString mask = edit->inputMask();
        const qsizetype sep = mask.lastIndexOf(u';');
        const QChar blank = sep >= 0 && sep + 1 < mask.size() ? mask[sep + 1] : QChar(u' ');
        QString texto = edit->displayText();
        return texto.replace(blank, u' ');
    }
    return {};
}

void TfCad_Modelo::actPesquisarExecute(bool silencioso)
{
    if (pgControl->currentWidget() == abaEdicao)
        pgControl->setCurrentWidget(abaPesquisa);
    qryPesquisa->close();
    QList<Criterio> criterios;
    // Each line edit and combo box that is a direct child of the criteria panel gives one
    // criterion, keyed by its object name. MontaCondicao turns them into SQL text and positional
    // values.
    for (QWidget *w : pnlPesquisa->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            criterios << Criterio{w->objectName(), textoCriterio(w)};
    const Condicao condicao = MontaCondicao(FiltroPesquisa, criterios, Clock::today());
    // The SQL is built from ListaPesquisa, the query's current SQL, the condition and
    // OrdemPesquisa, and it is recorded together with its values by RastroSql before it runs.
    const QString sql = MontaSqlPesquisa(ListaPesquisa, qryPesquisa->sql(), condicao.sql, OrdemPesquisa);
    RastroSql::grava(QStringLiteral("pesquisa.sql"), sql, condicao.valores);
    qryPesquisa->setSql(sql);
    qryPesquisa->setPositionalParams(condicao.valores);
    {
        CursorEspera espera;
        qryPesquisa->open();
    }
    // An empty result is closed, so pgControlChange searches again the next time the tab is
    // chosen. `silencioso` hides the "nothing found" message, as FormShow's first search needs.
    if (qryPesquisa->isEmpty()) {
        qryPesquisa->close();
        if (!silencioso)
            Informa(MsgNenhumRegistro, CaptionInformacao);
    }
    AtualizaBotoes();
}

void TfCad_Modelo::pgControlChange()
{
    AtualizaBotoes();
    // Choosing the search tab searches only when no result is open, and not while FormShow is
    // running, since FormShow starts its own quiet search.
    if (pgControl->currentWidget() == abaPesquisa && !qryPesquisa->isOpen() && !m_mostrando)
        semErro([this] { actPesquisarExecute(); });
}

void TfCad_Modelo::gridePesquisaDblClick()
{
    // The key comes from qryPesquisa's current row, which the grid's currentRowChanged handler
    // keeps in step with the selection.
    if (!qryPesquisa->isOpen() || qryPesquisa->isEmpty())
        return;
    MostraRegistro(qryPesquisa->fieldByName(CampoChave));
}

void TfCad_Modelo::MostraRegistro(const QVariant &chave)
{
    // The record is shown in browse; the user still presses Alterar to change it.
    qryEdicao->close();
    qryEdicao->setParam(CampoChave, chave);
    qryEdicao->open();
    MudaAba(abaEdicao);
    AtualizaBotoes();
}

void TfCad_Modelo::gridePesquisaTitleClick(int coluna)
{
    const QString campo = modeloPesquisa->campo(coluna);
    // A click on a column that is not in the open result is ignored. The Ctrl state is passed to
    // OrdemAposClique, and the list is then searched again with the new order.
    if (!qryPesquisa->isOpen() || !qryPesquisa->hasField(campo))
        return;
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    OrdemPesquisa = OrdemAposClique(OrdemPesquisa, campo, ctrl);
    actPesquisarExecute();
}

// ---- Column widths --------------------------------------------------------------------------------

void TfCad_Modelo::LeLarguraColunas()
{
    semErro([this] {
        // Widths are read from the ini section named after the window's objectName, under the
        // field name plus the width suffix. The current width is the default.
        for (DatasetModel::Coluna &c : ColunasPesquisa)
            c.largura = configuracao().readInteger(objectName(), c.campo + Configuracao::SufixoLargura, c.largura);
    });
}

void TfCad_Modelo::GravaLarguraColunas()
{
    semErro([this] {
        // Grid column i is saved under ColunasPesquisa[i], so the grid's columns must be in the
        // same order as ColunasPesquisa.
        for (int i = 0; i < ColunasPesquisa.size(); ++i)
            configuracao().writeInteger(objectName(), ColunasPesquisa[i].campo + Configuracao::SufixoLargura,
                                        gridePesquisa->columnWidth(i));
    });
}

void TfCad_Modelo::aplicaLargurasColunas() { LarguraColunas::aplica(gridePesquisa, ColunasPesquisa); }

// ---- Keys and closing -----------------------------------------------------------------------------

bool TfCad_Modelo::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // While an item is being edited in the item panel, Esc always belongs to it. The item is
    // cancelled when nothing was typed or the user confirms, and the key is used up either way.
    if (key == Qt::Key_Escape && m_item.registro && m_item.registro->isEditing()) {
        // Esc is easily pressed: a typed item goes only when the user says so, as a typed header does.
        if (!itemDigitado() || Confirma(MsgDescartaDigitacao))
            m_item.cancela();
        return true;
    }
    // Key -> the action it runs, while `guarda` is enabled and its button shown. F10 is used up even
    // when nothing is saved; Esc cancels while editing and otherwise closes the window (base).
    struct Tecla
    {
        int tecla;
        QAction *acao;
        QAction *guarda;
        QToolButton *botao;
        bool sempreConsumida;
    };
    // Esc is gated on Gravar, not on Cancelar, so it cancels only while Gravar is enabled (edit or
    // insert). Otherwise it falls through to the base, which closes the window. In browse, F10 is
    // used up without doing anything, while F9, F11 and F12 fall through when disabled.
    const Tecla teclas[] = {
        {Qt::Key_F9, actNovo, actNovo, btnNovo, false},
        {Qt::Key_F10, actGravar, actGravar, btnGravar, true},
        {Qt::Key_Escape, actCancelar, actGravar, btnGravar, false},
        {Qt::Key_F11, actAlterar, actAlterar, btnAlterar, false},
        {Qt::Key_F12, actPesquisar, actPesquisar, btnPesquisar, false},
    };
    for (const Tecla &t : teclas) {
        if (t.tecla != key)
            continue;
        // isVisibleTo(this) ties the keys to the buttons, so EscondeBotoes also switches the keys
        // off.
        if (t.guarda->isEnabled() && t.botao->isVisibleTo(this)) {
            // Esc is easily pressed: typed data go only when the user says so.
            if (t.acao == actCancelar && !podeDescartarDigitacao(MsgDescartaDigitacao))
                return true;
            t.acao->trigger();
            return true;
        }
        if (t.sempreConsumida)
            return true;
        break;
    }
    return Tform_modelo::FormKeyUp(key, modifiers);
}

void TfCad_Modelo::closeEvent(QCloseEvent *event)
{
    // Typed data is never thrown away without a word: one question for an open item and the header,
    // asked before anything is cancelled, so that "Não" keeps the window open as it was.
    const QString &pergunta =
        FecharAoGravar && FechamentoEncerraPrograma ? MsgDescartaEncerraPrograma : MsgDescartaAlteracoes;
    // The question is asked only on the first close of a visible window, and only when the item or
    // the header has typed data. Answering no ignores the event, and nothing has been cancelled
    // yet.
    if (!m_fechando && isVisible() && (itemDigitado() || haDigitacaoNaoGravada()) && !Confirma(pergunta)) {
        event->ignore();
        return;
    }
    // m_fechando makes the teardown run once even if close events repeat. The item and the header
    // are cancelled and closed, column widths are saved while the grid still exists, and the ini
    // file is released.
    if (!m_fechando) {
        m_fechando = true;
        if (m_item.registro) {
            semErro([this] { m_item.registro->cancel(); });
            m_item.registro->close();
        }
        semErro([this] { qryEdicao->cancel(); });
        GravaLarguraColunas();
        qryEdicao->close();
        qryPesquisa->close();
        qryGeral->close();
        m_ini.reset();
    }
    Tform_modelo::closeEvent(event);
}

namespace {
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    // Null and an empty string count as the same value, so a field that went from null to "" is
    // not typing. An empty value against 0 differs, since 0 is not empty.
    const auto vazio = [](const QVariant &v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (vazio(a) || vazio(b))
        return vazio(a) && vazio(b);
    return a == b;
}
} // namespace

QVariantList TfCad_Modelo::valoresEmEdicao(const Dataset &registro)
{
    QVariantList valores;
    // A record that is not being edited gives an empty list. Otherwise there is one value per
    // field, in field order.
    if (!registro.isEditing())
        return valores;
    for (const Dataset::Field &f : registro.fields())
        valores << registro.fieldByName(f.name);
    return valores;
}

bool TfCad_Modelo::digitadoDesde(FieldBinder &editores, const Dataset &registro, const QVariantList &inicial)
{
    if (!registro.isEditing())
        return false;
    // Text still in an editor is committed first, so it counts. Text that cannot be committed
    // counts as typing. A baseline with a different length, such as one taken in browse, also
    // counts as typing.
    try {
        editores.commit();
    } catch (const Error &) {
        return true;
    }
    const QVector<Dataset::Field> &campos = registro.fields();
    if (inicial.size() != campos.size())
        return true;
    for (qsizetype i = 0; i < campos.size(); ++i)
        if (!mesmoValor(registro.fieldByName(campos[i].name), inicial[i]))
            return true;
    return false;
}

void TfCad_Modelo::guardaRegistroInicial() { m_registroInicial = valoresEmEdicao(*qryEdicao); }

bool TfCad_Modelo::haDigitacaoNaoGravada() { return digitadoDesde(*m_binder, *qryEdicao, m_registroInicial); }

void TfCad_Modelo::painelItem(Dataset *item, FieldBinder *editores, QComboBox *unidade,
                              std::function<void()> cancelaItem)
{
    // Once a registro is set, FormKeyUp and closeEvent treat this item panel as a second record
    // that can hold typing. `unidade` must not be null, because guardaItemInicial and itemDigitado
    // read it.
    m_item.registro = item;
    m_item.editores = editores;
    m_item.unidade = unidade;
    m_item.cancela = std::move(cancelaItem);
}

void TfCad_Modelo::guardaItemInicial()
{
    m_item.inicial = valoresEmEdicao(*m_item.registro);
    // The unit combo's selection is kept beside the field values, and itemDigitado compares it on
    // its own.
    m_item.unidadeInicial = m_item.unidade->currentData();
}

bool TfCad_Modelo::itemDigitado()
{
    return m_item.registro && m_item.registro->isEditing()
           && (digitadoDesde(*m_item.editores, *m_item.registro, m_item.inicial)
               || m_item.unidade->currentData() != m_item.unidadeInicial);
}

bool TfCad_Modelo::podeDescartarDigitacao(const QString &pergunta)
{
    // The user is asked only when the header actually holds typing; otherwise discarding is
    // allowed without a question.
    return !haDigitacaoNaoGravada() || Confirma(pergunta);
}

QLineEdit *TfCad_Modelo::campoTexto(const QString &nome, const QString &campo, int maximo, const QString &mascara)
{
    // The editor is a child of the edit tab but not yet in any layout; the caller places it with
    // linha. The length limit applies only when `maximo` is positive, and an empty `campo` leaves
    // the editor unbound.
    auto *e = new QLineEdit(abaEdicao);
    e->setObjectName(nome);
    if (maximo > 0)
        e->setMaxLength(maximo);
    if (!campo.isEmpty())
        m_binder->bind(e, campo, mascara);
    return e;
}

QComboBox *TfCad_Modelo::lookup(const QString &nome, const QString &campo, const QString &sql, const QString &chave,
                                const QString &lista)
{
    auto *c = new QComboBox(abaEdicao);
    c->setObjectName(nome);
    // Binding it as a lookup makes FormActivate reload its list on each activation and report it
    // when that list comes back empty.
    m_binder->bindLookup(c, campo, FieldBinder::Lookup{nome, sql, chave, lista, 15});
    return c;
}

bool TfCad_Modelo::saidaDoUsuario(QEvent *event)
{
    // Only focus lost to Tab, Shift+Tab or a mouse click counts as the user leaving. Focus taken
    // by popups, window switches or code does not count, and no other event does either.
    if (event->type() != QEvent::FocusOut)
        return false;
    const auto razao = static_cast<QFocusEvent *>(event)->reason();
    return razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason || razao == Qt::MouseFocusReason;
}

// ---- Layout of the edit tab and of the criteria ---------------------------------------------------

QGridLayout *TfCad_Modelo::gradeEdicao()
{
    // The grid is created on the edit tab on first use and becomes that tab's layout.
    if (!m_grade)
        m_grade = new QGridLayout(abaEdicao);
    return m_grade;
}

int TfCad_Modelo::linha(const CampoCadastro &esquerda, const CampoCadastro &direita)
{
    QGridLayout *g = gradeEdicao();
    // Columns are 0 for a caption, 1 for an editor, 2 for a caption and 3 for an editor. A single
    // editor spans columns 1 to 3.
    const int l = novaLinha();
    // An editor narrower than its cell (a short code) sits at the cell's left.
    const auto alinhamento = [](QWidget *editor) {
        // An editor with a maximum width, such as a short code, stays at the left of its cell; any
        // other editor fills the cell.
        return editor->maximumWidth() < QWIDGETSIZE_MAX ? Qt::AlignLeft : Qt::Alignment();
    };
    g->addWidget(RotuloCampo(abaEdicao, esquerda.rotulo, esquerda.editor, esquerda.obrigatorio), l, 0);
    if (!direita.editor) {
        g->addWidget(esquerda.editor, l, 1, 1, 3, alinhamento(esquerda.editor));
        return l;
    }
    g->addWidget(esquerda.editor, l, 1, alinhamento(esquerda.editor));
    g->addWidget(RotuloCampo(abaEdicao, direita.rotulo, direita.editor, direita.obrigatorio), l, 2);
    g->addWidget(direita.editor, l, 3, alinhamento(direita.editor));
    return l;
}

int TfCad_Modelo::linha(const CampoCadastro &campo, QLayout *conteudo)
{
    QGridLayout *g = gradeEdicao();
    const int l = novaLinha();
    // The caption goes in column 0 and the layout spans columns 1 to 3, for rows that need several
    // widgets beside one caption.
    g->addWidget(RotuloCampo(abaEdicao, campo.rotulo, campo.editor, campo.obrigatorio), l, 0);
    g->addLayout(conteudo, l, 1, 1, 3);
    return l;
}

int TfCad_Modelo::linha(QWidget *largo)
{
    const int l = novaLinha();
    // The widget spans all four columns, as section titles and memos do.
    gradeEdicao()->addWidget(largo, l, 0, 1, 4);
    return l;
}

int TfCad_Modelo::linha(QLayout *largo)
{
    const int l = novaLinha();
    // The layout spans all four columns of a new row.
    gradeEdicao()->addLayout(largo, l, 0, 1, 4);
    return l;
}

int TfCad_Modelo::secao(const QString &texto)
{
    // A section title is a bold caption across a full row.
    auto *l = new QLabel(texto, abaEdicao);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return linha(l);
}

QLabel *TfCad_Modelo::rotuloDe(QWidget *editor) const
{
    // Only captions that are direct children of the edit tab are searched, matched by buddy; an
    // editor without one gives null.
    for (QLabel *l : abaEdicao->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == editor)
            return l;
    return nullptr;
}

QLineEdit *TfCad_Modelo::criterio(const QString &rotulo, const QString &nome, int largura, const QString &mascara)
{
    auto *e = new QLineEdit(pnlPesquisa);
    e->setObjectName(nome);
    // The edit-mask notation is translated into a Qt input mask before it is applied.
    if (!mascara.isEmpty())
        aplicaMascara(e, translateEditMask(mascara).inputMask);
    criterio(rotulo, e, largura);
    return e;
}

void TfCad_Modelo::criterio(const QString &rotulo, QWidget *controle, int largura)
{
    // Caption over the editor; the criteria stay direct children of the panel, where the search
    // finds them.
    auto *l = new QLabel(rotulo, pnlPesquisa);
    // The buddy lets criteria keep their captions. The control gets a fixed width only when
    // `largura` is positive.
    l->setBuddy(controle);
    if (largura > 0)
        controle->setFixedWidth(largura);
    auto *coluna = new QVBoxLayout;
    coluna->setSpacing(2);
    coluna->addWidget(l);
    coluna->addWidget(controle);
    auto *criterios = static_cast<QHBoxLayout *>(pnlPesquisa->layout());
    // The trailing stretch is removed and added back after the new column, so the criteria stay
    // packed to the left with one stretch at the end. After two criteria the layout holds column,
    // column, stretch.
    if (criterios->count() > 0 && criterios->itemAt(criterios->count() - 1)->spacerItem())
        delete criterios->takeAt(criterios->count() - 1);
    criterios->addLayout(coluna);
    criterios->addStretch(1);
}
