/*
 * Gives each test its own copy of a freshly installed database, set as Database::current() while
 * the fixture lives, and inserts rows through builders. The installed database is built once per
 * process and copied into the fixture's temporary folder. Each builder merges its defaults with
 * `extra` and passes the result to insere(), which checks table and column names and binds every
 * value as a parameter. estabelecimento() also copies its data into the global `Estabelecimento`.
 * impressao() hashes the whole database so a test can tell whether anything changed.
 */
#include "testsupport/FixtureDb.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "frame/windows/uCad_Modelo.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// The installed database is built once per test process and copied for every fixture.
QString bancoModelo()
{
    // Static, so the model is built on the first call only and its folder lasts until the process
    // ends; every later fixture copies the same file.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        Esquema::criaBancoInstalado(dir->filePath(QStringLiteral("modelo.dat")));
    }
    return dir->filePath(QStringLiteral("modelo.dat"));
}

// Every builder stamps DAT_INCLUSAO with this fixed moment, so the rows, and the digests
// impressao() takes of them, do not depend on the clock.
const QString kAgora = QStringLiteral("2024-01-02 10:00:00");

// `base` is taken by value and `extra` wins on a shared key: defaults {SIT_CANCELADO: "N"} with
// extra {SIT_CANCELADO: "S"} give "S".
QVariantMap merged(QVariantMap base, const QVariantMap &extra)
{
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Each date column of a movement holds its own day, so that a test tells which one a rule reads: a
// sale keeps the prescription of the day before, the other notes are received or leave the day after
// their invoice.
QDate operacaoPadrao(const QString &tipo, const QDate &datNf)
{
    // With an invoice on day 10, an "SPV" operation falls on day 9, and any other kind, such as
    // "EPC", falls on day 11.
    return datNf.addDays(tipo == QLatin1String("SPV") ? -1 : 1);
}

} // namespace

FixtureDb::FixtureDb()
{
    const QString target = arquivoBanco();
    // QFile::copy does not overwrite an existing file, so the copy works only if the target is not
    // already in the folder; a throw here leaves no open database behind.
    if (!QFile::copy(bancoModelo(), target))
        throw std::runtime_error("FixtureDb: cannot copy the installed database");
    // Makes the copy readable and writable by its owner, whatever permissions it brought from the
    // model, so the tests can write to it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    m_db = Database::open(target);
    // The code under test reaches the database through Database::current(), so the copy is
    // installed there for the fixture's lifetime.
    Database::setCurrent(m_db.get());
}

FixtureDb::~FixtureDb()
{
    // Clears the current database only if it is still this fixture's, so one that was set later
    // stays in place; the database then closes before the folder holding its file goes.
    if (Database::current() == m_db.get())
        Database::setCurrent(nullptr);
    m_db.reset();
}

QString FixtureDb::arquivoBanco() const { return m_pasta.file(QStringLiteral("quivarel.dat")); }

int FixtureDb::insere(const QString &tabela, const QVariantMap &valores)
{
    // Table and column names are pasted into the SQL text, so only plain identifiers get through;
    // values never are, and go as bound parameters.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(tabela).hasMatch())
        throw std::invalid_argument("FixtureDb::insere: bad table name");
    QStringList names, marks;
    QVariantList params;
    // Names, placeholders and values are built in one pass in the map's key order, so the nth
    // column, "?" and value line up.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        if (!identifier.match(it.key()).hasMatch())
            throw std::invalid_argument("FixtureDb::insere: bad column name");
        names << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    // Tabela "PESSOA" with {A: 1, B: 2} gives "INSERT INTO PESSOA (A,B) VALUES (?,?)" with params
    // [1, 2].
    QSqlQuery q = m_db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(tabela, names.join(u','), marks.join(u',')),
                             params);
    // The new row's rowid, converted to int, is what every builder returns.
    return q.lastInsertId().toInt();
}

