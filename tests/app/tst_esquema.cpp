#include "app/Esquema.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/FixtureDb.h"

#include <QFile>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sqlite3.h>

// Column kinds of the expected schema:
//   A autonumber key, L long, S short, Tn text(n), C char(1), M memo, D date, H date-time,
//   N currency; a trailing "*" marks a (part of the) primary key, "!" not null.
struct Coluna
{
    QString nome;
    QString tipo;
};

namespace {

// Runs sql, takes the first column of every row, upper-cases it and sorts the list, so name
// comparisons ignore both case and catalog order; e.g. rows vw_zzz and VW_UF give [VW_UF, VW_ZZZ].
QStringList nomes(Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << q.value(0).toString().toUpper();
    out.sort();
    return out;
}

// Unwraps the raw sqlite3 pointer from the Qt driver handle, whose QVariant holds a sqlite3* for
// the SQLite driver; data() points at that stored pointer, hence the double dereference. It is
// needed for sqlite3_table_column_metadata, which has no Qt wrapper.
sqlite3 *handle(Database &db) { return *static_cast<sqlite3 *const *>(db.qt().driver()->handle().data()); }

// The tables, columns and types of the installed database.
const QList<QPair<QString, QString>> kTabelas = {
    {"CATEGORIA_PESSOA", "COD_CATEGORIA_PESSOA:T3*! DES_CATEGORIA_PESSOA:T50 TIP_PESSOA:C SIT_CANCELADO:C DAT_INCLUSAO:H"},
    {"TIPO_DOCUMENTO", "SEQ_TIPO_DOCUMENTO:L* DES_TIPO_DOCUMENTO:T100"},
    {"ORGAO_EXPEDITOR", "SEQ_ORGAO_EXPEDITOR:A SIG_ORGAO_EMISSOR:T20 DES_ORGAO_EMISSOR:T255 DAT_ALTERACAO:H DAT_INCLUSAO:H SIT_CANCELADO:C"},
    {"UF", "COD_UF:L* SIG_UF:T2 NOM_UF:T50"},
    {"MUNICIPIO", "COD_MUNICIPIO:L* NOM_MUNICIPIO:T100 COD_UF:S"},
    {"PESSOA", "NUM_PESSOA:A COD_CATEGORIA_PESSOA:T3 NUM_CPF_CNPJ:T30 NOM_PESSOA:T200 NOM_FANTASIA:T200 "
               "NOM_SIGLA:T60 DES_LOGRADOURO:T200 DES_NUMERO:T10 DES_COMPLEMENTO:T10 DES_BAIRRO:T60 "
               "NUM_CEP:T9 NUM_CAIXA_POSTAL:L NUM_FONE:T20 NUM_FAX:T20 DES_EMAIL:T200 COD_MUNICIPIO:L "
               "DAT_NASCIMENTO:D NUM_MES_ANO_NASCIMENTO:T7 COD_SEXO:T1 SEQ_TIPO_DOCUMENTO:L "
               "NUM_DOCUMENTO:T30 DES_SIGLA_ORGAO_EMISSOR:T20 COD_UF_ORGAO_EMISSOR:S NUM_CRM:T10 "
               "COD_UF_CRM:S NUM_CRF:T8 COD_UF_CRF:S DES_SENHA_OPERADOR:T255 DES_SENHA_ANVISA:T255 "
               "COD_SITUACAO:T3 SIT_DISTRIBUIDOR:C DAT_INVENTARIO:D DAT_INVENTARIO_ANTIGA:D "
               "SIT_CANCELADO:C DAT_INCLUSAO:H"},
    {"TIPO_PRODUTO", "SEQ_TIPO_PRODUTO:L* DES_TIPO_PRODUTO:T60"},
    {"UNIDADE_MEDIDA", "COD_UNIDADE_MEDIDA:L*! DES_UNIDADE_MEDIDA:T50 TIP_UNIDADE_MEDIDA:C!"},
    {"LISTA_SUBSTANCIA", "COD_LISTA_SUBSTANCIA:T2*! SEQ_TIPO_RECEITUARIO:L DES_LISTA_SUBSTANCIA:T150 "
                         "DES_FUNDAMENTO_LEGAL:M SIT_CANCELADO:C DAT_INCLUSAO:H DAT_ALTERACAO:H"},
    {"DCB", "COD_DCB:T5*! DES_DCB:T150 COD_LISTA_SUBSTANCIA:T2 COD_CAS:T15 SIT_CANCELADO:C DAT_INCLUSAO:H DAT_ALTERACAO:H"},
    {"CID10", "COD_CID:T4*! DES_CID:T255!"},
    {"PRODUTO", "SEQ_PRODUTO:A SEQ_TIPO_PRODUTO:L DES_PRODUTO:T200 DES_APRESENTACAO:T100 "
                "NUM_REG_MIN_SAUDE:T18 COD_BARRA:T30 COD_DCB:T5 SIT_RMNRA:C SIT_RMNRB:C SIT_BMPO:C "
                "TIP_CLASSE_TERAPEUTICA:C! COD_UNIDADE_MEDIDA:L SIT_ANVISA:C SIT_USO_PROLONGADO:C "
                "NUM_PESSOA_LABORATORIO:L SIT_CANCELADO:C DAT_INCLUSAO:H DAT_ALTERACAO:H"},
    {"TIPO_OPERACAO_NF", "COD_TIPO_OPERACAO_NF:T3*! DES_TIPO_OPERACAO_NF:T60 COD_ANVISA:L SIT_CANCELADO:C DAT_INCLUSAO:H DAT_ALTERACAO:H"},
    {"TIPO_RECEITUARIO", "SEQ_TIPO_RECEITUARIO:L* DES_TIPO_RECEITUARIO:T100 SIT_CANCELADO:C DAT_INCLUSAO:H DAT_ALTERACAO:H"},
    {"TIPO_USO_PRODUTO", "SEQ_TIPO_USO_PRODUTO:L* DES_TIPO_USO_PRODUTO:T50"},
    {"TIPO_PERDA_PRODUTO", "SEQ_TIPO_PERDA_PRODUTO:L* DES_TIPO_PERDA_PRODUTO:T60 SIT_CANCELADO:C DAT_INCLUSAO:H DAT_ALTERACAO:H"},
    {"NOTA_FISCAL", "SEQ_NOTA_FISCAL:A COD_TIPO_OPERACAO_NF:T3 NUM_PESSOA:L NUM_PESSOA_CLIENTE:L "
                    "NUM_PESSOA_OPERADOR:L NUM_NF:T20 DAT_NF:D DAT_OPERACAO:D SEQ_TIPO_RECEITUARIO:L "
                    "SEQ_TIPO_USO_PRODUTO:L NOM_PACIENTE:T100 NUM_IDADE_PACIENTE:L "
                    "COD_UNIDADE_IDADE_PACIENTE:C COD_SEXO_PACIENTE:C NUM_CID_PACIENTE:T20 ID_NFE:T50 "
                    "ID_ORIGEM:L SIT_CANCELADO:C DAT_INCLUSAO:H"},
    {"NOTA_FISCAL_ITEM", "SEQ_NOTA_FISCAL_ITEM:A SEQ_NOTA_FISCAL:L SEQ_PRODUTO:L NUM_LOTE_PRODUTO:T30 "
                         "QTD_PRODUTO:L QTD_RECEITA:L DAT_VALIDADE:D SIT_USO_PROLONGADO:T1 "
                         "COD_PRODUTO_NFE:T20 ID_ORIGEM:L SEQ_TIPO_RECEITUARIO:L SEQ_TIPO_USO_PRODUTO:L DAT_INCLUSAO:H"},
    {"SAIDA_PRODUTO_PERDA", "SEQ_SAIDA_PRODUTO_PERDA:A SEQ_PRODUTO:L SEQ_TIPO_PERDA_PRODUTO:L SEQ_TRANSMISSAO:L "
                            "NUM_LOTE_PRODUTO:T30 DAT_PERDA_PRODUTO:D QTD_PRODUTO_PERDA:N DAT_OPERACAO:D "
                            "NUM_PESSOA:L NUM_NF:T20 DAT_INCLUSAO:H"},
    {"INVENTARIO", "SEQ_INVENTARIO:A SEQ_PRODUTO:L NUM_LOTE:T30 QTD_PRODUTO:L DAT_VALIDADE:D SIT_IMPORTADO:C! DAT_INCLUSAO:H"},
    {"ESTOQUE", "SEQ_PRODUTO:L*! NUM_LOTE:T30*! NUM_ANO:L*! NUM_MES:L*! QTD_ESTOQUE:L"},
    {"TRANSMISSAO", "SEQ_TRANSMISSAO:A DAT_INICIO_PERIODO:D DAT_FIM_PERIODO:D DAT_INCLUSAO:H DAT_TRANSMISSAO:H "
                    "NUM_IP_CLIENTE:T45 XML_TRANSMITIDO:M DES_RESULTADO_TRANSMISSAO:T255 DES_HASH:T40 "
                    "DAT_RECEBIMENTO:H DAT_VALIDACAO:H SIT_VALIDADO:C SIT_ACEITO:C DES_ERROS:M TIP_TRANSMISSAO:T1"},
    {"INVENTARIO_HISTORICO", "SEQ_INVENTARIO_HISTORICO:A DAT_CONFIRMACAO:H XML_TRANSMITIDO:M DAT_TRANSMISSAO:H "
                             "DES_RESULTADO_TRANSMISSAO:T255 DES_HASH:T40"},
    {"IMP_INV", "ID:L NUM_CNPJ:T20 NOM_EMPRESA:T255 NOM_RT:T255 NUM_CRF:T50 DAT_RT_DESDE:D DAT_CONFIRMACAO:D "
                "DAT_VISUALIZACAO:D DAT_VALIDACAO:D DAT_FINAL_PERIODO:D QTD_MEDICAMENTOS:L SIT_PROCESSADO:T1 DAT_INCLUSAO:H"},
    {"IMP_INV_MED", "ID:L NUM_REG_MIN_SAUDE:T17 NOM_MEDICAMENTO:T100 DES_APRESENTACAO:T100 DES_FORMA_FARM:T50 "
                    "TIP_VISUALIZACAO:T1 TIP_MP:T1 COD_APRESENTACAO:L COD_INVENTARIO:L DAT_INCLUSAO:H"},
    {"IMP_INV_MED_LOTE", "ID:L NUM_REG_MIN_SAUDE:T17 NUM_LOTE:T30 QTD_ATUAL:L DAT_INCLUSAO:H"},
    {"IMP_JSON", "SEQ_IMP_JSON:A NOM_ARQUIVO:T255! DAT_ARQUIVO:H DAT_IMPORTACAO:H LOG_IMPORTACAO:M"},
    {"IMP_JSON_NF", "SEQ_IMP_JSON_NF:A SEQ_IMP_JSON:L! SEQ_NOTA_FISCAL:L! ID_ORIGEM:L"},
    {"IMP_JSON_NF_ITEM", "SEQ_IMP_JSON_NF_ITEM:A SEQ_NOTA_FISCAL_ITEM:L! ID_ORIGEM:L SEQ_IMP_JSON_NF:L"},
};

// Index name, table, columns, unique.
struct Indice { QString nome, tabela, colunas; bool unico; };
// Expected explicit indexes; colunas lists the indexed columns in key order, joined by commas
// without spaces, exactly as indices() rebuilds them.
const QList<Indice> kIndices = {
    {"IX_PESSOA_CATEGORIA", "PESSOA", "COD_CATEGORIA_PESSOA", false},
    {"IX_PESSOA_NOM_PESSOA", "PESSOA", "NOM_PESSOA", false},
    {"IX_PRODUTO_NUM_REG_MS", "PRODUTO", "NUM_REG_MIN_SAUDE", false},
    {"IX_PRODUTO_COD_BARRA", "PRODUTO", "COD_BARRA", false},
    {"IX_PRODUTO_LABORATORIO", "PRODUTO", "NUM_PESSOA_LABORATORIO", false},
    {"IX_NOTA_FISCAL_TIPO_OPERACAO", "NOTA_FISCAL", "COD_TIPO_OPERACAO_NF", false},
    {"IX_NOTA_FISCAL_OPERACAO", "NOTA_FISCAL", "DAT_OPERACAO", false},
    {"IX_NOTA_FISCAL_DAT_NF", "NOTA_FISCAL", "DAT_NF", false},
    {"IX_NOTA_FISCAL_PESSOA", "NOTA_FISCAL", "NUM_PESSOA", false},
    {"IX_NOTA_FISCAL_ITEM_NF_PRD", "NOTA_FISCAL_ITEM", "SEQ_NOTA_FISCAL,SEQ_PRODUTO", false},
    {"IX_NOTA_FISCAL_ITEM_PRODUTO", "NOTA_FISCAL_ITEM", "SEQ_PRODUTO", false},
    {"IX_PERDA_SEQ_PRODUTO", "SAIDA_PRODUTO_PERDA", "SEQ_PRODUTO", false},
    {"IX_SAIDA_PRODUCAO_PERDA_OPERACAO", "SAIDA_PRODUTO_PERDA", "DAT_OPERACAO", false},
    {"IX_PERDA_FORNECEDOR", "SAIDA_PRODUTO_PERDA", "NUM_PESSOA", false},
    {"IX_INVENTARIO_PRODUTO_LOTE", "INVENTARIO", "SEQ_PRODUTO,NUM_LOTE", true},
    {"IX_DAT_INICIO_PERIODO", "TRANSMISSAO", "DAT_INICIO_PERIODO", false},
    {"IX_ID_ORGEM", "IMP_JSON_NF", "ID_ORIGEM", false},
    {"IX_NF", "IMP_JSON_NF", "SEQ_NOTA_FISCAL", false},
    {"IX_IMP_JSON_NF_IMP_JSON", "IMP_JSON_NF", "SEQ_IMP_JSON", false},
    {"IX_ID_ORGEM_ITEM", "IMP_JSON_NF_ITEM", "ID_ORIGEM", false},
    {"IX_NF_ITEM", "IMP_JSON_NF_ITEM", "SEQ_NOTA_FISCAL_ITEM", false},
    {"IX_IMP_JSON_NF_ITEM_JSON_NF", "IMP_JSON_NF_ITEM", "SEQ_IMP_JSON_NF", false},
};

// Relations: child table.column -> parent table, on update, on delete.
struct Relacao { QString tabela, coluna, pai, update, del; };
const QList<Relacao> kRelacoes = {
    {"PRODUTO", "COD_UNIDADE_MEDIDA", "UNIDADE_MEDIDA", "CASCADE", "RESTRICT"},
    {"PRODUTO", "NUM_PESSOA_LABORATORIO", "PESSOA", "CASCADE", "SET NULL"},
    {"NOTA_FISCAL", "NUM_PESSOA", "PESSOA", "CASCADE", "RESTRICT"},
    {"NOTA_FISCAL_ITEM", "SEQ_NOTA_FISCAL", "NOTA_FISCAL", "CASCADE", "CASCADE"},
    {"SAIDA_PRODUTO_PERDA", "NUM_PESSOA", "PESSOA", "CASCADE", "RESTRICT"},
    {"INVENTARIO", "SEQ_PRODUTO", "PRODUTO", "NO ACTION", "RESTRICT"},
    {"IMP_JSON_NF", "SEQ_IMP_JSON", "IMP_JSON", "CASCADE", "CASCADE"},
    {"IMP_JSON_NF_ITEM", "SEQ_IMP_JSON_NF", "IMP_JSON_NF", "CASCADE", "CASCADE"},
};

// Every view with the columns other units read from it.
const QList<QPair<QString, QString>> kViews = {
    {"vw_produto", "SEQ_PRODUTO NUM_PESSOA_LABORATORIO DES_UNIDADE_MEDIDA TIP_UNIDADE_MEDIDA PRODUTO_APRESENTACAO DES_CLASSE_TERAPEUTICA NOM_LABORATORIO"},
    {"vw_nota_fiscal_item", "SEQ_NOTA_FISCAL_ITEM DAT_VALIDADE PRODUTO_APRESENTACAO DES_APRESENTACAO COD_BARRA NUM_REG_MIN_SAUDE TIP_CLASSE_TERAPEUTICA DES_TIPO_PRODUTO DES_TIPO_RECEITUARIO DES_TIPO_USO_PRODUTO COD_UNIDADE_MEDIDA DES_UNIDADE_MEDIDA DES_CLASSE_TERAPEUTICA"},
    {"vw_inventario", "SEQ_INVENTARIO SIT_IMPORTADO DES_PRODUTO DES_APRESENTACAO NUM_REG_MIN_SAUDE COD_BARRA COD_UNIDADE_MEDIDA TIP_CLASSE_TERAPEUTICA DES_UNIDADE_MEDIDA PRODUTO_APRESENTACAO DES_TIPO_PRODUTO"},
    {"vw_entrada_compra", "SEQ_NOTA_FISCAL ID_NFE NUM_CPF_CNPJ NOM_PESSOA NOM_FANTASIA DES_TIPO_OPERACAO_NF"},
    {"VW_ENTRADA_TRANSFERENCIA", "SEQ_NOTA_FISCAL NUM_CPF_CNPJ NOM_PESSOA DES_TIPO_OPERACAO_NF"},
    {"VW_SAIDA_TRANSFERENCIA", "SEQ_NOTA_FISCAL NUM_CPF_CNPJ NOM_PESSOA DES_TIPO_OPERACAO_NF COD_ANVISA"},
    {"vw_saida_venda", "SEQ_NOTA_FISCAL NOM_PACIENTE NUM_CPF_CNPJ NOM_PESSOA NUM_DOCUMENTO DES_SIGLA_ORGAO_EMISSOR DES_TIPO_OPERACAO_NF COD_ANVISA DES_TIPO_RECEITUARIO NUM_CPF_CNPJ_CLIENTE NOM_PESSOA_CLIENTE NUM_DOCUMENTO_CLIENTE DES_SIGLA_ORGAO_EMISSOR_CLIENTE SEQ_TIPO_DOCUMENTO_CLIENTE DES_TIPO_USO_PRODUTO DES_TIPO_DOCUMENTO SEQ_ORGAO_EXPEDITOR SEQ_ORGAO_EXPEDITOR_CLIENTE SIG_UF_ORGAO_EMISSOR SIG_UF_ORGAO_EMISSOR_CLIENTE"},
    {"vw_saida_devolucao", "SEQ_NOTA_FISCAL NUM_CPF_CNPJ NOM_PESSOA DES_TIPO_OPERACAO_NF COD_ANVISA"},
    {"VW_NOTA_FISCAL", "SEQ_NOTA_FISCAL NUM_CPF_CNPJ NOM_PESSOA"},
    {"VW_CLIENTE", "NUM_PESSOA COD_SEXO COD_UF NOM_UF SIG_UF NOM_MUNICIPIO DES_CATEGORIA_PESSOA COD_CATEGORIA_PESSOA DES_TIPO_DOCUMENTO SIG_UF_ORGAO_EMISSOR ORGAO_EMISSOR"},
    {"vw_laboratorio", "NUM_PESSOA NOM_PESSOA NUM_CPF_CNPJ NOM_SIGLA"},
    {"VW_ESTABELECIMENTO", "NUM_PESSOA DAT_INVENTARIO SIT_DISTRIBUIDOR NOM_MUNICIPIO COD_UF SIG_UF"},
    {"VW_RESPONSAVEL_TECNICO", "NUM_PESSOA DES_SENHA_ANVISA NUM_CRF NOM_MUNICIPIO COD_UF SIG_UF"},
    {"VW_MEDICO", "NUM_PESSOA NUM_DOCUMENTO CRM_UF_NOME NOM_MUNICIPIO"},
    {"VW_PESSOA", "NUM_PESSOA NOM_PESSOA NUM_CPF_CNPJ NUM_DOCUMENTO SIT_CANCELADO DES_CATEGORIA_PESSOA"},
    {"VW_PESSOA_JURIDICA", "NUM_PESSOA COD_CATEGORIA_PESSOA COD_MUNICIPIO COD_UF"},
    {"vw_tipo_documento", "SEQ_TIPO_DOCUMENTO DES_TIPO_DOCUMENTO"},
    {"VW_UF", "COD_UF SIG_UF NOM_UF"},
    {"vw_municipio", "COD_MUNICIPIO NOM_MUNICIPIO COD_UF"},
    {"vw_estoque_atual", "SEQ_PRODUTO NUM_LOTE NUM_ANO NUM_MES QTD_ESTOQUE"},
    {"vw_rel_001", "DATA SEQ_PRODUTO DES_PRODUTO DES_APRESENTACAO QUANTIDADE OPERACAO NUM_REG_MIN_SAUDE"},
    {"vw_zzz", "COD_UF SIG_UF NOM_UF"},
};

} // namespace

