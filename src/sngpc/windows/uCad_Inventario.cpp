/*
 * Builds the window for the stock inventory: the user lists medicines with batch, quantity, unit
 * and validity, confirms the list on a date, reopens it, rebuilds it from stock, sends it to
 * Anvisa and reviews or corrects past transmissions. It reuses TfCad_Modelo's edit tab, toolbar
 * and qryEdicao, moving the edit panel into a new items tab with a product search group and the
 * item grid, and adds confirmation and transmissions tabs. Three datasets (qryProdutos, qryItens,
 * qryTransmissoes) feed their grids through DatasetModel, whose celula hooks override chosen
 * cells. Whether the inventory is confirmed is read from Estabelecimento.DatInventario on every
 * check, and that decides inserts, deletes, button states and which tabs show. Item checks,
 * pending counts, confirming, reopening and rebuilding are handed to the Inventario functions.
 */
#include "sngpc/windows/uCad_Inventario.h"
#include "frame/RastroSql.h"

#include "frame/CadastroModelo.h"
#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/EditoresCadastro.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LarguraColunas.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/Inventario.h"
#include "sngpc/windows/uEnviar_Inventario.h"
#include "sngpc/windows/uXML_View.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Inventario;

namespace {

// Default order of the item list, by product description then batch. SqlItens starts from this; a
// column title click and the pending-unit check in btnEncerrarInventarioClick replace it with
// other orderings.
const QString SqlItensPadrao = QStringLiteral("SELECT vw_inventario.* FROM vw_inventario ORDER BY DES_PRODUTO,NUM_LOTE");
// Warning text for the confirmation tab while the inventory is open; mostrarSituacao puts it back
// (in red, as plain text) after the tab has shown the HTML situation of a confirmed inventory.
const QString Aviso = QStringLiteral(
    "ATENÇÃO: recomendamos confirmar o inventário no fim do dia ou no fim de semana, sem compras nem vendas "
    "nesse dia, de acordo com o estoque físico real. O primeiro arquivo de movimentação começa no dia "
    "seguinte à confirmação. Depois de confirmado, não é possível incluir nem alterar itens até que o "
    "inventário seja reaberto. Informe a data e clique em \"Gravar Confirmação\".");

// Shared set-up for all three grids: whole-row, single selection, no in-place editing, no row
// header and 22-pixel rows, with the last column stretched to fill the width.
QTableView *grade(QWidget *pai, const QString &nome)
{
    auto *g = new QTableView(pai);
    g->setObjectName(nome);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->setWordWrap(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The designed widths of a grid's columns.
void larguras(QTableView *g, const DatasetModel *m)
{
    LarguraColunas::aplica(g, m->colunas());
    LarguraColunas::loteInteiro(g);
}

// Keeps a grid's current row and its dataset's record together.
void acompanha(QTableView *g, Dataset *ds)
{
    // Grid to dataset: moving the grid's current row moves the dataset's record. The row
    // comparison keeps this from calling setRecNo when the dataset is already there, which would
    // otherwise bounce against the recordChanged connection below.
    QObject::connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, g,
                     [ds](const QModelIndex &atual) {
                         if (atual.isValid() && ds->isOpen() && atual.row() != ds->recNo())
                             ds->setRecNo(atual.row());
                     });
    // Dataset to grid: when code moves the record (locate, setRecNo, first), the grid's current
    // row follows. Together with the check above, each side only acts when the two rows differ, so
    // neither handler triggers the other endlessly.
    QObject::connect(ds, &Dataset::recordChanged, g, [g, ds] {
        if (ds->isOpen() && !ds->isEmpty() && g->model() && g->currentIndex().row() != ds->recNo())
            g->setCurrentIndex(g->model()->index(ds->recNo(), 0));
    });
}

QPushButton *botao(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    return b;
}

} // namespace

TfCad_Inventario::TfCad_Inventario(QWidget *pai) : TfCad_Modelo(pai, QStringLiteral("fCad_Inventario"))
{
    CodigoMovimento = QStringLiteral("EPI");
    Database &db = qryGeral->database();

    // Items tab: the search group, the fields panel (the base edit tab) and the item list.
    const int indiceEdicao = pgControl->indexOf(abaEdicao);
    // The base edit tab is taken out of pgControl here; its widget is reparented into abaItens
    // further down, so the item fields sit above the item list instead of on a tab of their own.
    pgControl->removeTab(indiceEdicao);
    abaItens = new QWidget;
    abaItens->setObjectName(QStringLiteral("abaItens"));
    auto *v = new QVBoxLayout(abaItens);
    // The items tab goes first (index 0); the confirmation tab is inserted at 1 and the
    // transmissions tab at 2.
    pgControl->insertTab(0, abaItens, QStringLiteral("Itens do Inventário"));

    grpLocalizar = new QGroupBox(QStringLiteral("Localizar Medicamento"), abaItens);
    grpLocalizar->setObjectName(QStringLiteral("grpLocalizar"));
    auto *gl = new QGridLayout(grpLocalizar);
    fldPesquisaCodigo = new QLineEdit(grpLocalizar);
    fldPesquisaCodigo->setObjectName(QStringLiteral("fldPesquisaCodigo"));
    // The mask holds 1 + 4 + 4 + 3 + 1 = 13 digits, the same count btnLocalizarProdutoClick
    // requires before it searches by registration.
    aplicaMascara(fldPesquisaCodigo, translateEditMask(QStringLiteral("!9.9999.9999.999-9;1;")).inputMask);
    fldPesquisaNome = new QLineEdit(grpLocalizar);
    fldPesquisaNome->setObjectName(QStringLiteral("fldPesquisaNome"));
    btnLocalizarProduto = botao(grpLocalizar, QStringLiteral("btnLocalizarProduto"), QStringLiteral("Localizar"));
    qryProdutos = new Dataset(this);
    qryProdutos->setDatabase(&db);
    auto *modeloProdutos = new DatasetModel(qryProdutos, this);
    modeloProdutos->setColunas({{QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 300},
                                {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Registro MS"), 120},
                                {QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Un. Medida"), 90},
                                {QStringLiteral("TIP_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 130}});
    // Only the display text of the therapeutic class column is replaced, by textoClasse's text for
    // the stored code; every other cell and role gets an empty QVariant from this hook.
    modeloProdutos->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (campo == u"TIP_CLASSE_TERAPEUTICA" && role == Qt::DisplayRole)
            return textoClasse(qryProdutos->value(linha, QStringLiteral("TIP_CLASSE_TERAPEUTICA")).toString());
        return {};
    };
    grideProdutos = grade(grpLocalizar, QStringLiteral("grideProdutos"));
    grideProdutos->setModel(modeloProdutos);
    larguras(grideProdutos, modeloProdutos);
    // Kept short so the item list below it keeps most of the tab's height.
    grideProdutos->setMaximumHeight(130);
    acompanha(grideProdutos, qryProdutos);
    gl->addWidget(new QLabel(QStringLiteral("Por Código Registro MS"), grpLocalizar), 0, 0);
    gl->addWidget(new QLabel(QStringLiteral("Por Nome ou Parte do Nome"), grpLocalizar), 0, 1);
    gl->addWidget(fldPesquisaCodigo, 1, 0);
    gl->addWidget(fldPesquisaNome, 1, 1);
    gl->addWidget(btnLocalizarProduto, 1, 2);
    gl->addWidget(grideProdutos, 2, 0, 1, 3);
    gl->setColumnStretch(1, 1);
    v->addWidget(grpLocalizar);
    // Hidden until actNovoExecute starts an insert; saving an edit, cancelling and mostrarSituacao
    // hide it again.
    grpLocalizar->hide();

    // The fields panel.
    lblProdutoSelecionado = new QLabel(abaEdicao);
    lblProdutoSelecionado->setObjectName(QStringLiteral("lblProdutoSelecionado"));
    lblProdutoSelecionado->setStyleSheet(QStringLiteral("font-weight: bold;"));
    fldQTD_PRODUTO = campoTexto(QStringLiteral("fldQTD_PRODUTO"), QStringLiteral("QTD_PRODUTO"));
    EditorQuantidade(fldQTD_PRODUTO);
    fldNUM_LOTE = campoTexto(QStringLiteral("fldNUM_LOTE"), QStringLiteral("NUM_LOTE"), kMaxLote);
    fldUnidadeMedida = new QComboBox(abaEdicao);
    fldUnidadeMedida->setObjectName(QStringLiteral("fldUnidadeMedida"));
    {
        // Only units of type 'M' are offered. A blank first entry with data 0 is added, so
        // findData returning -1 for an unknown unit falls back to index 0 through std::max in
        // fldQTD_PRODUTOEnter and grideLancamentoDblClick.
        QSqlQuery q = db.exec(QStringLiteral("SELECT COD_UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA "
                                             "WHERE TIP_UNIDADE_MEDIDA = 'M' ORDER BY DES_UNIDADE_MEDIDA"));
        fldUnidadeMedida->addItem(QString(), 0);
        while (q.next())
            fldUnidadeMedida->addItem(q.value(1).toString(), q.value(0).toInt());
    }
    fldDAT_VALIDADE = campoTexto(QStringLiteral("fldDAT_VALIDADE"), QStringLiteral("DAT_VALIDADE"));
    linha({QStringLiteral("Medicamento Selecionado"), lblProdutoSelecionado});
    linha({QStringLiteral("Quantidade"), fldQTD_PRODUTO, true}, {QStringLiteral("Nº Lote"), fldNUM_LOTE, true});
    linha({QStringLiteral("Unidade Medida"), fldUnidadeMedida}, {QStringLiteral("Data Validade"), fldDAT_VALIDADE});
    // The base edit panel now lives inside the items tab, between the search group and the item
    // list.
    abaEdicao->setParent(abaItens);
    v->addWidget(abaEdicao);
    abaEdicao->show();

    qryItens = new Dataset(this);
    qryItens->setDatabase(&db);
    // SqlItens holds the item query currently in use, so abreItens reopens the list with whatever
    // ordering was last chosen.
    SqlItens = SqlItensPadrao;
    modeloItens = new DatasetModel(qryItens, this);
    modeloItens->setColunas({{QStringLiteral("SEQ_INVENTARIO"), QStringLiteral("Nº"), 40},
                             {QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 300},
                             {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Registro MS"), 120},
                             {QStringLiteral("NUM_LOTE"), QStringLiteral("Nº Lote"), 100},
                             {QStringLiteral("QTD_PRODUTO"), QStringLiteral("Qtd"), 60},
                             {QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Unidade Medida"), 100},
                             {QStringLiteral("TIP_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 130},
                             {QStringLiteral("DAT_VALIDADE"), QStringLiteral("Validade"), 90}});
    // The Nº column shows the row position (linha + 1), not the stored key, so numbering stays
    // 1..n after deletes or reordering. Text colours: red when the unit or the product description
    // is missing, blue when only the class is empty, else black; red is tested first, so a row
    // missing both shows red.
    modeloItens->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (role == Qt::DisplayRole && campo == u"SEQ_INVENTARIO")
            return linha + 1;
        if (role == Qt::DisplayRole && campo == u"TIP_CLASSE_TERAPEUTICA")
            return textoClasse(qryItens->value(linha, QStringLiteral("TIP_CLASSE_TERAPEUTICA")).toString());
        if (role == Qt::ForegroundRole) {
            if (qryItens->value(linha, QStringLiteral("DES_UNIDADE_MEDIDA")).toString().isEmpty()
                || qryItens->value(linha, QStringLiteral("PRODUTO_APRESENTACAO")).toString().trimmed().isEmpty())
                return QColor(Qt::red);
            if (qryItens->value(linha, QStringLiteral("TIP_CLASSE_TERAPEUTICA")).toString().isEmpty())
                return QColor(Qt::blue);
            return QColor(Qt::black);
        }
        return {};
    };
    grideLancamento = grade(abaItens, QStringLiteral("grideLancamento"));
    grideLancamento->setModel(modeloItens);
    larguras(grideLancamento, modeloItens);
    acompanha(grideLancamento, qryItens);
    v->addWidget(grideLancamento, 1);

    // A child label of the window, hidden until mostraAguarde sets its text, centres it and raises
    // it above the tabs during long operations.
    pnlAguarde = new QLabel(MsgGerando, this);
    pnlAguarde->setObjectName(QStringLiteral("pnlAguarde"));
    pnlAguarde->setAlignment(Qt::AlignCenter);
    pnlAguarde->setStyleSheet(QStringLiteral(
        "background: #ffffe1; border: 1px solid gray; font-size: 12pt; font-weight: bold; padding: 12px;"));
    pnlAguarde->hide();

    // The two item buttons above the tabs.
    btnEncerrarInventario = botao(pnlBotoes, QStringLiteral("btnEncerrarInventario"), QStringLiteral("Confirmar o Inventário"));
    btnRecriarInventarioEstoque = botao(pnlBotoes, QStringLiteral("btnRecriarInventarioEstoque"),
                                        QStringLiteral("Gerar o Inventário a Partir do Estoque"));
    // Positions 6 and 7 in the base toolbar's horizontal layout; the XML and delete-transmission
    // buttons are inserted at 8 and 9 afterwards, so they land after these two.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(6, btnEncerrarInventario);
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(7, btnRecriarInventarioEstoque);

    // Confirmation tab.
    abaConfirmacao = new QWidget;
    abaConfirmacao->setObjectName(QStringLiteral("abaConfirmacao"));
    auto *gc = new QGridLayout(abaConfirmacao);
    memAviso = new QTextEdit(abaConfirmacao);
    memAviso->setObjectName(QStringLiteral("memAviso"));
    memAviso->setReadOnly(true);
    fldDataEncerramento = new QLineEdit(abaConfirmacao);
    fldDataEncerramento->setObjectName(QStringLiteral("fldDataEncerramento"));
    // Date mask with underscores for unfilled places; verificaData later receives the field's text
    // as typed.
    aplicaMascara(fldDataEncerramento, translateEditMask(QStringLiteral("99/99/9999;1;_")).inputMask);
    fldDataEncerramento->setMaximumWidth(110);
    btnGravarEncerramento = botao(abaConfirmacao, QStringLiteral("btnGravarEncerramento"), QStringLiteral("Gravar Confirmação"));
    btnCancelarEncerramento = botao(abaConfirmacao, QStringLiteral("btnCancelarEncerramento"), QStringLiteral("Agora Não"));
    btnEnviarXml = botao(abaConfirmacao, QStringLiteral("btnEnviarXml"), QStringLiteral("Enviar Para Anvisa"));
    // Starts disabled; mostrarSituacao enables it only when the inventory is confirmed and no
    // read-only edit is open. atualizaBotoesItens reads this state to disable rebuilding from
    // stock.
    btnEnviarXml->setEnabled(false);
    btnCopiarData = botao(abaConfirmacao, QStringLiteral("btnCopiarData"), QStringLiteral("Utilizar a data da última confirmação"));
    // Shown only by btnEncerrarInventarioClick, and only when an earlier confirmation date exists.
    btnCopiarData->hide();
    lblObs = new QLabel(abaConfirmacao);
    lblObs->setObjectName(QStringLiteral("lblObs"));
    lblObs->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    gc->addWidget(memAviso, 0, 0, 1, 6);
    gc->addWidget(new QLabel(QStringLiteral("Data Confirmação"), abaConfirmacao), 1, 0);
    gc->addWidget(fldDataEncerramento, 1, 1);
    gc->addWidget(btnGravarEncerramento, 1, 2);
    gc->addWidget(btnCancelarEncerramento, 1, 3);
    gc->addWidget(btnEnviarXml, 1, 4);
    gc->addWidget(btnCopiarData, 2, 1, 1, 3);
    gc->addWidget(lblObs, 3, 0, 1, 6);
    gc->setRowStretch(0, 1);
    gc->setColumnStretch(5, 1);
    // Whether this tab shows is decided at the end of the constructor by confirmado(), and later
    // by btnEncerrarInventarioClick and mostrarSituacao.
    pgControl->insertTab(1, abaConfirmacao, QStringLiteral("Confirmação do Inventário"));

    // Transmissions tab.
    abaTransmissoes = new QWidget;
    abaTransmissoes->setObjectName(QStringLiteral("abaTransmissoes"));
    auto *vt = new QVBoxLayout(abaTransmissoes);
    qryTransmissoes = new Dataset(this);
    qryTransmissoes->setDatabase(&db);
    auto *modeloTransmissoes = new DatasetModel(qryTransmissoes, this);
    modeloTransmissoes->setColunas({{QStringLiteral("DAT_INICIO_PERIODO"), QStringLiteral("Confirmado Em"), 100},
                                    {QStringLiteral("DAT_TRANSMISSAO"), QStringLiteral("Transmitido Em"), 130},
                                    {QStringLiteral("DAT_RECEBIMENTO"), QStringLiteral("Recebido Em"), 130},
                                    {QStringLiteral("SIT_VALIDADO"), QStringLiteral("Validado ?"), 70},
                                    {QStringLiteral("SIT_ACEITO"), QStringLiteral("Aceito ?"), 70},
                                    {QStringLiteral("DAT_VALIDACAO"), QStringLiteral("Data Validação"), 130},
                                    {QStringLiteral("DES_RESULTADO_TRANSMISSAO"), QStringLiteral("Resultado"), 400}});
    // Only three columns are touched. The result column is bold; the two flags show a check or a
    // cross, green or red, centred. Any value other than "S", including null, counts as no and
    // shows the red cross.
    modeloTransmissoes->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (campo != u"SIT_VALIDADO" && campo != u"SIT_ACEITO" && campo != u"DES_RESULTADO_TRANSMISSAO")
            return {};
        if (campo == u"DES_RESULTADO_TRANSMISSAO") {
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        const bool sim = qryTransmissoes->value(linha, campo).toString() == u"S";
        if (role == Qt::DisplayRole)
            return sim ? QStringLiteral("✔") : QStringLiteral("✘");
        if (role == Qt::ForegroundRole)
            return sim ? QColor(0, 150, 0) : QColor(200, 0, 0);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    };
    grideTransmissoes = grade(abaTransmissoes, QStringLiteral("grideTransmissoes"));
    grideTransmissoes->setModel(modeloTransmissoes);
    larguras(grideTransmissoes, modeloTransmissoes);
    acompanha(grideTransmissoes, qryTransmissoes);
    vt->addWidget(grideTransmissoes, 1);
    auto *lblMensagem = new QLabel(QStringLiteral("Mensagem Anvisa"), abaTransmissoes);
    lblMensagem->setStyleSheet(QStringLiteral("font-weight: bold;"));
    memMensagemAnvisa = new QPlainTextEdit(abaTransmissoes);
    memMensagemAnvisa->setObjectName(QStringLiteral("memMensagemAnvisa"));
    memMensagemAnvisa->setReadOnly(true);
    memMensagemAnvisa->setMaximumHeight(90);
    vt->addWidget(lblMensagem);
    vt->addWidget(memMensagemAnvisa);
    // Shows DES_ERROS of the current transmission, or nothing when the list is closed or empty.
    // Bound to both recordChanged and rowsChanged so that moving through the list and reopening it
    // both refresh the text.
    auto mostraMensagem = [this] {
        memMensagemAnvisa->setPlainText(qryTransmissoes->isOpen() && !qryTransmissoes->isEmpty()
                                            ? qryTransmissoes->fieldByName(QStringLiteral("DES_ERROS")).toString()
                                            : QString());
    };
    connect(qryTransmissoes, &Dataset::recordChanged, this, mostraMensagem);
    connect(qryTransmissoes, &Dataset::rowsChanged, this, mostraMensagem);

    // Correction panel for a transmission's stored result; it stays hidden until a double-click on
    // a transmission fills it, and both of its buttons hide it again.
    pnlCorrecao = new QGroupBox(QStringLiteral("Resultado Transmissão"), abaTransmissoes);
    pnlCorrecao->setObjectName(QStringLiteral("pnlCorrecao"));
    auto *gcor = new QGridLayout(pnlCorrecao);
    chkValidado = new QCheckBox(QStringLiteral("Foi Validado ?"), pnlCorrecao);
    chkValidado->setObjectName(QStringLiteral("chkValidado"));
    chkAceito = new QCheckBox(QStringLiteral("Foi Aceito ?"), pnlCorrecao);
    chkAceito->setObjectName(QStringLiteral("chkAceito"));
    fldValidadoEm = new QLineEdit(pnlCorrecao);
    fldValidadoEm->setObjectName(QStringLiteral("fldValidadoEm"));
    fldRecebidoEm = new QLineEdit(pnlCorrecao);
    fldRecebidoEm->setObjectName(QStringLiteral("fldRecebidoEm"));
    fldResultado = new QLineEdit(pnlCorrecao);
    fldResultado->setObjectName(QStringLiteral("fldResultado"));
    // 255 characters at most for the result text typed here.
    fldResultado->setMaxLength(255);
    auto *btnGravarCorrecao = botao(pnlCorrecao, QStringLiteral("btnGravarCorrecao"), QStringLiteral("Gravar"));
    auto *btnCancelarCorrecao = botao(pnlCorrecao, QStringLiteral("btnCancelarCorrecao"), QStringLiteral("Cancelar"));
    gcor->addWidget(chkValidado, 0, 0);
    gcor->addWidget(chkAceito, 0, 1);
    gcor->addWidget(new QLabel(QStringLiteral("Validado em:"), pnlCorrecao), 0, 2);
    gcor->addWidget(fldValidadoEm, 0, 3);
    gcor->addWidget(new QLabel(QStringLiteral("Recebido em:"), pnlCorrecao), 0, 4);
    gcor->addWidget(fldRecebidoEm, 0, 5);
    gcor->addWidget(new QLabel(QStringLiteral("Resultado:"), pnlCorrecao), 1, 0);
    gcor->addWidget(fldResultado, 1, 1, 1, 5);
    gcor->addWidget(btnGravarCorrecao, 2, 4);
    gcor->addWidget(btnCancelarCorrecao, 2, 5);
    vt->addWidget(pnlCorrecao);
    pnlCorrecao->hide();
    pgControl->insertTab(2, abaTransmissoes, QStringLiteral("Inventários Transmitidos"));

    btnVerXml = new QToolButton(pnlBotoes);
    btnVerXml->setObjectName(QStringLiteral("btnVerXml"));
    btnVerXml->setText(QStringLiteral("XML"));
    btnVerXml->setAutoRaise(true);
    // The delete-transmission button takes its text, tip and enabled state from this action;
    // pgControlChange enables it only when the list has rows.
    actExcluirTransmissao = new QAction(QStringLiteral("Excluir Transmissão"), this);
    actExcluirTransmissao->setObjectName(QStringLiteral("actExcluirTransmissao"));
    actExcluirTransmissao->setToolTip(QStringLiteral("Excluir a transmissão selecionada"));
    btnExcluirTransmissao = new QToolButton(pnlBotoes);
    btnExcluirTransmissao->setObjectName(QStringLiteral("btnExcluirTransmissao"));
    btnExcluirTransmissao->setDefaultAction(actExcluirTransmissao);
    btnExcluirTransmissao->setAutoRaise(true);
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(8, btnVerXml);
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(9, btnExcluirTransmissao);
    btnVerXml->hide();
    // Both are shown only on the transmissions tab, by pgControlChange.
    btnExcluirTransmissao->hide();

    // Wiring.
    connect(btnLocalizarProduto, &QPushButton::clicked, this, guarded([this](bool) { btnLocalizarProdutoClick(); }));
    connect(fldPesquisaCodigo, &QLineEdit::returnPressed, this, guarded([this] { btnLocalizarProdutoClick(); }));
    connect(fldPesquisaNome, &QLineEdit::returnPressed, this, guarded([this] { btnLocalizarProdutoClick(); }));
    // Name and code searches exclude each other: typing any name clears the code field, and typing
    // digits in the code clears the name, so btnLocalizarProdutoClick sees only one criterion.
    connect(fldPesquisaNome, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!t.isEmpty())
            fldPesquisaCodigo->clear();
    });
    // textEdited fires on each keystroke, so a first digit other than 1 empties the code at once;
    // for example typing 2 leaves the field blank, while 1 is kept and clears the name.
    connect(fldPesquisaCodigo, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!SomenteNumeros(t).isEmpty())
            fldPesquisaNome->clear();
        // Every registration starts with 1.
        const QString digitos = SomenteNumeros(t);
        if (!digitos.isEmpty() && !digitos.startsWith(u'1'))
            fldPesquisaCodigo->clear();
    });
    // A click or activation (Enter or double-click) both show the product chosen and send the user
    // to the quantity field.
    connect(grideProdutos, &QTableView::clicked, this, [this] {
        selecionaProduto();
        fldQTD_PRODUTO->setFocus();
    });
    connect(grideProdutos, &QTableView::activated, this, [this] {
        selecionaProduto();
        fldQTD_PRODUTO->setFocus();
    });
    // Keeps the selected product label in step when the product record moves by keyboard or by
    // locate.
    connect(qryProdutos, &Dataset::recordChanged, this, [this] { selecionaProduto(); });
    // Each keystroke in the quantity fills the unit from the chosen product, when an insert is
    // under way.
    connect(fldQTD_PRODUTO, &QLineEdit::textEdited, this, [this] { fldQTD_PRODUTOEnter(); });
    // An item of the list may be deleted while no edit is open.
    connect(qryItens, &Dataset::recordChanged, this, [this] {
        // While an edit is open the delete action is left to the base class; outside an edit it
        // needs a listed item and an open inventory.
        if (!qryEdicao->isEditing())
            actExcluir->setEnabled(qryItens->isOpen() && !qryItens->isEmpty() && !confirmado());
    });
    connect(grideLancamento, &QTableView::doubleClicked, this, guarded([this](const QModelIndex &) { grideLancamentoDblClick(); }));
    // A title click reorders the item list by that column's field.
    connect(grideLancamento->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int c) { grideLancamentoTitleClick(c); }));
    connect(btnEncerrarInventario, &QPushButton::clicked, this, guarded([this](bool) { btnEncerrarInventarioClick(); }));
    connect(btnRecriarInventarioEstoque, &QPushButton::clicked, this,
            guarded([this](bool) { btnRecriarInventarioEstoqueClick(); }));
    // One button both confirms and reopens: with a confirmation date in place it reopens,
    // otherwise it records the typed date. mostrarSituacao switches its caption between the two.
    connect(btnGravarEncerramento, &QPushButton::clicked, this, guarded([this](bool) {
                if (confirmado())
                    reabrirInventario();
                else
                    btnGravarEncerramentoClick();
            }));
    connect(btnCancelarEncerramento, &QPushButton::clicked, this, guarded([this](bool) { btnCancelarEncerramentoClick(); }));
    connect(btnCopiarData, &QPushButton::clicked, this, guarded([this](bool) { btnCopiarDataClick(); }));
    connect(btnEnviarXml, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarXmlClick(); }));
    connect(btnVerXml, &QToolButton::clicked, this, guarded([this](bool) { btnVerXmlClick(); }));
    connect(actExcluirTransmissao, &QAction::triggered, this, guarded([this](bool) { actExcluirTransmissaoExecute(); }));
    connect(grideTransmissoes, &QTableView::doubleClicked, this, guarded([this](const QModelIndex &) { grideTransmissoesDblClick(); }));
    connect(btnGravarCorrecao, &QPushButton::clicked, this, guarded([this](bool) { btnGravarCorrecaoClick(); }));
    connect(btnCancelarCorrecao, &QPushButton::clicked, this, guarded([this](bool) { btnCancelarCorrecaoClick(); }));

    // Opening.
    abreTransmissoes();
    // The confirmation tab starts visible only when the inventory is already confirmed; otherwise
    // btnEncerrarInventarioClick reveals it. The base search tab and the search and change buttons
    // stay hidden because items are opened from the item grid.
    pgControl->setTabVisible(pgControl->indexOf(abaConfirmacao), confirmado());
    pgControl->setTabVisible(pgControl->indexOf(abaPesquisa), false);
    fldDataEncerramento->clear();
    lblObs->clear();
    memAviso->setPlainText(Aviso);
    memAviso->setStyleSheet(QStringLiteral("color: red;"));
    actExcluir->setToolTip(QStringLiteral("Excluir Item do Inventário (DEL)"));
    actPesquisar->setVisible(false);
    actAlterar->setVisible(false);
    btnPesquisar->hide();
    btnAlterar->hide();
}

TfCad_Inventario *TfCad_Inventario::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Inventario>(pai, forcado,
                                          {QStringLiteral("Cadastrar/Enviar Inventário"), QStringLiteral("INVENTARIO"),
                                           QStringLiteral("SEQ_INVENTARIO"), QStringLiteral("VW_INVENTARIO"),
                                           QStringLiteral("fldPesquisaCodigo")});
}

