#pragma once

#include "reports/Criterios.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

class Database;

namespace report {
class Relatorio;
struct Item;
struct Contexto;
} // namespace report

// The sales on prescription of a period ("Relatório das Saídas por Vendas"): every item sold, with
// the prescriber, the medicine and the buyer (or the patient, when the sale has no buyer), in one of
// six orders. Its window is reports/windows/uRel_002.
namespace saidasVendas {

inline const QString Titulo = QStringLiteral("Relatório das Saídas por Vendas");
inline const QString ArquivoRastro = QStringLiteral("rel002.sql");

// The captions of `rgOrdem`, in its order.
inline const QStringList Ordens = {
    QStringLiteral("Prescritor"), QStringLiteral("Nº do Registro"), QStringLiteral("Descrição do Produto"),
    QStringLiteral("Lote"),       QStringLiteral("Data da Venda"),  QStringLiteral("Nome do Comprador/Paciente")};

struct Criterios
{
    QDate inicio;
    QDate fim;            // both days included
    int classe = 0;       // 0: every class
    qint64 comprador = 0; // the buyer's person key; 0: every buyer and the sales without one
    int ordem = -1;       // index of `Ordens`; -1: none (the query's own order)
};

// The clause appended to the query for an order of `Ordens` (empty for -1).
QString clausulaOrdem(int ordem);

struct Consulta
{
    QString sql;
    QVariantList valores;
};
// The statement and its bound values.
Consulta consulta(const Criterios &criterios);

struct Linha
{
    QString numero;
    QString prescritor;
    QString registro; // the prescriber's document, issuer and state
    QString des_produto;
    QString des_apresentacao;
    qint64 qtd_produto = 0;
    QDate dat_nf;
    QString num_lote_produto;
    QString comprador_nome; // the patient's name when the sale has no buyer
    QString comprador_documento;
    QString num_cpf_cnpj;
    QString des_sigla_orgao_emissor;
    // What the document column prints: the buyer's CPF or CNPJ, formatted, when its issuer is the
    // revenue service ("SRF"), else the document with issuer and state.
    QString documento() const;
};

// Runs the query (traced in support mode as "rel002.sql"). Raises DbError.
std::vector<Linha> linhas(Database &db, const Criterios &criterios);

inline const QStringList Campos = {QStringLiteral("NUMERO"),           QStringLiteral("PRESCRITOR"),
                                   QStringLiteral("REGISTRO"),         QStringLiteral("DES_PRODUTO"),
                                   QStringLiteral("DES_APRESENTACAO"), QStringLiteral("QTD_PRODUTO"),
                                   QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("DAT_NF"),
                                   QStringLiteral("COMPRADOR_NOME"),   QStringLiteral("COMPRADOR_DOCUMENTO")};
// One row of the work table per line, in `Campos`' order (the document as printed, the date as
// dd/mm/yyyy).
QVariantList valores(const Linha &linha);

// The layout on the house style: the period line (`qrlDataInicial`, `qrlDataFinal`), the three column
// groups ("Dados da Receita", "Dados do Produto Fornecido", "Dados do Comprador/Paciente") with
// their titles, the detail, and the class line in the page header (`qrlClasse`).
void monta(report::Relatorio &r);
// Printing: the prescriber, the medicine's name and presentation and the buyer's name capitalised.
void antesItem(report::Item &item, QString &texto, const report::Contexto &ctx);

// A client of the buyer's suggestions.
struct Cliente
{
    qint64 num_pessoa = 0;
    QString nom_pessoa;
    QString num_doc; // issuer ":" number
};
// The clients whose name begins with the trimmed text (its "%" and "_" taken literally), ordered by
// name. Raises DbError.
std::vector<Cliente> sugestoes(Database &db, const QString &nome);
// The client picked in the person search, with the plain document number; none when not a client.
std::optional<Cliente> cliente(Database &db, qint64 numPessoa);

} // namespace saidasVendas
