/*
 * Builds the medicine register: an edit tab bound to PRODUTO, a search with class and laboratory
 * filters, and a marking tab that lists all products so report flags or DCB codes can be set for
 * many at once. The constructor reads SitDistribuidor once into m_distribuidor before building the
 * three parts; aplicaDistribuidor then renames the flags as list groups and makes them exclusive.
 * Editing follows the base record cycle with overrides: altering a product that has items locks
 * registration and unit through bloqueia, and saving trims text fields and runs
 * VerificaGravacaoProduto before the base save. qryEdicaoBeforePost throws Abort when the
 * registration lacks 13 digits. The marking tab reads its own qryMarcar, writes through
 * MarcaProdutos and reopens after every change.
 */
#include "registers/windows/uCad_Produto.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uDmQuivarel.h"
#include "frame/uWebServices.h"
#include "frame/windows/EditoresCadastro.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/DatasetModel.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Produto.h"
#include "registers/windows/ComponentesLista.h"
#include "registers/windows/uLocalizarDCB.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString SIT_BMPO = QStringLiteral("SIT_BMPO");
const QString SIT_RMNRA = QStringLiteral("SIT_RMNRA");
const QString SIT_RMNRB = QStringLiteral("SIT_RMNRB");
const QString COD_DCB = QStringLiteral("COD_DCB");
const QString CLASSE = QStringLiteral("TIP_CLASSE_TERAPEUTICA");
const QString USO_PROLONGADO = QStringLiteral("SIT_USO_PROLONGADO");
// Columns of the marking list, in order; the first three are the flags.
const QStringList ColunasMarcacao{SIT_RMNRA, SIT_RMNRB, SIT_BMPO, QStringLiteral("DES_PRODUTO"), COD_DCB};

// A null value becomes an empty QString, so tests such as `classe == u"1"` and isEmpty work the
// same on null and empty fields.
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

// m_distribuidor must be set before the parts are built: montaMarcacao picks the tab title from
// it, and aplicaDistribuidor edits widgets and columns the three builders create.
TfCad_Produto::TfCad_Produto(QWidget *parent) : TfCad_Modelo(parent, QStringLiteral("fCad_Produto"))
{
    m_distribuidor = Estabelecimento.SitDistribuidor;
    montaEdicao();
    montaPesquisa();
    montaMarcacao();
    if (m_distribuidor)
        aplicaDistribuidor();
}

TfCad_Produto *TfCad_Produto::Abre(QWidget *pai, bool forcado, bool novo)
{
    auto *janela = new TfCad_Produto(pai);
    // Both flags are set before Abrir. Unlike the legal-person register, the window is returned
    // even when forced.
    janela->FecharAoGravar = forcado;
    janela->NovoAoMostrar = novo;
    janela->Abrir(QStringLiteral("Medicamento"), QStringLiteral("PRODUTO"), QStringLiteral("SEQ_PRODUTO"),
                  QStringLiteral("VW_PRODUTO"), forcado, QStringLiteral("fldNumRegMinSaude"));
    return janela;
}

// ---- Layout -------------------------------------------------------------------------------------