// Closes each MDI subwindow whose widget carries the object name this window's constructor gives
// itself; does nothing without an MDI area.
void TfCad_Inventario::FechaAberto()
{
    if (QMdiArea *area = janelaPrincipal().areaMdi)
        for (QMdiSubWindow *sub : area->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == u"fCad_Inventario")
                sub->close();
}

// Read anew on every call, so every check in this window follows whatever
// Estabelecimento.DatInventario holds at that moment.
bool TfCad_Inventario::confirmado() const { return Estabelecimento.DatInventario.isValid(); }

// After the base show, the search tab and buttons it may show are hidden again. Delete starts
// disabled until the item record changes and re-enables it. mostrarSituacao may switch the current
// tab, so pgControlChange runs last to lay the toolbar out for the final tab.
void TfCad_Inventario::FormShow()
{
    TfCad_Modelo::FormShow();
    pgControl->setTabVisible(pgControl->indexOf(abaPesquisa), false);
    btnPesquisar->hide();
    btnAlterar->hide();
    abreItens();
    actExcluir->setEnabled(false);
    grpLocalizar->hide();
    mostrarSituacao();
    pgControlChange();
}

// Keeps the current item across the reopen: irPara when given, else the SEQ_INVENTARIO of the
// current row before closing. actExcluirExecute passes -1 so the deleted key is not sought, and
// then sets the row itself.
void TfCad_Inventario::abreItens(const QVariant &irPara)
{
    const QVariant atual = irPara.isValid() ? irPara
                                            : (qryItens->isOpen() && !qryItens->isEmpty()
                                                   ? qryItens->fieldByName(QStringLiteral("SEQ_INVENTARIO"))
                                                   : QVariant());
    qryItens->close();
    qryItens->setSql(SqlItens);
    qryItens->open();
    if (atual.isValid())
        qryItens->locate(QStringLiteral("SEQ_INVENTARIO"), atual);
    atualizaBotoesItens();
}

