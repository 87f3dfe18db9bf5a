/*
 * Prints a medicine stock statement, either by batch or by date, for a selection made of one
 * medicine, a batch and a therapeutic class. The constructor builds the criteria and wires the
 * picker and clear buttons. montaRelatorio adds the columns, a per-medicine group band before the
 * detail and a closing rule after it. actImprimirExecute fills the FonteExtrato rows from
 * extrato::calcula and hands over to the base print, which calls AntesBanda and AntesItem to hide
 * repeated medicine names and colour negative balances. SeqProduto, fldLote and the class combo
 * together hold the selection that btnLimparSelecaoClick resets.
 */
#include "reports/windows/uRel_007.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/RitmoPintura.h"
#include "registers/windows/uLocalizarProduto.h"
#include "reports/Rel_007.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace report;
using relatorios::campo;
using relatorios::Coluna;
using relatorios::regua;
using relatorios::rotulo;

namespace {

// Width of the medicine column. It also sizes the short rule above a medicine's name: 280 - 10 =
// 270 px.
const double LarguraProduto = 280;

} // namespace

// The computed lines, read by the report by field name (no copy into a work table: the whole
// history can be a million lines).
class TfRel_007::FonteExtrato : public FonteDados
{
public:
    // Replaced as a whole by actImprimirExecute, which clears it before each computation.
    std::vector<extrato::Linha> dados;

    int linhas() const override { return int(dados.size()); }
    QVariant valor(int i, const QString &campo) const override
    {
        // An out-of-range row yields an invalid QVariant instead of failing.
        if (i < 0 || i >= int(dados.size()))
            return {};
        const extrato::Linha &l = dados[i];
        // Upper-casing makes the field lookup case-insensitive. Any unknown field name yields an
        // invalid QVariant.
        const QString c = campo.toUpper();
        if (c == u"SEQ_PRODUTO")
            return l.seq_produto;
        if (c == u"PRODUTO")
            return l.produto;
        if (c == u"LOTE")
            return l.lote;
        if (c == u"DATA")
            return l.data;
        if (c == u"HISTORICO")
            return l.historico;
        if (c == u"ES")
            return l.es;
        if (c == u"QTD")
            return l.qtd;
        if (c == u"SALDO")
            return l.saldo;
        if (c == u"SALDO_LOTE")
            return l.saldo_lote;
        return {};
    }
};

// The destructor is defined here, where FonteExtrato is a complete type, as std::unique_ptr
// requires for deletion.
TfRel_007::~TfRel_007() = default;

TfRel_007::TfRel_007(QWidget *parent, bool porLote)
    : TfForm_Rel_Modelo(parent, porLote ? QStringLiteral("fRel_007_Lote") : QStringLiteral("fRel_007_Data")),
      m_porLote(porLote), m_fonte(std::make_unique<FonteExtrato>())
{
    auto *grade = new QGridLayout(gbCriterio);
    lblLote = new QLabel(QStringLiteral("Nº do Lote:"), gbCriterio);
    fldLote = new QLineEdit(gbCriterio);
    fldLote->setObjectName(QStringLiteral("fldLote"));
    fldLote->setMaxLength(30);
    auto *lblProduto = new QLabel(QStringLiteral("Medicamento:"), gbCriterio);
    fldProduto = new QPlainTextEdit(gbCriterio);
    fldProduto->setObjectName(QStringLiteral("fldProduto"));
    // Read-only: only the picker, the Delete key and the clear button change this text.
    fldProduto->setReadOnly(true);
    fldProduto->setFixedHeight(44);
    fldProduto->setToolTip(
        QStringLiteral("Clique na Lupa ao lado para selecionar um produto. Pressione <DEL> para limpar a seleção."));
    // Filters on both the edit and its viewport. eventFilter handles key releases from the edit
    // and double-clicks from the viewport.
    fldProduto->installEventFilter(this);
    fldProduto->viewport()->installEventFilter(this);
    btnLocalizarProduto = new QPushButton(QStringLiteral("..."), gbCriterio);
    btnLocalizarProduto->setObjectName(QStringLiteral("btnLocalizarProduto"));
    btnLocalizarProduto->setToolTip(QStringLiteral("Pesquisar Fornecedor"));
    btnLocalizarProduto->setFixedWidth(32);
    lblTipClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    lblTipClasse->setObjectName(QStringLiteral("lblTipClasse"));
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    chkEstoque = new QCheckBox(QStringLiteral("Listar somente produtos com estoque ?"), gbCriterio);
    chkEstoque->setObjectName(QStringLiteral("chkEstoque"));
    grade->addWidget(lblLote, 0, 0);
    grade->addWidget(fldLote, 0, 1);
    grade->addWidget(lblProduto, 1, 0, Qt::AlignTop);
    grade->addWidget(fldProduto, 1, 1);
    grade->addWidget(btnLocalizarProduto, 1, 2, Qt::AlignTop);
    grade->addWidget(lblTipClasse, 2, 0);
    grade->addWidget(fldTip_classe_terapeutica, 2, 1);
    grade->addWidget(chkEstoque, 3, 0, 1, 3);

    btnLimparSelecao = new QPushButton(QStringLiteral("Limpar Seleção"), pnlBotoes);
    btnLimparSelecao->setObjectName(QStringLiteral("btnLimparSelecao"));
    btnLimparSelecao->setEnabled(false);
    // Inserted at position 1 of the button panel. The cast holds only while pnlBotoes uses a
    // QHBoxLayout.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(1, btnLimparSelecao);

    connect(btnLocalizarProduto, &QPushButton::clicked, this, guarded([this](bool) { btnLocalizarProdutoClick(); }));
    connect(btnLimparSelecao, &QPushButton::clicked, this, guarded([this](bool) { btnLimparSelecaoClick(); }));
    // fldLoteChange: the selection can be cleared exactly while a batch is typed.
    connect(fldLote, &QLineEdit::textChanged, this,
            guarded([this](const QString &texto) { btnLimparSelecao->setEnabled(!texto.isEmpty()); }));

    // FormCreate.
    fldProduto->setPlainText(Todos);
    fldLote->clear();
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    // The report reads the computed lines directly from m_fonte, which lives as long as the
    // window.
    qr.dados = m_fonte.get();
    montaRelatorio();
}

