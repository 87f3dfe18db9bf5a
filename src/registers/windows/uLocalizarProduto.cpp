/*
 * Builds the product pickers on one shared dialog that lays out the search boxes and a list bound
 * to a dataset. A descendant's constructor creates its own boxes and then calls monta. Prepara
 * then runs abreLista, which opens the dataset from the virtual sqlLista and rebuilds the per-row
 * name index and the registration, bar-code and stock lists; listaAberta decides whether to go on
 * and posicionaInicial picks the starting row. Keys in the boxes and the grid reach filtraTecla
 * through eventFilter, and it positions the list or chooses. Escolhe sets Resultado 1 only when
 * podeEscolher agrees, and done writes the window size and column widths once.
 */
#include "registers/windows/uLocalizarProduto.h"
#include "frame/RastroSql.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/settings/IniFile.h"
#include "platform/widgets/DatasetModel.h"
#include "platform/widgets/EditMask.h"
#include "registers/windows/ComponentesLista.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The designed size is also the minimum size; stored sizes below it are raised to it when the
// window is sized in monta.
constexpr int LarguraProjetada = 800;
constexpr int AlturaProjetada = 500;
const QString Secao = Configuracao::SecLocalizarProduto;

// Both the main Return key and the keypad Enter count as Enter.
bool ehEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The mask is translated from edit-mask notation and applied only when one is given; without one
// the box takes free text.
QLineEdit *caixa(QWidget *pai, const char *nome, const QString &mascara = {})
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    if (!mascara.isEmpty())
        aplicaMascara(e, translateEditMask(mascara).inputMask);
    return e;
}

// The text typed into a masked box, without its blanks and literals.
QString digitado(const QLineEdit *e) { return SomenteNumeros(e->displayText()); }

} // namespace

// ---- Shared picker --------------------------------------------------------------------------------

TfLocalizarProdutoModelo::TfLocalizarProdutoModelo(const QString &nome, QWidget *parent) : QDialog(parent)
{
    setObjectName(nome);
    setWindowTitle(QStringLiteral("QUIVAREL"));
    setModal(true);

    lblTitulo = TituloLocalizar(this, TituloLocalizarProduto);
    lblExplicacao = new QLabel(this);
    lblExplicacao->setObjectName(QStringLiteral("lblExplicacao"));
    lblExplicacao->setWordWrap(true);
    lblExplicacao->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: maroon; padding: 4px; }"));
    lblExplicacao->hide();

    edtNome = caixa(this, "edtNome");
    chkQualquerPosicao =
        new QCheckBox(QStringLiteral("Habilitar / Desabilitar a procura em qualquer posição do nome."), this);
    chkQualquerPosicao->setObjectName(QStringLiteral("chkQualquerPosicao"));
    lblDica = new QLabel(DicaProcuraQualquerPosicao, this);
    lblDica->setObjectName(QStringLiteral("lblDica"));
    lblDica->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    lblDica->hide();
    edtRegistro = caixa(this, "edtRegistro", QStringLiteral("!9.9999.9999.999-9;1;"));
    edtCodigoBarra = caixa(this, "edtCodigoBarra", QStringLiteral("!9999999999999;0;"));
    chkMostrarSemEstoque = new QCheckBox(QStringLiteral("Mostrar Produtos s/ Estoque"), this);
    chkMostrarSemEstoque->setObjectName(QStringLiteral("chkMostrarSemEstoque"));

    qryProduto = new Dataset(this);
    qryProduto->setObjectName(QStringLiteral("qryProduto"));
    m_modelo = new DatasetModel(qryProduto, this);
    // The lambda runs only when the grid paints, after construction, so the virtual celula reaches
    // the descendant's override even though it is set up here in the base constructor.
    m_modelo->celula = [this](int linha, const QString &campo, int role) { return celula(linha, campo, role); };
    grdProdutos = GradeLista(this, QStringLiteral("grdProdutos"), m_modelo);

    connect(grdProdutos, &QTableView::doubleClicked, this, guarded([this](const QModelIndex &) { Escolhe(); }));
    // Keeps the dataset's current record on the grid's current row, so fieldByName in podeEscolher
    // and Escolhido reads the row the user sees; when posiciona already moved the record, the rows
    // match and nothing is set.
    connect(grdProdutos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual, const QModelIndex &) {
                if (atual.isValid() && qryProduto->isOpen() && atual.row() != qryProduto->recNo())
                    qryProduto->setRecNo(atual.row());
            });
    // In prefix mode each edit jumps to the row found in the name index; in substring mode typing
    // does nothing until Enter reopens the list in filtraTecla.
    connect(edtNome, &QLineEdit::textEdited, this, guarded([this](const QString &texto) {
                if (!chkQualquerPosicao->isChecked())
                    posiciona(m_nomes.procura(texto));
            }));
    connect(edtRegistro, &QLineEdit::textEdited, this, guarded([this](const QString &) {
                // An empty prefix does not move the list; otherwise the first row whose
                // registration starts with the prefix becomes current, and no match leaves the
                // list where it was.
                const QString prefixo = PrefixoRegistro(edtRegistro->displayText());
                if (prefixo.isEmpty())
                    return;
                for (int r = 0; r < m_registros.size(); ++r)
                    if (m_registros[r].startsWith(prefixo)) {
                        posiciona(r);
                        return;
                    }
            }));
    // The statement depends on this box, so the list is reopened and positioned again from the
    // start.
    connect(chkQualquerPosicao, &QCheckBox::toggled, this, guarded([this](bool) {
                abreLista();
                if (listaAberta())
                    posicionaInicial();
                edtNome->setFocus();
            }));
    connect(chkMostrarSemEstoque, &QCheckBox::toggled, this, guarded([this](bool) {
                abreLista();
                if (listaAberta())
                    posicionaInicial();
            }));
}

