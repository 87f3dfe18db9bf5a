/*
 * Runs the window for an incoming note, with the header in qryEdicao and items edited one at a
 * time in qryProdutoNf, while qryMovimentacaoProduto lists the items in the grid. m_tipo, the
 * entry kind, supplies the captions, columns, messages and rules. Every save and delete goes
 * through MovementNoteController, which commits the rows together with their ledger bookings and
 * stock checks. Book refusals come back as BooksRefusal or InsufficientStock and are shown as
 * information while the typed data stays. Dataset signals keep the issuer, medicine name, item
 * list and item buttons in step with the current records. A new item needs a saved header in edit.
 */
#include "stock/windows/uCad_Entrada_Compra.h"

#include "frame/CadastroModelo.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/EditoresCadastro.h"
#include "frame/windows/FiltroEventos.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LarguraColunas.h"
#include "platform/widgets/PintaLinhaGrid.h"
#include "registers/windows/uLocalizarProdutoEntrada.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "stock/MovementNote.h"
#include "stock/StockUnitOfWork.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace entrada;

namespace {

const QString Caption = CadastroModelo::CaptionInformacao;
const QString MascaraCnpjPesquisa = QStringLiteral("99.999.999/9999-99;0; ");
const QString MascaraData = QStringLiteral("99/99/9999;1; ");

// Runs f and discards any exception it throws, so a failing focus move, cancel or lookup does not
// stop the handler around it.
template <typename F>
void semErro(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Copies the entry kind's column definitions (field, caption, width) into the form the grid model
// takes.
QVector<DatasetModel::Coluna> colunas(const QVector<Coluna> &c)
{
    QVector<DatasetModel::Coluna> r;
    for (const Coluna &x : c)
        r.append({x.campo, x.titulo, x.largura});
    return r;
}

QToolButton *botao(QWidget *pai, const QString &nome, const QString &texto, const QString &dica = {})
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setToolTip(dica);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

TfCad_Entrada_Compra::TfCad_Entrada_Compra(QWidget *parent, const TipoEntrada &tipo)
    : TfCad_Modelo(parent, tipo.objeto), m_tipo(tipo)
{
    // The movement code is also written into each new header (qryEdicaoNewRecord) and passed to
    // the duplicate note check.
    CodigoMovimento = m_tipo.codigo;
    OrdemPesquisa = m_tipo.ordem;
    montaCabecalho();
    montaItens();
    montaPesquisa();
    // Created after montaItens because it takes qryProdutoNf, which montaItens creates.
    m_controlador = std::make_unique<MovementNoteController>(m_tipo.codigo, *qryEdicao, qryProdutoNf);
    // Asks the controller each time it is called instead of holding a date.
    DataEnviada = [this] { return m_controlador->sentDate(); };

    // A new header record redraws the issuer, reopens the item list and resets the item panel, in
    // that order. abreItens reads seqNota from the record just shown.
    connect(qryEdicao, &Dataset::recordChanged, this, guarded([this] {
                mostraEmitente();
                abreItens();
                AtualizaBotoesItens();
            }));
    connect(qryEdicao, &Dataset::stateChanged, this, guarded([this] { AtualizaBotoesItens(); }));
    // Only a change of NUM_PESSOA redraws the issuer, and the field name is matched without regard
    // to case.
    connect(qryEdicao, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(QLatin1String("NUM_PESSOA"), Qt::CaseInsensitive) == 0)
                    mostraEmitente();
            }));
}

TfCad_Entrada_Compra::~TfCad_Entrada_Compra() { EncerraFiltros(); }

QDate TfCad_Entrada_Compra::DataRecebimentoLembrada() const { return m_controlador->rememberedDate(); }

TfCad_Entrada_Compra *TfCad_Entrada_Compra::Abre(QWidget *pai, bool forcado)
{
    const TipoEntrada &t = Compra();
    return abreCadastro<TfCad_Entrada_Compra>(pai, forcado,
                                              {t.titulo, QStringLiteral("NOTA_FISCAL"),
                                               QStringLiteral("SEQ_NOTA_FISCAL"), t.lista,
                                               QStringLiteral("fldNUM_NF")});
}

// ---- Layout -----------------------------------------------------------------------------------------

