/*
 * Runs the exit-note window shared by the transfer ("SPT"), return ("SPD") and distributor-sale
 * ("SPV") subclasses; the code picks the title, list source, search filter and options. The note
 * header lives in qryEdicao (NOTA_FISCAL). One item at a time is edited in qryProdutoNf
 * (NOTA_FISCAL_ITEM), while qryMovimentacaoProduto lists all items of the note for the grid.
 * Header saves, item saves and deletes go through m_nota, and its BooksRefusal exceptions become
 * messages. Items can only be added once the header has a saved key (numeroNota() > 0): save the
 * header first, then open or append an item, then save or cancel it, then reload the list.
 */
#include "stock/windows/uCad_Saida.h"

#include "frame/CadastroModelo.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/EditoresCadastro.h"
#include "frame/windows/FiltroEventos.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/DatasetModel.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LarguraColunas.h"
#include "registers/windows/uLocalizarProduto.h"
#include "stock/windows/ComponentesSaida.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

namespace {

// Field names shared by the header, the item and the list datasets; ChaveNota links an item to its
// note.
const QString ChaveItem = QStringLiteral("SEQ_NOTA_FISCAL_ITEM");
const QString ChaveNota = QStringLiteral("SEQ_NOTA_FISCAL");
const QString Produto = QStringLiteral("SEQ_PRODUTO");
const QString Lote = QStringLiteral("NUM_LOTE_PRODUTO");
const QString Quantidade = QStringLiteral("QTD_PRODUTO");

// The note's items with what the grid shows of their product.
const QString SqlItens =
    QStringLiteral(
        "SELECT I.*, P.DES_PRODUTO || ' ' || ifnull(P.DES_APRESENTACAO, '') AS PRODUTO_APRESENTACAO, "
        "P.DES_PRODUTO, P.DES_APRESENTACAO, P.NUM_REG_MIN_SAUDE, P.COD_UNIDADE_MEDIDA, U.DES_UNIDADE_MEDIDA, ")
    + saida::SqlClasseTerapeutica
    + QStringLiteral(" "
                     "FROM NOTA_FISCAL_ITEM I JOIN PRODUTO P ON P.SEQ_PRODUTO = I.SEQ_PRODUTO "
                     "LEFT JOIN UNIDADE_MEDIDA U ON U.COD_UNIDADE_MEDIDA = P.COD_UNIDADE_MEDIDA "
                     "WHERE I.SEQ_NOTA_FISCAL = :SEQ_NOTA_FISCAL ORDER BY I.SEQ_NOTA_FISCAL_ITEM");

// A return's list: no view holds it, so the notes are read with their destination here.
const QString ListaDevolucao =
    QStringLiteral("(SELECT N.*, P.NUM_CPF_CNPJ, P.NOM_PESSOA, T.DES_TIPO_OPERACAO_NF FROM NOTA_FISCAL N "
                   "JOIN TIPO_OPERACAO_NF T ON T.COD_TIPO_OPERACAO_NF = N.COD_TIPO_OPERACAO_NF "
                   "LEFT JOIN PESSOA P ON P.NUM_PESSOA = N.NUM_PESSOA) DEVOLUCOES");

// Abandons the header's post without a message of its own (it has shown one).
class PostAbandonado : public Error
{
public:
    // Has an empty message because qryEdicaoBeforePost has already informed the user;
    // actGravarExecute catches it and just returns false.
    PostAbandonado() : Error(QString()) {}
};

// The button is parented to pai, so Qt's object tree owns and deletes it.
QToolButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// A return ("SPD") lists from the ListaDevolucao subquery, which supplies the destination and
// operation columns. Every other code uses the list view of its movement kind.
AberturaCadastro abertura(const saida::JanelaSaida &j)
{
    const QString codigo = QLatin1String(j.codigo);
    const QString lista = codigo == u"SPD" ? ListaDevolucao : QLatin1String(movementWindowKind(codigo)->listView);
    return {QString::fromUtf8(j.titulo), QStringLiteral("NOTA_FISCAL"), ChaveNota, lista, QStringLiteral("fldNumNf")};
}

} // namespace

