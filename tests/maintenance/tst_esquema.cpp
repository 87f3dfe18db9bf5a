#include "maintenance/Esquema.h"
#include "maintenance/Instalacao.h"
#include "frame/global.h"
#include "frame/uDmQuivarel.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "testsupport/FixtureDb.h"

#include <QDir>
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

// Runs a query and returns its first column as upper-cased, sorted strings, so lists of names
// compare regardless of case and of the order SQLite returns them in.
QStringList nomes(Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << q.value(0).toString().toUpper();
    out.sort();
    return out;
}

// Reaches the raw sqlite3 connection behind the Qt driver: the driver's handle is a QVariant
// holding a sqlite3 pointer, data() yields the address of that pointer, and that address is
// dereferenced. It is needed for sqlite3_table_column_metadata, which Qt does not wrap.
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
                    "ID_ORIGEM:L SIT_CANCELADO:C DAT_INCLUSAO:H SIT_DATA_NF:C"},
    {"NOTA_FISCAL_ITEM", "SEQ_NOTA_FISCAL_ITEM:A SEQ_NOTA_FISCAL:L SEQ_PRODUTO:L NUM_LOTE_PRODUTO:T30 "
                         "QTD_PRODUTO:L QTD_RECEITA:L DAT_VALIDADE:D SIT_USO_PROLONGADO:T1 "
                         "COD_PRODUTO_NFE:T20 ID_ORIGEM:L SEQ_TIPO_RECEITUARIO:L SEQ_TIPO_USO_PRODUTO:L DAT_INCLUSAO:H "
                         "NUM_LOTE_NFE:T30 DAT_VALIDADE_NFE:D COD_ITEM_NFE:T60 COD_BARRA_NFE:T30"},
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
    {"RECALCULO_ESTOQUE", "ID:L*"},
};

// Index name, table, columns, unique.
struct Indice { QString nome, tabela, colunas; bool unico; };
// Names are compared exactly with sqlite_master, while the columns are compared as a comma-joined
// string in index order, so "SEQ_PRODUTO,NUM_LOTE" differs from "NUM_LOTE,SEQ_PRODUTO". Only
// indexes that have SQL text belong here; those SQLite builds itself for keys are not listed.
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
    {"IX_NOTA_FISCAL_ID_NFE", "NOTA_FISCAL", "ID_NFE", false},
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
    {"IX_NOTA_FISCAL_PACIENTE_VETERINARIO", "NOTA_FISCAL", "SEQ_TIPO_USO_PRODUTO", false},
    {"IX_PESSOA_SEM_NOME", "PESSOA", "NOM_PESSOA", false},
    // The JSON sales import's look-ups (a later migration).
    {"IX_NOTA_FISCAL_ID_ORIGEM", "NOTA_FISCAL", "ID_ORIGEM,NUM_PESSOA", false},
    {"IX_PESSOA_NOME_DOCUMENTO", "PESSOA", "NOM_PESSOA,NUM_DOCUMENTO", false},
    // The notes the upgrade has yet to settle on their invoice date (a later migration).
    {"IX_NOTA_FISCAL_DATA_NF_PENDENTE", "NOTA_FISCAL", "SIT_DATA_NF", false},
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
    {"vw_login", "NUM_PESSOA NUM_CPF_CNPJ NOM_PESSOA DES_EMAIL DES_SENHA_OPERADOR COD_CATEGORIA_PESSOA COD_UF"},
    {"vw_Operador", "NUM_PESSOA NUM_CPF_CNPJ NOM_PESSOA COD_UF"},
};

} // namespace

// Slots run in declaration order, each between init() and cleanup(); a slot ending in _data
// supplies the rows of the slot of the same name without the suffix.
class TestEsquema : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Valid only between init() and cleanup(), while m_fx holds a fixture.
    Database &db() { return m_fx->db(); }