void TfCad_Entrada_Compra::montaCabecalho()
{
    // The band stretches over a whole row of the edit tab and is centred.
    lblNomeEstabelecimento = new QLabel(abaEdicao);
    lblNomeEstabelecimento->setObjectName(QStringLiteral("lblNomeEstabelecimento"));
    lblNomeEstabelecimento->setToolTip(QStringLiteral("Nome do Estabelecimento"));
    lblNomeEstabelecimento->setAlignment(Qt::AlignCenter);
    lblNomeEstabelecimento->setStyleSheet(QStringLiteral("font-weight: bold; background: #d7d9e2; padding: 3px;"));
    linha(lblNomeEstabelecimento);

    fldNUM_NF = campoTexto(QStringLiteral("fldNUM_NF"), QStringLiteral("NUM_NF"), 9);
    fldDAT_NF = campoTexto(QStringLiteral("fldDAT_NF"), QStringLiteral("DAT_NF"));
    fldDAT_OPERACAO = campoTexto(QStringLiteral("fldDAT_OPERACAO"), QStringLiteral("DAT_OPERACAO"));
    linha({QStringLiteral("Nº Nota Fiscal"), fldNUM_NF, true});
    linha({QStringLiteral("Data Nota Fiscal"), fldDAT_NF, true},
          {QStringLiteral("Data Recebimento"), fldDAT_OPERACAO, true});

    gbEmitente = new QGroupBox(m_tipo.grupoEmitente, abaEdicao);
    gbEmitente->setObjectName(QStringLiteral("gbEmitente"));
    fldCNPJ = new QLineEdit(gbEmitente);
    fldCNPJ->setObjectName(QStringLiteral("fldCNPJ"));
    fldNomeEmitente = new QLineEdit(gbEmitente);
    fldNomeEmitente->setObjectName(QStringLiteral("fldNomeEmitente"));
    // The tooltip says "Filial" when the entry kind's issuer category is "FIL", and "Fornecedor"
    // otherwise.
    btnPesquisarEmitente = botao(gbEmitente, QStringLiteral("btnPesquisarEmitente"), QStringLiteral("..."),
                                 m_tipo.categoriaEmitente == u"FIL" ? QStringLiteral("Pesquisar Filial")
                                                                    : QStringLiteral("Pesquisar Fornecedor"));
    auto *ge = new QHBoxLayout(gbEmitente);
    for (QLineEdit *e : {fldCNPJ, fldNomeEmitente}) {
        e->setReadOnly(true);
        // Read-only boxes never hold the focus: Tab and clicks pass on.
        e->setFocusPolicy(Qt::NoFocus);
        if (m_tipo.emitenteAbrePesquisa)
            e->setToolTip(QStringLiteral("Duplo clique para selecionar um fornecedor"));
    }
    fldCNPJ->setFixedWidth(150);
    ge->addWidget(new QLabel(QStringLiteral("CNPJ"), gbEmitente));
    ge->addWidget(fldCNPJ);
    ge->addWidget(new QLabel(QStringLiteral("Nome"), gbEmitente));
    ge->addWidget(fldNomeEmitente, 1);
    ge->addWidget(btnPesquisarEmitente);
    linha(gbEmitente);
    connect(btnPesquisarEmitente, &QToolButton::clicked, this, guarded([this](bool) { btnPesquisarEmitenteClick(); }));
    // Double-clicking either issuer box runs the search only while the button is enabled, so a
    // transmitted note (button disabled by bloqueiaTransmitido) keeps its issuer. The event is
    // consumed only when it is handled.
    if (m_tipo.emitenteAbrePesquisa) {
        auto *filtro = new FiltroEventos(this, [this](QObject *, QEvent *e) {
            if (e->type() == QEvent::MouseButtonDblClick && btnPesquisarEmitente->isEnabled()) {
                guarded([this] { btnPesquisarEmitenteClick(); })();
                return true;
            }
            return false;
        });
        filtro->observa(fldCNPJ);
        filtro->observa(fldNomeEmitente);
    }
}