void TfCad_Produto::montaEdicao()
{
    QWidget *aba = abaEdicao;
    FieldBinder *b = binder();
    fldNumRegMinSaude = campoTexto(QStringLiteral("fldNumRegMinSaude"), QStringLiteral("NUM_REG_MIN_SAUDE"));
    btnPesquisarRemoto = new QPushButton(QStringLiteral("Pesquisar remotamente"), aba);
    btnPesquisarRemoto->setObjectName(QStringLiteral("btnPesquisarRemoto"));
    // Tab goes from the registration straight to the name.
    btnPesquisarRemoto->setFocusPolicy(Qt::ClickFocus);
    fldDesProduto = campoTexto(QStringLiteral("fldDesProduto"), QStringLiteral("DES_PRODUTO"), 200);
    fldDesApresentacao = campoTexto(QStringLiteral("fldDesApresentacao"), QStringLiteral("DES_APRESENTACAO"), 100);
    fldCodUnidadeMedida = lookup(QStringLiteral("fldCodUnidadeMedida"), QStringLiteral("COD_UNIDADE_MEDIDA"),
                                 QStringLiteral("SELECT COD_UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA ORDER BY COD_UNIDADE_MEDIDA"),
                                 QStringLiteral("COD_UNIDADE_MEDIDA"), QStringLiteral("DES_UNIDADE_MEDIDA"));
    // The cancelled flag's choices come from a two-row literal query, not from a table.
    fldSitCancelado = lookup(QStringLiteral("fldSitCancelado"), QStringLiteral("SIT_CANCELADO"),
                             QStringLiteral("SELECT 'N' AS SIT, 'Não' AS DES UNION ALL SELECT 'S', 'Sim'"),
                             QStringLiteral("SIT"), QStringLiteral("DES"));
    // At most five characters; saiCodigoDcb puts the typed code into its stored form on leaving.
    fldCodDcb = campoTexto(QStringLiteral("fldCodDcb"), COD_DCB, 5);
    fldCodDcb->setMaximumWidth(70);
    btnLocalizarDcb = new QToolButton(aba);
    btnLocalizarDcb->setObjectName(QStringLiteral("btnLocalizarDcb"));
    btnLocalizarDcb->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnLocalizarDcb->setFocusPolicy(Qt::ClickFocus);
    btnLocalizarDcb->setToolTip(QStringLiteral("Consultar Código DCB"));
    lblDesDcb = new QLabel(TextoDcbVazio, aba);
    lblDesDcb->setObjectName(QStringLiteral("lblDesDcb"));
    lblDesDcb->setStyleSheet(QStringLiteral("QLabel { color: green; font-weight: bold; }"));
    // The filter opens the DCB picker when this label is double-clicked.
    lblDesDcb->installEventFilter(this);
    fldCodBarra = campoTexto(QStringLiteral("fldCodBarra"), QStringLiteral("COD_BARRA"), 30);
    fldLaboratorio = lookup(QStringLiteral("fldLaboratorio"), QStringLiteral("NUM_PESSOA_LABORATORIO"),
                            QStringLiteral("SELECT NUM_PESSOA, iif(ifnull(NOM_SIGLA, '') <> '', NOM_SIGLA, NOM_PESSOA) AS "
                                           "NOM_LABORATORIO FROM vw_laboratorio ORDER BY 2"),
                            QStringLiteral("NUM_PESSOA"), QStringLiteral("NOM_LABORATORIO"));
    // Optional: an empty laboratory list is told by the caption's hint, not by the notice.
    fldLaboratorio->setProperty("tag", 1);
    lblMarqueRelatorios =
        new QLabel(QStringLiteral("Marque o(s) relatório(s) no(s) qual(is) este medicamento será impresso:"), aba);
    lblMarqueRelatorios->setObjectName(QStringLiteral("lblMarqueRelatorios"));
    // Each flag box is bound to its column through the binder, so checking a box writes that field
    // of the record being edited.
    auto check = [&](const char *nome, const QString &texto, const QString &campo) {
        auto *c = new QCheckBox(texto, aba);
        c->setObjectName(QLatin1String(nome));
        b->bind(c, campo);
        return c;
    };
    chkBmpo = check("chkBmpo", QStringLiteral("BMPO"), SIT_BMPO);
    chkRmnrb = check("chkRmnrb", QStringLiteral("RMNR-B"), SIT_RMNRB);
    chkRmnra = check("chkRmnra", QStringLiteral("RMNR-A"), SIT_RMNRA);
    rgClasseTerapeutica = new QGroupBox(QStringLiteral("Classe Terapêutica"), aba);
    rgClasseTerapeutica->setObjectName(QStringLiteral("rgClasseTerapeutica"));
    rbAntimicrobiano = new QRadioButton(QStringLiteral("1 - Antimicrobiano"), rgClasseTerapeutica);
    rbAntimicrobiano->setObjectName(QStringLiteral("rbAntimicrobiano"));
    rbControleEspecial = new QRadioButton(QStringLiteral("2 - Sujeito a Controle Especial"), rgClasseTerapeutica);
    rbControleEspecial->setObjectName(QStringLiteral("rbControleEspecial"));
    auto *lc = new QVBoxLayout(rgClasseTerapeutica);
    lc->addWidget(rbAntimicrobiano);
    lc->addWidget(rbControleEspecial);
    // Shown only for class 1 outside distributor mode; mostraClasse sets this.
    chkUsoProlongado = check("chkUsoProlongado", QStringLiteral("Uso Prolongado ? "), USO_PROLONGADO);
    pnlMensagem = new QLabel(aba);
    pnlMensagem->setObjectName(QStringLiteral("pnlMensagem"));
    pnlMensagem->setAlignment(Qt::AlignCenter);
    pnlMensagem->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid gray; font-weight: bold; padding: 8px; }"));
    // Shown only while a remote look-up runs.
    pnlMensagem->hide();

    auto *registro = new QHBoxLayout;
    registro->addWidget(fldNumRegMinSaude);
    registro->addWidget(btnPesquisarRemoto);
    registro->addStretch(1);
    linha({QStringLiteral("Nº do Registro no Ministério da Saúde"), fldNumRegMinSaude, true}, registro);
    linha({QStringLiteral("Nome do Medicamento"), fldDesProduto, true});
    linha({QStringLiteral("Unidade de Apresentação"), fldDesApresentacao, true});
    linha({QStringLiteral("Unidade Medida"), fldCodUnidadeMedida, true}, {QStringLiteral("Cancelado ?"), fldSitCancelado});
    auto *dcb = new QHBoxLayout;
    dcb->addWidget(fldCodDcb);
    dcb->addWidget(btnLocalizarDcb);
    dcb->addWidget(lblDesDcb, 1);
    linha({QStringLiteral("DCB"), fldCodDcb}, dcb);
    // A 14-digit bar code shows whole; the laboratory list shows a laboratory's name; the caption's
    // hint, when there is no laboratory, breaks into lines instead of squeezing the list.
    fldCodBarra->setMinimumWidth(fldCodBarra->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000")) + 16);
    fldLaboratorio->setMinimumWidth(240);
    fldLaboratorio->setSizePolicy(QSizePolicy::Expanding, fldLaboratorio->sizePolicy().verticalPolicy());
    linha({QStringLiteral("Código de Barras (EAN)"), fldCodBarra}, {QStringLiteral("Laboratório"), fldLaboratorio});
    lblLaboratorio = rotuloDe(fldLaboratorio);
    lblLaboratorio->setObjectName(QStringLiteral("lblLaboratorio"));
    lblLaboratorio->setWordWrap(true);
    lblLaboratorio->setMaximumWidth(260);
    linha(lblMarqueRelatorios);
    auto *flags = new QHBoxLayout;
    flags->addWidget(chkBmpo);
    flags->addWidget(chkRmnra);
    flags->addWidget(chkRmnrb);
    flags->addStretch(1);
    linha(flags);
    auto *classe = new QHBoxLayout;
    classe->setObjectName(QStringLiteral("layoutClasse"));
    classe->addWidget(rgClasseTerapeutica);
    classe->addWidget(chkUsoProlongado);
    classe->addStretch(1);
    linha(classe);
    linha(pnlMensagem);

    connect(btnPesquisarRemoto, &QPushButton::clicked, this, guarded([this](bool) { btnPesquisarRemotoClick(); }));
    connect(btnLocalizarDcb, &QToolButton::clicked, this, guarded([this](bool) { btnLocalizarDcbClick(); }));
    fldCodDcb->installEventFilter(this);
    for (QRadioButton *rb : {rbAntimicrobiano, rbControleEspecial})
        connect(rb, &QRadioButton::clicked, this, guarded([this, rb](bool) {
                    if (!qryEdicao->isEditing()) {
                        mostraClasse();
                        return;
                    }
                    qryEdicao->setFieldValue(CLASSE, rb == rbAntimicrobiano ? QStringLiteral("1") : QStringLiteral("2"));
                    if (rb == rbControleEspecial)
                        qryEdicao->setFieldValue(USO_PROLONGADO, QStringLiteral("N"));
                    mostraClasse();
                }));
    // A new current record redraws both the class and the DCB text; a single field change redraws
    // only the part it affects.
    connect(qryEdicao, &Dataset::recordChanged, this, guarded([this] {
                mostraClasse();
                mostraDcb();
            }));
    connect(qryEdicao, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(CLASSE, Qt::CaseInsensitive) == 0)
                    mostraClasse();
                if (campo.compare(COD_DCB, Qt::CaseInsensitive) == 0)
                    mostraDcb();
            }));
}

