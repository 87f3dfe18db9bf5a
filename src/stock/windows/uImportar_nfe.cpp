/*
 * Imports an electronic invoice (NFe) XML into stock. The user picks a file from the NFe folder,
 * from its "processadas" subfolder or through a file dialog. leArquivo parses it, classifies it
 * against the establishment's CPF/CNPJ, checks that the other party is registered and whether the
 * invoice was imported before, and then fills the item grid. The user can correct a row's batch
 * and expiry, or register a missing product. btnImportarClick runs the operation and date checks,
 * writes through importa and moves the file to "processadas". The state m_nota, m_classificacao,
 * m_arquivo, m_notaAnterior and m_linhas is set by leArquivo and cleared by limpa, so a read must
 * come before an import.
 */
#include "stock/windows/uImportar_nfe.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/CursorEspera.h"
#include "registers/windows/uCad_Pessoa_Juridica.h"
#include "registers/windows/uCad_Produto.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace nfe;

namespace {

const QString Titulo = QStringLiteral("Importação de Nota Fiscal Eletrônica - NFE");
const QString MsgSelecioneXml = QStringLiteral("Selecione o XML no botão abaixo!");
// The names of the files to delete are appended after this text, joined by "\n\r", one per line.
const QString MsgExclusao = QStringLiteral(
    "A exclusão remove definitivamente o(s) arquivo(s) do disco, mas NÃO exclui os produtos importados do banco "
    "de dados,\n\rcaso esta NFe já tenha sido importada.\n\r\n\rDeseja excluir o(s) arquivo(s):\n\r");
// The column order of grdItens. It must match the header list given to grade() and the order of
// the texts built in mostraLinhas, which index columns by these values.
enum Coluna {
    ColSituacao,
    ColCodProduto,
    ColDescricao,
    ColCodBarras,
    ColUnid,
    ColQuant,
    ColLote,
    ColValidade,
    ColRegMs
};

// The "Ação" column draws a button "Excluir" in every row.
class BotaoExcluir : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The index is ignored, so every row of the column shows the same button. The click itself is
    // handled by the grid's cellClicked on column 2, which deletes every selected row, not only
    // the clicked one.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QStyleOptionButton b;
        b.rect = option.rect.adjusted(2, 1, -2, -1);
        b.text = QStringLiteral("Excluir");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
    }
};

// Builds a table with no rows that cannot be edited, selects whole rows, hides the row numbers and
// stretches the last column. Callers override some of these settings afterwards (grdPasta,
// grdItens).
QTableWidget *grade(QWidget *pai, const QString &nome, const QStringList &colunas)
{
    auto *g = new QTableWidget(0, int(colunas.size()), pai);
    g->setObjectName(nome);
    g->setHorizontalHeaderLabels(colunas);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Fields are read-only by default. Only edtDataMovimentacao passes false, because it is the one
// value the user types.
QLineEdit *campo(QWidget *pai, const QString &nome, bool somenteLeitura = true)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(somenteLeitura);
    return e;
}