void TfCad_Entrada_Compra::montaItens()
{
    qryMovimentacaoProduto = new Dataset(this);
    qryMovimentacaoProduto->setObjectName(QStringLiteral("qryMovimentacaoProduto"));
    // abreItens sets :SEQ_NOTA_FISCAL, and the rows come in item order, which is the grid's row
    // order.
    qryMovimentacaoProduto->setSql(
        QStringLiteral("SELECT * FROM VW_NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL = :SEQ_NOTA_FISCAL "
                       "ORDER BY SEQ_NOTA_FISCAL_ITEM"));
    qryMovimentacaoProduto->afterOpen = [](Dataset &d) { FormatarCamposDataSet(d); };
    qryProdutoNf = new Dataset(this);
    qryProdutoNf->setObjectName(QStringLiteral("qryProdutoNf"));
    // The editor holds at most one NOTA_FISCAL_ITEM row, opened by key. Key -1 opens it empty so
    // that a row can be appended.
    qryProdutoNf->setSql(
        QStringLiteral("SELECT * FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = :SEQ_NOTA_FISCAL_ITEM"));
    qryProdutoNf->setUpdateTable(QStringLiteral("NOTA_FISCAL_ITEM"), QStringLiteral("SEQ_NOTA_FISCAL_ITEM"));
    qryProdutoNf->afterOpen = [](Dataset &d) { FormatarCamposDataSet(d); };
    qryProdutoNf->beforePost = [](Dataset &d) { AtualizaDatasRegistro(d); };
    m_binderItem = new FieldBinder(qryProdutoNf, this);

    pnlDetalhe = new QGroupBox(QStringLiteral("Itens da NF"), abaEdicao);
    pnlDetalhe->setObjectName(QStringLiteral("pnlDetalhe"));
    pnlItens = new QWidget(pnlDetalhe);
    pnlItens->setObjectName(QStringLiteral("pnlItens"));

    // Builds an item editor. A maximum of 0 leaves the length open, and an empty field name leaves
    // the box unbound, as for the medicine name.
    auto texto = [this](const QString &nome, const QString &campo, int maximo) {
        auto *e = new QLineEdit(pnlItens);
        e->setObjectName(nome);
        if (maximo > 0)
            e->setMaxLength(maximo);
        if (!campo.isEmpty())
            m_binderItem->bind(e, campo);
        return e;
    };
    fldLote = texto(QStringLiteral("fldLote"), QStringLiteral("NUM_LOTE_PRODUTO"), kMaxLote);
    fldQuantidade = texto(QStringLiteral("fldQuantidade"), QStringLiteral("QTD_PRODUTO"), 0);
    EditorQuantidade(fldQuantidade);
    fldNomeProduto = texto(QStringLiteral("fldNomeProduto"), QString(), 0);
    fldNomeProduto->setReadOnly(true);
    fldNomeProduto->setFocusPolicy(Qt::NoFocus);
    btnLocalizarProduto = botao(pnlItens, QStringLiteral("btnLocalizarProduto"), QStringLiteral("..."),
                                QStringLiteral("Pesquisar Produto"));
    fldUnidadeMedida = new QComboBox(pnlItens);
    fldUnidadeMedida->setObjectName(QStringLiteral("fldUnidadeMedida"));
    painelItem(qryProdutoNf, m_binderItem, fldUnidadeMedida, [this] { btnCancelarItemClick(); });
    fldDAT_VALIDADE = texto(QStringLiteral("fldDAT_VALIDADE"), QString(), 0);
    // Bound here with the date mask, since texto binds without one.
    m_binderItem->bind(fldDAT_VALIDADE, QStringLiteral("DAT_VALIDADE"), MascaraData);
    fldDAT_VALIDADE->setToolTip(QStringLiteral("Informe a data de validade do produto"));
    // Batch, quantity, expiry: what is read off the box, in one go.
    setTabOrder(fldQuantidade, fldDAT_VALIDADE);

    auto *gi = new QGridLayout(pnlItens);
    gi->setContentsMargins(0, 0, 0, 0);
    auto rotulo = [this](const QString &t, QWidget *campo, bool obrigatorio) {
        auto *l = new QLabel(t, pnlItens);
        l->setBuddy(campo);
        if (obrigatorio)
            MarcaObrigatorio(l, campo);
        return l;
    };
    // This caption has no buddy: the medicine is chosen through the search, not typed.
    gi->addWidget(rotulo(QStringLiteral("Nome do Medicamento"), nullptr, false), 0, 0, 1, 2);
    gi->addWidget(fldNomeProduto, 1, 0);
    gi->addWidget(btnLocalizarProduto, 1, 1);
    gi->addWidget(rotulo(QStringLiteral("Nº Lote"), fldLote, true), 0, 2);
    gi->addWidget(fldLote, 1, 2);
    gi->addWidget(rotulo(QStringLiteral("Quantidade"), fldQuantidade, true), 0, 3);
    gi->addWidget(fldQuantidade, 1, 3);
    gi->addWidget(rotulo(QStringLiteral("Unidade Medida"), fldUnidadeMedida, true), 0, 4);
    gi->addWidget(fldUnidadeMedida, 1, 4);
    gi->addWidget(rotulo(m_tipo.rotuloValidade, fldDAT_VALIDADE, false), 0, 5);
    gi->addWidget(fldDAT_VALIDADE, 1, 5);
    gi->setColumnStretch(0, 1);
    // The medicine's caption is red, as the other required ones, though no field stands behind it.
    if (auto *l = qobject_cast<QLabel *>(gi->itemAtPosition(0, 0)->widget()))
        l->setStyleSheet(QStringLiteral("color: red;"));

    btnNovoItem = botao(pnlDetalhe, QStringLiteral("btnNovoItem"), QStringLiteral("Novo Item"));
    btnGravarItem = botao(pnlDetalhe, QStringLiteral("btnGravarItem"), QStringLiteral("Gravar Item"));
    btnExcluirItem = botao(pnlDetalhe, QStringLiteral("btnExcluirItem"), QStringLiteral("Excluir Item"));
    btnCancelarItem = botao(pnlDetalhe, QStringLiteral("btnCancelarItem"), QStringLiteral("Cancelar"),
                            QStringLiteral("Cancelar Cadastro do Item"));
    auto *botoes = new QHBoxLayout;
    for (QToolButton *b : {btnNovoItem, btnGravarItem, btnExcluirItem, btnCancelarItem}) {
        // All item buttons start disabled. dtsProdutoNfStateChange, at the end of montaItens, sets
        // them from the item state.
        b->setEnabled(false);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);

    grideMovimentacao = new QTableView(pnlDetalhe);
    grideMovimentacao->setObjectName(QStringLiteral("grideMovimentacao"));
    grideMovimentacao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grideMovimentacao->setSelectionBehavior(QAbstractItemView::SelectRows);
    grideMovimentacao->setSelectionMode(QAbstractItemView::SingleSelection);
    grideMovimentacao->verticalHeader()->hide();
    PintaLinhaGrid::instala(grideMovimentacao);
    // The grid model reads qryMovimentacaoProduto, so the grid rows follow the dataset's records.
    m_modeloItens = new DatasetModel(qryMovimentacaoProduto, this);
    m_modeloItens->setColunas(colunas(m_tipo.colunasItens));
    grideMovimentacao->setModel(m_modeloItens);
    LarguraColunas::aplica(grideMovimentacao, m_modeloItens->colunas());
    LarguraColunas::loteInteiro(grideMovimentacao);

    auto *gd = new QVBoxLayout(pnlDetalhe);
    gd->addWidget(pnlItens);
    gd->addLayout(botoes);
    gd->addWidget(grideMovimentacao, 1);
    linha(pnlDetalhe);
    // The last row, the items panel, takes the spare height of the edit tab.
    gradeEdicao()->setRowStretch(gradeEdicao()->rowCount() - 1, 1);
    // Stays disabled until AtualizaBotoesItens finds a saved note shown outside the search tab.
    pnlDetalhe->setEnabled(false);

    // A failing query leaves the list empty instead of stopping the window's construction.
    semErro([this] {
        QSqlQuery q = qryEdicao->database().exec(
            QStringLiteral("SELECT COD_UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA "
                           "WHERE TIP_UNIDADE_MEDIDA = 'M' ORDER BY DES_UNIDADE_MEDIDA"));
        // Each item keeps the unit's code as data, so findData and currentData work with codes.
        while (q.next())
            fldUnidadeMedida->addItem(q.value(1).toString(), q.value(0));
    });
    fldUnidadeMedida->setCurrentIndex(-1);

    connect(btnLocalizarProduto, &QToolButton::clicked, this, guarded([this](bool) { btnLocalizarProdutoClick(); }));
    connect(btnNovoItem, &QToolButton::clicked, this, guarded([this](bool) { btnNovoItemClick(); }));
    connect(btnGravarItem, &QToolButton::clicked, this, guarded([this](bool) { btnGravarItemClick(); }));
    connect(btnExcluirItem, &QToolButton::clicked, this, guarded([this](bool) { btnExcluirItemClick(); }));
    connect(btnCancelarItem, &QToolButton::clicked, this, guarded([this](bool) { btnCancelarItemClick(); }));
    connect(grideMovimentacao, &QTableView::doubleClicked, this,
            guarded([this](const QModelIndex &) { grideMovimentacaoDblClick(); }));
    // Keeps the item dataset's current record on the grid's current row. The row check skips the
    // move when the two already agree.
    connect(grideMovimentacao->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual, const QModelIndex &) {
                if (atual.isValid() && qryMovimentacaoProduto->isOpen()
                    && atual.row() != qryMovimentacaoProduto->recNo())
                    qryMovimentacaoProduto->setRecNo(atual.row());
            });
    // Each change of the item state resets the item buttons and editors. A new item record, or a
    // new SEQ_PRODUTO, redraws the medicine name.
    connect(qryProdutoNf, &Dataset::stateChanged, this, guarded([this] { dtsProdutoNfStateChange(); }));
    connect(qryProdutoNf, &Dataset::recordChanged, this, guarded([this] { mostraProduto(); }));
    connect(qryProdutoNf, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(QLatin1String("SEQ_PRODUTO"), Qt::CaseInsensitive) == 0)
                    mostraProduto();
            }));
    // A new item's batch is typed in the ledger's upper case.
    connect(fldLote, &QLineEdit::textEdited, this, [this](const QString &t) {
        // btnNovoItemClick sets the flag and opening an existing item clears it, so only a new
        // item's batch is upper-cased as it is typed.
        if (!m_loteMaiusculo)
            return;
        const QString maiusculo = ledger::batchText(t);
        if (maiusculo != t) {
            // setText moves the cursor to the end, so the typed position is put back.
            const int pos = fldLote->cursorPosition();
            fldLote->setText(maiusculo);
            fldLote->setCursorPosition(pos);
        }
    });
    // One filter serves both widgets. A click on the read-only medicine name opens the product
    // search, and Delete or Insert on the grid deletes or adds an item. Each acts only while its
    // button is enabled.
    auto *filtro = new FiltroEventos(this, [this](QObject *w, QEvent *e) {
        if (w == fldNomeProduto && e->type() == QEvent::MouseButtonRelease && btnLocalizarProduto->isEnabled()) {
            guarded([this] { btnLocalizarProdutoClick(); })();
            return true;
        }
        if (w == grideMovimentacao && e->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(e)->key();
            if (tecla == Qt::Key_Delete && btnExcluirItem->isEnabled()) {
                guarded([this] { btnExcluirItemClick(); })();
                return true;
            }
            if (tecla == Qt::Key_Insert && btnNovoItem->isEnabled()) {
                guarded([this] { btnNovoItemClick(); })();
                return true;
            }
        }
        return false;
    });
    filtro->observa(fldNomeProduto);
    filtro->observa(grideMovimentacao);
    // Runs once so the buttons and editors start in the state of a closed item.
    dtsProdutoNfStateChange();
}