void TfCad_Produto::montaPesquisa()
{
    igTIP_CLASSE_TERAPEUTICA = new QComboBox(pnlPesquisa);
    igTIP_CLASSE_TERAPEUTICA->setObjectName(QStringLiteral("igTIP_CLASSE_TERAPEUTICA"));
    // Without a TDmQuivarel instance a fixed list of three classes is used. Each item's data is
    // its code as text, "0" meaning all.
    for (const ClasseTerapeutica &c : TDmQuivarel::instance() ? TDmQuivarel::instance()->memClasseTerapeutica
                                                               : QVector<ClasseTerapeutica>{{0, QStringLiteral("Todas")},
                                                                                            {1, QStringLiteral("Antimicrobiano")},
                                                                                            {2, QStringLiteral("Medicamento Controlado")}})
        igTIP_CLASSE_TERAPEUTICA->addItem(c.des_tipo_classe_terapeutica, QString::number(c.cod_tipo_classe_terapeutica));
    igNUM_PESSOA_LABORATORIO = new QComboBox(pnlPesquisa);
    igNUM_PESSOA_LABORATORIO->setObjectName(QStringLiteral("igNUM_PESSOA_LABORATORIO"));
    igNUM_PESSOA_LABORATORIO->setMinimumWidth(160);
    lkDES_PRODUTO = criterio(QStringLiteral("Medicamento"), QStringLiteral("lkDES_PRODUTO"), 300);
    igNUM_REG_MIN_SAUDE =
        criterio(QStringLiteral("Nº Reg. MS"), QStringLiteral("igNUM_REG_MIN_SAUDE"), 130, MascaraRegistroMs);
    // The class filter has no caption and width 0.
    criterio(QString(), igTIP_CLASSE_TERAPEUTICA, 0);
    criterio(QStringLiteral("Laboratório"), igNUM_PESSOA_LABORATORIO, 0);
    // Choosing a class or laboratory runs the search at once.
    for (QComboBox *c : {igTIP_CLASSE_TERAPEUTICA, igNUM_PESSOA_LABORATORIO})
        connect(c, &QComboBox::activated, this, guarded([this](int) { actPesquisarExecute(); }));

    OrdemPesquisa = QStringLiteral("DES_PRODUTO, DES_APRESENTACAO");
    ColunasPesquisa = {{QStringLiteral("DES_PRODUTO"), QStringLiteral("Medicamento"), 250},
                       {QStringLiteral("DES_APRESENTACAO"), QStringLiteral("Apresentação"), 200},
                       {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Reg. MS"), 130},
                       {QStringLiteral("NOM_LABORATORIO"), QStringLiteral("Laboratório"), 120},
                       {QStringLiteral("SIT_ANVISA"), QStringLiteral("ANVISA"), 50},
                       {CLASSE, QStringLiteral("Classe Terapêutica"), 180},
                       {COD_DCB, QStringLiteral("DCB"), 50},
                       {SIT_BMPO, QStringLiteral("BMPO ?"), 60},
                       {SIT_RMNRA, QStringLiteral("RMNRA ?"), 60},
                       {SIT_RMNRB, QStringLiteral("RMNRB ?"), 60},
                       {USO_PROLONGADO, QStringLiteral("Uso Prolongado ?"), 100}};
    // Example: a row whose registration has 12 digits, after SomenteNumeros, is painted red in
    // every column. The class column shows TextoClasseTerapeutica instead of its code.
    modeloPesquisa->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (role == Qt::ForegroundRole
            && SomenteNumeros(texto(qryPesquisa->value(linha, QStringLiteral("NUM_REG_MIN_SAUDE")))).size() != 13)
            return QColor(Qt::red);
        if (role == Qt::DisplayRole && campo.compare(CLASSE, Qt::CaseInsensitive) == 0)
            return TextoClasseTerapeutica(qryPesquisa->value(linha, campo));
        return {};
    };
}