// An invalid QDate yields an empty string, so an invoice without a date shows a blank box instead
// of a bogus date.
QString textoData(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TfImportar_nfe::TfImportar_nfe(QWidget *parent) : Tform_modelo(parent, QStringLiteral("FImportar_nfe"))
{
    setWindowTitle(Titulo);
    setTitulo(Titulo);

    // The Importar button goes in at position 1 of the base form's button bar, but only when that
    // bar is a box layout. It starts disabled and leArquivo enables it only after a read that
    // produced rows.
    btnImportar = new QPushButton(QStringLiteral("Importar"), pnlBotoes);
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    btnImportar->setToolTip(QStringLiteral("Iniciar Importação"));
    btnImportar->setAutoDefault(false);
    btnImportar->setEnabled(false);
    if (auto *botoes = qobject_cast<QBoxLayout *>(pnlBotoes->layout()))
        botoes->insertWidget(1, btnImportar);

    auto *layout = new QVBoxLayout(pnlDados);

    // Files.
    auto *gbArquivo = new QGroupBox(QStringLiteral("Arquivo XML"), pnlDados);
    auto *la = new QVBoxLayout(gbArquivo);
    // Tab indexes matter: 0 is the folder list, 1 is the dialog choice and 2 is the processed
    // list. The currentChanged handler and FormShow rely on these numbers.
    pgArquivos = new QTabWidget(gbArquivo);
    pgArquivos->setObjectName(QStringLiteral("pgArquivos"));
    auto *pagPasta = new QWidget;
    auto *lp = new QVBoxLayout(pagPasta);
    grdPasta = grade(pagPasta, QStringLiteral("grdPasta"),
                     {QStringLiteral("Data"), QStringLiteral("Arquivo NFe"), QStringLiteral("Ação")});
    // Several files can be selected, because both the "Excluir" cell and the Delete key act on the
    // whole selection.
    grdPasta->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdPasta->setItemDelegateForColumn(2, new BotaoExcluir(grdPasta));
    // The file name column takes the spare width, so the action column stays the width of its
    // button.
    grdPasta->horizontalHeader()->setStretchLastSection(false);
    grdPasta->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Lets eventFilter catch the Delete key on this grid.
    grdPasta->installEventFilter(this);
    lp->addWidget(grdPasta);
    lp->addWidget(new QLabel(QStringLiteral("Efetue um clique duplo sobre a NFe para fazer a importação"), pagPasta));
    pgArquivos->addTab(pagPasta, QStringLiteral("Pasta NFe a Importar"));

    auto *pagSelecionar = new QWidget;
    auto *ls = new QVBoxLayout(pagSelecionar);
    lblArquivo = new QLabel(MsgSelecioneXml, pagSelecionar);
    lblArquivo->setObjectName(QStringLiteral("lblArquivo"));
    // A long path wraps at its folders instead of being cut at the window's edge.
    lblArquivo->setWordWrap(true);
    btnSelecionar = new QPushButton(QStringLiteral("Selecionar Arquivo XML NFe"), pagSelecionar);
    btnSelecionar->setObjectName(QStringLiteral("btnSelecionar"));
    btnSelecionar->setAutoDefault(false);
    ls->addWidget(lblArquivo);
    ls->addWidget(btnSelecionar, 0, Qt::AlignLeft);
    ls->addStretch();
    pgArquivos->addTab(pagSelecionar, QStringLiteral("Selecionar / Importar"));

    auto *pagProcessadas = new QWidget;
    auto *lr = new QVBoxLayout(pagProcessadas);
    grdProcessadas = grade(pagProcessadas, QStringLiteral("grdProcessadas"),
                           {QStringLiteral("Data"), QStringLiteral("Arquivos NFe Importados")});
    lr->addWidget(grdProcessadas);
    lr->addWidget(
        new QLabel(QStringLiteral("Efetue um clique duplo sobre a NFe para REFAZER a importação"), pagProcessadas));
    pgArquivos->addTab(pagProcessadas, QStringLiteral("NFe Processadas"));
    la->addWidget(pgArquivos);
    gbArquivo->setFixedHeight(200);
    layout->addWidget(gbArquivo);

    // The invoice.
    gbInformacoes = new QGroupBox(QStringLiteral("Informações da Nota Fiscal Eletrônica"), pnlDados);
    gbInformacoes->setObjectName(QStringLiteral("gbInformacoes"));
    auto *gi = new QGridLayout(gbInformacoes);
    gi->setVerticalSpacing(2);
    edtCnpjDest = campo(gbInformacoes, QStringLiteral("edtCnpjDest"));
    edtNomeDest = campo(gbInformacoes, QStringLiteral("edtNomeDest"));
    edtIeDest = campo(gbInformacoes, QStringLiteral("edtIeDest"));
    edtCnpjEmit = campo(gbInformacoes, QStringLiteral("edtCnpjEmit"));
    edtNomeEmit = campo(gbInformacoes, QStringLiteral("edtNomeEmit"));
    edtIeEmit = campo(gbInformacoes, QStringLiteral("edtIeEmit"));
    edtEmissao = campo(gbInformacoes, QStringLiteral("edtEmissao"));
    edtSaida = campo(gbInformacoes, QStringLiteral("edtSaida"));
    edtNumero = campo(gbInformacoes, QStringLiteral("edtNumero"));
    // The only editable field, masked to dd/MM/yyyy, which is the format btnImportarClick parses.
    // A double-click fills in today's date through eventFilter.
    edtDataMovimentacao = campo(gbInformacoes, QStringLiteral("edtDataMovimentacao"), false);
    edtDataMovimentacao->setInputMask(QStringLiteral("99/99/9999;_"));
    edtDataMovimentacao->setToolTip(HintDataMovimentacao);
    edtDataMovimentacao->installEventFilter(this);
    lblOperacao = new QLabel(gbInformacoes);
    lblOperacao->setObjectName(QStringLiteral("lblOperacao"));
    QFont negrito = lblOperacao->font();
    negrito.setBold(true);
    lblOperacao->setFont(negrito);
    gbOperacao = new QGroupBox(QStringLiteral("Operação"), gbInformacoes);
    gbOperacao->setObjectName(QStringLiteral("gbOperacao"));
    auto *lo = new QHBoxLayout(gbOperacao);
    rbDevolucao = new QRadioButton(QStringLiteral("Saída Devolução"), gbOperacao);
    rbVenda = new QRadioButton(QStringLiteral("Saída Venda"), gbOperacao);
    lo->addWidget(rbDevolucao);
    lo->addWidget(rbVenda);
    btnLimpar = new QPushButton(QStringLiteral("Limpar"), gbInformacoes);
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnLimpar->setToolTip(QStringLiteral("Limpar e selecionar outra NFe"));
    btnLimpar->setAutoDefault(false);
    btnCadastrarCnpj = new QPushButton(QStringLiteral("(+)"), gbInformacoes);
    btnCadastrarCnpj->setObjectName(QStringLiteral("btnCadastrarCnpj"));
    btnCadastrarCnpj->setToolTip(QStringLiteral("Cadastrar CNPJ"));
    btnCadastrarCnpj->setAutoDefault(false);
    // A CNPJ, the alphanumeric one included ("12.ABC.345/01DE-35"), shows whole.
    for (QLineEdit *e : {edtCnpjDest, edtCnpjEmit})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WW.WWW.WWW/WWWW-WW")) + 16);
    auto rotulo = [&](const QString &t) { return new QLabel(t, gbInformacoes); };
    gi->addWidget(rotulo(QStringLiteral("CNPJ Destinatário")), 0, 0);
    gi->addWidget(edtCnpjDest, 0, 1);
    gi->addWidget(edtNomeDest, 0, 2);
    gi->addWidget(rotulo(QStringLiteral("Inscrição Estadual")), 0, 3);
    gi->addWidget(edtIeDest, 0, 4);
    gi->addWidget(rotulo(QStringLiteral("CNPJ Emitente")), 1, 0);
    gi->addWidget(edtCnpjEmit, 1, 1);
    gi->addWidget(edtNomeEmit, 1, 2);
    gi->addWidget(rotulo(QStringLiteral("Inscrição Estadual")), 1, 3);
    gi->addWidget(edtIeEmit, 1, 4);
    auto *linhaDatas = new QHBoxLayout;
    // One horizontal row under the two party rows: each label is followed by its field, then the
    // operation text, which takes the spare space, and the (+) and Limpar buttons.
    for (auto [t, e] :
         {std::pair{QStringLiteral("Data Emissão"), edtEmissao}, std::pair{QStringLiteral("Data Saída"), edtSaida},
          std::pair{QStringLiteral("Nº Nota Fiscal"), edtNumero},
          std::pair{QStringLiteral("Data da Movimentação"), edtDataMovimentacao}}) {
        linhaDatas->addWidget(rotulo(t));
        linhaDatas->addWidget(e);
    }
    linhaDatas->addWidget(lblOperacao, 1);
    linhaDatas->addWidget(btnCadastrarCnpj);
    linhaDatas->addWidget(btnLimpar);
    gi->addLayout(linhaDatas, 2, 0, 1, 5);
    gi->addWidget(gbOperacao, 3, 0, 1, 5, Qt::AlignLeft);
    gi->setColumnStretch(2, 1);
    layout->addWidget(gbInformacoes);

    // The items.
    gbItens = new QGroupBox(QStringLiteral("Itens da Nota Fiscal"), pnlDados);
    auto *lit = new QVBoxLayout(gbItens);
    grdItens = grade(gbItens, QStringLiteral("grdItens"),
                     {QStringLiteral("Situação"), QStringLiteral("Cod. Produto"), QStringLiteral("Descrição"),
                      QStringLiteral("Cod. Barras"), QStringLiteral("Unid."), QStringLiteral("Quant."),
                      QStringLiteral("Lote"), QStringLiteral("Validade"), QStringLiteral("Reg. MS")});
    // grdItens undoes grade()'s row selection and read-only settings. In practice only the cells
    // that mostraLinhas flags as editable (batch and expiry of "SIM" rows) accept an editor.
    grdItens->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grdItens->horizontalHeader()->setStretchLastSection(false);
    grdItens->setTextElideMode(Qt::ElideRight);
    grdItens->setStyleSheet(QStringLiteral("QTableWidget::item:selected, QTableWidget::item:focus { background: "
                                           "#87CEEB; color: black; font-weight: bold; }"));
    lit->addWidget(grdItens);
    layout->addWidget(gbItens, 1);

    lblMensagem = new QLabel(pnlDados);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    layout->addWidget(lblMensagem);

    // Every handler below is routed through guarded(), so the buttons, grid clicks and tab changes
    // share the same handling around the call.
    connect(btnImportar, &QPushButton::clicked, this, guarded([this](bool) { btnImportarClick(); }));
    connect(btnLimpar, &QPushButton::clicked, this, guarded([this](bool) { btnLimparClick(); }));
    connect(btnSelecionar, &QPushButton::clicked, this, guarded([this](bool) { btnSelecionarClick(); }));
    connect(btnCadastrarCnpj, &QPushButton::clicked, this, guarded([this](bool) { btnCadastrarCnpjClick(); }));
    // A double-click on column 2 is a click on the delete button, so it does not open the file.
    // The full path comes from the Qt::UserRole data that preencheLista stores in column 1.
    connect(grdPasta, &QTableWidget::cellDoubleClicked, this, guarded([this](int row, int col) {
                if (col != 2)
                    leArquivo(grdPasta->item(row, 1)->data(Qt::UserRole).toString());
            }));
    connect(grdPasta, &QTableWidget::cellClicked, this, guarded([this](int, int col) {
                if (col == 2)
                    excluiSelecionados();
            }));
    connect(grdProcessadas, &QTableWidget::cellDoubleClicked, this,
            guarded([this](int row, int) { leArquivo(grdProcessadas->item(row, 1)->data(Qt::UserRole).toString()); }));
    // A list is rebuilt each time its tab is shown, so files added or moved since then appear. Tab
    // 1 has nothing to refresh.
    connect(pgArquivos, &QTabWidget::currentChanged, this, guarded([this](int i) {
                if (i == 0)
                    listaPasta();
                else if (i == 2)
                    listaProcessadas();
            }));
    for (QRadioButton *r : {rbDevolucao, rbVenda})
        connect(r, &QRadioButton::toggled, this, guarded([this](bool) { mostraHint(); }));
    // Only rows that are not "SIM" open the product correction. The bounds check keeps a stale
    // grid row from indexing past m_linhas.
    connect(grdItens, &QTableWidget::cellDoubleClicked, this, guarded([this](int row, int) {
                if (row >= 0 && row < m_linhas.size() && m_linhas[row].situacao != SitSim)
                    corrigeMedicamento(row);
            }));
    // itemChanged also fires for every setItem done by mostraLinhas, and m_mostrando keeps those
    // from writing back. A blank batch or an unparsable date (such as "31/02/2024") leaves the row
    // unchanged. The redraw then puts the previous value back in the cell.
    connect(grdItens, &QTableWidget::itemChanged, this, guarded([this](QTableWidgetItem *item) {
                if (m_mostrando || item->row() >= m_linhas.size())
                    return;
                Linha &l = m_linhas[item->row()];
                if (item->column() == ColLote && !item->text().trimmed().isEmpty()) {
                    l.numLote = item->text().trimmed();
                } else if (item->column() == ColValidade) {
                    const QDate d = QDate::fromString(item->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
                    if (d.isValid())
                        l.validade = d;
                }
                mostraLinhas();
            }));
    // The window opens with no invoice loaded and Importar disabled.
    limpa();
}

// An editor still open commits into the grid while the window goes: nothing may reach the rows then.
TfImportar_nfe::~TfImportar_nfe() { grdItens->disconnect(this); }

// Keeps one import window per MDI area: an existing one is activated and maximised, not
// duplicated. Without an MDI area the window becomes a top-level child of pai. Either way it is
// deleted when closed.
TfImportar_nfe *TfImportar_nfe::Abre(QWidget *pai)
{
    QMdiArea *area = janelaPrincipal().areaMdi;
    if (area)
        for (QMdiSubWindow *sub : area->subWindowList())
            if (auto *aberta = qobject_cast<TfImportar_nfe *>(sub->widget())) {
                area->setActiveSubWindow(sub);
                sub->showMaximized();
                return aberta;
            }
    auto *janela = new TfImportar_nfe(area ? static_cast<QWidget *>(area) : pai);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(janela);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Maximised whenever it is activated.
        connect(sub, &QMdiSubWindow::aboutToActivate, sub, &QMdiSubWindow::showMaximized);
        sub->showMaximized();
    } else {
        janela->show();
    }
    return janela;
}

// The configured NFe folder is used as it stands. Otherwise the "nfe/" folder under the program
// folder is used. listaProcessadas appends "processadas" directly to this value.
QString TfImportar_nfe::pastaNfe() const
{
    return Sistema.PastaNfe.isEmpty() ? programFolder() + QStringLiteral("nfe/") : Sistema.PastaNfe;
}

// After the base form's own showing, the folder list is built. The window opens on the folder tab
// if it holds files, and otherwise on the tab with the file dialog.
void TfImportar_nfe::FormShow()
{
    Tform_modelo::FormShow();
    // Outside the support mode the statement traces of the data folder go.
    if (!Sistema.ModoAdministrador)
        ApagaArquivos(programFolder() + QStringLiteral("a*.sql"));
    mostraHint();
    listaPasta();
    pgArquivos->setCurrentIndex(grdPasta->rowCount() > 0 ? 0 : 1);
}

// Returning true consumes Escape, so the base form's key handling never sees it.
bool TfImportar_nfe::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape)
        return true; // Esc does not close the import
    return Tform_modelo::FormKeyUp(key, modifiers);
}