void TfCad_Entrada_Compra::montaPesquisa()
{
    igNUM_CPF_CNPJ = criterio(QStringLiteral("CNPJ"), QStringLiteral("igNUM_CPF_CNPJ"), 130, MascaraCnpjPesquisa);
    lkNOM_PESSOA = criterio(QStringLiteral("Emissor"), QStringLiteral("lkNOM_PESSOA"), 250);
    lkNOM_PESSOA->setToolTip(QStringLiteral("Informe o nome ou parte do nome"));
    igDAT_NF = criterio(QStringLiteral("Data NF:"), QStringLiteral("igDAT_NF"), 90, MascaraData);
    lkNUM_NF = criterio(QStringLiteral("Nº NF:"), QStringLiteral("lkNUM_NF"), 90);
    udDAT_NF = new QComboBox(pnlPesquisa);
    udDAT_NF->setObjectName(QStringLiteral("udDAT_NF"));
    udDAT_NF->addItems({QStringLiteral("Todos"), QStringLiteral("10 dias"), QStringLiteral("20 dias"),
                        QStringLiteral("30 dias"), QStringLiteral("60 dias"), QStringLiteral("90 dias"),
                        QStringLiteral("120 dias"), QStringLiteral("150 dias"), QStringLiteral("180 dias"),
                        QStringLiteral("365 dias")});
    // Index 3 selects "30 dias".
    udDAT_NF->setCurrentIndex(3);
    criterio(m_tipo.rotuloPeriodo, udDAT_NF, 110);
    // Picking a period runs the search at once.
    connect(udDAT_NF, &QComboBox::activated, this, guarded([this](int) { actPesquisarExecute(); }));

    ColunasPesquisa = colunas(m_tipo.colunasPesquisa);
}

void TfCad_Entrada_Compra::FormShow()
{
    // The base runs first, so the item panel is judged on the header as it shows.
    TfCad_Modelo::FormShow();
    AtualizaBotoesItens();
}

// ---- Display ----------------------------------------------------------------------------------------

qint64 TfCad_Entrada_Compra::seqNota() const
{
    // An empty dataset that is not being edited has no current record, so the key reads 0. Callers
    // treat 0 or less as "no saved note".
    if (!qryEdicao->isOpen() || (qryEdicao->isEmpty() && !qryEdicao->isEditing()))
        return 0;
    return qryEdicao->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL")).toLongLong();
}

// True in insert as well as in edit, so a new unposted item counts as open.
bool TfCad_Entrada_Compra::itemEditando() const { return qryProdutoNf->isEditing(); }

QString TfCad_Entrada_Compra::calc_num_cnpj() const { return fldCNPJ->text(); }
QString TfCad_Entrada_Compra::calc_nom_pessoa_juridica() const { return fldNomeEmitente->text(); }
QString TfCad_Entrada_Compra::CALC_NOM_PRODUTO() const { return fldNomeProduto->text(); }

void TfCad_Entrada_Compra::mostraEmitente()
{
    qint64 pessoa = 0;
    // Without a record, person 0 goes to LeEmitente, and the boxes show whatever it returns for
    // that person.
    if (qryEdicao->isOpen() && (!qryEdicao->isEmpty() || qryEdicao->isEditing()))
        pessoa = qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong();
    const Emitente e = LeEmitente(qryEdicao->database(), pessoa);
    fldCNPJ->setText(e.cnpj);
    fldNomeEmitente->setText(e.nome);
}