void TfCad_Produto::montaMarcacao()
{
    // The tab has no parent until addTab at the end puts it in pgControl.
    abaMarcar = new QWidget;
    abaMarcar->setObjectName(QStringLiteral("abaMarcar"));
    auto *v = new QVBoxLayout(abaMarcar);
    auto *filtros = new QHBoxLayout;
    edtFiltroNome = new QLineEdit(abaMarcar);
    edtFiltroNome->setObjectName(QStringLiteral("edtFiltroNome"));
    // textEdited is not emitted by setText, so upper-casing the text here does not call this
    // handler again.
    connect(edtFiltroNome, &QLineEdit::textEdited, this, [this](const QString &t) {
        edtFiltroNome->setText(t.toUpper());
        aplicaFiltrosMarcacao();
    });
    cbxFiltroClasse = new QComboBox(abaMarcar);
    cbxFiltroClasse->setObjectName(QStringLiteral("cbxFiltroClasse"));
    // The index doubles as the class code: 1 and 2 match TIP_CLASSE_TERAPEUTICA and 0 shows all;
    // aplicaFiltrosMarcacao relies on this order.
    cbxFiltroClasse->addItems({QStringLiteral("Todas"), QStringLiteral("Antimicrobiano"), QStringLiteral("Controle Especial")});
    connect(cbxFiltroClasse, &QComboBox::currentIndexChanged, this, [this](int) { aplicaFiltrosMarcacao(); });
    btnFiltroDcb = new QToolButton(abaMarcar);
    btnFiltroDcb->setObjectName(QStringLiteral("btnFiltroDcb"));
    btnFiltroDcb->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnLimparFiltroDcb = new QToolButton(abaMarcar);
    btnLimparFiltroDcb->setObjectName(QStringLiteral("btnLimparFiltroDcb"));
    btnLimparFiltroDcb->setText(QStringLiteral("Limpar"));
    lblFiltroDcb = new QLabel(abaMarcar);
    lblFiltroDcb->setObjectName(QStringLiteral("lblFiltroDcb"));
    filtros->addWidget(new QLabel(QStringLiteral("Medicamento"), abaMarcar));
    filtros->addWidget(edtFiltroNome, 2);
    filtros->addWidget(new QLabel(QStringLiteral("Selecionar por Classe Terapêutica"), abaMarcar));
    filtros->addWidget(cbxFiltroClasse);
    filtros->addWidget(new QLabel(QStringLiteral("Selecionar por DCB"), abaMarcar));
    filtros->addWidget(btnFiltroDcb);
    filtros->addWidget(lblFiltroDcb, 1);
    filtros->addWidget(btnLimparFiltroDcb);
    v->addLayout(filtros);
    connect(btnFiltroDcb, &QToolButton::clicked, this, guarded([this](bool) {
                TfLocalizarDCB picker(this);
                // The picker opens on the current filter code. Cancelling leaves the filter as it
                // was.
                if (const auto escolhido = EscolheCodigo(picker, m_filtroDcb)) {
                    m_filtroDcb = escolhido->codigo;
                    lblFiltroDcb->setText(escolhido->codigo + QStringLiteral(" - ") + escolhido->descricao);
                    aplicaFiltrosMarcacao();
                }
            }));
    connect(btnLimparFiltroDcb, &QToolButton::clicked, this, [this] {
        m_filtroDcb.clear();
        lblFiltroDcb->clear();
        aplicaFiltrosMarcacao();
    });

    auto *acoes = new QHBoxLayout;
    // These check boxes act as buttons: acaoMarcacao puts their state back, so they never stay
    // checked.
    auto botao = [&](const char *nome, const QString &t) {
        auto *c = new QCheckBox(t, abaMarcar);
        c->setObjectName(QLatin1String(nome));
        c->setCursor(Qt::PointingHandCursor);
        acoes->addWidget(c);
        return c;
    };
    chkMarcarRmnra = botao("chkMarcarRmnra", QStringLiteral("Marcar todos"));
    chkDesmarcarRmnra = botao("chkDesmarcarRmnra", QStringLiteral("Desmarcar todos"));
    chkMarcarRmnrb = botao("chkMarcarRmnrb", QStringLiteral("Marcar todos"));
    chkDesmarcarRmnrb = botao("chkDesmarcarRmnrb", QStringLiteral("Desmarcar todos"));
    chkMarcarBmpo = botao("chkMarcarBmpo", QStringLiteral("Marcar todos"));
    chkDesmarcarBmpo = botao("chkDesmarcarBmpo", QStringLiteral("Desmarcar todos"));
    chkAlterarDcb = botao("chkAlterarDcb", QStringLiteral("Alterar DCB"));
    acoes->addStretch(1);
    btnValorPadrao = new QPushButton(QStringLiteral("Valor Padrão"), abaMarcar);
    btnValorPadrao->setObjectName(QStringLiteral("btnValorPadrao"));
    btnValorPadrao->setToolTip(QStringLiteral("Marcar com os valores padrão da base de dados do Quivarel."));
    acoes->addWidget(btnValorPadrao);
    v->addLayout(acoes);
    // Each entry ties a box to a flag column and to whether the action marks or unmarks.
    const struct
    {
        QCheckBox *caixa;
        QString coluna;
        bool marcar;
    } bandeiras[] = {{chkMarcarRmnra, SIT_RMNRA, true}, {chkDesmarcarRmnra, SIT_RMNRA, false},
                     {chkMarcarRmnrb, SIT_RMNRB, true}, {chkDesmarcarRmnrb, SIT_RMNRB, false},
                     {chkMarcarBmpo, SIT_BMPO, true},   {chkDesmarcarBmpo, SIT_BMPO, false}};
    for (const auto &b : bandeiras) {
        // Copied to locals so the lambda captures values, not a reference into the temporary
        // table.
        const QString coluna = b.coluna;
        const bool marcar = b.marcar;
        QCheckBox *caixa = b.caixa;
        connect(caixa, &QCheckBox::clicked, this, [this, caixa, coluna, marcar] {
            acaoMarcacao(caixa, [this, coluna, marcar] { marcaColuna(coluna, marcar); });
        });
    }
    connect(chkAlterarDcb, &QCheckBox::clicked, this,
            [this] { acaoMarcacao(chkAlterarDcb, [this] { alteraDcbSelecionados(); }); });
    connect(btnValorPadrao, &QPushButton::clicked, this, guarded([this](bool) { btnValorPadraoClick(); }));

    // qryMarcar is separate from the search and edit datasets, so bulk changes here do not move
    // the record being edited.
    qryMarcar = new Dataset(this);
    qryMarcar->setObjectName(QStringLiteral("qryMarcar"));
    auto *modelo = new DatasetModel(qryMarcar, this);
    modelo->setColunas({{SIT_RMNRA, QStringLiteral("RMNRA ?"), 70},
                        {SIT_RMNRB, QStringLiteral("RMNRB ?"), 70},
                        {SIT_BMPO, QStringLiteral("BMPO ?"), 70},
                        {QStringLiteral("DES_PRODUTO"), QStringLiteral("Medicamento"), 420},
                        {COD_DCB, QStringLiteral("DCB"), 60}});
    // Only the three flag columns get special cells: a check state, no text, and a green
    // background when the value is "S". The field name is upper-cased because ColunasMarcacao
    // holds upper-case names.
    modelo->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        const int coluna = int(ColunasMarcacao.indexOf(campo.toUpper()));
        if (coluna < 0 || coluna > 2)
            return {};
        const bool marcado = qryMarcar->value(linha, campo).toString() == u"S";
        if (role == Qt::CheckStateRole)
            return marcado ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QString();
        if (role == Qt::BackgroundRole && marcado)
            return QColor(204, 255, 204);
        return {};
    };
    grdMarcar = GradeLista(abaMarcar, QStringLiteral("grdMarcar"), modelo);
    grdMarcar->horizontalHeader()->setSectionsMovable(true);
    grdMarcar->setMouseTracking(true);
    // The viewport filter switches the cursor to a hand over the flag columns.
    grdMarcar->viewport()->installEventFilter(this);
    v->addWidget(grdMarcar, 1);
    // After a reset, the column widths are set again and the filters run again, because hidden
    // rows are tracked by row number.
    connect(modelo, &QAbstractItemModel::modelReset, this, [this, modelo] {
        for (int i = 0; i < modelo->colunas().size(); ++i)
            grdMarcar->setColumnWidth(i, modelo->colunas()[i].largura);
        aplicaFiltrosMarcacao();
    });
    // Double-clicking toggles a flag only in the first three columns; other columns do nothing.
    connect(grdMarcar, &QTableView::doubleClicked, this, guarded([this, modelo](const QModelIndex &i) {
                const QString campo = modelo->campo(i.column());
                if (ColunasMarcacao.indexOf(campo) >= 0 && ColunasMarcacao.indexOf(campo) < 3)
                    alternaMarca(i.row(), campo);
            }));
    // Moving the description column (logical 3) is undone. Example: dragging it from visual 3 to 0
    // gives de 3 and para 0, and moveSection(0, 3) puts it back. Blocking the header's signals
    // keeps the move back from running this handler again.
    connect(grdMarcar->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logico, int de, int para) {
                if (logico != 3)
                    return;
                QHeaderView *h = grdMarcar->horizontalHeader();
                const QSignalBlocker bloqueio(h);
                h->moveSection(para, de);
                Informa(MsgColunaFixa);
            });
    // Distributors mark lists; others mark reports.
    pgControl->addTab(abaMarcar, m_distribuidor ? QStringLiteral("Marcar Listas") : QStringLiteral("Marcar Relatórios"));
}

