/*
 * The prescription sale window (movement code SPV): a NOTA_FISCAL header with the prescription
 * type, notification number, dates, prescriber, buyer and patient, plus its medicine items in
 * NOTA_FISCAL_ITEM. The header is edited in qryEdicao, the item list comes from
 * qryMovimentacaoProduto, and the open item is edited in qryProdutoNf. MovementNoteController
 * m_nota saves and deletes the header and the items with their bookings, and the header and item
 * rules decide what may be saved. The item panel opens only after the header has a note key, so
 * the header must be saved before any item. Event filters, focus hooks and drop lists of people
 * steer the keyboard, and an optional serial look-up fills an item from a web service.
 */
#include "stock/windows/uCad_Saida_Venda.h"
#include "frame/RastroSql.h"

#include "frame/CadastroModelo.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/EditoresCadastro.h"
#include "frame/windows/FiltroEventos.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/net/Soap.h"
#include "platform/widgets/DatasetModel.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LarguraColunas.h"
#include "platform/widgets/PintaLinhaGrid.h"
#include "registers/windows/uLocalizarCID.h"
#include "registers/windows/uLocalizarProduto.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/ConsultaSerial.h"
#include "stock/windows/ComponentesSaida.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using namespace venda;

namespace {
// A handler of a signal, whatever arguments the signal carries, with its errors sent to the
// application's handler.
template <typename F>
auto acao(F f)
{
    // g is built once and kept in the mutable closure. The lambda takes no parameters, so Qt drops
    // any arguments the signal sends and the same wrapper fits clicked, activated or
    // returnPressed.
    return [g = guarded(std::move(f))]() mutable { g(); };
}

// Display work whose failure only leaves a box or a focus unchanged.
template <typename F>
void semErro(F &&f)
{
    // Every exception is swallowed, so only focus and text changes belong here. Anything that
    // writes a field goes through guarded instead, so its error is reported.
    try {
        f();
    } catch (...) {
    }
}

// The prescriber's box shows this text while NUM_PESSOA is empty. PesquisaPrescritor and
// buscaIncremental compare against it so the prompt is never searched as a name.
const QString SemPrescritor = QStringLiteral("<Clique aqui para selecionar o prescritor>");
// The buyer's counterpart of SemPrescritor. calculaCampos writes it whenever NUM_PESSOA_CLIENTE is
// not above zero.
const QString SemComprador = QStringLiteral("<Clique aqui para selecionar o cliente>");
// Asked by btnExcluirItemClick before an item and its booking are deleted.
const QString MsgConfirmaExclusaoItem = QStringLiteral("Confirma Exclusão do Item da Nota ?");
// The items' caption, with its hint while the prescription is not saved yet.
const QString TituloItens = QStringLiteral("Itens da Receita");
// AtualizaBotoesItens adds this to TituloItens while the note key is below 1, which is exactly
// when the item panel is disabled.
const QString AjudaItens = QStringLiteral("  <font color=green>( Para habilitar o cadastro de itens, grave os dados do "
                                          "receituário primeiro. )</font>");

// Each search button is a "..." tool button with its tooltip. ligaTeclado later takes these
// buttons out of the Tab chain.
QToolButton *botaoPesquisa(QWidget *pai, const char *nome, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setText(QStringLiteral("..."));
    b->setToolTip(dica);
    return b;
}

// A help line shown in green while the box it explains has the focus.
QLabel *ajudaVerde(QWidget *pai, const QString &texto)
{
    // The label starts hidden. The focusChanged handler shows it only while its name box has the
    // focus.
    auto *l = new QLabel(texto, pai);
    l->setStyleSheet(QStringLiteral("color: green"));
    l->setVisible(false);
    return l;
}

// ClickFocus keeps these boxes out of the Tab order. ligaTeclado makes the prescriber's document
// box a Tab stop again on purpose.
QLineEdit *somenteLeitura(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// Zero margins let the row line up with the other grid cells. Adding the widgets to w's layout
// moves them into w.
QWidget *emLinha(QWidget *pai, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(pai);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        l->addWidget(x);
    return w;
}

// A fixed list of code and text, as the window's embedded lists are.
QString listaFixa(std::initializer_list<std::pair<const char *, const char *>> linhas)
{
    // Each pair becomes one SELECT of literals, joined by UNION ALL. For example,
    // {{"1","Ano(s)"},{"2","Mês(es)"}} gives "SELECT '1' AS CODIGO, 'Ano(s)' AS TEXTO UNION ALL
    // SELECT '2' AS CODIGO, 'Mês(es)' AS TEXTO", which lookup and bindLookup then use as their
    // list query.
    QStringList partes;
    for (const auto &[codigo, texto] : linhas)
        partes << QStringLiteral("SELECT '%1' AS CODIGO, '%2' AS TEXTO")
                      .arg(QString::fromUtf8(codigo), QString::fromUtf8(texto));
    return partes.join(QStringLiteral(" UNION ALL "));
}
} // namespace

// The constructor builds the header, the patient and buyer tabs, the item panel, the search tab
// and all the signal wiring. It ends with ligaTeclado and a first AtualizaBotoesItens, so the
// panel starts disabled.
TfCad_Saida_Venda::TfCad_Saida_Venda(QWidget *parent) : TfCad_Modelo(parent, QStringLiteral("fCad_Saida_Venda"))
{
    // The code is set before m_nota is created further down, because the controller, new records
    // and the product picker all read CodigoMovimento.
    CodigoMovimento = QStringLiteral("SPV");
    OrdemPesquisa = QString::fromLatin1(movementWindowKind(CodigoMovimento)->searchOrder);
    qryEdicao->tag = 9;

    // ---- Header -------------------------------------------------------------------------------
    fldTipoReceituario = lookup(QStringLiteral("fldTipoReceituario"), QStringLiteral("SEQ_TIPO_RECEITUARIO"),
                                QStringLiteral("SELECT SEQ_TIPO_RECEITUARIO, SEQ_TIPO_RECEITUARIO || '-' || "
                                               "DES_TIPO_RECEITUARIO AS DES_TIPO_RECEITUARIO FROM TIPO_RECEITUARIO "
                                               "ORDER BY SEQ_TIPO_RECEITUARIO"),
                                QStringLiteral("SEQ_TIPO_RECEITUARIO"), QStringLiteral("DES_TIPO_RECEITUARIO"));
    fldTipoReceituario->setMaxVisibleItems(10);
    fldNUM_NF =
        campoTexto(QStringLiteral("fldNUM_NF"), QStringLiteral("NUM_NF"), 12, QStringLiteral(">aaaaaaaaaaaa;0; "));
    fldDAT_OPERACAO = campoTexto(QStringLiteral("fldDAT_OPERACAO"), QStringLiteral("DAT_OPERACAO"));
    fldSEQ_TIPO_USO_PRODUTO = lookup(QStringLiteral("fldSEQ_TIPO_USO_PRODUTO"), QStringLiteral("SEQ_TIPO_USO_PRODUTO"),
                                     QStringLiteral("SELECT * FROM TIPO_USO_PRODUTO ORDER BY SEQ_TIPO_USO_PRODUTO"),
                                     QStringLiteral("SEQ_TIPO_USO_PRODUTO"), QStringLiteral("DES_TIPO_USO_PRODUTO"));
    // This box is not bound to NUM_PESSOA. calculaCampos writes the prescriber's name into it and
    // the key filter turns typing into a search, so its text is display only.
    edtNOM_PRESCRITOR = new QLineEdit(abaEdicao);
    edtNOM_PRESCRITOR->setObjectName(QStringLiteral("edtNOM_PRESCRITOR"));
    edtNOM_PRESCRITOR->setToolTip(QStringLiteral(
        "Informe o nome ou parte do nome ou o CRM/CRO ou CRMV e pressione a barra de espaço para exibir a lista de "
        "nomes. ( F11-Cadastrar Prescritor )"));
    btnPesquisarEmitente = botaoPesquisa(abaEdicao, "btnPesquisarEmitente", QStringLiteral("Pesquisar Prescritor"));
    // Both boxes are filled by calculaCampos from VW_MEDICO. actGravarExecute reads DBEdit4's text
    // as the prescriber's council.
    fldCALC_NUM_DOCUMENTO_PRESCRITOR = somenteLeitura(abaEdicao, "fldCALC_NUM_DOCUMENTO_PRESCRITOR");
    DBEdit4 = somenteLeitura(abaEdicao, "DBEdit4");

    linha({QStringLiteral("Tipo de Receituário"), fldTipoReceituario, true},
          {QStringLiteral("Nº Notificação"), fldNUM_NF});
    linha({QStringLiteral("Data Prescrição"), fldDAT_OPERACAO, true},
          {QStringLiteral("Tipo de Uso"), fldSEQ_TIPO_USO_PRODUTO, true});
    lblAjudaPrescritor =
        ajudaVerde(abaEdicao, QStringLiteral("Digite o 1º nome/Doc e pressione a barra de espaço para pesquisar"));
    QWidget *prescritor = emLinha(abaEdicao, {edtNOM_PRESCRITOR, btnPesquisarEmitente, lblAjudaPrescritor});
    linha({QStringLiteral("Prescritor"), prescritor});
    // The prescriber's caption is painted red through the label linha created for the row.
    if (QLabel *r = rotuloDe(prescritor))
        r->setStyleSheet(QStringLiteral("color: red"));
    linha({QStringLiteral("Nº Documento"), fldCALC_NUM_DOCUMENTO_PRESCRITOR},
          {QStringLiteral("Órgão Expedidor"), DBEdit4});

    // The patient tab is hidden for veterinary use, both by AtualizaBotoesItens and by
    // ValidaConselhoPrescritor.
    pc = new QTabWidget(abaEdicao);
    pc->setObjectName(QStringLiteral("pc"));
    tbsComprador = new QWidget(pc);
    tbsComprador->setObjectName(QStringLiteral("tbsComprador"));
    tbsPaciente = new QWidget(pc);
    tbsPaciente->setObjectName(QStringLiteral("tbsPaciente"));
    pc->addTab(tbsComprador, QStringLiteral("Dados do Comprador"));
    pc->addTab(tbsPaciente, QStringLiteral("Dados do Paciente"));
    linha(pc);

    // Like the prescriber's box, this shows the buyer chosen by NUM_PESSOA_CLIENTE and is refilled
    // by calculaCampos, not bound to the field.
    edtNOM_COMPRADOR = new QLineEdit(tbsComprador);
    edtNOM_COMPRADOR->setObjectName(QStringLiteral("edtNOM_COMPRADOR"));
    edtNOM_COMPRADOR->setToolTip(QStringLiteral("Informe o nome ou parte do nome e pressione a barra de espaço para "
                                                "exibir a lista de nomes. ( F11-Cadastrar Pessoa )"));
    btnPesquisarComprador = botaoPesquisa(tbsComprador, "btnPesquisarComprador", QStringLiteral("Pesquisar Comprador"));
    btnLimparDadosComprador =
        botaoPesquisa(tbsComprador, "btnLimparDadosComprador", QStringLiteral("Limpar dados do comprador"));
    // The clear button is built like a search button, so it keeps the search button's size, but it
    // shows "X".
    btnLimparDadosComprador->setText(QStringLiteral("X"));
    // The three buyer boxes are filled by calculaCampos from VW_CLIENTE. The document box is also
    // copied into the header rules as documentoComprador.
    fldDocumentoComprador = somenteLeitura(tbsComprador, "fldCALC_NUM_DOCUMENTO_CLIENTE");
    fldOrgaoComprador = somenteLeitura(tbsComprador, "fldCALC_SIG_ORGAO_EMISSOR_CLIENTE");
    fldTipoDocComprador = somenteLeitura(tbsComprador, "fldCALC_DES_TIPO_DOCUMENTO_CLIENTE");
    fldDAT_NF = campoTexto(QStringLiteral("fldDAT_NF"), QStringLiteral("DAT_NF"));
    {
        auto *g = new QGridLayout(tbsComprador);
        g->addWidget(RotuloCampo(tbsComprador, QStringLiteral("Nome"), edtNOM_COMPRADOR), 0, 0);
        g->addWidget(emLinha(tbsComprador, {edtNOM_COMPRADOR, btnPesquisarComprador, btnLimparDadosComprador}), 0, 1, 1,
                     5);
        // The caption is kept because calculaCampos renames it "CPF" or "CNPJ" when the issuing
        // body is SRF.
        lblDocumentoComprador = RotuloCampo(tbsComprador, QStringLiteral("Nº Documento"), fldDocumentoComprador);
        g->addWidget(lblDocumentoComprador, 1, 0);
        g->addWidget(fldDocumentoComprador, 1, 1);
        g->addWidget(RotuloCampo(tbsComprador, QStringLiteral("Órgão Expedidor"), fldOrgaoComprador), 1, 2);
        g->addWidget(fldOrgaoComprador, 1, 3);
        g->addWidget(RotuloCampo(tbsComprador, QStringLiteral("Tipo Doc."), fldTipoDocComprador), 1, 4);
        g->addWidget(fldTipoDocComprador, 1, 5);
        QLabel *data = RotuloCampo(tbsComprador, QStringLiteral("Data da Venda"), fldDAT_NF);
        // The sale date's caption is red here, since no required flag is given to RotuloCampo.
        data->setStyleSheet(QStringLiteral("color: red"));
        g->addWidget(data, 2, 0);
        g->addWidget(fldDAT_NF, 2, 1);
        lblAjudaComprador =
            ajudaVerde(tbsComprador, QStringLiteral("Digite o 1º nome e pressione a barra de espaço para pesquisar"));
        g->addWidget(lblAjudaComprador, 2, 2, 1, 4);
    }

    fldNomePaciente = campoTexto(QStringLiteral("fldNomePaciente"), QStringLiteral("NOM_PACIENTE"), 100);
    fldIdadePaciente = campoTexto(QStringLiteral("fldIdadePaciente"), QStringLiteral("NUM_IDADE_PACIENTE"), 3);
    // Code "1" means years and "2" means months. The age filter sets "1" when the age typed is
    // above 12.
    fldUnidadeIdade =
        lookup(QStringLiteral("memIdade"), QStringLiteral("COD_UNIDADE_IDADE_PACIENTE"),
               listaFixa({{"1", "Ano(s)"}, {"2", "Mês(es)"}}), QStringLiteral("CODIGO"), QStringLiteral("TEXTO"));
    fldSexo =
        lookup(QStringLiteral("memSexo"), QStringLiteral("COD_SEXO_PACIENTE"),
               listaFixa({{"1", "Masculino"}, {"2", "Feminino"}}), QStringLiteral("CODIGO"), QStringLiteral("TEXTO"));
    fldNUM_CID_PACIENTE = campoTexto(QStringLiteral("fldNUM_CID_PACIENTE"), QStringLiteral("NUM_CID_PACIENTE"), 4,
                                     QStringLiteral(">aaaa;0; "));
    // This box is filled by calculaCampos from CID10 for the code in NUM_CID_PACIENTE, and is
    // blank when the code is empty.
    fldDES_CID = somenteLeitura(tbsPaciente, "fldDES_CID");
    btnPesquisaCID = botaoPesquisa(tbsPaciente, "btnPesquisaCID", QStringLiteral("Pesquisar CID"));
    {
        auto *g = new QGridLayout(tbsPaciente);
        lblNomePaciente = RotuloCampo(tbsPaciente, QStringLiteral("Nome"), fldNomePaciente);
        g->addWidget(lblNomePaciente, 0, 0);
        g->addWidget(fldNomePaciente, 0, 1, 1, 5);
        lblIdadePaciente = RotuloCampo(tbsPaciente, QStringLiteral("Idade"), fldIdadePaciente);
        g->addWidget(lblIdadePaciente, 1, 0);
        g->addWidget(fldIdadePaciente, 1, 1);
        g->addWidget(RotuloCampo(tbsPaciente, QStringLiteral("Ano/Mês"), fldUnidadeIdade), 1, 2);
        g->addWidget(fldUnidadeIdade, 1, 3);
        g->addWidget(RotuloCampo(tbsPaciente, QStringLiteral("Sexo"), fldSexo), 1, 4);
        g->addWidget(fldSexo, 1, 5);
        g->addWidget(RotuloCampo(tbsPaciente, QStringLiteral("Nº CID"), fldNUM_CID_PACIENTE), 2, 0);
        g->addWidget(fldNUM_CID_PACIENTE, 2, 1);
        g->addWidget(emLinha(tbsPaciente, {fldDES_CID, btnPesquisaCID}), 2, 2, 1, 4);
    }

    // ---- Items --------------------------------------------------------------------------------
    lblItens = new QLabel(abaEdicao);
    lblItens->setObjectName(QStringLiteral("lblItens"));
    linha(lblItens);
    pnlItens = new QWidget(abaEdicao);
    pnlItens->setObjectName(QStringLiteral("pnlItens"));
    // The items take the height the header leaves.
    gradeEdicao()->setRowStretch(linha(pnlItens), 1);

    // This is the note's item list. abreItens binds SEQ_NOTA_FISCAL to the note key, or to -1
    // before the note is saved, so an unsaved note lists no rows.
    qryMovimentacaoProduto = new Dataset(this);
    qryMovimentacaoProduto->setSql(QStringLiteral("SELECT * FROM vw_nota_fiscal_item WHERE SEQ_NOTA_FISCAL = "
                                                  ":SEQ_NOTA_FISCAL ORDER BY SEQ_NOTA_FISCAL_ITEM"));
    qryProdutoNf = new Dataset(this);
    // This holds one item by key. Opening it with key -1 gives an empty set that btnNovoItemClick
    // appends to, and posting writes NOTA_FISCAL_ITEM by SEQ_NOTA_FISCAL_ITEM.
    qryProdutoNf->setSql(
        QStringLiteral("SELECT * FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = :SEQ_NOTA_FISCAL_ITEM"));
    qryProdutoNf->setUpdateTable(QStringLiteral("NOTA_FISCAL_ITEM"), QStringLiteral("SEQ_NOTA_FISCAL_ITEM"));
    // The lot is trimmed on every post. DAT_INCLUSAO is stamped only while it is null, so editing
    // an item keeps the time it was first written.
    qryProdutoNf->beforePost = [](Dataset &ds) {
        ds.setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"),
                         ds.fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString().trimmed());
        if (ds.fieldByName(QStringLiteral("DAT_INCLUSAO")).isNull())
            ds.setFieldValue(QStringLiteral("DAT_INCLUSAO"), Clock::now());
    };
    // The controller is given the header dataset and the item dataset. It is the only path used
    // here to save or delete the note and its items.
    m_nota = std::make_unique<MovementNoteController>(CodigoMovimento, *qryEdicao, qryProdutoNf);
    // The sent date is read from the controller each time DataEnviada is called, not copied here.
    DataEnviada = [this] { return m_nota->sentDate(); };
    m_binderItem = new FieldBinder(qryProdutoNf, this);