private slots:
    // A new fixture per slot means every slot starts from a freshly installed database at the
    // latest version, with no people, products or notes.
    void init() { m_fx = std::make_unique<FixtureDb>(); }
    // Releasing the fixture closes its database before the next slot builds one.
    void cleanup() { m_fx.reset(); }

    // One row per table, named after the table, so a failure names the table it happened in.
    void tabelasEColunas_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("colunas");
        for (const auto &[t, c] : kTabelas)
            QTest::newRow(qPrintable(t)) << t << c;
    }
    // Each spec such as "COD_CATEGORIA_PESSOA:T3*!" splits into the name "COD_CATEGORIA_PESSOA"
    // and the kind "T3*!". That gives key true and not-null true, and once the marks are removed
    // the kind "T3" must be declared VARCHAR(3) with collation PTBR.
    void tabelasEColunas()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, colunas);
        QStringList esperadas, achadas;
        // Splitting on spaces with empty parts skipped lets the long specs in kTabelas span
        // several string literals joined by spaces.
        for (const QString &spec : colunas.split(u' ', Qt::SkipEmptyParts)) {
            const QString nome = spec.section(u':', 0, 0);
            // section(':', 1) keeps everything after the first colon, marks included.
            QString tipo = spec.section(u':', 1);
            esperadas << nome;
            // An autonumber column counts as a key without a "*", because the "A" kind is checked
            // below as an INTEGER AUTOINCREMENT column, which SQLite only allows on the primary
            // key.
            const bool pk = tipo.contains(u'*') || tipo == u"A";
            const bool notNull = tipo.contains(u'!');
            tipo.remove(u'*').remove(u'!');

            const char *declared = nullptr, *collation = nullptr;
            // Output slots of sqlite3_table_column_metadata; declared and collation point into
            // SQLite's own memory and are only read here.
            int nn = 0, primary = 0, autoinc = 0;
            const int rc = sqlite3_table_column_metadata(handle(db()), "main", qPrintable(tabela),
                                                         qPrintable(nome), &declared, &collation, &nn,
                                                         &primary, &autoinc);
            // A non-OK code means the column does not exist in the table; it is reported with its
            // qualified name.
            QVERIFY2(rc == SQLITE_OK, qPrintable(tabela + u'.' + nome));
            // SQLite returns the declared type as written in CREATE TABLE, so it is upper-cased
            // before being compared with the expected spellings.
            const QString d = QString::fromLatin1(declared).toUpper();
            const QString what = tabela + u'.' + nome + u' ' + d;
            // The key flag must match both ways: a column SQLite counts as a key that the spec
            // does not mark fails as well.
            QCOMPARE(primary != 0, pk);
            // The not-null flag is not checked for integer key columns such as
            // "COD_UNIDADE_MEDIDA:L*!". For every other column marked "!" SQLite must report NOT
            // NULL; unmarked columns are not checked for nullability.
            if (notNull && !(tipo == u"L" && pk))
                QVERIFY2(nn, qPrintable(what + " not null"));
            // The first letter chooses the check; for "T" the rest of the kind is the length, so
            // "T50" must be declared VARCHAR(50).
            const QChar k = tipo[0];
            if (k == u'T' || k == u'C' || k == u'M') {
                // Every text-like kind (T, C and M) must use the PTBR collation.
                QVERIFY2(QString::fromLatin1(collation) == u"PTBR", qPrintable(what + " collation"));
                if (k == u'T')
                    QVERIFY2(d == QStringLiteral("VARCHAR(%1)").arg(tipo.mid(1)), qPrintable(what));
                else
                    QVERIFY2(d == (k == u'C' ? u"CHAR(1)" : u"TEXT"), qPrintable(what));
            } else if (k == u'A') {
                // The autoinc output is set only for AUTOINCREMENT columns, which are also what
                // make SQLITE_SEQUENCE appear in nenhumaTabelaAMais.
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
                // A kind letter outside the legend above the struct fails the row rather than
                // passing unchecked.
                QFAIL(qPrintable("unknown kind " + what));
            }
        }
        QSqlQuery q = db().exec(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {tabela});
        while (q.next())
            achadas << q.value(0).toString();
        QCOMPARE(achadas, esperadas);
    }

    // Lists every expected table plus SQLITE_SEQUENCE, which SQLite creates on its own for tables
    // with AUTOINCREMENT columns; nomes upper-cases the names, so sqlite_sequence matches.
    void nenhumaTabelaAMais()
    {
        QStringList esperadas;
        for (const auto &t : kTabelas)
            esperadas << t.first;
        esperadas << QStringLiteral("SQLITE_SEQUENCE");
        esperadas.sort();
        QCOMPARE(nomes(db(), "SELECT name FROM sqlite_master WHERE type = 'table'"), esperadas);
    }

    // For each expected index this checks the owning table, the column order and uniqueness, then
    // checks that the set of named indexes in the database is exactly the expected one.
    void indices()
    {
        QStringList esperados;
        for (const Indice &ix : kIndices) {
            esperados << ix.nome;
            // tbl_name is compared case-sensitively, so the index must be on the table as spelled
            // in kIndices.
            QCOMPARE(db().scalar("SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=?",
                                 {ix.nome}).toString(), ix.tabela);
            QStringList cols;
            QSqlQuery q = db().exec(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                    {ix.nome});
            while (q.next())
                cols << q.value(0).toString();
            QCOMPARE(cols.join(u','), ix.colunas);
            QCOMPARE(db().scalar("SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?",
                                 {ix.tabela, ix.nome}).toBool(), ix.unico);
        }
        esperados.sort();
        // The indexes SQLite creates for primary keys and unique constraints have NULL sql, so the
        // filter leaves only indexes created by name.
        QCOMPARE(nomes(db(), "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"),
                 esperados);
    }

    // Checks each expected relation's parent and actions, then checks that the relation count over
    // all expected tables equals the list size, so an extra foreign key on any listed table fails.
    void relacoes()
    {
        int total = 0;
        for (const Relacao &r : kRelacoes) {
            QSqlQuery q = db().exec(QStringLiteral("SELECT \"table\", on_update, on_delete FROM "
                                                   "pragma_foreign_key_list(?) WHERE \"from\" = ?"),
                                    {r.tabela, r.coluna});
            // Only the first matching row is read; a missing relation fails with the child
            // column's name.
            QVERIFY2(q.next(), qPrintable(r.tabela + u'.' + r.coluna));
            QCOMPARE(q.value(0).toString().toUpper(), r.pai);
            QCOMPARE(q.value(1).toString(), r.update);
            QCOMPARE(q.value(2).toString(), r.del);
        }
        for (const auto &t : kTabelas)
            total += db().scalar("SELECT count(*) FROM pragma_foreign_key_list(?)", {t.first}).toInt();
        QCOMPARE(total, kRelacoes.size());
    }

    // Checks that each view runs and exposes the listed columns, then checks that the views in the
    // database are exactly those listed.
    void views()
    {
        QStringList esperadas;
        for (const auto &[view, colunas] : kViews) {
            // Upper-cased because the list mixes spellings such as vw_produto and VW_CLIENTE, and
            // nomes upper-cases what sqlite_master returns.
            esperadas << view.toUpper();
            // LIMIT 0 compiles and runs the view without reading rows. That is enough to get its
            // column names, and it fails if the view refers to something that no longer exists.
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view));
            const QSqlRecord rec = q.record();
            // The split is on single spaces, so a doubled space in kViews would ask for an empty
            // column name and fail.
            for (const QString &c : colunas.split(u' '))
                QVERIFY2(rec.indexOf(c) >= 0, qPrintable(view + u'.' + c));
            QSet<QString> unicos;
            for (int i = 0; i < rec.count(); ++i)
                QVERIFY2(!unicos.contains(rec.fieldName(i).toUpper()), qPrintable(view + " repeats " + rec.fieldName(i)));
        }
        esperadas.sort();
        QCOMPARE(nomes(db(), "SELECT name FROM sqlite_master WHERE type = 'view'"), esperadas);
    }

    // Each row is a query returning one value plus its expected text, checking the seed data the
    // installation writes.
    void linhasDeCodigo_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        // group_concat over an ordered subquery gives a stable string. With three-letter codes and
        // a one-letter type, "CLIF" is code CLI with type F.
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
        QTest::newRow("perda 9") << "SELECT DES_TIPO_PERDA_PRODUTO FROM TIPO_PERDA_PRODUTO WHERE SEQ_TIPO_PERDA_PRODUTO=9" << "Recolhimento do Fabricante";
        QTest::newRow("perda 10") << "SELECT DES_TIPO_PERDA_PRODUTO FROM TIPO_PERDA_PRODUTO WHERE SEQ_TIPO_PERDA_PRODUTO=10" << "Devolução ao Fornecedor/Distribuidora";
        QTest::newRow("unidades") << "SELECT group_concat(COD_UNIDADE_MEDIDA || DES_UNIDADE_MEDIDA || TIP_UNIDADE_MEDIDA, ' ') FROM UNIDADE_MEDIDA"
                                  << "1Caixa(s)M 2Frasco(s)M";
        QTest::newRow("tipo de produto") << "SELECT count(*) FROM TIPO_PRODUTO WHERE SEQ_TIPO_PRODUTO=1" << "1";
        QTest::newRow("documento 2") << "SELECT DES_TIPO_DOCUMENTO FROM TIPO_DOCUMENTO WHERE SEQ_TIPO_DOCUMENTO=2" << "CARTEIRA DE IDENTIDADE";
        QTest::newRow("documento 62") << "SELECT DES_TIPO_DOCUMENTO FROM TIPO_DOCUMENTO WHERE SEQ_TIPO_DOCUMENTO=62" << "CADASTRO NACIONAL DE PESSOA JURIDICA";
        QTest::newRow("emissores") << "SELECT count(*) FROM ORGAO_EXPEDITOR WHERE SIG_ORGAO_EMISSOR IN ('SSP','SRF','CRM','CRMV','CRO','RMS')" << "6";
        // Each entry joins the code, a colon and the prescription type, so "A1:4" is list A1 with
        // type 4.
        QTest::newRow("listas") << "SELECT group_concat(COD_LISTA_SUBSTANCIA || ':' || SEQ_TIPO_RECEITUARIO, ' ') FROM (SELECT * FROM LISTA_SUBSTANCIA ORDER BY 1)"
                                << "--:1 A1:4 A2:4 A3:4 B1:2 B2:2 C1:1 C2:3 C3:3 C4:3 C5:3 D1:0 D2:0";
        QTest::newRow("não se aplica") << "SELECT DES_LISTA_SUBSTANCIA FROM LISTA_SUBSTANCIA WHERE COD_LISTA_SUBSTANCIA='--'" << "Não se Aplica";
        QTest::newRow("estados") << "SELECT count(*) FROM UF" << "27";
        QTest::newRow("SP") << "SELECT SIG_UF || ' ' || NOM_UF FROM UF WHERE COD_UF=35" << "SP São Paulo";
        QTest::newRow("municípios") << "SELECT count(*) FROM MUNICIPIO" << "5571";
        // A left join that finds no state confirms that every municipality's state code exists in
        // UF.
        QTest::newRow("município sem estado") << "SELECT count(*) FROM MUNICIPIO M LEFT JOIN UF U ON U.COD_UF=M.COD_UF WHERE U.COD_UF IS NULL" << "0";
        QTest::newRow("código fora da regra") << "SELECT NOM_MUNICIPIO FROM MUNICIPIO WHERE COD_MUNICIPIO=2201919" << "Bom Princípio do Piauí";
        QTest::newRow("capital") << "SELECT NOM_MUNICIPIO FROM MUNICIPIO WHERE COD_MUNICIPIO=3550308" << "São Paulo";
        QTest::newRow("CID10") << "SELECT count(*) FROM CID10" << "12451";
        // Codes are stored without the dot and with three or four characters, so "A000" is the
        // stored form.
        QTest::newRow("CID10 sem ponto") << "SELECT count(*) FROM CID10 WHERE COD_CID LIKE '%.%' OR length(COD_CID) NOT IN (3,4)" << "0";
        QTest::newRow("CID10 A000") << "SELECT DES_CID FROM CID10 WHERE COD_CID='A000'" << "Cólera devida a Vibrio cholerae 01, biótipo cholerae";
        QTest::newRow("CID10 categoria sem sub") << "SELECT count(*) FROM CID10 WHERE COD_CID='A09'" << "1";
        QTest::newRow("DCB") << "SELECT count(*) FROM DCB WHERE SIT_CANCELADO = 'N'" << "12736";
        // The control lists of Portaria 344 as consolidated by RDC 1.036/2026.
        QTest::newRow("B2 anorexígenos") << "SELECT group_concat(DES_DCB, ', ') FROM (SELECT DES_DCB FROM DCB WHERE COD_LISTA_SUBSTANCIA = 'B2' "
                                            "AND COD_DCB IN (SELECT COD_DCB FROM DCB WHERE DES_DCB NOT LIKE '% %') ORDER BY 1)"
                                         << "AMINOREX, ANFEPRAMONA, FEMPROPOREX, FENDIMETRAZINA, FENTERMINA, MAZINDOL, MEFENOREX, SIBUTRAMINA";
        // Code "00001" is in the IN list but absent from the expected result, so it must have no
        // list: concatenating with a NULL list yields NULL, and group_concat skips it.
        QTest::newRow("listas de referência") << "SELECT group_concat(COD_DCB || COD_LISTA_SUBSTANCIA, ' ') FROM (SELECT * FROM DCB WHERE COD_DCB IN "
                                                 "('05110','02545','02557','07984','01749','06041','10655','10656','09708','00001') ORDER BY 1)"
                                              << "01749C1 02545A2 02557A2 05110C2 06041B1 07984B2 09708A3 10655A1 10656A1";
        // Fails when any substance names a list not in LISTA_SUBSTANCIA, or is still in list C4.
        QTest::newRow("só listas dispensáveis") << "SELECT count(*) FROM DCB WHERE COD_LISTA_SUBSTANCIA NOT IN "
                                                   "(SELECT COD_LISTA_SUBSTANCIA FROM LISTA_SUBSTANCIA) OR COD_LISTA_SUBSTANCIA = 'C4'" << "0";
        QTest::newRow("DCB nome") << "SELECT DES_DCB FROM DCB WHERE COD_DCB='10655'" << "TAPENTADOL";
        QTest::newRow("DCB lítio") << "SELECT DES_DCB FROM DCB WHERE COD_DCB='01749'" << "CARBONATO DE LÍTIO";
        // ifnull keeps a row with no list in the result. The expected text has 07916 marked S and
        // 11096 marked N, both in B1.
        QTest::newRow("DCB mudou de código") << "SELECT group_concat(x, ' ') FROM (SELECT COD_DCB || SIT_CANCELADO || "
                                                "ifnull(COD_LISTA_SUBSTANCIA, '') AS x FROM DCB WHERE COD_DCB IN ('07916','11096') ORDER BY 1)"
                                             << "07916SB1 11096NB1";
        // The installation writes no people, so the establishment and the operators must be
        // registered afterwards.
        QTest::newRow("sem estabelecimento") << "SELECT count(*) FROM PESSOA" << "0";
    }
    // scalar returns the first column of the first row; a query returning no row yields an empty
    // string, which only matches an empty expectation.
    void linhasDeCodigo()
    {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        QCOMPARE(db().scalar(sql).toString(), esperado);
    }

    // Builds a small data set and checks how the sale, return and movement views join it.
    void visoesJuntamSuasLinhas()
    {
        // COD_UF 35 and 33 are the state codes that the expected rows read back as SP and RJ.
        const int medico = m_fx->pessoa("MED", "Dra. Ana", "12345678909",
                                        {{"NUM_DOCUMENTO", "1234"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}, {"COD_UF_ORGAO_EMISSOR", 35}});
        const int cliente = m_fx->pessoa("CLI", "João", "11144477735",
                                         {{"NUM_DOCUMENTO", "998877"}, {"DES_SIGLA_ORGAO_EMISSOR", "SSP"}, {"COD_UF_ORGAO_EMISSOR", 33}});
        const int filial = m_fx->pessoa("FIL", "Filial Centro", "11222333000181");
        const int produto = m_fx->produto("CLONAZEPAM", "1.0023.0081.002-0");
        // The sale's person is the prescriber; the client is linked through NUM_PESSOA_CLIENTE,
        // and both come back in separate columns of vw_saida_venda.
        const int venda = m_fx->nota("SPV", medico, QDate(2024, 3, 5), {},
                                     {{"NUM_PESSOA_CLIENTE", cliente}, {"SEQ_TIPO_RECEITUARIO", 1}});
        m_fx->item(venda, produto, "L1", 2);
        m_fx->nota("SPV", 0, QDate(2024, 3, 6));     // no prescriber yet: still listed
        m_fx->nota("SPD", filial, QDate(2024, 3, 7));
        m_fx->nota("SPD", 0, QDate(2024, 3, 8));     // a return without its branch: not listed
        m_fx->nota("EPC", filial, QDate(2024, 3, 9));
        m_fx->inventario(produto, "L1", 10);
        m_fx->perda(produto, "L1", 1, QDate(2024, 3, 12));

        // Returns each row with its fields joined by "|". Null fields become empty strings, which
        // is how the sale without a prescriber shows its blank columns.
        auto linhas = [&](const QString &sql) {
            QStringList out;
            QSqlQuery q = db().exec(sql);
            while (q.next()) {
                QStringList campos;
                for (int i = 0; i < q.record().count(); ++i)
                    campos << q.value(i).toString();
                out << campos.join(u'|');
            }
            return out;
        };
        // Both sales appear, the second with every joined column empty, so the view keeps sales
        // whose person is passed as 0.
        QCOMPARE(linhas("SELECT DAT_NF, NOM_PESSOA, NUM_DOCUMENTO, SIG_UF_ORGAO_EMISSOR, NOM_PESSOA_CLIENTE, "
                        "NUM_DOCUMENTO_CLIENTE, SIG_UF_ORGAO_EMISSOR_CLIENTE, DES_TIPO_OPERACAO_NF FROM vw_saida_venda "
                        "ORDER BY DAT_NF"),
                 QStringList({"2024-03-05|Dra. Ana|1234|SP|João|998877|RJ|Saída por Venda",
                              "2024-03-06|||||||Saída por Venda"}));
        // Only the return with a branch appears; the one whose person is 0 is dropped.
        QCOMPARE(linhas("SELECT DAT_NF, NOM_PESSOA, NUM_CPF_CNPJ, DES_TIPO_OPERACAO_NF FROM vw_saida_devolucao"),
                 QStringList({"2024-03-07|Filial Centro|11222333000181|Saída por Devolução"}));
        // Inventory, note items on the invoice date with their code, losses on the day they happened.
        QCOMPARE(linhas("SELECT DATA, OPERACAO, QUANTIDADE, DES_PRODUTO FROM vw_rel_001 ORDER BY DATA"),
                 QStringList({"1950-01-01|I|10|CLONAZEPAM", "2024-03-05|SPV|2|CLONAZEPAM", "2024-03-11|S|1|CLONAZEPAM"}));
    }

    // Reproduces the state of an older installed database, then checks that rerunning the
    // migrations after version 4 restores the substances' lists, names and codes.
    void listasDeControleNoBancoInstalado()
    {
        // A database installed with the lists of 2012 gets the current ones; its products follow a
        // substance the register moved to another code.
        db().exec(QStringLiteral("UPDATE DCB SET COD_LISTA_SUBSTANCIA = NULL, DES_DCB = 'ISOTRETINOINA' WHERE COD_DCB = '05110'"));
        // Putting 00001 in list C4 and deleting 10655 give the migrations a wrong list and a
        // missing substance to mend.
        db().exec(QStringLiteral("UPDATE DCB SET COD_LISTA_SUBSTANCIA = 'C4' WHERE COD_DCB = '00001'"));
        db().exec(QStringLiteral("DELETE FROM DCB WHERE COD_DCB = '10655'"));
        // The product points to 07916, the code expected to end up cancelled, so the migration
        // must move the product to 11096.
        const int produto = m_fx->produto(QStringLiteral("BUTISOL"), {}, QStringLiteral("2"), {{"COD_DCB", "07916"}});
        // Lowering user_version makes atualiza rerun every migration numbered above 4 on this
        // data.
        db().exec(QStringLiteral("PRAGMA user_version = 4"));
        // atualiza returns how many migrations it applied, as colunasAcrescentadasUmaVez shows by
        // counting migration files.
        QVERIFY(Esquema::atualiza(db()) >= 1);
        // Expected: 00001 without a list, 05110 back in C2 with its accented name, and 10655
        // reinserted in A1.
        QCOMPARE(db().scalar(QStringLiteral("SELECT group_concat(COD_DCB || ifnull(COD_LISTA_SUBSTANCIA, '-') || DES_DCB, ' ') "
                                            "FROM (SELECT * FROM DCB WHERE COD_DCB IN ('00001','05110','10655') ORDER BY 1)")).toString(),
                 QStringLiteral("00001-ABACAVIR 05110C2ISOTRETINOÍNA 10655A1TAPENTADOL"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COD_DCB FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {produto}).toString(),
                 QStringLiteral("11096"));
    }

    // The loss type installed misspelt is mended in a user's file; a description the user wrote stays.
    void descricaoDaPerdaInstalada_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("depois");
        QTest::newRow("como instalada") << "Recolhimento do Frabricante" << "Recolhimento do Fabricante";
        QTest::newRow("escrita pelo usuário") << "Recolhido pelo laboratório" << "Recolhido pelo laboratório";
    }
    // Sets the description of loss type 9, rewinds to version 11 and reruns the migrations; the
    // misspelt installed text is replaced, and any other text is kept.
    void descricaoDaPerdaInstalada()
    {
        QFETCH(QString, antes);
        QFETCH(QString, depois);
        db().exec(
            QStringLiteral("UPDATE TIPO_PERDA_PRODUTO SET DES_TIPO_PERDA_PRODUTO = ? WHERE SEQ_TIPO_PERDA_PRODUTO = 9"),
            {antes});
        db().exec(QStringLiteral("PRAGMA user_version = 11"));
        QVERIFY(Esquema::atualiza(db()) >= 1);
        QCOMPARE(db().scalar("SELECT DES_TIPO_PERDA_PRODUTO FROM TIPO_PERDA_PRODUTO WHERE SEQ_TIPO_PERDA_PRODUTO = 9")
                     .toString(),
                 depois);
    }

    // A fresh fixture is already at the latest version, so atualiza applies nothing and returns 0.
    void versaoEArquivoPrivado()
    {
        QCOMPARE(db().scalar("PRAGMA user_version").toInt(), Esquema::versaoMaisRecente());
        QCOMPARE(Esquema::atualiza(db()), 0);
        // TempPastaSistema gives a scratch folder, and criaBancoInstalado builds the installed
        // database there under the given name.
        TempPastaSistema pasta;
        const QString novo = pasta.file("novo.dat");
        Esquema::criaBancoInstalado(novo);
        const auto perms = QFile::permissions(novo);
        // No read or write permission may be left for group or others.
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
        // The ".criando" name must not remain after a successful build.
        QVERIFY(!QFile::exists(novo + ".criando"));
        // Building over a file that already exists must throw Error.
        QVERIFY_THROWS_EXCEPTION(Error, Esquema::criaBancoInstalado(novo));
    }

    // A file of the structure before the NF-e items kept their invoice's batch gets the columns
    // (the batch compared as every batch is); running the migration again changes nothing.
    void colunasAcrescentadasUmaVez()
    {
        // Drops the two NF-e columns, adds an item with lot 'AB1' and rewinds to version 7, giving
        // the shape of a file from before those columns existed.
        db().execScript(QStringLiteral("ALTER TABLE NOTA_FISCAL_ITEM DROP COLUMN DAT_VALIDADE_NFE;"
                                       "ALTER TABLE NOTA_FISCAL_ITEM DROP COLUMN NUM_LOTE_NFE;"
                                       "INSERT INTO NOTA_FISCAL_ITEM (NUM_LOTE_PRODUTO) VALUES ('AB1');"
                                       "PRAGMA user_version = 7;"));
        // The migrations after the 7th (their numbers may leave gaps).
        int depois = 0;
        // Counts the migration files in the resources whose number, the part of the name before
        // the first "_", is above 7; a name without a number reads as 0 and is not counted.
        for (const QString &nome : QDir(QStringLiteral(":/data/migrations")).entryList({QStringLiteral("*.sql")}))
            depois += nome.section(u'_', 0, 0).toInt() > 7 ? 1 : 0;
        // Every later migration runs once, so the count returned equals the number of files
        // counted.
        QCOMPARE(Esquema::atualiza(db()), depois);
        // Values written after the first run, in lower case, must survive the second run.
        db().exec(QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET NUM_LOTE_NFE = 'ab1', DAT_VALIDADE_NFE = '2026-01-31'"));
        db().exec(QStringLiteral("PRAGMA user_version = 7"));
        // Rerunning from 7 applies the same migrations again; they must neither fail on columns
        // that already exist nor overwrite their values.
        QCOMPARE(Esquema::atualiza(db()), depois);
        // The lot stored as 'ab1' must equal 'AB1' under the column's comparison, and the date
        // written must still be there.
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM WHERE NUM_LOTE_NFE = 'AB1' "
                             "AND DAT_VALIDADE_NFE = '2026-01-31'").toInt(), 1);
    }

    void bancoDeVersaoMaisNovaERecusado()
    {
        // A file marked with a version one above the newest known version.
        db().exec(QStringLiteral("PRAGMA user_version = %1").arg(Esquema::versaoMaisRecente() + 1));
        // atualiza must throw Error for it, and the UF count that follows shows the data is still
        // there and readable.
        QVERIFY_THROWS_EXCEPTION(Error, Esquema::atualiza(db()));
        QCOMPARE(db().scalar("SELECT count(*) FROM UF").toInt(), 27);
    }

    // "+" joins to null when a part is null; "&" counts a null part as empty.
    void viewsComNulos()
    {
        // Creates a client with the given extra fields and reads that client's ORGAO_EMISSOR from
        // VW_CLIENTE; state 35 reads as SP.
        auto orgao = [&](const QVariantMap &extra) {
            const int p = m_fx->pessoa("CLI", "Comprador", "12345678909", extra);
            return db().scalar("SELECT ORGAO_EMISSOR FROM VW_CLIENTE WHERE NUM_PESSOA = ?", {p});
        };
        QCOMPARE(orgao({{"DES_SIGLA_ORGAO_EMISSOR", "SSP"}, {"COD_UF_ORGAO_EMISSOR", 35}}).toString(),
                 QString("SSP/SP"));
        // Without a state, or without an issuing body, the combined value is null.
        QVERIFY(orgao({{"DES_SIGLA_ORGAO_EMISSOR", "SSP"}}).isNull());
        QVERIFY(orgao({{"COD_UF_ORGAO_EMISSOR", 35}}).isNull());

        // A prescription type with no description, used to see how a null part joins.
        db().exec("INSERT INTO TIPO_RECEITUARIO (SEQ_TIPO_RECEITUARIO) VALUES (9)");
        auto receituario = [&](const QVariant &tipo) {
            const int n = m_fx->nota("SPV", 0, QDate(2024, 3, 1), {}, {{"SEQ_TIPO_RECEITUARIO", tipo}});
            return db().scalar("SELECT DES_TIPO_RECEITUARIO FROM vw_saida_venda WHERE SEQ_NOTA_FISCAL = ?", {n});
        };
        // DES_TIPO_RECEITUARIO joins the code, "-" and the description: a missing description
        // leaves "9-", and a missing type leaves "-".
        QCOMPARE(receituario(2).toString(), QString("2-Notificação de Receita B (Notificação Azul)"));
        QCOMPARE(receituario(9).toString(), QString("9-"));
        QCOMPARE(receituario(QVariant()).toString(), QString("-"));

        // Two laboratories, one without an acronym and one with the acronym "LCS", for the name
        // rules of vw_produto.
        const int semSigla = m_fx->pessoa("LAB", "Laboratório Sem Sigla Ltda", "11111111000191");
        const int comSigla = m_fx->pessoa("LAB", "Laboratório Com Sigla Ltda", "22222222000191",
                                          {{"NOM_SIGLA", "LCS"}});
        // Makes a product with the given laboratory and presentation, and returns the view's
        // laboratory name, product-and-presentation text and therapeutic-class description.
        auto laboratorio = [&](const QVariant &lab, const QVariant &apresentacao) {
            const int p = m_fx->produto("Remédio", {}, "1",
                                        {{"NUM_PESSOA_LABORATORIO", lab}, {"DES_APRESENTACAO", apresentacao}});
            QSqlQuery q = db().exec("SELECT NOM_LABORATORIO, PRODUTO_APRESENTACAO, DES_CLASSE_TERAPEUTICA "
                                    "FROM vw_produto WHERE SEQ_PRODUTO = ?", {p});
            // The row is assumed to be found; if it is not, the values are invalid and the
            // comparisons fail.
            q.next();
            return QVariantList{q.value(0), q.value(1), q.value(2)};
        };
        // The acronym is shown when the laboratory has one, and the full name otherwise; no
        // laboratory gives null.
        QCOMPARE(laboratorio(comSigla, "CX 10")[0].toString(), QString("LCS"));
        QCOMPARE(laboratorio(semSigla, "CX 10")[0].toString(), QString("Laboratório Sem Sigla Ltda"));
        const QVariantList semLab = laboratorio(QVariant(), QVariant());
        QVERIFY(semLab[0].isNull());
        // A null presentation makes the joined text null; with "CX 10" it is the product name, a
        // space and the presentation.
        QVERIFY(semLab[1].isNull());
        // The class text comes from the class value "1" that the fixture is given.
        QCOMPARE(semLab[2].toString(), QString("Antimicrobiano"));
        QCOMPARE(laboratorio(QVariant(), "CX 10")[1].toString(), QString("Remédio CX 10"));
    }

    // Four stock rows for two lots. Per lot, the view must keep only the row with the latest year
    // and month: L1's January 2024 quantity of 3 beats its 2023 rows, and L2 has only one row.
    void estoqueAtualUmaLinhaPorLote()
    {
        const int p = m_fx->produto("Remédio");
        m_fx->estoque(p, "L1", 2023, 11, 5);
        m_fx->estoque(p, "L1", 2023, 12, 7);
        m_fx->estoque(p, "L1", 2024, 1, 3);
        m_fx->estoque(p, "L2", 2023, 12, 9);
        QSqlQuery q = db().exec("SELECT NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM vw_estoque_atual "
                                "WHERE SEQ_PRODUTO = ? ORDER BY NUM_LOTE", {p});
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2-%3 %4").arg(q.value(0).toString()).arg(q.value(1).toInt())
                        .arg(q.value(2).toInt()).arg(q.value(3).toInt());
        QCOMPARE(rows, QStringList({"L1 2024-1 3", "L2 2023-12 9"}));
    }

    // A product and lot may hold only one inventory row, and the lot comparison ignores case, so
    // "ab12" clashes with "AB12".
    void inventarioUmaLinhaPorProdutoELote_data()
    {
        QTest::addColumn<QString>("segundoLote");
        QTest::addColumn<bool>("mesmoProduto");
        QTest::addColumn<bool>("recusado");
        QTest::newRow("mesmo lote") << "AB12" << true << true;
        QTest::newRow("lote em minúsculas") << "ab12" << true << true;
        QTest::newRow("outro lote") << "AB13" << true << false;
        QTest::newRow("outro produto") << "AB12" << false << false;
    }
    void inventarioUmaLinhaPorProdutoELote()
    {
        QFETCH(QString, segundoLote);
        QFETCH(bool, mesmoProduto);
        QFETCH(bool, recusado);
        const int p1 = m_fx->produto("Um");
        const int p2 = m_fx->produto("Dois");
        m_fx->inventario(p1, "AB12", 10);
        try {
            // A refused insert throws DbError; reaching the next line means the insert was
            // accepted.
            m_fx->inventario(mesmoProduto ? p1 : p2, segundoLote, 5);
            QVERIFY(!recusado);
        } catch (const DbError &e) {
            QVERIFY(recusado);
            QCOMPARE(e.kind(), DbError::Kind::DuplicateKey);
            // The message is checked for the Portuguese text the database layer reports for
            // duplicate keys.
            QVERIFY(e.message().contains("valores duplicados"));
        }
        // A refused insert must leave nothing behind.
        QCOMPARE(db().scalar("SELECT count(*) FROM INVENTARIO").toInt(), recusado ? 1 : 2);
    }

    // One NF-e key is one note: a second note of a key is refused by the database, written or
    // changed to it; notes without a key (sales, hand-written notes) are not compared.
    void chaveNfeUmaNotaSo_data()
    {
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<bool>("alterada");
        QTest::addColumn<bool>("recusada");
        QTest::newRow("mesma chave") << "NFe111" << false << true;
        QTest::newRow("outra chave") << "NFe222" << false << false;
        QTest::newRow("sem chave") << "" << false << false;
        QTest::newRow("alterada para a mesma chave") << "NFe111" << true << true;
    }
    void chaveNfeUmaNotaSo()
    {
        QFETCH(QString, segunda);
        QFETCH(bool, alterada);
        QFETCH(bool, recusada);
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora", "33333333000191");
        // The first note holds key NFe111; each data row then adds a second note or changes one.
        m_fx->nota("EPC", fornecedor, QDate(2026, 3, 2), {}, {{"ID_NFE", "NFe111"}});
        try {
            if (alterada) {
                // Writes the second note with a different key first and then changes it, so the
                // refusal must come from an update as well as from an insert.
                const int outra = m_fx->nota("EPC", fornecedor, QDate(2026, 3, 2), {}, {{"ID_NFE", "NFe999"}});
                db().exec("UPDATE NOTA_FISCAL SET ID_NFE = ? WHERE SEQ_NOTA_FISCAL = ?", {segunda, outra});
            } else {
                // An empty key is written as null, the form that notes without a key take.
                m_fx->nota("EPC", fornecedor, QDate(2026, 3, 2), {},
                           {{"ID_NFE", segunda.isEmpty() ? QVariant() : QVariant(segunda)}});
            }
            QVERIFY(!recusada);
        } catch (const DbError &e) {
            // An unexpected refusal fails with the database's message.
            QVERIFY2(recusada, qPrintable(e.message()));
            QCOMPARE(e.kind(), DbError::Kind::DuplicateKey);
        }
        // Whatever the row, exactly one note holds NFe111 at the end.
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL WHERE ID_NFE = 'NFe111'").toInt(), 1);
    }

    // Deleting a person or product that movements name is refused; a header takes its items along;
    // a deleted laboratory leaves its products without one.
    void exclusoesERelacoes()
    {
        const int fornecedor = m_fx->pessoa("FOR", "Distribuidora", "33333333000191");
        const int produto = m_fx->produto("Remédio");
        // The loss names the supplier, and under a RESTRICT relation that blocks deleting this
        // person.
        m_fx->perda(produto, "L1", 2, QDate(2024, 2, 1), 10, {{"NUM_PESSOA", fornecedor}, {"NUM_NF", "77"}});
        // True only when the statement throws a DbError of the foreign-key kind; success, or a
        // DbError of another kind, gives false.
        auto refusedDelete = [&](const QString &sql, const QVariant &key) {
            try {
                db().exec(sql, {key});
            } catch (const DbError &e) {
                return e.kind() == DbError::Kind::ForeignKey;
            }
            return false;
        };
        QVERIFY(refusedDelete("DELETE FROM PESSOA WHERE NUM_PESSOA = ?", fornecedor));
        // The refused delete leaves the loss in place.
        QCOMPARE(db().scalar("SELECT count(*) FROM SAIDA_PRODUTO_PERDA").toInt(), 1);

        const int prescritor = m_fx->pessoa("MED", "Dra. Ana");
        const int nota = m_fx->nota("SPV", prescritor, QDate(2024, 2, 2));
        m_fx->item(nota, produto, "L1", 1);
        QVERIFY(refusedDelete("DELETE FROM PESSOA WHERE NUM_PESSOA = ?", prescritor));
        // The inventory row links the product to INVENTARIO, whose RESTRICT relation blocks
        // deleting the product.
        m_fx->inventario(produto, "L9", 1);
        QVERIFY(refusedDelete("DELETE FROM PRODUTO WHERE SEQ_PRODUTO = ?", produto));
        // Changing a person's key cascades to the notes that name it.
        db().exec("UPDATE PESSOA SET NUM_PESSOA = 900 WHERE NUM_PESSOA = ?", {prescritor});
        QCOMPARE(db().scalar("SELECT NUM_PESSOA FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = ?", {nota}).toInt(), 900);

        // Deleting the header cascades to its items.
        db().exec("DELETE FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = ?", {nota});
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM").toInt(), 0);

        const int lab = m_fx->pessoa("LAB", "Laboratório");
        const int comLab = m_fx->produto("Outro", {}, "2", {{"NUM_PESSOA_LABORATORIO", lab}});
        // Deleting the laboratory sets the product's reference to null rather than being refused.
        db().exec("DELETE FROM PESSOA WHERE NUM_PESSOA = ?", {lab});
        QVERIFY(db().scalar("SELECT NUM_PESSOA_LABORATORIO FROM PRODUTO WHERE SEQ_PRODUTO = ?", {comLab}).isNull());
    }

    void transmissaoGuardaQualquerEndereco()
    {
        // The IP column holds 45 characters, room for a dotted IPv4 address and for this
        // full-length IPv6 form.
        const QString ipv6 = "2001:0db8:85a3:0000:0000:8a2e:0370:7334";
        for (const QString &ip : {QString("200.201.202.203"), ipv6}) {
            const int t = m_fx->transmissao(QDate(2024, 1, 1), QDate(2024, 1, 31), "M", {{"NUM_IP_CLIENTE", ip}});
            QCOMPARE(db().scalar("SELECT NUM_IP_CLIENTE FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?", {t}).toString(), ip);
        }
        // TIP_TRANSMISSAO keeps the one-letter type that the fixture was given.
        QCOMPARE(db().scalar("SELECT TIP_TRANSMISSAO FROM TRANSMISSAO LIMIT 1").toString(), QString("M"));
    }

    // The establishment the fixture registers must be readable through the view, with its
    // municipality and state, and writable through it.
    void estabelecimentoPelaView()
    {
        const int est = m_fx->estabelecimento();
        QSqlQuery q = db().exec("SELECT NOM_MUNICIPIO, COD_UF, SIG_UF FROM VW_ESTABELECIMENTO");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(), QString("São Paulo35SP"));
        // The update goes through the view to the person row; the check that follows shows that
        // columns not set keep their values.
        db().exec("UPDATE VW_ESTABELECIMENTO SET DAT_INVENTARIO = ?", {QDate(2024, 5, 6)});
        QCOMPARE(db().scalar("SELECT DAT_INVENTARIO FROM PESSOA WHERE NUM_PESSOA = ?", {est}).toString(),
                 QString("2024-05-06"));
        QCOMPARE(db().scalar("SELECT NOM_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?", {est}).toString(),
                 QString("Farmácia Modelo Ltda"));
    }

    // Starting from a missing folder, the installer must create the folder and a database private
    // to the user, at the latest version and with the municipalities seeded; a second call must
    // leave the existing file alone.
    void instalacaoNova()
    {
        TempPastaSistema pasta;
        // Removing the scratch folder makes instalaSeNecessario find nothing installed.
        QVERIFY(QDir(pasta.path()).removeRecursively());
        QVERIFY(Instalacao::instalaSeNecessario());
        // 0x0077 masks QFile's group and other permission bits; all of them must be clear.
        QCOMPARE(QFile::permissions(pasta.path()) & 0x0077, QFile::Permissions());
        const QString banco = pasta.file("quivarel.dat");
        QCOMPARE(QFile::permissions(banco) & 0x0077, QFile::Permissions());
        {
            // The inner block closes this connection before the second install call and the
            // reopen.
            auto novo = Database::open(banco);
            QCOMPARE(novo->scalar("PRAGMA user_version").toInt(), Esquema::versaoMaisRecente());
            QCOMPARE(novo->scalar("SELECT count(*) FROM MUNICIPIO").toInt(), 5571);
            novo->exec("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA) VALUES ('OPE', 'Fulano')");
        }
        // false means nothing was installed, and the row written above proves the file was kept.
        QVERIFY(!Instalacao::instalaSeNecessario());
        QCOMPARE(Database::open(banco)->scalar("SELECT count(*) FROM PESSOA").toInt(), 1);
    }

    // A quivarel.dat that is not a database is reported by type and left exactly as it was.
    void bancoInvalidoNuncaESobrescrito_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::newRow("texto") << QByteArray("isto não é um banco de dados\n");
        // The data starts with SQLite's header string, so the file looks like a database until it
        // is opened; the filler bytes make the rest unusable.
        QByteArray corrompido("SQLite format 3");
        corrompido.append('\0').append(QByteArray(4080, '\x7f'));
        QTest::newRow("cabeçalho corrompido") << corrompido;
    }
    void bancoInvalidoNuncaESobrescrito()
    {
        QFETCH(QByteArray, conteudo);
        TempPastaSistema pasta;
        const QString banco = pasta.file("quivarel.dat");
        {
            QFile f(banco);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        // An existing quivarel.dat makes the installer do nothing, even when the file is not a
        // database.
        QVERIFY(!Instalacao::instalaSeNecessario());
        try {
            // The open must throw a DbError of kind NotADatabase rather than succeed.
            Database::open(banco);
            QFAIL("opened a file that is not a database");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::NotADatabase);
        }
        QFile f(banco);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes must be unchanged after the install attempt and the failed open.
        QCOMPARE(f.readAll(), conteudo);
    }

    void localizar_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("achado");   // NOM_PESSOA of the current row; empty: not found
        // Each row searches vw_login on one field. Values match as prefixes and case counts, so
        // "Bru" finds Bruno and "bru" finds nothing.
        QTest::newRow("prefixo do CPF") << "NUM_CPF_CNPJ" << "987" << "Bruno";
        QTest::newRow("CPF completo") << "NUM_CPF_CNPJ" << "12345678909" << "Ana";
        QTest::newRow("CPF de outra categoria") << "NUM_CPF_CNPJ" << "55566677788" << "";
        QTest::newRow("CPF ausente") << "NUM_CPF_CNPJ" << "99" << "";
        QTest::newRow("maiúsculas importam") << "NOM_PESSOA" << "bru" << "";
        QTest::newRow("nome") << "NOM_PESSOA" << "Bru" << "Bruno";
        QTest::newRow("campo inexistente") << "XYZ" << "1" << "";
    }
    void localizar()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, achado);
        m_fx->pessoa("OPE", "Bruno", "98765432100");
        m_fx->pessoa("RET", "Ana", "12345678909");
        m_fx->pessoa("CLI", "Carla", "55566677788");
        // Constructing the data module registers it as the instance.
        TDmQuivarel dm;
        QCOMPARE(TDmQuivarel::instance(), &dm);
        // Localizar returns whether a row was found; the test expects the client not to be found
        // in vw_login.
        QCOMPARE(dm.Localizar(dm.vw_login, campo, valor), !achado.isEmpty());
        // The query stays open whether or not the search found a row, even for an unknown field.
        QVERIFY(dm.vw_login.isOpen());
        // After a find, the query's current row is the row that was found.
        if (!achado.isEmpty())
            QCOMPARE(dm.vw_login.fieldByName("NOM_PESSOA").toString(), achado);
    }

    // Localizar must return false, not throw, when its query cannot run or when no current
    // database is set.
    void localizarNuncaFalhaEmErro()
    {
        TDmQuivarel dm;
        Query quebrada("SELECT * FROM TABELA_INEXISTENTE");
        QVERIFY(!dm.Localizar(quebrada, "NUM_CPF_CNPJ", "1"));
        // Clearing the current database makes the next search fail to open vw_Operador; the
        // current database is then restored so that cleanup and later slots find it.
        Database::setCurrent(nullptr);
        QVERIFY(!dm.Localizar(dm.vw_Operador, "NUM_CPF_CNPJ", "1"));
        Database::setCurrent(&db());
    }

    // Checks the data module's in-memory class list, its laboratory list, and its operator and
    // client views against a few people.
    void consultasDoModulo()
    {
        TDmQuivarel dm;
        QCOMPARE(dm.memClasseTerapeutica.size(), 3);
        QCOMPARE(dm.memClasseTerapeutica[2].des_tipo_classe_terapeutica, QString("Medicamento Controlado"));
        dm.vw_laboratorio.open(db());
        // With no laboratory registered, the list is empty.
        QVERIFY(dm.vw_laboratorio.isEmpty());

        m_fx->pessoa("LAB", "Zeta Farma", {}, {{"NOM_SIGLA", "ZF"}});
        m_fx->pessoa("LAB", "alfa laboratórios");
        m_fx->pessoa("OPE", "Operador", "98765432100", {{"COD_MUNICIPIO", 3304557}});
        m_fx->pessoa("CLI", "Cliente", "12345678909", {{"COD_MUNICIPIO", 3304557}});
        // Reopened so that it sees the people added above.
        dm.vw_laboratorio.open(db());
        QStringList labs;
        for (int r = 0; r < dm.vw_laboratorio.recordCount(); ++r)
            labs << dm.vw_laboratorio.value(r, "NUM_PESSOA_LABORATORIO").toString() + u' '
                        + dm.vw_laboratorio.value(r, "NOM_PESSOA_LABORATORIO").toString();
        QCOMPARE(labs.size(), 3);
        QCOMPARE(labs[0], QString("0 -- Todos --"));
        QVERIFY(labs[1].endsWith(" alfa laboratórios"));
        QVERIFY(labs[2].endsWith(" ZF"));

        // The operator is found by CPF, and its state comes from its municipality.
        QVERIFY(dm.Localizar(dm.vw_Operador, "NUM_CPF_CNPJ", "98765432100"));
        QCOMPARE(dm.vw_Operador.fieldByName("COD_UF").toInt(), 33);
        dm.vw_cliente.open(db());
        // Only the client appears in vw_cliente, not the operator.
        QCOMPARE(dm.vw_cliente.recordCount(), 1);
        QCOMPARE(dm.vw_cliente.fieldByName("SIG_UF").toString(), QString("RJ"));
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestEsquema)
#include "tst_esquema.moc"
