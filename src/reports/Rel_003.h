#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

class Database;

namespace report {
class Relatorio;
class TabelaMemoria;
} // namespace report

// The inventory report ("Relatório do Inventário"), without a window: the inventory's state, its
// rows by therapeutic class and the layout they print in.
namespace relInventario {

inline const QString Titulo = QStringLiteral("Relatório do Inventário");

// "ENCERRADO EM dd/mm/yyyy" once the establishment has an inventory date, else "NÃO ENCERRADO".
QString situacao(const QDateTime &datInventario);

struct Linha
{
    QString des_produto;
    QString des_apresentacao;
    QString num_reg_min_saude;
    QString num_lote;
    qint64 qtd_produto = 0;
};

// The inventory rows of the class (0: every class), ordered by name and presentation. Raises DbError.
std::vector<Linha> consulta(Database &db, int classe);

// The work table's fields and rows.
void carrega(report::TabelaMemoria &tabela, const std::vector<Linha> &linhas);

// Portrait, the state `qrlSituacao` at the right of the page header and the five columns.
void monta(report::Relatorio &r);

} // namespace relInventario