void TfRel_007::Abre(QWidget *pai, bool porLote)
{
    if (porLote)
        relatoriosJanelas::exibe(new TfRel_007_Lote(pai), TituloLote);
    else
        relatoriosJanelas::exibe(new TfRel_007_Data(pai), Titulo);
}

void TfRel_007::montaRelatorio()
{
    relatorios::adicionaLinhaClasse(qr);
    // Histórico shrinks to 300 in batch mode to make room for SALDO LOTE. By date the table is
    // 280+100+360+80+40+70+96 = 1026 px; by batch it is 280+100+300+80+40+70+80+96 = 1046 px.
    std::vector<Coluna> colunas{
        {"MEDICAMENTO", "qrlProduto", "PRODUTO", LarguraProduto, Alinhamento::Esquerda},
        {"LOTE", "qrdLote", "LOTE", 100, Alinhamento::Centro},
        {"HISTÓRICO", "qrdHistorico", "HISTORICO", m_porLote ? 300.0 : 360.0, Alinhamento::Esquerda},
        {"DATA", "qrdData", "DATA", 80, Alinhamento::Centro},
        {"E/S", "qrdES", "ES", 40, Alinhamento::Centro},
        {"QUANT.", "qrdQtd", "QTD", 70, Alinhamento::Centro}};
    if (m_porLote)
        colunas.push_back({"SALDO LOTE", "qrdSaldoLote", "SALDO_LOTE", 80, Alinhamento::Centro});
    colunas.push_back({"SALDO MEDICAMENTO", "qrdSaldo", "SALDO", 96, Alinhamento::Centro});

    // Titles wider than their column wrap to a second line.
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    info->altura = 34;
    Banda *detalhe = qr.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    double x = 0;
    for (const Coluna &c : colunas) {
        info->itens.push_back(
            rotulo(QString(), QString::fromUtf8(c.titulo), QRectF(x + 2, 3, c.largura - 4, 30), true, c.alinhamento));
        info->itens.back().quebraLinha = true;
        Item i = campo(QLatin1String(c.item), QLatin1String(c.campo), QRectF(x + 2, 1, c.largura - 4, 14),
                       c.alinhamento, true);
        // Only the two free-text columns, medicine and history, are marked to grow.
        i.cresce = c.campo == std::string_view("PRODUTO") || c.campo == std::string_view("HISTORICO");
        detalhe->itens.push_back(i);
        x += c.largura;
    }
    // The shading of the rows ends at the table's right rule.
    detalhe->larguraFundo = x;
    // The short rule above the name on a medicine's first line of a page.
    detalhe->itens.push_back(relatorios::linha(QStringLiteral("linProduto"), 0, 0, LarguraProduto - 10));

    // Medicines are set apart by a band with rules above and below it.
    Banda grupo;
    grupo.nome = QStringLiteral("bndGrupoProduto");
    grupo.tipo = Banda::Tipo::CabecalhoGrupo;
    // Grouped on SEQ_PRODUTO, the same field qrlProdutoPrint compares between neighbouring rows.
    grupo.chaveGrupo = QStringLiteral("SEQ_PRODUTO");
    grupo.altura = 25;
    // Within the 25 px band the two rules sit at y 0 and y 24, across the whole table width x.
    grupo.itens.push_back(relatorios::linha(QStringLiteral("linAcima"), 0, 0, x));
    grupo.itens.push_back(relatorios::linha(QStringLiteral("linAbaixo"), 0, 24, x));
    Banda fecho;
    fecho.nome = QStringLiteral("bndFechamento");
    fecho.tipo = Banda::Tipo::Sumario;
    // A 1 px band that holds only the rule closing the table.
    fecho.altura = 1;
    fecho.itens.push_back(relatorios::linha(QStringLiteral("linFechamento"), 0, 0, x));
    // The group band goes before the detail, the closing band after it.
    auto &bandas = qr.bandas;
    const auto posDetalhe = std::find_if(bandas.begin(), bandas.end(),
                                         [](const Banda &b) { return b.nome == QLatin1String("bndDetalhe"); });
    // insert returns the new group band's position, which puts the detail at pos + 1. pos + 2
    // therefore places the closing band right after the detail.
    const auto pos = bandas.insert(posDetalhe, grupo);
    bandas.insert(pos + 2, fecho);
}