TfLocalizarProdutoModelo::~TfLocalizarProdutoModelo() = default;

// Must run once, after the descendant has created any box passed as caixaExtra, because the event
// filters are installed only on the children that exist at the end of this method.
void TfLocalizarProdutoModelo::monta(const QVector<Coluna> &colunas, QWidget *caixaExtra)
{
    m_colunas = colunas;
    QVector<DatasetModel::Coluna> modelo;
    for (const Coluna &c : colunas)
        modelo.append({c.campo, c.titulo, c.largura});
    m_modelo->setColunas(modelo);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    layout->addWidget(lblExplicacao);
    auto *g = new QGridLayout;
    auto rotulo = [this](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, this);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(rotulo(QStringLiteral("Digite o Nome do Medicamento"), edtNome), 0, 0);
    g->addWidget(rotulo(QStringLiteral("Nº Registro MS"), edtRegistro), 0, 1);
    // Row 0 holds the labels and row 1 the boxes. With a batch box, the batch takes column 2 and
    // coluna becomes 3, so bar code sits in column 3 and the checkbox spans 4 columns; without
    // one, bar code sits in column 2 and the span is 3.
    int coluna = 2;
    if (caixaExtra) {
        g->addWidget(rotulo(QStringLiteral("Lote"), caixaExtra), 0, coluna);
        g->addWidget(caixaExtra, 1, coluna++);
    }
    g->addWidget(rotulo(QStringLiteral("Código de Barras"), edtCodigoBarra), 0, coluna);
    g->addWidget(edtNome, 1, 0);
    g->addWidget(edtRegistro, 1, 1);
    g->addWidget(edtCodigoBarra, 1, coluna);
    g->setColumnStretch(0, 3);
    g->addWidget(chkQualquerPosicao, 2, 0, 1, coluna + 1);
    g->addWidget(lblDica, 3, 0, 1, coluna + 1);
    layout->addLayout(g);
    auto *opcoes = new QHBoxLayout;
    opcoes->addWidget(chkMostrarSemEstoque);
    // The name lets a descendant find this layout and insert its own options next to the stock
    // checkbox.
    opcoes->setObjectName(QStringLiteral("layoutOpcoes"));
    opcoes->addStretch(1);
    layout->addLayout(opcoes);
    layout->addWidget(grdProdutos, 1);

    setMinimumSize(LarguraProjetada, AlturaProjetada);
    IniFile ini = Configuracao::abre();
    resize(std::max(LarguraProjetada, ini.readInteger(Secao, Configuracao::KeyWidth, LarguraProjetada)),
           std::max(AlturaProjetada, ini.readInteger(Secao, Configuracao::KeyHeight, AlturaProjetada)));

    // Only line edits and the grid get the filter, so every other key reaches the dialog as usual.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || w == grdProdutos)
            w->installEventFilter(this);
}