// janelaSaida(codigo) is evaluated twice: once for the object name handed to the base, and once to
// initialise Tipo, because the base is built before Tipo.
TfCad_Saida::TfCad_Saida(const QString &codigo, QWidget *parent)
    : TfCad_Modelo(parent, QLatin1String(saida::janelaSaida(codigo).nomeObjeto)), Tipo(saida::janelaSaida(codigo))
{
    CodigoMovimento = QLatin1String(Tipo.codigo);
    TipoMovimento = Tipo.tipo;
    FiltroPesquisa = QStringLiteral("COD_TIPO_OPERACAO_NF = '%1'").arg(CodigoMovimento); // our own constant
    OrdemPesquisa = QLatin1String(movementWindowKind(CodigoMovimento)->searchOrder);

    // qryMovimentacaoProduto is read-only and keyed by SEQ_NOTA_FISCAL. qryProdutoNf fetches one
    // item by its key and is the only item dataset given an update table, so item edits are
    // written only through it.
    qryMovimentacaoProduto = new Dataset(this);
    qryMovimentacaoProduto->setSql(SqlItens);
    qryProdutoNf = new Dataset(this);
    qryProdutoNf->setSql(
        QStringLiteral("SELECT * FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = :SEQ_NOTA_FISCAL_ITEM"));
    qryProdutoNf->setUpdateTable(QStringLiteral("NOTA_FISCAL_ITEM"), ChaveItem);
    // With a Tipo.tipo the controller is built from that value, otherwise from the code string.
    // Either way it gets qryEdicao and qryProdutoNf, so it must be created after qryProdutoNf
    // exists.
    m_nota = Tipo.tipo ? std::make_unique<MovementNoteController>(*Tipo.tipo, *qryEdicao, qryProdutoNf)
                       : std::make_unique<MovementNoteController>(CodigoMovimento, *qryEdicao, qryProdutoNf);
    // Reads the sent date from the controller on each call, not once at construction.
    DataEnviada = [this] { return m_nota->sentDate(); };

    // Header.
    gbDestino = new QGroupBox(QString::fromUtf8(Tipo.grupoDestino), abaEdicao);
    gbDestino->setObjectName(QStringLiteral("gbDestino"));
    // Both destination fields are read-only and are filled only by mostraDestino from NUM_PESSOA;
    // the "..." button is the only way to choose a destination.
    fldCnpjDestino = new QLineEdit(gbDestino);
    fldCnpjDestino->setObjectName(QStringLiteral("fldCnpjDestino"));
    fldCnpjDestino->setReadOnly(true);
    fldNomeDestino = new QLineEdit(gbDestino);
    fldNomeDestino->setObjectName(QStringLiteral("fldNomeDestino"));
    fldNomeDestino->setReadOnly(true);
    btnDestino = botao(gbDestino, "btnDestino", QStringLiteral("..."));
    auto *destino = new QHBoxLayout(gbDestino);
    destino->addWidget(new QLabel(QStringLiteral("CNPJ"), gbDestino));
    destino->addWidget(fldCnpjDestino);
    destino->addWidget(fldNomeDestino, 1);
    destino->addWidget(btnDestino);
    // fldNumNf is the widget name that abertura hands to abreCadastro.
    fldNumNf = campoTexto(QStringLiteral("fldNumNf"), QStringLiteral("NUM_NF"), 20);
    fldDataNf = campoTexto(QStringLiteral("fldDataNf"), QStringLiteral("DAT_NF"));
    fldDataSaida = campoTexto(QStringLiteral("fldDataSaida"), QStringLiteral("DAT_OPERACAO"));
    // Rows are stacked in call order: establishment strip, destination group, NF number and date,
    // then exit date.
    linha(saida::faixaEstabelecimento(abaEdicao));
    linha(gbDestino);
    linha({QStringLiteral("Nº Nota Fiscal"), fldNumNf, true}, {QStringLiteral("Data Nota Fiscal"), fldDataNf, true});
    linha({QStringLiteral("Data da Saída"), fldDataSaida, true});

    // Items.
    pnlItens = new QFrame(abaEdicao);
    pnlItens->setObjectName(QStringLiteral("pnlItens"));
    pnlItens->setFrameShape(QFrame::StyledPanel);
    // Lot and quantity are bound to qryProdutoNf. GravarItem commits this binder before it
    // validates, so the typed values reach the dataset first.
    m_itemBinder = new FieldBinder(qryProdutoNf, this);
    btnNovoItem = botao(pnlItens, "btnNovoItem", QStringLiteral("Novo Item"));
    btnGravarItem = botao(pnlItens, "btnGravarItem", QStringLiteral("Gravar Item"));
    btnCancelarItem = botao(pnlItens, "btnCancelarItem", QStringLiteral("Cancelar"));
    btnExcluirItem = botao(pnlItens, "btnExcluirItem", QStringLiteral("Excluir Item"));
    fldProduto = new QLineEdit(pnlItens);
    fldProduto->setObjectName(QStringLiteral("fldProduto"));
    fldProduto->setReadOnly(true);
    btnProduto = botao(pnlItens, "btnProduto", QStringLiteral("..."));
    fldLote = new QLineEdit(pnlItens);
    fldLote->setObjectName(QStringLiteral("fldLote"));
    EditorLote(fldLote);
    m_itemBinder->bind(fldLote, Lote);
    fldQuantidade = new QLineEdit(pnlItens);
    fldQuantidade->setObjectName(QStringLiteral("fldQuantidade"));
    EditorQuantidade(fldQuantidade);
    m_itemBinder->bind(fldQuantidade, Quantidade);
    cbxUnidade = new QComboBox(pnlItens);
    cbxUnidade->setObjectName(QStringLiteral("cbxUnidade"));
    saida::preencheUnidades(cbxUnidade);
    // CancelarItem is passed as the panel's cancel action, so the panel cancels an item the same
    // way the Cancelar button does.
    painelItem(qryProdutoNf, m_itemBinder, cbxUnidade, [this] { CancelarItem(); });
    grdItens = new QTableView(pnlItens);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->setMinimumHeight(160);
    // The grid shows qryMovimentacaoProduto, so it changes only when abreItens reopens that
    // dataset.
    m_modeloItens = new DatasetModel(qryMovimentacaoProduto, this);
    m_modeloItens->setColunas({{QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 280},
                               {Quantidade, QStringLiteral("Qtd"), 50},
                               {Lote, QStringLiteral("Nº Lote"), 90},
                               {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Reg MS"), 110},
                               {QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Unidade"), 80},
                               {QStringLiteral("DES_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 130}});
    grdItens->setModel(m_modeloItens);
    LarguraColunas::aplica(grdItens, m_modeloItens->colunas());
    LarguraColunas::loteInteiro(grdItens);

    auto *itens = new QGridLayout(pnlItens);
    auto *titulo = new QLabel(QStringLiteral("Itens da NF"), pnlItens);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    itens->addWidget(titulo, 0, 0, 1, 4);
    auto *botoes = new QHBoxLayout;
    for (QToolButton *b : {btnNovoItem, btnGravarItem, btnCancelarItem, btnExcluirItem})
        botoes->addWidget(b);
    botoes->addStretch(1);
    itens->addLayout(botoes, 1, 0, 1, 4);
    itens->addWidget(RotuloCampo(pnlItens, QStringLiteral("Nome do Medicamento"), fldProduto), 2, 0);
    auto *produto = new QHBoxLayout;
    produto->addWidget(fldProduto, 1);
    produto->addWidget(btnProduto);
    itens->addLayout(produto, 2, 1, 1, 3);
    itens->addWidget(RotuloCampo(pnlItens, QStringLiteral("Nº Lote"), fldLote, true), 3, 0);
    itens->addWidget(fldLote, 3, 1);
    itens->addWidget(RotuloCampo(pnlItens, QStringLiteral("Quantidade"), fldQuantidade, true), 3, 2);
    itens->addWidget(fldQuantidade, 3, 3);
    itens->addWidget(RotuloCampo(pnlItens, QStringLiteral("Unidade Medida"), cbxUnidade), 4, 0);
    itens->addWidget(cbxUnidade, 4, 1);
    itens->addWidget(grdItens, 5, 0, 1, 4);
    itens->setRowStretch(5, 1);
    linha(pnlItens);
    gradeEdicao()->setRowStretch(novaLinha() - 1, 1);
    // Starts disabled; habilitaItens enables it once a saved note is shown outside the search tab.
    pnlItens->setEnabled(false);

    // Search.
    criterio(QStringLiteral("CNPJ"), QStringLiteral("igNUM_CPF_CNPJ"), 140, QStringLiteral("99.999.999/9999-99;0; "));
    criterio(QStringLiteral("Destino"), QStringLiteral("lkNOM_PESSOA"), 220)
        ->setToolTip(QStringLiteral("Informe o nome ou parte do nome"));
    criterio(QStringLiteral("Data:"), QStringLiteral("igDAT_NF"), 90, QStringLiteral("!99/99/9999;1; "));
    criterio(QStringLiteral("Nº NF:"), QStringLiteral("igNUM_NF"), 90);
    // The "Últimos" selector appears only when Tipo.ultimos is set. With Tipo.ultimosPesquisa also
    // set, picking an entry runs the search at once.
    if (Tipo.ultimos) {
        QComboBox *ultimos = saida::criaUltimos(pnlPesquisa, QStringLiteral("udDAT_NF"));
        criterio(QStringLiteral("Últimos"), ultimos, 90);
        if (Tipo.ultimosPesquisa)
            connect(ultimos, &QComboBox::activated, this, guarded([this](int) { actPesquisarExecute(); }));
    }
    // These columns must exist in the list source. For returns, NUM_CPF_CNPJ, NOM_PESSOA and
    // DES_TIPO_OPERACAO_NF come from the ListaDevolucao joins.
    ColunasPesquisa = {{QStringLiteral("NUM_NF"), QStringLiteral("Nº NF"), 80},
                       {QStringLiteral("DAT_NF"), QStringLiteral("Data NF"), 80},
                       {QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CNPJ"), 140},
                       {QStringLiteral("NOM_PESSOA"), QStringLiteral("Destino"), 280},
                       {QStringLiteral("DES_TIPO_OPERACAO_NF"), QStringLiteral("Operação"), 160},
                       {QStringLiteral("ID_NFE"), QStringLiteral("NFe"), 200}};

    // Events.
    connect(btnDestino, &QToolButton::clicked, this, guarded([this](bool) { PesquisaDestino(); }));
    // Each handler is wrapped in guarded, just like the destination button.
    connect(btnNovoItem, &QToolButton::clicked, this, guarded([this](bool) { NovoItem(); }));
    connect(btnGravarItem, &QToolButton::clicked, this, guarded([this](bool) { GravarItem(); }));
    connect(btnCancelarItem, &QToolButton::clicked, this, guarded([this](bool) { CancelarItem(); }));
    connect(btnExcluirItem, &QToolButton::clicked, this, guarded([this](bool) { ExcluirItem(); }));
    connect(btnProduto, &QToolButton::clicked, this, guarded([this](bool) { LocalizaProduto(); }));
    connect(grdItens, &QTableView::doubleClicked, this, guarded([this](const QModelIndex &) { AbreItem(); }));
    (new FiltroEventos(this, [this](QObject *obj, QEvent *e) {
        if (obj == fldProduto && e->type() == QEvent::FocusIn)
            QMetaObject::invokeMethod(
                this, [this] { focusNextChild(); }, Qt::QueuedConnection);
        if (obj == fldProduto && e->type() == QEvent::MouseButtonPress)
            guarded([this] { LocalizaProduto(); })();
        if (obj == grdItens && e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            if (tecla == Qt::Key_Delete || tecla == Qt::Key_Insert) {
                guarded([this, tecla] { tecla == Qt::Key_Delete ? ExcluirItem() : NovoItem(); })();
                return true;
            }
        }
        return false;
    }))->observa(fldProduto);
    (new FiltroEventos(this, [this](QObject *, QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla != Qt::Key_Delete && tecla != Qt::Key_Insert)
            return false;
        guarded([this, tecla] { tecla == Qt::Key_Delete ? ExcluirItem() : NovoItem(); })();
        return true;
    }))->observa(grdItens);
    // Moving to another header record refreshes the destination text and reloads that note's
    // items.
    connect(qryEdicao, &Dataset::recordChanged, this, guarded([this] {
                mostraDestino();
                abreItens();
            }));
    connect(qryEdicao, &Dataset::stateChanged, this, guarded([this] { habilitaItens(); }));
    // Field names are compared case-insensitively, so a change to NUM_PESSOA in any case updates
    // the destination display.
    connect(qryEdicao, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(QStringLiteral("NUM_PESSOA"), Qt::CaseInsensitive) == 0)
                    mostraDestino();
            }));
    // Not wrapped in guarded. Any state change of the item dataset flips the
    // Novo/Gravar/Cancelar/Excluir buttons.
    connect(qryProdutoNf, &Dataset::stateChanged, this, [this] { atualizaBotoesItem(); });
    // Sets the buttons for the initial state, in which no item is open.
    atualizaBotoesItem();
}

TfCad_Saida::~TfCad_Saida() { EncerraFiltros(); }

// Each subclass opens the shared window with its own code; "SPT", "SPD" and "SPV" select the
// entries from janelaSaida.
TfCad_Saida_Transferencia *TfCad_Saida_Transferencia::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Saida_Transferencia>(pai, forcado, abertura(saida::janelaSaida(QStringLiteral("SPT"))));
}

TfCad_Saida_Devolucao *TfCad_Saida_Devolucao::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Saida_Devolucao>(pai, forcado, abertura(saida::janelaSaida(QStringLiteral("SPD"))));
}

TfCad_Saida_Venda_Distribuidor *TfCad_Saida_Venda_Distribuidor::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Saida_Venda_Distribuidor>(pai, forcado,
                                                        abertura(saida::janelaSaida(QStringLiteral("SPV"))));
}