    // The F9 and F10 in the captions are handled in FormKeyUp, not by shortcuts on these buttons.
    btnNovoItem = new QPushButton(QStringLiteral("Novo Item (F9)"), pnlItens);
    btnNovoItem->setObjectName(QStringLiteral("btnNovoItem"));
    btnNovoItem->setToolTip(QStringLiteral("Novo Item"));
    btnGravarItem = new QPushButton(QStringLiteral("Gravar Item (F10)"), pnlItens);
    btnGravarItem->setObjectName(QStringLiteral("btnGravarItem"));
    btnGravarItem->setToolTip(QStringLiteral("Gravar Item ( F10 )"));
    btnExcluirItem = new QPushButton(QStringLiteral("Excluir Item"), pnlItens);
    btnExcluirItem->setObjectName(QStringLiteral("btnExcluirItem"));
    btnCancelarItem = new QPushButton(QStringLiteral("Cancelar"), pnlItens);
    btnCancelarItem->setObjectName(QStringLiteral("btnCancelarItem"));
    btnCancelarItem->setToolTip(QStringLiteral("Cancelar Cadastro do Item"));
    fldNomeMedicamento = somenteLeitura(pnlItens, "fldNomeMedicamento");
    btnLocalizarProduto = botaoPesquisa(pnlItens, "btnLocalizarProduto", QStringLiteral("Pesquisar Produto"));
    fldUnidadeMedida = new QComboBox(pnlItens);
    fldUnidadeMedida->setObjectName(QStringLiteral("fldUnidadeMedida"));
    // The cancel callback is btnCancelarItemClick, which cancels the item and then the whole
    // header.
    painelItem(qryProdutoNf, m_binderItem, fldUnidadeMedida, [this] { btnCancelarItemClick(); });
    {
        // The unit list is loaded once, with each unit's code as its item data. preencheItem and
        // grideMovimentacaoDblClick select a unit with findData on that code.
        QSqlQuery q = qryEdicao->database().exec(QStringLiteral(
            "SELECT COD_UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA WHERE TIP_UNIDADE_MEDIDA = 'M' "
            "ORDER BY DES_UNIDADE_MEDIDA"));
        while (q.next())
            fldUnidadeMedida->addItem(q.value(1).toString(), q.value(0));
    }
    fldLote = new QLineEdit(pnlItens);
    fldLote->setObjectName(QStringLiteral("fldLote"));
    EditorLote(fldLote);
    m_binderItem->bind(fldLote, QStringLiteral("NUM_LOTE_PRODUTO"));
    fldQuantidade = new QLineEdit(pnlItens);
    fldQuantidade->setObjectName(QStringLiteral("fldQuantidade"));
    // QTD_RECEITA is the prescribed quantity and QTD_PRODUTO, in the next box, the quantity
    // dispensed. fornecidaTomaReceita copies the first into the second when the second is empty or
    // zero.
    m_binderItem->bind(fldQuantidade, QStringLiteral("QTD_RECEITA"), QStringLiteral("999;0; "));
    fldQtdFornecida = new QLineEdit(pnlItens);
    fldQtdFornecida->setObjectName(QStringLiteral("fldQtdFornecida"));
    m_binderItem->bind(fldQtdFornecida, QStringLiteral("QTD_PRODUTO"), QStringLiteral("999;0; "));
    fldUsoProlongado = new QComboBox(pnlItens);
    fldUsoProlongado->setObjectName(QStringLiteral("fldUsoProlongado"));
    // "X" is the "-- selecione --" entry that btnNovoItemClick puts in a new item. Enter on this
    // box saves the item only once another answer has been chosen.
    m_binderItem->bindLookup(fldUsoProlongado, QStringLiteral("SIT_USO_PROLONGADO"),
                             {QStringLiteral("memUsoProlongado"),
                              listaFixa({{"X", "-- selecione --"}, {"S", "SIM"}, {"N", "NÃO"}, {"Y", "Não Informado"}}),
                              QStringLiteral("CODIGO"), QStringLiteral("TEXTO"), 4});
    lblSerial = new QLabel(QStringLiteral("Serial Consultar Webservice"), pnlItens);
    fldSerial = new QLineEdit(pnlItens);
    fldSerial->setObjectName(QStringLiteral("fldSerial"));
    fldSerial->setToolTip(QStringLiteral("Informe o serial e pressione <enter> para pesquisar."));
    // Shown only while fldSerialEnter waits for the web service.
    lblConsultando = new QLabel(QStringLiteral("Consultando..."), pnlItens);
    lblConsultando->hide();
    // The grid is read only and selects whole rows. A double click opens the row's item, and Del
    // and Ins on it go through ligaTeclado's filter.
    grideMovimentacao = new QTableView(pnlItens);
    grideMovimentacao->setObjectName(QStringLiteral("grideMovimentacao"));
    grideMovimentacao->setSelectionBehavior(QAbstractItemView::SelectRows);
    grideMovimentacao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modeloItens = new DatasetModel(qryMovimentacaoProduto, this);
    m_modeloItens->setColunas({{QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 300},
                               {QStringLiteral("QTD_RECEITA"), QStringLiteral("Qtd. Receita"), 80},
                               {QStringLiteral("QTD_PRODUTO"), QStringLiteral("Qtd. Fornecida"), 90},
                               {QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("Nº Lote"), 100},
                               {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Reg MS"), 110},
                               {QStringLiteral("SIT_USO_PROLONGADO"), QStringLiteral("Uso Prolongado"), 100},
                               {QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Und. Medida"), 90}});
    // The long-use answer in words.
    m_modeloItens->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (role != Qt::DisplayRole || campo.compare(QLatin1String("SIT_USO_PROLONGADO"), Qt::CaseInsensitive) != 0)
            return {};
        // SIT_USO_PROLONGADO is read from the dataset row and turned into words by
        // TextoUsoProlongado.
        return TextoUsoProlongado(qryMovimentacaoProduto->value(linha, campo).toString());
    };
    grideMovimentacao->setModel(m_modeloItens);
    grideMovimentacao->setWordWrap(false);
    grideMovimentacao->verticalHeader()->hide();
    PintaLinhaGrid::instala(grideMovimentacao);
    LarguraColunas::aplica(grideMovimentacao, m_modeloItens->colunas());
    // The medicine takes the width the other columns leave.
    grideMovimentacao->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // LarguraColunas::aplica sets the widths given in setColunas, and column 0 is then set to
    // stretch over them.
    LarguraColunas::loteInteiro(grideMovimentacao);
    {
        auto *g = new QGridLayout(pnlItens);
        g->setContentsMargins(0, 0, 0, 0);
        // All item captions belong to pnlItens. The required flag decides the caption style, which
        // ValidaCamposObrigatorios is called on later.
        auto rot = [this](const QString &t, QWidget *w, bool obrigatorio) {
            return RotuloCampo(pnlItens, t, w, obrigatorio);
        };
        g->addWidget(emLinha(pnlItens, {btnNovoItem, btnGravarItem, btnExcluirItem, btnCancelarItem}), 0, 0, 1, 6);
        g->addWidget(rot(QStringLiteral("Nome do Medicamento"), fldNomeMedicamento, true), 1, 0);
        g->addWidget(emLinha(pnlItens, {fldNomeMedicamento, btnLocalizarProduto}), 1, 1, 1, 3);
        lblUnidadeMedida = rot(QStringLiteral("Unidade Medida"), fldUnidadeMedida, true);
        g->addWidget(lblUnidadeMedida, 1, 4);
        g->addWidget(fldUnidadeMedida, 1, 5);
        g->addWidget(rot(QStringLiteral("Nº Lote"), fldLote, true), 2, 0);
        g->addWidget(fldLote, 2, 1);
        g->addWidget(rot(QStringLiteral("Qtd. Receita"), fldQuantidade, true), 2, 2);
        g->addWidget(fldQuantidade, 2, 3);
        g->addWidget(rot(QStringLiteral("Qtd. Fornecida"), fldQtdFornecida, true), 2, 4);
        g->addWidget(fldQtdFornecida, 2, 5);
        // Red for type 5, yet not a required caption: its list always holds a value.
        lblUsoProlongado = rot(QStringLiteral("<font color=red>Uso Prolongado</font>"), fldUsoProlongado, false);
        g->addWidget(lblUsoProlongado, 3, 0);
        g->addWidget(fldUsoProlongado, 3, 1);
        g->addWidget(lblSerial, 3, 2);
        g->addWidget(fldSerial, 3, 3);
        g->addWidget(lblConsultando, 3, 4);
        g->addWidget(grideMovimentacao, 4, 0, 1, 6);
        g->setRowStretch(4, 1);
    }
    // The unit list stays hidden until a product without a unit needs one. preencheItem and
    // grideMovimentacaoDblClick show it in that case.
    lblUnidadeMedida->hide();
    fldUnidadeMedida->hide();
    // The serial look-up, only for the chain's establishments.
    const serial::Configuracao rede = serial::LeConfiguracao();
    // Serial mode needs serial::Ativo to accept the establishment's CPF/CNPJ against the
    // configured root, and a service address. Without it the serial box is hidden and no service
    // is created.
    ModoSerial = serial::Ativo(Estabelecimento.NumCpfCnpj, rede.raizCnpj) && !rede.endereco.isEmpty();
    lblSerial->setVisible(ModoSerial);
    fldSerial->setVisible(ModoSerial);
    if (ModoSerial) {
        // The service is created only in serial mode. fldSerialEnter returns at once while
        // m_servicoSerial is empty.
        m_servicoSerial = std::make_unique<soap::Service>(rede.endereco, rede.ns, soap::Style::DocumentLiteral);
        m_servicoSerial->http().control().idleTimeoutMs = rede.tempoEsperaMs;
    }
    // The connection is made even without serial mode. The box is hidden then, and fldSerialEnter
    // checks for the service anyway.
    connect(fldSerial, &QLineEdit::returnPressed, this, acao([this] { fldSerialEnter(); }));

    // ---- Search tab ---------------------------------------------------------------------------
    criterio(QStringLiteral("Nº Notificação"), QStringLiteral("igNUM_NF"), 100)
        ->setToolTip(QStringLiteral("Informe o número de identificação"));
    criterio(QStringLiteral("CPF"), QStringLiteral("igNUM_CPF_CNPJ"), 120, QStringLiteral("999.999.999-99;0; "));
    criterio(QStringLiteral("Prescritor"), QStringLiteral("lkNOM_PESSOA"), 220)
        ->setToolTip(QStringLiteral("Informe o nome ou parte do nome"));
    // The type criterion is filled from TIPO_RECEITUARIO with the type's number as item data.
    // Index -1 means no type filter until one is chosen.
    auto *igTipo = new QComboBox(pnlPesquisa);
    igTipo->setObjectName(QStringLiteral("igSEQ_TIPO_RECEITUARIO"));
    igTipo->setToolTip(QStringLiteral("Selecione o tipo do receituário e clique em Pesquisar. Para limpar o tipo "
                                      "selecionado, clique no campo e pressione a tecla Delete."));
    {
        QSqlQuery q = qryEdicao->database().exec(QStringLiteral(
            "SELECT SEQ_TIPO_RECEITUARIO, SEQ_TIPO_RECEITUARIO || '-' || DES_TIPO_RECEITUARIO FROM TIPO_RECEITUARIO "
            "ORDER BY SEQ_TIPO_RECEITUARIO"));
        while (q.next())
            igTipo->addItem(q.value(1).toString(), q.value(0));
        igTipo->setCurrentIndex(-1);
    }
    criterio(QStringLiteral("Tipo de Receituário"), igTipo, 220);
    criterio(QStringLiteral("Data"), QStringLiteral("igDAT_NF"), 90, QStringLiteral("99/99/9999;1; "));
    auto *udDAT_NF = new QComboBox(pnlPesquisa);
    udDAT_NF->setObjectName(QStringLiteral("udDAT_NF"));
    // The period options are texts only, and "30 dias" is preselected. Choosing any entry runs the
    // search again.
    udDAT_NF->addItems({QStringLiteral("Todos"), QStringLiteral("10 dias"), QStringLiteral("20 dias"),
                        QStringLiteral("30 dias"), QStringLiteral("60 dias"), QStringLiteral("90 dias"),
                        QStringLiteral("120 dias"), QStringLiteral("150 dias"), QStringLiteral("180 dias"),
                        QStringLiteral("365 dias")});
    udDAT_NF->setCurrentText(QStringLiteral("30 dias"));
    criterio(QStringLiteral("Vendas dos últimos"), udDAT_NF, 100);
    connect(udDAT_NF, qOverload<int>(&QComboBox::activated), this, acao([this] { actPesquisarExecute(); }));
    (new FiltroEventos(this, [igTipo](QObject *, QEvent *event) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
            igTipo->setCurrentIndex(-1);
        return false;
    }))->observa(igTipo);
    // The list: a sale without prescriber, or without buyer when its type is not 5, in red; sex and
    // age in words.
    modeloPesquisa->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        auto valor = [&](const char *c) { return qryPesquisa->value(linha, QLatin1String(c)); };
        if (role == Qt::ForegroundRole) {
            const bool semPrescritor = valor("NUM_PESSOA").toLongLong() <= 0;
            const bool semComprador = valor("NUM_PESSOA_CLIENTE").toLongLong() <= 0
                                      && valor("SEQ_TIPO_RECEITUARIO").toInt() != TipoAntimicrobiano;
            return semPrescritor || semComprador ? QVariant(QColor(Qt::red)) : QVariant();
        }
        if (role != Qt::DisplayRole)
            return {};
        if (campo.compare(QLatin1String("COD_SEXO_PACIENTE"), Qt::CaseInsensitive) == 0) {
            const QString sexo = valor("COD_SEXO_PACIENTE").toString();
            // Sex code "1" reads "Masculino", "2" reads "Feminino", and anything else shows
            // nothing.
            return sexo == u"1" ? QStringLiteral("Masculino") : sexo == u"2" ? QStringLiteral("Feminino") : QString();
        }
        if (campo.compare(QLatin1String("NUM_IDADE_PACIENTE"), Qt::CaseInsensitive) == 0) {
            const QVariant idade = valor("NUM_IDADE_PACIENTE");
            if (idade.isNull())
                return QString();
            // A null age shows nothing. Otherwise the unit code "1" adds years to the number, and
            // any other code adds months.
            return idade.toString()
                   + (valor("COD_UNIDADE_IDADE_PACIENTE").toString() == u"1" ? QStringLiteral(" Anos")
                                                                             : QStringLiteral("Meses"));
        }
        return {};
    };
    ColunasPesquisa = {{QStringLiteral("DAT_NF"), QStringLiteral("Data Venda"), 80},
                       {QStringLiteral("NUM_NF"), QStringLiteral("Nº Notificação"), 100},
                       {QStringLiteral("NOM_PESSOA_CLIENTE"), QStringLiteral("Comprador"), 200},
                       {QStringLiteral("NOM_PESSOA"), QStringLiteral("Prescritor"), 200},
                       {QStringLiteral("NUM_DOCUMENTO"), QStringLiteral("Documento"), 80},
                       {QStringLiteral("DES_TIPO_DOCUMENTO"), QStringLiteral("Tipo Documento"), 100},
                       {QStringLiteral("NOM_PACIENTE"), QStringLiteral("Paciente"), 200},
                       {QStringLiteral("NUM_IDADE_PACIENTE"), QStringLiteral("Idade"), 60},
                       {QStringLiteral("NUM_CID_PACIENTE"), QStringLiteral("CID"), 50},
                       {QStringLiteral("COD_SEXO_PACIENTE"), QStringLiteral("Sexo"), 70},
                       {QStringLiteral("DES_TIPO_RECEITUARIO"), QStringLiteral("Tipo Receituário"), 200}};

    // ---- Wiring -------------------------------------------------------------------------------
    connect(qryEdicao, &Dataset::recordChanged, this, [this] {
        semErro([this] {
            calculaCampos();
            abreItens();
        });
    });
    // Changing a person or the CID recomputes the boxes that show them. Changing the type or use
    // reshapes the item panel, the required captions and the patient tab.
    connect(qryEdicao, &Dataset::fieldChanged, this, [this](const QString &campo) {
        if (campo.compare(QLatin1String("NUM_PESSOA"), Qt::CaseInsensitive) == 0
            || campo.compare(QLatin1String("NUM_PESSOA_CLIENTE"), Qt::CaseInsensitive) == 0
            || campo.compare(QLatin1String("NUM_CID_PACIENTE"), Qt::CaseInsensitive) == 0)
            semErro([this] { calculaCampos(); });
        if (campo.compare(QLatin1String("SEQ_TIPO_RECEITUARIO"), Qt::CaseInsensitive) == 0
            || campo.compare(QLatin1String("SEQ_TIPO_USO_PRODUTO"), Qt::CaseInsensitive) == 0)
            AtualizaBotoesItens();
    });
    // The item buttons follow both datasets' states, so opening, posting or cancelling either one
    // updates them.
    connect(qryEdicao, &Dataset::stateChanged, this, [this] { AtualizaBotoesItens(); });
    connect(qryProdutoNf, &Dataset::stateChanged, this, [this] { AtualizaBotoesItens(); });
    connect(qryProdutoNf, &Dataset::recordChanged, this, [this] { semErro([this] { mostraProduto(); }); });
    connect(qryProdutoNf, &Dataset::fieldChanged, this, [this](const QString &campo) {
        if (campo.compare(QLatin1String("SEQ_PRODUTO"), Qt::CaseInsensitive) == 0)
            semErro([this] { mostraProduto(); });
    });
    // Switching to the search tab disables the item panel, and switching back enables it again if
    // the note is saved.
    connect(pgControl, &QTabWidget::currentChanged, this, [this] { AtualizaBotoesItens(); });
    connect(btnPesquisarEmitente, &QToolButton::clicked, this, acao([this] { PesquisaPrescritor(); }));
    connect(btnPesquisarComprador, &QToolButton::clicked, this, acao([this] { PesquisaComprador(); }));
    // Space after a name (or F11, or Enter) looks the person up with what was typed; Backspace
    // or Del forgets the person chosen, keeping the text.
    auto *teclasPessoas = new FiltroEventos(this, [this](QObject *alvo, QEvent *event) {
        if (event->type() != QEvent::KeyPress || !qryEdicao->isEditing())
            return false;
        auto *tecla = static_cast<QKeyEvent *>(event);
        const bool prescritor = alvo == edtNOM_PRESCRITOR;
        auto *caixa = prescritor ? edtNOM_PRESCRITOR : edtNOM_COMPRADOR;
        const QString campo = prescritor ? QStringLiteral("NUM_PESSOA") : QStringLiteral("NUM_PESSOA_CLIENTE");
        const int k = tecla->key();
        auto *lista = prescritor ? dbgACPrescritor : dbgACComprador;
        // Up or Down moves into a shown drop list, and its first row is selected when none is. The
        // key is consumed.
        if ((k == Qt::Key_Down || k == Qt::Key_Up) && !lista->isHidden()) {
            lista->setFocus();
            if (lista->currentRow() < 0)
                lista->setCurrentCell(0, 0);
            return true;
        }
        // Typing in the buyer's box forgets the buyer chosen and the patient filled from it.
        if (!prescritor && !qryEdicao->fieldByName(campo).isNull() && !tecla->text().isEmpty() && k != Qt::Key_Tab
            && k != Qt::Key_Backtab && k != Qt::Key_Return && k != Qt::Key_Enter) {
            const QString texto = caixa->text();
            guarded([this] { limpaComprador(); })();
            caixa->setText(texto);
        }
        // Space needs some text, while F11, Return and Enter search even on an empty box. The key
        // is consumed, so the space is not typed into the name.
        if ((k == Qt::Key_Space && !caixa->text().trimmed().isEmpty()) || k == Qt::Key_F11 || k == Qt::Key_Return
            || k == Qt::Key_Enter) {
            guarded([this, prescritor] { prescritor ? PesquisaPrescritor() : PesquisaComprador(); })();
            return true;
        }
        // Only the person key is cleared, not the patient. The text is restored for the same
        // reason as above, and false lets the key still edit the box.
        if ((k == Qt::Key_Backspace || k == Qt::Key_Delete) && !qryEdicao->fieldByName(campo).isNull()) {
            const QString texto = caixa->text();
            guarded([this, campo] { qryEdicao->setFieldValue(campo, QVariant()); })();
            caixa->setText(texto);
        }
        return false;
    });
    teclasPessoas->observa(edtNOM_PRESCRITOR);
    teclasPessoas->observa(edtNOM_COMPRADOR);
    // Each drop list is a hidden child of the window, not of the box, so buscaIncremental can
    // place it over the other widgets under the box.
    auto criaLista = [this](const QString &nome, const QStringList &titulos) {
        auto *t = new QTableWidget(this);
        t->setObjectName(nome);
        t->setColumnCount(titulos.size());
        t->setHorizontalHeaderLabels(titulos);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
        t->hide();
        return t;
    };
    dbgACPrescritor =
        criaLista(QStringLiteral("dbgACPrescritor"), {QStringLiteral("Prescritor"), QStringLiteral("Documento")});
    dbgACComprador = criaLista(QStringLiteral("dbgACComprador"), {QStringLiteral("Nome")});
    // textEdited fires only on the user's typing. calculaCampos's setText calls therefore do not
    // start a search.
    connect(edtNOM_PRESCRITOR, &QLineEdit::textEdited, this, acao([this] { buscaIncremental(true); }));
    connect(edtNOM_COMPRADOR, &QLineEdit::textEdited, this, acao([this] { buscaIncremental(false); }));
    connect(dbgACPrescritor, &QTableWidget::doubleClicked, this, acao([this] { escolheAC(true); }));
    connect(dbgACComprador, &QTableWidget::doubleClicked, this, acao([this] { escolheAC(false); }));
    // Return or Enter picks the current row of either list. Tab picks in the buyer's list only,
    // and in the prescriber's list it moves the focus normally.
    auto *teclasListas = new FiltroEventos(this, [this](QObject *alvo, QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const bool prescritor = alvo == dbgACPrescritor;
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || (!prescritor && k == Qt::Key_Tab)) {
            guarded([this, prescritor] { escolheAC(prescritor); })();
            return true;
        }
        return false;
    });
    // A drop list lives only while its box or itself has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        if (!agora || agora->window() != window())
            return;
        lblAjudaPrescritor->setVisible(agora == edtNOM_PRESCRITOR);
        lblAjudaComprador->setVisible(agora == edtNOM_COMPRADOR);
        if (agora != edtNOM_PRESCRITOR && agora != dbgACPrescritor && !dbgACPrescritor->isAncestorOf(agora))
            dbgACPrescritor->hide();
        if (agora != edtNOM_COMPRADOR && agora != dbgACComprador && !dbgACComprador->isAncestorOf(agora))
            dbgACComprador->hide();
    });
    teclasListas->observa(dbgACPrescritor);
    teclasListas->observa(dbgACComprador);
    // Only the buyer's key is cleared here. The patient data stays, unlike the typing path that
    // calls limpaComprador.
    connect(btnLimparDadosComprador, &QToolButton::clicked, this, acao([this] {
                if (qryEdicao->isEditing())
                    qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA_CLIENTE"), QVariant());
            }));
    // The picker starts with the code typed. Its choice is written only while editing, and the
    // focus returns to the code box either way.
    connect(btnPesquisaCID, &QToolButton::clicked, this, acao([this] {
                TfLocalizarCID picker(this);
                const auto escolhido = EscolheCodigo(picker, fldNUM_CID_PACIENTE->text().trimmed());
                if (escolhido && qryEdicao->isEditing())
                    qryEdicao->setFieldValue(QStringLiteral("NUM_CID_PACIENTE"), escolhido->codigo);
                fldNUM_CID_PACIENTE->setFocus();
            }));
    // Read-only boxes pass the focus on to the buyer's name; a double click opens the matching search.
    auto *leitura = new FiltroEventos(this, [this](QObject *alvo, QEvent *event) {
        // doPrescritor picks the person search for the prescriber's read-only boxes. Every other
        // observed box leads to the buyer's search.
        const bool doPrescritor = alvo == fldCALC_NUM_DOCUMENTO_PRESCRITOR || alvo == DBEdit4;
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (alvo == fldDES_CID)
                btnPesquisaCID->click();
            else if (alvo == fldDAT_OPERACAO) {
                // Double clicking an empty prescription date on a new sale copies the sale date
                // into it. False lets the box handle the click too.
                if (qryEdicao->state() == Dataset::State::Insert
                    && qryEdicao->fieldByName(QStringLiteral("DAT_OPERACAO")).isNull())
                    guarded([this] {
                        qryEdicao->setFieldValue(QStringLiteral("DAT_OPERACAO"),
                                                 qryEdicao->fieldByName(QStringLiteral("DAT_NF")));
                    })();
                return false;
            } else if (qryEdicao->isEditing())
                guarded([this, doPrescritor] { doPrescritor ? PesquisaPrescritor() : PesquisaComprador(); })();
            return true;
        }
        // A read-only box that gets the focus hands it on after the event, via the zero-delay
        // timer. The CID description gives it to the CID code. The prescriber's boxes give it to
        // the buyer's name once a prescriber is set, and keep it otherwise, so saidaDeCampo can
        // see the prescriber's name being left unfilled.
        if (event->type() == QEvent::FocusIn && alvo != fldDAT_OPERACAO) {
            if (alvo == fldDES_CID) {
                QTimer::singleShot(0, fldNUM_CID_PACIENTE, [this] { fldNUM_CID_PACIENTE->setFocus(); });
            } else if (!qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).isNull()) {
                QTimer::singleShot(0, edtNOM_COMPRADOR, [this] {
                    pc->setCurrentWidget(tbsComprador);
                    edtNOM_COMPRADOR->setFocus();
                });
            }
        }
        return false;
    });
    for (QWidget *w : {static_cast<QWidget *>(fldCALC_NUM_DOCUMENTO_PRESCRITOR), static_cast<QWidget *>(DBEdit4),
                       static_cast<QWidget *>(fldDocumentoComprador), static_cast<QWidget *>(fldOrgaoComprador),
                       static_cast<QWidget *>(fldTipoDocComprador), static_cast<QWidget *>(fldDES_CID),
                       static_cast<QWidget *>(fldDAT_OPERACAO)})
        leitura->observa(w);
    // The age: '-' and '+' are not taken; leaving it above 12 makes it years.
    (new FiltroEventos(this, [this](QObject *, QEvent *event) {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            return k == Qt::Key_Minus || k == Qt::Key_Plus;
        }
        if (event->type() == QEvent::FocusOut && qryEdicao->isEditing()
            && fldIdadePaciente->text().trimmed().toInt() > 12)
            guarded([this] {
                qryEdicao->setFieldValue(QStringLiteral("COD_UNIDADE_IDADE_PACIENTE"), QStringLiteral("1"));
            })();
        return false;
    }))->observa(fldIdadePaciente);
    connect(pc, &QTabWidget::currentChanged, this, [this] { pintaRotulosPaciente(); });
    // Changing the type or the use re-checks the prescriber's council and, for veterinary use,
    // clears the patient.
    connect(fldTipoReceituario, qOverload<int>(&QComboBox::activated), this,
            acao([this] { ValidaConselhoPrescritor(); }));
    connect(fldSEQ_TIPO_USO_PRODUTO, qOverload<int>(&QComboBox::activated), this,
            acao([this] { ValidaConselhoPrescritor(); }));
    connect(btnNovoItem, &QPushButton::clicked, this, acao([this] { btnNovoItemClick(); }));
    connect(btnGravarItem, &QPushButton::clicked, this, acao([this] { btnGravarItemClick(); }));
    connect(btnExcluirItem, &QPushButton::clicked, this, acao([this] { btnExcluirItemClick(); }));
    connect(btnCancelarItem, &QPushButton::clicked, this, acao([this] { btnCancelarItemClick(); }));
    connect(btnLocalizarProduto, &QToolButton::clicked, this, acao([this] { btnLocalizarProdutoClick(); }));
    connect(grideMovimentacao, &QTableView::doubleClicked, this, acao([this] { grideMovimentacaoDblClick(); }));
    // The keyboard wiring comes after every widget above exists, and the buttons are updated once
    // so the panel starts in the right state.
    ligaTeclado();
    AtualizaBotoesItens();
}