// Two shortcuts: the Delete key on the folder list deletes the selected files, and a double-click
// on the movement date writes today's date from Clock. Both are consumed. Every other event goes
// to the base form.
bool TfImportar_nfe::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdPasta && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        guarded([this] { excluiSelecionados(); })();
        return true;
    }
    if (watched == edtDataMovimentacao && event->type() == QEvent::MouseButtonDblClick) {
        edtDataMovimentacao->setText(textoData(Clock::today()));
        return true;
    }
    return Tform_modelo::eventFilter(watched, event);
}

// ---- Files ----------------------------------------------------------------------------------------------

namespace {
// Lists only names containing ".xml" in any case, so "nota.XML" and "a.xml.bak" both appear.
// QDir::Time sorts newest first and QDir::Reversed flips that, so the oldest file is on top.
// Setting the row count first drops the rows of an earlier listing. The empty item in column 2
// gives the delegate a cell to paint its button in.
void preencheLista(QTableWidget *g, const QString &pasta, bool acao)
{
    QFileInfoList arquivos;
    for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed))
        if (f.fileName().contains(QStringLiteral(".xml"), Qt::CaseInsensitive))
            arquivos << f;
    g->setRowCount(int(arquivos.size()));
    for (int i = 0; i < arquivos.size(); ++i) {
        g->setItem(i, 0, new QTableWidgetItem(arquivos[i].lastModified().toString(QStringLiteral("dd/MM/yyyy"))));
        auto *nome = new QTableWidgetItem(arquivos[i].fileName());
        nome->setData(Qt::UserRole, arquivos[i].absoluteFilePath());
        g->setItem(i, 1, nome);
        if (acao)
            g->setItem(i, 2, new QTableWidgetItem);
    }
    g->resizeColumnToContents(0);
}
} // namespace

