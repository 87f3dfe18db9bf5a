/*
 * Builds the inventory report window: the constructor lays out a single class selector, builds the
 * report through relInventario, writes the header's state text once and points the report at the
 * window's memory data. Printing loads the rows of the chosen class into that data, copies the
 * class name into the header and then hands over to the base window's print step.
 */
#include "reports/windows/uRel_003.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "reports/Rel_003.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

using namespace report;

TfRel_003::TfRel_003(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_003"))
{
    auto *grade = new QGridLayout(gbCriterio);
    lblTipClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    lblTipClasse->setObjectName(QStringLiteral("lblTipClasse"));
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    grade->addWidget(lblTipClasse, 0, 0);
    grade->addWidget(fldTip_classe_terapeutica, 0, 1);
    grade->setColumnStretch(1, 1);

    // The layout must exist before the header item below is looked up and written.
    relInventario::monta(qr);
    relatorios::adicionaLinhaClasse(qr);
    // The state is the one of the moment the window opens.
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlSituacao"))->texto =
        relInventario::situacao(Estabelecimento.DatInventario) + QStringLiteral("  ");
    qr.dados = &memDados;
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
}

// Its criteria are never saved, so every opening starts from every class.
void TfRel_003::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // An index below zero means the combo has no current entry; falling back to the first one
    // keeps the criterion defined before printing.
    if (fldTip_classe_terapeutica->currentIndex() < 0)
        fldTip_classe_terapeutica->setCurrentIndex(0);
}

void TfRel_003::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_003(pai), relInventario::Titulo); }

QString TfRel_003::situacao() const
{
    // Trimming drops the two spaces appended in the constructor.
    return qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlSituacao"))->texto.trimmed();
}

void TfRel_003::actImprimirExecute()
{
    Database *db = Database::current();
    if (!db)
        throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
    // currentData() of an entry without integer data converts to 0, and qMax turns any negative
    // key into 0, so the query always gets 0 or a positive class key.
    relInventario::carrega(memDados,
                           relInventario::consulta(*db, qMax(0, fldTip_classe_terapeutica->currentData().toInt())));
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlClasse"))->texto =
        fldTip_classe_terapeutica->currentText();
    // Rows and header text are set first, so the base print step works on the current class.
    TfForm_Rel_Modelo::actImprimirExecute();
}

// Name and presentation print capitalised.
void TfRel_003::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    if (item.campo == QLatin1String("DES_PRODUTO") || item.campo == QLatin1String("DES_APRESENTACAO"))
        texto = PrimeiraMaiuscula(texto);
}