// The keyboard road through the sale: the type list drops at Novo and its choice moves on to the
// notification number; Space puts today in an empty prescription date; leaving the prescriber's or
// the buyer's box without a person opens the person search; the patient tab focuses its first
// empty box; Enter walks the item editors and saves the item; Del and Ins in the item grid.
void TfCad_Saida_Venda::ligaTeclado()
{
    // The header in the order a prescription is read; the prescriber's document box is a stop, so
    // that leaving the prescriber's name by Tab is seen.
    fldCALC_NUM_DOCUMENTO_PRESCRITOR->setFocusPolicy(Qt::StrongFocus);
    // The search buttons are left out of Tab: each one is reached by its box's keys or a double
    // click instead.
    for (QToolButton *b :
         {btnPesquisarEmitente, btnPesquisarComprador, btnLimparDadosComprador, btnPesquisaCID, btnLocalizarProduto})
        b->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget *> ordem{fldTipoReceituario,      fldNUM_NF,         fldDAT_OPERACAO,
                                 fldSEQ_TIPO_USO_PRODUTO, edtNOM_PRESCRITOR, fldCALC_NUM_DOCUMENTO_PRESCRITOR,
                                 edtNOM_COMPRADOR,        fldDAT_NF,         fldNomePaciente,
                                 fldIdadePaciente,        fldUnidadeIdade,   fldSexo,
                                 fldNUM_CID_PACIENTE,     fldLote,           fldQuantidade,
                                 fldQtdFornecida,         fldUsoProlongado,  fldSerial};
    // Each widget is chained to the next, so for example Tab from fldSerial's predecessor
    // fldUsoProlongado goes to fldSerial, and the order runs from the type down to the item
    // editors.
    for (int i = 1; i < ordem.size(); ++i)
        QWidget::setTabOrder(ordem[i - 1], ordem[i]);

    // Choosing a type while editing moves straight on to the notification number.
    connect(fldTipoReceituario, qOverload<int>(&QComboBox::activated), this, [this] {
        if (qryEdicao->isEditing())
            semErro([this] { fldNUM_NF->setFocus(); });
    });
    // Opening the patient tab while editing focuses the name when it is empty, and the age
    // otherwise.
    connect(pc, &QTabWidget::currentChanged, this, [this] {
        if (pc->currentWidget() != tbsPaciente || !qryEdicao->isEditing())
            return;
        semErro(
            [this] { (fldNomePaciente->text().trimmed().isEmpty() ? fldNomePaciente : fldIdadePaciente)->setFocus(); });
    });
    // Only moves between two widgets of this window, and only while the header is being edited,
    // reach saidaDeCampo.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        if (!antes || !agora || agora->window() != window() || !qryEdicao->isEditing())
            return;
        saidaDeCampo(antes, agora);
    });

    auto *teclas = new FiltroEventos(this, [this](QObject *alvo, QEvent *event) {
        // Entering the dispensed quantity first fills it from the prescribed one. False lets the
        // focus event carry on.
        if (event->type() == QEvent::FocusIn && alvo == fldQtdFornecida) {
            semErro([this] { fornecidaTomaReceita(); });
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(event);
        const int k = tecla->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        // Space in an empty prescription date writes today and moves on to the use. When the date
        // already holds a value, Space is left to the box.
        if (alvo == fldDAT_OPERACAO && k == Qt::Key_Space) {
            if (!qryEdicao->isEditing() || !qryEdicao->fieldByName(QStringLiteral("DAT_OPERACAO")).isNull())
                return false;
            guarded([this] {
                qryEdicao->setFieldValue(QStringLiteral("DAT_OPERACAO"), Clock::today());
                fldSEQ_TIPO_USO_PRODUTO->setFocus();
            })();
            return true;
        }
        // Del and Ins act on the grid only without modifiers and while the matching button and the
        // panel are enabled. Other grid keys pass through.
        if (alvo == grideMovimentacao && tecla->modifiers() == Qt::NoModifier) {
            if (k == Qt::Key_Delete && btnExcluirItem->isEnabled() && pnlItens->isEnabled()) {
                guarded([this] { btnExcluirItemClick(); })();
                return true;
            }
            if (k == Qt::Key_Insert && btnNovoItem->isEnabled() && pnlItens->isEnabled()) {
                guarded([this] { btnNovoItemClick(); })();
                return true;
            }
            return false;
        }
        // From here on only Enter matters, and only while an item is open.
        if (!enter || !qryProdutoNf->isEditing())
            return false;
        if (alvo == fldQuantidade) {
            fldQtdFornecida->setFocus();
            return true;
        }
        // After the dispensed quantity, Enter goes to the long-use answer when it is shown and
        // free. Otherwise it saves the item.
        if (alvo == fldQtdFornecida) {
            if (!fldUsoProlongado->isHidden() && fldUsoProlongado->isEnabled())
                fldUsoProlongado->setFocus();
            else
                guarded([this] { btnGravarItemClick(); })();
            return true;
        }
        // On the long-use list Enter saves only once an answer other than "X" is chosen, so the
        // selection prompt cannot be saved by Enter.
        if (alvo == fldUsoProlongado
            && qryProdutoNf->fieldByName(QStringLiteral("SIT_USO_PROLONGADO")).toString() != QLatin1String("X")) {
            guarded([this] { btnGravarItemClick(); })();
            return true;
        }
        return false;
    });
    for (QObject *o : std::initializer_list<QObject *>{fldDAT_OPERACAO, grideMovimentacao, fldQuantidade,
                                                       fldQtdFornecida, fldUsoProlongado})
        teclas->observa(o);
}

