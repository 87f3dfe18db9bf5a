/*
 * Runs the person search window: the constructor builds two buttons, three criteria boxes, a
 * hidden warning panel and a grid, and FormShow then fits the grid's columns and the register
 * button's tooltip to Categoria. A search, started by the button, by Enter in a box or by the
 * first printable key in the name box, replaces m_linhas through PesquisaPessoas and resets
 * ModeloPessoas, which reads that same vector by reference. After the first search, typing in the
 * name box only moves the current row. Enter or a double click on a non-empty grid sets Selecionou
 * and closes the window, and the caller then reads NumPessoa().
 */
#include "registers/windows/uPesquisaPessoa.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/PintaLinhaGrid.h"
#include "registers/Pessoas.h"
#include "registers/windows/uCad_Cliente.h"
#include "registers/windows/uCad_Medico.h"
#include "registers/windows/uCad_Pessoa_Juridica.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The enum values are the model's column numbers, and TotalColunas (3) is its column count.
enum Coluna { ColunaNome, ColunaCpfCnpj, ColunaIdentidade, TotalColunas };

// Shown in pnlAviso only when a prescriber search returns rows.
const QString TextoAvisoPrescritores =
    QStringLiteral("Consta na listagem abaixo, somente os profissionais que estão habilitados a prescrever uma "
                   "determinada\nclasse de medicamento. Essa regra é feita a partir dos campos \"Tipo de receituário\" "
                   "e \"Tipo de uso\"\npreenchidos na tela anterior, bem como do campo \"Conselho de classe\".");

} // namespace

// The rows of the search as the grid shows them.
class ModeloPessoas : public QAbstractTableModel
{
public:
    // The model holds a reference to the window's m_linhas, so it must not outlive the vector;
    // replacing the rows shows nothing new until recarrega is called.
    ModeloPessoas(const QVector<LinhaPessoa> &linhas, QObject *parent) : QAbstractTableModel(parent), m_linhas(linhas) {}

    // These settings are read each time a cell or header is painted, and pesquisa sets them before
    // it calls recarrega.
    QString tituloCpfCnpj = QStringLiteral("CPF/CNPJ");
    QString tituloDocumento = QStringLiteral("Nº Identidade");
    // When false, the stored CPF/CNPJ text is shown exactly as it was read.
    bool formataCpfCnpj = true;

    // The rows were already replaced in the shared vector, so an empty reset only makes the views
    // read rowCount and data again.
    void recarrega()
    {
        beginResetModel();
        endResetModel();
    }
    // The table is flat: a valid parent has no children.
    int rowCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : int(m_linhas.size()); }
    int columnCount(const QModelIndex &pai = {}) const override { return pai.isValid() ? 0 : TotalColunas; }
    QVariant data(const QModelIndex &indice, int papel) const override
    {
        // The row check keeps data from indexing past the vector's end if it shrank before the
        // reset.
        if (papel != Qt::DisplayRole || !indice.isValid() || indice.row() >= m_linhas.size())
            return {};
        const LinhaPessoa &l = m_linhas[indice.row()];
        switch (indice.column()) {
        case ColunaNome: return l.nome;
        case ColunaCpfCnpj: return formataCpfCnpj ? FormataCPFCNPJ(l.cpfCnpj) : l.cpfCnpj;
        case ColunaIdentidade: return l.documento;
        default: return {};
        }
    }
    // Vertical headers and other roles fall back to the base class; the window hides the vertical
    // header anyway.
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override
    {
        if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole)
            return QAbstractTableModel::headerData(secao, orientacao, papel);
        switch (secao) {
        case ColunaNome: return QStringLiteral("NOME");
        case ColunaCpfCnpj: return tituloCpfCnpj;
        case ColunaIdentidade: return tituloDocumento;
        default: return {};
        }
    }

private:
    const QVector<LinhaPessoa> &m_linhas;
};