void TfImportar_nfe::listaPasta() { preencheLista(grdPasta, pastaNfe(), true); }

void TfImportar_nfe::listaProcessadas()
{
    preencheLista(grdProcessadas, pastaNfe() + QStringLiteral("processadas"), false);
}

// selectedRows(1) returns the column 1 index of each fully selected row, which carries both the
// name and the path. With nothing selected, or when the user refuses the confirmation, nothing is
// deleted. The list is rebuilt afterwards.
void TfImportar_nfe::excluiSelecionados()
{
    QStringList caminhos, nomes;
    for (const QModelIndex &i : grdPasta->selectionModel()->selectedRows(1)) {
        caminhos << i.data(Qt::UserRole).toString();
        nomes << i.data().toString();
    }
    if (caminhos.isEmpty() || !Confirma(MsgExclusao + nomes.join(QStringLiteral("\n\r"))))
        return;
    for (const QString &c : caminhos)
        QFile::remove(c);
    listaPasta();
}

// A cancelled dialog returns an empty name and leaves everything unchanged. Otherwise the path is
// shown first and then read, so the label names the file even when the read fails.
void TfImportar_nfe::btnSelecionarClick()
{
    const QString arquivo =
        Dialogs::instance().openFileName(QStringLiteral("Selecionar Arquivo XML NFe"), pastaNfe(),
                                         QStringLiteral("Nota Fiscal Eletrônica (*.xml);;Todos os arquivos (*)"));
    if (arquivo.isEmpty())
        return;
    mostraArquivo(arquivo);
    leArquivo(arquivo);
}

