#pragma once

#include "reports/Criterios.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Database;

// The distributor's monthly sales relation (RMV), without a window: every exit by sale or transfer
// of the month, with the batch, the note and the buyer's full address.
namespace rmv {

inline const QString MsgInformeExercicio = QStringLiteral("Informe o exercício");
inline const QString MsgPeriodoInvalido = QStringLiteral("Período inválido!");
inline const QString ArquivoRastro = QStringLiteral("a_rel_020.sql");
inline const QString Titulo = QStringLiteral("Relatório Mensal de Vendas - RMV");
inline const QString NomeRelacao =
    QStringLiteral("RELAÇÃO MENSAL DE VENDAS DE MEDICAMENTOS SUJEITOS A CONTROLE ESPECIAL - RMV");

// The checks of the exercise and the month (the exercise's control takes the focus). The
// exercise must be four digits: a shorter year forms a date but matches no sale.
std::optional<relatorios::FalhaCriterio> verifica(const QString &exercicio, int mesIndice);

struct Linha
{
    QString cod_dcb;
    QString des_dcb;
    QString des_produto;
    QString des_apresentacao;
    QString num_lote_produto;
    QString num_nf;
    QDate dat_nf;
    QString nom_pessoa;
    QString num_cpf_cnpj;
    QString nom_municipio;
    QString des_logradouro;
    QString des_numero;
    QString des_complemento;
    QString des_bairro;
    QString num_cep;
    QString sig_uf;
    qint64 qtd_produto = 0;
};

// The sales and transfers of the month (1..12) of `ano`, identical lines summed, ordered by
// medicine and presentation. Traced in support mode. Raises DbError.
std::vector<Linha> consulta(Database &db, int ano, int mes);

// The buyer's cell: name, " - ", the street as stored, then each part that is not blank: " " +
// complement, "," + number, " - " + district, " - " + CEP, " - " + municipality; capitalised word
// by word.
QString comprador(const Linha &linha);

} // namespace rmv
