#pragma once

#include "platform/Progress.h"
#include "reports/Criterios.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

class Database;

// The stock balance statements ("Balancete Demonstrativo de Estoque"), by product and by product and
// batch, without a window: the checks of the period, the seven aggregated statements and the rows
// they add up to. The opening stock is the ledger's balance at the end of the month before the later
// of the start's month and the inventory's month, moved by the movements from the first day of the
// start's month to the day before the start; entries and exits count from the start to the end day.
// Every movement is dated and directed as the ledger books it (stock/LedgerDates.h), and batches
// are one batch whatever their letter case, so a saldo is the ledger's balance.
namespace balancete {

inline const QString &MsgErro = relatorios::MsgErroExecucao;

struct Criterios
{
    QDate inicio;
    QDate fim;
    int classe = 0;        // 0 every class; 1 or 2 that TIP_CLASSE_TERAPEUTICA
    bool comSaldo = false; // keep only rows whose saldo is at least 1
    bool porLote = false;  // one row per product and batch
    QDate inventario;      // the establishment's inventory date (null: none)
};

struct Linha
{
    int seq_produto = 0;
    QString num_lote; // as the ledger stores it (statement by batch only)
    QString des_produto;
    QString des_apresentacao;
    QString num_reg_min_saude;
    qint64 qtd_inventario = 0;
    qint64 qtd_entrada = 0;
    qint64 qtd_saida = 0;
    qint64 qtd_saldo = 0;
    QString nom_ordem;
};

// One of the seven statements: its trace file, the label shown before it and the counter text.
struct Passo
{
    QString arquivo;
    QString rotulo;
    QString contador;
};
// The seven steps in the order they run (opening stock, then a to f), for the statement kind.
std::vector<Passo> passos(bool porLote);
inline const QString RotuloCalculando = QStringLiteral("Calculando estoque");
inline const QString ContadorCalculando = QStringLiteral("Calculando estoque ");

// Runs the statement on `db`, sorted by `nom_ordem` (then product and batch). Each statement is
// traced in support mode before it runs. `progresso` receives the step's label (position 0, total 0)
// and, after each row, the counter text with "N / T registros" (position N, total T).
// Raises DbError when a statement fails.
std::vector<Linha> calcula(Database &db, const Criterios &criterios, const ProgressCallback &progresso = {});

} // namespace balancete