// Returns 0 when the header is closed, empty or being inserted. A new header has no saved key yet,
// so 0 means "no note" to everything keyed by it. For example, right after actNovoExecute the
// state is Insert, so NovoItem returns early and the item panel stays disabled.
qint64 TfCad_Saida::numeroNota() const
{
    return qryEdicao->isOpen() && !qryEdicao->isEmpty() && qryEdicao->state() != Dataset::State::Insert
               ? qryEdicao->fieldByName(ChaveNota).toLongLong()
               : 0;
}

// ---- Header ---------------------------------------------------------------------------------------

void TfCad_Saida::qryEdicaoNewRecord(Dataset &ds)
{
    // The base defaults are applied first; the operation code is set afterwards, so the new row
    // matches this window's FiltroPesquisa.
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), CodigoMovimento);
}

void TfCad_Saida::qryEdicaoBeforePost(Dataset &ds)
{
    // Without a destination the user is told, the destination search opens, and the post is
    // abandoned even if a destination is then picked; the user must save again.
    if (ds.fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() <= 0) {
        Informa(saida::MsgSelecioneFilial, QStringLiteral("Informação"));
        PesquisaDestino();
        throw PostAbandonado();
    }
    // For movement kinds with copiaCliente, the client column mirrors the destination on every
    // post.
    if (Tipo.copiaCliente)
        ds.setFieldValue(QStringLiteral("NUM_PESSOA_CLIENTE"), ds.fieldByName(QStringLiteral("NUM_PESSOA")));
    TfCad_Modelo::qryEdicaoBeforePost(ds);
}