// m_arquivoEscolhido remembers the dialog's choice, kept apart from m_arquivo, which is set only
// once a file parses. limpa clears m_arquivo but not this value.
void TfImportar_nfe::mostraArquivo(const QString &arquivo)
{
    m_arquivoEscolhido = arquivo;
    // A break may fall after any folder separator (a zero-width space marks where).
    lblArquivo->setText(QString(arquivo).replace(u'/', QStringLiteral("/\u200B")));
    lblArquivo->setToolTip(arquivo);
}

// ---- Reading -------------------------------------------------------------------------------------------

void TfImportar_nfe::limpa()
{
    // Resets every invoice field and all read state, and redraws an empty grid. The chosen file's
    // label and m_arquivoEscolhido are left as they are.
    for (QLineEdit *e : {edtCnpjDest, edtNomeDest, edtIeDest, edtCnpjEmit, edtNomeEmit, edtIeEmit, edtEmissao, edtSaida,
                         edtNumero, edtDataMovimentacao})
        e->clear();
    lblOperacao->clear();
    mostraOperacao(false);
    btnCadastrarCnpj->hide();
    btnImportar->setEnabled(false);
    btnLimpar->setEnabled(false);
    btnSelecionar->setEnabled(true);
    lblMensagem->clear();
    lblMensagem->setStyleSheet({});
    gbItens->setTitle(QStringLiteral("Itens da Nota Fiscal"));
    m_nota = {};
    m_classificacao = {};
    m_arquivo.clear();
    m_notaAnterior = 0;
    m_linhas.clear();
    mostraLinhas();
}

void TfImportar_nfe::btnLimparClick() { limpa(); }