TfPesquisaPessoa::TfPesquisaPessoa(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fPesquisaPessoa"))
{
    // The caller reads the result after the window closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setTitulo(QStringLiteral("Consulta Pessoa"));
    setWindowTitle(QStringLiteral("Consulta Pessoa"));
    resize(640, 460);

    // The buttons go to positions 0 and 1 of pnlBotoes' layout, ahead of what the base form placed
    // there; the cast requires that layout to be a QHBoxLayout.
    auto botao = [this](const QString &nome, const QString &texto, int posicao) {
        auto *b = new QToolButton(pnlBotoes);
        b->setObjectName(nome);
        b->setText(texto);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(posicao, b);
        return b;
    };
    btnPesquisar = botao(QStringLiteral("btnPesquisar"), QStringLiteral("Pesquisar"), 0);
    btnCadastrar = botao(QStringLiteral("btnCadastrar"), QStringLiteral("Cadastrar"), 1);

    // The pointers are taken by reference so that the members themselves receive the new widgets;
    // setBuddy hands the label's mnemonic over to the edit.
    auto caixa = [this](QLabel *&rotulo, QLineEdit *&edit, const QString &nome, const QString &texto) {
        edit = new QLineEdit(pnlDados);
        edit->setObjectName(nome);
        rotulo = new QLabel(texto, pnlDados);
        rotulo->setBuddy(edit);
    };
    caixa(lblNome, edtNome, QStringLiteral("edtNome"), QStringLiteral("Nome"));
    caixa(lblCpfCnpj, edtCpfCnpj, QStringLiteral("edtCpfCnpj"), QStringLiteral("CPF/CNPJ"));
    caixa(lblIdentidade, edtIdentidade, QStringLiteral("edtIdentidade"), QStringLiteral("Nº Identidade"));
    // Until DefineMascaraCpfCnpj runs, the mask is MascaraCpfPadrao.
    aplicaMascara(edtCpfCnpj, translateEditMask(m_mascara).inputMask);

    pnlAviso = new QFrame(pnlDados);
    pnlAviso->setObjectName(QStringLiteral("pnlAviso"));
    pnlAviso->setStyleSheet(QStringLiteral("QFrame#pnlAviso { background: #d00000; }"));
    lblAviso = new QLabel(TextoAvisoPrescritores, pnlAviso);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    (new QVBoxLayout(pnlAviso))->addWidget(lblAviso);
    pnlAviso->hide();

    grdPessoas = new QTableView(pnlDados);
    grdPessoas->setObjectName(QStringLiteral("grdPessoas"));
    // Rows are read-only and selected one whole row at a time, so currentIndex().row() names
    // exactly one person.
    grdPessoas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPessoas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPessoas->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPessoas->verticalHeader()->hide();
    PintaLinhaGrid::instala(grdPessoas);
    m_modelo = new ModeloPessoas(m_linhas, this);
    grdPessoas->setModel(m_modelo);
    // The widths add up to 590 pixels; FormShow may fold a hidden column's width into the name
    // column.
    grdPessoas->setColumnWidth(ColunaNome, 330);
    grdPessoas->setColumnWidth(ColunaCpfCnpj, 130);
    grdPessoas->setColumnWidth(ColunaIdentidade, 130);

    // Labels sit on row 0, edits on row 1, and the warning on row 2 across all three columns; row
    // 3, the grid, takes the extra height.
    auto *g = new QGridLayout(pnlDados);
    g->addWidget(lblNome, 0, 0);
    g->addWidget(lblCpfCnpj, 0, 1);
    g->addWidget(lblIdentidade, 0, 2);
    g->addWidget(edtNome, 1, 0);
    g->addWidget(edtCpfCnpj, 1, 1);
    g->addWidget(edtIdentidade, 1, 2);
    g->addWidget(pnlAviso, 2, 0, 1, 3);
    g->addWidget(grdPessoas, 3, 0, 1, 3);
    g->setColumnStretch(0, 1);
    g->setRowStretch(3, 1);

    // Key presses on these four widgets reach eventFilter before the widgets handle them.
    for (QObject *o : {static_cast<QObject *>(edtNome), static_cast<QObject *>(edtCpfCnpj),
                       static_cast<QObject *>(edtIdentidade), static_cast<QObject *>(grdPessoas)})
        o->installEventFilter(this);

    connect(btnPesquisar, &QToolButton::clicked, this, guarded([this](bool) { btnPesquisarClick(); }));
    connect(btnCadastrar, &QToolButton::clicked, this, guarded([this](bool) { btnCadastrarClick(); }));
    // textEdited fires only on the user's typing. Before the first search nothing happens;
    // afterwards the trimmed text picks a row, and an out-of-range result leaves the current row
    // as it is.
    connect(edtNome, &QLineEdit::textEdited, this, guarded([this](const QString &texto) {
                if (m_aberta)
                    posiciona(PosicaoPorNome(m_linhas, texto.trimmed()));
            }));
    // A double click on an empty grid chooses nothing.
    connect(grdPessoas, &QTableView::doubleClicked, this, guarded([this](const QModelIndex &) {
                if (!m_linhas.isEmpty())
                    escolhe();
            }));
    // Leaving through actSair always reports no selection.
    connect(actSair, &QAction::triggered, this, [this] { Selecionou = false; });
}

TfPesquisaPessoa::~TfPesquisaPessoa() = default;

// Must run before the window is shown, because FormShow reads Categoria.
void TfPesquisaPessoa::Prepara(const QString &categoria, const QString &titulo, const QString &rotuloNome)
{
    Categoria = categoria;
    setTitulo(titulo);
    setWindowTitle(titulo);
    lblNome->setText(rotuloNome);
    edtNome->setToolTip(QStringLiteral("Nomes começados por..."));
}

// The stored mask also decides how valorCpfCnpj reads the box and whether the grid formats the
// column.
void TfPesquisaPessoa::DefineMascaraCpfCnpj(const QString &mascara)
{
    m_mascara = mascara;
    aplicaMascara(edtCpfCnpj, translateEditMask(mascara).inputMask);
}

// Only hides the box: its text still goes into the criteria.
void TfPesquisaPessoa::EscondeIdentidade()
{
    lblIdentidade->hide();
    edtIdentidade->hide();
}

// Selecionou is cleared each time the window shows. Prescribers lose the CPF/CNPJ column, and
// suppliers and branches lose the identity column; clients and every other category keep all three
// columns.
void TfPesquisaPessoa::FormShow()
{
    Tform_modelo::FormShow();
    Selecionou = false;
    int removida = -1;
    if (Categoria == CategoriaMedico) {
        btnCadastrar->setToolTip(QStringLiteral("Cadastrar Prescritor"));
        removida = ColunaCpfCnpj;
        // A prescriber's document is the council's number, searched in the CPF/CNPJ box.
        m_modelo->tituloDocumento = lblCpfCnpj->text();
    } else if (Categoria == CategoriaCliente) {
        btnCadastrar->setToolTip(QStringLiteral("Cadastrar Cliente"));
    } else if (Categoria == CategoriaFornecedor) {
        btnCadastrar->setToolTip(QStringLiteral("Cadastrar Fornecedor"));
        removida = ColunaIdentidade;
    } else if (Categoria == CategoriaFilial) {
        btnCadastrar->setToolTip(QStringLiteral("Cadastrar Filial"));
        removida = ColunaIdentidade;
    }
    if (removida >= 0) {
        // The name column takes the width of the removed one.
        grdPessoas->setColumnWidth(ColunaNome, grdPessoas->columnWidth(ColunaNome) + grdPessoas->columnWidth(removida));
        grdPessoas->setColumnHidden(removida, true);
    }
    // The header follows the label's text, which the caller may have renamed.
    m_modelo->tituloCpfCnpj = lblCpfCnpj->text();
    edtNome->setFocus();
    // The cursor goes after any name the caller preset.
    edtNome->end(false);
}

// With a mask, the displayed text is read back through the same translated mask, so the mask's
// literals do not reach the criteria.
QString TfPesquisaPessoa::valorCpfCnpj() const
{
    if (m_mascara.isEmpty())
        return edtCpfCnpj->text();
    return translateEditMask(m_mascara).fieldText(edtCpfCnpj->displayText());
}

void TfPesquisaPessoa::btnPesquisarClick() { pesquisa(edtNome->text()); }

// Builds the criteria from the three boxes, the public fields and the establishment's distributor
// setting. Without a current database it returns with the list and the grid unchanged.
void TfPesquisaPessoa::pesquisa(const QString &nome)
{
    CriteriosPesquisaPessoa c;
    c.categoria = Categoria;
    c.nome = nome;
    c.cpfCnpj = valorCpfCnpj();
    c.documento = edtIdentidade->text();
    c.campoDocumento = CampoDocumento;
    c.filtroConselho = FiltroConselho;
    c.distribuidor = Estabelecimento.SitDistribuidor;
    Database *db = Database::current();
    if (!db)
        return;
    // Replaces the vector the model refers to; recarrega must follow before the grid reads it
    // again.
    m_linhas = PesquisaPessoas(*db, c);
    m_modelo->tituloCpfCnpj = lblCpfCnpj->text();
    m_modelo->formataCpfCnpj = !m_mascara.isEmpty();
    m_modelo->recarrega();
    // From here on, edits in the name box position the list instead of opening it.
    m_aberta = true;
    pnlAviso->setVisible(Categoria == CategoriaMedico && !m_linhas.isEmpty());
    grdPessoas->setFocus();
    // The first row becomes current, or none when nothing was found.
    posiciona(m_linhas.isEmpty() ? -1 : 0);
}

// Negative rows (the "none" of pesquisa) and rows past the end are ignored.
void TfPesquisaPessoa::posiciona(int linha)
{
    if (linha < 0 || linha >= m_linhas.size())
        return;
    const QModelIndex indice = m_modelo->index(linha, ColunaNome);
    grdPessoas->setCurrentIndex(indice);
    grdPessoas->scrollTo(indice);
}

qint64 TfPesquisaPessoa::NumPessoa() const
{
    const int linha = grdPessoas->currentIndex().row();
    // Gives 0 when no row is current (row -1) or the list is empty.
    return linha >= 0 && linha < m_linhas.size() ? m_linhas[linha].numPessoa : 0;
}

int TfPesquisaPessoa::QuantidadeLinhas() const { return int(m_linhas.size()); }

void TfPesquisaPessoa::escolhe()
{
    // Set before close so the caller sees it; the window is kept alive after closing.
    Selecionou = true;
    close();
}

void TfPesquisaPessoa::btnCadastrarClick()
{
    // Any other category opens no register but still searches again below.
    const bool abre = Categoria == CategoriaMedico || Categoria == CategoriaCliente || Categoria == CategoriaFornecedor
                      || Categoria == CategoriaFilial;
    if (abre) {
        // The trimmed name and the normalized CPF/CNPJ are stored in PesquisaNome and
        // PesquisaCpfCnpj before the register opens.
        PesquisaNome = trimBlanks(edtNome->text());
        PesquisaCpfCnpj = normalizeCpfCnpj(valorCpfCnpj());
        if (Categoria == CategoriaMedico)
            TfCad_Medico::Abre(this, true);
        else if (Categoria == CategoriaCliente)
            TfCad_Cliente::Abre(this, true);
        else
            TfCad_Pessoa_Juridica::Abre(this, true, Categoria);
    }
    // The person just saved is listed.
    btnPesquisarClick();
}

// Enter searches. In the name box with more than one row, the focus returns to the name so that
// typing can position the list; otherwise it stays on the grid, where pesquisa put it.
bool TfPesquisaPessoa::teclaDasCaixas(QObject *watched, int tecla)
{
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        btnPesquisarClick();
        if (watched == edtNome && m_linhas.size() > 1)
            edtNome->setFocus();
        return true;
    }
    // Down moves to the grid only when it has rows, and the key is consumed either way; every
    // other key is left to the box.
    if (tecla == Qt::Key_Down) {
        if (!m_linhas.isEmpty())
            grdPessoas->setFocus();
        return true;
    }
    return false;
}