void TfCad_Saida::actNovoExecute()
{
    // The base may decline to enter Insert; only a real insert starts the controller's header and
    // the destination search.
    TfCad_Modelo::actNovoExecute();
    if (qryEdicao->state() != Dataset::State::Insert)
        return;
    m_nota->headerNew();
    PesquisaDestino();
}

void TfCad_Saida::actAlterarExecute()
{
    // When not already editing, entregaVendaAoSeuTipo may take the note over and return true, in
    // which case this window does not start editing.
    if (!qryEdicao->isEditing() && saida::entregaVendaAoSeuTipo(this, *m_nota, true))
        return;
    TfCad_Modelo::actAlterarExecute();
    if (!qryEdicao->isEditing())
        return;
    m_nota->headerEditing();
    habilitaItens();
}

void TfCad_Saida::actCancelarExecute()
{
    // An open item is cancelled before the header, so no item edit outlives the header cancel.
    if (qryProdutoNf->isEditing())
        CancelarItem();
    TfCad_Modelo::actCancelarExecute();
    habilitaItens();
}

bool TfCad_Saida::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    MovementNoteController::HeaderSave r;
    try {
        // The base save runs inside the controller's saveHeader, and r.saved reports whether it
        // completed.
        r = m_nota->saveHeader([this] { return TfCad_Modelo::actGravarExecute(); });
    } catch (const PostAbandonado &) {
        return false;
    } catch (const BooksRefusal &e) {
        Informa(e.message());
        return false;
    }
    if (!r.saved)
        return false;
    abreItens();
    habilitaItens();
    // A freshly saved note with no items goes straight back into editing and starts its first
    // item.
    if (qryMovimentacaoProduto->isEmpty()) {
        actAlterarExecute();
        NovoItem();
    }
    return true;
}