// Shows or hides the Devolução/Venda choice and resizes the information box to fit. Both buttons
// are always unchecked. Auto-exclusive radio buttons cannot be unchecked while exclusivity is on,
// so it is switched off around setChecked(false).
void TfImportar_nfe::mostraOperacao(bool visivel)
{
    gbOperacao->setVisible(visivel);
    gbInformacoes->setFixedHeight(visivel ? 186 : 143);
    for (QRadioButton *r : {rbDevolucao, rbVenda}) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

// Runs the whole read in order: parse, fill the fields, classify, check the other party, look for
// an earlier import, then read the rows. It returns false when the parse fails, when
// classification reports an error or when the party is missing; in those cases Importar stays
// disabled. It returns true once rows were read, even none, but Importar is enabled only when
// there is at least one row.
bool TfImportar_nfe::leArquivo(const QString &caminho)
{
    limpa();
    lblOperacao->setText(QStringLiteral("???"));
    CursorEspera cursor;
    try {
        // Only LeituraInvalida is turned into a message here. Any other exception leaves this
        // method before m_arquivo is set.
        m_nota = nfe::leArquivo(caminho);
    } catch (const LeituraInvalida &e) {
        lblOperacao->clear(); // nothing was read
        MostraErro(e.message());
        return false;
    }
    m_arquivo = caminho;
    gbItens->setTitle(QStringLiteral("Itens da Nota Fiscal ( ") + m_nota.chave + QStringLiteral(" )"));
    edtCnpjDest->setText(FormataCPFCNPJ(m_nota.destinatario.documento));
    edtNomeDest->setText(m_nota.destinatario.nome);
    edtIeDest->setText(m_nota.destinatario.ie);
    edtCnpjEmit->setText(FormataCPFCNPJ(m_nota.emitente.documento));
    edtNomeEmit->setText(m_nota.emitente.nome);
    // A name longer than its box shows its beginning, the whole of it in the hint.
    for (QLineEdit *e : {edtNomeDest, edtNomeEmit}) {
        e->setCursorPosition(0);
        e->setToolTip(e->text());
    }
    edtIeEmit->setText(m_nota.emitente.ie);
    edtEmissao->setText(textoData(m_nota.emissao));
    edtSaida->setText(textoData(m_nota.saida));
    edtNumero->setText(m_nota.numero);

    // Classification is made against the establishment's own CPF/CNPJ. An error message means the
    // file cannot be used here, and everything is cleared again.
    m_classificacao = classifica(m_nota, Estabelecimento.NumCpfCnpj);
    if (!m_classificacao.erro.isEmpty()) {
        MostraErro(m_classificacao.erro + QStringLiteral("\n\r\n\r") + QFileInfo(caminho).fileName());
        limpa();
        return false;
    }
    lblOperacao->setText(m_classificacao.operacao);
    // Some invoices leave the operation to the user, so the Devolução/Venda choice appears.
    // btnImportarClick then requires one of the two.
    if (m_classificacao.escolheOperacao)
        mostraOperacao(true);
    mostraHint();

    Database &db = *Database::current();
    const Parte &outra = outraParte(m_nota, m_classificacao);
    // The other party must already exist under the classification's category, or
    // podeCadastrarParte must accept it. Otherwise the (+) button is offered and the rows are
    // never read.
    if (pessoaExistente(db, m_classificacao.categoria, outra.documento) <= 0 && !podeCadastrarParte(outra)) {
        Informa(MsgCnpjNaoCadastrado(outra.documento));
        btnCadastrarCnpj->show();
        return false;
    }
    const NotaExistente anterior = notaExistente(db, m_nota.chave);
    m_notaAnterior = anterior.seq;
    // An earlier import is found by the invoice key. Its movement date is shown again, and for SPV
    // or SPD the matching radio button is checked in advance.
    if (anterior.seq > 0) {
        Informa(MsgJaImportada);
        edtDataMovimentacao->setText(textoData(anterior.datOperacao));
        if (anterior.codigo == QLatin1String("SPV") || anterior.codigo == QLatin1String("SPD")) {
            mostraOperacao(true);
            (anterior.codigo == QLatin1String("SPD") ? rbDevolucao : rbVenda)->setChecked(true);
        }
    }
    btnLimpar->setEnabled(true);
    lblMensagem->setText(MsgImportando);
    // repaint draws the message at once, before leLinhas blocks the event loop.
    lblMensagem->repaint();
    // The earlier import's sequence and the distributor flag are passed to leLinhas, which builds
    // the rows shown and counts the unregistered codes.
    const Leitura leitura = leLinhas(db, m_nota, m_notaAnterior, Estabelecimento.SitDistribuidor);
    m_linhas = leitura.linhas;
    mostraLinhas();
    lblMensagem->clear(); // the reading is over before its boxes
    // With no rows, Importar stays disabled but the read still counts as a success.
    if (m_linhas.isEmpty()) {
        Informa(Estabelecimento.SitDistribuidor ? MsgNenhumControlado : MsgNenhumProduto);
        return true;
    }
    if (leitura.naoCadastrados > 0) {
        lblMensagem->setStyleSheet(QStringLiteral("color: red;"));
        Informa(MsgCodigosNaoCadastrados(leitura.naoCadastrados));
    }
    Informa(MsgAtencaoLotes);
    edtDataMovimentacao->setFocus();
    btnImportar->setEnabled(true);
    return true;
}

// Rebuilds every cell from m_linhas and keeps the current row when it still exists. m_mostrando is
// held for the whole rebuild, so the itemChanged handler ignores these writes, including when it
// is the handler that called this method.
void TfImportar_nfe::mostraLinhas()
{
    m_mostrando = true;
    const int atual = grdItens->currentRow();
    grdItens->setRowCount(int(m_linhas.size()));
    for (int i = 0; i < m_linhas.size(); ++i) {
        const Linha &l = m_linhas[i];
        // A row that cannot be imported (unregistered, or for its quantity) in red.
        const QColor cor = l.situacao == SitMig ? Qt::blue : l.importavel() ? QColor(0, 128, 0) : Qt::red;
        // The product code as the invoice writes it ("CLZ2"), not the digits it is matched by.
        const QStringList textos = {situacaoTexto(l), l.codigoNfe,
                                    l.desProduto,     l.codBarra,
                                    l.unidade,        QString::number(l.quantidade()),
                                    l.numLote,        textoData(l.validade),
                                    l.registroMs};
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos[c]);
            item->setForeground(cor);
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only a "SIM" row's batch and expiry can be corrected.
            if (l.situacao == SitSim && (c == ColLote || c == ColValidade))
                f |= Qt::ItemIsEditable;
            item->setFlags(f);
            if (c == ColDescricao || c == ColSituacao)
                item->setToolTip(textos[c]);
            grdItens->setItem(i, c, item);
        }
    }
    grdItens->resizeColumnsToContents();
    // A long description (or a quantity's refusal) is cut, so "Quant.", "Lote" and "Validade" stay
    // in view.
    const int largo = grdItens->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    for (auto [coluna, maximo] : {std::pair{int(ColDescricao), 40}, std::pair{int(ColSituacao), 18}})
        if (grdItens->columnWidth(coluna) > maximo * largo)
            grdItens->setColumnWidth(coluna, maximo * largo);
    if (atual >= 0 && atual < grdItens->rowCount())
        grdItens->setCurrentCell(atual, grdItens->currentColumn());
    m_mostrando = false;
}