int FixtureDb::estabelecimento(const DadosEstabelecimento &d, const QVariantMap &extra)
{
    const int key = insere(QStringLiteral("PESSOA"),
                           merged({{"COD_CATEGORIA_PESSOA", "EST"},
                                   {"NUM_CPF_CNPJ", d.cnpj},
                                   {"NOM_PESSOA", d.nome},
                                   {"NOM_FANTASIA", d.fantasia},
                                   {"NOM_SIGLA", d.sigla},
                                   {"COD_MUNICIPIO", d.codMunicipio},
                                   {"DAT_INVENTARIO", d.datInventario},
                                   {"SIT_DISTRIBUIDOR", d.distribuidor ? "S" : "N"},
                                   {"SIT_CANCELADO", "N"},
                                   {"DAT_INCLUSAO", kAgora}},
                                  extra));
    // The global fields are filled from `d` alone, so a column changed through `extra` does not
    // reach `Estabelecimento`.
    Estabelecimento.NumCpfCnpj = d.cnpj;
    Estabelecimento.NomPessoa = d.nome;
    Estabelecimento.NomFantasia = d.fantasia;
    Estabelecimento.NomSigla = d.sigla;
    Estabelecimento.CodMunicipio = d.codMunicipio;
    // The state is the municipality code's first two digits: 3550308 / 100000 = 35.
    Estabelecimento.CodUf = d.codMunicipio / 100000;
    // A null inventory date stays a null QDateTime, which is how an unconfirmed inventory is
    // shown.
    Estabelecimento.DatInventario = d.datInventario.isValid() ? d.datInventario.startOfDay() : QDateTime();
    Estabelecimento.SitDistribuidor = d.distribuidor;
    return key;
}

