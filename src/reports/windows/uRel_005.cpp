/*
 * Implements the balance windows: one class whose kind picks the window name, the report layout
 * and the row query, with subclasses only choosing the kind and their opening title. Standalone,
 * the window reads period, class and periodicity from its criteria and loads the kind's rows for
 * the chosen class. As a BMPO part it is never shown; PreparaParteBmpo copies the caller's
 * identification lines, sets the title and information, switches the signature on and loads rows
 * filtered by the list flag.
 */
#include "reports/windows/uRel_005.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/CursorEspera.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace report;

TfRel_Balanco::TfRel_Balanco(balanco::Tipo tipo, QWidget *parent)
    : TfForm_Rel_Modelo(parent, QLatin1String(balanco::definicao(tipo).janela)), Tipo(tipo)
{
    auto *grade = new QGridLayout(gbCriterio);
    int linha = 0;
    Criterios = relatoriosJanelas::criaControlesBalanco(gbCriterio, grade, linha);
    lblClasse = new QLabel(QStringLiteral("Classe Terapêutica:"), gbCriterio);
    fldTip_classe_terapeutica = new QComboBox(gbCriterio);
    fldTip_classe_terapeutica->setObjectName(QStringLiteral("fldTip_classe_terapeutica"));
    relatoriosJanelas::preencheClasses(fldTip_classe_terapeutica);
    grade->addWidget(lblClasse, linha, 0);
    grade->addWidget(fldTip_classe_terapeutica, linha, 1, 1, 3);
    // The class selector sits above the periodicity group, which moves up when it is hidden.
    grade->addWidget(Criterios.periodicidade, linha + 1, 0, 1, 4);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(3, 1);

    balanco::monta(qr, tipo);
    memDados.defineCampos(balanco::Campos);
    qr.dados = &memDados;
}

void TfRel_005::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_005(pai), QStringLiteral("Balanço das Aquisições de Medicamentos")); }
void TfRel_011::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_011(pai), QStringLiteral("Relatório de Transferências")); }
void TfRel_012::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_012(pai), QStringLiteral("Devolução de Medicamentos")); }

void TfRel_Balanco::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // An index below zero means no current entry; the first entry is taken instead.
    if (fldTip_classe_terapeutica->currentIndex() < 0)
        fldTip_classe_terapeutica->setCurrentIndex(0);
    // Criteria are reset to their defaults on every show.
    Criterios.padroes();
    resize(675, height());
}

void TfRel_012::FormShow()
{
    TfRel_Balanco::FormShow();
    // This runs after the base show, so for a distributor class 2 replaces the first-entry
    // fallback.
    if (Estabelecimento.SitDistribuidor) {
        relatoriosJanelas::escolheClasse(fldTip_classe_terapeutica, 2);
        fldTip_classe_terapeutica->setVisible(false);
        lblClasse->setVisible(false);
    }
}

void TfRel_Balanco::actImprimirExecute()
{
    // A failed check returns before anything is changed.
    if (!Criterios.verifica(this))
        return;
    const balanco::Definicao &d = balanco::definicao(Tipo);
    const QString inicio = Criterios.dataInicial->text(), fim = Criterios.dataFinal->text();
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto =
        d.prefixoTitulo + inicio + QStringLiteral(" a ") + fim;
    // Saving comes after the title and before the load, so a failing query still leaves the
    // criteria saved.
    GravaCriterios();
    balanco::preencheInformacoes(qr, Criterios.exercicio->text(),
                                 balanco::linhaPeriodicidade(Criterios.indicePeriodicidade()),
                                 Criterios.licenca->text(), fldTip_classe_terapeutica->currentText());
    {
        CursorEspera cursor;
        Database *db = Database::current();
        if (!db)
            throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
        balanco::Criterios c;
        c.inicio = Criterios.inicio();
        c.fim = Criterios.fim();
        // As elsewhere, a missing or negative class key becomes 0.
        c.classe = qMax(0, fldTip_classe_terapeutica->currentData().toInt());
        balanco::carrega(memDados, balanco::linhas(*db, Tipo, c));
    }
    // The base print step runs after the wait cursor's block has ended.
    TfForm_Rel_Modelo::actImprimirExecute();
}

void TfRel_Balanco::PreparaParteBmpo(const QDate &inicio, const QDate &fim, const QString &flagLista,
                                     const QString &titulo, const QString &exercicio, const QString &periodicidade,
                                     const QString &licenca, const Banda &cabecalho)
{
    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    // Only these four identification lines are copied; a name absent from the given header leaves
    // this report's own text as it was.
    for (const char *nome : {"qrlNomeSistema", "qrlNomeEmpresa", "qrlNomeFantasia", "qrlCnpj"})
        if (const Item *origem = cabecalho.item(QLatin1String(nome)))
            cab->item(QLatin1String(nome))->texto = origem->texto;
    cab->item(QStringLiteral("qrlNomeRelatorio"))->texto = titulo;
    // The composite document is named after its first part, so each part carries a full title too.
    qr.titulo = QStringLiteral("QUIVAREL-") + titulo;
    balanco::preencheInformacoes(qr, exercicio, periodicidade, licenca);
    balanco::defineAssinatura(qr, true);
    Database *db = Database::current();
    if (!db)
        throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
    balanco::Criterios c;
    c.inicio = inicio;
    c.fim = fim;
    c.flagLista = flagLista;
    c.bmpo = true;
    // The class is left at its default, unlike the standalone print, and the BMPO switch is set.
    balanco::carrega(memDados, balanco::linhas(*db, Tipo, c));
}

void TfRel_Balanco::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    balanco::antesItem(item, texto, ctx);
}