void TfCad_Inventario::abreTransmissoes()
{
    qryTransmissoes->close();
    qryTransmissoes->setSql(QStringLiteral("select * from transmissao where tip_transmissao = 'I' order by DAT_TRANSMISSAO DESC"));
    qryTransmissoes->open();
}

// Confirming needs at least one item, an open inventory and no edit in progress. Rebuilding from
// stock is off while sending is enabled, which mostrarSituacao allows only for a confirmed
// inventory, and off when confirmed.
void TfCad_Inventario::atualizaBotoesItens()
{
    btnEncerrarInventario->setEnabled(qryItens->isOpen() && !qryItens->isEmpty() && !confirmado()
                                      && !qryEdicao->isEditing());
    btnRecriarInventarioEstoque->setEnabled(!btnEnviarXml->isEnabled() && !confirmado());
}

void TfCad_Inventario::pgControlChange()
{
    // The tabs change while the constructor lays them out.
    if (!btnExcluirTransmissao)
        return;
    const bool itens = pgControl->currentWidget() == abaItens;
    // The record buttons, confirm and rebuild appear only on the items tab (and not when
    // BotoesOcultos); XML and delete-transmission appear only on the transmissions tab, enabled
    // when it has rows.
    for (QToolButton *b : {btnNovo, btnGravar, btnCancelar, btnExcluir})
        b->setVisible(itens && !BotoesOcultos);
    btnEncerrarInventario->setVisible(itens && !BotoesOcultos);
    btnRecriarInventarioEstoque->setVisible(itens && !BotoesOcultos);
    const bool transmissoes = pgControl->currentWidget() == abaTransmissoes;
    const bool temLinhas = qryTransmissoes->isOpen() && !qryTransmissoes->isEmpty();
    btnVerXml->setVisible(transmissoes);
    btnExcluirTransmissao->setVisible(transmissoes);
    btnVerXml->setEnabled(temLinhas);
    actExcluirTransmissao->setEnabled(temLinhas);
    if (itens)
        AtualizaBotoes();
}