void TfCad_Entrada_Compra::mostraProduto()
{
    // Without an item record the name box is cleared instead of looked up.
    if (!qryProdutoNf->isOpen() || (qryProdutoNf->isEmpty() && !qryProdutoNf->isEditing())) {
        fldNomeProduto->clear();
        return;
    }
    fldNomeProduto->setText(
        NomeProduto(qryProdutoNf->database(), qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO")).toInt()));
}

void TfCad_Entrada_Compra::abreItens()
{
    const qint64 seq = seqNota();
    if (seq <= 0) {
        qryMovimentacaoProduto->close();
        return;
    }
    // When the same note is already open, refresh rereads its items, as after an item save or
    // delete, instead of reopening.
    if (qryMovimentacaoProduto->isOpen() && qryMovimentacaoProduto->param(QStringLiteral("SEQ_NOTA_FISCAL")) == seq) {
        qryMovimentacaoProduto->refresh();
        return;
    }
    // For a different note the parameter is set while the query is closed, and the query is then
    // opened with it.
    qryMovimentacaoProduto->close();
    qryMovimentacaoProduto->setParam(QStringLiteral("SEQ_NOTA_FISCAL"), seq);
    qryMovimentacaoProduto->open();
}

void TfCad_Entrada_Compra::AtualizaBotoesItens()
{
    // For example, a closed header gives seqNota 0, which keeps the items locked, and so does the
    // search tab even with a note loaded.
    pnlDetalhe->setEnabled(pgControl->currentWidget() != abaPesquisa && qryEdicao->isOpen() && seqNota() > 0);
}

void TfCad_Entrada_Compra::limpaUnidades(bool habilitar)
{
    // Clearing comes first. The list is enabled only when asked and while an item is open, so a
    // closed item leaves the list disabled.
    fldUnidadeMedida->setCurrentIndex(-1);
    // Like the other item editors, it takes a choice only while an item is open.
    fldUnidadeMedida->setEnabled(habilitar && itemEditando());
}

void TfCad_Entrada_Compra::mostraUnidade(const QVariant &codigo)
{
    // A null code clears the selection, and so does a code that is not in the list, for which
    // findData gives -1.
    const int i = codigo.isNull() ? -1 : fldUnidadeMedida->findData(codigo.toInt());
    fldUnidadeMedida->setCurrentIndex(i);
}

void TfCad_Entrada_Compra::bloqueiaTransmitido(bool bloquear)
{
    btnPesquisarEmitente->setEnabled(!bloquear);
    btnLocalizarProduto->setEnabled(!bloquear);
    // The expiry date is not in this list, so on a transmitted note it stays the one editable item
    // field.
    for (QLineEdit *e : {fldNUM_NF, fldDAT_NF, fldDAT_OPERACAO, fldLote, fldQuantidade})
        e->setReadOnly(bloquear);
    fldUnidadeMedida->setEnabled(!bloquear);
}

void TfCad_Entrada_Compra::dtsProdutoNfStateChange()
{
    const bool editando = itemEditando();
    btnNovoItem->setEnabled(!editando);
    btnExcluirItem->setEnabled(!editando);
    btnGravarItem->setEnabled(editando);
    btnCancelarItem->setEnabled(editando);
    // Holds the quantity the item had when it opened, and 0 when no item is open. For example, an
    // item of 30 opened for editing keeps 30 here while a new quantity is typed. A new item reads
    // a null quantity, which gives 0.
    QuantidadeAnteriorItem = editando ? qryProdutoNf->fieldByName(QStringLiteral("QTD_PRODUTO")).toInt() : 0;
    // The editors take input only while an item is open.
    for (QWidget *w : {static_cast<QWidget *>(fldLote), static_cast<QWidget *>(fldQuantidade),
                       static_cast<QWidget *>(fldNomeProduto), static_cast<QWidget *>(fldDAT_VALIDADE)})
        w->setEnabled(editando);
    // The product search stays off for a transmitted note even while an item is open.
    btnLocalizarProduto->setEnabled(editando && !Transmitido);
    if (!editando)
        fldNomeProduto->clear();
    // The expiry date is where an item's typing most often ends; the handlers that open an item move
    // the focus on afterwards. Closed, the box is disabled and keeps no focus.
    semErro([this] { fldDAT_VALIDADE->setFocus(); });
}

// ---- Header -----------------------------------------------------------------------------------------

void TfCad_Entrada_Compra::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    // The base fills the new record first. The entry kind's code then marks the note's operation
    // type.
    ds.setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), CodigoMovimento);
}

void TfCad_Entrada_Compra::qryEdicaoBeforePost(Dataset &ds)
{
    // The entry kind's rule judges the two dates. The Abort leaves the post and reaches the catch
    // in actGravarExecute, which returns false with the header still in edit.
    if (RecebimentoAntesDaNota(m_tipo, ds.fieldByName(QStringLiteral("DAT_NF")).toDate(),
                               ds.fieldByName(QStringLiteral("DAT_OPERACAO")).toDate())) {
        MostraErro(MsgRecebimentoAntesDaNota);
        semErro([this] { fldDAT_NF->setFocus(); });
        throw Abort();
    }
    TfCad_Modelo::qryEdicaoBeforePost(ds);
}

void TfCad_Entrada_Compra::btnPesquisarEmitenteClick()
{
    TfPesquisaPessoa pesquisa(this);
    pesquisa.Prepara(m_tipo.categoriaEmitente, m_tipo.tituloPesquisaEmitente, QStringLiteral("Razão Social"));
    pesquisa.lblCpfCnpj->setText(QStringLiteral("CNPJ"));
    pesquisa.DefineMascaraCpfCnpj(MascaraCnpjPesquisa);
    // The dialog is modal. Its choice is read only after it closes.
    pesquisa.exec();
    // Picked while no header is being edited (Novo was refused): nothing is written.
    if (pesquisa.Selecionou && pesquisa.NumPessoa() > 0 && qryEdicao->isEditing())
        qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA"), pesquisa.NumPessoa());
    if (m_tipo.focoNumeroAposPesquisa)
        semErro([this] { fldNUM_NF->setFocus(); });
}

void TfCad_Entrada_Compra::actNovoExecute()
{
    // An open item is cancelled and closed before the base starts the new header, so no item of
    // the previous note stays in edit.
    semErro([this] { qryProdutoNf->cancel(); });
    qryProdutoNf->close();
    TfCad_Modelo::actNovoExecute();
    AtualizaBotoesItens();
    // The issuer search opens at once for the new note.
    btnPesquisarEmitenteClick();
    Transmitido = false;
    bloqueiaTransmitido(false);
    limpaUnidades(true);
    // The controller is told after the base has put the header into insert.
    m_controlador->headerNew();
}