int FixtureDb::pessoa(const QString &categoria, const QString &nome, const QString &cpfCnpj,
                      const QVariantMap &extra)
{
    return insere(QStringLiteral("PESSOA"),
                  merged({{"COD_CATEGORIA_PESSOA", categoria},
                          {"NOM_PESSOA", nome},
                          {"NUM_CPF_CNPJ", cpfCnpj.isEmpty() ? QVariant() : QVariant(cpfCnpj)},
                          {"SIT_CANCELADO", "N"},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

int FixtureDb::produto(const QString &nome, const QString &registro, const QString &classe,
                       const QVariantMap &extra)
{
    return insere(QStringLiteral("PRODUTO"),
                  merged({{"SEQ_TIPO_PRODUTO", 1},
                          {"DES_PRODUTO", nome},
                          {"DES_APRESENTACAO", QStringLiteral("10 MG COM CT BL X 30")},
                          {"NUM_REG_MIN_SAUDE", registro.isEmpty() ? QVariant() : QVariant(registro)},
                          {"TIP_CLASSE_TERAPEUTICA", classe},
                          {"COD_UNIDADE_MEDIDA", 1},
                          {"SIT_CANCELADO", "N"},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

int FixtureDb::nota(const QString &tipo, int numPessoa, const QDate &datNf, const QDate &datOperacao,
                    const QVariantMap &extra)
{
    return insere(QStringLiteral("NOTA_FISCAL"),
                  merged({{"COD_TIPO_OPERACAO_NF", tipo},
                          {"NUM_PESSOA", numPessoa > 0 ? QVariant(numPessoa) : QVariant()},
                          {"NUM_NF", QStringLiteral("123")},
                          {"DAT_NF", datNf},
                          {"DAT_OPERACAO", datOperacao.isValid() ? datOperacao : operacaoPadrao(tipo, datNf)},
                          {"SIT_CANCELADO", "N"},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

int FixtureDb::item(int seqNota, int seqProduto, const QString &lote, int quantidade,
                    const QVariantMap &extra)
{
    return insere(QStringLiteral("NOTA_FISCAL_ITEM"),
                  merged({{"SEQ_NOTA_FISCAL", seqNota},
                          {"SEQ_PRODUTO", seqProduto},
                          {"NUM_LOTE_PRODUTO", lote},
                          {"QTD_PRODUTO", quantidade},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

int FixtureDb::perda(int seqProduto, const QString &lote, int quantidade, const QDate &data, int motivo,
                     const QVariantMap &extra)
{
    return insere(QStringLiteral("SAIDA_PRODUTO_PERDA"),
                  merged({{"SEQ_PRODUTO", seqProduto},
                          {"SEQ_TIPO_PERDA_PRODUTO", motivo},
                          {"NUM_LOTE_PRODUTO", lote},
                          {"DAT_PERDA_PRODUTO", data.addDays(-1)},
                          {"DAT_OPERACAO", data},
                          {"QTD_PRODUTO_PERDA", quantidade},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

int FixtureDb::inventario(int seqProduto, const QString &lote, int quantidade, const QVariantMap &extra)
{
    return insere(QStringLiteral("INVENTARIO"),
                  merged({{"SEQ_PRODUTO", seqProduto},
                          {"NUM_LOTE", lote},
                          {"QTD_PRODUTO", quantidade},
                          {"SIT_IMPORTADO", "N"},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

void FixtureDb::estoque(int seqProduto, const QString &lote, int ano, int mes, int quantidade)
{
    // Takes no `extra` and returns no key; the values given are the only columns set.
    insere(QStringLiteral("ESTOQUE"), {{"SEQ_PRODUTO", seqProduto},
                                       {"NUM_LOTE", lote},
                                       {"NUM_ANO", ano},
                                       {"NUM_MES", mes},
                                       {"QTD_ESTOQUE", quantidade}});
}

int FixtureDb::transmissao(const QDate &inicio, const QDate &fim, const QString &tipo, const QVariantMap &extra)
{
    return insere(QStringLiteral("TRANSMISSAO"),
                  merged({{"DAT_INICIO_PERIODO", inicio},
                          {"DAT_FIM_PERIODO", fim},
                          {"TIP_TRANSMISSAO", tipo},
                          {"DAT_INCLUSAO", kAgora}},
                         extra));
}

void FixtureDb::preenche(TfCad_Modelo *janela, const QVariantMap &valores)
{
    // Values go into the window's edit query field by field, by column name, and not through its
    // edit widgets.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        janela->qryEdicao->setFieldValue(it.key(), it.value());
}

QVariantMap FixtureDb::estabelecimentoValido()
{
    return {{"NUM_CPF_CNPJ", "11222333000181"}, {"NOM_PESSOA", "Farmácia Central Ltda"},
            {"NOM_FANTASIA", "Central"}, {"NOM_SIGLA", "FC"}, {"DES_LOGRADOURO", "Rua 1"},
            {"DES_NUMERO", "10"}, {"DES_BAIRRO", "Centro"}, {"NUM_CEP", "74000000"},
            {"NUM_FONE", "6232223333"}, {"COD_MUNICIPIO", 5208707}};
}

QByteArray FixtureDb::impressao(const QStringList &fora)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    QStringList tabelas;
    // Tables are taken in name order, so the digest does not depend on the order in which they
    // were created.
    QSqlQuery t = m_db->exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (t.next())
        if (!fora.contains(t.value(0).toString()))
            tabelas << t.value(0).toString();
    for (const QString &tabela : tabelas) {
        // The table name goes into the hash too, so two tables with the same rows still give
        // different digests.
        h.addData(tabela.toUtf8());
        // Rows in a fixed order, whatever the table's keys.
        QStringList linhas;
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT * FROM \"%1\"").arg(tabela));
        while (q.next()) {
            QString linha;
            // Each value's text ends with the unit separator (0x1F) and rows are joined with the
            // record separator (0x1E), so neighbouring values cannot run together.
            for (int i = 0; i < q.record().count(); ++i)
                linha += q.value(i).toString() + u'\x1f';
            linhas << linha;
        }
        // Sorting the row texts makes the digest independent of the order in which the rows were
        // inserted or returned.
        linhas.sort();
        h.addData(linhas.join(u'\x1e').toUtf8());
    }
    // MD5 is used only as a fingerprint, returned as 32 hex characters.
    return h.result().toHex();
}