// On entering "Qtd. Fornecida" outside serial mode, an empty or 0 dispensed quantity takes the
// prescribed one.
void TfCad_Saida_Venda::fornecidaTomaReceita()
{
    // In serial mode the dispensed quantity comes from the service and is left alone.
    if (ModoSerial || !qryProdutoNf->isEditing())
        return;
    // The typed boxes are committed first so the check reads what is on screen.
    m_binderItem->commit();
    // A null quantity reads as 0, so an empty box is filled too: for example with Qtd. Receita 30
    // and an empty Qtd. Fornecida, the latter becomes 30. A null prescribed quantity writes
    // nothing.
    if (qryProdutoNf->fieldByName(QStringLiteral("QTD_PRODUTO")).toInt() != 0)
        return;
    const QVariant receita = qryProdutoNf->fieldByName(QStringLiteral("QTD_RECEITA"));
    if (!receita.isNull())
        qryProdutoNf->setFieldValue(QStringLiteral("QTD_PRODUTO"), receita);
}

// The focus leaving a header box may lead somewhere: the person search when the prescriber's or the
// buyer's name was left without a person; for an antimicrobial prescription, the patient's first
// missing box after the sale date; the sale date again after the CID.
void TfCad_Saida_Venda::saidaDeCampo(QWidget *antes, QWidget *agora)
{
    // Each follow-up runs after the current focus change has finished, through a zero-delay timer,
    // and acao reports its errors.
    const auto depois = [this](auto f) { QTimer::singleShot(0, this, acao(std::move(f))); };
    // Tab from the prescriber's name lands on the document box, made a Tab stop for this. With no
    // prescriber (null reads as 0) the search opens.
    if (antes == edtNOM_PRESCRITOR && agora == fldCALC_NUM_DOCUMENTO_PRESCRITOR
        && qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() <= 0) {
        depois([this] { PesquisaPrescritor(); });
        return;
    }
    // The buyer is not required for antimicrobial prescriptions, so only other types open the
    // buyer's search here.
    if (antes == edtNOM_COMPRADOR && agora == fldDAT_NF && tipo() != TipoAntimicrobiano
        && qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA_CLIENTE")).toLongLong() <= 0) {
        depois([this] { PesquisaComprador(); });
        return;
    }
    // m_cancelado, set by actCancelarExecute, stops this jump while cancelling. A move that stays
    // on the buyer's tab is left alone. When both name and age are filled, nothing happens, and
    // the return still skips the CID rule below.
    if (antes == fldDAT_NF && !tbsComprador->isAncestorOf(agora) && !m_cancelado && tipo() == TipoAntimicrobiano) {
        const auto vazio = [this](const char *campo) {
            return qryEdicao->fieldByName(QLatin1String(campo)).toString().trimmed().isEmpty();
        };
        if (vazio("NOM_PACIENTE"))
            depois([this] { vaiPara(Alvo::NomePaciente); });
        else if (vazio("NUM_IDADE_PACIENTE"))
            depois([this] { vaiPara(Alvo::IdadePaciente); });
        return;
    }
    // Leaving the CID for a place outside the patient tab brings the focus back to the sale date
    // on the buyer's tab.
    if (antes == fldNUM_CID_PACIENTE && !tbsPaciente->isAncestorOf(agora))
        depois([this] { vaiPara(Alvo::DataVenda); });
}