bool TfCad_Entrada_Compra::actGravarExecute()
{
    // On a transmitted note, Gravar writes nothing: it clears the flag and cancels the edit.
    if (Transmitido) {
        Transmitido = false;
        actCancelarExecute();
        return false;
    }
    if (!qryEdicao->isEditing())
        return false;
    // Pushes the typed values into qryEdicao before the number is normalised and the fields are
    // checked.
    binder()->commit();
    qryEdicao->setFieldValue(QStringLiteral("NUM_NF"),
                             NumeroNota(qryEdicao->fieldByName(QStringLiteral("NUM_NF")).toString()));
    if (qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() <= 0) {
        if (m_tipo.semEmitenteComoErro)
            MostraErro(m_tipo.msgSemEmitente);
        else
            Informa(m_tipo.msgSemEmitente, Caption);
        // Without an issuer the search opens again and the save stops, with the header still in
        // edit.
        btnPesquisarEmitenteClick();
        return false;
    }
    const qint64 seq = seqNota();
    // Receives this note's own key besides the movement, issuer and number. A non-empty answer
    // describes the duplicate, and the user may still confirm the save.
    const QString duplicada = NotaDuplicada(qryEdicao->database(), CodigoMovimento,
                                            qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong(), seq,
                                            qryEdicao->fieldByName(QStringLiteral("NUM_NF")).toString());
    if (!duplicada.isEmpty() && !Confirma(MsgNotaDuplicada(duplicada))) {
        semErro([this] { fldNUM_NF->setFocus(); });
        return false;
    }

    // The base save runs inside the unit, silently; success is told once the bookings are in.
    const int tag = qryEdicao->tag;
    qryEdicao->tag = 9;
    // The guard puts the tag back on every way out: return, refusal or rethrow.
    const auto restauraTag = qScopeGuard([this, tag] { qryEdicao->tag = tag; });
    try {
        // The base save runs as the callback of saveHeader. A result that is not saved ends here,
        // without the success message.
        if (!m_controlador->saveHeader([this] { return TfCad_Modelo::actGravarExecute(); }).saved)
            return false;
    } catch (const Abort &) {
        return false; // refused before the post (its box was shown); the header stays in edit
    } catch (const Error &e) {
        // Only book refusals are shown as information. Any other Error goes on to the caller.
        // After a refusal the search list is refreshed.
        if (!dynamic_cast<const BooksRefusal *>(&e))
            throw;
        Informa(e.message(), Caption);
        AtualizaPesquisa();
        return false;
    }
    Informa(CadastroModelo::MsgDadosGravados, Caption);
    abreItens();
    AtualizaBotoesItens();
    // A note saved with no items goes back into edit and opens its first item at once.
    if (qryMovimentacaoProduto->isOpen() && qryMovimentacaoProduto->isEmpty()) {
        actAlterarExecute();
        btnNovoItemClick();
    }
    return true;
}

void TfCad_Entrada_Compra::actAlterarExecute()
{
    TfCad_Modelo::actAlterarExecute();
    // When the base does not enter edit, nothing else changes.
    if (!qryEdicao->isEditing())
        return;
    AtualizaBotoesItens();
    // Adding and deleting items become possible as soon as the header is in edit.
    btnNovoItem->setEnabled(true);
    btnExcluirItem->setEnabled(true);
    m_controlador->headerEditing();
    // Locks the fields when the note is transmitted.
    bloqueiaTransmitido(Transmitido);
}

void TfCad_Entrada_Compra::actCancelarExecute()
{
    // Any open item is dropped before the base cancels the header.
    semErro([this] { qryProdutoNf->cancel(); });
    qryProdutoNf->close();
    if (BotoesOcultos)
        MostraBotoes();
    TfCad_Modelo::actCancelarExecute();
    bloqueiaTransmitido(false);
    limpaUnidades(true);
    AtualizaBotoesItens();
}

void TfCad_Entrada_Compra::actExcluirExecute()
{
    if (!qryEdicao->isOpen() || (qryEdicao->isEmpty() && !qryEdicao->isEditing()))
        return;
    const qint64 seq = seqNota();
    // A transmitted note is never deleted here.
    if (seq <= 0 || RegistroTransmitido())
        return;
    if (!Confirma(CadastroModelo::MsgConfirmaExclusao))
        return;
    semErro([this] { qryProdutoNf->cancel(); });
    qryProdutoNf->close();
    if (BotoesOcultos)
        MostraBotoes();
    // Header edits are dropped before the delete.
    qryEdicao->cancel();
    // Medicine names of the items, for the refusal.
    QHash<int, QString> nomes;
    if (qryMovimentacaoProduto->isOpen())
        for (int r = 0; r < qryMovimentacaoProduto->recordCount(); ++r)
            nomes.insert(qryMovimentacaoProduto->value(r, QStringLiteral("SEQ_PRODUTO")).toInt(),
                         qryMovimentacaoProduto->value(r, QStringLiteral("PRODUTO_APRESENTACAO")).toString());
    try {
        // The controller deletes the note with its items and returns the stock they booked.
        // InsufficientStock lists each product, batch and month whose balance would then go below
        // zero, and the names gathered above label them.
        m_controlador->deleteNote();
    } catch (const InsufficientStock &e) {
        // This catch comes before the one for BooksRefusal, its base class, which would otherwise
        // take it.
        Informa(MensagemExclusaoRecusada(m_tipo, e.shortfalls(), [&](int p) { return nomes.value(p); }), Caption);
        return;
    } catch (const BooksRefusal &e) {
        Informa(e.message(), Caption);
        return;
    }
    // Reopened with key -1 so that no note is shown. The list and buttons are then refreshed.
    qryEdicao->close();
    qryEdicao->setParam(CampoChave, QVariant(-1));
    qryEdicao->open();
    AtualizaPesquisa();
    AtualizaBotoes();
    AtualizaBotoesItens();
}

void TfCad_Entrada_Compra::pgControlChange()
{
    TfCad_Modelo::pgControlChange();
    AtualizaBotoesItens();
}

