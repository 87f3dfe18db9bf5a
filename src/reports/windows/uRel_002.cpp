/*
 * Builds the window of the saidasVendas report: criteria for class, period, an optional buyer and
 * an order, with saidasVendas laying out the bands and the data fields. The buyer is found two
 * ways. Typing a name and pressing space lists matches in a floating table (dbgACComprador) under
 * the name. The person search dialog opens from the button, F11 or a double click.
 * NumPessoaComprador holds the chosen buyer's key, 0 for none, and is cleared or set along with
 * the name. actImprimirExecute checks the period, queries the rows into memDados, saves the
 * criteria and hands over to the base to print.
 */
#include "reports/windows/uRel_002.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/FiltroEventos.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/CursorEspera.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

using namespace report;

TfRel_002::TfRel_002(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_002"))
{
    auto *grade = new QGridLayout(gbCriterio);
    auto edit = [](QWidget *pai, const char *nome) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    lblClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    grade->addWidget(lblClasse, 0, 0);
    grade->addWidget(fldTip_classe_terapeutica, 0, 1, 1, 3);

    lblPeriodo = new QLabel(QStringLiteral("Período:"), gbCriterio);
    fldDataInicial = edit(gbCriterio, "fldDataInicial");
    lblAte = new QLabel(QStringLiteral("Até "), gbCriterio);
    fldDataFinal = edit(gbCriterio, "fldDataFinal");
    // Qt input mask: eight required digits around fixed slashes, with blanks shown as spaces.
    for (QLineEdit *e : {fldDataInicial, fldDataFinal})
        e->setInputMask(QStringLiteral("99/99/9999; "));
    grade->addWidget(lblPeriodo, 1, 0);
    grade->addWidget(fldDataInicial, 1, 1);
    grade->addWidget(lblAte, 1, 2, Qt::AlignRight);
    grade->addWidget(fldDataFinal, 1, 3);

    // The buyer's controls sit on a panel of their own: a buyer is chosen anew at every opening,
    // never kept with the criteria.
    auto *pnlComprador = new QWidget(gbCriterio);
    pnlComprador->setObjectName(QStringLiteral("pnlComprador"));
    auto *comprador = new QGridLayout(pnlComprador);
    comprador->setContentsMargins(0, 0, 0, 0);
    edtNOM_COMPRADOR = edit(pnlComprador, "edtNOM_COMPRADOR");
    edtNUM_RG = edit(pnlComprador, "edtNUM_RG");
    // The document is filled only from a chosen buyer, never typed.
    edtNUM_RG->setReadOnly(true);
    lblAjudaNOM_COMPRADOR =
        new QLabel(QStringLiteral("Digite o 1º nome e pressione a barra de espaço para pesquisar"), pnlComprador);
    lblAjudaNOM_COMPRADOR->setObjectName(QStringLiteral("lblAjudaNOM_COMPRADOR"));
    lblAjudaNOM_COMPRADOR->setStyleSheet(QStringLiteral("color: green"));
    // The hint keeps its room while hidden: the buttons beside the name must not move as it comes and goes.
    QSizePolicy politica = lblAjudaNOM_COMPRADOR->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    lblAjudaNOM_COMPRADOR->setSizePolicy(politica);
    lblAjudaNOM_COMPRADOR->hide();
    auto botao = [pnlComprador](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QToolButton(pnlComprador);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        b->setToolTip(dica);
        return b;
    };
    btnPesquisarComprador =
        botao("btnPesquisarComprador", QStringLiteral("..."), QStringLiteral("Pesquisar Comprador"));
    btnLimparDadosComprador =
        botao("btnLimparDadosComprador", QStringLiteral("X"), QStringLiteral("Limpar dados do comprador"));
    auto *titulos = new QHBoxLayout;
    titulos->addWidget(new QLabel(QStringLiteral("Nome do Cliente"), pnlComprador));
    titulos->addWidget(lblAjudaNOM_COMPRADOR, 1);
    // Row 0 holds the name caption with the hint beside it and the RG caption over column 3; row 1
    // holds the name, the two buttons and the RG. The name stretches 3 to the RG's 2.
    comprador->addLayout(titulos, 0, 0);
    comprador->addWidget(new QLabel(QStringLiteral("Nº RG"), pnlComprador), 0, 3);
    comprador->addWidget(edtNOM_COMPRADOR, 1, 0);
    comprador->addWidget(btnPesquisarComprador, 1, 1);
    comprador->addWidget(btnLimparDadosComprador, 1, 2);
    comprador->addWidget(edtNUM_RG, 1, 3);
    comprador->setColumnStretch(0, 3);
    comprador->setColumnStretch(3, 2);
    grade->addWidget(pnlComprador, 2, 0, 1, 4);

    rgOrdem = new QGroupBox(QStringLiteral("Ordenado por"), gbCriterio);
    rgOrdem->setObjectName(QStringLiteral("rgOrdem"));
    auto *radios = new QGridLayout(rgOrdem);
    // Radio buttons fill columns of three: with five orders, i 0..4 land at rows 0,1,2,0,1 in
    // columns 0,0,0,1,1.
    for (int i = 0; i < saidasVendas::Ordens.size(); ++i)
        radios->addWidget(new QRadioButton(saidasVendas::Ordens[i], rgOrdem), i % 3, i / 3);
    grade->addWidget(rgOrdem, 3, 0, 1, 4);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(3, 1);

    // Child of the window itself, not of the criteria box, so it can be placed over other controls
    // in window coordinates; hidden until there are suggestions.
    dbgACComprador = new QTableView(this);
    dbgACComprador->setObjectName(QStringLiteral("dbgACComprador"));
    // Owned by the window; each listing clears and refills it.
    m_modeloSugestoes = new QStandardItemModel(this);
    dbgACComprador->setModel(m_modeloSugestoes);
    dbgACComprador->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgACComprador->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgACComprador->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgACComprador->setTabKeyNavigation(false);
    dbgACComprador->verticalHeader()->hide();
    dbgACComprador->horizontalHeader()->setStretchLastSection(true);
    dbgACComprador->hide();

    connect(btnPesquisarComprador, &QToolButton::clicked, this, guarded([this](bool) { PesquisaComprador(); }));
    connect(btnLimparDadosComprador, &QToolButton::clicked, this,
            guarded([this](bool) { btnLimparDadosCompradorClick(); }));
    connect(dbgACComprador, &QTableView::doubleClicked, this,
            guarded([this](const QModelIndex &) { escolheSugestao(); }));

    // The name and the document share the keys (on release) and the double click; the hint shows
    // while the name has the focus.
    auto *campos = new FiltroEventos(this, [this](QObject *alvo, QEvent *event) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Only the name toggles the hint; the document's focus changes pass through.
            if (alvo == edtNOM_COMPRADOR)
                lblAjudaNOM_COMPRADOR->setVisible(event->type() == QEvent::FocusIn);
            return false;
        case QEvent::KeyRelease: {
            auto *tecla = static_cast<QKeyEvent *>(event);
            // Auto-repeated releases are skipped so a held key acts once; the event still goes on
            // (false) so the edit handles it as usual.
            if (!tecla->isAutoRepeat())
                guarded([this, k = tecla->key()] { teclaComprador(k); })();
            return false;
        }
        // The double click is consumed (true) after opening the search.
        case QEvent::MouseButtonDblClick: guarded([this] { PesquisaComprador(); })(); return true;
        default: return false;
        }
    });
    campos->observa(edtNOM_COMPRADOR);
    campos->observa(edtNUM_RG);
    // In the suggestions Enter or Tab chooses the current row (Esc: FormKeyUp).
    auto *teclasSugestoes = new FiltroEventos(this, [this](QObject *, QEvent *event) {
        // Only presses are looked at; Enter, Return and Tab are consumed, so Tab does not move the
        // focus on from the table.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Tab)
            return false;
        guarded([this] { escolheSugestao(); })();
        return true;
    });
    teclasSugestoes->observa(dbgACComprador);
    // Leaving the suggestions while they are open chooses the current row; the focus going anywhere
    // but the name or the suggestions closes them.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        // Nothing to do when no list is open, or when the focus goes to no widget or to another
        // window, such as a message box.
        if (m_sugestoes.empty() || !agora || agora->window() != this)
            return;
        // The focus leaving the table means the user moved on from the list; the current row, or
        // the first when none, is chosen.
        if (antes == dbgACComprador && agora != dbgACComprador)
            guarded([this] { escolheSugestao(); })();
        else if (agora != dbgACComprador && agora != edtNOM_COMPRADOR)
            fechaSugestoes();
    });

    // Tab order follows the layout: class, period, then the buyer's name, buttons and document.
    QWidget *ordem[] = {fldTip_classe_terapeutica, fldDataInicial,          fldDataFinal, edtNOM_COMPRADOR,
                        btnPesquisarComprador,     btnLimparDadosComprador, edtNUM_RG};
    for (int i = 1; i < int(std::size(ordem)); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // The bands and the fields of memDados come from saidasVendas, so the items and the data
    // match.
    saidasVendas::monta(qr);
    memDados.defineCampos(saidasVendas::Campos);
    qr.dados = &memDados;
}