void TfCad_Produto::aplicaDistribuidor()
{
    rgClasseTerapeutica->hide();
    igTIP_CLASSE_TERAPEUTICA->hide();
    chkRmnra->setText(QStringLiteral("Lista A3, B1 e B2"));
    chkRmnrb->setText(QStringLiteral("Lista C1, C2 e C5"));
    chkBmpo->setText(QStringLiteral("Lista A1 e A2"));
    lblMarqueRelatorios->setText(QStringLiteral("Lista a qual o medicamento pertence"));
    // The search columns are renamed and widened to fit the list-group captions.
    for (auto &c : ColunasPesquisa) {
        if (c.campo == SIT_BMPO)
            c = {SIT_BMPO, QStringLiteral("Lista A1 e A2"), 122};
        else if (c.campo == SIT_RMNRA)
            c = {SIT_RMNRA, QStringLiteral("Lista A3, B1 e B2"), 136};
        else if (c.campo == SIT_RMNRB)
            c = {SIT_RMNRB, QStringLiteral("Lista C1, C2 e C5"), 160};
    }
    // Positions 0 to 2 follow the order given to setColunas: RMNRA, RMNRB, BMPO.
    if (auto *modelo = qobject_cast<DatasetModel *>(grdMarcar->model())) {
        auto colunas = modelo->colunas();
        colunas[0].titulo = QStringLiteral("A3, B1 e B2");
        colunas[1].titulo = QStringLiteral("C1, C2 e C5");
        colunas[2].titulo = QStringLiteral("A1 e A2");
        modelo->setColunas(colunas);
    }
    // A medicine belongs to one list group only: checking one clears the other two.
    const QList<QPair<QCheckBox *, QString>> grupos{{chkRmnra, SIT_RMNRA}, {chkRmnrb, SIT_RMNRB}, {chkBmpo, SIT_BMPO}};
    for (const auto &g : grupos) {
        QCheckBox *caixa = g.first;
        // Unchecking, or a click outside editing, does nothing. The commit comes first, so the
        // clicked box's value is in the record before the other two are set to "N".
        connect(caixa, &QCheckBox::clicked, this, guarded([this, caixa, grupos](bool marcado) {
                    if (!marcado || !qryEdicao->isEditing())
                        return;
                    binder()->commit();
                    for (const auto &outro : grupos)
                        if (outro.first != caixa)
                            qryEdicao->setFieldValue(outro.second, QStringLiteral("N"));
                }));
    }
}

// ---- Display ------------------------------------------------------------------------------------

void TfCad_Produto::mostraClasse()
{
    // With the dataset closed, the class is empty and both buttons end up unchecked.
    const QString classe = qryEdicao->isOpen() ? texto(qryEdicao->fieldByName(CLASSE)) : QString();
    {
        const QSignalBlocker a(rbAntimicrobiano), b(rbControleEspecial);
        // An auto-exclusive group will not let every button be unchecked, so exclusivity is off
        // while both are set. Signals are blocked so the change raises no toggled reactions.
        rbAntimicrobiano->setAutoExclusive(false);
        rbControleEspecial->setAutoExclusive(false);
        rbAntimicrobiano->setChecked(classe == u"1");
        rbControleEspecial->setChecked(classe == u"2");
        rbAntimicrobiano->setAutoExclusive(true);
        rbControleEspecial->setAutoExclusive(true);
    }
    chkUsoProlongado->setVisible(classe == u"1" && !m_distribuidor);
}

void TfCad_Produto::mostraDcb()
{
    // An empty or blank code shows TextoDcbVazio. A code the database does not know yields a null
    // description, which shows as empty text.
    const QString codigo = qryEdicao->isOpen() ? texto(qryEdicao->fieldByName(COD_DCB)).trimmed() : QString();
    if (codigo.isEmpty()) {
        lblDesDcb->setText(TextoDcbVazio);
        return;
    }
    lblDesDcb->setText(texto(DescricaoDcb(qryGeral->database(), codigo)));
}

// ---- Showing and activation ---------------------------------------------------------------------

void TfCad_Produto::FormShow()
{
    // The base show runs first; then the laboratory filter is loaded. The default-values button is
    // shown only when its script file exists.
    TfCad_Modelo::FormShow();
    carregaLaboratorios();
    btnValorPadrao->setVisible(QFile::exists(Sistema.PastaSistema + ArquivoScriptPadrao));
    // A non-empty NovoCodBarra starts a new record when none is being edited, and the bar code,
    // name and unit are then filled in.
    if (!NovoCodBarra.isEmpty()) {
        if (!qryEdicao->isEditing())
            actNovoExecute();
        // What an invoice brings is held to the editors' limits, as typing would be.
        binder()->preset(QStringLiteral("COD_BARRA"), NovoCodBarra);
        binder()->preset(QStringLiteral("DES_PRODUTO"), NovoDesProduto);
        qryEdicao->setFieldValue(QStringLiteral("COD_UNIDADE_MEDIDA"), NovoCodUnidadeMedida);
    }
}

void TfCad_Produto::FormActivate()
{
    TfCad_Modelo::FormActivate();
    // Reloading on each activation shows laboratories added elsewhere. The edit lookup is reloaded
    // only outside editing, so a record being edited keeps its list.
    carregaLaboratorios();
    if (!qryEdicao->isEditing())
        binder()->reloadLookup(fldLaboratorio);
}

void TfCad_Produto::carregaLaboratorios()
{
    // The current choice is remembered by its data and selected again after reloading; if it is
    // gone, findData gives -1 and index 0 is used.
    const QVariant atual = igNUM_PESSOA_LABORATORIO->currentData();
    igNUM_PESSOA_LABORATORIO->clear();
    QSqlQuery q = qryGeral->database().exec(QStringLiteral(
        "SELECT NUM_PESSOA, iif(ifnull(NOM_SIGLA, '') <> '', NOM_SIGLA, NOM_PESSOA) AS NOM FROM vw_laboratorio ORDER BY 2"));
    bool algum = false;
    while (q.next()) {
        if (!algum)
            igNUM_PESSOA_LABORATORIO->addItem(QStringLiteral("-- Todos --"), QStringLiteral("0"));
        algum = true;
        igNUM_PESSOA_LABORATORIO->addItem(q.value(1).toString(), q.value(0).toString());
    }
    const int i = igNUM_PESSOA_LABORATORIO->findData(atual);
    igNUM_PESSOA_LABORATORIO->setCurrentIndex(std::max(0, i));
    lblLaboratorio->setToolTip(algum ? QString() : DicaLaboratorio);
    lblLaboratorio->setText(algum ? QStringLiteral("Laboratório")
                                  : QStringLiteral("Laboratório (") + DicaLaboratorio + QStringLiteral(")"));
}

