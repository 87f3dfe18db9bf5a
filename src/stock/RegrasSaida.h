#pragma once

#include "frame/TiposMovimento.h"

#include <QString>
#include <QVariant>

class Database;

// The rules the exit windows (transfer, return, a distributor's sale) and the loss window share,
// and the table of what tells the three exit windows apart.
namespace saida {

// What the quantity of an exit asks for before the stock check: zero (or less, which would raise the
// stock) is refused, more than 99 is confirmed by the user.
enum class Quantidade { Aceita, Zero, Confirmar };
Quantidade avaliaQuantidade(int quantidade);

// The product as the exit windows show it: name, a blank and the presentation; "???" for none.
QString textoProduto(const QVariant &desProduto, const QVariant &desApresentacao);

// What the exit windows show of a product: its text ("???" when it does not exist) and its unit
// (0 when none).
struct ProdutoSaida
{
    QString texto;
    int unidade = 0;
    bool existe = false;
};
ProdutoSaida produto(Database &db, qint64 seqProduto);

// The therapeutic class as the lists show it, over a PRODUTO aliased P.
inline const QString SqlClasseTerapeutica = QStringLiteral(
    "CASE P.TIP_CLASSE_TERAPEUTICA WHEN '1' THEN 'Antimicrobiano' ELSE 'Controle Especial' END AS DES_CLASSE_TERAPEUTICA");

// A product without a unit takes the one chosen on its first saved exit; a product that has one
// keeps it.
void gravaUnidadeProduto(Database &db, qint64 seqProduto, int codUnidade);

// What tells the three exit windows apart (one window class; the rest is the same).
struct JanelaSaida
{
    const char *codigo;            // COD_TIPO_OPERACAO_NF
    const char *nomeObjeto;        // the window's object name (one open at a time, except the sale)
    const char *titulo;
    const char *tituloPesquisa;    // the destination search's title
    const char *grupoDestino;      // caption of the destination group box
    bool copiaCliente;             // NUM_PESSOA_CLIENTE takes NUM_PESSOA before each post
    bool ultimos;                  // the "Últimos" criterion
    bool ultimosPesquisa;          // choosing an "Últimos" item runs the search at once
    // The kind its notes are booked and judged as, when not the plain kind of its code.
    const movement::Kind *tipo = nullptr;
};
inline constexpr JanelaSaida kJanelasSaida[] = {
    {"SPT", "fCad_Saida_Transferencia", "Saída por Transferência", "Consulta Filial",
     "Filial Destino da Nota Fiscal", false, true, true},
    // Offered to a distributor only, whose search lists suppliers and branches: a return goes back to
    // either.
    {"SPD", "fCad_Saida_Devolucao", "Saída por Devolução", "Consulta FILIAL/FORNECEDOR", "Destino da Nota Fiscal",
     false, false, false},
    {"SPV", "fCad_Saida_Venda_Distribuidor", "Saída por Venda", "Consulta FILIAL/FORNECEDOR",
     "Destino da Nota Fiscal", true, true, false, &movement::kDistributorSale},
};
const JanelaSaida &janelaSaida(const QString &codigo);

// The destination (CNPJ and name) a header shows for NUM_PESSOA, whatever its category.
struct Destino
{
    QString cnpj;
    QString nome;
};
Destino destino(Database &db, qint64 numPessoa);

inline const QString MsgInformeQuantidade = QStringLiteral("Informe a Quantidade!");
inline const QString MsgQuantidadeAlta =
    QStringLiteral("Atenção, você informou uma quantidade maior que 99 unidades.<br><br>Está correta?");
inline const QString MsgInformeUnidade = QStringLiteral("Informe a Unidade de Medida!");
inline const QString MsgNenhumProduto = QStringLiteral("Nenhum Produto Selecionado!");
inline const QString MsgDataPerda =
    QStringLiteral("A data da perda deve ser menor ou igual a data do lançamento para ser aceita pela ANVISA!");
inline const QString MsgSelecioneFilial = QStringLiteral("Selecione a Filial Emitente da NF.");
inline const QString MsgConfirmaExclusaoItem = QStringLiteral("Confirma Exclusão do Item da Nota ?");

} // namespace saida