void TfCad_Entrada_Compra::gridePesquisaDblClick()
{
    TfCad_Modelo::gridePesquisaDblClick();
    AtualizaBotoesItens();
}

// ---- Items ------------------------------------------------------------------------------------------

void TfCad_Entrada_Compra::btnNovoItemClick()
{
    if (Transmitido) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                    CadastroModelo::MsgJaTransmitido);
        return;
    }
    const qint64 seq = seqNota();
    // Items are added only to a saved header that is in edit.
    if (seq <= 0 || !qryEdicao->isEditing())
        return;
    limpaUnidades(true);
    m_loteMaiusculo = true;
    qryProdutoNf->close();
    // Key -1 opens an empty dataset to append to.
    qryProdutoNf->setParam(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"), -1);
    qryProdutoNf->open();
    // The controller is told of the new item before its row is appended.
    m_controlador->itemNew();
    qryProdutoNf->append();
    // The new item belongs to the note shown.
    qryProdutoNf->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), seq);
    // Without a former batch, the batch-change checks of the item save skip this item.
    m_loteAntigo.clear();
    EscondeBotoes();
    // The product search opens at once, and guardaItemInicial runs after it.
    btnLocalizarProdutoClick();
    guardaItemInicial();
}

void TfCad_Entrada_Compra::btnLocalizarProdutoClick()
{
    // Without an open item, a new item is started first. btnNovoItemClick then calls back here
    // with the item open.
    if (!qryProdutoNf->isOpen()) {
        btnNovoItemClick();
        return;
    }
    TfLocalizarProdutoEntrada picker(this);
    picker.SeqProdutoInicial = qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO")).toLongLong();
    // The list is enabled before the search. A product whose unit is known locks it again below.
    fldUnidadeMedida->setEnabled(true);
    picker.Localizar();
    const ProdutoEntradaEscolhido escolhido = picker.Escolhido();
    // Resultado 1 is the confirmed choice. The product is written only while the item is in edit.
    if (picker.Resultado == 1 && escolhido.SEQ_PRODUTO > 0 && qryProdutoNf->isEditing()) {
        qryProdutoNf->setFieldValue(QStringLiteral("SEQ_PRODUTO"), escolhido.SEQ_PRODUTO);
        // The product keeps the unit it has; one it lacks is chosen here and written to it.
        const int i = escolhido.COD_UNIDADE_MEDIDA.isNull()
                          ? -1
                          : fldUnidadeMedida->findData(escolhido.COD_UNIDADE_MEDIDA.toInt());
        // A product without a unit, or with one not in the list, leaves the list enabled, so the
        // unit chosen there is written to the product by the item save.
        if (i >= 0) {
            fldUnidadeMedida->setCurrentIndex(i);
            fldUnidadeMedida->setEnabled(false);
        }
    }
    semErro([this] {
        // The focus goes to the quantity when a batch is already filled, and to the batch
        // otherwise.
        if (!qryProdutoNf->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString().isEmpty())
            fldQuantidade->setFocus();
        else
            fldLote->setFocus();
    });
}