// ---- Record life cycle --------------------------------------------------------------------------

void TfCad_Produto::bloqueia(bool bloquear)
{
    // m_bloqueado remembers the lock so that actGravarExecute can restore it after a failed save.
    m_bloqueado = bloquear;
    fldNumRegMinSaude->setEnabled(!bloquear);
    btnPesquisarRemoto->setEnabled(!bloquear);
    fldCodUnidadeMedida->setEnabled(!bloquear);
}

void TfCad_Produto::actNovoExecute()
{
    // A new record always starts unlocked.
    bloqueia(false);
    TfCad_Modelo::actNovoExecute();
}

void TfCad_Produto::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(SIT_RMNRA, QStringLiteral("N"));
    ds.setFieldValue(SIT_RMNRB, QStringLiteral("N"));
    ds.setFieldValue(SIT_BMPO, QStringLiteral("N"));
    // The user must choose the class (a distributor's is always "2").
    ds.setFieldValue(CLASSE, m_distribuidor ? QVariant(QStringLiteral("2")) : QVariant());
    ds.setFieldValue(USO_PROLONGADO, QStringLiteral("N"));
    // SEQ_TIPO_PRODUTO is set to 1 here and again before each post.
    ds.setFieldValue(QStringLiteral("SEQ_TIPO_PRODUTO"), 1);
}

void TfCad_Produto::actAlterarExecute()
{
    TfCad_Modelo::actAlterarExecute();
    // Distributors are never locked. Otherwise a product that ItensDoProduto reports as used keeps
    // its registration, remote search and unit disabled, and focus goes to the name.
    if (!qryEdicao->isEditing() || m_distribuidor)
        return;
    const qint64 seq = qryEdicao->fieldByName(QStringLiteral("SEQ_PRODUTO")).toLongLong();
    if (ItensDoProduto(qryGeral->database(), seq) > 0) {
        bloqueia(true);
        Informa(MensagemBloqueioProduto(Usuario.NomPessoa));
        fldDesProduto->setFocus();
    }
}

void TfCad_Produto::actCancelarExecute()
{
    bloqueia(false);
    TfCad_Modelo::actCancelarExecute();
}

bool TfCad_Produto::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    binder()->commit();
    // The four text fields are trimmed in the record, and a DCB that ends up empty is stored as
    // null.
    for (const char *campo : {"DES_APRESENTACAO", "DES_PRODUTO", "COD_BARRA", "COD_DCB"}) {
        const QVariant v = qryEdicao->fieldByName(QLatin1String(campo));
        if (!v.isNull())
            qryEdicao->setFieldValue(QLatin1String(campo), v.toString().trimmed());
    }
    const QString dcb = texto(qryEdicao->fieldByName(COD_DCB));
    if (dcb.isEmpty())
        qryEdicao->setFieldValue(COD_DCB, QVariant());

    GravacaoProduto produto;
    // On insert the product number is 0.
    produto.seqProduto = qryEdicao->state() == Dataset::State::Insert
                             ? 0
                             : qryEdicao->fieldByName(QStringLiteral("SEQ_PRODUTO")).toLongLong();
    produto.registro = texto(qryEdicao->fieldByName(QStringLiteral("NUM_REG_MIN_SAUDE")));
    produto.codDcb = dcb;
    produto.classe = texto(qryEdicao->fieldByName(CLASSE));
    // A non-empty message stops the save; the focus value picks the editor to return to.
    const VerificacaoProduto v = VerificaGravacaoProduto(qryGeral->database(), produto, m_distribuidor);
    if (!v.mensagem.isEmpty()) {
        Informa(v.mensagem);
        switch (v.foco) {
        case VerificacaoProduto::Foco::Dcb: fldCodDcb->setFocus(); break;
        case VerificacaoProduto::Foco::Classe: rbAntimicrobiano->setFocus(); break;
        case VerificacaoProduto::Foco::Registro:
            (m_bloqueado ? static_cast<QWidget *>(fldCodUnidadeMedida) : fldNumRegMinSaude)->setFocus();
            break;
        case VerificacaoProduto::Foco::Nenhum: break;
        }
        return false;
    }
    // The class from the check is written back; class 2 also forces prolonged use to "N".
    qryEdicao->setFieldValue(CLASSE, v.classe);
    if (v.classe == u"2")
        qryEdicao->setFieldValue(USO_PROLONGADO, QStringLiteral("N"));
    // The lock is lifted for the base save. Abort, thrown by qryEdicaoBeforePost on a bad
    // registration, counts as a failed save.
    const bool estavaBloqueado = m_bloqueado;
    bloqueia(false);
    bool gravou = false;
    try {
        gravou = TfCad_Modelo::actGravarExecute();
    } catch (const Abort &) {
        gravou = false;
    }
    // A save that did not happen keeps the record as it was: locked fields stay locked.
    if (!gravou && qryEdicao->isEditing() && estavaBloqueado)
        bloqueia(true);
    return gravou;
}

void TfCad_Produto::qryEdicaoBeforePost(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoBeforePost(ds);
    ds.setFieldValue(QStringLiteral("SEQ_TIPO_PRODUTO"), 1);
    // Example: a registration with 12 digits shows MsgRegistro13Digitos, returns focus to the
    // registration and throws Abort, which actGravarExecute catches.
    if (!RegistroCom13Digitos(texto(ds.fieldByName(QStringLiteral("NUM_REG_MIN_SAUDE"))))) {
        MostraErro(MsgRegistro13Digitos);
        fldNumRegMinSaude->setFocus();
        throw Abort();
    }
    // A distributor's product is always stored as class 2.
    if (m_distribuidor)
        ds.setFieldValue(CLASSE, QStringLiteral("2"));
}

void TfCad_Produto::qryEdicaoAfterPost(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoAfterPost(ds);
    // The marking list reloads on its next visit.
    qryMarcar->close();
}

void TfCad_Produto::actExcluirExecute()
{
    // A product that ProdutoReferenciado finds is not deleted. A closed or empty dataset goes
    // straight to the base.
    if (qryEdicao->isOpen() && !qryEdicao->isEmpty()
        && ProdutoReferenciado(qryGeral->database(), qryEdicao->fieldByName(QStringLiteral("SEQ_PRODUTO")).toLongLong())) {
        Informa(MsgProdutoReferenciado);
        return;
    }
    TfCad_Modelo::actExcluirExecute();
}

