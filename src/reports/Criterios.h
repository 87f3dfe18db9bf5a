#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// What every report shares of its criteria and of its reading of the ledger: the checks of a period,
// the reading of a typed date, the technical responsible, the therapeutic classes, the month from
// which movements are counted and the ledger's balance before a month.
namespace relatorios {

// The first failed check of a report's criteria: the message, how it is shown and the control that
// takes the focus (its object name).
struct FalhaCriterio
{
    enum class Caixa { Erro, Informacao };   // MostraErro, or Informa with the caption "Informação"
    QString mensagem;
    Caixa caixa = Caixa::Informacao;
    QString controle;
    bool operator==(const FalhaCriterio &) const = default;
};

inline const QString MsgDataFinalMenor = QStringLiteral("Data final deve ser maior que a inicial!");
inline const QString MsgDataInicialInvalida = QStringLiteral("Data Inicial Inválida");
inline const QString MsgDataFinalInvalida = QStringLiteral("Data Final Inválida");
inline const QString MsgExercicioInvalido = QStringLiteral("Exercício Inválido");
inline const QString MsgExercicioMinimo = QStringLiteral("Exercício deve ser Maior ou Igual a 2007");
// Between the error's class and its message in the box of a run that failed.
inline const QString MsgErroExecucao = QStringLiteral(" Ocorreu um erro. Mensagem : ");

// The checks of a period typed in `fldDataInicial` and `fldDataFinal`, in order (each an information
// box): the start date, the end date, the exercise when the report has one (a number, at least 2007,
// the focus then on the end date), a start later than the end (equal dates are one day). The first
// failure, or none.
std::optional<FalhaCriterio> verificaPeriodo(const QString &dataInicial, const QString &dataFinal,
                                             const std::optional<QString> &exercicio = std::nullopt);

// The message of an exercise that is no number (MsgExercicioInvalido) or before 2007
// (MsgExercicioMinimo); none when it is a good one.
std::optional<QString> erroExercicio(const QString &exercicio);

// The date a masked "99/99/9999" edit holds: day, month and year, the year of four digits or of two
// read as the year nearest today, as every date typed in the program; null when it is no date.
QDate dataDoTexto(const QString &texto);
// True when the text holds no digit (an untouched masked edit).
bool semDigitos(const QString &texto);

// The technical responsibles of the establishment (category "RET").
struct ResponsavelTecnico
{
    qint64 numPessoa = 0;
    QString nome;
    QString documento;   // printed as the CRF
    QString uf;          // the state's name
    QString siglaUf;     // the state's abbreviation
};
// The one picked in the person search (`numPessoa`), or the first one registered (0).
std::optional<ResponsavelTecnico> responsavelTecnico(Database &db, qint64 numPessoa = 0);
// All of them, by name.
std::vector<ResponsavelTecnico> responsaveisTecnicos(Database &db);

// The therapeutic classes of the class selectors when the data module holds none: the key is the
// index (0 "Todas": every class).
inline const QStringList Classes = {QStringLiteral("Todas"), QStringLiteral("Antimicrobiano"),
                                    QStringLiteral("Medicamento Controlado")};

// The inventory's month (ledger::monthIndex) of the ledger now in force; -1 when there is none.
int mesInventario();
// The month (ledger::monthIndex) from which a report counts movements for a period starting on
// `inicio`: the later of the start's month and the inventory's month (`inventario`, -1 none), as the
// ledger holds nothing before the inventory.
int mesContagem(const QDate &inicio, int inventario);

// The ledger's latest row before a month, per product and batch: a statement of SEQ_PRODUTO,
// NUM_LOTE, QTD_ESTOQUE (and MES, the row's month) over ESTOQUE, taking one value: the month as
// ledger::monthIndex. SQLite takes the bare QTD_ESTOQUE from the row holding the MAX.
QString sqlUltimoEstoqueAntes();

// True when the bytes are a JPEG picture (read by content, whatever the file's name).
bool ehJpeg(const QByteArray &dados);
inline const QString MsgNaoJpeg = QStringLiteral("Arquivo não está no formato JPEG.");

} // namespace relatorios
