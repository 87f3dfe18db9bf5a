/*
 * Lays out and runs the expiry report window. The constructor places a checkbox for expired items
 * only, a days field with the resulting limit date beside it, the class combo, and a progress
 * label and bar that stay hidden. It also connects the checkbox and the days field so that either
 * one recomputes that date. actImprimirExecute turns the days into query criteria counted from
 * today and disables the window. It then loads the rows into `memDados` while reporting progress
 * through mostraProgresso, and prints through the base class. A scoped guard re-enables the window
 * and resets the progress widgets however the run ends. During printing, AntesBanda sizes the
 * detail band and AntesItem colours the expiry date.
 */
#include "reports/windows/uRel_010.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/CursorEspera.h"
#include "reports/Rel_010.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <optional>

using namespace report;

TfRel_010::TfRel_010(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_010"))
{
    auto *grade = new QGridLayout(gbCriterio);
    chkImprimirSomenteVencidos =
        new QCheckBox(QStringLiteral("Imprimir somente os medicamentos vencidos ?"), gbCriterio);
    chkImprimirSomenteVencidos->setObjectName(QStringLiteral("chkImprimirSomenteVencidos"));
    grade->addWidget(chkImprimirSomenteVencidos, 0, 0, 1, 2);

    auto *dias = new QHBoxLayout;
    dias->addWidget(new QLabel(QStringLiteral("ou medicamentos que vencerão nos próximos: "), gbCriterio));
    fldNUM_DIAS = new QLineEdit(gbCriterio);
    fldNUM_DIAS->setObjectName(QStringLiteral("fldNUM_DIAS"));
    // A sign or a digit, then up to three digits.
    fldNUM_DIAS->setInputMask(QStringLiteral("#000;_"));
    // DiasPadrao is the starting text; FormShow later computes the label from whatever the field
    // holds.
    fldNUM_DIAS->setText(relValidade::DiasPadrao);
    fldNUM_DIAS->setFixedWidth(50);
    fldNUM_DIAS->setToolTip(
        QStringLiteral("Informe valores positivos ou negativos para calcular a data de vencimento"));
    dias->addWidget(fldNUM_DIAS);
    dias->addWidget(new QLabel(QStringLiteral("dia(s)"), gbCriterio));
    dias->addWidget(new QLabel(QStringLiteral(", em "), gbCriterio));
    // Shows today's date only until FormShow calls MostraDataVencimento.
    lblDAT_VALIDADE = new QLabel(Clock::today().toString(QStringLiteral("dd/MM/yyyy")), gbCriterio);
    lblDAT_VALIDADE->setObjectName(QStringLiteral("lblDAT_VALIDADE"));
    dias->addWidget(lblDAT_VALIDADE);
    dias->addStretch(1);
    grade->addLayout(dias, 1, 0, 1, 2);

    lblTipClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    lblTipClasse->setObjectName(QStringLiteral("lblTipClasse"));
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    grade->addWidget(lblTipClasse, 2, 0);
    grade->addWidget(fldTip_classe_terapeutica, 2, 1);
    lblTotalRecords = new QLabel(gbCriterio);
    lblTotalRecords->setObjectName(QStringLiteral("lblTotalRecords"));
    // Hidden until a run. A range of 0..1 at value 0 draws an empty bar, and the guard in
    // actImprimirExecute puts back this same state when a run ends.
    lblTotalRecords->hide();
    ProgressBar1 = new QProgressBar(gbCriterio);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    grade->addWidget(lblTotalRecords, 3, 0, 1, 2);
    grade->addWidget(ProgressBar1, 4, 0, 1, 2);
    grade->setColumnStretch(1, 1);

    // clicked is emitted only by user interaction, not by setChecked from code, so setting the box
    // programmatically does not run the handler.
    connect(chkImprimirSomenteVencidos, &QCheckBox::clicked, this, [this] { chkImprimirSomenteVencidosClick(); });
    // textEdited, unlike textChanged, is not emitted by setText. So MostraDataVencimento can write
    // the field back without calling itself again.
    connect(fldNUM_DIAS, &QLineEdit::textEdited, this, [this] { MostraDataVencimento(); });

    relValidade::monta(qr);
    relatorios::adicionaLinhaClasse(qr);
    qr.dados = &memDados;
}

void TfRel_010::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_010(pai), relValidade::Titulo); }

void TfRel_010::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    if (Estabelecimento.SitDistribuidor) {
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        fldTip_classe_terapeutica->hide();
        lblTipClasse->hide();
    }
    // Computes the label from the days text the field holds when the window is shown.
    MostraDataVencimento();
}

void TfRel_010::MostraDataVencimento()
{
    // The helper returns the label text and, optionally, a replacement text for the field. The
    // field is rewritten only when a replacement is given.
    const relValidade::DataVencimento d = relValidade::mostraDataVencimento(fldNUM_DIAS->text(), Clock::today());
    lblDAT_VALIDADE->setText(d.rotulo);
    if (d.campo)
        fldNUM_DIAS->setText(*d.campo);
}