void TfRel_007::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // A batch kept from an earlier run is not restored: the selection starts empty.
    fldLote->clear();
    // The class list is refilled on every show, before the distributor rules below pick an entry.
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    // For a distributor the class label is hidden and class 2 is forced. By batch the combo stays
    // visible but disabled; by date it is hidden and chkEstoque moves up into row 2.
    if (Estabelecimento.SitDistribuidor) {
        lblTipClasse->hide();
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        if (m_porLote) {
            fldTip_classe_terapeutica->setEnabled(false);
        } else {
            fldTip_classe_terapeutica->hide();
            auto *grade = static_cast<QGridLayout *>(gbCriterio->layout());
            // The check box is removed and added again at row 2, taking the class row's place.
            grade->removeWidget(chkEstoque);
            grade->addWidget(chkEstoque, 2, 0, 1, 3);
        }
    }
}

void TfRel_007::liberaClasse()
{
    // Runs when the picker opens and when the selection is cleared. A distributor stays on class
    // 2, while others go back to entry 0 with the combo enabled again.
    if (Estabelecimento.SitDistribuidor) {
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        return;
    }
    relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 0);
    fldTip_classe_terapeutica->setEnabled(true);
}

void TfRel_007::btnLocalizarProdutoClick()
{
    TfLocalizarProduto picker(this);
    // In by-date mode the picker opens with products without stock shown.
    if (!m_porLote)
        picker.chkMostrarSemEstoque->setChecked(true);
    // The class is freed before searching, so a cancelled search also leaves the combo unlocked.
    liberaClasse();
    picker.Localizar();
    // Any result other than 1 keeps the medicine and batch as they were.
    if (picker.Resultado != 1)
        return;
    const ProdutoEscolhido p = picker.Escolhido();
    fldProduto->setPlainText(p.PRODUTO_APRESENTACAO);
    // A non-empty batch fires textChanged, which enables the clear button.
    fldLote->setText(p.NUM_LOTE.trimmed());
    SeqProduto = int(p.SEQ_PRODUTO);
    if (!Estabelecimento.SitDistribuidor) {
        // For non-distributors the class follows the picked product and stays locked until the
        // selection is cleared.
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, p.TIP_CLASSE_TERAPEUTICA.toInt());
        fldTip_classe_terapeutica->setEnabled(false);
    }
    // Enabled explicitly, because textChanged does not fire when a pick with no batch leaves the
    // field empty.
    btnLimparSelecao->setEnabled(true);
}

void TfRel_007::btnLimparSelecaoClick()
{
    SeqProduto = 0;
    fldProduto->setPlainText(Todos);
    // If the batch field was already empty, no textChanged fires, so the button is disabled
    // explicitly on the next line.
    fldLote->clear();
    btnLimparSelecao->setEnabled(false);
    liberaClasse();
}

