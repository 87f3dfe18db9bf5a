#pragma once

#include "reports/Criterios.h"

#include <QDate>
#include <QWidget>
#include <exception>
#include <optional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class TfForm_Rel_Modelo;

// What the report windows share: opening them, the class selector, showing a failed check, the error
// box of a failed run, the technical responsible's search and the period's defaults.
namespace relatoriosJanelas {

// Shows a report window modally under its title and frees it once it is closed.
void exibe(TfForm_Rel_Modelo *janela, const QString &titulo);

// The therapeutic-class selector of the criteria: the data module's classes (0 "Todas",
// 1 "Antimicrobiano", 2 "Medicamento Controlado"), the key as item data, the first row chosen.
void preencheClasses(QComboBox *combo);
// Chooses the class `codigo` in the selector.
void escolheClasse(QComboBox *combo, int codigo);

// Shows the failure (MostraErro or Informa "Informação") and focuses its control of `janela`.
void mostraFalha(QWidget *janela, const relatorios::FalhaCriterio &falha);

// The box of a run that failed: the error's class, " Ocorreu um erro. Mensagem : " and its message.
void mostraErroExecucao(const std::exception &erro);
QString textoErroExecucao(const std::exception &erro);

// The person search on the technical responsibles ("Consulta Responsável Técnico"): the one chosen,
// read with the state of its document, or none.
std::optional<relatorios::ResponsavelTecnico> pesquisaResponsavelTecnico(QWidget *pai);

// Showing a report with a period: an end date without digits becomes tomorrow, a start date without
// digits the inventory date; dates kept from an earlier run stay.
void padroesPeriodo(QLineEdit *dataInicial, QLineEdit *dataFinal);

// The period typed in two masked date edits, once the window's criteria were checked (`falha`, the
// first failure or none): a failure is shown and focused and gives none; else the dates, written
// back into the edits as dd/mm/yyyy (a two-digit year in full).
struct Periodo
{
    QDate inicio;
    QDate fim;
};
std::optional<Periodo> aceitaPeriodo(QWidget *janela, const std::optional<relatorios::FalhaCriterio> &falha,
                                     QLineEdit *dataInicial, QLineEdit *dataFinal);

// The position of the checked one among a group box's own radio buttons; -1 when none is.
int indiceMarcado(const QGroupBox *grupo);

// The criteria the balances and the BMPO share: period, exercise (the current year when created),
// periodicity (a radio group of three columns, placed by the caller) and licence, laid on `grade`
// from row `linha` on.
struct ControlesBalanco
{
    QLineEdit *dataInicial = nullptr;
    QLineEdit *dataFinal = nullptr;
    QLineEdit *exercicio = nullptr;
    QGroupBox *periodicidade = nullptr;
    QLineEdit *licenca = nullptr;

    // Showing: an empty end date becomes tomorrow, an empty start date the inventory date, an empty
    // exercise the current year.
    void padroes() const;
    // The checks of Visualizar (exercise put back to the current year when below 2007): true when
    // they pass, the failure shown and focused otherwise. Then the dates are written back as
    // dd/mm/yyyy.
    bool verifica(QWidget *janela, bool algumaParte = true, bool composto = false) const;
    QDate inicio() const;
    QDate fim() const;
    int indicePeriodicidade() const;
    void definePeriodicidade(int indice) const;
};
ControlesBalanco criaControlesBalanco(QGroupBox *criterios, QGridLayout *grade, int &linha);

} // namespace relatoriosJanelas