TfCad_Saida_Venda::~TfCad_Saida_Venda() { EncerraFiltros(); }

TfCad_Saida_Venda *TfCad_Saida_Venda::Abre(QWidget *pai, bool forcado)
{
    // movementWindowKind("SPV") supplies the list view named in the registration; the other values
    // name the table, its key and the first box to focus.
    const MovementWindowKind *k = movementWindowKind(QStringLiteral("SPV"));
    return abreCadastro<TfCad_Saida_Venda>(pai, forcado,
                                           {QStringLiteral("Saída por Venda"), QStringLiteral("NOTA_FISCAL"),
                                            QStringLiteral("SEQ_NOTA_FISCAL"), QString::fromLatin1(k->listView),
                                            QStringLiteral("fldTipoReceituario")});
}

int TfCad_Saida_Venda::tipo() const
{
    // 0 stands for no type while the header is closed, and a null type also reads as 0. uso works
    // the same way.
    return qryEdicao->isOpen() ? qryEdicao->fieldByName(QStringLiteral("SEQ_TIPO_RECEITUARIO")).toInt() : 0;
}

int TfCad_Saida_Venda::uso() const
{
    return qryEdicao->isOpen() ? qryEdicao->fieldByName(QStringLiteral("SEQ_TIPO_USO_PRODUTO")).toInt() : 0;
}

// ---- Display fields ---------------------------------------------------------------------------------

void TfCad_Saida_Venda::calculaCampos()
{
    Database &db = qryEdicao->database();
    const qint64 prescritor =
        qryEdicao->isOpen() ? qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() : 0;
    const qint64 comprador =
        qryEdicao->isOpen() ? qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA_CLIENTE")).toLongLong() : 0;
    QString nome = SemPrescritor, documento = QStringLiteral("???"), conselho = QStringLiteral("???");
    if (prescritor > 0) {
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT NOM_PESSOA, NUM_DOCUMENTO, CRM_UF_NOME FROM VW_MEDICO WHERE NUM_PESSOA = ?"),
                    {prescritor});
        if (q.next()) {
            nome = q.value(0).toString();
            documento = q.value(1).toString();
            conselho = q.value(2).toString();
        }
    }
    edtNOM_PRESCRITOR->setText(nome);
    fldCALC_NUM_DOCUMENTO_PRESCRITOR->setText(documento);
    DBEdit4->setText(conselho);

    QString cliente = SemComprador, docCliente = QStringLiteral("???"), orgao = QStringLiteral("???"),
            tipoDoc = QStringLiteral("???");
    // The caption is reset before each look-up, so a CNPJ caption from the previous buyer does not
    // remain.
    lblDocumentoComprador->setText(QStringLiteral("Nº Documento"));
    if (comprador > 0) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT NOM_PESSOA, NUM_DOCUMENTO, DES_SIGLA_ORGAO_EMISSOR, NUM_CPF_CNPJ, "
                                             "ORGAO_EMISSOR, DES_TIPO_DOCUMENTO FROM VW_CLIENTE WHERE NUM_PESSOA = ?"),
                              {comprador});
        if (q.next()) {
            cliente = q.value(0).toString();
            docCliente = q.value(1).toString();
            // With issuing body SRF the CPF/CNPJ is shown formatted. Fewer than 12 digits names it
            // "CPF" (for example 11) and more names it "CNPJ" (for example 14).
            if (q.value(2).toString() == QLatin1String("SRF")) {
                const QString cpf = q.value(3).toString();
                docCliente = FormataCPFCNPJ(cpf);
                lblDocumentoComprador->setText(normalizeCpfCnpj(cpf).size() < 12 ? QStringLiteral("CPF")
                                                                                 : QStringLiteral("CNPJ"));
            }
            orgao = q.value(4).toString();
            tipoDoc = q.value(5).toString();
        }
    }
    edtNOM_COMPRADOR->setText(cliente);
    fldDocumentoComprador->setText(docCliente);
    fldOrgaoComprador->setText(orgao);
    fldTipoDocComprador->setText(tipoDoc);

    // The CID description is looked up only when a code is set, and the box is blank otherwise.
    const QString cid = qryEdicao->isOpen()
                            ? qryEdicao->fieldByName(QStringLiteral("NUM_CID_PACIENTE")).toString().trimmed()
                            : QString();
    fldDES_CID->setText(
        cid.isEmpty() ? QString()
                      : db.scalar(QStringLiteral("SELECT DES_CID FROM CID10 WHERE COD_CID = ?"), {cid}).toString());
}

void TfCad_Saida_Venda::abreItens()
{
    // The list is reopened with the controller's note key. While the note has no key, -1 matches
    // no item, so the grid is empty.
    const qint64 chave = m_nota->noteKey();
    qryMovimentacaoProduto->close();
    qryMovimentacaoProduto->setParam(QStringLiteral("SEQ_NOTA_FISCAL"), chave > 0 ? chave : -1);
    qryMovimentacaoProduto->open();
    m_modeloItens->setColunas(m_modeloItens->colunas());
}