// ---- DCB ----------------------------------------------------------------------------------------

void TfCad_Produto::saiCodigoDcb()
{
    // Runs when focus leaves the DCB editor. It only works while editing; an empty entry is left
    // as it is.
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    const QString digitado = texto(qryEdicao->fieldByName(COD_DCB)).trimmed();
    if (digitado.isEmpty())
        return;
    const QString codigo = CodigoDcbProduto(digitado);
    // An unknown code (or one that is not a number) is cleared.
    if (codigo.isEmpty() || DescricaoDcb(qryGeral->database(), codigo).isNull())
        qryEdicao->setFieldValue(COD_DCB, QVariant());
    else
        qryEdicao->setFieldValue(COD_DCB, codigo);
}

void TfCad_Produto::btnLocalizarDcbClick()
{
    // The picker opens on the current code in its stored form. The choice is written only while
    // editing, and focus then moves to the bar code.
    TfLocalizarDCB picker(this);
    const QString atual = qryEdicao->isOpen() ? texto(qryEdicao->fieldByName(COD_DCB)) : QString();
    const auto escolhido = EscolheCodigo(picker, CodigoDcbProduto(atual));
    if (!escolhido || !qryEdicao->isEditing())
        return;
    qryEdicao->setFieldValue(COD_DCB, escolhido->codigo);
    fldCodBarra->setFocus();
}

// ---- Remote look-up -----------------------------------------------------------------------------

void TfCad_Produto::btnPesquisarRemotoClick()
{
    // The check uses the editor's shown text, trimmed. Checks run in order: the registration
    // belongs to an existing product (its name is shown), it has no digits, no connection.
    binder()->commit();
    const QString registro = fldNumRegMinSaude->displayText().trimmed();
    const QString existente = ProdutoDoRegistro(qryGeral->database(), registro);
    if (!existente.isEmpty()) {
        Informa(MsgCodigoMsJaExiste + QuebraLinha + QuebraLinha + existente);
        return;
    }
    if (SomenteNumeros(registro).isEmpty()) {
        Informa(MsgInformeRegistroRemoto);
        return;
    }
    if (!EstaOnline()) {
        Informa(MsgSemConexao);
        return;
    }
    pnlMensagem->setText(MsgConsultandoQuivarel);
    pnlMensagem->show();
    // The wait cursor and message panel are removed before any look-up error is passed on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<ctGetMedicamentoReturn> resposta;
    try {
        resposta = ObtemMedicamento(registro);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        pnlMensagem->hide();
        throw;
    }
    QApplication::restoreOverrideCursor();
    pnlMensagem->hide();

    // An answer with a presentation, once confirmed, opens a new record if needed and fills the
    // returned fields. It saves at once when the unit came back.
    if (resposta && !resposta->des_apresentacao.trimmed().isEmpty()) {
        if (!Confirma(PerguntaMedicamentoEncontrado(*resposta)))
            return;
        if (!qryEdicao->isEditing())
            actNovoExecute();
        const QVariantMap campos = CamposMedicamentoRemoto(*resposta);
        for (auto it = campos.cbegin(); it != campos.cend(); ++it)
            qryEdicao->setFieldValue(it.key(), it.value());
        if (campos.contains(QStringLiteral("COD_UNIDADE_MEDIDA")))
            actGravarExecute();
        return;
    }

    // Otherwise the ANVISA check runs with the search grid disabled.
    TMedicamentoAnvisa medicamento;
    pnlMensagem->setText(MsgVerificandoAnvisa);
    pnlMensagem->show();
    gridePesquisa->setEnabled(false);
    validarRegMs(registro, medicamento, [this] { fldDesProduto->setFocus(); });
    pnlMensagem->hide();
    gridePesquisa->setEnabled(true);
    // Refresh errors after the check are ignored.
    if (qryPesquisa->isOpen())
        try {
            qryPesquisa->refresh();
        } catch (...) {
        }
    // Only a found registration with a commercial presentation fills name and presentation and
    // sets SIT_ANVISA to "S".
    if (medicamento.Encontrado && !medicamento.ApresentacaoComercial.isEmpty()) {
        if (!qryEdicao->isEditing())
            actNovoExecute();
        binder()->preset(QStringLiteral("DES_PRODUTO"), medicamento.NomeComercial);
        binder()->preset(QStringLiteral("DES_APRESENTACAO"), medicamento.ApresentacaoComercial);
        qryEdicao->setFieldValue(QStringLiteral("SIT_ANVISA"), QStringLiteral("S"));
        Informa(QStringLiteral("Produto encontrado: ") + QuebraLinha + medicamento.Descricao);
    } else {
        Informa(MsgRegistroNaoEncontrado);
    }
}

// ---- Marking tab --------------------------------------------------------------------------------

void TfCad_Produto::pgControlChange()
{
    // The backup warning is shown once per window. The list opens on the first visit and after
    // each post closes it.
    TfCad_Modelo::pgControlChange();
    if (pgControl->currentWidget() != abaMarcar)
        return;
    if (!m_avisoBackup) {
        m_avisoBackup = true;
        Informa(MsgBackupMarcacao);
    }
    if (!qryMarcar->isOpen())
        abreMarcacao();
}

void TfCad_Produto::abreMarcacao()
{
    // The current product is remembered so the reopened list can select it again in the
    // description column.
    const QVariant atual = qryMarcar->isOpen() && !qryMarcar->isEmpty() ? qryMarcar->fieldByName(QStringLiteral("SEQ_PRODUTO"))
                                                                       : QVariant();
    qryMarcar->close();
    // DES_PRODUTO here joins name and presentation with a space, with nulls treated as empty.
    qryMarcar->setSql(QStringLiteral(
        "SELECT SEQ_PRODUTO, ifnull(DES_PRODUTO, '') || ' ' || ifnull(DES_APRESENTACAO, '') AS DES_PRODUTO, SIT_RMNRA, "
        "SIT_RMNRB, SIT_BMPO, TIP_CLASSE_TERAPEUTICA, COD_DCB FROM PRODUTO ORDER BY PRODUTO.DES_PRODUTO, "
        "PRODUTO.DES_APRESENTACAO"));
    qryMarcar->open();
    if (atual.isValid() && qryMarcar->locate(QStringLiteral("SEQ_PRODUTO"), atual))
        grdMarcar->setCurrentIndex(grdMarcar->model()->index(qryMarcar->recNo(), 3));
}

