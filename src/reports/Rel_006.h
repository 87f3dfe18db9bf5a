#pragma once

#include "reports/Criterios.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The monthly relations of prescription notifications, without a window: the RMNRA (kind 1) and
// the RMNRB2 (any other kind) list the month's sales of the medicines flagged for the relation,
// one line per notification, with the prescriber and the prescribed and dispensed quantities.
namespace rmnr {

using relatorios::MsgExercicioInvalido;
using relatorios::MsgExercicioMinimo;
inline const QString MsgMesInvalido = QStringLiteral("Mês inválido");
inline const QString ArquivoRastro = QStringLiteral("rel_006.sql");
inline const QString SemMovimentacao = QStringLiteral("Sem Movimentação no Período");

// The month list of the relations' criteria; index 0 is January.
inline const QStringList Meses{QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                               QStringLiteral("Abril"),   QStringLiteral("Maio"),      QStringLiteral("Junho"),
                               QStringLiteral("Julho"),   QStringLiteral("Agosto"),    QStringLiteral("Setembro"),
                               QStringLiteral("Outubro"), QStringLiteral("Novembro"),  QStringLiteral("Dezembro")};

// The texts that change with the relation.
struct TextosModo
{
    QString titulo;          // window title
    QString nomeRelatorio;   // the relation's name in the header
    QString tipoReceituario; // title of the notification number's column
    QString dataNotificacao; // title of its date's column
};
TextosModo textos(int tipoRelacao);

// A pharmacist of the header's list: the person and the line shown.
struct Farmaceutico
{
    qint64 num_pessoa = 0;
    QString texto; // "NAME - CRF/UF document"
};
// The technical responsibles with an issuing state, ordered by name.
std::vector<Farmaceutico> farmaceuticos(Database &db);

// The checks of the exercise and the month, in the order the window runs them. `controle` is
// "fldExercicio" or "fldMes"; `anoAtual` is set when the exercise must go back to the current year.
struct Falha
{
    relatorios::FalhaCriterio falha;
    bool anoAtual = false;
};
std::optional<Falha> verifica(const QString &exercicio, int mesIndice);

struct Criterios
{
    int tipoRelacao = 1;
    int ano = 0;
    int mes = 0; // 1..12
};

struct Linha
{
    qint64 seq_nota_fiscal = 0;
    double qtd_produto = 0;
    double qtd_receita = 0;
    QString des_produto;
    QString des_apresentacao;
    QString num_nf;
    QDate dat_nf;
    QDate dat_operacao;
    QString prescritor;
    QString cr; // empty when any of its parts is missing
    QString cod_dcb;
    QString des_dcb;
};

// The query rows of the month, one per note, product line and prescribed quantity (dispensed
// quantities summed), in the relation's order. Traced in support mode. Raises DbError.
std::vector<Linha> consulta(Database &db, const Criterios &criterios);

// One notification dispensed in several consecutive sales: a row of another note with the same
// product, presentation, number, prescriber and CR adds its quantities to the line before and
// keeps its dates. Rows of one note never merge, nor rows without a notification number.
std::vector<Linha> mescla(const std::vector<Linha> &linhas);

} // namespace rmnr