void TfCad_Saida::actExcluirExecute()
{
    if (numeroNota() <= 0)
        return;
    // A note inside a period ANVISA accepted stays.
    if (RegistroTransmitido())
        return;
    if (!Confirma(CadastroModelo::MsgConfirmaExclusao))
        return;
    // Pending item and header edits are discarded before deleteNote. If the controller refuses,
    // they stay discarded.
    if (qryProdutoNf->isEditing())
        qryProdutoNf->cancel();
    qryEdicao->cancel();
    try {
        m_nota->deleteNote();
    } catch (const BooksRefusal &e) {
        Informa(e.message());
        return;
    }
    // After the delete the buttons, the search list and the item list are refreshed. The header
    // now has another current record, or none, so numeroNota() drives what abreItens shows.
    AtualizaBotoes();
    AtualizaPesquisa();
    abreItens();
    habilitaItens();
}

void TfCad_Saida::pgControlChange()
{
    // Switching tabs rechecks the item panel, which is always disabled on the search tab.
    TfCad_Modelo::pgControlChange();
    habilitaItens();
}

void TfCad_Saida::gridePesquisaDblClick()
{
    TfCad_Modelo::gridePesquisaDblClick();
    // After a note is opened from the search grid, entregaVendaAoSeuTipo is called with false.
    saida::entregaVendaAoSeuTipo(this, *m_nota, false);
    habilitaItens();
}

