/*
 * Builds and runs the stock balance statement window, by product or, with `porLote`, by product
 * and batch. The constructor lays out the criteria and calls montaRelatorio, which defines the
 * page's bands over the in-memory table memDados. actImprimirExecute checks the period and saves
 * the criteria. It then runs balancete::calcula with the window disabled, while mostraProgresso
 * reports on the label and bar, copies the rows into memDados and hands over to the base class to
 * print. During printing AntesBanda and AntesItem adjust the detail band and rework some cells.
 */
#include "reports/windows/uRel_001.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "reports/Rel_001.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <utility>

using namespace report;
using relatorios::campo;
using relatorios::Coluna;
using relatorios::regua;
using relatorios::rotulo;

namespace {

// Qt input mask: eight required digits around fixed slashes; after the semicolon, unfilled
// positions show as spaces.
const QString MascaraData = QStringLiteral("99/99/9999; ");

} // namespace

TfRel_001::TfRel_001(QWidget *parent, bool porLote)
    : TfForm_Rel_Modelo(parent, porLote ? QStringLiteral("fRel_008") : QStringLiteral("fRel_001")), m_porLote(porLote)
{
    // Grid rows: 0 period, 1 class, 2 check box, 3 record count, 4 progress bar; FormShow relies
    // on row 1 being the class's when it moves the check box up.
    auto *grade = new QGridLayout(gbCriterio);
    auto *lblPeriodo = new QLabel(QStringLiteral("Período:"), gbCriterio);
    fldDataInicial = new QLineEdit(gbCriterio);
    fldDataInicial->setObjectName(QStringLiteral("fldDataInicial"));
    auto *lblAte = new QLabel(QStringLiteral("até "), gbCriterio);
    fldDataFinal = new QLineEdit(gbCriterio);
    fldDataFinal->setObjectName(QStringLiteral("fldDataFinal"));
    for (QLineEdit *e : {fldDataInicial, fldDataFinal}) {
        e->setInputMask(MascaraData);
        e->setFixedWidth(90);
    }
    lblTipClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    lblTipClasse->setObjectName(QStringLiteral("lblTipClasse"));
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    chkComSaldo = new QCheckBox(QStringLiteral("Imprimir somente os produtos com saldo ?"), gbCriterio);
    chkComSaldo->setObjectName(QStringLiteral("chkComSaldo"));
    lblTotalRecords = new QLabel(gbCriterio);
    lblTotalRecords->setObjectName(QStringLiteral("lblTotalRecords"));
    // Hidden until a run starts; actImprimirExecute shows it and Restaura clears and hides it
    // again.
    lblTotalRecords->hide();
    ProgressBar1 = new QProgressBar(gbCriterio);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..1 at 0 is the bar's idle state, which each run and Restaura put back.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    grade->addWidget(lblPeriodo, 0, 0);
    auto *datas = new QHBoxLayout;
    datas->addWidget(fldDataInicial);
    datas->addWidget(lblAte);
    datas->addWidget(fldDataFinal);
    datas->addStretch(1);
    grade->addLayout(datas, 0, 1);
    grade->addWidget(lblTipClasse, 1, 0);
    grade->addWidget(fldTip_classe_terapeutica, 1, 1);
    grade->addWidget(chkComSaldo, 2, 0, 1, 2);
    grade->addWidget(lblTotalRecords, 3, 0, 1, 2);
    grade->addWidget(ProgressBar1, 4, 0, 1, 2);
    setTabOrder(fldDataInicial, fldDataFinal);
    setTabOrder(fldDataFinal, fldTip_classe_terapeutica);
    setTabOrder(fldTip_classe_terapeutica, chkComSaldo);

    // The ten field names fix the column order; the rows added in actImprimirExecute must list
    // their values in this same order.
    memDados.defineCampos({QStringLiteral("seq_produto"), QStringLiteral("num_lote"), QStringLiteral("des_produto"),
                           QStringLiteral("des_apresentacao"), QStringLiteral("num_reg_min_saude"),
                           QStringLiteral("qtd_inventario"), QStringLiteral("qtd_entrada"), QStringLiteral("qtd_saida"),
                           QStringLiteral("qtd_saldo"), QStringLiteral("nom_ordem")});
    qr.dados = &memDados;
    // montaRelatorio reads m_porLote, already set in the initializer list, to pick columns and
    // widths.
    montaRelatorio();
}

void TfRel_001::Abre(QWidget *pai, bool porLote)
{
    // TfRel_008 is this same window built with porLote true; the title follows the mode.
    relatoriosJanelas::exibe(porLote ? new TfRel_008(pai) : new TfRel_001(pai), porLote ? TituloLote : Titulo);
}