// With the item grid focused and the inventory open, Enter opens the current item and Delete
// removes it; returning true consumes the key. Anything else goes to the base class.
bool TfCad_Inventario::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (grideLancamento->hasFocus() && !confirmado()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            grideLancamentoDblClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            actExcluirExecute();
            return true;
        }
    }
    return TfCad_Modelo::FormKeyUp(key, modifiers);
}

// ---- Items ----------------------------------------------------------------------------------------

void TfCad_Inventario::actNovoExecute()
{
    // A confirmed inventory takes no new items. After the base starts the insert, the unit is
    // reset to the blank entry and unlocked, the search group is shown and the product query
    // closed so no earlier product can be saved with the new item. Modo "I" is what
    // fldQTD_PRODUTOEnter requires.
    if (confirmado()) {
        Informa(MsgJaConfirmado, CadastroModelo::CaptionInformacao);
        return;
    }
    TfCad_Modelo::actNovoExecute();
    btnEncerrarInventario->setEnabled(false);
    SomenteLeitura = false;
    fldUnidadeMedida->setCurrentIndex(0);
    fldUnidadeMedida->setEnabled(true);
    fldPesquisaCodigo->clear();
    grpLocalizar->show();
    qryProdutos->close();
    lblProdutoSelecionado->clear();
    Modo = QStringLiteral("I");
    // Undoes the read-only state grideLancamentoDblClick puts on these fields when opening an item
    // of a confirmed inventory.
    for (QWidget *w : std::initializer_list<QWidget *>{fldQTD_PRODUTO, fldNUM_LOTE})
        static_cast<QLineEdit *>(w)->setReadOnly(false);
    fldPesquisaCodigo->setFocus();
}