void TfCad_Saida::PesquisaDestino()
{
    // A result <= 0 means no choice was made, and the header is left untouched.
    const qint64 pessoa =
        saida::pesquisaPessoaJuridica(this, QStringLiteral("FIL"), QString::fromUtf8(Tipo.tituloPesquisa));
    if (pessoa <= 0)
        return;
    // Puts the header into edit if needed so NUM_PESSOA can be set; the fieldChanged handler then
    // also refreshes the display.
    if (!qryEdicao->isEditing())
        qryEdicao->edit();
    qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA"), pessoa);
    mostraDestino();
    fldNumNf->setFocus();
}

void TfCad_Saida::mostraDestino()
{
    // With no record the lookup is done for person 0. The CNPJ is formatted only when the lookup
    // returned one.
    const bool temRegistro = qryEdicao->isOpen() && (qryEdicao->isEditing() || !qryEdicao->isEmpty());
    const saida::Destino d = saida::destino(
        qryEdicao->database(), temRegistro ? qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() : 0);
    fldCnpjDestino->setText(d.cnpj.isEmpty() ? QString() : FormataCPFCNPJ(d.cnpj));
    fldNomeDestino->setText(d.nome);
}

// ---- Items ----------------------------------------------------------------------------------------

void TfCad_Saida::abreItens()
{
    // The parameter is changed while the dataset is closed. For an unsaved header numeroNota() is
    // 0, which loads that key's items into the grid.
    qryMovimentacaoProduto->close();
    qryMovimentacaoProduto->setParam(ChaveNota, numeroNota());
    qryMovimentacaoProduto->open();
    FormatarCamposDataSet(*qryMovimentacaoProduto);
}

void TfCad_Saida::habilitaItens()
{
    // Items are editable only away from the search tab and only for a saved note.
    pnlItens->setEnabled(pgControl->currentWidget() != abaPesquisa && numeroNota() > 0);
    atualizaBotoesItem();
}

