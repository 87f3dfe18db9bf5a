/*
 * Lays out and runs the loss report's criteria window. The constructor places the exercise, the
 * period, the therapeutic class and the licence in a grid inside gbCriterio, and sets `qr` to read
 * its rows from `memDados`. FormShow fills the class list again and resets the criteria each time
 * the window appears. actImprimirExecute works in a fixed order: it checks the criteria, writes
 * the header texts, saves the criteria, queries the database into `memDados`, and then hands
 * printing to the base class.
 */
#include "reports/windows/uRel_009.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/CursorEspera.h"
#include "reports/Rel_009.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace report;

TfRel_009::TfRel_009(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_009"))
{
    auto *grade = new QGridLayout(gbCriterio);
    // Puts each text field in two cells of one grid row: the caption at `coluna` and the field at
    // `coluna + 1`. For example, the final date at column 2 puts its field in column 3.
    const auto edit = [&](const char *nome, const QString &rotulo, int linha, int coluna) {
        auto *e = new QLineEdit(gbCriterio);
        e->setObjectName(QLatin1String(nome));
        grade->addWidget(new QLabel(rotulo, gbCriterio), linha, coluna);
        grade->addWidget(e, linha, coluna + 1);
        return e;
    };
    Criterios.exercicio = edit("fldExercicio", QStringLiteral("Exercício:"), 0, 0);
    // The mask takes exactly four digits, and the field starts with the text of the current year.
    Criterios.exercicio->setInputMask(QStringLiteral("9999"));
    Criterios.exercicio->setText(AnoTexto(Clock::now()));
    Criterios.dataInicial = edit("fldDataInicial", QStringLiteral("Período:"), 1, 0);
    Criterios.dataFinal = edit("fldDataFinal", QStringLiteral("Até "), 1, 2);
    // The space after the semicolon is the mask's blank character, so an untouched date field
    // shows spaces between its slashes, not underscores.
    for (QLineEdit *e : {Criterios.dataInicial, Criterios.dataFinal})
        e->setInputMask(QStringLiteral("99/99/9999; "));
    lblTipClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    lblTipClasse->setObjectName(QStringLiteral("lblTipClasse"));
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    grade->addWidget(lblTipClasse, 2, 0);
    // The combo spans columns 1 to 3, so it lines up under the two date fields of the row above.
    grade->addWidget(fldTip_classe_terapeutica, 2, 1, 1, 3);
    grade->addWidget(new QLabel(QStringLiteral("Nº da Licença de Funcionamento:"), gbCriterio), 3, 0, 1, 2);
    Criterios.licenca = new QLineEdit(gbCriterio);
    Criterios.licenca->setObjectName(QStringLiteral("fldLicenca"));
    grade->addWidget(Criterios.licenca, 3, 2, 1, 2);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(3, 1);

    // The report layout is built once, here, and the class line is added to it. Each run refills
    // `memDados` rather than rebuilding the layout.
    relPerdas::monta(qr);
    relatorios::adicionaLinhaClasse(qr);
    qr.dados = &memDados;
}

void TfRel_009::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_009(pai), relPerdas::Titulo); }

void TfRel_009::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // Called again on every show, after the base FormShow, as well as once in the constructor.
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    Criterios.padroes();
    // A distributor lists its controlled medicines; the licence's row moves up into the class's place
    // (a hidden row of the grid takes no room).
    if (Estabelecimento.SitDistribuidor) {
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        fldTip_classe_terapeutica->hide();
        lblTipClasse->hide();
    }
    // Only the width is set, to 675; the height stays as it already is.
    resize(675, height());
}

void TfRel_009::actImprimirExecute()
{
    // A rejected criteria set stops here, before any header text is written, the criteria are
    // saved or the database is queried.
    if (!Criterios.verifica(this))
        return;
    relPerdas::preencheInformacoes(qr, Criterios.exercicio->text(), Criterios.licenca->text());
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto =
        relPerdas::nomeRelatorio(Criterios.dataInicial->text(), Criterios.dataFinal->text());
    GravaCriterios();
    {
        // The block limits the cursor object's lifetime to the query, so it ends before the base
        // class starts printing.
        CursorEspera cursor;
        Database *db = Database::current();
        // With no current connection, a DbError is thrown out of this method, and nothing is
        // loaded or printed.
        if (!db)
            throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
        relPerdas::Criterios c;
        c.inicio = Criterios.inicio();
        c.fim = Criterios.fim();
        // A combo entry whose data is not a number reads as 0, and qMax turns a negative value
        // such as -1 into 0.
        c.classe = qMax(0, fldTip_classe_terapeutica->currentData().toInt());
        relPerdas::carrega(memDados, relPerdas::consulta(*db, c));
        // Written after the query, from the combo's visible text, so the printed class is the one
        // that filtered the rows.
        qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlClasse"))->texto =
            fldTip_classe_terapeutica->currentText();
    }
    TfForm_Rel_Modelo::actImprimirExecute();
}