void TfRel_010::chkImprimirSomenteVencidosClick()
{
    const bool vencidos = chkImprimirSomenteVencidos->isChecked();
    // Ticking the box locks the days field to DiasSomenteVencidos. Unticking it unlocks the field
    // and puts back DiasPadrao, so a number typed earlier is lost.
    fldNUM_DIAS->setEnabled(!vencidos);
    fldNUM_DIAS->setText(vencidos ? relValidade::DiasSomenteVencidos : relValidade::DiasPadrao);
    MostraDataVencimento();
}

void TfRel_010::mostraProgresso(const QString &texto, int posicao, int total)
{
    // When m_ritmo.agora returns false, the whole update is skipped, and the label and bar keep
    // their last values.
    if (!m_ritmo.agora(posicao, total))
        return;
    lblTotalRecords->setText(texto);
    ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(posicao);
    // Processing events lets the bar repaint during the query. User input is excluded, so no click
    // is handled while the run is in progress.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfRel_010::actImprimirExecute()
{
    // Cleared first, so returning early because of a bad days field leaves no rows from a previous
    // run.
    memDados.limpa();
    const std::optional<int> n = relValidade::dias(fldNUM_DIAS->text());
    // A days text that yields no number stops the run before any criterion is saved, and focus
    // goes back to the field.
    if (!n) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), relValidade::MsgCampoDias);
        fldNUM_DIAS->setFocus();
        return;
    }
    relValidade::Criterios c;
    c.hoje = Clock::today();
    // The limit is today plus the days, which may be negative. For example, day 10 with -5 gives
    // day 5.
    c.limite = c.hoje.addDays(*n);
    c.somenteVencidos = chkImprimirSomenteVencidos->isChecked();
    // Non-numeric combo data reads as 0, and negative data is raised to 0.
    c.classe = qMax(0, fldTip_classe_terapeutica->currentData().toInt());
    GravaCriterios();

    // The window is disabled before the guard is built. The guard's destructor then re-enables it
    // on every exit path: normal end, early return or exception.
    setEnabled(false);
    // Whatever happens, the window comes back enabled with the normal cursor.
    struct Restaura
    {
        TfRel_010 *j;
        ~Restaura()
        {
            j->setEnabled(true);
            j->lblTotalRecords->hide();
            j->ProgressBar1->setRange(0, 1);
            j->ProgressBar1->setValue(0);
        }
    } restaura{this};
    // Declared after the guard, so it is destroyed first, before the window is re-enabled.
    CursorEspera cursor;
    try {
        lblTotalRecords->setText(relValidade::MsgLendo);
        lblTotalRecords->show();
        // The report name depends on both the expired-only choice and the limit date.
        qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto =
            relValidade::nomeRelatorio(c.somenteVencidos, c.limite);
        qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlClasse"))->texto =
            fldTip_classe_terapeutica->currentText();
        Database *db = Database::current();
        if (!db)
            throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
        // The query reports a text and a position out of a total; each report goes through
        // mostraProgresso, which may skip it.
        relValidade::carrega(memDados, relValidade::consulta(*db, c, [this](const QString &t, int p, int total) {
                                 mostraProgresso(t, p, total);
                             }));
        lblTotalRecords->hide();
        ProgressBar1->setValue(0);
        // An empty result only shows a message; the guard still re-enables the window and resets
        // the bar.
        if (memDados.linhas() == 0) {
            // The cursor is set back to normal before the modal message box opens.
            cursor.normal();
            Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), relValidade::MsgNenhum);
            return;
        }
        // Enabled before the base print so the window accepts input during it; the guard later
        // sets it enabled again.
        setEnabled(true);
        TfForm_Rel_Modelo::actImprimirExecute();
    } catch (const std::exception &e) {
        cursor.normal();
        relatoriosJanelas::mostraErroExecucao(e);
    }
    // Rows are dropped after every completed or failed run, so they exist only for the duration of
    // one print.
    memDados.limpa();
}

bool TfRel_010::AntesBanda(Banda &banda, const Contexto &ctx)
{
    if (!TfForm_Rel_Modelo::AntesBanda(banda, ctx))
        return false;
    // Only the detail band has its height adjusted; every other band keeps its height.
    if (banda.nome == QLatin1String("bndDetalhe"))
        AjustaAlturaBanda(banda, ctx);
    return true;
}

void TfRel_010::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // The colour compares the row's expiry date with today's date at print time, so the same rows
    // print in other colours on another day.
    if (item.campo == QLatin1String("dat_validade"))
        item.cor = relValidade::corValidade(ctx.valor(QStringLiteral("dat_validade")).toDate(), Clock::today());
}
