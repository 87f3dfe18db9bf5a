#pragma once

#include <QString>
#include <QVariant>

class MovementNoteController;
class QComboBox;
class QLabel;
class QWidget;
class TfCad_Modelo;
class TfPesquisaPessoa;

// Pieces the exit and loss windows share.
namespace saida {

// The band with the establishment's name (the register base fills it, and closes the window when
// no establishment is registered).
QLabel *faixaEstabelecimento(QWidget *pai);
// The "Últimos" criterion named `nome` ("30 dias" chosen).
QComboBox *criaUltimos(QWidget *pai, const QString &nome);
// The units of medicines (UNIDADE_MEDIDA of type 'M'), each item holding its code.
void preencheUnidades(QComboBox *lista);
// Selects the unit `codigo` (none for 0 or null) and locks the list when the product has a unit.
void mostraUnidade(QComboBox *lista, const QVariant &codigo, bool travaQuandoDefinida);
// The chosen unit's code; 0 when none.
int unidadeEscolhida(const QComboBox *lista);
// The quantity checks of an exit: zero refused, above 99 confirmed ("Alerta"); on a refusal the
// focus goes to `campo`. True when the quantity goes on to the stock check.
bool aceitaQuantidade(int quantidade, QWidget *campo);
// A unit must be chosen: "Informe a Unidade de Medida!" and the list dropped down otherwise.
bool exigeUnidade(QComboBox *lista);
// The person search for a destination or supplier: category, title and the CNPJ captions and mask.
// The chosen NUM_PESSOA; 0 when the user chose none.
qint64 pesquisaPessoaJuridica(QWidget *pai, const QString &categoria, const QString &titulo);
// A sale whose kind, as the books judge it (MovementNoteController::savedKind), is not the kind of
// `janela`, the window showing it (a distributor's sale, to a supplier or a branch, in the sale on
// prescription window, or a sale on prescription in the distributor's): it opens in the sale window
// of its own kind, for editing when `alterar`, and `janela` goes back to its list. True when the
// sale was handed over.
bool entregaVendaAoSeuTipo(TfCad_Modelo *janela, const MovementNoteController &nota, bool alterar);

} // namespace saida