TfRel_002::~TfRel_002() { EncerraFiltros(); }

void TfRel_002::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_002(pai), saidasVendas::Titulo); }

void TfRel_002::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // The buyer is cleared at each showing, whatever was kept from earlier.
    NumPessoaComprador = 0;
    edtNOM_COMPRADOR->clear();
    edtNUM_RG->clear();
    // Keeps the suggestions table above the window's other children, which it overlaps.
    dbgACComprador->raise();
    relatoriosJanelas::padroesPeriodo(fldDataInicial, fldDataFinal);
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    // A distributor lists its controlled medicines only: the class goes, the period takes its place.
    if (Estabelecimento.SitDistribuidor) {
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        fldTip_classe_terapeutica->hide();
        lblClasse->hide();
    }
    resize(620, height());
}

void TfRel_002::actImprimirExecute()
{
    // aceitaPeriodo has already shown and focused any failure.
    const auto periodo = relatoriosJanelas::aceitaPeriodo(
        this, relatorios::verificaPeriodo(fldDataInicial->text(), fldDataFinal->text()), fldDataInicial, fldDataFinal);
    if (!periodo)
        return;
    saidasVendas::Criterios c;
    c.inicio = periodo->inicio;
    c.fim = periodo->fim;
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    info->item(QStringLiteral("qrlDataInicial"))->texto = fldDataInicial->text();
    info->item(QStringLiteral("qrlDataFinal"))->texto = fldDataFinal->text();
    // No order chosen keeps the order of the last run.
    if (const int ordem = relatoriosJanelas::indiceMarcado(rgOrdem); ordem >= 0)
        m_ordem = ordem;
    c.ordem = m_ordem;
    c.classe = fldTip_classe_terapeutica->currentData().toInt();
    // 0 when no buyer is chosen.
    c.comprador = NumPessoaComprador;
    {
        // The hourglass lasts for the query and the filling only; it is gone before the criteria
        // are saved and the base prints.
        CursorEspera cursor;
        Database *db = Database::current();
        // Without a connection the DbError leaves this method before anything is saved or printed.
        if (!db)
            throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
        const auto linhas = saidasVendas::linhas(*db, c);
        // Cleared only once the query has returned, so a failed query leaves the previous rows.
        memDados.limpa();
        for (const saidasVendas::Linha &l : linhas)
            memDados.adiciona(saidasVendas::valores(l));
        qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlClasse"))->texto =
            fldTip_classe_terapeutica->currentText();
    }
    // Saved only after a successful query.
    GravaCriterios();
    TfForm_Rel_Modelo::actImprimirExecute();
}