// Works on a copy of the row. An out-of-range index gives a default row with an empty barcode,
// which returns at the barcode check after the register step. If a cancelled product has the same
// barcode, the user is offered to reactivate it. Otherwise the medicine register opens on a new
// record prefilled from the invoice, with unit CX as 1, FRC as 2 and anything else as 0.
void TfImportar_nfe::corrigeMedicamento(int linha)
{
    const Linha l = m_linhas.value(linha);
    const QString codigo = l.codBarra.isEmpty() ? QStringLiteral("X") : l.codBarra;
    Database &db = *Database::current();
    const int cancelado = db.scalar(QStringLiteral("SELECT SEQ_PRODUTO FROM PRODUTO WHERE COD_BARRA = ? AND "
                                                   "SIT_CANCELADO = 'S' ORDER BY SEQ_PRODUTO"),
                                    {codigo})
                              .toInt();
    if (cancelado <= 0) {
        auto *janela = new TfCad_Produto(this);
        janela->NovoCodBarra = l.codBarra;
        janela->NovoDesProduto = l.desProduto;
        const QString unidade = l.unidade.toUpper();
        janela->NovoCodUnidadeMedida = unidade == QLatin1String("CX") ? 1 : unidade == QLatin1String("FRC") ? 2 : 0;
        janela->FecharAoGravar = true;
        janela->NovoAoMostrar = true;
        janela->Abrir(QStringLiteral("Medicamento"), QStringLiteral("PRODUTO"), QStringLiteral("SEQ_PRODUTO"),
                      QStringLiteral("VW_PRODUTO"), true, QStringLiteral("fldNumRegMinSaude"));
    } else {
        if (!Confirma(QStringLiteral("O medicamento ") + l.desProduto + QStringLiteral(", de código de barras ")
                      + codigo + QStringLiteral(",") + QStringLiteral("\n\r")
                      + QStringLiteral(" já existe na sua base de dados, mas está CANCELADO. Deseja retirar o "
                                       "cancelamento ?")))
            return;
        db.exec(QStringLiteral("UPDATE PRODUTO SET SIT_CANCELADO = 'N' WHERE SEQ_PRODUTO = ?"), {cancelado});
    }
    // Right after the register returns, the barcode is looked up again. When a product is found,
    // every row with that barcode becomes "SIM" with its sequence, and the first of them is
    // selected. When none is found the grid is left unchanged.
    if (l.codBarra.isEmpty())
        return;
    const Medicamento m = medicamentoPorCodigo(db, l.codBarra);
    if (m.seq <= 0)
        return;
    int primeira = -1;
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas[i].codBarra == l.codBarra) {
            m_linhas[i].situacao = SitSim;
            m_linhas[i].seqProduto = m.seq;
            if (primeira < 0)
                primeira = i;
        }
    mostraLinhas();
    // primeira is never negative here: the corrected row's own barcode matches, because this point
    // is reached only with a non-empty barcode copied from an existing row.
    grdItens->setCurrentCell(primeira, 0);
}

// The other party, the category and the file path are copied first, because leArquivo later clears
// m_nota and m_classificacao. A file that parsed is held in m_arquivo. m_arquivoEscolhido is the
// fallback when m_arquivo is empty.
void TfImportar_nfe::btnCadastrarCnpjClick()
{
    const Parte &outra = outraParte(m_nota, m_classificacao);
    const QString categoria = m_classificacao.categoria;
    const QString arquivo = m_arquivo.isEmpty() ? m_arquivoEscolhido : m_arquivo;
    // The register opens modally on a new record; its fields take the invoice's party once shown.
    QTimer::singleShot(0, this, [outra] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *cad = w->findChild<TfCad_Pessoa_Juridica *>();
            if (!cad)
                cad = qobject_cast<TfCad_Pessoa_Juridica *>(w);
            if (!cad || !cad->isVisible())
                continue;
            for (auto [campo, valor] :
                 {std::pair{"NUM_CPF_CNPJ", outra.documento}, std::pair{"NOM_PESSOA", outra.nome},
                  std::pair{"DES_LOGRADOURO", outra.endereco.logradouro},
                  std::pair{"DES_NUMERO", outra.endereco.numero}, std::pair{"DES_BAIRRO", outra.endereco.bairro}})
                cad->qryEdicao->setFieldValue(QLatin1String(campo), valor);
            return;
        }
    });
    TfCad_Pessoa_Juridica::Abre(this, true, categoria);
    // The invoice is read again: the party now registered lets it through.
    if (!arquivo.isEmpty() && QFileInfo::exists(arquivo))
        leArquivo(arquivo);
}

