#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"
#include "reports/Rel_005.h"
#include "reports/windows/JanelasRelatorio.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The balances of movements (reports/Rel_005.h): one window class driven by the kind. The BMPO
// (uRel_004) keeps hidden ones as its parts and fills them through `PreparaParteBmpo`.
class TfRel_Balanco : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    TfRel_Balanco(balanco::Tipo tipo, QWidget *parent = nullptr);

    void actImprimirExecute() override;

    // As a part of the BMPO: the rows of the list's products in the period, every class, the given
    // header, title, exercise, periodicity line and licence, and the signature band on.
    void PreparaParteBmpo(const QDate &inicio, const QDate &fim, const QString &flagLista, const QString &titulo,
                          const QString &exercicio, const QString &periodicidade, const QString &licenca,
                          const report::Banda &cabecalho);

    const balanco::Tipo Tipo;
    relatoriosJanelas::ControlesBalanco Criterios;   // fldDataInicial, fldDataFinal, fldExercicio, ...
    QLabel *lblClasse;
    QComboBox *fldTip_classe_terapeutica;

protected:
    void FormShow() override;
    void AntesItem(report::Item &item, QString &texto, const report::Contexto &ctx) override;
};

// Acquisitions ("Compras").
class TfRel_005 : public TfRel_Balanco
{
    Q_OBJECT
public:
    explicit TfRel_005(QWidget *parent = nullptr) : TfRel_Balanco(balanco::Tipo::Aquisicoes, parent) {}
    static void Abre(QWidget *pai);
};

// Transfers ("Transferências").
class TfRel_011 : public TfRel_Balanco
{
    Q_OBJECT
public:
    explicit TfRel_011(QWidget *parent = nullptr) : TfRel_Balanco(balanco::Tipo::Transferencias, parent) {}
    static void Abre(QWidget *pai);
};

// Returns ("Devolução"): a distributor gets class 2 without the class selector.
class TfRel_012 : public TfRel_Balanco
{
    Q_OBJECT
public:
    explicit TfRel_012(QWidget *parent = nullptr) : TfRel_Balanco(balanco::Tipo::Devolucoes, parent) {}
    static void Abre(QWidget *pai);

protected:
    void FormShow() override;
};

// Exits by loss returned to the supplier: only a part of the BMPO.
class TfRel_013 : public TfRel_Balanco
{
    Q_OBJECT
public:
    explicit TfRel_013(QWidget *parent = nullptr) : TfRel_Balanco(balanco::Tipo::Perdas, parent) {}
};
