/*
 * Shows the module permission table in an editable grid and writes it back to the permission file.
 * ModeloPermissoes holds a reference to the window's memModulos, so a switched check box changes
 * that table directly and emits alterado. The window answers alterado by saving through
 * gravaTabela. The table is loaded from ArquivoPermissao() in the constructor and saved once more
 * by the destructor.
 */
#include "access/windows/uCad_Permissao.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Pale green and pale red colour the name cells by operator permission, grey draws the group name
// on module rows, and strong green and red fill the check cells.
const QColor CorPermitido(230, 245, 226);
const QColor CorNegado(255, 234, 236);
const QColor CorGrupoEmModulo(238, 238, 238);
const QColor CorMarcaPermitido(0, 128, 0);
const QColor CorMarcaNegado(200, 0, 0);

} // namespace

ModeloPermissoes::ModeloPermissoes(TabelaModulos &tabela, QObject *parent)
    : QAbstractTableModel(parent), m_tabela(tabela)
{
}

int ModeloPermissoes::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no rows.
    return parent.isValid() ? 0 : int(m_tabela.linhas.size());
}

int ModeloPermissoes::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : NumColunas; }

QVariant ModeloPermissoes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TModulo &m = m_tabela.linhas.at(index.row());
    // Worked out once for both check columns: "Resp. Técnico" reads SitResponsavelTecnico, and
    // every other column reads SitOperador.
    const bool marcado = index.column() == ColRespTecnico ? m.SitResponsavelTecnico : m.SitOperador;
    switch (index.column()) {
    case ColMenu:
    case ColModulo:
        if (role == Qt::DisplayRole)
            return index.column() == ColMenu ? m.NomGrupo : m.NomModulo;
        // The name cells follow the operator permission only, so a row denied to operators shows
        // red even when a technical responsible has it.
        if (role == Qt::BackgroundRole)
            return m.SitOperador ? CorPermitido : CorNegado;
        // The group name shows plainly on header rows only.
        if (role == Qt::ForegroundRole && index.column() == ColMenu && !m.cabecalho())
            return CorGrupoEmModulo;
        return {};
    case ColSimNao:
    case ColRespTecnico:
        // A check cell gives SIM/NÃO as text and the matching check state, on a green or red
        // background with yellow text.
        if (role == Qt::DisplayRole)
            return marcado ? QStringLiteral("SIM") : QStringLiteral("NÃO");
        if (role == Qt::CheckStateRole)
            return marcado ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::BackgroundRole)
            return marcado ? CorMarcaPermitido : CorMarcaNegado;
        if (role == Qt::ForegroundRole)
            return QColor(Qt::yellow);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    return {};
}

QVariant ModeloPermissoes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *titulos[] = {"Menu", "Módulo", "Sim/Não", "Resp. Técnico"};
    // Titles follow the Coluna order. Only horizontal display text is given, so the rows have no
    // header text.
    return QString::fromUtf8(titulos[section]);
}

Qt::ItemFlags ModeloPermissoes::flags(const QModelIndex &index) const
{
    // Every cell is enabled and selectable. Only the two permission columns are checkable, and
    // setData relies on that flag.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColSimNao || index.column() == ColRespTecnico)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ModeloPermissoes::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Anything other than a check-state change on a checkable cell is refused without touching the
    // table.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    TModulo &m = m_tabela.linhas[index.row()];
    // Only Qt::Checked counts as marked; a partial check state stores false.
    const bool marcado = value.toInt() == Qt::Checked;
    (index.column() == ColSimNao ? m.SitOperador : m.SitResponsavelTecnico) = marcado;
    // The whole row is reported because the name cells' background depends on SitOperador too.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), NumColunas - 1));
    // Sent after the row repaints; the window saves the whole table on it.
    emit alterado();
    return true;
}

TfCad_Permissao::TfCad_Permissao(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fCad_Permissao"))
{
    setWindowTitle(QStringLiteral("Permissões de Acesso"));
    setTitulo(QStringLiteral("Permissão de Acesso - Operador"));

    try {
        // If the load fails, the error is shown and memModulos stays as it was built. gravaTabela
        // then writes nothing while it has no rows.
        memModulos = TabelaModulos::carrega(ArquivoPermissao());
    } catch (const Error &e) {
        MostraErro(e.message());
    }

    auto *layout = new QVBoxLayout(pnlDados);
    auto *legenda = new QHBoxLayout;
    // Adds a colour square and its text to the legend row, followed by spacing.
    auto marca = [this, legenda](const QString &nome, const QColor &cor, const QString &texto) {
        auto *quadro = new QFrame(pnlDados);
        quadro->setFixedSize(14, 14);
        quadro->setStyleSheet(QStringLiteral("background: %1;").arg(cor.name()));
        auto *rotulo = new QLabel(texto, pnlDados);
        rotulo->setObjectName(nome);
        legenda->addWidget(quadro);
        legenda->addWidget(rotulo);
        legenda->addSpacing(16);
    };
    marca(QStringLiteral("lblPermitido"), CorMarcaPermitido, QStringLiteral("Permitido"));
    marca(QStringLiteral("lblNegado"), CorMarcaNegado, QStringLiteral("Negado"));
    legenda->addStretch();
    layout->addLayout(legenda);

    // The model is created after the load, so the grid's first read already sees the loaded rows.
    m_modelo = new ModeloPermissoes(memModulos, this);
    grdModulos = new QTableView(pnlDados);
    grdModulos->setObjectName(QStringLiteral("grdModulos"));
    grdModulos->setModel(m_modelo);
    grdModulos->verticalHeader()->hide();
    grdModulos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdModulos->setColumnWidth(ModeloPermissoes::ColMenu, 222);
    grdModulos->setColumnWidth(ModeloPermissoes::ColModulo, 251);
    grdModulos->setColumnWidth(ModeloPermissoes::ColSimNao, 129);
    // Only the operators' column can be switched here; the technical-responsible column is hidden.
    grdModulos->setColumnHidden(ModeloPermissoes::ColRespTecnico, true);
    layout->addWidget(grdModulos);
    resize(660, 560);

    connect(m_modelo, &ModeloPermissoes::alterado, this, guarded([this] { gravaTabela(); }));
}

TfCad_Permissao::~TfCad_Permissao()
{
    try {
        // The destructor writes the table once more; an Error here is ignored.
        gravaTabela();
    } catch (const Error &) {
        // Each change was already saved when it was made; nothing is left to lose here.
    }
}

void TfCad_Permissao::gravaTabela()
{
    // An empty table is never written, so a failed load cannot replace the file with nothing.
    if (memModulos.linhas.isEmpty())
        return;
    // Saved by a technical responsible: the table is settled.
    memModulos.pendente = false;
    // Both flags are cleared before every write, so the file always records a table settled by
    // this window.
    memModulos.redefinida = false;
    memModulos.grava(ArquivoPermissao());
}