void TfCad_Saida_Venda::mostraProduto()
{
    // A null product or a closed item reads as 0.
    const qint64 produto =
        qryProdutoNf->isOpen() ? qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO")).toLongLong() : 0;
    if (produto <= 0) {
        // "???" asks for the medicine of an open item; with no item open the box is blank.
        fldNomeMedicamento->setText(qryProdutoNf->isEditing() ? QStringLiteral("???") : QString());
        return;
    }
    QSqlQuery q = qryEdicao->database().exec(
        QStringLiteral("SELECT DES_PRODUTO, DES_APRESENTACAO FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {produto});
    fldNomeMedicamento->setText(q.next() ? q.value(0).toString() + u' ' + q.value(1).toString()
                                         : QStringLiteral("???"));
}

void TfCad_Saida_Venda::AtualizaBotoesItens()
{
    // m_nota is tested because this is called during construction. Items may be worked on only
    // once the note has a key of 1 or more.
    const bool salvo = m_nota && m_nota->noteKey() >= 1;
    pnlItens->setEnabled(pgControl->currentWidget() != abaPesquisa && salvo);
    lblItens->setText(salvo ? TituloItens : TituloItens + AjudaItens);
    const bool editandoItem = qryProdutoNf->isEditing();
    // New and Delete work while no item is open, and Save and Cancel only while one is. The item
    // editors follow the same state.
    btnNovoItem->setEnabled(!editandoItem);
    btnExcluirItem->setEnabled(!editandoItem);
    btnGravarItem->setEnabled(editandoItem);
    btnCancelarItem->setEnabled(editandoItem);
    for (QWidget *w : std::initializer_list<QWidget *>{fldLote, fldQuantidade, fldQtdFornecida, btnLocalizarProduto})
        w->setEnabled(editandoItem);
    // QuantidadeAnteriorItem keeps the dispensed quantity the open item had before this edit, and
    // 0 when no item is open.
    QuantidadeAnteriorItem = editandoItem ? qryProdutoNf->oldValue(QStringLiteral("QTD_PRODUTO")).toInt() : 0;
    const bool antimicrobiano = tipo() == TipoAntimicrobiano;
    lblUsoProlongado->setVisible(antimicrobiano);
    fldUsoProlongado->setVisible(antimicrobiano);
    pc->setTabVisible(pc->indexOf(tbsPaciente), uso() != UsoVeterinario);
    // The notification number is required unless the type is 1 or 5; the buyer unless it is 5.
    auto cor = [](QLabel *rotulo, bool obrigatorio) {
        if (!rotulo)
            return;
        QPalette p = rotulo->palette();
        p.setColor(QPalette::WindowText, obrigatorio ? QColor(Qt::red) : QColor(Qt::black));
        rotulo->setPalette(p);
    };
    // For example type 1 paints the notification caption black and type 2 paints it red, while the
    // buyer's caption is red for every type except the antimicrobial one.
    cor(rotuloDe(fldNUM_NF), tipo() != 1 && tipo() != TipoAntimicrobiano);
    for (QLabel *l : tbsComprador->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == edtNOM_COMPRADOR)
            cor(l, tipo() != TipoAntimicrobiano);
}

// ---- Header actions ---------------------------------------------------------------------------------

void TfCad_Saida_Venda::qryEdicaoNewRecord(Dataset &ds)
{
    // The base sets up the new record first. The movement code and today's sale date are then
    // written over it.
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("COD_TIPO_OPERACAO_NF"), CodigoMovimento);
    ds.setFieldValue(QStringLiteral("DAT_NF"), Clock::today());
}

void TfCad_Saida_Venda::qryEdicaoBeforePost(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoBeforePost(ds);
    // NUM_NF is trimmed on every post, after the base's own preparation.
    ds.setFieldValue(QStringLiteral("NUM_NF"), ds.fieldByName(QStringLiteral("NUM_NF")).toString().trimmed());
}

void TfCad_Saida_Venda::actNovoExecute()
{
    TfCad_Modelo::actNovoExecute();
    // When the base did not start an insert, nothing more is set up.
    if (!qryEdicao->isEditing())
        return;
    // A new sale clears the cancel mark, so saidaDeCampo's patient jump works again. Human use is
    // the default, and the controller is told a header is new.
    m_cancelado = false;
    qryEdicao->setFieldValue(QStringLiteral("SEQ_TIPO_USO_PRODUTO"), UsoHumano);
    m_nota->headerNew();
    AtualizaBotoesItens();
    fldUsoProlongado->setEnabled(true);
    // The type list opens by itself only when the box is visible, so the sale starts at its first
    // choice.
    semErro([this] {
        fldTipoReceituario->setFocus();
        if (fldTipoReceituario->isVisible())
            fldTipoReceituario->showPopup();
    });
    pc->setCurrentWidget(tbsComprador);
}

void TfCad_Saida_Venda::actAlterarExecute()
{
    // Edit mode is entered only for a saved note not already being edited. entregaVendaAoSeuTipo
    // returning true means the sale was handed elsewhere and this window stops.
    if (m_nota->noteKey() > 0 && !qryEdicao->isEditing()) {
        if (saida::entregaVendaAoSeuTipo(this, *m_nota, true))
            return;
        TfCad_Modelo::actAlterarExecute();
        m_nota->headerEditing();
    }
    // The refresh and the council check run even when edit mode was not entered, for example when
    // gravaCabecalho calls this after a save.
    AtualizaBotoesItens();
    ValidaConselhoPrescritor();
}

void TfCad_Saida_Venda::gridePesquisaDblClick()
{
    TfCad_Modelo::gridePesquisaDblClick();
    // The result is ignored here, and the base has already loaded the row.
    saida::entregaVendaAoSeuTipo(this, *m_nota, false);
}

void TfCad_Saida_Venda::actCancelarExecute()
{
    // The mark is set before the base cancels, so focus moves caused by the cancel do not trigger
    // saidaDeCampo's patient jump.
    m_cancelado = true;
    escondeAC();
    // An open item is cancelled before the header. Once the header is gone, the item has no note
    // to belong to.
    if (qryProdutoNf->isEditing()) {
        qryProdutoNf->cancel();
        MostraBotoes();
    }
    pc->setCurrentWidget(tbsComprador);
    TfCad_Modelo::actCancelarExecute();
    AtualizaBotoesItens();
}

void TfCad_Saida_Venda::vaiPara(Alvo alvo)
{
    // Each case puts the focus where a rule failure's alvo points, switching to the tab holding
    // the box first. The search targets open the person search instead.
    semErro([&] {
        switch (alvo) {
        case Alvo::NomePaciente:
            pc->setCurrentWidget(tbsPaciente);
            fldNomePaciente->setFocus();
            break;
        case Alvo::CidPaciente:
            pc->setCurrentWidget(tbsPaciente);
            fldNUM_CID_PACIENTE->setFocus();
            break;
        case Alvo::IdadePaciente:
            pc->setCurrentWidget(tbsPaciente);
            fldIdadePaciente->setFocus();
            break;
        case Alvo::PesquisaPrescritor: PesquisaPrescritor(); break;
        case Alvo::PesquisaComprador: PesquisaComprador(); break;
        case Alvo::DataVenda:
            pc->setCurrentWidget(tbsComprador);
            fldDAT_NF->setFocus();
            break;
        case Alvo::DataPrescricao: fldDAT_OPERACAO->setFocus(); break;
        case Alvo::AbaComprador: pc->setCurrentWidget(tbsComprador); break;
        case Alvo::TipoReceituario: fldTipoReceituario->setFocus(); break;
        case Alvo::TipoUso: fldSEQ_TIPO_USO_PRODUTO->setFocus(); break;
        case Alvo::QtdFornecida: fldQtdFornecida->setFocus(); break;
        case Alvo::QtdReceita: fldQuantidade->setFocus(); break;
        case Alvo::UnidadeMedida: fldUnidadeMedida->setFocus(); break;
        case Alvo::UsoProlongado: fldUsoProlongado->setFocus(); break;
        }
    });
}

bool TfCad_Saida_Venda::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    // The binder pushes the typed text into the fields, so the rules see what is on screen.
    binder()->commit();
    ErroValidacao = false;

    Cabecalho c;
    auto texto = [this](const char *campo) { return qryEdicao->fieldByName(QLatin1String(campo)).toString(); };
    c.tipo = tipo();
    c.uso = uso();
    c.prescritor = qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong();
    c.comprador = qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA_CLIENTE")).toLongLong();
    // The buyer's document and the prescriber's council are taken from the read-only boxes
    // calculaCampos filled, not from header fields.
    c.documentoComprador = fldDocumentoComprador->text();
    c.conselhoPrescritor = DBEdit4->text();
    c.numNf = texto("NUM_NF");
    c.datNf = qryEdicao->fieldByName(QStringLiteral("DAT_NF")).toDate();
    c.datOperacao = qryEdicao->fieldByName(QStringLiteral("DAT_OPERACAO")).toDate();
    c.nomePaciente = texto("NOM_PACIENTE");
    c.idadePaciente = qryEdicao->fieldByName(QStringLiteral("NUM_IDADE_PACIENTE"));
    c.unidadeIdade = texto("COD_UNIDADE_IDADE_PACIENTE");
    c.sexoPaciente = texto("COD_SEXO_PACIENTE");
    c.cidPaciente = texto("NUM_CID_PACIENTE");
    Fatos fatos;
    // The facts are read with the note key and the CID, and the rules are judged against them.
    try {
        fatos = LeFatos(qryEdicao->database(), m_nota->noteKey(), c.cidPaciente);
    } catch (const Error &e) {
        // Without the look-ups the rules cannot be judged: nothing is saved.
        MostraErro(e.message());
        return false;
    }
    const ResultadoCabecalho r = RegrasCabecalho(c, fatos, Sistema.ModoAdministrador);
    // Every failure is shown, as an error or as information by its caixa, before it is decided
    // whether to stop.
    for (const Falha &f : r.falhas) {
        if (f.caixa == Caixa::Erro)
            MostraErro(f.mensagem);
        else
            Informa(f.mensagem, CadastroModelo::CaptionInformacao);
    }
    // A field is written only when the rules' value differs, so an unchanged record is not marked
    // modified. An empty text becomes NULL: for example a patient name that comes back "" clears
    // NOM_PACIENTE.
    auto poe = [this](const char *campo, const QVariant &valor) {
        const QString nome = QLatin1String(campo);
        if (qryEdicao->fieldByName(nome) != valor)
            qryEdicao->setFieldValue(nome, valor.toString().isEmpty() ? QVariant() : valor);
    };
    // The patient values the rules return are written back even when the save stops, so a cleared
    // or normalised value is visible at the focused box.
    poe("NOM_PACIENTE", r.registro.nomePaciente);
    poe("NUM_CID_PACIENTE", r.registro.cidPaciente);
    poe("NUM_IDADE_PACIENTE", r.registro.idadePaciente);
    poe("COD_SEXO_PACIENTE", r.registro.sexoPaciente);
    poe("COD_UNIDADE_IDADE_PACIENTE", r.registro.unidadeIdade);
    if (r.parar) {
        // When the rules stop, the focus goes to the target of the first failure.
        vaiPara(r.falhas.first().alvo);
        return false;
    }
    ErroValidacao = r.erroValidacao;
    // When the rules ask about letters only, any answer other than 1 stops the save, and the
    // header stays in edit.
    if (r.perguntaSomenteLetras
        && ExibeMensagem(MsgSomenteLetras, CadastroModelo::CaptionAtencao, 150, 120, QStringLiteral("Sim"),
                         QStringLiteral("Não"), QString(), 0, 1, 3, 1)
               != 1)
        return false;
    return gravaCabecalho();
}

bool TfCad_Saida_Venda::gravaCabecalho()
{
    try {
        // The controller wraps the base's save. A false result ends here with nothing shown, and a
        // refusal by the books is shown as information.
        const auto r = m_nota->saveHeader([this] { return TfCad_Modelo::actGravarExecute(); });
        if (!r.saved)
            return false;
    } catch (const BooksRefusal &e) {
        Informa(e.message(), CadastroModelo::CaptionInformacao);
        return false;
    }
    // The item list is reopened with the new key, which enables the item panel for a note that was
    // just created.
    abreItens();
    AtualizaBotoesItens();
    pc->setCurrentWidget(tbsComprador);
    // A sale just created (or emptied) goes on with its first item.
    if (!qryProdutoNf->isEditing() && qryMovimentacaoProduto->isOpen() && qryMovimentacaoProduto->isEmpty()) {
        actAlterarExecute();
        btnNovoItemClick();
    }
    return true;
}

void TfCad_Saida_Venda::actExcluirExecute()
{
    // An unsaved or new note has nothing to delete, and a transmitted record is left as it is.
    if (m_nota->noteKey() <= 0 || qryEdicao->state() == Dataset::State::Insert)
        return;
    if (RegistroTransmitido())
        return;
    if (!Confirma(CadastroModelo::MsgConfirmaExclusao))
        return;
    // The header's pending edits are dropped before the controller deletes the note. A refusal
    // keeps the note and reports why.
    qryEdicao->cancel();
    try {
        m_nota->deleteNote();
    } catch (const BooksRefusal &e) {
        Informa(e.message(), CadastroModelo::CaptionInformacao);
        return;
    }
    AtualizaPesquisa();
    abreItens();
    AtualizaBotoesItens();
}

void TfCad_Saida_Venda::ValidaConselhoPrescritor()
{
    // The check is skipped on a closed header, or on an empty one that is not being edited.
    if (!qryEdicao->isOpen() || (qryEdicao->isEmpty() && !qryEdicao->isEditing()))
        return;
    const bool veterinario = uso() == UsoVeterinario;
    // For veterinary use while editing, the patient fields are cleared. Only non-null ones are
    // written, to avoid needless field changes.
    if (veterinario && qryEdicao->isEditing())
        for (const char *campo : {"NOM_PACIENTE", "NUM_IDADE_PACIENTE", "COD_UNIDADE_IDADE_PACIENTE",
                                  "COD_SEXO_PACIENTE", "NUM_CID_PACIENTE"})
            if (!qryEdicao->fieldByName(QLatin1String(campo)).isNull())
                qryEdicao->setFieldValue(QLatin1String(campo), QVariant());
    pc->setTabVisible(pc->indexOf(tbsPaciente), !veterinario);
    pintaRotulosPaciente();
    // The council is checked only for a set prescriber while editing.
    if (qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() <= 0 || !qryEdicao->isEditing())
        return;
    // The name and council are read before NUM_PESSOA is cleared, because clearing it runs
    // calculaCampos, which resets both boxes to their prompts.
    const QString nome = edtNOM_PRESCRITOR->text();
    const QString conselho = DBEdit4->text();
    if (!ConselhoIncompativel(uso(), conselho))
        return;
    // An incompatible council removes the prescriber, says why, and opens the search again for
    // another one.
    qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA"), QVariant());
    Informa(MsgConselhoNaoPermitido(nome, conselho), CadastroModelo::CaptionInformacao);
    PesquisaPrescritor();
}

// ---- People -------------------------------------------------------------------------------------------