// Opens the list again from the current box states and rebuilds the per-row lists, so index r in
// each list matches dataset row r.
void TfLocalizarProdutoModelo::abreLista()
{
    lblDica->setVisible(chkQualquerPosicao->isChecked());
    const SqlComValores sql = sqlLista();
    // The statement and its values are logged to the descendant's trace file before the open is
    // tried.
    RastroSql::grava(arquivoTrace(), sql.sql, sql.valores);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        qryProduto->close();
        qryProduto->setSql(sql.sql);
        qryProduto->setPositionalParams(sql.valores);
        qryProduto->open();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    QStringList nomes;
    m_registros.clear();
    m_codigosBarra.clear();
    m_estoques.clear();
    const int n = qryProduto->recordCount();
    nomes.reserve(n);
    for (int r = 0; r < n; ++r) {
        nomes << qryProduto->value(r, QStringLiteral("PRODUTO_APRESENTACAO")).toString();
        m_registros << qryProduto->value(r, QStringLiteral("NUM_REG_MIN_SAUDE")).toString();
        // Bar codes are trimmed so they match the digits typed into the bar-code box.
        m_codigosBarra << qryProduto->value(r, QStringLiteral("COD_BARRA")).toString().trimmed();
        m_estoques << qryProduto->value(r, campoEstoque());
    }
    m_nomes = IndicePrefixo(nomes);
    // Widths: the stored ones, else the designed.
    IniFile ini = Configuracao::abre();
    // Widths are read per field name from the picker's section, falling back to the designed width
    // of each column.
    for (int i = 0; i < m_colunas.size(); ++i)
        grdProdutos->setColumnWidth(i, ini.readInteger(Secao, m_colunas[i].campo, m_colunas[i].largura));
}

bool TfLocalizarProdutoModelo::Prepara()
{
    abreLista();
    // When the descendant refuses the list, nothing is positioned and the caller sees false.
    if (!listaAberta())
        return false;
    posicionaInicial();
    edtNome->setFocus();
    return true;
}

void TfLocalizarProdutoModelo::Localizar()
{
    // Prepara's result is not checked here: the window is shown anyway, and the picker that
    // refused an empty list has already queued its own close.
    Prepara();
    exec();
}

// A SeqProdutoInicial of 0 means no preset, so the first row is used; a product that is not listed
// also falls back to row 0.
void TfLocalizarProdutoModelo::posicionaInicial()
{
    int linha = 0;
    if (SeqProdutoInicial != 0)
        for (int r = 0; r < qryProduto->recordCount(); ++r)
            if (qryProduto->value(r, QStringLiteral("SEQ_PRODUTO")).toLongLong() == SeqProdutoInicial) {
                linha = r;
                break;
            }
    posiciona(linha);
}

void TfLocalizarProdutoModelo::posiciona(int linha)
{
    // Negative rows, rows past the end and a closed list are ignored, so a search that finds
    // nothing leaves the list where it was.
    if (linha < 0 || !qryProduto->isOpen() || linha >= qryProduto->recordCount())
        return;
    qryProduto->setRecNo(linha);
    const QModelIndex i = m_modelo->index(linha, 0);
    grdProdutos->setCurrentIndex(i);
    grdProdutos->scrollTo(i);
}

int TfLocalizarProdutoModelo::linhaAtual() const
{
    // -1 stands for no current row: the list is closed or empty.
    return qryProduto->isOpen() && !qryProduto->isEmpty() ? qryProduto->recNo() : -1;
}

void TfLocalizarProdutoModelo::Escolhe()
{
    // With no current row, or when the descendant's rule refuses, the window stays open and
    // Resultado stays 2.
    if (linhaAtual() < 0 || !podeEscolher())
        return;
    Resultado = 1;
    accept();
}

QVariant TfLocalizarProdutoModelo::celula(int linha, const QString &campo, int role) const
{
    // Rows whose stock value SemEstoque judges empty are painted red; a row beyond the stock list
    // reads an invalid value. An empty QVariant lets the model fall back to its own data.
    if (role == Qt::ForegroundRole && SemEstoque(m_estoques.value(linha)))
        return QColor(Qt::red);
    if (role == Qt::DisplayRole && campo == u"TIP_CLASSE_TERAPEUTICA")
        return TextoClasseTerapeutica(qryProduto->value(linha, campo));
    return {};
}

