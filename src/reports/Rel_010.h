#pragma once

#include "platform/Progress.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Database;

namespace report {
class Relatorio;
class TabelaMemoria;
} // namespace report

// The expiry report ("Data de Validade"), without a window: the batches still in stock that are
// expired or expire up to a limit date, the texts the window shows, the colour of a date by the days
// left and the layout they print in.
namespace relValidade {

inline const QString Titulo = QStringLiteral("Data de Validade");
inline const QString NomeVencidos = QStringLiteral("RELATÓRIO DE MEDICAMENTOS VENCIDOS");
inline const QString NomeAVencer = QStringLiteral("RELATÓRIO DE MEDICAMENTOS VENCIDOS OU A VENCER ATÉ ");
inline const QString MsgCampoDias = QStringLiteral("Campo dias inválido");
inline const QString MsgNenhum = QStringLiteral("Nenhum medicamento encontrado!");
inline const QString MsgLendo = QStringLiteral("Lendo produtos...");
inline const QString ContadorEstoque = QStringLiteral("Estoque atual ");
inline const QString ArquivoRastro = QStringLiteral("a-sql-relatorio-data-validade.sql");
// What the days field holds while only expired batches are asked for, and after.
inline const QString DiasSomenteVencidos = QStringLiteral("-1");
inline const QString DiasPadrao = QStringLiteral("0");

// The days typed (trimmed, an optional sign); none when it is not a whole number.
std::optional<int> dias(const QString &texto);

// What `lblDAT_VALIDADE` shows for the days field, and the field's new text when it must change
// (a text that is not a number becomes "0", but for a sign alone, the start of a number typed).
struct DataVencimento
{
    QString rotulo;
    std::optional<QString> campo;
};
DataVencimento mostraDataVencimento(const QString &textoDias, const QDate &hoje);

// The page header's report name.
QString nomeRelatorio(bool somenteVencidos, const QDate &limite);

struct Criterios
{
    QDate limite;                 // expiry up to this day, included
    bool somenteVencidos = false; // and before `hoje`
    QDate hoje;
    int classe = 0; // 0: every class
};

struct Linha
{
    int seq_produto = 0;
    QString des_produto;
    QString des_apresentacao;
    QString num_reg_min_saude;
    QString num_lote;
    QDate dat_validade;
    qint64 qtd_saldo = 0; // the batch's current stock
};

// Inventory rows and entry items (each kept: a batch in both prints twice) whose expiry is within
// the limit, of the class, whose batch has stock in the ledger's latest month; ordered by name,
// presentation, registration and batch. Traced in support mode. `progresso` gets the counter text
// after each row. Raises DbError.
std::vector<Linha> consulta(Database &db, const Criterios &criterios, const ProgressCallback &progresso = {});

void carrega(report::TabelaMemoria &tabela, const std::vector<Linha> &linhas);

// The printed expiry's colour by the days left (`DiferencaDatas` of the expiry and today: 0 when
// today or past): red at 0, olive from 1 to 14, black above.
QColor corValidade(const QDate &validade, const QDate &hoje);

// The six columns on the landscape page; the expiry item is `qrdDAT_VALIDADE`.
void monta(report::Relatorio &r);

} // namespace relValidade