void TfCad_Saida_Venda::PesquisaPrescritor()
{
    TfPesquisaPessoa p(this);
    p.Prepara(QStringLiteral("MED"), QStringLiteral("Consulta Prescritor"), QStringLiteral("Nome"));
    const QString texto = edtNOM_PRESCRITOR->text();
    // The "click here" prompt is searched as an empty text, and a typed text is trimmed.
    p.edtNome->setText(texto == SemPrescritor ? QString() : texto.trimmed());
    p.EscondeIdentidade();
    p.CampoDocumento = QStringLiteral("NUM_DOCUMENTO");
    p.DefineMascaraCpfCnpj(QString());
    const bool veterinario = uso() == UsoVeterinario;
    // Veterinary use lists only CRMV councils and every other use lists CRM, CRO and RMS, with the
    // document caption named to match.
    p.FiltroConselho = veterinario ? QStringLiteral("CRMV") : QStringLiteral("CRM|CRO|RMS");
    p.lblCpfCnpj->setText(veterinario ? QStringLiteral("CRMV") : QStringLiteral("CRM/CRO/RMS"));
    // The list opens filled with what was typed (all the category when nothing was).
    p.btnPesquisarClick();
    p.exec();
    // A choice counts only when a person was selected and the header is still in edit. Otherwise
    // the focus returns to the prescriber's box.
    if (p.Selecionou && p.NumPessoa() > 0 && qryEdicao->isEditing()) {
        qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA"), p.NumPessoa());
        pc->setCurrentWidget(tbsComprador);
        edtNOM_COMPRADOR->setFocus();
    } else {
        edtNOM_PRESCRITOR->setFocus();
    }
}

void TfCad_Saida_Venda::PesquisaComprador()
{
    TfPesquisaPessoa p(this);
    p.Prepara(QStringLiteral("CLI"), QStringLiteral("Consulta Cliente"), QStringLiteral("Nome"));
    const QString texto = edtNOM_COMPRADOR->text();
    p.edtNome->setText(texto == SemComprador ? QString() : texto.trimmed());
    p.DefineMascaraCpfCnpj(QString());
    // The list opens filled with what was typed (all the category when nothing was).
    p.btnPesquisarClick();
    p.exec();
    if (p.Selecionou && p.NumPessoa() > 0 && qryEdicao->isEditing()) {
        qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA_CLIENTE"), p.NumPessoa());
        // By this time the box holds the chosen buyer's name, since setting NUM_PESSOA_CLIENTE ran
        // calculaCampos through fieldChanged. An antimicrobial prescription copies that name to
        // the patient.
        if (tipo() == TipoAntimicrobiano)
            qryEdicao->setFieldValue(QStringLiteral("NOM_PACIENTE"), edtNOM_COMPRADOR->text());
        fldDAT_NF->setFocus();
    } else {
        edtNOM_COMPRADOR->setFocus();
    }
}

// Typing in a person's box narrows the drop list under it to the people whose name (or, for a
// prescriber, council number) begins with the text; an empty box or no match hides it.
void TfCad_Saida_Venda::buscaIncremental(bool prescritor)
{
    auto *caixa = prescritor ? edtNOM_PRESCRITOR : edtNOM_COMPRADOR;
    auto *lista = prescritor ? dbgACPrescritor : dbgACComprador;
    auto &achados = prescritor ? m_acPrescritor : m_acComprador;
    // Typing after the "click here" text keeps only what was typed.
    const QString &convite = prescritor ? SemPrescritor : SemComprador;
    // If the prompt is still in the box, the text typed after it is kept alone: "<Clique aqui para
    // selecionar o cliente>Jo" becomes "Jo".
    if (caixa->text().startsWith(convite))
        caixa->setText(caixa->text().mid(convite.size()));
    const QString texto = caixa->text().trimmed();
    // Outside edit mode, or with an empty box, the list hides and no query runs.
    if (!qryEdicao->isEditing() || texto.isEmpty()) {
        lista->hide();
        return;
    }
    // The SQL and its parameter, the text plus '%', are recorded by RastroSql before the search
    // runs.
    RastroSql::grava(prescritor ? QStringLiteral("prescritorAC.sql") : QStringLiteral("a-sql-qryAcComprador.sql"),
                     prescritor ? SqlAcPrescritor() : SqlAcComprador(), {texto + u'%'});
    // The matches are kept in m_acPrescritor or m_acComprador, which escolheAC indexes by the
    // list's row.
    achados = prescritor ? BuscaAcPrescritor(qryEdicao->database(), texto, uso())
                         : BuscaAcComprador(qryEdicao->database(), texto);
    if (achados.isEmpty()) {
        lista->hide();
        return;
    }
    // The list is rebuilt from the matches, with the document column filled for prescribers only.
    lista->setRowCount(int(achados.size()));
    for (int r = 0; r < achados.size(); ++r) {
        lista->setItem(r, 0, new QTableWidgetItem(achados[r].nome));
        if (prescritor)
            lista->setItem(r, 1, new QTableWidgetItem(achados[r].documento));
    }
    // The list opens just under the box, at the box's width and at most 8 rows tall: 3 matches
    // give 3 row heights plus the header height plus 4.
    const QPoint canto = caixa->mapTo(this, QPoint(0, caixa->height()));
    const int altura = qMin(8, int(achados.size())) * lista->verticalHeader()->defaultSectionSize()
                       + lista->horizontalHeader()->height() + 4;
    lista->setGeometry(canto.x(), canto.y(), caixa->width(), altura);
    if (prescritor) {
        // The document column gets 120 pixels and the name column the rest, less 20 and never
        // under 60: a 400-pixel box gives the name 260.
        lista->setColumnWidth(1, 120);
        lista->setColumnWidth(0, qMax(60, caixa->width() - 120 - 20));
    }
    // No row is preselected, so typing goes on in the box; Down or Up then selects row 0 through
    // teclasPessoas.
    lista->clearSelection();
    lista->setCurrentCell(-1, -1);
    lista->raise();
    lista->show();
}

void TfCad_Saida_Venda::escolheAC(bool prescritor)
{
    auto *caixa = prescritor ? edtNOM_PRESCRITOR : edtNOM_COMPRADOR;
    auto *lista = prescritor ? dbgACPrescritor : dbgACComprador;
    const auto &achados = prescritor ? m_acPrescritor : m_acComprador;
    // With no current row the first match is taken. A row past the matches, or a header no longer
    // in edit, picks nothing.
    const int r = lista->currentRow() >= 0 ? lista->currentRow() : 0;
    lista->hide();
    if (r >= achados.size() || !qryEdicao->isEditing()) {
        caixa->setFocus();
        return;
    }
    const PessoaAC pessoa = achados[r];
    if (prescritor) {
        // The name is written after the key, over the text calculaCampos put there, and the focus
        // moves on to the buyer.
        qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA"), pessoa.numPessoa);
        caixa->setText(pessoa.nome);
        pc->setCurrentWidget(tbsComprador);
        edtNOM_COMPRADOR->setFocus();
        return;
    }
    qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA_CLIENTE"), pessoa.numPessoa);
    // A new buyer clears the age unit, sex and age, so the previous buyer's patient data does not
    // remain.
    for (const char *campo : {"COD_UNIDADE_IDADE_PACIENTE", "COD_SEXO_PACIENTE", "NUM_IDADE_PACIENTE"})
        qryEdicao->setFieldValue(QLatin1String(campo), QVariant());
    caixa->setText(pessoa.nome);
    // For an antimicrobial prescription the patient is the buyer: name, sex, age and age unit come
    // from PacienteDoComprador, and an empty sex is stored as NULL.
    if (tipo() == TipoAntimicrobiano) {
        const PacienteComprador p = PacienteDoComprador(pessoa);
        qryEdicao->setFieldValue(QStringLiteral("NOM_PACIENTE"), pessoa.nome);
        qryEdicao->setFieldValue(QStringLiteral("COD_SEXO_PACIENTE"), p.sexo.isEmpty() ? QVariant() : QVariant(p.sexo));
        qryEdicao->setFieldValue(QStringLiteral("NUM_IDADE_PACIENTE"), p.idade);
        qryEdicao->setFieldValue(QStringLiteral("COD_UNIDADE_IDADE_PACIENTE"), p.unidade);
    }
    fldDAT_NF->setFocus();
}

// The patient's name and age are required for human use only: their labels say so.
void TfCad_Saida_Venda::pintaRotulosPaciente()
{
    // Veterinary use paints the name and age captions black, and every other use paints them red.
    const QString cor = uso() == UsoVeterinario ? QStringLiteral("color: black") : QStringLiteral("color: red");
    lblNomePaciente->setStyleSheet(cor);
    lblIdadePaciente->setStyleSheet(cor);
}

void TfCad_Saida_Venda::escondeAC()
{
    dbgACPrescritor->hide();
    dbgACComprador->hide();
}

// The buyer is forgotten together with the patient filled from it.
void TfCad_Saida_Venda::limpaComprador()
{
    // Only non-null fields are written, so an already empty field does not fire fieldChanged
    // again.
    if (!qryEdicao->isEditing())
        return;
    for (const char *campo : {"NUM_PESSOA_CLIENTE", "NOM_PACIENTE", "NUM_IDADE_PACIENTE", "COD_UNIDADE_IDADE_PACIENTE",
                              "COD_SEXO_PACIENTE", "NUM_CID_PACIENTE"})
        if (!qryEdicao->fieldByName(QLatin1String(campo)).isNull())
            qryEdicao->setFieldValue(QLatin1String(campo), QVariant());
}

// ---- Items ----------------------------------------------------------------------------------------------

void TfCad_Saida_Venda::btnNovoItemClick()
{
    // A new item needs a saved note that has not been transmitted.
    if (m_nota->noteKey() < 1 || RegistroTransmitido())
        return;
    pc->setCurrentWidget(tbsComprador);
    // Reopening with key -1 gives an empty set to append to. The new item gets the note's key and
    // "X" as its long-use answer.
    qryProdutoNf->close();
    qryProdutoNf->setParam(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"), -1);
    qryProdutoNf->open();
    qryProdutoNf->append();
    qryProdutoNf->setFieldValue(QStringLiteral("SEQ_NOTA_FISCAL"), m_nota->noteKey());
    qryProdutoNf->setFieldValue(QStringLiteral("SIT_USO_PROLONGADO"), QStringLiteral("X"));
    fldUsoProlongado->setEnabled(true);
    // The header's buttons are hidden while the item is open; FormKeyUp reads that state for F10.
    EscondeBotoes();
    m_nota->itemNew();
    // In serial mode the focus waits in the serial box. Otherwise the product picker opens at
    // once.
    if (ModoSerial)
        fldSerial->setFocus();
    else
        btnLocalizarProdutoClick();
    guardaItemInicial();
}

void TfCad_Saida_Venda::fldSerialEnter()
{
    const QString texto = fldSerial->text().trimmed();
    // Without a service, or with an empty serial, nothing happens.
    if (!m_servicoSerial || texto.isEmpty())
        return;
    // Serial mode is set here because choosing a product by hand turns it off, and
    // fornecidaTomaReceita skips items in serial mode.
    ModoSerial = true;
    // With no item open one is started first, and if that is not possible the look-up stops.
    if (!qryProdutoNf->isEditing())
        btnNovoItemClick();
    if (!qryProdutoNf->isEditing())
        return;
    // The box is greyed and disabled while serial::Consulta runs, and restored afterwards whatever
    // the answer.
    fldSerial->setEnabled(false);
    fldSerial->setStyleSheet(QStringLiteral("background-color: #EAEAEA"));
    lblConsultando->show();
    const serial::Resposta r = serial::Consulta(qryEdicao->database(), *m_servicoSerial, texto);
    fldSerial->setEnabled(true);
    fldSerial->setStyleSheet(QString());
    lblConsultando->hide();
    // A message from the service is shown, and the serial stays in the box to be corrected.
    if (!r.mensagem.isEmpty()) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), r.mensagem);
        return;
    }
    PreencheItemSerial(r.seqProduto, r.lote, r.quantidade);
    fldSerial->clear();
}

void TfCad_Saida_Venda::PreencheItemSerial(qint64 produto, const QString &lote, int quantidade)
{
    // The service gives the product, lot and quantity. The prescribed quantity is cleared so it
    // has to be typed for this medicine.
    qryProdutoNf->setFieldValue(QStringLiteral("SEQ_PRODUTO"), produto);
    qryProdutoNf->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), lote.trimmed());
    qryProdutoNf->setFieldValue(QStringLiteral("QTD_PRODUTO"), quantidade);
    qryProdutoNf->setFieldValue(QStringLiteral("QTD_RECEITA"), QVariant());
    preencheItem(produto, lote.trimmed());
    // With the unit known and a lot given, the focus goes to the prescribed quantity when the
    // service sent a quantity other than 0, and to the dispensed one otherwise.
    if (fldUnidadeMedida->isHidden() && !lote.trimmed().isEmpty())
        (quantidade != 0 ? fldQuantidade : fldQtdFornecida)->setFocus();
}

