#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Database;

// Medicines that reach PRODUTO in bulk: the controlled-products data file the maker ships
// ("produtos_controlados.dat", read once after a login) and the distributor's own product list,
// merged at every status refresh of a distributor.
namespace ListaProdutos {

inline const QString ArquivoDados = QStringLiteral("produtos_controlados.dat");
inline const QString ArquivoLido = QStringLiteral("produtos_controlados.ok");

// The data file: a JSON object {"formato", "versao", "produtos"}; each product carries COD_MS (13
// digits), DES_PRODUTO and DES_APRESENTACAO (the cipher's Latin-1 bytes under ChaveListaProdutos,
// in base64 so they survive byte for byte) and COD_BARRA (digits).
inline const QString FormatoArquivo = QStringLiteral("quivarel-produtos-controlados");
inline constexpr int VersaoArquivo = 1;

// The fields' sizes in the file's layout (COD_MS is 13 digits).
inline constexpr int TamanhoNome = 100;
inline constexpr int TamanhoApresentacao = 100;
inline constexpr int TamanhoCodBarra = 13;

// One medicine of the data file, deciphered.
struct ProdutoArquivo
{
    QString codMs;
    QString desProduto;
    QString desApresentacao;
    QString codBarra;
};

// Reads and checks the whole file; throws Error naming the file and the product at fault (unknown
// format or version, a registration that is not 13 digits, a name that does not decipher to
// printable text, a name or presentation beyond 100 characters, a bar code that is not up to 13
// digits).
QVector<ProdutoArquivo> le(const QString &caminho);
// Writes a data file (the maker's tool and the tests); throws Error when it cannot be written.
void grava(const QString &caminho, const QVector<ProdutoArquivo> &produtos);

// Appends, in one transaction, every product whose registration PRODUTO lacks (existing products
// are never changed); `passo` is called after each row. Returns how many were appended.
int importa(Database &db, const QVector<ProdutoArquivo> &produtos, const QDateTime &agora,
            const std::function<void(int linha)> &passo = {});
// After a complete import the file takes the name ArquivoLido, replacing an older one; throws Error.
void marcaLido(const QString &pastaSistema);
QString MensagemImportados(int quantidade);

// One row of the distributor's list (data/seed/LISTA_DISTRIBUIDOR.tsv).
struct ItemDistribuidor
{
    QString codBarra;
    QString desProduto;   // name, dose, pack and maker in one text
    QString codDcb;       // without leading zeros; empty in some rows
    QString codClasse;    // the control list (A1 ... C5)
    QString codMs;        // already masked
};
QVector<ItemDistribuidor> listaDistribuidor();

// Products changed at or after this moment are left as they are by the merge.
QDateTime CorteAlteracao();

struct ResultadoMerge
{
    int incluidos = 0;
    int alterados = 0;
    QStringList dcbAusentes;   // DCB codes of the list that DCB lacks (their rows left out)
};
// Merges the list into PRODUTO in one transaction.
ResultadoMerge AtualizaProdutosDistribuidor(Database &db, const QVector<ItemDistribuidor> &lista,
                                            const QDateTime &agora);
// The one message for the DCB codes a merge could not find; empty when there is none.
QString MensagemDcbAusentes(const QStringList &codigos);

// A trade description split at its first digit: name before it, presentation (100 characters at
// most) from it on.
struct NomeApresentacao
{
    QString nome;
    QString apresentacao;
};
NomeApresentacao SeparaDescricao(const QString &descricao);

} // namespace ListaProdutos