// Picks one search, in this order: a code with 13 digits and no blank places searches the
// registration; else a name starting with a digit is taken as a bar code (for example 7891234
// matches COD_BARRA exactly); else any name matches part of the description (dipi becomes %dipi%);
// else all products. For distributors every search is limited to therapeutic class '2'.
void TfCad_Inventario::btnLocalizarProdutoClick()
{
    QString sql;
    QVariantList valores;
    const QString filtro = Estabelecimento.SitDistribuidor ? QStringLiteral(" (tip_classe_terapeutica = '2')")
                                                          : QStringLiteral("1=1");
    const QString nome = fldPesquisaNome->text().trimmed();
    if (!fldPesquisaCodigo->text().contains(u' ') && SomenteNumeros(fldPesquisaCodigo->text()).size() == 13) {
        sql = QStringLiteral("SELECT * FROM VW_PRODUTO WHERE NUM_REG_MIN_SAUDE = ? and ") + filtro;
        valores << fldPesquisaCodigo->text();
    } else if (!nome.isEmpty() && nome.at(0).isDigit()) {
        sql = QStringLiteral("SELECT * FROM VW_PRODUTO WHERE COD_BARRA = ? and ") + filtro;
        valores << nome;
    } else if (!nome.isEmpty()) {
        sql = QStringLiteral("SELECT * FROM VW_PRODUTO WHERE DES_PRODUTO LIKE ? and ") + filtro;
        valores << u'%' + nome + u'%';
    } else {
        sql = QStringLiteral("SELECT * FROM VW_PRODUTO where ") + filtro;
    }
    qryProdutos->close();
    qryProdutos->setSql(sql + QStringLiteral(" ORDER BY DES_PRODUTO"));
    qryProdutos->setPositionalParams(valores);
    qryProdutos->open();
    // Called directly so the label is refreshed for the new result, and cleared when the search
    // finds nothing.
    selecionaProduto();
    // Focus follows the result: one product goes straight to the quantity, several to the product
    // grid, none back to the field that was used.
    if (qryProdutos->recordCount() == 1)
        fldQTD_PRODUTO->setFocus();
    else if (qryProdutos->recordCount() > 1)
        grideProdutos->setFocus();
    else if (!nome.isEmpty())
        fldPesquisaNome->setFocus();
    else
        fldPesquisaCodigo->setFocus();
}

void TfCad_Inventario::selecionaProduto()
{
    if (!qryProdutos->isOpen() || qryProdutos->isEmpty()) {
        lblProdutoSelecionado->clear();
        return;
    }
    lblProdutoSelecionado->setText(qryProdutos->fieldByName(QStringLiteral("PRODUTO_APRESENTACAO")).toString());
}

void TfCad_Inventario::fldQTD_PRODUTOEnter()
{
    // Only while inserting, with a product chosen and the edit not read-only. The unit comes from
    // the product; the combo is left open for choice only when the product has no unit (code 0 or
    // less). A product unit not in the list, say 5, gives index 0 (blank) yet keeps the combo
    // locked because 5 > 0.
    if (!qryProdutos->isOpen() || qryProdutos->isEmpty() || Modo != u"I" || SomenteLeitura)
        return;
    const int unidade = qryProdutos->fieldByName(QStringLiteral("COD_UNIDADE_MEDIDA")).toInt();
    fldUnidadeMedida->setCurrentIndex(std::max(0, fldUnidadeMedida->findData(unidade)));
    fldUnidadeMedida->setEnabled(unidade <= 0);
}