bool TfPesquisaPessoa::eventFilter(QObject *watched, QEvent *event)
{
    // A key press is consumed only when teclaPressionada handled it; everything else goes on to
    // the base filter.
    if (event->type() == QEvent::KeyPress
        && (watched == edtNome || watched == edtCpfCnpj || watched == edtIdentidade || watched == grdPessoas)
        && teclaPressionada(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return Tform_modelo::eventFilter(watched, event);
}

// The handling runs inside guarded, and tratada is captured by reference so that the filter learns
// the outcome.
bool TfPesquisaPessoa::teclaPressionada(QObject *watched, QKeyEvent *k)
{
    bool tratada = false;
    guarded([&] {
        if (watched == grdPessoas) {
            // On the grid, Enter is consumed even when the list is empty, but only a non-empty
            // list chooses; other keys stay with the table for navigation.
            tratada = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (tratada && !m_linhas.isEmpty())
                escolhe();
            return;
        }
        tratada = teclaDasCaixas(watched, k->key());
        // The filter runs before the edit inserts the key, so the key is not yet in texto. The
        // text is put back with the cursor at its end; since tratada stays false, the key is then
        // typed there, and its textEdited, with m_aberta now true, positions the list.
        if (!tratada && watched == edtNome && !m_aberta && !k->text().isEmpty() && k->text()[0].isPrint()) {
            // The first key lists the whole category; the typed text then positions it.
            const QString texto = edtNome->text();
            pesquisa(QString());
            edtNome->setFocus();
            edtNome->setText(texto);
            edtNome->end(false);
        }
    })();
    return tratada;
}