// Returns true when the key is consumed. In the grid only Enter is handled (it chooses); in any
// box, Down moves the focus to the grid.
bool TfLocalizarProdutoModelo::filtraTecla(QObject *watched, QKeyEvent *tecla)
{
    const int key = tecla->key();
    if (watched == grdProdutos) {
        if (ehEnter(key)) {
            Escolhe();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Down) {
        grdProdutos->setFocus();
        return true;
    }
    if (watched == edtNome && ehEnter(key)) {
        // In substring mode Enter runs the search. Empty text closes the list instead of listing
        // everything, which leaves no current row, so Escolhe does nothing afterwards. In prefix
        // mode Enter chooses, but only when a name was typed.
        if (chkQualquerPosicao->isChecked()) {
            if (edtNome->text().trimmed().isEmpty()) {
                qryProduto->close();
                return true;
            }
            m_procurou = true;
            abreLista();
            if (listaAberta())
                posicionaInicial();
        } else if (!edtNome->text().isEmpty()) {
            Escolhe();
        }
        return true;
    }
    if (watched == edtRegistro && ehEnter(key)) {
        // The mask's blanks are stripped first, so a box showing only its literals counts as
        // empty.
        if (!digitado(edtRegistro).isEmpty())
            Escolhe();
        return true;
    }
    if (watched == edtCodigoBarra) {
        // Enter or Tab with digits positions the list on the row PosicionaCodigoBarra returns and
        // chooses that row when it says so. Its last argument is true only for the
        // product-and-batch picker.
        if (ehEnter(key) || key == Qt::Key_Tab) {
            const QString codigo = digitado(edtCodigoBarra);
            if (codigo.isEmpty())
                return false;
            const PosicaoCodigoBarra p =
                PosicionaCodigoBarra(m_codigosBarra, m_estoques, codigo, campoEstoque() == u"ESTOQUE");
            if (p.linha >= 0) {
                posiciona(p.linha);
                grdProdutos->setFocus();
                if (p.escolher)
                    Escolhe();
            }
            return true;
        }
        // Any other key in the bar-code box clears the registration box and, when present, the
        // batch box.
        edtRegistro->clear();
        if (auto *lote = findChild<QLineEdit *>(QStringLiteral("edtLote")))
            lote->clear();
    }
    return false;
}

bool TfLocalizarProdutoModelo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        bool tratado = false;
        // An exception inside filtraTecla is handled by guarded and leaves tratado false, so the
        // key then goes on to QDialog as if it had not been handled.
        guarded([&] { tratado = filtraTecla(watched, static_cast<QKeyEvent *>(event)); })();
        if (tratado)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfLocalizarProdutoModelo::gravaConfiguracao(IniFile &ini)
{
    ini.writeInteger(Secao, Configuracao::KeyWidth, width());
    ini.writeInteger(Secao, Configuracao::KeyHeight, height());
    // Hidden columns are skipped because their width reads as zero; their stored width is kept for
    // when they are shown again.
    for (int i = 0; i < m_colunas.size(); ++i)
        if (!grdProdutos->isColumnHidden(i))
            ini.writeInteger(Secao, m_colunas[i].campo, grdProdutos->columnWidth(i));
}

void TfLocalizarProdutoModelo::done(int r)
{
    // m_gravado makes the settings be written only once, even if done is called again; a write
    // failure is swallowed so the close still goes through.
    if (!m_gravado) {
        m_gravado = true;
        try {
            IniFile ini = Configuracao::abre();
            gravaConfiguracao(ini);
        } catch (...) {
            // Settings that cannot be written do not keep the choice from the caller.
        }
    }
    QDialog::done(r);
}

// ---- Product and batch picker ---------------------------------------------------------------------

TfLocalizarProduto::TfLocalizarProduto(QWidget *parent) : TfLocalizarProdutoModelo(QStringLiteral("fLocalizarProduto"), parent)
{
    // The batch box must exist before monta, which places it beside the registration box and
    // installs the key filter on it.
    edtLote = caixa(this, "edtLote");
    chkMostrarValidade = new QCheckBox(QStringLiteral("Mostrar Data de Validade"), this);
    chkMostrarValidade->setObjectName(QStringLiteral("chkMostrarValidade"));
    // The validity column must stay at index 3, because the constructor and mostraValidade hide
    // and show it by that index.
    monta({{QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 300},
           {QStringLiteral("NUM_LOTE"), QStringLiteral("Lote"), 90},
           {QStringLiteral("ESTOQUE"), QStringLiteral("Estoque"), 60},
           {QStringLiteral("CALC_DAT_VALIDADE"), QStringLiteral("Dat Validade"), 80},
           {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Registro MS"), 130},
           {QStringLiteral("NOM_PESSOA_LABORATORIO"), QStringLiteral("Laboratório"), 120},
           {QStringLiteral("COD_DCB"), QStringLiteral("DCB"), 50},
           {QStringLiteral("TIP_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 180},
           {QStringLiteral("COD_BARRA"), QStringLiteral("Cód. Barras"), 110}},
          edtLote);
    // Index 1 puts the validity option right after the stock checkbox and before the stretch.
    if (auto *opcoes = findChild<QHBoxLayout *>(QStringLiteral("layoutOpcoes")))
        opcoes->insertWidget(1, chkMostrarValidade);
    const bool mostrar = Configuracao::abre().readBool(Configuracao::SecLocalizarProduto, Configuracao::KeyMostrarDataValidade);
    chkMostrarValidade->setChecked(mostrar);
    grdProdutos->setColumnHidden(3, !mostrar);
    connect(chkMostrarValidade, &QCheckBox::toggled, this, guarded([this](bool m) { mostraValidade(m); }));
    // The typed prefix is uppercased to match m_lotes, which listaAberta stores in upper case; an
    // empty prefix or no match leaves the list in place.
    connect(edtLote, &QLineEdit::textEdited, this, guarded([this](const QString &texto) {
                const QString prefixo = texto.trimmed().toUpper();
                if (prefixo.isEmpty())
                    return;
                for (int r = 0; r < m_lotes.size(); ++r)
                    if (m_lotes[r].startsWith(prefixo)) {
                        posiciona(r);
                        return;
                    }
            }));
}

SqlComValores TfLocalizarProduto::sqlLista() const
{
    // The filter is built from the caller's public fields and the current box states, so any
    // change to those boxes needs abreLista to take effect.
    FiltroLocalizarProduto f;
    f.sentido = Sentido;
    f.tipoMovimento = TipoMovimento;
    f.tipoReceituario = TipoReceituario;
    f.distribuidor = Estabelecimento.SitDistribuidor;
    f.qualquerPosicao = chkQualquerPosicao->isChecked();
    f.texto = edtNome->text();
    f.mostrarSemEstoque = chkMostrarSemEstoque->isChecked();
    f.comValidade = chkMostrarValidade->isChecked();
    return SqlLocalizarProduto(f);
}

QString TfLocalizarProduto::arquivoTrace() const { return QStringLiteral("a-estoque.sql"); }

bool TfLocalizarProduto::Prepara()
{
    // For movement SPP the stock option is turned off and locked before the list opens. If it was
    // checked, its toggled handler opens the list once more before the base Prepara does.
    const bool perda = TipoMovimento == u"SPP";
    chkMostrarSemEstoque->setEnabled(!perda);
    if (perda)
        chkMostrarSemEstoque->setChecked(false);
    const bool receita = ComReceita(TipoMovimento, TipoReceituario);
    // The explanation shows only for movements that take a prescription, with text built from the
    // prescription type.
    lblExplicacao->setVisible(receita);
    if (receita)
        lblExplicacao->setText(ExplicacaoLocalizarProduto(TipoReceituario, DesTipoReceituario));
    return TfLocalizarProdutoModelo::Prepara();
}

// Rebuilds the batch list in row order and in upper case for the batch search and for positioning.
// An empty list informs the user and logs the statement to its own file.
bool TfLocalizarProduto::listaAberta()
{
    m_lotes.clear();
    for (int r = 0; r < qryProduto->recordCount(); ++r)
        m_lotes << qryProduto->value(r, QStringLiteral("NUM_LOTE")).toString().toUpper();
    if (!qryProduto->isEmpty())
        return true;
    Informa(MensagemListaProdutoVazia(TipoReceituario));
    RastroSql::grava(QStringLiteral("SQL_LocalizarProdudoSPV.sql"), qryProduto->sql(), qryProduto->positionalParams());
    // A close request: the caller's Localizar returns with Resultado 2.
    QTimer::singleShot(0, this, [this] { reject(); });
    return false;
}

void TfLocalizarProduto::posicionaInicial()
{
    // The preset needs both the product and the batch, compared without case. A product that is
    // listed under another batch still falls back to row 0.
    if (SeqProdutoInicial == 0) {
        posiciona(0);
        return;
    }
    for (int r = 0; r < qryProduto->recordCount(); ++r)
        if (qryProduto->value(r, QStringLiteral("SEQ_PRODUTO")).toLongLong() == SeqProdutoInicial
            && m_lotes.value(r) == NumLoteInicial.toUpper()) {
            posiciona(r);
            return;
        }
    posiciona(0);
}

// The current row's ESTOQUE is judged by PodeEscolherProduto together with Sentido.
bool TfLocalizarProduto::podeEscolher() const { return PodeEscolherProduto(Sentido, qryProduto->fieldByName(QStringLiteral("ESTOQUE"))); }

QVariant TfLocalizarProduto::celula(int linha, const QString &campo, int role) const
{
    // Validity dates show as dd/MM/yyyy, and an invalid date shows blank.
    if (campo == u"CALC_DAT_VALIDADE" && role == Qt::DisplayRole) {
        const QDate d = qryProduto->value(linha, campo).toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    if (campo == u"CALC_DAT_VALIDADE" && role == Qt::ForegroundRole) {
        // The validity colour is computed against today's date. A dated cell returns its own
        // colour before the base is asked, so it overrides the red of a row without stock; Nenhuma
        // falls through to the base.
        switch (CorDaValidade(qryProduto->value(linha, campo).toDate(), Clock::today())) {
        case CorValidade::Vencida: return QColor(Qt::red);
        case CorValidade::Proxima: return QColor(Qt::blue);
        case CorValidade::Valida: return QColor(0, 128, 0);
        case CorValidade::Nenhuma: break;
        }
    }
    return TfLocalizarProdutoModelo::celula(linha, campo, role);
}

// The validity option changes the statement, so the list is reopened. The current product and
// batch and the top visible row are noted first so they can be restored afterwards; if the row is
// no longer listed, no row is made current.
void TfLocalizarProduto::mostraValidade(bool mostrar)
{
    const int linha = linhaAtual();
    const QVariant seq = linha >= 0 ? qryProduto->fieldByName(QStringLiteral("SEQ_PRODUTO")) : QVariant();
    const QString lote = linha >= 0 ? qryProduto->fieldByName(QStringLiteral("NUM_LOTE")).toString().toUpper() : QString();
    const int topo = grdProdutos->rowAt(0);
    abreLista();
    // The batch list must be rebuilt before the row is looked up by batch below; the result is
    // ignored, so an empty list still informs the user and queues the close.
    listaAberta();
    grdProdutos->setColumnHidden(3, !mostrar);
    for (int r = 0; r < qryProduto->recordCount(); ++r)
        if (qryProduto->value(r, QStringLiteral("SEQ_PRODUTO")) == seq && m_lotes.value(r) == lote) {
            // Keep the row where it stood on the screen.
            if (topo >= 0)
                grdProdutos->scrollTo(m_modelo->index(topo, 0), QAbstractItemView::PositionAtTop);
            qryProduto->setRecNo(r);
            grdProdutos->setCurrentIndex(m_modelo->index(r, 0));
            return;
        }
}

void TfLocalizarProduto::gravaConfiguracao(IniFile &ini)
{
    TfLocalizarProdutoModelo::gravaConfiguracao(ini);
    // Stored next to the base's size and widths, and read back by the constructor when the next
    // picker opens.
    ini.writeBool(Configuracao::SecLocalizarProduto, Configuracao::KeyMostrarDataValidade, chkMostrarValidade->isChecked());
}

bool TfLocalizarProduto::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the batch box chooses only when a batch was typed, and is consumed either way.
    // Other keys go to the base filter, where Down moves the focus to the grid.
    if (watched == edtLote && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (ehEnter(key)) {
            if (!edtLote->text().trimmed().isEmpty())
                guarded([this] { Escolhe(); })();
            return true;
        }
    }
    return TfLocalizarProdutoModelo::eventFilter(watched, event);
}

ProdutoEscolhido TfLocalizarProduto::Escolhido() const
{
    // With no current row an empty default is returned, so callers should check Resultado first.
    if (linhaAtual() < 0)
        return {};
    return LeProdutoEscolhido([this](const QString &campo) { return qryProduto->fieldByName(campo); });
}