bool TfRel_007::eventFilter(QObject *watched, QEvent *event)
{
    // While fldProduto is still null, every event goes to the base filter.
    if (!fldProduto)
        return TfForm_Rel_Modelo::eventFilter(watched, event);
    // Releasing Delete in the medicine field clears the selection. The event is consumed.
    if (watched == fldProduto && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        btnLimparSelecaoClick(); // fldProdutoKeyUp
        return true;
    }
    if (watched == fldProduto->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // click() runs the same guarded slot as pressing the button.
        btnLocalizarProduto->click(); // fldProdutoDblClick
        return true;
    }
    return TfForm_Rel_Modelo::eventFilter(watched, event);
}

void TfRel_007::actImprimirExecute()
{
    // A disabled clear button means no medicine and no batch are selected. The user must confirm
    // printing everything, and declining stops here.
    if (!btnLimparSelecao->isEnabled() && !Confirma(extrato::MsgConfirmaTodos))
        return;
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlClasse"))->texto =
        fldTip_classe_terapeutica->currentText();
    FonteExtrato &fonte = *m_fonte;
    // Cleared before computing, so a failed computation leaves no rows from the previous run.
    fonte.dados.clear();
    GravaCriterios();

    extrato::Criterios c;
    c.porLote = m_porLote;
    c.produto = SeqProduto;
    c.lote = fldLote->text();
    c.classe = fldTip_classe_terapeutica->currentData().toInt();
    c.somenteComEstoque = chkEstoque->isChecked();
    // The computation starts from the establishment's inventory date.
    c.inventario = Estabelecimento.DatInventario.date();

    Database *db = Database::current();
    // With no database this returns without printing and without a message.
    if (!db)
        return;
    // The window is disabled and the wait cursor set. Each way out below restores both.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RitmoPintura ritmo;
    try {
        // The progress callback ignores its arguments and only keeps events flowing.
        fonte.dados = extrato::calcula(*db, c, [&](const QString &, int, int) {
            // Pending events run at most every 50 ms, so the window stays painted.
            if (ritmo.agora())
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError &e) {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
        // As the report base reports a statement that failed.
        RastroSql::gravaEm(Sistema.PastaSistema, QStringLiteral("erro.sql"), e.sql());
        // The message shows the failing SQL, which has just been written to erro.sql in the system
        // folder.
        MostraErro(QStringLiteral("Erro QryGeral\n\r\n\r") + e.sql());
        return;
    } catch (...) {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
        // Any other exception is rethrown, after the window and cursor have been restored.
        throw;
    }
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    // The base prints from m_fonte, which now holds the computed lines.
    TfForm_Rel_Modelo::actImprimirExecute();
}

bool TfRel_007::qrlProdutoPrint(const Contexto &ctx) const
{
    // The name prints at the top of a page, on the first row and when there is no data source.
    if (ctx.topoPagina || ctx.linha <= 0 || !ctx.dados)
        return true;
    // Otherwise the name prints only when this row's SEQ_PRODUTO differs from the previous row's.
    // For example, the second row of a medicine within a page prints without the name.
    return ctx.dados->valor(ctx.linha - 1, QStringLiteral("SEQ_PRODUTO")) != ctx.valor(QStringLiteral("SEQ_PRODUTO"));
}

bool TfRel_007::AntesBanda(Banda &banda, const Contexto &ctx)
{
    // If the base vetoes the band, this class's adjustments are skipped.
    if (!TfForm_Rel_Modelo::AntesBanda(banda, ctx))
        return false;
    if (banda.nome == QLatin1String("bndGrupoProduto")) {
        // No gap above the first medicine of a page.
        banda.altura = ctx.topoPagina ? 0 : 25;
        for (Item &i : banda.itens)
            i.visivel = !ctx.topoPagina;
    } else if (banda.nome == QLatin1String("bndDetalhe")) {
        // The medicine name and its short rule always show or hide together.
        const bool nome = qrlProdutoPrint(ctx);
        banda.item(QStringLiteral("qrlProduto"))->visivel = nome;
        banda.item(QStringLiteral("linProduto"))->visivel = nome;
    }
    return true;
}

void TfRel_007::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // A balance below zero prints red and every other balance black. The value is read through the
    // item's own field, so both balance columns follow one rule.
    if (item.nome == QLatin1String("qrdSaldo") || item.nome == QLatin1String("qrdSaldoLote"))
        item.cor = ctx.valor(item.campo).toLongLong() < 0 ? QColor(Qt::red) : QColor(Qt::black);
}
