#pragma once

#include "reports/Criterios.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class Database;

namespace report {
class Documento;
class Relatorio;
class TabelaMemoria;
struct Banda;
struct Item;
struct Contexto;
} // namespace report

// The specific register book ("Livro de Registro Específico") of one substance-list group: every
// entry, exit and loss of its medicines, one section per MS registration with the running stock
// after each line, between an opening term (page 1) and a closing term (last page). Here are its
// checks, its computation into book lines and its layout on the report engine; the window
// (reports/windows/uRel_019) only turns its widgets into these calls.
namespace livro {

using relatorios::FalhaCriterio;

// The lists of `fldTipoLista`, in order; index 0 chooses none.
inline const QStringList Listas = {QStringLiteral("-- selecione --"), QStringLiteral("Listas A1 e A2"),
                                   QStringLiteral("Listas A3, B1 e B2"), QStringLiteral("Listas C1, C2, C4 e C5 ")};
// The product flag that puts a medicine in the list of that index (1..3); empty for another index.
QString flagDaLista(int lista);

inline const QString MsgSelecioneLista = QStringLiteral("Selecione uma Lista!");
inline const QString MsgInformeDataInicial = QStringLiteral("Informe a data inicial");
inline const QString MsgInformeDataFinal = QStringLiteral("Informe a data final");
inline const QString MsgDataInicialInvalida = QStringLiteral("Data inicial inválida!");
inline const QString MsgDataFinalInvalida = QStringLiteral("Data final inválida!");
using relatorios::MsgDataFinalMenor;

// The checks of Visualizar, in order: the first failure, or none.
std::optional<FalhaCriterio> verificaCriterios(int lista, const QString &dataInicial, const QString &dataFinal);

// The four steps: "Passo n/4" and the panel's text of each.
QString textoPasso(int passo);
inline const QStringList TextosPainel = {QStringLiteral("Selecionando movimentação no período..."),
                                         QStringLiteral("Processando movimentação..."),
                                         QStringLiteral("Calculando saldo atual..."),
                                         QStringLiteral("Calculando total de páginas...")};

struct Criterios
{
    QDate inicio;
    QDate fim;
    int lista = 0;   // 1..3, as `Listas`
};

// One movement as the book reads it: the movements of one operation, day, medicine and party summed.
struct Movimento
{
    QString operacao;   // the note's code, or "SPP" for a loss
    QDate data;         // the ledger date of its kind
    QString produto;
    QString apresentacao;
    QString numMs;
    QString pessoa;
    int quantidade = 0;
};

// One line of the book.
struct Linha
{
    QString chave;       // MS + yyyymmdd + party
    QString numMs;
    QDate data;
    QString medicamento; // name + " " + presentation, each word capitalised
    QString pessoa;
    int entrada = 0;
    int saida = 0;
    int perda = 0;
    int saldo = 0;
    bool operator==(const Linha &) const = default;
};

// The first day from which movements count in the book's balance: the first of the start's month,
// or of the inventory's month when that is later (movements before it lie outside the ledger).
QDate inicioContagem(const QDate &inicio);

// Step 1: the movements of the list's medicines with a DCB, from `inicioContagem` to the end date,
// ordered by MS, date and party (traced to `RastroMovimentos` in support mode).
QVector<Movimento> movimentos(Database &db, const Criterios &criterios);
// Step 2: the fold of consecutive movements with the same MS, date and party into one line, the
// quantity going to the loss, exit or entry column by the operation.
QVector<Linha> dobra(const QVector<Movimento> &movimentos, const std::function<void(int)> &progresso = {});
// Step 3: the stock of each MS before `mes` (a ledger month index): per product and batch the
// latest ledger row before that month, summed per MS in one grouped query (traced to `RastroEstoque`).
QHash<QString, int> saldosAnteriores(Database &db, int mes);
// Step 3: the running stock of each line from its MS's opening balance.
void calculaSaldos(QVector<Linha> &linhas, const QHash<QString, int> &saldos);
// Step 4's first part: only the lines dated inside the period are printed.
void removeForaDoPeriodo(QVector<Linha> &linhas, const Criterios &criterios);

// Steps 1 to 3 and the removal of step 4: the printed lines. `passo` hears each step begin (1..3);
// `progresso` hears step 2 reach each of the query's rows (from 1 to the total).
QVector<Linha> calcula(Database &db, const Criterios &criterios, const std::function<void(int passo)> &passo = {},
                       const std::function<void(int linha, int total)> &progresso = {});

// Trace files of support mode.
inline const QString RastroMovimentos = QStringLiteral("a-rel-LRE-movimentacao-periodo.sql");
inline const QString RastroEstoque = QStringLiteral("a-rel-LRE-estoque-anterior.sql");

// ---- Printing ------------------------------------------------------------------------------------

// `fldLocaData` after "Hoje": the city, ", " and the date written "dd de mmmm de yyyy" with the
// Portuguese month names, each word capitalised, and the word "De" back to "de".
QString textoLocalData(const QString &cidade, const QDate &data);
// The party with each word capitalised and the book's abbreviations.
QString abreviaPessoa(const QString &pessoa);
// "MS:" + registration + " " + medicine, without the medicine's "(Ms <registration>)".
QString linhaMs(const QString &numMs, const QString &medicamento);
// The sheet count: at least four digits.
QString textoFolhas(int folhas);

// The texts of the terms (opening and closing).
struct Termo
{
    QString titulo, firma, farmacia, farmaceutico, endereco, cidade, estado, inscricao, cnpj, localData;
    QString folhas;
};
// The address line: the address, then ", " and the number when there is one.
QString enderecoTermo(const QString &endereco, const QString &numero);

inline const QString TituloAbertura = QStringLiteral("TERMO DE ABERTURA");
inline const QString TituloEncerramento = QStringLiteral("Termo de Encerramento");
inline const QString TituloFolha = QStringLiteral("FOLHA DO LIVRO DE REGISTRO ESPECÍFICO");
inline const QString TextoContinuacao = QStringLiteral("Continuação...");

// The fields of the book's rows, as `carrega` fills them.
inline const QStringList Campos = {QStringLiteral("chave"),       QStringLiteral("num_ms"),
                                   QStringLiteral("dat_operacao"), QStringLiteral("des_medicamento"),
                                   QStringLiteral("nom_pessoa"),  QStringLiteral("qtd_entrada"),
                                   QStringLiteral("qtd_saida"),   QStringLiteral("qtd_perda"),
                                   QStringLiteral("qtd_saldo")};
void carrega(report::TabelaMemoria &tabela, const QVector<Linha> &linhas);

// The printed book is three reports, each from a new page, numbered across: the opening term
// (page 1), the lines and the closing term (the last page). All A4 portrait.
// A term under its title (`TituloAbertura` or `TituloEncerramento`), with the page footer.
void montaTermo(report::Relatorio &r, const QString &titulo);
// The lines: the section per MS with its header repeated on every page, the ruled lines, the footer.
// Replaces the bands `r` had.
void monta(report::Relatorio &r);
// Fills a term's texts.
void preencheTermo(report::Relatorio &r, const Termo &termo);
// Step 4: prepares `documento` (opening term, lines, closing term) once to count its pages; the
// sheet total is that count, both terms included, and goes into both terms (as `textoFolhas`).
// `progresso` hears the preparation advance (0..100) with the pages laid out so far. Returns the total.
int contaFolhas(report::Documento &documento, Termo termo,
                const std::function<void(int percentual, int paginas)> &progresso = {});
// The step label while the pages are counted: "<n> páginas".
QString textoPaginas(int paginas);
// The signature printed on every line (a null image prints none).
void defineAssinatura(report::Relatorio &r, const QImage &assinatura);

// The hooks of the book: the "Continuação..." mark on a repeated section header, the dates split
// into day, month and year, the MS line, the abbreviated party and the footer "Pág:n de T".
bool antesBanda(report::Banda &banda, const report::Contexto &ctx);
void antesItem(report::Item &item, QString &texto, const report::Contexto &ctx, int totalFolhas);

} // namespace livro
