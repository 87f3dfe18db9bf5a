#pragma once

#include "testsupport/TempPastaSistema.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <memory>

class Database;
class TfCad_Modelo;

// The establishment a fixture registers.
struct DadosEstabelecimento
{
    QString cnpj = QStringLiteral("11222333000181");
    QString nome = QStringLiteral("Farmácia Modelo Ltda");
    QString fantasia = QStringLiteral("Farmácia Modelo");
    QString sigla = QStringLiteral("MODELO");
    int codMunicipio = 3550308;   // São Paulo/SP
    QDate datInventario;          // null: inventory not confirmed
    bool distribuidor = false;
};

// A temporary data folder holding a freshly installed quivarel.dat, open as Database::current()
// for the fixture's lifetime, with small builders for the rows tests need. Every builder returns
// the new row's key; `extra` sets or overrides any other column by name.
class FixtureDb
{
public:
    FixtureDb();
    ~FixtureDb();
    FixtureDb(const FixtureDb &) = delete;
    FixtureDb &operator=(const FixtureDb &) = delete;

    Database &db() { return *m_db; }
    TempPastaSistema &pasta() { return m_pasta; }
    QString arquivoBanco() const;

    // The establishment row (category EST); also fills the matching fields of `Estabelecimento`
    // (CNPJ, names, municipality and state, inventory date, distributor flag).
    int estabelecimento(const DadosEstabelecimento &dados = {}, const QVariantMap &extra = {});
    // A person of any category ("CLI", "MED", "FOR", "FIL", "RET", "OPE", "LAB").
    int pessoa(const QString &categoria, const QString &nome, const QString &cpfCnpj = {},
               const QVariantMap &extra = {});
    // A medicine; the registration in its mask (e.g. "1.0023.0081.002-0"); class "1" or "2".
    int produto(const QString &nome, const QString &registro = {},
                const QString &classe = QStringLiteral("2"), const QVariantMap &extra = {});
    // A movement header of kind "EPC", "EPT", "SPV", "SPT" or "SPD". Without `datOperacao` its
    // DAT_OPERACAO differs from DAT_NF by a day (the day before for a sale, after for the others).
    int nota(const QString &tipo, int numPessoa, const QDate &datNf, const QDate &datOperacao = {},
             const QVariantMap &extra = {});
    int item(int seqNota, int seqProduto, const QString &lote, int quantidade,
             const QVariantMap &extra = {});
    // A loss launched (DAT_OPERACAO) on `data` that happened (DAT_PERDA_PRODUTO) the day before.
    int perda(int seqProduto, const QString &lote, int quantidade, const QDate &data,
              int motivo = 2, const QVariantMap &extra = {});
    int inventario(int seqProduto, const QString &lote, int quantidade, const QVariantMap &extra = {});
    // A digest of every row of every table (but those in `fora`): equal before and after a refusal
    // that changed nothing.
    QByteArray impressao(const QStringList &fora = {});
    void estoque(int seqProduto, const QString &lote, int ano, int mes, int quantidade);
    int transmissao(const QDate &inicio, const QDate &fim, const QString &tipo = QStringLiteral("M"),
                    const QVariantMap &extra = {});

    // Register windows: sets the edited record's fields (column -> value) as typing would leave them.
    static void preenche(TfCad_Modelo *janela, const QVariantMap &valores);
    // The fields of an establishment the establishment register accepts.
    static QVariantMap estabelecimentoValido();

    // Inserts one row into `tabela` (names are checked to be plain identifiers); returns rowid.
    int insere(const QString &tabela, const QVariantMap &valores);

private:
    TempPastaSistema m_pasta;
    std::unique_ptr<Database> m_db;
};