void TfRel_002::teclaComprador(int key)
{
    // A one-letter name is no name yet: whatever the key, the buyer is dropped.
    if (edtNOM_COMPRADOR->text().trimmed().size() == 1)
        key = Qt::Key_Delete;
    switch (key) {
    case Qt::Key_Backspace:
    // The typed name stays; only the chosen buyer's key is dropped, so an edited name no longer
    // counts as a chosen buyer.
    case Qt::Key_Delete: NumPessoaComprador = 0; break;
    case Qt::Key_Space: mostraSugestoes(); break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Arrows enter the list only while it shows; the first row becomes current when none is.
        if (dbgACComprador->isVisible()) {
            dbgACComprador->setFocus();
            if (!dbgACComprador->currentIndex().isValid() && m_modeloSugestoes->rowCount() > 0)
                dbgACComprador->setCurrentIndex(m_modeloSugestoes->index(0, 0));
        }
        break;
    case Qt::Key_F11: PesquisaComprador(); break;
    default: break;
    }
}

void TfRel_002::mostraSugestoes()
{
    Database *db = Database::current();
    if (!db)
        throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
    // Matches for the whole text of the name; the list replaces any earlier one and is what
    // escolheSugestao reads by row.
    m_sugestoes = saidasVendas::sugestoes(*db, edtNOM_COMPRADOR->text());
    m_modeloSugestoes->clear();
    // An empty result hides the table and says so; m_sugestoes stays empty, so the focus handler
    // treats no list as open.
    if (m_sugestoes.empty()) {
        dbgACComprador->hide();
        Informa(QStringLiteral("Nenhum registro encontrado"), QStringLiteral("Informação"));
        return;
    }
    m_modeloSugestoes->setHorizontalHeaderLabels({QStringLiteral("NOM_PESSOA")});
    for (const saidasVendas::Cliente &c : m_sugestoes)
        m_modeloSugestoes->appendRow(new QStandardItem(c.nom_pessoa));
    // Under the name, as wide as it, as tall as the rows need and the window allows.
    const QPoint canto = edtNOM_COMPRADOR->mapTo(this, QPoint(0, edtNOM_COMPRADOR->height()));
    // Example: 12 matches show 8 rows; with rows 30 and a header 25 high the wish is 8*30+25+4 =
    // 269, cut to the room from the name's bottom to 2 px above the window's, and never under 40.
    const int linhas = qMin(8, int(m_sugestoes.size()));
    const int desejada = linhas * dbgACComprador->verticalHeader()->defaultSectionSize()
                         + dbgACComprador->horizontalHeader()->height() + 4;
    dbgACComprador->setGeometry(canto.x(), canto.y(), edtNOM_COMPRADOR->width(),
                                qMax(40, qMin(desejada, height() - canto.y() - 2)));
    // No row is current, so Enter or leaving the list takes row 0.
    dbgACComprador->setCurrentIndex(QModelIndex());
    dbgACComprador->raise();
    dbgACComprador->show();
}