void TfCad_Saida::atualizaBotoesItem()
{
    // New and Delete work only while no item is open; Save and Cancel only while one is.
    const bool editando = qryProdutoNf->isEditing();
    btnNovoItem->setEnabled(!editando);
    btnExcluirItem->setEnabled(!editando);
    btnGravarItem->setEnabled(editando);
    btnCancelarItem->setEnabled(editando);
    // The whole item line follows the item: grey, and the picker button idle, while none is open.
    for (QWidget *w : std::initializer_list<QWidget *>{fldProduto, btnProduto, fldLote, fldQuantidade})
        w->setEnabled(editando);
    // The unit combo is only ever disabled here; mostraUnidade decides when it is enabled again.
    if (!editando)
        cbxUnidade->setEnabled(false);
}

void TfCad_Saida::mostraProduto()
{
    // The product text is always shown, but the unit is set only when the product exists.
    const saida::ProdutoSaida p =
        saida::produto(qryEdicao->database(), qryProdutoNf->fieldByName(Produto).toLongLong());
    fldProduto->setText(p.texto);
    if (p.existe)
        saida::mostraUnidade(cbxUnidade, p.unidade, true);
}

void TfCad_Saida::NovoItem()
{
    // Needs a saved note, because the new item's SEQ_NOTA_FISCAL comes from numeroNota().
    if (numeroNota() <= 0)
        return;
    if (qryProdutoNf->isEditing())
        qryProdutoNf->cancel();
    qryProdutoNf->close();
    // The dataset is reopened with -1 as its item key before the blank row is appended into it.
    qryProdutoNf->setParam(ChaveItem, -1);
    qryProdutoNf->open();
    qryProdutoNf->append();
    qryProdutoNf->setFieldValue(ChaveNota, numeroNota());
    m_nota->itemNew();
    EscondeBotoes();
    saida::mostraUnidade(cbxUnidade, 0, false);
    fldProduto->setText(saida::textoProduto({}, {}));
    atualizaBotoesItem();
    // After append the dataset is editing, so LocalizaProduto goes to the picker instead of
    // calling NovoItem again. guardaItemInicial then records the item as the picker left it.
    LocalizaProduto();
    guardaItemInicial();
}

void TfCad_Saida::AbreItem()
{
    if (!qryMovimentacaoProduto->isOpen() || qryMovimentacaoProduto->isEmpty())
        return;
    // Uses the grid's current row, or row 0 when nothing is selected, as the record of the list
    // dataset.
    const int linha = grdItens->currentIndex().isValid() ? grdItens->currentIndex().row() : 0;
    qryMovimentacaoProduto->setRecNo(linha);
    qryProdutoNf->close();
    // The item is re-read by its key into the editable dataset and put into edit; the controller
    // is told it is an existing item through itemOpened.
    qryProdutoNf->setParam(ChaveItem, qryMovimentacaoProduto->fieldByName(ChaveItem));
    qryProdutoNf->open();
    qryProdutoNf->edit();
    m_nota->itemOpened();
    EscondeBotoes();
    mostraProduto();
    atualizaBotoesItem();
    fldLote->setFocus();
    guardaItemInicial();
}

void TfCad_Saida::LocalizaProduto()
{
    // With no item open, this starts a new one; NovoItem then calls back here with the item open.
    if (!qryProdutoNf->isEditing()) {
        NovoItem();
        return;
    }
    TfLocalizarProduto picker(this);
    picker.TipoMovimento = CodigoMovimento;
    picker.Sentido = QStringLiteral("S");
    // The current product and lot preselect the picker. Sentido "S" together with the movement
    // code is what the picker receives.
    picker.SeqProdutoInicial = qryProdutoNf->fieldByName(Produto).toLongLong();
    picker.NumLoteInicial = qryProdutoNf->fieldByName(Lote).toString();
    picker.Localizar();
    // Only a result of 1 applies a choice; anything else leaves the item unchanged.
    if (picker.Resultado != 1)
        return;
    const ProdutoEscolhido p = picker.Escolhido();
    qryProdutoNf->setFieldValue(Produto, p.SEQ_PRODUTO);
    qryProdutoNf->setFieldValue(Lote, p.NUM_LOTE.trimmed());
    fldProduto->setText(p.PRODUTO_APRESENTACAO);
    saida::mostraUnidade(cbxUnidade, p.COD_UNIDADE_MEDIDA, true);
    // Focus goes to the lot field when the chosen batch has no lot, and to the quantity otherwise.
    if (p.NUM_LOTE.trimmed().isEmpty())
        fldLote->setFocus();
    else
        fldQuantidade->setFocus();
}