// ---- Import --------------------------------------------------------------------------------------------

void TfImportar_nfe::mostraHint()
{
    // A distributor sends nothing to ANVISA: no hint.
    if (Estabelecimento.SitDistribuidor) {
        edtDataMovimentacao->setToolTip({});
        return;
    }
    // The hint follows the operation that will be used: the classification's code, or SPV when
    // Venda is chosen in the visible group. The category is recomputed through categoriaDaNota
    // only when there is a code and a database. Otherwise the classification's category is kept.
    QString codigo = m_classificacao.codigo;
    if (gbOperacao->isVisible() && rbVenda->isChecked())
        codigo = QStringLiteral("SPV");
    // The note's kind follows the person it will name, as the import's check decides.
    QString categoria = m_classificacao.categoria;
    if (!codigo.isEmpty() && Database::current()) {
        Importacao imp;
        imp.nota = m_nota;
        imp.classificacao = m_classificacao;
        categoria = categoriaDaNota(*Database::current(), imp);
    }
    edtDataMovimentacao->setToolTip(hintDataMovimentacao(codigo, categoria));
}

// Checks first and writes last. It refuses an invoice whose issuer and recipient documents are
// equal. It takes the operation code from the classification or the chosen radio button, then
// checks the operation against any earlier import and then the dates. Only after that does importa
// run. An incomplete mask gives an invalid QDate, which is passed on to verificaDatas as it is.
void TfImportar_nfe::btnImportarClick()
{
    if (m_nota.emitente.documento == m_nota.destinatario.documento) {
        MostraErro(MsgMesmoCnpj);
        return;
    }
    Importacao imp;
    imp.nota = m_nota;
    imp.classificacao = m_classificacao;
    imp.codigo = m_classificacao.codigo;
    imp.dataMovimentacao = QDate::fromString(edtDataMovimentacao->text(), QStringLiteral("dd/MM/yyyy"));
    if (gbOperacao->isVisible()) {
        if (!rbDevolucao->isChecked() && !rbVenda->isChecked()) {
            Informa(MsgInformarOperacao);
            rbDevolucao->setFocus();
            return;
        }
        imp.codigo = rbDevolucao->isChecked() ? QStringLiteral("SPD") : QStringLiteral("SPV");
    }
    if (imp.codigo.isEmpty()) {
        Informa(MsgNfeInvalida);
        return;
    }
    imp.linhas = m_linhas;
    Database &db = *Database::current();
    // The earlier import is queried again here instead of reusing m_notaAnterior, so the checks
    // see the database as it is when Importar is pressed.
    const NotaExistente anterior = notaExistente(db, m_nota.chave);
    const QString operacao = recusaOperacao(imp, anterior);
    if (!operacao.isEmpty()) {
        Informa(operacao);
        (rbVenda->isChecked() ? rbVenda : rbDevolucao)->setFocus();
        return;
    }
    // The gate's date checks; a period awaiting ANVISA's validation is asked about once for the file.
    const importgate::AvaliacaoData datas = verificaDatas(db, imp, anterior, importgate::datasAtuais(), m_arquivo);
    if (!datas.aceita()) {
        Informa(datas.recusa);
        edtDataMovimentacao->setFocus();
        return;
    }
    lblMensagem->setText(MsgImportando);
    lblMensagem->repaint();
    // From here on, every return clears the message, including the refusal of the date warning
    // below.
    const auto limpaMensagem = qScopeGuard([this] { lblMensagem->setText({}); });
    if (!datas.aviso.isEmpty() && !Confirma(datas.aviso)) {
        edtDataMovimentacao->setFocus();
        return;
    }
    ResultadoImportacao r;
    QString erro;
    // The two expected refusals, stock shortage and the gate's rejection, become one error
    // message. Any other exception leaves this method with the message cleared by the scope guard.
    try {
        CursorEspera cursor;
        r = importa(db, imp, m_arquivo);
    } catch (const InsufficientStock &e) {
        erro = MsgEstoqueNfe(e, m_linhas);
    } catch (const importgate::ImportacaoRecusada &e) {
        erro = e.message();
    }
    lblMensagem->clear(); // the import is over when its box appears
    if (!erro.isEmpty()) {
        MostraErro(erro);
        return;
    }
    // The move's result is compared with the success message to know whether the file really left
    // the folder. The folder list is rebuilt only in that case, and only if it is the tab in view.
    const QString movimento = moveParaProcessadas(m_arquivo, pastaNfe());
    const bool movido = movimento == MsgSucessoMovido;
    // The file chosen is imported (and maybe moved): the page names no file any more.
    if (m_arquivoEscolhido == m_arquivo) {
        m_arquivoEscolhido.clear();
        lblArquivo->setText(MsgSelecioneXml);
        lblArquivo->setToolTip({});
    }
    Informa(MsgResultadoImportacao(r, movimento, m_linhas));
    if (movido && pgArquivos->currentIndex() == 0)
        listaPasta();
    // A successful import ends with the window cleared, ready for the next invoice.
    limpa();
}