// Page header: the class; a band of the period and the column titles; the detail row with rules
// between the columns.
void TfRel_001::montaRelatorio()
{
    // actImprimirExecute later writes the chosen class's name into the header's qrlClasse item.
    relatorios::adicionaLinhaClasse(qr);

    // Columns: name, presentation, [batch,] registration, then the four quantities.
    std::vector<Coluna> colunas{
        {"Descrição do Medicamento", "QRDBText1", "des_produto", m_porLote ? 300.0 : 370.0, Alinhamento::Esquerda},
        {"Apresentação", "QRDBText2", "des_apresentacao", m_porLote ? 210.0 : 250.0, Alinhamento::Esquerda}};
    // Both modes come to 746 before the quantities (370+250+126 by product, 300+210+110+126 by
    // batch), so the table is 1046 wide either way.
    if (m_porLote)
        colunas.push_back({"Lote", "qrdLote", "num_lote", 110.0, Alinhamento::Centro});
    colunas.push_back({"Registro MS", "QRDBText3", "num_reg_min_saude", 126.0, Alinhamento::Centro});
    const std::vector<Coluna> quantidades{{"Estoque", "QRDBText4", "qtd_inventario", 75, Alinhamento::Direita},
                                          {"Entradas", "QRDBText5", "qtd_entrada", 75, Alinhamento::Direita},
                                          {"Saídas", "QRDBText6", "qtd_saida", 75, Alinhamento::Direita},
                                          {"Saldo", "QRDBText7", "qtd_saldo", 75, Alinhamento::Direita}};

    // bndInfo is 58 high: the period label on top, then titles from y 22 to 58; the leading titles
    // span that whole height while the quantity titles sit under a shared heading.
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    info->altura = 58;
    info->itens.push_back(
        rotulo(QStringLiteral("qrlPeriodo"), QString(), QRectF(0, 2, 500, 16), true, Alinhamento::Esquerda, 13));
    Banda *detalhe = qr.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 17;
    double x = 0;
    // Adds one column at the running x: a framed title in bndInfo and a detail field inset 3 on
    // each side, with a vertical rule on its left edge unless it is the first; x then moves past
    // it.
    auto coluna = [&](const Coluna &c, double yTitulo, double alturaTitulo) {
        info->itens.push_back(rotulo(QString(), QString::fromUtf8(c.titulo),
                                     QRectF(x, yTitulo, c.largura, alturaTitulo), true, Alinhamento::Centro));
        info->itens.back().moldura = true;
        detalhe->itens.push_back(campo(QLatin1String(c.item), QLatin1String(c.campo),
                                       QRectF(x + 3, 1, c.largura - 6, 15), c.alinhamento, true));
        if (x > 0)
            detalhe->itens.push_back(regua(x));
        x += c.largura;
    };
    for (const Coluna &c : colunas)
        coluna(c, 22, 36);
    // The heading spans the four 75-wide quantity columns (300) from y 22 to 40; their own titles
    // follow from y 40 to 58.
    Item cabecalhoQuantidades =
        rotulo(QString(), QStringLiteral("Quantidades"), QRectF(x, 22, 300, 18), true, Alinhamento::Centro);
    cabecalhoQuantidades.moldura = true;
    info->itens.push_back(cabecalhoQuantidades);
    for (const Coluna &c : quantidades)
        coluna(c, 40, 18);
    // Closes the row's outline: a rule at the right edge x and one at the left edge, which the
    // lambda skipped for the first column.
    detalhe->itens.push_back(regua(x));
    detalhe->itens.push_back(regua(0.5));
    detalhe->larguraFundo = x;

    // The rule under the last row closes the table.
    Banda fecho;
    fecho.nome = QStringLiteral("bndFechamento");
    fecho.tipo = Banda::Tipo::Sumario;
    fecho.altura = 1;
    fecho.itens.push_back(relatorios::linha(QStringLiteral("linFechamento"), 0, 0, x));
    const auto posDetalhe = std::find_if(qr.bandas.begin(), qr.bandas.end(),
                                         [](const Banda &b) { return b.nome == QLatin1String("bndDetalhe"); });
    qr.bandas.insert(posDetalhe + 1, fecho);
}

void TfRel_001::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // preencheClasses refills the selector and chooses its first row, so the distributor's choice
    // below must come after it.
    relatoriosJanelas::padroesPeriodo(fldDataInicial, fldDataFinal);
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    if (Estabelecimento.SitDistribuidor) {
        // A distributor always runs with class 2 and cannot change it.
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        fldTip_classe_terapeutica->hide();
        lblTipClasse->hide();
        // The check box takes the label's place.
        auto *grade = static_cast<QGridLayout *>(gbCriterio->layout());
        grade->removeWidget(chkComSaldo);
        grade->addWidget(chkComSaldo, 1, 0, 1, 2);
    }
}