bool TfCad_Saida::GravarItem()
{
    if (!qryProdutoNf->isEditing())
        return false;
    // Moving the focus away first lets the focused editor finish before the binder commits.
    focusNextChild();
    m_itemBinder->commit();
    qryProdutoNf->setFieldValue(Lote, qryProdutoNf->fieldByName(Lote).toString().trimmed());
    if (!ValidaCamposObrigatorios(pnlItens))
        return false;
    if (!saida::aceitaQuantidade(qryProdutoNf->fieldByName(Quantidade).toInt(), fldQuantidade))
        return false;
    // QuantidadeAnteriorItem holds the controller's quantityGivenBack() only while stockCovers and
    // saveItem run, and it is reset to 0 on every exit path.
    QuantidadeAnteriorItem = m_nota->quantityGivenBack();
    if (!m_nota->stockCovers(true)) {
        fldQuantidade->setFocus();
        QuantidadeAnteriorItem = 0;
        return false;
    }
    if (!saida::exigeUnidade(cbxUnidade)) {
        QuantidadeAnteriorItem = 0;
        return false;
    }
    const int unidade = saida::unidadeEscolhida(cbxUnidade);
    const qint64 produto = qryProdutoNf->fieldByName(Produto).toLongLong();
    // The product's unit is written only when the combo is enabled. The callback receives the
    // Database that the controller saves with.
    const bool gravaUnidade = cbxUnidade->isEnabled();
    try {
        m_nota->saveItem([&](Database &db) {
            if (gravaUnidade)
                saida::gravaUnidadeProduto(db, produto, unidade);
        });
    } catch (const MovementNoteController::OutsideTheBooks &e) {
        Informa(e.message());
        QuantidadeAnteriorItem = 0;
        return false;
    } catch (const BooksRefusal &e) {
        Informa(e.message());
        fldQuantidade->setFocus();
        QuantidadeAnteriorItem = 0;
        return false;
    }
    QuantidadeAnteriorItem = 0;
    // On success the item dataset is closed, the grid reloaded and the item line reset.
    qryProdutoNf->close();
    abreItens();
    terminaItem();
    return true;
}

bool TfCad_Saida::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // F10 saves the open item when Gravar Item is enabled; every other key goes to the base
    // handling.
    if (key == Qt::Key_F10 && qryProdutoNf->isEditing() && btnGravarItem->isEnabled()) {
        GravarItem();
        return true;
    }
    return TfCad_Modelo::FormKeyUp(key, modifiers);
}

// Restores the buttons hidden by EscondeBotoes and clears the unit and product display.
void TfCad_Saida::terminaItem()
{
    MostraBotoes();
    saida::mostraUnidade(cbxUnidade, 0, false);
    fldProduto->clear();
    atualizaBotoesItem();
}

void TfCad_Saida::CancelarItem()
{
    if (qryProdutoNf->isEditing())
        qryProdutoNf->cancel();
    qryProdutoNf->close();
    // Calls itemNew on the controller, as NovoItem does, after the item dataset is closed.
    m_nota->itemNew();
    terminaItem();
}

void TfCad_Saida::ExcluirItem()
{
    if (!qryMovimentacaoProduto->isOpen() || qryMovimentacaoProduto->isEmpty())
        return;
    if (!Confirma(saida::MsgConfirmaExclusaoItem))
        return;
    // As in AbreItem, the grid's current row (or row 0) picks the list record whose key is
    // deleted.
    const int linha = grdItens->currentIndex().isValid() ? grdItens->currentIndex().row() : 0;
    qryMovimentacaoProduto->setRecNo(linha);
    try {
        m_nota->deleteItem(qryMovimentacaoProduto->fieldByName(ChaveItem).toLongLong());
    } catch (const BooksRefusal &e) {
        Informa(e.message());
        return;
    }
    // The grid is reloaded only after the controller accepts the delete.
    abreItens();
}
