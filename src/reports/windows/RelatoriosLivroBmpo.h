#pragma once

#include "reports/CriteriosLivroBmpo.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QGroupBox;
class QLineEdit;
#include <exception>
#include <optional>

// What the register book's and the BMPO family's windows share: showing a failed check, the error
// box of a failed run, the hourglass and the technical responsible's search.
namespace relatoriosJanelas {

// Creates the report window, shows it modally under `titulo` and destroys it when it is closed.
template <typename Janela>
void abreRelatorio(QWidget *pai, const QString &titulo)
{
    QPointer<Janela> janela = new Janela(pai);
    janela->ExibeRelatorio(titulo);
    delete janela.data();
}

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