void TfCad_Entrada_Compra::grideMovimentacaoDblClick()
{
    // Only a listed item can be opened, in an enabled panel, while no other item is open.
    if (!pnlDetalhe->isEnabled() || itemEditando() || !qryMovimentacaoProduto->isOpen()
        || qryMovimentacaoProduto->isEmpty())
        return;
    const QVariant chave = qryMovimentacaoProduto->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"));
    if (chave.isNull() || chave.toLongLong() <= 0)
        return;
    qryProdutoNf->close();
    qryProdutoNf->setParam(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"), chave);
    qryProdutoNf->open();
    // The item may have gone since the list was read. Then nothing is opened.
    if (qryProdutoNf->isEmpty())
        return;
    // The stored batch is kept so that a batch change can be noticed on save.
    m_loteAntigo = qryProdutoNf->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString();
    qryProdutoNf->edit();
    m_controlador->itemOpened();
    // An existing item's batch is shown and typed as stored, without upper-casing.
    m_loteMaiusculo = false;
    EscondeBotoes();
    const QVariant unidade = qryMovimentacaoProduto->fieldByName(QStringLiteral("COD_UNIDADE_MEDIDA"));
    mostraUnidade(unidade);
    // For example, a unit code of 0 or null opens the list for a choice, while code 3 locks it. A
    // transmitted note always locks it.
    fldUnidadeMedida->setEnabled(!Transmitido && unidade.toInt() <= 0);
    semErro([this] {
        if (Transmitido)
            fldDAT_VALIDADE->setFocus();
        else
            fldLote->setFocus();
    });
    guardaItemInicial();
}

bool TfCad_Entrada_Compra::btnGravarItemClick()
{
    if (!itemEditando())
        return false;
    // Pushes the typed values into the item record before it is read.
    m_binderItem->commit();
    // Trimmed and written back before the required-field check, so a batch of blanks reaches the
    // checks empty.
    const QString lote = qryProdutoNf->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString().trimmed();
    qryProdutoNf->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), lote);
    if (!ValidaCamposObrigatorios(pnlItens))
        return false;

    // A transmitted entry changes only expiry dates: its unit is neither asked nor written.
    const QVariant unidade = Transmitido ? QVariant(1) : fldUnidadeMedida->currentData();
    // The checks are taken in order. Each refusal stops the save with the focus on its field, and
    // a high quantity is asked about first.
    for (ChecagemItem c : ChecagensItem(qryProdutoNf->fieldByName(QStringLiteral("QTD_PRODUTO")), lote, unidade)) {
        switch (c) {
        case ChecagemItem::Quantidade:
            Dialogs::instance().message(Dialogs::Icon::Question, QStringLiteral("Confirmação"), MsgInformeQuantidade);
            semErro([this] { fldQuantidade->setFocus(); });
            return false;
        case ChecagemItem::PerguntaQuantidade:
            // Answer 2, the correct button, returns to the field. Any other answer keeps the
            // quantity and goes on with the checks.
            if (ExibeMensagem(MsgQuantidadeAlta, QStringLiteral("Alerta"), 570, 120, BotaoQuantidadeCorreta,
                              BotaoQuantidadeCorrigir)
                == 2) {
                semErro([this] { fldQuantidade->setFocus(); });
                return false;
            }
            break;
        case ChecagemItem::Lote:
            Dialogs::instance().message(Dialogs::Icon::Question, QStringLiteral("Confirmação"), MsgInformeLote);
            semErro([this] { fldLote->setFocus(); });
            return false;
        case ChecagemItem::Unidade:
            MostraErro(MsgInformeUnidade);
            semErro([this] {
                fldUnidadeMedida->setFocus();
                fldUnidadeMedida->showPopup();
            });
            return false;
        }
    }

    const int produto = qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO")).toInt();
    const bool novo = qryProdutoNf->state() == Dataset::State::Insert;
    Database &db = qryProdutoNf->database();
    // The notices before the post: a batch other items carry, the same medicine and batch twice.
    if (!novo && !m_loteAntigo.isEmpty() && !MesmoLote(lote, m_loteAntigo) && ContaItensDoLote(db, produto, lote) > 0)
        Informa(MsgLoteConhecido(lote), Caption);
    // A new item of a medicine and batch already counted by ContaItensDoLote for this note asks
    // first, and refusing stops the save.
    if (novo && ContaItensDoLote(db, produto, lote, seqNota()) > 0 && !Confirma(MsgMedicamentoRepetido))
        return false;

    // The unit chosen becomes the product's, with the item and its bookings, or not at all.
    const bool gravaUnidade = !Transmitido && fldUnidadeMedida->isEnabled();
    const QVariant codUnidade = fldUnidadeMedida->currentData();
    try {
        m_controlador->saveItem([&](Database &d) {
            if (gravaUnidade)
                d.exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = ? WHERE SEQ_PRODUTO = ?"),
                       {codUnidade, produto});
        });
    } catch (const BooksRefusal &e) {
        Informa(e.message(), Caption);
        return false;
    }
    // Reached only when the item and its bookings were saved.
    Sistema.DadosAlterados = true;

    // Copied before the member is cleared, because the report below needs the old batch.
    const QString loteAntigo = m_loteAntigo;
    m_loteAntigo.clear();
    // Closing the editor first lets abreItens reread the list with the saved item.
    qryProdutoNf->close();
    abreItens();
    MostraBotoes();
    limpaUnidades(true);

    // The batch-change report, once the item and its bookings are in; then the header's save.
    if (!loteAntigo.isEmpty() && !MesmoLote(loteAntigo, lote)) {
        // Counts with the old batch once the item is saved. An empty message means nothing to
        // report and no header save.
        const QString aviso = MensagemTrocaLote(loteAntigo, lote, ContaTrocaLote(db, produto, loteAntigo));
        if (!aviso.isEmpty()) {
            Informa(aviso, Caption);
            // After the report, the header is saved again through actGravarExecute.
            actGravarExecute();
        }
    }
    return true;
}

void TfCad_Entrada_Compra::btnExcluirItemClick()
{
    if (Transmitido) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                    CadastroModelo::MsgJaTransmitido);
        return;
    }
    if (itemEditando() || !qryMovimentacaoProduto->isOpen() || qryMovimentacaoProduto->isEmpty())
        return;
    const int produto = qryMovimentacaoProduto->fieldByName(QStringLiteral("SEQ_PRODUTO")).toInt();
    const QString lote = qryMovimentacaoProduto->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString();
    const int quantidade = qryMovimentacaoProduto->fieldByName(QStringLiteral("QTD_PRODUTO")).toInt();
    const QDate data = qryEdicao->fieldByName(QStringLiteral("DAT_OPERACAO")).toDate();
    // A check beforehand, at the note's receipt date: taking back this item's quantity must not
    // leave the batch below zero. An invalid date passes a null date-time.
    if (!VerificaEstoque(produto, lote, quantidade, 0, false,
                         data.isValid() ? QDateTime(data, QTime(0, 0)) : QDateTime())) {
        Informa(MsgExclusaoItemNegativa, Caption);
        return;
    }
    const qint64 chave = qryMovimentacaoProduto->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL_ITEM")).toLongLong();
    if (chave <= 0)
        return;
    if (!Confirma(MsgConfirmaExclusaoItem))
        return;
    try {
        // The controller's own stock check still runs here. Its refusal ends with the same message
        // as the check above.
        m_controlador->deleteItem(chave);
    } catch (const InsufficientStock &) {
        Informa(MsgExclusaoItemNegativa, Caption);
        return;
    } catch (const BooksRefusal &e) {
        Informa(e.message(), Caption);
        return;
    }
    Sistema.DadosAlterados = true;
    abreItens();
}

void TfCad_Entrada_Compra::btnCancelarItemClick()
{
    semErro([this] { qryProdutoNf->cancel(); });
    qryProdutoNf->close();
    m_loteAntigo.clear();
    MostraBotoes();
    limpaUnidades(true);
}

// ---- Keys and closing -------------------------------------------------------------------------------

bool TfCad_Entrada_Compra::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // F9 adds an item only while the header's Novo is unavailable and the item panel can take a
    // new item.
    if (key == Qt::Key_F9 && (!btnNovo->isEnabled() || !btnNovo->isVisibleTo(this)) && btnNovoItem->isEnabled()
        && pnlDetalhe->isEnabled()) {
        btnNovoItemClick();
        return true;
    }
    // F10 saves the open item.
    if (key == Qt::Key_F10 && itemEditando()) {
        btnGravarItemClick();
        return true;
    }
    return TfCad_Modelo::FormKeyUp(key, modifiers);
}

void TfCad_Entrada_Compra::closeEvent(QCloseEvent *event)
{
    // The base asks about the typed item and header, and cancels and closes the item.
    TfCad_Modelo::closeEvent(event);
    // The item list closes only when the close was accepted. A refused close leaves the window as
    // it was.
    if (event->isAccepted())
        qryMovimentacaoProduto->close();
}
