/*
 * A modal picker of a code, fully driven by a DefinicaoLocalizarCodigo, which supplies the window
 * name, title, labels, code mask, columns, code and description fields, settings section and
 * whether headers sort. Opening the list caches the upper-cased codes and a prefix index of
 * descriptions, row for row with the grid. The name and code boxes search these caches as the user
 * types and move the dataset record and the grid's current row together. Enter or a double click
 * sets Resultado to 1 and accepts, and Escolhido then reads the current record. Size and column
 * widths come from the settings file and are written back once on closing.
 */
#include "registers/windows/uLocalizarCodigo.h"

#include "frame/Configuracao.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/DatasetModel.h"
#include "platform/widgets/EditMask.h"
#include "registers/windows/ComponentesLista.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Design size, which is also the minimum, so a smaller stored size is raised to it.
constexpr int LarguraProjetada = 560;
constexpr int AlturaProjetada = 460;
} // namespace

TfLocalizarCodigo::TfLocalizarCodigo(const DefinicaoLocalizarCodigo &definicao, QWidget *parent)
    : QDialog(parent), m_def(definicao)
{
    setObjectName(m_def.nomeJanela);
    setWindowTitle(QStringLiteral("QUIVAREL"));
    setModal(true);

    lblTitulo = TituloLocalizar(this, m_def.titulo);

    edtNome = new QLineEdit(this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtCodigo = new QLineEdit(this);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    aplicaMascara(edtCodigo, translateEditMask(m_def.mascaraCodigo).inputMask);
    edtCodigo->setMaximumWidth(120);

    qryLista = new Dataset(this);
    qryLista->setObjectName(QStringLiteral("qryLista"));
    m_modelo = new DatasetModel(qryLista, this);
    QVector<DatasetModel::Coluna> colunas;
    for (const auto &c : m_def.colunas)
        colunas.append({c.campo, c.titulo, c.largura});
    m_modelo->setColunas(colunas);
    grdLista = GradeLista(this, QStringLiteral("grdLista"), m_modelo);
    grdLista->horizontalHeader()->setStretchLastSection(true);
    grdLista->horizontalHeader()->setSectionsClickable(m_def.ordenavel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    auto *lblNome = new QLabel(m_def.rotuloNome, this);
    lblNome->setBuddy(edtNome);
    layout->addWidget(lblNome);
    layout->addWidget(edtNome);
    auto *lblCodigo = new QLabel(m_def.rotuloCodigo, this);
    lblCodigo->setBuddy(edtCodigo);
    layout->addWidget(lblCodigo);
    layout->addWidget(edtCodigo);
    layout->addWidget(grdLista, 1);

    setMinimumSize(LarguraProjetada, AlturaProjetada);
    IniFile ini = Configuracao::abre();
    // A stored size can only enlarge the window: a stored width of 500 gives 560, while 700 gives
    // 700.
    resize(std::max(LarguraProjetada, ini.readInteger(m_def.secao, Configuracao::KeyWidth, LarguraProjetada)),
           std::max(AlturaProjetada, ini.readInteger(m_def.secao, Configuracao::KeyHeight, AlturaProjetada)));

    connect(edtNome, &QLineEdit::textEdited, this, guarded([this](const QString &) { procuraNome(); }));
    connect(edtCodigo, &QLineEdit::textEdited, this, guarded([this](const QString &) { procuraCodigo(); }));
    connect(grdLista, &QTableView::doubleClicked, this, [this](const QModelIndex &) { escolhe(); });
    // After the dataset reopens in a new order, the grid's current row is put back on the
    // dataset's record.
    connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] { posiciona(qryLista->recNo()); });
    if (m_def.ordenavel)
        connect(grdLista->horizontalHeader(), &QHeaderView::sectionClicked, this,
                guarded([this](int coluna) { ordenaPor(coluna); }));
    // Makes the dataset record follow the grid's current row. The comparison avoids resetting the
    // record when posiciona has already set both.
    connect(grdLista->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual, const QModelIndex &) {
                if (atual.isValid() && qryLista->isOpen() && atual.row() != qryLista->recNo())
                    qryLista->setRecNo(atual.row());
            });
    // The window sees every key first: Enter chooses wherever the focus is.
    for (QWidget *w : {static_cast<QWidget *>(edtNome), static_cast<QWidget *>(edtCodigo), static_cast<QWidget *>(grdLista)})
        w->installEventFilter(this);
}

TfLocalizarCodigo::~TfLocalizarCodigo() = default;

void TfLocalizarCodigo::setTitulo(const QString &titulo) { lblTitulo->setText(titulo); }

// Rebuilds both caches from the reopened query, so row r of m_codigos and of the prefix index is
// grid row r. Codes are upper-cased so that code searches ignore case.
void TfLocalizarCodigo::abreLista(const QString &ordem)
{
    qryLista->setSql(SqlLocalizarCodigo(m_def, ordem));
    qryLista->open();
    QStringList descricoes;
    m_codigos.clear();
    for (int r = 0; r < qryLista->recordCount(); ++r) {
        descricoes << qryLista->value(r, m_def.campoDescricao).toString();
        m_codigos << qryLista->value(r, m_def.campoCodigo).toString().toUpper();
    }
    m_indice = IndicePrefixo(descricoes);
}