void TfCad_Saida_Venda::btnLocalizarProdutoClick()
{
    // Choosing by hand leaves serial mode. With no item open, btnNovoItemClick starts one and,
    // since serial mode is now off, opens this same picker.
    ModoSerial = false;
    if (!qryProdutoNf->isEditing()) {
        btnNovoItemClick();
        return;
    }
    lblUnidadeMedida->hide();
    fldUnidadeMedida->hide();
    TfLocalizarProduto picker(this);
    // The picker is told about this exit, its movement, the prescription type and the item's
    // current product and lot.
    picker.Sentido = QStringLiteral("S");
    picker.TipoMovimento = CodigoMovimento;
    picker.TipoReceituario = QString::number(tipo());
    picker.DesTipoReceituario = fldTipoReceituario->currentText();
    picker.SeqProdutoInicial = qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO")).toLongLong();
    picker.NumLoteInicial = qryProdutoNf->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString();
    picker.Localizar();
    // Only a result of 1 takes the choice. Any other result leaves the item as it was.
    if (picker.Resultado != 1)
        return;
    const ProdutoEscolhido e = picker.Escolhido();
    qryProdutoNf->setFieldValue(QStringLiteral("SEQ_PRODUTO"), e.SEQ_PRODUTO);
    qryProdutoNf->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"), e.NUM_LOTE.trimmed());
    preencheItem(e.SEQ_PRODUTO, e.NUM_LOTE.trimmed());
}

void TfCad_Saida_Venda::preencheItem(qint64 produto, const QString &lote)
{
    QSqlQuery q = qryEdicao->database().exec(
        QStringLiteral("SELECT COD_UNIDADE_MEDIDA, SIT_USO_PROLONGADO FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {produto});
    // A product without a row, or without a unit, reads as unit 0.
    const bool achou = q.next();
    const int unidade = achou ? q.value(0).toInt() : 0;
    fldUsoProlongado->setEnabled(true);
    // A product marked "S" for long use forces the item's answer to "S" and locks the list. Any
    // other product leaves the list free.
    if (achou && q.value(1).toString().trimmed() == QLatin1String("S")) {
        qryProdutoNf->setFieldValue(QStringLiteral("SIT_USO_PROLONGADO"), QStringLiteral("S"));
        fldUsoProlongado->setEnabled(false);
    }
    // findData gives -1 for a unit not in the list, which leaves the list blank.
    fldUnidadeMedida->setCurrentIndex(fldUnidadeMedida->findData(unidade));
    // Without a unit the list is shown and focused, to be chosen. With a unit, the focus goes to
    // the quantity when the lot is known, and to the lot otherwise.
    if (unidade <= 0) {
        fldUnidadeMedida->setCurrentIndex(-1);
        lblUnidadeMedida->show();
        fldUnidadeMedida->show();
        fldUnidadeMedida->setFocus();
    } else if (!lote.isEmpty()) {
        fldQuantidade->setFocus();
    } else {
        fldLote->setFocus();
    }
}

void TfCad_Saida_Venda::grideMovimentacaoDblClick()
{
    if (!qryMovimentacaoProduto->isOpen() || qryMovimentacaoProduto->isEmpty())
        return;
    // Without a current cell the first row is opened.
    const int linha = grideMovimentacao->currentIndex().isValid() ? grideMovimentacao->currentIndex().row() : 0;
    qryMovimentacaoProduto->setRecNo(linha);
    const QVariant chave = qryMovimentacaoProduto->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"));
    if (chave.isNull())
        return;
    // The item is reloaded by its own key and put in edit, and the controller is told an existing
    // item is open.
    qryProdutoNf->close();
    qryProdutoNf->setParam(QStringLiteral("SEQ_NOTA_FISCAL_ITEM"), chave);
    qryProdutoNf->open();
    qryProdutoNf->edit();
    m_nota->itemOpened();
    fldLote->setFocus();
    const int unidade = qryMovimentacaoProduto->fieldByName(QStringLiteral("COD_UNIDADE_MEDIDA")).toInt();
    fldUnidadeMedida->setCurrentIndex(fldUnidadeMedida->findData(unidade));
    // The unit list is shown only when the view's unit for the row is 0 or missing.
    lblUnidadeMedida->setVisible(unidade <= 0);
    fldUnidadeMedida->setVisible(unidade <= 0);
    // An item stored as long use "S" keeps its answer locked.
    fldUsoProlongado->setEnabled(qryProdutoNf->fieldByName(QStringLiteral("SIT_USO_PROLONGADO")).toString()
                                 != QLatin1String("S"));
    EscondeBotoes();
    guardaItemInicial();
}

void TfCad_Saida_Venda::btnCancelarItemClick()
{
    // The item is cancelled and then the whole header through actCancelarExecute.
    qryProdutoNf->cancel();
    MostraBotoes();
    lblUnidadeMedida->hide();
    fldUnidadeMedida->hide();
    actCancelarExecute();
}

void TfCad_Saida_Venda::btnExcluirItemClick()
{
    if (!qryMovimentacaoProduto->isOpen() || qryMovimentacaoProduto->isEmpty() || RegistroTransmitido())
        return;
    // The grid's current row, when any, chooses the item. Otherwise the dataset's current row is
    // used.
    if (grideMovimentacao->currentIndex().isValid())
        qryMovimentacaoProduto->setRecNo(grideMovimentacao->currentIndex().row());
    const qint64 chave = qryMovimentacaoProduto->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL_ITEM")).toLongLong();
    // A missing key, or a No to the confirmation, deletes nothing.
    if (chave <= 0 || !Confirma(MsgConfirmaExclusaoItem))
        return;
    try {
        // The controller deletes the item with its booking. A refusal keeps both and reports why.
        m_nota->deleteItem(chave);
    } catch (const BooksRefusal &e) {
        Informa(e.message(), CadastroModelo::CaptionInformacao);
        return;
    }
    abreItens();
}

bool TfCad_Saida_Venda::btnGravarItemClick()
{
    if (!qryProdutoNf->isEditing())
        return false;
    // 1-2: what is being typed reaches its field; the required boxes.
    m_binderItem->commit();
    qryProdutoNf->setFieldValue(QStringLiteral("NUM_LOTE_PRODUTO"),
                                qryProdutoNf->fieldByName(QStringLiteral("NUM_LOTE_PRODUTO")).toString().trimmed());
    // ValidaCamposObrigatorios checks the required boxes of the item panel, and the item stays
    // open when one is empty.
    if (!ValidaCamposObrigatorios(pnlItens))
        return false;
    Item item;
    item.tipo = tipo();
    item.datNf = qryEdicao->fieldByName(QStringLiteral("DAT_NF")).toDate();
    item.datOperacao = qryEdicao->fieldByName(QStringLiteral("DAT_OPERACAO")).toDate();
    item.qtdProduto = qryProdutoNf->fieldByName(QStringLiteral("QTD_PRODUTO"));
    item.qtdReceita = qryProdutoNf->fieldByName(QStringLiteral("QTD_RECEITA"));
    // A hidden unit list means the product has its unit.
    item.unidade = fldUnidadeMedida->isHidden() ? QVariant(1) : fldUnidadeMedida->currentData();
    item.usoProlongado = qryProdutoNf->fieldByName(QStringLiteral("SIT_USO_PROLONGADO")).toString();
    // Each failure is shown as an error or as information, the focus goes to its target, and the
    // save stops.
    auto falhou = [this](const Falha &f) {
        if (f.caixa == Caixa::Erro)
            MostraErro(f.mensagem);
        else
            Informa(f.mensagem, CadastroModelo::CaptionInformacao);
        vaiPara(f.alvo);
        return false;
    };
    // 3-5.
    if (auto f = RegrasItemAntes99(item))
        return falhou(*f);
    // Answering "Não, quero corrigir" (result 2) goes back to the dispensed quantity. Any other
    // answer continues.
    if (PerguntaMaisDe99(item)
        && ExibeMensagem(MsgMaisDe99, QStringLiteral("Alerta"), 570, 120, QStringLiteral("Sim, está correta!"),
                         QStringLiteral("Não, quero corrigir"))
               == 2) {
        fldQtdFornecida->setFocus();
        return false;
    }
    if (auto f = RegrasItemDepois99(item))
        return falhou(*f);
    // 6: unsaved changes of the header are saved first, with every header rule.
    if (qryEdicao->isEditing() && qryEdicao->isModified()) {
        if (!actGravarExecute())
            return false;
        actAlterarExecute();
    }
    // 7: the product's unit, written once, with the item (step 12).
    const bool gravaUnidade = !fldUnidadeMedida->isHidden();
    const QVariant unidade = fldUnidadeMedida->currentData();
    const QVariant produto = qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO"));
    // 8: only antimicrobial prescriptions say whether the medicine is of long use.
    if (item.tipo != TipoAntimicrobiano)
        qryProdutoNf->setFieldValue(QStringLiteral("SIT_USO_PROLONGADO"), QVariant());
    // 9-10: the stock check with the sale date.
    QuantidadeAnteriorItem = m_nota->quantityGivenBack();
    // A stock shortfall keeps the item open at the dispensed quantity.
    if (!m_nota->stockCovers(true)) {
        fldQtdFornecida->setFocus();
        return false;
    }
    // 11: one prescribed quantity per medicine.
    if (auto f =
            OutraQuantidadeReceita(qryEdicao->database(), m_nota->noteKey(),
                                   qryProdutoNf->fieldByName(QStringLiteral("SEQ_NOTA_FISCAL_ITEM")).toLongLong(),
                                   qryProdutoNf->fieldByName(QStringLiteral("SEQ_PRODUTO")).toInt(), item.qtdReceita))
        return falhou(*f);
    // 12: the item, its booking and the product's unit, together.
    try {
        // The lambda runs inside the controller's save with its Database. The product's unit is
        // updated only when the list was shown, together with the item and its booking.
        m_nota->saveItem([&](Database &db) {
            if (gravaUnidade)
                db.exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = ? WHERE SEQ_PRODUTO = ?"),
                        {unidade, produto});
        });
    } catch (const MovementNoteController::OutsideTheBooks &e) {
        Informa(e.message(), CadastroModelo::CaptionInformacao);
        return false;
    } catch (const BooksRefusal &e) {
        Informa(e.message(), CadastroModelo::CaptionInformacao);
        fldQtdFornecida->setFocus();
        return false;
    }
    // Once the unit is stored, the list hides again.
    if (gravaUnidade) {
        lblUnidadeMedida->hide();
        fldUnidadeMedida->hide();
    }
    // The saved item is closed, and the reopened list shows it with its booking.
    qryProdutoNf->close();
    abreItens();
    // 13.
    QuantidadeAnteriorItem = 0;
    // The header's buttons come back and the item buttons return to the no-item state.
    MostraBotoes();
    AtualizaBotoesItens();
    return true;
}

bool TfCad_Saida_Venda::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    // F9 starts an item only while the header's Novo is disabled and the item's Novo and the panel
    // are enabled.
    if (key == Qt::Key_F9 && !btnNovo->isEnabled() && btnNovoItem->isEnabled() && pnlItens->isEnabled()) {
        guarded([this] { btnNovoItemClick(); })();
        return true;
    }
    // Esc (answered on its release) closes a shown drop list and returns to its box; the sale stays.
    if (key == Qt::Key_Escape && (!dbgACPrescritor->isHidden() || !dbgACComprador->isHidden())) {
        // The caret goes to the end of the box the list belonged to, so typing continues where it
        // stopped.
        auto *caixa = dbgACPrescritor->isHidden() ? edtNOM_COMPRADOR : edtNOM_PRESCRITOR;
        escondeAC();
        caixa->setFocus();
        caixa->end(false);
        return true;
    }
    // Over an open item Esc does nothing here: the item's Cancelar also cancels the header, too much
    // for a key so easily pressed. Sair and the close box still ask before a typed item goes.
    if (key == Qt::Key_Escape && qryProdutoNf->isEditing())
        return true;
    // While the header's buttons are hidden, F10 saves the item on the buyer's tab.
    if (key == Qt::Key_F10 && BotoesOcultos) {
        pc->setCurrentWidget(tbsComprador);
        guarded([this] { btnGravarItemClick(); })();
        return true;
    }
    // F10 with the item's Save enabled is kept from the base, so the header's own save does not
    // run while an item can be saved.
    if (key == Qt::Key_F10 && btnGravarItem->isEnabled() && pnlItens->isEnabled())
        return true;
    return TfCad_Modelo::FormKeyUp(key, modifiers);
}
