/*
 * A modal picker for a municipality. The constructor fills the state combo from UF and the grid
 * with the current state's MUNICIPIO rows, each row carrying COD_MUNICIPIO in its item. Changing
 * the state reloads the grid. Letters typed in the search edit move the grid's current row to the
 * first name that starts with the text. Enter or a double click sets Resultado to 1 and accepts;
 * Escape sets 2 and rejects. EscolheMunicipio positions a picker on a code, runs it, and turns
 * Resultado and the current row into an optional code.
 */
#include "frame/windows/uLocalizarMunicipio.h"

#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/widgets/PintaLinhaGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

TfLocalizarMunicipio::TfLocalizarMunicipio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fLocalizarMunicipio"));
    setWindowTitle(QStringLiteral("QUIVAREL"));
    setModal(true);

    lblTitulo = new QLabel(QStringLiteral("Consultar Município"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lblTitulo->setFont(f);

    cbxUf = new QComboBox(this);
    cbxUf->setObjectName(QStringLiteral("cbxUf"));
    cbxUf->setMaxVisibleItems(15);
    edtPesquisa = new QLineEdit(this);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));

    grdMunicipios = new QTableWidget(0, 1, this);
    grdMunicipios->setObjectName(QStringLiteral("grdMunicipios"));
    grdMunicipios->setHorizontalHeaderLabels({QStringLiteral("Município")});
    grdMunicipios->horizontalHeader()->setStretchLastSection(true);
    grdMunicipios->verticalHeader()->hide();
    grdMunicipios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMunicipios->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMunicipios->setSelectionMode(QAbstractItemView::SingleSelection);
    PintaLinhaGrid::instala(grdMunicipios); // alternate rows, selection blue, focused cell yellow

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    layout->addWidget(new QLabel(QStringLiteral("Selecione a UF"), this));
    layout->addWidget(cbxUf);
    layout->addWidget(new QLabel(QStringLiteral("Digite o Nome do Município"), this));
    layout->addWidget(edtPesquisa);
    layout->addWidget(grdMunicipios, 1);
    resize(420, 480);
    setMinimumSize(420, 480);

    // Each state is added with SIG_UF as its text and COD_UF as its item data. abreMunicipios
    // binds that data and PosicionaMunicipio searches it with findData.
    QSqlQuery q = Database::current()->exec(QStringLiteral("SELECT COD_UF, SIG_UF FROM UF ORDER BY SIG_UF"));
    while (q.next())
        cbxUf->addItem(q.value(1).toString(), q.value(0));
    // The combo's signals are connected only after it is filled, so the index change made by
    // adding the first state triggers nothing; this call loads that state's municipalities once.
    abreMunicipios();

    connect(cbxUf, &QComboBox::currentIndexChanged, this, guarded([this](int) { abreMunicipios(); }));
    // Choosing a state moves on to its municipalities.
    connect(cbxUf, &QComboBox::activated, this, [this](int) { grdMunicipios->setFocus(); });
    connect(grdMunicipios, &QTableWidget::cellDoubleClicked, this, [this](int, int) { escolhe(); });
    edtPesquisa->installEventFilter(this);
}

void TfLocalizarMunicipio::abreMunicipios()
{
    grdMunicipios->setRowCount(0);
    QSqlQuery q = Database::current()->exec(
        QStringLiteral("SELECT COD_MUNICIPIO, NOM_MUNICIPIO FROM MUNICIPIO WHERE COD_UF = ? ORDER BY NOM_MUNICIPIO"),
        {cbxUf->currentData()});
    while (q.next()) {
        const int linha = grdMunicipios->rowCount();
        grdMunicipios->insertRow(linha);
        auto *item = new QTableWidgetItem(q.value(1).toString());
        // The code travels in the item's Qt::UserRole data; CodMunicipio and PosicionaMunicipio
        // read it back from column 0.
        item->setData(Qt::UserRole, q.value(0));
        grdMunicipios->setItem(linha, 0, item);
    }
}

void TfLocalizarMunicipio::PosicionaMunicipio(int codMunicipio)
{
    // Zero means no municipality yet, so the establishment's own is used instead.
    if (codMunicipio == 0)
        codMunicipio = Estabelecimento.CodMunicipio;
    const QVariant uf = Database::current()->scalar(
        QStringLiteral("SELECT COD_UF FROM MUNICIPIO WHERE COD_MUNICIPIO = ?"), {codMunicipio});
    // A code with no MUNICIPIO row gives a null COD_UF and index -1, and a COD_UF absent from the
    // combo also gives -1; both fall back to the first state. The explicit reload below covers an
    // unchanged index, which emits no signal.
    const int indice = uf.isNull() ? -1 : cbxUf->findData(uf.toInt());
    cbxUf->setCurrentIndex(indice < 0 ? 0 : indice);
    abreMunicipios();
    // Clearing the current item first means that a code not found in the grid leaves no row
    // current, so CodMunicipio returns 0.
    grdMunicipios->setCurrentItem(nullptr);
    grdMunicipios->clearSelection();
    for (int r = 0; r < grdMunicipios->rowCount(); ++r)
        if (grdMunicipios->item(r, 0)->data(Qt::UserRole).toInt() == codMunicipio) {
            grdMunicipios->setCurrentCell(r, 0);
            break;
        }
}

int TfLocalizarMunicipio::CodMunicipio() const
{
    const QTableWidgetItem *item = grdMunicipios->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

int TfLocalizarMunicipio::CodUf() const { return cbxUf->currentData().toInt(); }

void TfLocalizarMunicipio::pesquisa()
{
    // Compared as the database compares names: without regard to case or accents.
    const QString texto = Database::fold(edtPesquisa->text());
    for (int r = 0; r < grdMunicipios->rowCount(); ++r)
        if (Database::fold(grdMunicipios->item(r, 0)->text()).startsWith(texto)) {
            grdMunicipios->setCurrentCell(r, 0);
            grdMunicipios->scrollToItem(grdMunicipios->item(r, 0));
            return;
        }
}

void TfLocalizarMunicipio::escolhe()
{
    // Resultado is set before accept() because EscolheMunicipio reads it after exec() returns.
    Resultado = 1;
    accept();
}

bool TfLocalizarMunicipio::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtPesquisa && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            escolhe();
            return true;
        }
        // Only A to Z start a search; digits, Backspace and other keys reach the edit normally and
        // leave the grid's row where it is.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            // Let the edit take the letter first, then search with the whole text.
            edtPesquisa->event(event);
            pesquisa();
            // Returning true keeps the event, which the edit has already handled, from being
            // delivered a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfLocalizarMunicipio::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        escolhe();
        return;
    case Qt::Key_Escape:
        Resultado = 2;
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

std::optional<int> EscolheMunicipio(QWidget *parent, int codAtual)
{
    TfLocalizarMunicipio picker(parent);
    picker.PosicionaMunicipio(codAtual);
    picker.exec();
    // Accepting with no current row gives a code of 0, which this check turns into no result, as a
    // cancel does.
    if (picker.Resultado == 1 && picker.CodMunicipio() > 0)
        return picker.CodMunicipio();
    return std::nullopt;
}