void TfLocalizarCodigo::Prepara()
{
    abreLista({});
    IniFile ini = Configuracao::abre();
    // Widths are read under each field's name, falling back to the definition's width. These are
    // the same keys gravaConfiguracao writes.
    for (int i = 0; i < m_def.colunas.size(); ++i)
        grdLista->setColumnWidth(i, ini.readInteger(m_def.secao, m_def.colunas[i].campo, m_def.colunas[i].largura));
    // A code that is not listed gives -1 from indexOf, which posiciona ignores.
    const QString inicial = m_def.aparaCodigoInicial ? CodigoInicial.trimmed() : CodigoInicial;
    if (!inicial.isEmpty())
        posiciona(int(m_codigos.indexOf(inicial.toUpper())));
    else
        posiciona(0);
    edtNome->setFocus();
}

void TfLocalizarCodigo::Localizar()
{
    Prepara();
    exec();
}

void TfLocalizarCodigo::posiciona(int linha)
{
    // A negative row, which is a search without a hit, or a closed or empty list leaves the
    // position unchanged.
    if (linha < 0 || !qryLista->isOpen() || qryLista->isEmpty())
        return;
    qryLista->setRecNo(linha);
    const QModelIndex i = m_modelo->index(linha, 0);
    grdLista->setCurrentIndex(i);
    grdLista->scrollTo(i);
}

void TfLocalizarCodigo::procuraNome() { posiciona(m_indice.procura(edtNome->text())); }

void TfLocalizarCodigo::procuraCodigo()
{
    // The mask's underscores become spaces before PrefixoCodigo takes the typed part. The first
    // cached code starting with it wins, and no match leaves the position as it is.
    const QString prefixo = PrefixoCodigo(edtCodigo->displayText().replace(u'_', u' ')).toUpper();
    if (prefixo.isEmpty())
        return;
    for (int r = 0; r < m_codigos.size(); ++r)
        if (m_codigos[r].startsWith(prefixo)) {
            posiciona(r);
            return;
        }
}

void TfLocalizarCodigo::ordenaPor(int coluna)
{
    // The current code is taken before the reopen so the same record can be found in the new
    // order. A vanished code or an empty list falls back to row 0.
    const QString codigo = qryLista->isEmpty() ? QString() : qryLista->fieldByName(m_def.campoCodigo).toString();
    abreLista(m_modelo->campo(coluna));
    posiciona(std::max(0, int(m_codigos.indexOf(codigo.toUpper()))));
    grdLista->setFocus();
}

CodigoEscolhido TfLocalizarCodigo::Escolhido() const
{
    // A closed or empty list yields a default CodigoEscolhido.
    if (!qryLista->isOpen() || qryLista->isEmpty())
        return {};
    return {qryLista->fieldByName(m_def.campoCodigo).toString(), qryLista->fieldByName(m_def.campoDescricao).toString()};
}

void TfLocalizarCodigo::escolhe()
{
    Resultado = 1;
    accept();
}

bool TfLocalizarCodigo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed here, so neither the boxes nor the grid handle it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            escolhe();
            return true;
        }
        // Down in either search box moves the focus into the grid. Inside the grid it moves rows
        // as usual.
        if (key == Qt::Key_Down && watched != grdLista) {
            grdLista->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfLocalizarCodigo::keyPressEvent(QKeyEvent *event)
{
    // Handles Enter when the focus is on a widget without the filter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        escolhe();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfLocalizarCodigo::gravaConfiguracao()
{
    // done and closeEvent may both run on one closing. The flag makes the settings be written once
    // per window.
    if (m_gravado)
        return;
    m_gravado = true;
    try {
        IniFile ini = Configuracao::abre();
        ini.writeInteger(m_def.secao, Configuracao::KeyWidth, width());
        ini.writeInteger(m_def.secao, Configuracao::KeyHeight, height());
        for (int i = 0; i < m_def.colunas.size(); ++i)
            ini.writeInteger(m_def.secao, m_def.colunas[i].campo, grdLista->columnWidth(i));
    } catch (...) {
        // A settings file that cannot be written does not keep the choice from the caller.
    }
}

void TfLocalizarCodigo::done(int r)
{
    gravaConfiguracao();
    QDialog::done(r);
}

void TfLocalizarCodigo::closeEvent(QCloseEvent *event)
{
    gravaConfiguracao();
    QDialog::closeEvent(event);
}

// Returns nullopt unless Resultado is 1 after the modal run.
std::optional<CodigoEscolhido> EscolheCodigo(TfLocalizarCodigo &picker, const QString &codigoInicial)
{
    picker.CodigoInicial = codigoInicial;
    picker.Localizar();
    if (picker.Resultado != 1)
        return std::nullopt;
    return picker.Escolhido();
}
