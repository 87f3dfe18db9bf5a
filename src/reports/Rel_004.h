#pragma once

#include "reports/Rel_005.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class Database;

namespace report {
class Relatorio;
class TabelaMemoria;
struct Item;
struct Contexto;
} // namespace report

// The BMPO ("BALANÇO DE MEDICAMENTOS PSICOATIVOS E OUTROS SUJEITOS A CONTROLE ESPECIAL - BMPO"): one
// document of up to five parts, each from a new page: the cover, the complete balance per medicine,
// and the balances of acquisitions, transfers and losses (reports/Rel_005.h). Here are its checks,
// the complete balance and the cover; the window is reports/windows/uRel_004.
namespace bmpo {

using relatorios::FalhaCriterio;

inline const QString MsgNenhumSelecionado = QStringLiteral("Nenhum Relatório Selecionado para Impressão!!");
inline const QString TituloBalanco = QStringLiteral("BALANÇO COMPLETO DE MEDICAMENTOS - PERÍODO ");
inline const QString TituloCapa =
    QStringLiteral("BALANÇO DE MEDICAMENTOS PSICOATIVOS E OUTROS SUJEITOS A CONTROLE ESPECIAL - BMPO");
inline const QString RastroBalanco = QStringLiteral("rel004.sql");

// The list kind the caller sets: 1 RMNRA, 2 RMNRB, 3 BMPO; the product flag of the part reports.
QString flagDoTipoLista(int tipoLista);

// The checks of the family (dates, exercise, order of the dates), then at least one part chosen.
std::optional<FalhaCriterio> verificaCriterios(const QString &dataInicial, const QString &dataFinal,
                                               const QString &exercicio, bool algumaParte);

// One medicine of the complete balance.
struct Linha
{
    int seqProduto = 0;
    QString codDcb, desDcb, produto, apresentacao, numMs;
    int inventario = 0;
    int entrada = 0;
    int saida = 0;
    int perda = 0;
    int saldo = 0;
    bool operator==(const Linha &) const = default;
};

// The complete balance of the BMPO medicines up to the end date, aggregated in SQL: the inventory
// and the movements before the start date make the opening stock (set to 0 when below 1, the balance
// then being entries - exits - losses), those of the period the three columns. Movements are dated by
// their kind's ledger date; medicines with nothing at all are left out. Ordered by name and
// presentation.
QVector<Linha> balancoCompleto(Database &db, const QDate &inicio, const QDate &fim);

inline const QStringList Campos = {QStringLiteral("seq_produto"),    QStringLiteral("cod_dcb"),
                                   QStringLiteral("des_dcb"),        QStringLiteral("des_produto"),
                                   QStringLiteral("des_apresentacao"), QStringLiteral("num_reg_min_saude"),
                                   QStringLiteral("qtd_inventario"), QStringLiteral("qtd_entrada"),
                                   QStringLiteral("qtd_saida"),      QStringLiteral("qtd_perda"),
                                   QStringLiteral("qtd_saldo")};
void carrega(report::TabelaMemoria &tabela, const QVector<Linha> &linhas);

// The complete balance's items on a report in the house style (landscape).
void monta(report::Relatorio &r);
// Printing: names capitalised; a stock below zero prints "0".
void antesItem(report::Item &item, QString &texto, const report::Contexto &ctx);

// ---- The cover ---------------------------------------------------------------------------------

struct Capa
{
    QString razaoSocial, endereco, cnpj, telefone, fax;
    QString licenca, exercicio, periodo, trimestral, anual;
    QString rtNome, rtCrf, rtRegiao, rtData;
};
// The establishment block from the establishment record.
QString enderecoCapa(const QString &endereco, const QString &municipio, const QString &uf);
// "Trimestral:( X )" / "Anual:( X )" by the periodicity index (-1 none).
QString marcaTrimestral(int indice);
QString marcaAnual(int indice);

// The one-page landscape cover.
void montaCapa(report::Relatorio &r);
void preencheCapa(report::Relatorio &r, const Capa &capa);

} // namespace bmpo
