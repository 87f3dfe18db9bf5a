#pragma once

#include "reports/Criterios.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

class Database;

namespace report {
class Relatorio;
class TabelaMemoria;
struct Banda;
struct Item;
struct Contexto;
} // namespace report

// The balances of movements, one report each and alike but for the data of `Definicao`: the
// acquisitions (`TfRel_005`), transfers (`TfRel_011`), returns (`TfRel_012`) and the exits by loss
// returned to the supplier (`TfRel_013`, printed only inside the BMPO). Their rows come from one
// query builder; their checks, periodicity line and layout are here, their windows in
// reports/windows/uRel_005.
namespace balanco {

using relatorios::FalhaCriterio;

enum class Tipo { Aquisicoes, Transferencias, Devolucoes, Perdas };

struct Definicao
{
    Tipo tipo;
    const char *janela;           // object name of the window
    QStringList codigos;          // note codes; empty: the losses
    QString colunaQuantidade;
    QString colunaPessoa;
    QString prefixoTitulo;        // run by itself
    QString prefixoTituloBmpo;    // inside the BMPO
    QString rastro;               // support-mode trace, run by itself
    QString rastroBmpo;           // inside the BMPO
};
const Definicao &definicao(Tipo tipo);

using relatorios::MsgDataFinalInvalida;
using relatorios::MsgDataFinalMenor;
using relatorios::MsgDataInicialInvalida;
using relatorios::MsgExercicioInvalido;
using relatorios::MsgExercicioMinimo;

// The periodicity line of the radio index (-1: none chosen).
QString linhaPeriodicidade(int indice);
inline const QStringList Periodicidades = {QStringLiteral("1º Trimestre"), QStringLiteral("2º Trimestre"),
                                           QStringLiteral("3º Trimestre"), QStringLiteral("4º Trimestre"),
                                           QStringLiteral("ANUAL")};

struct Criterios
{
    QDate inicio;
    QDate fim;
    int classe = 0;         // 0: every class
    QString flagLista;      // SIT_BMPO, SIT_RMNRA or SIT_RMNRB inside the BMPO; empty: every product
    bool bmpo = false;      // inside the BMPO (its own trace file)
};

struct Linha
{
    QString produto, apresentacao;
    int quantidade = 0;
    QString codDcb, desDcb, cnpj, pessoa, lote, numNf;
    bool operator==(const Linha &) const = default;
};

// The statement and its values (dates by the ledger date of each kind, as half-open whole days).
struct Consulta
{
    QString sql;
    QVariantList valores;
};
Consulta consulta(Tipo tipo, const Criterios &criterios);
// Runs it (traced in support mode) and returns the rows ordered by product and presentation.
QVector<Linha> linhas(Database &db, Tipo tipo, const Criterios &criterios);

inline const QStringList Campos = {QStringLiteral("DES_PRODUTO"), QStringLiteral("DES_APRESENTACAO"),
                                   QStringLiteral("QUANTIDADE"),  QStringLiteral("COD_DCB"),
                                   QStringLiteral("DES_DCB"),     QStringLiteral("NUM_CPF_CNPJ"),
                                   QStringLiteral("NOM_PESSOA"),  QStringLiteral("NUM_LOTE"),
                                   QStringLiteral("NUM_NF")};
void carrega(report::TabelaMemoria &tabela, const QVector<Linha> &linhas);

// Adds the balance's items to a report in the house style (bands bndCabecalho, bndInfo, bndDetalhe)
// and its signature band `bndAssinatura` (disabled and 0 high, as when run by itself).
void monta(report::Relatorio &r, Tipo tipo);
// The info band's two lines at its top (22 pixels each): "Exercício:" with `qrlExercicio` and the
// periodicity line `qrlPeriodicidade`, then "Nº da Licença de Funcionamento:" with `qrlLicenca`;
// the balances and the BMPO's complete balance print them alike.
void adicionaExercicio(report::Banda &info);
void preencheExercicio(report::Banda &info, const QString &exercicio, const QString &periodicidade,
                       const QString &licenca);
// Sets the info band's texts: exercise, periodicity line, licence; and the header's class text.
void preencheInformacoes(report::Relatorio &r, const QString &exercicio, const QString &periodicidade,
                         const QString &licenca, const QString &classe = QString());
// The signature band on (52 pixels, inside the BMPO) or off.
void defineAssinatura(report::Relatorio &r, bool ligada);
// Printing: names capitalised, the CNPJ formatted.
void antesItem(report::Item &item, QString &texto, const report::Contexto &ctx);

} // namespace balanco