// Data-driven and single checks, each run against its own freshly built database.
class TestEsquema : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Valid only between init and cleanup; m_fx is null outside that window.
    Database &db() { return m_fx->db(); }

private slots:
    // QtTest calls init before every test function and before every data row, so each row starts
    // from a newly created database.
    void init() { m_fx = std::make_unique<FixtureDb>(); }
    // Destroys the fixture and its database after each function or row, including after a failed
    // check.
    void cleanup() { m_fx.reset(); }

    // One row per table in kTabelas, named after the table so that a failure report names it.
    void tabelasEColunas_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("colunas");
        for (const auto &[t, c] : kTabelas)
            QTest::newRow(qPrintable(t)) << t << c;
    }
    // Parses each space-separated spec, such as COD_UF_CRM:S or SEQ_PRODUTO:L*!, into name, kind
    // and flags. It checks each column with sqlite3_table_column_metadata, then checks that the
    // table's columns match the spec names exactly and in order.
    void tabelasEColunas()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, colunas);
        QStringList esperadas, achadas;
        for (const QString &spec : colunas.split(u' ', Qt::SkipEmptyParts)) {
            const QString nome = spec.section(u':', 0, 0);
            // section from field 1 to the end keeps everything after the first colon; for
            // NUM_LOTE:T30*! this gives T30*!.
            QString tipo = spec.section(u':', 1);
            esperadas << nome;
            // A columns are expected to be primary keys even without a star.
            const bool pk = tipo.contains(u'*') || tipo == u"A";
            const bool notNull = tipo.contains(u'!');
            // After the flags are stripped, tipo is the bare kind plus any length, e.g. T30, which
            // the checks below read as tipo[0] and tipo.mid(1).
            tipo.remove(u'*').remove(u'!');

            const char *declared = nullptr, *collation = nullptr;
            int nn = 0, primary = 0, autoinc = 0;
            // Returns a non-OK code when the table or column does not exist, which the next line
            // reports with the table.column name. declared and collation point into SQLite-owned
            // memory, so they are turned into QStrings right away.
            const int rc = sqlite3_table_column_metadata(handle(db()), "main", qPrintable(tabela),
                                                         qPrintable(nome), &declared, &collation, &nn,
                                                         &primary, &autoinc);
            QVERIFY2(rc == SQLITE_OK, qPrintable(tabela + u'.' + nome));
            // Upper-cased so that a declaration written as varchar(50) still matches VARCHAR(50).
            const QString d = QString::fromLatin1(declared).toUpper();
            const QString what = tabela + u'.' + nome + u' ' + d;
            // In composite keys, such as the four starred columns of ESTOQUE, each column reports
            // primary != 0.
            QCOMPARE(primary != 0, pk);
            // The not-null flag is not demanded of L columns that are also keys. For
            // UNIDADE_MEDIDA the spec L*! only requires a key column, while T3*! on
            // CATEGORIA_PESSOA must also report not null.
            if (notNull && !(tipo == u"L" && pk))
                QVERIFY2(nn, qPrintable(what + " not null"));
            const QChar k = tipo[0];
            if (k == u'T' || k == u'C' || k == u'M') {
                // Every text-like kind (T, C and M) must use the PTBR collation, whatever its
                // declared type.
                QVERIFY2(QString::fromLatin1(collation) == u"PTBR", qPrintable(what + " collation"));
                // T30 must be declared VARCHAR(30); C must be CHAR(1) and M plain TEXT.
                if (k == u'T')
                    QVERIFY2(d == QStringLiteral("VARCHAR(%1)").arg(tipo.mid(1)), qPrintable(what));
                else
                    QVERIFY2(d == (k == u'C' ? u"CHAR(1)" : u"TEXT"), qPrintable(what));
            } else if (k == u'A') {
                // SQLite sets the autoinc flag only for an INTEGER PRIMARY KEY declared with
                // AUTOINCREMENT.
                QVERIFY2(d == u"INTEGER" && autoinc, qPrintable(what));
            } else if (k == u'L') {
                QVERIFY2(d == u"INTEGER", qPrintable(what));
            } else if (k == u'S') {
                QVERIFY2(d == u"SMALLINT", qPrintable(what));
            } else if (k == u'D' || k == u'H') {
                QVERIFY2(d == (k == u'D' ? u"DATE" : u"DATETIME"), qPrintable(what));
            } else if (k == u'N') {
                QVERIFY2(d == u"NUMERIC", qPrintable(what));
            } else {
                // Catches a mistyped kind letter in kTabelas itself.
                QFAIL(qPrintable("unknown kind " + what));
            }
        }
        QSqlQuery q = db().exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabela});
        while (q.next())
            achadas << q.value(0).toString();
        QCOMPARE(achadas, esperadas);
    }

    void nenhumaTabelaAMais()
    {
        QStringList esperadas;
        for (const auto &t : kTabelas)
            esperadas << t.first;
        // SQLITE_SEQUENCE exists because of the AUTOINCREMENT columns, and it is the only table
        // outside kTabelas that is accepted.
        esperadas << QStringLiteral("SQLITE_SEQUENCE");
        esperadas.sort();
        QCOMPARE(nomes(db(), "SELECT name FROM sqlite_master WHERE type = 'table'"), esperadas);
    }

    void indices()
    {
        QStringList esperados;
        for (const Indice &ix : kIndices) {
            esperados << ix.nome;
            // The index must exist on the expected table; a missing index yields an empty string
            // and fails here.
            QCOMPARE(db().scalar("SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=?",
                                 {ix.nome}).toString(), ix.tabela);
            QStringList cols;
            // seqno orders the columns as in the index key, so SEQ_NOTA_FISCAL,SEQ_PRODUTO does
            // not match an index built in the opposite order.
            QSqlQuery q = db().exec(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                    {ix.nome});
            while (q.next())
                cols << q.value(0).toString();
            QCOMPARE(cols.join(u','), ix.colunas);
            QCOMPARE(db().scalar("SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?",
                                 {ix.tabela, ix.nome}).toBool(), ix.unico);
        }
        esperados.sort();
        // Indexes that SQLite creates itself for key and unique constraints have a null sql, so
        // only explicitly created indexes are compared, and any extra one fails.
        QCOMPARE(nomes(db(), "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"),
                 esperados);
    }

    void relacoes()
    {
        int total = 0;
        for (const Relacao &r : kRelacoes) {
            // Each relation is looked up by its child column, and only the first matching row is
            // read.
            QSqlQuery q = db().exec(QStringLiteral("SELECT \"table\", on_update, on_delete FROM "
                                                   "pragma_foreign_key_list(?) WHERE \"from\" = ?"),
                                    {r.tabela, r.coluna});
            QVERIFY2(q.next(), qPrintable(r.tabela + u'.' + r.coluna));
            // The parent name is upper-cased because it is reported as written in the REFERENCES
            // clause.
            QCOMPARE(q.value(0).toString().toUpper(), r.pai);
            QCOMPARE(q.value(1).toString(), r.update);
            QCOMPARE(q.value(2).toString(), r.del);
        }
        for (const auto &t : kTabelas)
            total += db().scalar("SELECT count(*) FROM pragma_foreign_key_list(?)", {t.first}).toInt();
        QCOMPARE(total, kRelacoes.size());
    }

    void views()
    {
        QStringList esperadas;
        for (const auto &[view, colunas] : kViews) {
            esperadas << view.toUpper();
            // The view name is spliced into the text because identifiers cannot be bound. LIMIT 0
            // still provides the column names through record() without reading any data, and a
            // view that fails to compile fails at this point.
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
            const QSqlRecord rec = q.record();
            // Only the listed columns are required; a view may expose more.
            for (const QString &c : colunas.split(u' '))
                QVERIFY2(rec.indexOf(c) >= 0, qPrintable(view + u'.' + c));
            QSet<QString> unicos;
            for (int i = 0; i < rec.count(); ++i)
                QVERIFY2(!unicos.contains(rec.fieldName(i).toUpper()), qPrintable(view + " repeats " + rec.fieldName(i)));
        }
        esperadas.sort();
        // View names in kViews are mixed case, hence the upper-casing on both sides.
        QCOMPARE(nomes(db(), "SELECT name FROM sqlite_master WHERE type = 'view'"), esperadas);
    }

    // Each row is a query that yields one value, paired with its expected text; several rows join
    // codes with group_concat so that one comparison covers a whole table.
    void linhasDeCodigo_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        // ORDER BY 1 sorts the subquery by its first column, the code, and each entry joins code
        // and type; e.g. CLI with F gives CLIF.
        QTest::newRow("categorias") << "SELECT group_concat(COD_CATEGORIA_PESSOA || TIP_PESSOA, ' ') FROM (SELECT * FROM CATEGORIA_PESSOA ORDER BY 1)"
                                    << "CLIF ESTJ FILJ FORJ LABJ MEDF OPEF RETF";
        QTest::newRow("laboratório") << "SELECT DES_CATEGORIA_PESSOA FROM CATEGORIA_PESSOA WHERE COD_CATEGORIA_PESSOA='LAB'" << "Laboratório";
        QTest::newRow("operações") << "SELECT group_concat(COD_TIPO_OPERACAO_NF || COD_ANVISA, ' ') FROM (SELECT * FROM TIPO_OPERACAO_NF ORDER BY 1)"
                                   << "EPC1 EPT2 SPD0 SPT2 SPV3";
        QTest::newRow("devolução") << "SELECT DES_TIPO_OPERACAO_NF FROM TIPO_OPERACAO_NF WHERE COD_TIPO_OPERACAO_NF='SPD'" << "Saída por Devolução";
        QTest::newRow("receituários") << "SELECT group_concat(SEQ_TIPO_RECEITUARIO, ' ') FROM TIPO_RECEITUARIO" << "1 2 3 4 5";
        QTest::newRow("receituário 5") << "SELECT DES_TIPO_RECEITUARIO FROM TIPO_RECEITUARIO WHERE SEQ_TIPO_RECEITUARIO=5" << "Receita Antimicrobiano em 2 vias";
        QTest::newRow("usos") << "SELECT group_concat(SEQ_TIPO_USO_PRODUTO, ' ') FROM TIPO_USO_PRODUTO" << "1 2";
        QTest::newRow("perdas") << "SELECT group_concat(SEQ_TIPO_PERDA_PRODUTO, ' ') FROM TIPO_PERDA_PRODUTO" << "1 2 3 4 5 6 7 8 9 10";
        QTest::newRow("perda 9") << "SELECT DES_TIPO_PERDA_PRODUTO FROM TIPO_PERDA_PRODUTO WHERE SEQ_TIPO_PERDA_PRODUTO=9" << "Recolhimento do Frabricante";
        QTest::newRow("perda 10") << "SELECT DES_TIPO_PERDA_PRODUTO FROM TIPO_PERDA_PRODUTO WHERE SEQ_TIPO_PERDA_PRODUTO=10" << "Devolução ao Fornecedor/Distribuidora";
        // Each entry concatenates code, description and type; e.g. 1, Caixa(s) and M give
        // 1Caixa(s)M.
        QTest::newRow("unidades") << "SELECT group_concat(COD_UNIDADE_MEDIDA || DES_UNIDADE_MEDIDA || TIP_UNIDADE_MEDIDA, ' ') FROM UNIDADE_MEDIDA"
                                  << "1Caixa(s)M 2Frasco(s)M";
        QTest::newRow("tipo de produto") << "SELECT count(*) FROM TIPO_PRODUTO WHERE SEQ_TIPO_PRODUTO=1" << "1";
        QTest::newRow("documento 2") << "SELECT DES_TIPO_DOCUMENTO FROM TIPO_DOCUMENTO WHERE SEQ_TIPO_DOCUMENTO=2" << "CARTEIRA DE IDENTIDADE";
        QTest::newRow("documento 62") << "SELECT DES_TIPO_DOCUMENTO FROM TIPO_DOCUMENTO WHERE SEQ_TIPO_DOCUMENTO=62" << "CADASTRO NACIONAL DE PESSOA JURIDICA";
        QTest::newRow("emissores") << "SELECT count(*) FROM ORGAO_EXPEDITOR WHERE SIG_ORGAO_EMISSOR IN ('SSP','SRF','CRM','CRMV','CRO','RMS')" << "6";
        // Entries are code:SEQ_TIPO_RECEITUARIO sorted by code, so --:1 comes first.
        QTest::newRow("listas") << "SELECT group_concat(COD_LISTA_SUBSTANCIA || ':' || SEQ_TIPO_RECEITUARIO, ' ') FROM (SELECT * FROM LISTA_SUBSTANCIA ORDER BY 1)"
                                << "--:1 A1:4 A2:4 A3:4 B1:2 B2:2 C1:1 C2:3 C3:3 C4:3 C5:3 D1:0 D2:0";
        QTest::newRow("não se aplica") << "SELECT DES_LISTA_SUBSTANCIA FROM LISTA_SUBSTANCIA WHERE COD_LISTA_SUBSTANCIA='--'" << "Não se Aplica";
        QTest::newRow("estados") << "SELECT count(*) FROM UF" << "27";
        QTest::newRow("SP") << "SELECT SIG_UF || ' ' || NOM_UF FROM UF WHERE COD_UF=35" << "SP São Paulo";
        QTest::newRow("municípios") << "SELECT count(*) FROM MUNICIPIO" << "5571";
        // The left join keeps municipalities whose COD_UF has no UF row; a count of zero means
        // every municipality points to a state.
        QTest::newRow("município sem estado") << "SELECT count(*) FROM MUNICIPIO M LEFT JOIN UF U ON U.COD_UF=M.COD_UF WHERE U.COD_UF IS NULL" << "0";
        QTest::newRow("código fora da regra") << "SELECT NOM_MUNICIPIO FROM MUNICIPIO WHERE COD_MUNICIPIO=2201919" << "Bom Princípio do Piauí";
        QTest::newRow("capital") << "SELECT NOM_MUNICIPIO FROM MUNICIPIO WHERE COD_MUNICIPIO=3550308" << "São Paulo";
        QTest::newRow("CID10") << "SELECT count(*) FROM CID10" << "12451";
        // Codes must be stored without a dot and with three or four characters, e.g. A000; A09
        // below is a category kept without subcodes.
        QTest::newRow("CID10 sem ponto") << "SELECT count(*) FROM CID10 WHERE COD_CID LIKE '%.%' OR length(COD_CID) NOT IN (3,4)" << "0";
        QTest::newRow("CID10 A000") << "SELECT DES_CID FROM CID10 WHERE COD_CID='A000'" << "Cólera devida a Vibrio cholerae 01, biótipo cholerae";
        QTest::newRow("CID10 categoria sem sub") << "SELECT count(*) FROM CID10 WHERE COD_CID='A09'" << "1";
        // The comparison yields 1 when true, so this only checks a lower bound on the row count.
        QTest::newRow("DCB") << "SELECT count(*) > 9000 FROM DCB" << "1";
        QTest::newRow("DCB atual") << "SELECT group_concat(COD_DCB || COD_LISTA_SUBSTANCIA, ' ') FROM (SELECT * FROM DCB WHERE COD_DCB IN "
                                      "('01749','02557','01918','03745','09608','09561','06041','09713','10780','09698','05232','10656') ORDER BY 1)"
                                   << "01749C1 01918C1 02557C1 03745C1 05232C1 06041A3 09561C1 09608C1 09698A3 09713C1 10656A1 10780C1";
        QTest::newRow("DCB nome") << "SELECT DES_DCB FROM DCB WHERE COD_DCB='10656'" << "CLORIDRATO DE TAPENTADOL - PALEXIS LP";
        QTest::newRow("DCB lítio") << "SELECT DES_DCB FROM DCB WHERE COD_DCB='01749'" << "CARBONATO DE LÍTIO";
        QTest::newRow("DCB lista") << "SELECT COD_LISTA_SUBSTANCIA FROM DCB WHERE COD_DCB='00001'" << "C4";
        // A freshly installed database holds no PESSOA rows.
        QTest::newRow("sem estabelecimento") << "SELECT count(*) FROM PESSOA" << "0";
    }
    // scalar returns the first column of the first row. Converting it to text lets counts and
    // strings share one comparison; e.g. a count(*) of 27 becomes "27".
    void linhasDeCodigo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        QCOMPARE(db().scalar(sql).toString(), esperado);
    }

    void versaoEArquivoPrivado()
    {
        // A freshly installed database already carries the latest user_version, so atualiza must
        // return 0 on it.
        QCOMPARE(db().scalar("PRAGMA user_version").toInt(), Esquema::versaoMaisRecente());
        QCOMPARE(Esquema::atualiza(db()), 0);
        TempPastaSistema pasta;
        const QString novo = pasta.file("novo.dat");
        // Creates a second database at a new path inside the temporary folder.
        Esquema::criaBancoInstalado(novo);
        const auto perms = QFile::permissions(novo);
        // The created file must not be readable or writable by group or others.
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
        // No working file with the .criando suffix may remain after creation.
        QVERIFY(!QFile::exists(novo + ".criando"));
        // Creating a database over an existing file must throw Error.
        QVERIFY_THROWS_EXCEPTION(Error, Esquema::criaBancoInstalado(novo));
    }

    void bancoDeVersaoMaisNovaERecusado()
    {
        // Marks the database as one version newer than this code knows.
        db().exec(QStringLiteral("PRAGMA user_version = %1").arg(Esquema::versaoMaisRecente() + 1));
        QVERIFY_THROWS_EXCEPTION(Error, Esquema::atualiza(db()));
        // The refusal leaves the data untouched, so UF still holds its 27 rows.
        QCOMPARE(db().scalar("SELECT count(*) FROM UF").toInt(), 27);
    }
};

// Builds a main that runs the tests under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestEsquema)
#include "tst_esquema.moc"