void TfRel_001::mostraProgresso(const QString &texto, int posicao, int total)
{
    // The label and bar follow the run; the window repaints at most every 50 ms.
    const bool novoPasso = total == 0;
    // A total of 0 marks the start of a new step; m_ritmo decides from the position, the total and
    // that flag whether this call repaints.
    if (!m_ritmo.agora(posicao, total, novoPasso))
        return;
    if (novoPasso) {
        lblTotalRecords->setText(texto);
        ProgressBar1->setRange(0, 1);
        ProgressBar1->setValue(0);
    } else {
        // Example: texto "Produtos ", posicao 120, total 500 gives "Produtos 120 / 500 registros"
        // and the bar at 120 of 500.
        lblTotalRecords->setText(texto + QString::number(posicao) + QStringLiteral(" / ") + QString::number(total)
                                 + QStringLiteral(" registros"));
        ProgressBar1->setRange(0, total);
        ProgressBar1->setValue(posicao);
    }
    // calcula runs on this thread, so events are pumped here for the repaint; user input is
    // excluded so clicks and keys do not reach the window mid-run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfRel_001::actImprimirExecute()
{
    // The bar is reset even when the check below fails.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    const auto periodo = relatoriosJanelas::aceitaPeriodo(
        this, relatorios::verificaPeriodo(fldDataInicial->text(), fldDataFinal->text()), fldDataInicial, fldDataFinal);
    // aceitaPeriodo has already shown and focused the failure.
    if (!periodo)
        return;
    // Reads the edits after aceitaPeriodo wrote them back as dd/mm/yyyy, so the label shows that
    // form.
    qr.banda(QStringLiteral("bndInfo"))->item(QStringLiteral("qrlPeriodo"))->texto =
        QStringLiteral("Período: ") + fldDataInicial->text() + QStringLiteral(" a ") + fldDataFinal->text();
    // Criteria are saved before the run, so they stay saved even if it fails or is cancelled.
    GravaCriterios();

    // Restaura undoes the disabling and the hourglass on every way out of this method.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Whatever happens, the window comes back as it was before the run.
    struct Restaura
    {
        TfRel_001 *j;
        bool cursor = true, janela = true;
        void normal()
        {
            // std::exchange lets each restore happen once, however many of normal, fim and the
            // destructor run.
            if (std::exchange(cursor, false))
                QApplication::restoreOverrideCursor();
        }
        void fim()
        {
            normal();
            if (!std::exchange(janela, false))
                return;
            j->setEnabled(true);
            j->ProgressBar1->setRange(0, 1);
            j->ProgressBar1->setValue(0);
            j->lblTotalRecords->clear();
            j->lblTotalRecords->hide();
        }
        // Covers the returns after Abort or an error and any exception leaving the method.
        ~Restaura() { fim(); }
    } restaura{this};

    std::vector<balancete::Linha> linhas;
    try {
        qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlClasse"))->texto =
            fldTip_classe_terapeutica->currentText();
        lblTotalRecords->show();
        memDados.limpa();
        balancete::Criterios c;
        c.inicio = periodo->inicio;
        c.fim = periodo->fim;
        c.classe = fldTip_classe_terapeutica->currentData().toInt();
        c.comSaldo = chkComSaldo->isChecked();
        c.porLote = m_porLote;
        c.inventario = Estabelecimento.DatInventario.date();
        Database *db = Database::current();
        // Caught below and shown as a run error.
        if (!db)
            throw Error(QStringLiteral("Sem conexão com o banco de dados."));
        linhas = balancete::calcula(*db, c, [this](const QString &t, int p, int n) { mostraProgresso(t, p, n); });
    } catch (const Abort &) {
        return;
    } catch (const std::exception &e) {
        // The hourglass goes before the error box so the box is not shown under it; the window
        // stays disabled until the destructor re-enables it on return.
        restaura.normal();
        relatoriosJanelas::mostraErroExecucao(e);
        return;
    }
    // Values in the order given to defineCampos in the constructor.
    for (const balancete::Linha &l : linhas)
        memDados.adiciona({l.seq_produto, l.num_lote, l.des_produto, l.des_apresentacao, l.num_reg_min_saude,
                           l.qtd_inventario, l.qtd_entrada, l.qtd_saida, l.qtd_saldo, l.nom_ordem});
    // The window is back to normal before the base prints, and the destructor then does nothing.
    restaura.fim();
    TfForm_Rel_Modelo::actImprimirExecute();
}

bool TfRel_001::AntesBanda(Banda &banda, const Contexto &ctx)
{
    // When the base declines the band, no adjustment runs and false is passed on.
    if (!TfForm_Rel_Modelo::AntesBanda(banda, ctx))
        return false;
    if (banda.nome == QLatin1String("bndDetalhe"))
        AjustaAlturaBanda(banda, ctx);
    return true;
}

void TfRel_001::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // By product, description and presentation go through PrimeiraMaiuscula; by batch they print
    // as stored, and only the opening stock column is reworked.
    if (!m_porLote && (item.nome == QLatin1String("QRDBText1") || item.nome == QLatin1String("QRDBText2")))
        capitalizar(texto);
    else if (m_porLote && item.nome == QLatin1String("QRDBText4"))
        QRDBText4Print(texto);
}

void TfRel_001::capitalizar(QString &texto) const { texto = PrimeiraMaiuscula(texto); }

// A negative opening stock prints as "0" in the statement by batch; its saldo keeps the value.
void TfRel_001::QRDBText4Print(QString &texto) const
{
    // Any minus sign counts: "-3" prints "0", as does any other text holding a hyphen.
    if (texto.contains(u'-'))
        texto = QStringLiteral("0");
}