bool TfCad_Inventario::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    // Moving focus on lets the field being typed finish its edit before binder()->commit() copies
    // the widgets into qryEdicao.
    focusNextChild();
    binder()->commit();
    // For an insert the search group is visible and a product must be chosen; its SEQ_PRODUTO is
    // copied into the record before the checks read it.
    if (grpLocalizar->isVisible()) {
        if (!qryProdutos->isOpen() || qryProdutos->isEmpty()) {
            MostraErro(MsgNenhumMedicamento);
            return false;
        }
        qryEdicao->setFieldValue(QStringLiteral("SEQ_PRODUTO"), qryProdutos->fieldByName(QStringLiteral("SEQ_PRODUTO")));
    }
    Item item;
    // A new item is checked with seq 0; an edited one with its own key, which verificaItem
    // receives with the rest of the item.
    item.seq = qryEdicao->state() == Dataset::State::Insert ? 0 : qryEdicao->fieldByName(CampoChave).toLongLong();
    item.produto = qryEdicao->fieldByName(QStringLiteral("SEQ_PRODUTO")).toInt();
    item.lote = qryEdicao->fieldByName(QStringLiteral("NUM_LOTE")).toString();
    item.quantidade = qryEdicao->fieldByName(QStringLiteral("QTD_PRODUTO"));
    item.unidade = fldUnidadeMedida->currentData().toInt();
    // In read-only mode (a confirmed inventory, where only the validity may change) the item
    // check, the batch normalisation and the product unit update are all skipped.
    if (!SomenteLeitura) {
        const Recusa r = verificaItem(qryGeral->database(), item);
        if (!r.mensagem.isEmpty()) {
            // verificaItem's refusal chooses between an information and an error box, and which
            // field gets focus; for the unit the list is also dropped open.
            if (r.informa)
                Informa(r.mensagem, CadastroModelo::CaptionInformacao);
            else
                MostraErro(r.mensagem);
            switch (r.foco) {
            case Foco::Unidade:
                fldUnidadeMedida->setFocus();
                fldUnidadeMedida->showPopup();
                break;
            case Foco::Pesquisa: fldPesquisaCodigo->setFocus(); break;
            case Foco::Quantidade: fldQTD_PRODUTO->setFocus(); break;
            case Foco::Produtos: grideProdutos->setFocus(); break;
            case Foco::Nenhum: break;
            }
            return false;
        }
        // The batch is stored trimmed and passed through ledger::batchText, not as typed.
        qryEdicao->setFieldValue(QStringLiteral("NUM_LOTE"), ledger::batchText(trimBlanks(item.lote)));
        // The unit chosen for an item becomes its product's unit.
        const int doProduto = qryGeral->database()
                                  .scalar(QStringLiteral("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?"),
                                          {item.produto})
                                  .toInt();
        // Only when the chosen unit differs is the product updated; the product list is then
        // refreshed and put back on the same product so its unit column matches.
        if (doProduto != item.unidade) {
            qryGeral->database().exec(QStringLiteral("update produto set cod_unidade_medida = ? where seq_produto = ?"),
                                      {item.unidade, item.produto});
            if (qryProdutos->isOpen()) {
                qryProdutos->refresh();
                qryProdutos->locate(QStringLiteral("SEQ_PRODUTO"), item.produto);
            }
        }
    }
    // Captured before the base save, which ends the Insert state.
    const bool inserindo = qryEdicao->state() == Dataset::State::Insert;
    if (!TfCad_Modelo::actGravarExecute())
        return false;
    UltimaChave = qryEdicao->fieldByName(CampoChave);
    // The list is reopened on the saved key so the new or changed item is current.
    abreItens(UltimaChave);
    // After an insert into an open inventory the next insert starts at once, with a cleared
    // search. Otherwise the edit is closed and focus returns to the item list.
    if (inserindo && !confirmado()) {
        // The next item.
        actNovoExecute();
        fldPesquisaNome->clear();
        fldPesquisaCodigo->setFocus();
    } else {
        qryEdicao->close();
        grpLocalizar->hide();
        SomenteLeitura = false;
        AtualizaBotoes();
        mostrarSituacao();
        grideLancamento->setFocus();
    }
    atualizaBotoesItens();
    return true;
}

void TfCad_Inventario::grideLancamentoDblClick()
{
    // Opens the current item for editing. The product search is re-run by the item's registration
    // so qryProdutos holds the item's product and the label shows it, though the search group
    // stays hidden.
    if (!qryItens->isOpen() || qryItens->isEmpty())
        return;
    const QVariant chave = qryItens->fieldByName(QStringLiteral("SEQ_INVENTARIO"));
    EditarRegistro(chave);
    if (!qryEdicao->isOpen() || qryEdicao->isEmpty())
        return;
    qryEdicao->edit();
    AtualizaBotoes();
    // QuantidadeAnteriorItem keeps the quantity the item had when opened.
    QuantidadeAnteriorItem = qryEdicao->fieldByName(QStringLiteral("QTD_PRODUTO")).toInt();
    grpLocalizar->hide();
    fldPesquisaNome->clear();
    fldPesquisaCodigo->setText(qryItens->fieldByName(QStringLiteral("NUM_REG_MIN_SAUDE")).toString());
    btnLocalizarProdutoClick();
    qryProdutos->locate(QStringLiteral("SEQ_PRODUTO"), qryEdicao->fieldByName(QStringLiteral("SEQ_PRODUTO")));
    selecionaProduto();
    // The unit combo shows the item's unit, or the blank entry when that unit is not listed.
    fldUnidadeMedida->setCurrentIndex(
        std::max(0, fldUnidadeMedida->findData(qryItens->fieldByName(QStringLiteral("COD_UNIDADE_MEDIDA")).toInt())));
    Modo = QStringLiteral("A");
    // In a confirmed inventory the item opens read-only apart from the validity date, and Gravar
    // and Cancelar are shown explicitly so that date can be saved.
    SomenteLeitura = confirmado();
    fldQTD_PRODUTO->setReadOnly(SomenteLeitura);
    fldNUM_LOTE->setReadOnly(SomenteLeitura);
    fldUnidadeMedida->setEnabled(!SomenteLeitura);
    if (SomenteLeitura) {
        btnGravar->show();
        btnCancelar->show();
        fldDAT_VALIDADE->setFocus();
    } else {
        fldQTD_PRODUTO->setFocus();
    }
}

void TfCad_Inventario::actExcluirExecute()
{
    // A confirmed inventory keeps its items. When an edit is open, the list is first put on the
    // edited item, so that is the one deleted.
    if (confirmado()) {
        Informa(MsgJaConfirmado, CadastroModelo::CaptionInformacao);
        return;
    }
    if (qryEdicao->isOpen() && !qryEdicao->isEmpty())
        qryItens->locate(QStringLiteral("SEQ_INVENTARIO"), qryEdicao->fieldByName(CampoChave));
    if (!qryItens->isOpen() || qryItens->isEmpty())
        return;
    if (!Confirma(QStringLiteral("Confirma Exclusão do Medicamento ")
                  + qryItens->fieldByName(QStringLiteral("PRODUTO_APRESENTACAO")).toString() + QStringLiteral("?")))
        return;
    // Any open edit is dropped before the row is deleted straight from the table by its key.
    if (qryEdicao->isEditing())
        qryEdicao->cancel();
    qryEdicao->close();
    const int linha = qryItens->recNo();
    qryGeral->database().exec(QStringLiteral("delete from inventario where seq_inventario = ?"),
                              {qryItens->fieldByName(QStringLiteral("SEQ_INVENTARIO"))});
    // Sistema.DadosAlterados is raised after each change this window writes.
    Sistema.DadosAlterados = true;
    // After reopening, the row above the deleted one becomes current: deleting index 2 selects
    // index 1, and deleting index 0 selects index 0.
    abreItens(QVariant(QVariant::fromValue<qint64>(-1)));
    if (!qryItens->isEmpty())
        qryItens->setRecNo(std::max(0, linha - 1));
    fldPesquisaCodigo->clear();
    fldPesquisaNome->clear();
    AtualizaBotoes();
    atualizaBotoesItens();
    actExcluir->setEnabled(!qryItens->isEmpty());
    grideLancamento->setFocus();
}

// Besides the base cancel, the edit is closed, the search group hidden and read-only mode reset,
// so the next open starts from a clean state.
void TfCad_Inventario::actCancelarExecute()
{
    TfCad_Modelo::actCancelarExecute();
    qryEdicao->close();
    grpLocalizar->hide();
    SomenteLeitura = false;
    atualizaBotoesItens();
    mostrarSituacao();
}