void TfRel_002::escolheSugestao()
{
    // With no current row the first suggestion is taken.
    const int linha = dbgACComprador->currentIndex().isValid() ? dbgACComprador->currentIndex().row() : 0;
    // m_sugestoes is emptied before the focus moves below, so the focusChanged handler sees no
    // open list and does not choose again.
    const std::vector<saidasVendas::Cliente> sugestoes = std::exchange(m_sugestoes, {});
    dbgACComprador->hide();
    // An empty list leaves the buyer as it was; only the focus goes back.
    if (linha < int(sugestoes.size())) {
        const saidasVendas::Cliente &c = sugestoes[size_t(linha)];
        edtNOM_COMPRADOR->setText(c.nom_pessoa);
        edtNUM_RG->setText(c.num_doc);
        NumPessoaComprador = c.num_pessoa;
    }
    edtNOM_COMPRADOR->setFocus();
    // Cursor to the end of the name, with nothing selected.
    edtNOM_COMPRADOR->end(false);
}

void TfRel_002::fechaSugestoes()
{
    // An empty list is what tells the focus handler that no list is open.
    m_sugestoes.clear();
    dbgACComprador->hide();
}

bool TfRel_002::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // Esc in the suggestions goes back to the name (or empties it) instead of closing the window.
    if (key == Qt::Key_Escape && QApplication::focusWidget() == dbgACComprador) {
        // With the name empty, the name is only cleared and the list stays open.
        if (edtNOM_COMPRADOR->text().isEmpty()) {
            edtNOM_COMPRADOR->clear();
        } else {
            fechaSugestoes();
            edtNOM_COMPRADOR->setFocus();
            edtNOM_COMPRADOR->end(false);
        }
        // Consumed, so the base's Esc handling does not run.
        return true;
    }
    return TfForm_Rel_Modelo::FormKeyUp(key, modifiers);
}

void TfRel_002::PesquisaComprador()
{
    fechaSugestoes();
    TfPesquisaPessoa p(this);
    p.Prepara(QStringLiteral("CLI"), QStringLiteral("Consulta Cliente"), QStringLiteral("Nome"));
    // The dialog starts from the typed name, trimmed.
    p.edtNome->setText(edtNOM_COMPRADOR->text().trimmed());
    p.DefineMascaraCpfCnpj(QString());
    p.exec();
    Database *db = Database::current();
    // The buyer is read again from the database only for a selection with a positive key and an
    // open connection; any other case leaves the earlier buyer as it was.
    const auto escolhido =
        p.Selecionou && p.NumPessoa() > 0 && db ? saidasVendas::cliente(*db, p.NumPessoa()) : std::nullopt;
    if (!escolhido) {
        edtNOM_COMPRADOR->setFocus();
        return;
    }
    NumPessoaComprador = escolhido->num_pessoa;
    edtNOM_COMPRADOR->setText(escolhido->nom_pessoa);
    edtNUM_RG->setText(escolhido->num_doc);
}

void TfRel_002::btnLimparDadosCompradorClick()
{
    edtNOM_COMPRADOR->clear();
    edtNUM_RG->clear();
    NumPessoaComprador = 0;
    edtNOM_COMPRADOR->setFocus();
}

void TfRel_002::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // The base's handling comes first, then the report's own formatting from saidasVendas.
    saidasVendas::antesItem(item, texto, ctx);
}
