#pragma once

#include <QDate>
#include <QString>
#include <vector>

class Database;

namespace report {
class Relatorio;
class TabelaMemoria;
} // namespace report

// The loss report ("Relatório de Perdas"), without a window: the losses of a period with their
// common name (DCB) and the layout they print in. Its criteria are checked as the balances' are
// (relatorios::verificaPeriodo with the exercise).
namespace relPerdas {

inline const QString Titulo = QStringLiteral("Relatório de Perdas");
inline const QString PrefixoNome = QStringLiteral("RELATÓRIO DE PERDAS - PERÍODO ");

// The page header's report name for the period as typed.
QString nomeRelatorio(const QString &inicio, const QString &fim);

struct Criterios
{
    QDate inicio;
    QDate fim;      // both days included
    int classe = 0; // 0: every class
};

struct Linha
{
    QString des_produto;
    QString des_apresentacao;
    QString num_lote_produto;
    qint64 qtd_produto_perda = 0;
    QDate dat_perda_produto;
    QString des_tipo_perda_produto;
    QString des_dcb;
    QString cod_dcb;
};

// The losses that happened in the period, ordered by name and presentation. Raises DbError.
std::vector<Linha> consulta(Database &db, const Criterios &criterios);

void carrega(report::TabelaMemoria &tabela, const std::vector<Linha> &linhas);

// Portrait: exercise and licence above the columns, "Qtd." and "Data" under "Perda"; the
// signature band present but switched off.
void monta(report::Relatorio &r);
// The info band's exercise and licence.
void preencheInformacoes(report::Relatorio &r, const QString &exercicio, const QString &licenca);

} // namespace relPerdas