void TfCad_Inventario::grideLancamentoTitleClick(int coluna)
{
    const QString campo = modeloItens->campo(coluna);
    const QString anterior = SqlItens;
    // Orders by the field behind the clicked column.
    SqlItens = QStringLiteral("SELECT * FROM VW_INVENTARIO ORDER BY ") + campo;
    try {
        abreItens();
    } catch (const Error &) {
        RastroSql::grava(QStringLiteral("a.sql"), SqlItens);
        SqlItens = anterior;
        abreItens();
    }
}

// ---- Confirmation ---------------------------------------------------------------------------------

void TfCad_Inventario::btnEncerrarInventarioClick()
{
    // Pending items block the confirmation and are reported. When some lack a unit, the list is
    // sorted by unit and moved to its first row before the message.
    const Pendencias p = contaPendencias(qryGeral->database());
    const QString m = mensagemPendencias(p);
    if (!m.isEmpty()) {
        if (p.semUnidade > 0) {
            SqlItens = QStringLiteral("SELECT * FROM VW_INVENTARIO ORDER BY DES_UNIDADE_MEDIDA");
            abreItens();
            qryItens->first();
        }
        Informa(m, CadastroModelo::CaptionInformacao);
        return;
    }
    // The normal record buttons are hidden while the confirmation tab is in use;
    // btnCancelarEncerramentoClick brings them back.
    EscondeBotoes();
    btnEncerrarInventario->hide();
    btnRecriarInventarioEstoque->hide();
    pgControl->setTabVisible(pgControl->indexOf(abaConfirmacao), true);
    pgControl->setCurrentWidget(abaConfirmacao);
    if (Estabelecimento.DatInventarioAntiga.isValid()) {
        btnCopiarData->show();
        btnCopiarData->setToolTip(QStringLiteral("Utilizar a data da última confirmação ")
                                  + Estabelecimento.DatInventarioAntiga.date().toString(QStringLiteral("dd/MM/yyyy"))
                                  + u'.');
    }
    fldDataEncerramento->setFocus();
}

void TfCad_Inventario::btnCopiarDataClick()
{
    // Fills the date in the same dd/MM/yyyy form the field's mask expects.
    if (Estabelecimento.DatInventarioAntiga.isValid())
        fldDataEncerramento->setText(Estabelecimento.DatInventarioAntiga.date().toString(QStringLiteral("dd/MM/yyyy")));
}

void TfCad_Inventario::btnCancelarEncerramentoClick()
{
    pgControl->setCurrentWidget(abaItens);
    // The confirmation tab is hidden again only while the inventory is still open; a confirmed one
    // keeps it.
    if (!confirmado())
        pgControl->setTabVisible(pgControl->indexOf(abaConfirmacao), false);
    MostraBotoes();
    btnPesquisar->hide();
    btnAlterar->hide();
    btnCopiarData->hide();
    pgControlChange();
    atualizaBotoesItens();
}

void TfCad_Inventario::reabrirInventario()
{
    // With the inventory confirmed, btnGravarEncerramentoClick takes its reopen branch and takes
    // the date from Estabelecimento, not from this field; if the user declines, it writes the date
    // back.
    fldDataEncerramento->clear();
    btnGravarEncerramentoClick();
}

void TfCad_Inventario::btnGravarEncerramentoClick()
{
    // Confirming needs a date that passes verificaData, a yes, and a date not before DataMinima,
    // which is checked only after the question. A negative count of earlier movements stops
    // without confirming; a positive one is passed to confirma as true.
    const bool confirmando = !confirmado();
    QDate data = confirmando ? QDate() : Estabelecimento.DatInventario.date();
    if (confirmando) {
        const DataConfirmacao d = verificaData(fldDataEncerramento->text());
        if (!d.mensagem.isEmpty()) {
            Informa(d.mensagem, CadastroModelo::CaptionInformacao);
            if (d.focaCampo)
                fldDataEncerramento->setFocus();
            return;
        }
        data = d.data;
    }
    if (!Confirma(confirmando ? PerguntaConfirmar : PerguntaReabrir)) {
        if (!confirmando)
            fldDataEncerramento->setText(data.toString(QStringLiteral("dd/MM/yyyy")));
        return;
    }
    Database &db = qryGeral->database();
    if (confirmando) {
        if (data < DataMinima) {
            Informa(MsgDataMinima, CadastroModelo::CaptionInformacao);
            return;
        }
        const int n = ContaMovimentacoesAnteriores(QDateTime(data, QTime(0, 0)));
        if (n < 0)
            return;
        try {
            // The waiting label is hidden on both success and failure; on failure the message says
            // the inventory stays open.
            mostraAguarde(MsgRecalculandoEstoque);
            confirma(db, data, n > 0);
            pnlAguarde->hide();
        } catch (const Error &e) {
            pnlAguarde->hide();
            MostraErro(QStringLiteral("Não foi possível confirmar o inventário; ele continua aberto.\n\r\n\r") + e.message());
            return;
        }
        btnCopiarData->hide();
        abreTransmissoes();
        abreItens();
        Sistema.DadosAlterados = true;
        Informa(MsgConfirmado, CadastroModelo::CaptionInformacao);
    } else {
        // Reopening arms the main window's inventory timer and closes this window; the single-shot
        // timer runs Sair only after this handler has returned.
        reabre(db);
        Informa(MsgReaberto, CadastroModelo::CaptionInformacao);
        Sistema.DadosAlterados = true;
        armaTelaInventario();
        QTimer::singleShot(0, this, [this] { Sair(); });
        return;
    }
    // Reached only after a successful confirmation, so the tab then shows the confirmed situation.
    mostrarSituacao();
}

