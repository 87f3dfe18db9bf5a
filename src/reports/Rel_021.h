#pragma once

#include "platform/Progress.h"

#include <QDate>
#include <QString>
#include <vector>

class Database;

// The current stock of every medicine batch ("Relatório do Estoque"), worked out from the movement
// records of all time (inventory, note items, losses) rather than from the monthly ledger, and its
// spreadsheet.
namespace estoqueAtual {

inline const QString NomeRelatorio = QStringLiteral("Relatório do Estoque");
inline const QString MsgNenhumRegistro = QStringLiteral("Nenhum registro encontrado");
inline const QString MsgCalculando = QStringLiteral("Calculando estoque...");
inline const QString MsgGerando = QStringLiteral("Gerando planilha...");
inline const QString MsgExcelIncompativel = QStringLiteral("Versão do Ms-Excel Incompatível.");
inline const QString ArquivoTrace = QStringLiteral("a-rel-021.sql");
inline const QString NomeSugerido = QStringLiteral("Relatório Estoque");

// One product and batch.
struct Linha
{
    int seq_produto = 0;
    QString produto_descricao; // name and presentation
    QString cod_barra;
    QString ms;
    QString num_lote;    // as first met
    QDate dat_validade;  // the latest expiry met for the batch; null when none
    qint64 estoque = 0;
};

// The stock query (traced in support mode as "a-rel-021.sql"), merged into one row per product and
// batch (batches compared without regard to case), ordered by name, presentation and batch.
// `progresso` steps once per query row. Raises DbError when the query fails.
std::vector<Linha> calcula(Database &db, const ProgressCallback &progresso = {});

// Whether the row is listed: with `somenteComEstoque` only stock of at least 1.
inline bool listada(const Linha &l, bool somenteComEstoque) { return !somenteComEstoque || l.estoque >= 1; }

// The file name chosen in the save dialog as the workbook is written: double quotes removed, always
// ending in ".xlsx" (the only format written; a name ending in ".xls" takes the "x").
QString nomeArquivo(const QString &escolhido);

// Writes the workbook "Relatório do Estoque" to `arquivo`, replacing it only once complete: row 1
// the bold headers, then the listed rows. `progresso` steps for every row, listed or not.
// Raises Error with the reason in Portuguese.
void exporta(const std::vector<Linha> &linhas, bool somenteComEstoque, const QString &arquivo,
             const ProgressCallback &progresso = {});

} // namespace estoqueAtual