void TfCad_Produto::aplicaFiltrosMarcacao()
{
    if (!qryMarcar->isOpen())
        return;
    // A row shows when its description contains the name, ignoring case, and matches the class
    // index and the DCB filter. Example: "Controle Especial" is index 2, so only rows with class
    // "2" stay.
    const QString nome = edtFiltroNome->text().toUpper();
    const int classe = cbxFiltroClasse->currentIndex();
    for (int r = 0; r < qryMarcar->recordCount(); ++r) {
        bool mostra = nome.isEmpty() || qryMarcar->value(r, QStringLiteral("DES_PRODUTO")).toString().toUpper().contains(nome);
        if (classe > 0)
            mostra = mostra && texto(qryMarcar->value(r, CLASSE)) == QString::number(classe);
        // Both sides pass through CodigoDcbProduto, so codes stored in different forms still
        // compare equal.
        if (!m_filtroDcb.isEmpty())
            mostra = mostra && CodigoDcbProduto(texto(qryMarcar->value(r, COD_DCB))) == CodigoDcbProduto(m_filtroDcb);
        grdMarcar->setRowHidden(r, !mostra);
    }
}

// Bulk actions use these keys, so they reach only the rows the filters leave visible.
QList<qint64> TfCad_Produto::chavesFiltradas() const
{
    QList<qint64> chaves;
    if (!qryMarcar->isOpen())
        return chaves;
    for (int r = 0; r < qryMarcar->recordCount(); ++r)
        if (!grdMarcar->isRowHidden(r))
            chaves << qryMarcar->value(r, QStringLiteral("SEQ_PRODUTO")).toLongLong();
    return chaves;
}

void TfCad_Produto::acaoMarcacao(QCheckBox *caixa, const std::function<void()> &acao)
{
    // The check box is a button: its state goes back before the action.
    {
        // By the time clicked arrives the box has already toggled. Flipping it back with signals
        // blocked returns it to its previous state before the action runs.
        const QSignalBlocker bloqueio(caixa);
        caixa->setChecked(!caixa->isChecked());
    }
    guarded(acao)();
}

QString TfCad_Produto::tituloColuna(const QString &coluna) const
{
    // If no column has the field, its name is returned.
    const auto *modelo = qobject_cast<const DatasetModel *>(grdMarcar->model());
    for (const auto &c : modelo->colunas())
        if (c.campo == coluna)
            return c.titulo;
    return coluna;
}

void TfCad_Produto::marcaColuna(const QString &coluna, bool marcar)
{
    // Only the answer 1 goes ahead.
    if (ExibeMensagem(PerguntaMarcarTodos(marcar, tituloColuna(coluna)), QStringLiteral("Confirmação")) != 1)
        return;
    // The same value is written to every visible product. DadosAlterados is set, and the list
    // reloads to show the change.
    MarcaProdutos(qryGeral->database(), coluna, marcar ? QStringLiteral("S") : QStringLiteral("N"), chavesFiltradas());
    Sistema.DadosAlterados = true;
    abreMarcacao();
}

void TfCad_Produto::alteraDcbSelecionados()
{
    // The picker opens with no code chosen. Nothing changes unless a code is picked and confirmed.
    TfLocalizarDCB picker(this);
    picker.setTitulo(QStringLiteral("Selecionar DCB"));
    const auto escolhido = EscolheCodigo(picker, QString());
    if (!escolhido || !Confirma(PerguntaAlterarDcb(escolhido->codigo, escolhido->descricao)))
        return;
    MarcaProdutos(qryGeral->database(), COD_DCB, escolhido->codigo, chavesFiltradas());
    Sistema.DadosAlterados = true;
    abreMarcacao();
}

void TfCad_Produto::alternaMarca(int linha, const QString &coluna)
{
    // Row numbers outside the dataset are ignored.
    if (linha < 0 || linha >= qryMarcar->recordCount())
        return;
    const bool marcado = qryMarcar->value(linha, coluna).toString() == u"S";
    // Moving to the row makes it the current record, so abreMarcacao selects the same product
    // after reloading.
    qryMarcar->setRecNo(linha);
    // Flips the clicked flag of this one product: "S" becomes "N", and anything else becomes "S".
    MarcaProdutos(qryGeral->database(), coluna, marcado ? QStringLiteral("N") : QStringLiteral("S"),
                  {qryMarcar->value(linha, QStringLiteral("SEQ_PRODUTO")).toLongLong()});
    Sistema.DadosAlterados = true;
    abreMarcacao();
}

void TfCad_Produto::btnValorPadraoClick()
{
    const QString arquivo = Sistema.PastaSistema + ArquivoScriptPadrao;
    if (!QFile::exists(arquivo)) {
        Informa(MensagemScriptNaoEncontrado(ArquivoScriptPadrao));
        return;
    }
    // Only "Sim" is consent: closing the box is not.
    if (ExibeMensagem(MsgConfirmaPadrao, QStringLiteral("Alerta")) != 1)
        return;
    // The window is disabled while the script runs; the progress callback processes events so the
    // interface keeps painting. The cursor and window are restored before any error is passed on.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ResultadoScript r;
    try {
        r = ExecutaScriptPadrao(qryGeral->database(), arquivo, [](int, int) { QCoreApplication::processEvents(); });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        throw;
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // A failed script shows its errors, one per line. A successful one hides the button and
    // reloads the list.
    if (!r.aplicado) {
        MostraErro(r.erros.join(QuebraLinha));
        return;
    }
    Sistema.DadosAlterados = true;
    btnValorPadrao->hide();
    abreMarcacao();
    Informa(MsgFimAtualizacao);
}

// ---- Events -------------------------------------------------------------------------------------

bool TfCad_Produto::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the DCB editor normalizes the code; the event still goes on.
    if (watched == fldCodDcb && event->type() == QEvent::FocusOut)
        guarded([this] { saiCodigoDcb(); })();
    // A double click on the description opens the picker and is consumed.
    if (watched == lblDesDcb && event->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { btnLocalizarDcbClick(); })();
        return true;
    }
    // montaEdicao installs filters before montaMarcacao creates the grid, so grdMarcar is tested
    // before use. Over the first three columns the cursor is a hand.
    if (grdMarcar && watched == grdMarcar->viewport() && event->type() == QEvent::MouseMove) {
        const int coluna = grdMarcar->columnAt(static_cast<QMouseEvent *>(event)->position().toPoint().x());
        grdMarcar->viewport()->setCursor(coluna >= 0 && coluna < 3 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return TfCad_Modelo::eventFilter(watched, event);
}