void TfCad_Inventario::mostraAguarde(const QString &texto)
{
    pnlAguarde->setText(texto);
    pnlAguarde->adjustSize();
    // Centres the label on the window. processEvents excluding user input lets it paint before the
    // long work starts without letting clicks through.
    pnlAguarde->move((width() - pnlAguarde->width()) / 2, (height() - pnlAguarde->height()) / 2);
    pnlAguarde->show();
    pnlAguarde->raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfCad_Inventario::armaTelaInventario()
{
    // Starts the timer named timerTelaInventario on the main window when both exist; otherwise
    // nothing happens.
    if (QWidget *principal = janelaPrincipal().janela)
        if (auto *t = principal->findChild<QTimer *>(QStringLiteral("timerTelaInventario")))
            t->start();
}

// Two states. A confirmed inventory with no read-only edit shows the situation of the last
// transmission, locks the date and turns the main button into reopening. Anything else returns to
// the items tab with sending disabled. The inner reset runs only when not confirmed, so editing a
// confirmed item's validity leaves the confirmation tab as it was.
void TfCad_Inventario::mostrarSituacao()
{
    btnEnviarXml->setEnabled(true);
    btnEnviarXml->show();
    pgControl->setTabVisible(pgControl->indexOf(abaTransmissoes), true);
    if (confirmado() && !SomenteLeitura) {
        pgControl->setTabVisible(pgControl->indexOf(abaConfirmacao), true);
        fldDataEncerramento->setText(Estabelecimento.DatInventario.date().toString(QStringLiteral("dd/MM/yyyy")));
        btnCancelarEncerramento->setText(QStringLiteral("Voltar"));
        QString html = QStringLiteral("<div style='text-align:center; font-size:18pt;'>");
        // Each line of the situation becomes one centred span, its text HTML-escaped and its
        // colour black when none is given.
        for (const LinhaSituacao &l : situacao(ultimaTransmissao(qryGeral->database())))
            html += QStringLiteral("<span style='color:%1'>%2</span><br>")
                        .arg(l.cor.isEmpty() ? QStringLiteral("black") : l.cor, l.texto.toHtmlEscaped());
        html += QStringLiteral("</div>");
        memAviso->setStyleSheet(QStringLiteral("background: white;"));
        memAviso->setHtml(html);
        btnGravarEncerramento->setText(QStringLiteral("Reabrir Inventário"));
        btnEnviarXml->setEnabled(true);
        EscondeBotoes();
        btnCancelarEncerramento->hide();
        btnEncerrarInventario->hide();
        btnRecriarInventarioEstoque->hide();
        fldDataEncerramento->setReadOnly(true);
        fldDataEncerramento->setEnabled(false);
        // The note about existing movements is set only when movements exist; otherwise lblObs
        // keeps what it had.
        if (existeMovimentacao())
            lblObs->setText(MsgMovimentacaoExistente);
    } else {
        pgControl->setCurrentWidget(abaItens);
        btnEnviarXml->setEnabled(false);
        // The search group shows only while an insert is being edited.
        grpLocalizar->setVisible(qryEdicao->isEditing() && Modo == u"I");
        if (!confirmado()) {
            btnGravarEncerramento->setText(QStringLiteral("Gravar Confirmação"));
            btnCancelarEncerramento->setText(QStringLiteral("Agora Não"));
            btnCancelarEncerramento->show();
            fldDataEncerramento->setReadOnly(false);
            fldDataEncerramento->setEnabled(true);
            memAviso->setStyleSheet(QStringLiteral("color: red;"));
            memAviso->setPlainText(Aviso);
            lblObs->clear();
        }
    }
    // Rebuilding from stock is allowed only while sending is not, so never for a confirmed
    // inventory shown in the first state above.
    btnRecriarInventarioEstoque->setEnabled(!btnEnviarXml->isEnabled());
}

bool TfCad_Inventario::existeMovimentacao() { return Inventario::existeMovimentacao(qryGeral->database()); }

void TfCad_Inventario::btnRecriarInventarioEstoqueClick()
{
    Database &db = qryGeral->database();
    // Rebuilding needs stock movements to exist and the user's yes. The item and product queries
    // are closed first, and the progress callback ignores its arguments and only lets the window
    // repaint.
    if (!existeMovimentacao()) {
        Informa(MsgSemMovimentacao, CadastroModelo::CaptionInformacao);
        return;
    }
    if (!Confirma(PerguntaRecriar))
        return;
    mostraAguarde(MsgGerando);
    qryItens->close();
    qryProdutos->close();
    try {
        recriaDoEstoque(db, Clock::now(), Sistema.PastaSistema, [](const QString &, int, int) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const Error &e) {
        // On failure the item list is reopened and the error shown; the window stays open.
        pnlAguarde->hide();
        abreItens();
        MostraErro(QStringLiteral("Não foi possível gerar o inventário; nada foi alterado.\n\r\n\r") + e.message());
        return;
    }
    pnlAguarde->hide();
    abreItens();
    Sistema.DadosAlterados = true;
    Informa(MsgRecriado, CadastroModelo::CaptionInformacao);
    // After a rebuild the main window's inventory timer is armed and this window closes once the
    // handler returns.
    armaTelaInventario();
    QTimer::singleShot(0, this, [this] { Sair(); });
}

// ---- Sending and transmissions --------------------------------------------------------------------

void TfCad_Inventario::btnEnviarXmlClick()
{
    // Sending needs a connection. After TfEnviar_Inventario::Mostrar returns, the transmissions
    // and the situation are reloaded so a new transmission shows.
    if (!EstaOnline()) {
        Informa(MsgSemInternet, CadastroModelo::CaptionInformacao);
        return;
    }
    TfEnviar_Inventario::Mostrar(this);
    abreTransmissoes();
    mostrarSituacao();
}

void TfCad_Inventario::btnVerXmlClick()
{
    if (!qryTransmissoes->isOpen() || qryTransmissoes->isEmpty())
        return;
    // Shows the XML stored for the selected transmission, with a suggested file name; a blank XML
    // shows nothing.
    const QString xml = qryTransmissoes->fieldByName(QStringLiteral("XML_TRANSMITIDO")).toString();
    if (xml.trimmed().isEmpty())
        return;
    TfXML_View::Mostrar(this, QStringLiteral("XML Inventário"), xml, QStringLiteral("XML Inventario.xml"));
}

void TfCad_Inventario::actExcluirTransmissaoExecute()
{
    if (!qryTransmissoes->isOpen() || qryTransmissoes->isEmpty())
        return;
    // An accepted transmission is refused with a message. The DELETE repeats the same condition,
    // so this statement never removes a row whose SIT_ACEITO is 'S'.
    if (qryTransmissoes->fieldByName(QStringLiteral("SIT_ACEITO")).toString() == u"S") {
        Informa(MsgTransmissaoAceita, CadastroModelo::CaptionInformacao);
        return;
    }
    if (!Confirma(PerguntaExcluirTransmissao))
        return;
    qryGeral->database().exec(QStringLiteral("DELETE FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ? AND coalesce(SIT_ACEITO, '') <> 'S'"),
                              {qryTransmissoes->fieldByName(QStringLiteral("SEQ_TRANSMISSAO"))});
    abreTransmissoes();
    pgControlChange();
}

void TfCad_Inventario::grideTransmissoesDblClick()
{
    if (!qryTransmissoes->isOpen() || qryTransmissoes->isEmpty())
        return;
    // SeqCorrecao remembers which transmission the panel edits until it is saved or cancelled.
    SeqCorrecao = qryTransmissoes->fieldByName(QStringLiteral("SEQ_TRANSMISSAO")).toLongLong();
    chkValidado->setChecked(qryTransmissoes->fieldByName(QStringLiteral("SIT_VALIDADO")).toString() == u"S");
    chkAceito->setChecked(qryTransmissoes->fieldByName(QStringLiteral("SIT_ACEITO")).toString() == u"S");
    // Null or invalid date and time values give an empty field; others are shown as dd/MM/yyyy
    // HH:mm:ss, the first form btnGravarCorrecaoClick reads back.
    auto dataHora = [this](const char *campo) {
        const QVariant v = qryTransmissoes->fieldByName(QLatin1String(campo));
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
    };
    fldValidadoEm->setText(dataHora("DAT_VALIDACAO"));
    fldRecebidoEm->setText(dataHora("DAT_RECEBIMENTO"));
    fldResultado->setText(qryTransmissoes->fieldByName(QStringLiteral("DES_RESULTADO_TRANSMISSAO")).toString());
    pnlCorrecao->show();
    fldResultado->setFocus();
}

void TfCad_Inventario::btnGravarCorrecaoClick()
{
    // Without a transmission chosen by double-click the panel just closes.
    if (SeqCorrecao <= 0) {
        pnlCorrecao->hide();
        return;
    }
    Database &db = qryGeral->database();
    // The stored row is read again by key; when it no longer exists nothing is saved, and the
    // panel still closes and the lists reload.
    std::optional<EstadoTransmissao::Linha> l = EstadoTransmissao::le(db, SeqCorrecao);
    if (l) {
        // Accepts dd/MM/yyyy HH:mm:ss, or a date alone in dd/MM/yyyy, which becomes that day at
        // 00:00; any other text, blank included, becomes a null QDateTime.
        auto dataHora = [](const QString &t) {
            QDateTime dt = QDateTime::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
            return dt.date().isValid() ? dt : QDateTime();
        };
        l->sitValidado = chkValidado->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
        l->sitAceito = chkAceito->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
        l->validacao = dataHora(fldValidadoEm->text());
        l->recebimento = dataHora(fldRecebidoEm->text());
        l->resultado = fldResultado->text();
        // The hash is taken again from the result text, so editing the result also changes the
        // stored hash.
        l->hash = ExtraiHash(l->resultado);
        EstadoTransmissao::gravaEstado(db, *l);
    }
    SeqCorrecao = 0;
    pnlCorrecao->hide();
    abreTransmissoes();
    mostrarSituacao();
}

void TfCad_Inventario::btnCancelarCorrecaoClick()
{
    // Clearing the key makes a later Gravar without a new double-click do nothing.
    SeqCorrecao = 0;
    pnlCorrecao->hide();
}
