/*
 * Exercises the database start-up maintenance run (`executa`) and its pieces against a fresh
 * fixture database per test: each case seeds rows through `FixtureDb` helpers and SQL, sometimes
 * rolls back the structure version, rebuild marker or triggers to pose as an older file, runs the
 * maintenance, and compares query results flattened to "a|b|c" strings. `init` pins the clock at
 * 15/06/2024 09:00 and creates the fixture and scripted dialogs; `cleanup` drops them in reverse
 * order, so dates the run writes and file names built from `Clock::now()` are fixed. Helpers read
 * and write the ledger rebuild marker kept in `Configuracao`, count SQLite virtual-machine work to
 * compare how runs scale, and build an accepted weekly transmission whose stored XML later cases
 * check against the files built after the upgrade.
 */
#include "frame/Configuracao.h"
#include "frame/global.h"
#include "maintenance/AtualizacaoBanco.h"
#include "maintenance/Esquema.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "sngpc/Transmissao2.h"
#include "stock/Estoque.h"
#include "stock/MovementNote.h"
#include "testsupport/ArquivoMovimento.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

using namespace AtualizacaoBanco;

namespace {

// Rows of a query as "a|b|c" lines.
QStringList linhas(Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    // The column count is read once from the result's record, so every row yields the same number
    // of fields even when trailing values are null.
    const int n = q.record().count();
    // A SQL NULL becomes the word "null" rather than an empty string, so expected lists can tell a
    // cleared column from one holding ''; for example the row (301, NULL, NULL, NULL) reads
    // "301|null|null|null".
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < n; ++i)
            campos << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        // Fields are joined with '|' with no escaping, so a value that itself contains '|' cannot
        // be told apart from two fields; the seeded data avoids that character.
        out << campos.join(u'|');
    }
    // An empty result gives an empty list, which compares equal to `QStringList{}` in the cases
    // that expect every row gone.
    return out;
}

// Reads the ledger rebuild marker; after a run that rebuilt the ledger the tests expect it to
// equal `Configuracao::versaoRecalculoEstoque()`, and after a run that did not rebuild it they
// expect it unchanged.
QString marcador()
{
    // The marker lives in the configuration store, not in the database file, so it survives the
    // fixture's database changes within a test.
    return Configuracao::abre().readString(Configuracao::SecSistema, Configuracao::KeyRecalcularEstoqueVersao);
}

// Writes the marker so a case can pose as a file last written under another build: the current
// version, a version with a suffix such as "-a", `MarcadorRecalcular` as a restore leaves it, or a
// foreign value like "5.57-a".
void defineMarcador(const QString &valor)
{
    Configuracao::abre().writeString(Configuracao::SecSistema, Configuracao::KeyRecalcularEstoqueVersao, valor);
}

// The work SQLite does for `f` on `db`: its virtual machine's instructions, in hundreds. Unlike a
// time, it tells a statement that reads a table whole from one that looks rows up.
template <typename F>
qint64 instrucoes(Database &db, F &&f)
{
    // The Qt driver hands out its native handle inside a `QVariant`; with the QSQLITE driver that
    // payload is a `sqlite3*`, so `data()` is cast to a pointer to that pointer and dereferenced.
    sqlite3 *h = *static_cast<sqlite3 *const *>(db.qt().driver()->handle().data());
    // Counts progress-handler calls; it lives on this frame and its address is registered with
    // SQLite below.
    qint64 contagem = 0;
    // SQLite calls the handler about every 100 virtual-machine instructions; a non-zero return
    // would interrupt the running statement, and the lambda returns non-zero only if the counter
    // wrapped negative, so in practice the measured work is never cut short.
    sqlite3_progress_handler(
        h, 100, [](void *c) { return int(++*static_cast<qint64 *>(c) < 0); }, &contagem);
    // Everything `f` runs on this connection is counted, including statements from nested helpers,
    // since the handler is per connection.
    f();
    // The handler is removed before returning because it holds the address of `contagem`; left
    // installed, later statements would write through a pointer to a finished stack frame.
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    // The result is in hundreds of instructions: a run of about 25 000 instructions reports about
    // 250. Only differences between runs are meaningful.
    return contagem;
}

// Products 101 to 103 and a prescriber, a supplier and a branch for the cases below.
const QString kBase = QStringLiteral(
    "INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, NUM_REG_MIN_SAUDE) VALUES "
    "(101, 'CLONAZEPAM', '2MG CX 30', '1.0001.0001.001-1'), (102, 'DIAZEPAM', '10MG', '1.0001.0002.001-1'), "
    "(103, 'FENOBARBITAL', 'GTS FR 20ML', '1.0001.0003.001-1');\n"
    "INSERT INTO PESSOA (NUM_PESSOA, COD_CATEGORIA_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ) VALUES "
    "(201, 'MED', 'Dra. Ana', '12345678909'), (202, 'FOR', 'Matriz Fornecedora', '11222333000262'), "
    "(203, 'FIL', 'Filial Centro', '11222333000262'), (204, 'FOR', 'Distribuidora Sul', '99888777000166');\n");

} // namespace

// Test class for the maintenance run; it owns a `FixtureDb` and a `ScriptedDialogs` for the
// duration of one test function, and every helper below reaches the database through them, so none
// may be called before `init` or after `cleanup`.
class TestAtualizacaoBanco : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Dialogs the run shows are recorded here; the tests read them back with `texts()` and
    // `shown()`, clear them between runs, and script the next confirmation's answer with
    // `answerConfirm`.
    std::unique_ptr<ScriptedDialogs> m_dialogs;

    // Dereferences the fixture without a check; valid only while `m_fx` is set, which `limpezas`
    // relies on by recreating it before each use.
    Database &db() { return m_fx->db(); }

    // A default (invalid) `QDate` leaves the establishment without an inventory date; `recalculo`
    // expects such a pharmacy to report `Recalculo::SemInventario` instead of rebuilding.
    void preparaBanco(const QDate &inventario = {}, bool distribuidor = false)
    {
        // The establishment is written before the base rows, so the branch and supplier rows of
        // `kBase` land in a database that already knows whether it is a distributor.
        DadosEstabelecimento est;
        est.datInventario = inventario;
        est.distribuidor = distribuidor;
        m_fx->estabelecimento(est);
        // Adds the products 101 to 103 and the four persons; 202 and 203 share one CNPJ, which the
        // transfer-entry clean-up case depends on.
        db().execScript(kBase);
    }

    // Accepts the week 24/11/2024 to 30/11/2024 with the file the program built then: the transfer exits
    // and distributor's sales by their invoice date (`pelaEmissao`) or by their exit. Its stored text.
    // With `aguardando`, the file was sent and received but its validation has not come yet.
    QString aceitaSemana(bool pelaEmissao, bool aguardando = false)
    {
        // Every note is marked for its invoice date only while the file is built; the mark is
        // cleared at once afterwards, so the database the upgrade sees has no mark while the
        // stored XML still reflects the rule.
        if (pelaEmissao)
            db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET SIT_DATA_NF = 'S'"));
        // The week 24/11 to 30/11/2024 straddles none of the notes' months, so a note lands in it
        // or in the next week depending only on which of its two dates the builder reads.
        const Transmissao2::Geracao g = Transmissao2::geraXml(db(), QDate(2024, 11, 24), QDate(2024, 11, 30),
                                                              Estabelecimento.NumCpfCnpj, m_fx->pasta().path(), false);
        // Cleared for every note, not only the ones the file carried, matching a file whose
        // structure had no such mark.
        db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET SIT_DATA_NF = NULL"));
        // By default the transmission is accepted outright; `aguardando` swaps in a state that was
        // received but neither accepted nor validated, with a receipt time after the week's end.
        QVariantMap situacao{{"SIT_ACEITO", "S"}};
        if (aguardando)
            situacao = {{"SIT_ACEITO", "N"},
                        {"SIT_VALIDADO", "N"},
                        {"DES_RESULTADO_TRANSMISSAO", "Arquivo recebido com sucesso"},
                        {"DES_HASH", "ABC123"},
                        {"DAT_RECEBIMENTO", "2024-12-01 10:00:00"}};
        // The generated XML is stored with the transmission row in either state, and also
        // returned, so the test can ask which notes this exact text carries.
        situacao.insert("XML_TRANSMITIDO", g.xml);
        // Records the transmission for the same week the XML was built for.
        m_fx->transmissao(QDate(2024, 11, 24), QDate(2024, 11, 30), QStringLiteral("M"), situacao);
        return g.xml;
    }
    // A plain substring test on the whole element, tags included, so "7001" does not match a file
    // that carries "70012": the closing tag must follow the number directly.
    static bool levaNota(const QString &xml, const QString &numNf)
    {
        return xml.contains(QStringLiteral("<numeroNotaFiscal>") + numNf + QStringLiteral("</numeroNotaFiscal>"));
    }
    // Ordered by the first four columns so two reads of the ledger compare row for row; tests use
    // it to check that `RecalculaEstoque(0)` reproduces what the run left.
    QStringList livro() { return linhas(db(), "SELECT * FROM ESTOQUE ORDER BY 1, 2, 3, 4"); }

private slots:
    // Runs before each test function and each data row.
    void init()
    {
        // The clock is pinned before the fixture exists, so anything written at creation and every
        // timestamp the run stores, like the '2024-06-15 09:00:00' inclusion date and the log file
        // name, is predictable.
        Clock::set(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        // A new fixture per test gives each case its own database and folder.
        m_fx = std::make_unique<FixtureDb>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }

    // Runs after each test function and each data row, even when a check failed.
    void cleanup()
    {
        // Torn down in the reverse order of `init`: dialogs, then the fixture and its folder, and
        // the clock last.
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
    }

    // Each clean-up on the rows it must touch and the rows it must leave alone.
    void limpezas_data()
    {
        // The SQL that seeds the case's rows.
        QTest::addColumn<QString>("antes");
        // A query whose flattened rows show the result.
        QTest::addColumn<QString>("consulta");
        // The expected rows after the run, identical after a second run.
        QTest::addColumn<QStringList>("depois");

        // A loss dated before 1900 takes its operation date: lot A's 1899-12-30 becomes
        // 2024-03-05, while lot B's 2024-02-01 stays although its operation date differs.
        QTest::newRow("perda antes de 1900 toma a data de operação")
            << "INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO, QTD_PRODUTO_PERDA, "
               "DAT_OPERACAO) VALUES (101, 'A', '1899-12-30', 1, '2024-03-05'), (101, 'B', '2024-02-01', 1, "
               "'2024-02-03')"
            << "SELECT NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO FROM SAIDA_PRODUTO_PERDA ORDER BY 1"
            << QStringList{"A|2024-03-05", "B|2024-02-01"};
        // A loss with null or zero quantity, or with no loss date, is deleted: of A (null
        // quantity), B (zero), C (no date) and D, only D stays.
        QTest::newRow("perdas sem quantidade ou sem data")
            << "INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO, QTD_PRODUTO_PERDA) "
               "VALUES (101, 'A', '2024-02-01', NULL), (101, 'B', '2024-02-01', 0), (101, 'C', NULL, 3), "
               "(101, 'D', '2024-02-01', 2)"
            << "SELECT NUM_LOTE_PRODUTO FROM SAIDA_PRODUTO_PERDA" << QStringList{"D"};
        // A product without a unit gets one from its presentation text: 111 gets 1, 112 gets 2,
        // 113 keeps the 2 it already had, and 114, whose text 'CXFR' fits no rule, stays null.
        QTest::newRow("unidade pela apresentação")
            << "INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, COD_UNIDADE_MEDIDA) VALUES "
               "(111, 'A', 'xarope fr 100ml cx 1', NULL), (112, 'B', 'GTS FR 20ML', NULL), "
               "(113, 'C', 'COMP CX 30', 2), (114, 'D', 'CXFR', NULL)"
            << "SELECT SEQ_PRODUTO, COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO > 110 ORDER BY 1"
            << QStringList{"111|1", "112|2", "113|2", "114|null"};
        // Transmissions whose period start is null (1) or empty (2) are deleted; 3 survives and
        // its null type is filled with 'M'.
        QTest::newRow("transmissões sem início do período")
            << "INSERT INTO TRANSMISSAO (SEQ_TRANSMISSAO, DAT_INICIO_PERIODO, DAT_FIM_PERIODO, TIP_TRANSMISSAO) VALUES "
               "(1, NULL, '2024-01-31', 'M'), (2, '', '2024-01-31', 'M'), (3, '2024-01-01', '2024-01-31', NULL)"
            << "SELECT SEQ_TRANSMISSAO, TIP_TRANSMISSAO FROM TRANSMISSAO" << QStringList{"3|M"};
        // Note 301, of use type 2, loses its patient's name, age and sex; note 302, of use type 1,
        // keeps them. Both have an item, so neither is touched by any rule about empty notes.
        QTest::newRow("paciente de venda veterinária")
            << "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF, "
               "SEQ_TIPO_USO_PRODUTO, "
               "NOM_PACIENTE, NUM_IDADE_PACIENTE, COD_SEXO_PACIENTE) VALUES "
               "(301, 'SPV', 201, '2024-02-01', 2, 'Rex', 3, '1'), (302, 'SPV', 201, '2024-02-01', 1, 'João', 40, '1');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) VALUES "
               "(301, 101, 'A', 1), (302, 101, 'A', 1)"
            << "SELECT SEQ_NOTA_FISCAL, NOM_PACIENTE, NUM_IDADE_PACIENTE, COD_SEXO_PACIENTE FROM NOTA_FISCAL ORDER BY 1"
            << QStringList{"301|null|null|null", "302|João|40|1"};
        // Persons without a name are deleted unless something refers to them or they have a trade
        // name: 211 and 212 (no name), and 216 (blank name and blank trade name), go; 213 stays as
        // the party of note 301, 214 as the laboratory of product 102, and 215 for its trade name.
        QTest::newRow("pessoas sem nome que nada cita")
            << "INSERT INTO PESSOA (NUM_PESSOA, COD_CATEGORIA_PESSOA, NOM_PESSOA) VALUES (211, 'CLI', NULL), "
               "(212, 'CLI', ''), (213, 'FOR', ' '), (214, 'LAB', NULL);"
               // a supplier registered by its trade name alone, as its register allows
               "INSERT INTO PESSOA (NUM_PESSOA, COD_CATEGORIA_PESSOA, NOM_PESSOA, NOM_FANTASIA, NUM_CPF_CNPJ) VALUES "
               "(215, 'FOR', NULL, 'Distribuidora X', '11444777000161'), (216, 'FOR', NULL, ' ', NULL);"
               "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF) VALUES "
               "(301, 'EPC', 213, '2024-02-01');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) VALUES "
               "(301, 101, 'A', 1);"
               "UPDATE PRODUTO SET NUM_PESSOA_LABORATORIO = 214 WHERE SEQ_PRODUTO = 102"
            << "SELECT NUM_PESSOA FROM PESSOA WHERE NUM_PESSOA > 210 ORDER BY 1" << QStringList{"213", "214", "215"};
        // An accepted transmission without a result text gets one composed from its receipt time
        // and hash: '2024-02-05 14:03:09' and 'ABC' give "... em 05/02/2024, às 14:03:09. O Hash
        // calculado foi ABC". The refused row 2 stays null and row 3 keeps its own text.
        QTest::newRow("resultado das transmissões aceitas")
            << "INSERT INTO TRANSMISSAO (SEQ_TRANSMISSAO, DAT_INICIO_PERIODO, SIT_ACEITO, DAT_RECEBIMENTO, DES_HASH, "
               "DES_RESULTADO_TRANSMISSAO) VALUES (1, '2024-01-01', 'S', '2024-02-05 14:03:09', 'ABC', NULL), "
               "(2, '2024-02-01', 'N', '2024-03-05 10:00:00', 'DEF', NULL), "
               "(3, '2024-03-01', 'S', '2024-04-05 10:00:00', 'GHI', 'Outro texto')"
            << "SELECT ifnull(DES_RESULTADO_TRANSMISSAO, '-') FROM TRANSMISSAO ORDER BY SEQ_TRANSMISSAO"
            << QStringList{"Arquivo recebido com sucesso, em 05/02/2024, às 14:03:09. O Hash calculado foi ABC", "-",
                           "Outro texto"};
        // This one stored registration number is rewritten to the value in the expected list.
        QTest::newRow("registro corrigido")
            << "INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, NUM_REG_MIN_SAUDE) VALUES (111, 'X', "
               "'1.0023.0081.002-6')"
            << "SELECT NUM_REG_MIN_SAUDE FROM PRODUTO WHERE SEQ_PRODUTO = 111" << QStringList{"1.0023.0081.002-0"};
        // A transfer entry from person 202, whose CNPJ is the branch 203's, is moved to 203; the
        // entry from 204, with another CNPJ, and the purchase from 202 keep their party.
        QTest::newRow("entrada por transferência de filial")
            << "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF) VALUES "
               "(301, 'EPT', 202, '2024-02-01'), (302, 'EPT', 204, '2024-02-01'), (303, 'EPC', 202, '2024-02-01');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) VALUES "
               "(301, 101, 'A', 1), (302, 101, 'A', 1), (303, 101, 'A', 1)"
            << "SELECT SEQ_NOTA_FISCAL, NUM_PESSOA FROM NOTA_FISCAL ORDER BY 1"
            << QStringList{"301|203", "302|204", "303|202"};
        // Errors are cleared only on transmissions both accepted and validated: row 1 loses 'erro
        // velho', row 2, accepted but not validated, keeps 'erro atual'.
        QTest::newRow("erros das transmissões aceitas e validadas")
            << "INSERT INTO TRANSMISSAO (SEQ_TRANSMISSAO, DAT_INICIO_PERIODO, SIT_ACEITO, SIT_VALIDADO, DES_HASH, "
               "DES_ERROS) VALUES (1, '2024-01-01', 'S', 'S', 'ABC', 'erro velho'), "
               "(2, '2024-02-01', 'S', 'N', 'DEF', 'erro atual')"
            << "SELECT ifnull(DES_ERROS, '-') FROM TRANSMISSAO ORDER BY 1" << QStringList{"-", "erro atual"};
        // What the program's own writes can leave: a header saved without items, a note whose last
        // item was deleted or moved, an item without a note key. Each is kept for the user to mend
        // (the inconsistency list names a note without items): no start deletes what it never showed.
        QTest::newRow("itens sem nota e notas sem itens, mantidos")
            << "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF) VALUES "
               "(303, 'EPC', 204, '2024-02-01'), (304, 'EPC', 204, '2024-02-01');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL_ITEM, SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
               "QTD_PRODUTO) VALUES (404, 303, 101, 'D', 1), (405, 304, 101, 'E', 1);"
               "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF) VALUES "
               "(301, 'EPC', 204, '2024-02-01'), (302, 'EPC', 204, '2024-02-01');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL_ITEM, SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
               "QTD_PRODUTO) VALUES (401, 301, 101, 'A', 1), (403, NULL, 101, 'C', 1);"
               "DELETE FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL_ITEM = 404;"
               "UPDATE NOTA_FISCAL_ITEM SET SEQ_NOTA_FISCAL = 301 WHERE SEQ_NOTA_FISCAL_ITEM = 405"
            << "SELECT 'NF ' || SEQ_NOTA_FISCAL FROM NOTA_FISCAL UNION ALL "
               "SELECT 'ITEM ' || SEQ_NOTA_FISCAL_ITEM FROM NOTA_FISCAL_ITEM"
            << QStringList{"NF 301", "NF 302", "NF 303", "NF 304", "ITEM 401", "ITEM 403", "ITEM 405"};
        // Import links are mended: link 21, without a note link, takes 11 from its item's note
        // 301; link 23, to the missing item 999, is deleted; note 301 gets origin 77 from its
        // import row, and items 401 and 402 get 770 and 771 from their links.
        QTest::newRow("vínculos da importação de vendas")
            << "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF) VALUES "
               "(301, 'SPV', 201, '2024-02-01');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL_ITEM, SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
               "QTD_PRODUTO) VALUES (401, 301, 101, 'A', 1), (402, 301, 102, 'A', 1);"
               "INSERT INTO IMP_JSON (SEQ_IMP_JSON, NOM_ARQUIVO) VALUES (1, 'vendas.json');"
               "INSERT INTO IMP_JSON_NF (SEQ_IMP_JSON_NF, SEQ_IMP_JSON, SEQ_NOTA_FISCAL, ID_ORIGEM) VALUES (11, 1, "
               "301, 77);"
               "INSERT INTO IMP_JSON_NF_ITEM (SEQ_IMP_JSON_NF_ITEM, SEQ_NOTA_FISCAL_ITEM, ID_ORIGEM, SEQ_IMP_JSON_NF) "
               "VALUES (21, 401, 770, NULL), (22, 402, 771, 11), (23, 999, 772, NULL)"
            << "SELECT 'NF ' || ifnull(ID_ORIGEM, '-') FROM NOTA_FISCAL UNION ALL "
               "SELECT 'ITEM ' || SEQ_NOTA_FISCAL_ITEM || ' ' || ifnull(ID_ORIGEM, '-') FROM NOTA_FISCAL_ITEM UNION "
               "ALL "
               "SELECT 'VINCULO ' || SEQ_IMP_JSON_NF_ITEM || ' ' || SEQ_IMP_JSON_NF FROM IMP_JSON_NF_ITEM"
            << QStringList{"NF 77", "ITEM 401 770", "ITEM 402 771", "VINCULO 21 11", "VINCULO 22 11"};
        // An invoice date before 2000 takes the note's operation date: 301's 1999-12-31 becomes
        // 2024-02-02, while 302 keeps 2024-02-01.
        QTest::newRow("data da nota antes de 2000 toma a data de operação")
            << "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF, DAT_OPERACAO) "
               "VALUES "
               "(301, 'EPC', 204, '1999-12-31', '2024-02-02'), (302, 'EPC', 204, '2024-02-01', '2024-02-03');"
               "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) VALUES "
               "(301, 101, 'A', 1), (302, 101, 'A', 1)"
            << "SELECT SEQ_NOTA_FISCAL, DAT_NF FROM NOTA_FISCAL ORDER BY 1"
            << QStringList{"301|2024-02-02", "302|2024-02-01"};
    }

    // Each clean-up row runs twice, once per reading scope, each time on a newly built database.
    void limpezas()
    {
        QFETCH(QString, antes);
        QFETCH(QString, consulta);
        QFETCH(QStringList, depois);
        // The same repairs whether the whole books are read or only what the program's writes leave.
        for (const Alcance alcance : {Alcance::Completo, Alcance::SoEscritoPeloPrograma}) {
            m_fx.reset(); // the old folder goes first: its end restores the environment the new one sets
            // A new fixture per scope, so the second scope starts from the unrepaired rows instead
            // of the first scope's result.
            m_fx = std::make_unique<FixtureDb>();
            preparaBanco();
            // The case's rows go in after the base rows, so they can refer to products 101 to 103
            // and persons 201 to 204.
            db().execScript(antes);

            // No progress callback is passed; the run's first failure, if any, is shown as the
            // check's message.
            const Resultado r = executa(db(), {}, alcance);
            // The message is built only when there is a failure, since `first()` on an empty list
            // would be invalid.
            QVERIFY2(r.falhas.isEmpty(), qPrintable(r.falhas.isEmpty() ? QString() : r.falhas.first().erro));
            // The repaired rows must match the expected list exactly, order included, as the query
            // sets it.
            QCOMPARE(linhas(db(), consulta), depois);

            // A second start finds nothing more to change.
            const Resultado segundo = executa(db(), {}, alcance);
            // A run that changed no ledger-relevant row must say so, since that flag feeds the
            // decision to rebuild the ledger.
            QVERIFY(!segundo.livroAlterado);
            QCOMPARE(linhas(db(), consulta), depois);
        }
    }

    // At a start that reads only what the program wrote, the clean-ups' work does not grow with the
    // books: ten times the notes, items and persons cost the same; the whole reading grows.
    void inicioLimpoNaoCresceComOsLivros()
    {
        preparaBanco();
        const auto acrescenta = [&](int primeiro, int quantos) {
            const QString serie = QStringLiteral("WITH RECURSIVE N(I) AS (SELECT %1 UNION ALL SELECT I + 1 FROM N "
                                                 "WHERE I < %2) ")
                                      .arg(primeiro)
                                      .arg(primeiro + quantos - 1);
            // All three inserts share one transaction, so each batch is one commit and the
            // measured runs below do not include the inserts' cost.
            Transaction tx(db());
            db().exec(serie
                      + "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF, "
                        "SEQ_TIPO_USO_PRODUTO, NOM_PACIENTE) SELECT I, 'SPV', 201, '2024-02-01', 1, 'Paciente' FROM N");
            db().exec(serie
                      + "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) "
                        "SELECT I, 101, 'A', 1 FROM N");
            db().exec(serie
                      + "INSERT INTO PESSOA (NUM_PESSOA, COD_CATEGORIA_PESSOA, NOM_PESSOA) "
                        "SELECT I, 'CLI', 'Cliente ' || I FROM N");
            tx.commit();
            executa(db()); // the start after these writes: the list of notes is looked at and emptied
        };
        // Measures the run that reads only what the program wrote since the last start.
        const auto curto = [&] { return instrucoes(db(), [&] { executa(db(), {}, Alcance::SoEscritoPeloPrograma); }); };
        // Measures the run that reads the whole books.
        const auto inteiro = [&] { return instrucoes(db(), [&] { executa(db(), {}, Alcance::Completo); }); };

        // 500 rows of each kind first; the second batch of 5000 brings the total to 5500, eleven
        // times the first.
        acrescenta(1000, 500);
        // Both measurements follow `acrescenta`'s own run, so the pending list is already empty
        // and only the standing cost is counted.
        const qint64 curtoPequeno = curto();
        const qint64 inteiroPequeno = inteiro();
        acrescenta(10000, 5000);
        const qint64 curtoGrande = curto();
        const qint64 inteiroGrande = inteiro();
        // The short run may grow by at most one twentieth: from 1000 hundred instructions it may
        // reach 1050, not more.
        QVERIFY2(curtoGrande <= curtoPequeno + curtoPequeno / 20,
                 qPrintable(QStringLiteral("%1 -> %2").arg(curtoPequeno).arg(curtoGrande)));
        // The whole run must grow by more than five times the short run's growth plus 10: if the
        // short run grew by 20, the whole run must grow by more than 150; with no growth at all it
        // must still grow by more than 50.
        QVERIFY2(inteiroGrande - inteiroPequeno > 5 * (curtoGrande - curtoPequeno + 10),
                 qPrintable(QStringLiteral("%1 -> %2").arg(inteiroPequeno).arg(inteiroGrande)));
    }

    // Rows only another writer can leave (the relations switched off) stay whatever the start reads:
    // only what the program wrote, the whole books, or a file brought up from an older structure.
    void oQueVeioDeForaFicaEmQualquerLeitura()
    {
        preparaBanco();
        // With foreign keys off, a note without items (302) and an item pointing at the missing
        // note 999 (402) can be stored; they are switched back on in the same script.
        const QString fora = QStringLiteral(
            "PRAGMA foreign_keys = OFF;"
            "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF) VALUES "
            "(301, 'EPC', 204, '2024-02-01'), (302, 'EPC', 204, '2024-02-01');"
            "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL_ITEM, SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
            "QTD_PRODUTO) VALUES (401, 301, 101, 'A', 1), (402, 999, 101, 'B', 1);"
            "PRAGMA foreign_keys = ON");
        // Lists notes and items together, so deleting either kind shows as a missing line.
        const QString consulta = QStringLiteral("SELECT 'NF ' || SEQ_NOTA_FISCAL FROM NOTA_FISCAL UNION ALL "
                                                "SELECT 'ITEM ' || SEQ_NOTA_FISCAL_ITEM FROM NOTA_FISCAL_ITEM");
        const QStringList tudo{"NF 301", "NF 302", "ITEM 401", "ITEM 402"};
        db().execScript(fora);

        // Neither scope reports a change, and every row of the seeded four survives each run.
        QVERIFY(!executa(db(), {}, Alcance::SoEscritoPeloPrograma).livroAlterado);
        QCOMPARE(linhas(db(), consulta), tudo);
        QVERIFY(!executa(db(), {}, Alcance::Completo).livroAlterado);
        QCOMPARE(linhas(db(), consulta), tudo);

        // A file of an older structure is read whole whatever the start asked for.
        db().execScript(QStringLiteral("DELETE FROM NOTA_FISCAL_ITEM; DELETE FROM NOTA_FISCAL;") + fora);
        // One version below the newest means exactly one pending migration, which the result must
        // report.
        db().exec(QStringLiteral("PRAGMA user_version = %1").arg(Esquema::versaoMaisRecente() - 1));
        // The narrow scope is asked for, yet the rows must survive just the same after the
        // migration.
        const Resultado r = executa(db(), {}, Alcance::SoEscritoPeloPrograma);
        QCOMPARE(r.migracoes, 1);
        QCOMPARE(linhas(db(), consulta), tudo);
    }

    // The code rows, the ICD-10 rows and the kept DCB rows come back when missing; the DCB names
    // (and one list) are rewritten.
    void linhasDeReferencia()
    {
        preparaBanco();
        // Removes one or more rows of each reference table, changes one ICD-10 description, and
        // gives two DCB rows an old name and list, while clearing every product's unit so the unit
        // step can be seen to run again.
        db().execScript(
            QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = NULL;"
                           "DELETE FROM UNIDADE_MEDIDA; DELETE FROM TIPO_RECEITUARIO WHERE SEQ_TIPO_RECEITUARIO = 5;"
                           "DELETE FROM TIPO_PERDA_PRODUTO WHERE SEQ_TIPO_PERDA_PRODUTO IN (9, 10);"
                           "DELETE FROM TIPO_OPERACAO_NF WHERE COD_TIPO_OPERACAO_NF = 'SPD';"
                           "DELETE FROM CATEGORIA_PESSOA WHERE COD_CATEGORIA_PESSOA = 'LAB';"
                           "DELETE FROM CID10 WHERE COD_CID IN ('A000', 'Z999'); UPDATE CID10 SET DES_CID = 'mudado' "
                           "WHERE COD_CID = 'A001';"
                           "DELETE FROM DCB WHERE COD_DCB = '09561';"
                           "UPDATE DCB SET DES_DCB = 'nome antigo', COD_LISTA_SUBSTANCIA = 'B1' WHERE COD_DCB IN "
                           "('01749', '10656');"));
        // Taken after the deletions, so the two restored rows show as `cids + 2`.
        const int cids = db().scalar(QStringLiteral("SELECT count(*) FROM CID10")).toInt();

        // Every progress call is kept as message, position and total, in order.
        QList<std::tuple<QString, int, int>> mensagens;
        const Resultado r = executa(db(), [&](const QString &m, int p, int t) { mensagens.append({m, p, t}); });
        QVERIFY(r.falhas.isEmpty());

        // Both unit rows come back, with descriptions and kind.
        QCOMPARE(linhas(db(), "SELECT COD_UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA, TIP_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA"),
                 (QStringList{"1|Caixa(s)|M", "2|Frasco(s)|M"}));
        // The restored prescription type carries the pinned clock as its inclusion date.
        QCOMPARE(linhas(db(), "SELECT DES_TIPO_RECEITUARIO, SIT_CANCELADO, DAT_INCLUSAO FROM TIPO_RECEITUARIO "
                              "WHERE SEQ_TIPO_RECEITUARIO = 5"),
                 QStringList{"Receita Antimicrobiano em 2 vias|N|2024-06-15 09:00:00"});
        QCOMPARE(linhas(db(), "SELECT SEQ_TIPO_PERDA_PRODUTO, DES_TIPO_PERDA_PRODUTO FROM TIPO_PERDA_PRODUTO "
                              "WHERE SEQ_TIPO_PERDA_PRODUTO >= 9 ORDER BY 1"),
                 (QStringList{"9|Recolhimento do Fabricante", "10|Devolução ao Fornecedor/Distribuidora"}));
        QCOMPARE(
            linhas(db(),
                   "SELECT DES_TIPO_OPERACAO_NF, COD_ANVISA FROM TIPO_OPERACAO_NF WHERE COD_TIPO_OPERACAO_NF = 'SPD'"),
            QStringList{"Saída por Devolução|0"});
        QCOMPARE(
            linhas(db(),
                   "SELECT DES_CATEGORIA_PESSOA, TIP_PESSOA FROM CATEGORIA_PESSOA WHERE COD_CATEGORIA_PESSOA = 'LAB'"),
            QStringList{"Laboratório|J"});
        // Missing ICD-10 rows are added back but existing ones are not rewritten: 'A000' returns,
        // 'A001' keeps 'mudado'.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM CID10")).toInt(), cids + 2);
        QCOMPARE(linhas(db(), "SELECT DES_CID FROM CID10 WHERE COD_CID IN ('A000', 'A001') ORDER BY COD_CID"),
                 (QStringList{"Cólera devida a Vibrio cholerae 01, biótipo cholerae", "mudado"}));
        // DCB names are rewritten in both changed rows, but only 10656's list returns to 'A1';
        // 01749 keeps the 'B1' the test wrote, and the deleted 09561 is recreated.
        QCOMPARE(linhas(db(), "SELECT COD_DCB, DES_DCB, COD_LISTA_SUBSTANCIA FROM DCB "
                              "WHERE COD_DCB IN ('01749', '09561', '10656') ORDER BY 1"),
                 (QStringList{"01749|CARBONATO DE LÍTIO|B1", "09561|AGOMELATINA|C1",
                              "10656|CLORIDRATO DE TAPENTADOL - PALEXIS LP|A1"}));
        // The products got their unit back from the presentation once the units existed again.
        QCOMPARE(linhas(db(), "SELECT SEQ_PRODUTO, ifnull(COD_UNIDADE_MEDIDA, '-') FROM PRODUTO ORDER BY 1"),
                 (QStringList{"101|1", "102|-", "103|2"}));

        // The panel: "Verificando...", one position per step, the ICD-10 load, then "Validando".
        QCOMPARE(std::get<0>(mensagens.first()), MsgVerificando);
        // The ICD-10 load announces itself at least once.
        QVERIFY(std::any_of(mensagens.cbegin(), mensagens.cend(),
                            [](const auto &m) { return std::get<0>(m) == MsgCriandoCid; }));
        // The wait message appears at least once during the run.
        QVERIFY(std::any_of(mensagens.cbegin(), mensagens.cend(),
                            [](const auto &m) { return std::get<0>(m) == MsgAguarde; }));
        // A message carries either no position (total 0) or a position within `TotalProgresso`.
        for (const auto &[m, p, t] : mensagens)
            QVERIFY(t == 0 || (t == TotalProgresso && p <= TotalProgresso));
        // The final call is the validation message with no position.
        QCOMPARE(mensagens.last(), std::make_tuple(MsgValidando, 0, 0));
    }

    // A start with nothing to do shows nothing and leaves every row as it was.
    void segundoInicioNaoAlteraNada()
    {
        // An inventory date and inventory row let the first run rebuild the ledger, so the second
        // run starts with nothing due.
        preparaBanco(QDate(2024, 1, 10));
        db().execScript(
            QStringLiteral("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO) VALUES (101, 'A', 9)"));
        // The first run rebuilds and says so; its dialogs are cleared so the second run's silence
        // can be checked.
        executa(db());
        QVERIFY(m_dialogs->texts().contains(MsgFimAtualizacaoEstoque));
        m_dialogs->clear();
        // A snapshot across products, two DCB rows, loss types and the ICD-10 table's size and
        // last code, with inclusion dates, so any rewrite or re-insert would show.
        const QString dump = QStringLiteral(
            "SELECT 'P', SEQ_PRODUTO, NUM_REG_MIN_SAUDE, COD_UNIDADE_MEDIDA FROM PRODUTO UNION ALL "
            "SELECT 'D', COD_DCB, DES_DCB, DAT_INCLUSAO FROM DCB WHERE COD_DCB IN ('10656', '09561') UNION ALL "
            "SELECT 'T', SEQ_TIPO_PERDA_PRODUTO, DES_TIPO_PERDA_PRODUTO, DAT_INCLUSAO FROM TIPO_PERDA_PRODUTO UNION "
            "ALL "
            "SELECT 'C', count(*), max(COD_CID), NULL FROM CID10");
        const QStringList antes = linhas(db(), dump);
        // The second run must do no migration, fail nothing, change no ledger-relevant row, find
        // the ledger up to date and show no dialog.
        const Resultado r = executa(db());
        QCOMPARE(r.migracoes, 0);
        QVERIFY(r.falhas.isEmpty());
        QVERIFY(!r.livroAlterado);
        QCOMPARE(r.recalculo, Recalculo::EmDia);
        QCOMPARE(linhas(db(), dump), antes);
        QVERIFY(m_dialogs->shown().isEmpty());
    }

    // A file whose movement files were built while a transfer exit and a distributor's sale went by
    // their invoice date (its structure and its ledger's marker from then), with November's last week
    // accepted. After the upgrade the start runs, a note the accepted file carried stays in November,
    // in the ledger, the files and the lock; one that file could not carry goes into the next file.
    void notasJaEnviadasFicamNaDataDoArquivo_data()
    {
        // The note's operation code.
        QTest::addColumn<QString>("codigo");
        // The party the note goes to.
        QTest::addColumn<int>("destino");
        QTest::addColumn<QDate>("emissao");
        QTest::addColumn<QDate>("saida");
        // Two kinds: a transfer exit to branch 203 and a distributor's sale to supplier 204, each
        // with its invoice and exit dates on either side of 30/11–01/12.
        for (const auto &[codigo, destino] : {std::pair{"SPT", 203}, std::pair{"SPV", 204}}) {
            QTest::addRow("%s faturada em 28/11, saiu em 02/12", codigo)
                << QString::fromLatin1(codigo) << destino << QDate(2024, 11, 28) << QDate(2024, 12, 2);
            QTest::addRow("%s faturada em 02/12, saiu em 28/11", codigo)
                << QString::fromLatin1(codigo) << destino << QDate(2024, 12, 2) << QDate(2024, 11, 28);
        }
    }
    void notasJaEnviadasFicamNaDataDoArquivo()
    {
        // Only the distributor's sale case marks the establishment as a distributor.
        QFETCH(QString, codigo);
        QFETCH(int, destino);
        QFETCH(QDate, emissao);
        QFETCH(QDate, saida);
        preparaBanco(QDate(2024, 10, 31), codigo == "SPV");
        db().execScript(
            QStringLiteral("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO) VALUES (101, 'A', 100)"));
        // The note's own party and its customer are both the destination.
        const int nota =
            m_fx->nota(codigo, destino, emissao, saida, {{"NUM_NF", "7001"}, {"NUM_PESSOA_CLIENTE", destino}});
        // One item of 10 from lot A, which the inventory starts at 100.
        m_fx->item(nota, 101, QStringLiteral("A"), 10);
        db().exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = 1"));
        // The file built by invoice date carries 7001 only when it was invoiced in November.
        QCOMPARE(levaNota(aceitaSemana(true), QStringLiteral("7001")), emissao.month() == 11);
        // Structure version 10 makes the run upgrade the file, and a suffixed marker makes it not
        // the current one.
        db().exec(QStringLiteral("PRAGMA user_version = 10"));
        defineMarcador(VersaoSistema + QStringLiteral("-a"));

        executa(db());
        // The run leaves the current marker behind.
        QCOMPARE(marcador(), Configuracao::versaoRecalculoEstoque());
        // Sent in the accepted file by its invoice date, or sent next by it: the invoice's month either way.
        const bool enviada = emissao.month() == 11;
        // November's balance is 100 minus 10 only when the note counts in November: 90 if the
        // accepted file carried it, else 100; December is 90 either way.
        QCOMPARE(ledger::balanceAt(db(), 101, QStringLiteral("A"), ledger::monthIndex(2024, 11)), enviada ? 90 : 100);
        QCOMPARE(ledger::balanceAt(db(), 101, QStringLiteral("A"), ledger::monthIndex(2024, 12)), 90);
        // Each note is in exactly one weekly file: the accepted one if it carried the note,
        // otherwise the next week's.
        QCOMPARE(arquivoLevaNota(*m_fx, QDate(2024, 11, 24), QDate(2024, 11, 30), QStringLiteral("7001")), enviada);
        QCOMPARE(arquivoLevaNota(*m_fx, QDate(2024, 12, 1), QDate(2024, 12, 7), QStringLiteral("7001")), !enviada);

        // The lock judges that same date: the note ANVISA holds is not edited, the other is.
        Dataset cabecalho;
        // Opens the note's header as an editable dataset keyed on its sequence.
        cabecalho.setSql(QStringLiteral("SELECT * FROM NOTA_FISCAL WHERE SEQ_NOTA_FISCAL = :SEQ_NOTA_FISCAL"));
        cabecalho.setParam(QStringLiteral("SEQ_NOTA_FISCAL"), nota);
        cabecalho.setUpdateTable(QStringLiteral("NOTA_FISCAL"), QStringLiteral("SEQ_NOTA_FISCAL"));
        cabecalho.open();
        // The note's kind is looked up by its code and the party's category: a supplier for a
        // sale, a branch for a transfer.
        MovementNoteController c(*movement::kindOfNote(codigo, codigo == "SPV" ? "FOR" : "FIL"), cabecalho);
        // The header is put in edit mode and the controller told before its number changes.
        cabecalho.edit();
        c.headerEditing();
        cabecalho.setFieldValue(QStringLiteral("NUM_NF"), QStringLiteral("7002"));
        // Saving goes through the controller, which runs the posting callback only if it allows
        // the save.
        const auto grava = [&] {
            return c.saveHeader([&] {
                cabecalho.post();
                return true;
            });
        };
        // A note the accepted file carried is locked and its save throws; any other note saves.
        if (enviada)
            QVERIFY_THROWS_EXCEPTION(MovementNoteController::InsideAcceptedPeriod, grava());
        else
            QVERIFY(grava().saved);
    }

    // A file of the structure before the notes' invoice-date mark, last written under any rebuild
    // marker (a restore writes "x"), whose accepted week's file carried the transfer exits (5001, 5002)
    // and distributor's sales (6001, 6002) that straddle it by either rule. After the upgrade each note
    // is in exactly one file: the accepted one as ANVISA holds it, or the next one built now; and the
    // ledger is its rebuild.
    // A file sent and received before the upgrade and validated (accepted) after it counts the same.
    void notasNumSoArquivo_data()
    {
        // The marker the file was last written under.
        QTest::addColumn<QString>("marcador");
        // Whether the accepted file was built by invoice date.
        QTest::addColumn<bool>("pelaEmissao");
        // Whether that file is received but not yet validated at the upgrade.
        QTest::addColumn<bool>("aguardando");
        // Four markers by two rules gives eight rows with an accepted file.
        for (const char *m : {"-a", "-b", "x", ""})
            for (const bool emissao : {true, false})
                QTest::addRow("marcador '%s', arquivo pela %s", m, emissao ? "emissão" : "saída")
                    << QString::fromLatin1(m) << emissao << false;
        // Two more rows where the file built by invoice date is validated only after the upgrade,
        // ten rows in all.
        for (const char *m : {"-a", ""})
            QTest::addRow("marcador '%s', arquivo pela emissão validado depois da atualização", m)
                << QString::fromLatin1(m) << true << true;
    }
    void notasNumSoArquivo()
    {
        QFETCH(QString, marcador);
        QFETCH(bool, pelaEmissao);
        QFETCH(bool, aguardando);
        // An inventory date before the notes lets the ledger be rebuilt from the inventory of 100.
        preparaBanco(QDate(2024, 10, 31));
        // Every product is given a unit before the file is built.
        db().exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = 1"));
        m_fx->inventario(101, QStringLiteral("A"), 100);
        const QDate d28(2024, 11, 28), d02(2024, 12, 2);
        // Two transfer exits and two distributor's sales; for each kind one is invoiced 28/11 and
        // leaves 02/12, the other the reverse.
        const struct
        {
            const char *numero, *codigo;
            int destino;
            QDate emissao, saida;
        } notas[] = {{"5001", "SPT", 203, d28, d02},
                     {"5002", "SPT", 203, d02, d28},
                     {"6001", "SPV", 204, d28, d02},
                     {"6002", "SPV", 204, d02, d28}};
        // Each note sells 10 from lot A.
        for (const auto &n : notas)
            m_fx->item(m_fx->nota(QLatin1String(n.codigo), n.destino, n.emissao, n.saida,
                                  {{"NUM_NF", n.numero}, {"NUM_PESSOA_CLIENTE", n.destino}}),
                       101, QStringLiteral("A"), 10);
        const QString aceito = aceitaSemana(pelaEmissao, aguardando);
        // By invoice date the accepted week carries the notes invoiced 28/11 (5001, 6001); by exit
        // date it carries 5002 and 6002, which left 28/11.
        for (const auto &n : notas)
            QCOMPARE(levaNota(aceito, QLatin1String(n.numero)), (n.emissao == d28) == pelaEmissao);
        // Posing as an older structure makes the run upgrade it.
        db().exec(QStringLiteral("PRAGMA user_version = 10"));
        // "x" stands for the marker a restore writes; an empty value leaves the marker as the
        // fixture set it.
        if (marcador == u"x")
            defineMarcador(MarcadorRecalcular);
        else if (!marcador.isEmpty())
            defineMarcador(VersaoSistema + marcador);

        executa(db());
        // In the waiting rows the transmission is then marked accepted and validated, and a
        // second, narrow run follows.
        if (aguardando) {
            // ANVISA's validation comes after the upgrade, and the program starts again after a clean end.
            db().exec(QStringLiteral("UPDATE TRANSMISSAO SET SIT_VALIDADO = 'S', SIT_ACEITO = 'S', "
                                     "DAT_VALIDACAO = '2024-12-02 09:00:00'"));
            executa(db(), {}, Alcance::SoEscritoPeloPrograma);
        }
        // Each note is in exactly one weekly file: the accepted week if the accepted text carries
        // it, otherwise the next one.
        for (const auto &n : notas) {
            const QString numero = QLatin1String(n.numero);
            const bool aceita = levaNota(aceito, numero);
            QCOMPARE(arquivoLevaNota(*m_fx, QDate(2024, 11, 24), QDate(2024, 11, 30), numero), aceita);
            QCOMPARE(arquivoLevaNota(*m_fx, QDate(2024, 12, 1), QDate(2024, 12, 7), numero), !aceita);
        }
        // Rebuilding the ledger again must give the same rows the run left.
        const QStringList depois = livro();
        RecalculaEstoque(0);
        QCOMPARE(depois, livro());
        // In every row the accepted file carries exactly two notes of 10, and those count in
        // November: 100 − 20 = 80.
        QCOMPARE(ledger::balanceAt(db(), 101, QStringLiteral("A"), ledger::monthIndex(2024, 11)), 80);
    }

    // A date the ledger reads that the structure upgrade changes (an exit date of '' or of blanks,
    // which is no date) rebuilds the ledger, whatever the marker says.
    void datasMudadasRefazemOLivro_data()
    {
        // An empty exit date.
        QTest::addColumn<QString>("saida");
        QTest::newRow("data de saída vazia") << QString();
        // An exit date of blanks only.
        QTest::newRow("data de saída em branco") << QStringLiteral("  ");
    }
    void datasMudadasRefazemOLivro()
    {
        QFETCH(QString, saida);
        preparaBanco(QDate(2024, 10, 31));
        m_fx->inventario(101, QStringLiteral("A"), 100);
        // A transfer exit of 13 invoiced 27/11 and leaving 28/11.
        const int nota =
            m_fx->nota(QStringLiteral("SPT"), 203, QDate(2024, 11, 27), QDate(2024, 11, 28), {{"NUM_NF", "5003"}});
        m_fx->item(nota, 101, QStringLiteral("A"), 13);
        // As the build of the time left it: a ledger without the note whose exit date was no date.
        db().exec(QStringLiteral("DROP TRIGGER IF EXISTS TG_NOTA_FISCAL_DATA_VAZIA_MUDANCA"));
        // Every note gets the blank value, the only note here being 5003.
        db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET DAT_OPERACAO = ?"), {saida});
        // A ledger row for September with the full 100, which does not count the exit.
        m_fx->estoque(101, QStringLiteral("A"), 2024, 9, 100);
        db().exec(QStringLiteral("PRAGMA user_version = 10"));
        // The current marker: only the change of the blank date can make this run rebuild.
        defineMarcador(Configuracao::versaoRecalculoEstoque());

        executa(db());
        // The upgrade stores the blank exit date as null.
        QVERIFY(db().scalar(QStringLiteral("SELECT DAT_OPERACAO FROM NOTA_FISCAL")).isNull());
        // The rebuilt ledger counts the exit in November: 100 − 13 = 87.
        QCOMPARE(ledger::balanceAt(db(), 101, QStringLiteral("A"), ledger::monthIndex(2024, 11)), 87);
        const QStringList depois = livro();
        RecalculaEstoque(0);
        QCOMPARE(depois, livro());
    }

    // A start cut short between a change of what the ledger reads and the ledger's rebuild, and a
    // distributor without an inventory date: the next start (or this one) rebuilds the ledger. The
    // earlier build's ledger left out a purchase received without its receipt date (it counts on its
    // invoice date now), or the merge of two medicines of one registration moved a purchase over.
    void livroRefeitoQuandoDevido_data()
    {
        // Whether the establishment is a distributor, which also leaves it without an inventory
        // date.
        QTest::addColumn<bool>("distribuidor");
        // Where a run is cut short: after the migrations, after the merge, or not at all.
        QTest::addColumn<QString>("corte");
        QTest::newRow("migrações sozinhas, depois o próximo início") << false << "migrações";
        QTest::newRow("unificação de medicamentos sozinha, depois o próximo início") << false << "unificação";
        QTest::newRow("distribuidor sem data de inventário") << true << "";
        QTest::newRow("distribuidor sem data de inventário, migrações sozinhas") << true << "migrações";
    }
    void livroRefeitoQuandoDevido()
    {
        QFETCH(bool, distribuidor);
        QFETCH(QString, corte);
        // A distributor gets no inventory date; a pharmacy gets 01/10/2024.
        preparaBanco(distribuidor ? QDate() : QDate(2024, 10, 1), distribuidor);
        const bool unificacao = corte == u"unificação";
        // A purchase of 100 into lot L1 in October.
        m_fx->item(m_fx->nota(QStringLiteral("EPC"), 204, QDate(2024, 10, 5), QDate(2024, 10, 6), {{"NUM_NF", "8001"}}),
                   101, QStringLiteral("L1"), 100);
        // The merge case adds product 104 with the same registration as 101 and a purchase of 30
        // into its own L1, with its own ledger row of 30.
        if (unificacao) {
            db().exec(
                QStringLiteral("INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, "
                               "NUM_REG_MIN_SAUDE) VALUES (104, 'CLONAZEPAM', '2MG CX 20', '1.0001.0001.001-1')"));
            m_fx->item(
                m_fx->nota(QStringLiteral("EPC"), 204, QDate(2024, 10, 15), QDate(2024, 10, 16), {{"NUM_NF", "8002"}}),
                104, QStringLiteral("L1"), 30);
            m_fx->estoque(104, QStringLiteral("L1"), 2024, 10, 30);
        } else {
            // Otherwise the second purchase of 30 has no receipt date and the structure is posed
            // as version 11.
            m_fx->item(m_fx->nota(QStringLiteral("EPC"), 204, QDate(2024, 10, 15), QDate(),
                                  {{"NUM_NF", "8002"}, {"DAT_OPERACAO", QVariant()}}),
                       101, QStringLiteral("L1"), 30);
            db().exec(QStringLiteral("PRAGMA user_version = 11"));
        }
        // Product 101's ledger has only the first purchase's 100 for October.
        m_fx->estoque(101, QStringLiteral("L1"), 2024, 10, 100);
        // The current marker: only the changed rows can make a run rebuild.
        defineMarcador(Configuracao::versaoRecalculoEstoque());

        if (corte == u"migrações") {
            // Runs only the structure upgrade, which must apply at least one migration, without
            // the rebuild.
            QVERIFY(Esquema::atualiza(db()) > 0);
        } else if (unificacao) {
            // Killed as soon as the merge has committed.
            struct Corte
            {
            };
            // The progress callback throws on its first call after product 104 has gone, so the
            // run stops right after the merge committed and before any rebuild.
            QVERIFY_THROWS_EXCEPTION(
                Corte, executa(db(), [&](const QString &, int, int) {
                    if (!db().scalar(QStringLiteral("SELECT 1 FROM PRODUTO WHERE SEQ_PRODUTO = 104")).isValid())
                        throw Corte{};
                }));
        }

        // This start must see what the earlier cut left and rebuild.
        const Resultado r = executa(db());
        QCOMPARE(r.recalculo, Recalculo::Recalculado);
        // October holds both purchases on 101's L1: 100 + 30 = 130.
        QCOMPARE(ledger::balanceAt(db(), 101, QStringLiteral("L1"), ledger::monthIndex(2024, 10)), 130);
        const QStringList depois = livro();
        RecalculaEstoque(0);
        QCOMPARE(depois, livro());
        // Rebuilt once: the start after it finds nothing due.
        QCOMPARE(executa(db()).recalculo, Recalculo::EmDia);
    }

    // A blank the program reads as no date or no category (tabs, line breaks, no-break spaces, format
    // characters) in a file of an earlier structure, where the earlier triggers knew spaces only. After
    // the upgrade, the ledger, the file builder and the windows read one value: a purchase received on
    // a blank date counts on its invoice date, a sale on prescription sold on a blank date on its
    // prescription date, a sale to a supplier written 'FOR' and a blank is a distributor's sale on its
    // exit date; and a blank written later is read the same.
    void umaLeituraDoBranco_data()
    {
        // Which value is blank: a receipt date, a loss's recording date, a sale date, or a party's
        // category.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        // Six characters treated as blank in a date: tab, line feed, CR LF, no-break space,
        // zero-width space and byte order mark.
        const std::pair<const char *, QString> datas[] = {{"tabulação", QStringLiteral("\t")},
                                                          {"quebra de linha", QStringLiteral("\n")},
                                                          {"CR LF", QStringLiteral("\r\n")},
                                                          {"espaço sem quebra", QString(QChar(0xA0))},
                                                          {"espaço de largura zero", QString(QChar(0x200B))},
                                                          {"marca de ordem de bytes", QString(QChar(0xFEFF))}};
        // Each becomes the receipt date of a purchase.
        for (const auto &[nome, texto] : datas)
            QTest::addRow("data de recebimento: %s", nome) << "data" << texto;
        QTest::newRow("perda sem data de lançamento") << "perda" << QString();
        QTest::newRow("perda com data de lançamento vazia") << "perda" << QStringLiteral("");
        QTest::newRow("perda com data de lançamento em tabulação") << "perda" << QStringLiteral("\t");
        // A sale on prescription without its sale date counts on its prescription date.
        QTest::newRow("venda sem data da venda") << "venda" << QString();
        QTest::newRow("venda com data da venda vazia") << "venda" << QStringLiteral("");
        QTest::newRow("venda com data da venda em tabulação") << "venda" << QStringLiteral("\t");
        // Categories with a blank after or before the code, in upper or lower case.
        QTest::newRow("categoria 'FOR' e tabulação") << "categoria" << QStringLiteral("FOR\t");
        QTest::newRow("categoria 'FIL' e quebra de linha") << "categoria" << QStringLiteral("FIL\n");
        QTest::newRow("categoria 'for' e espaço sem quebra") << "categoria" << (QStringLiteral("for") + QChar(0xA0));
        QTest::newRow("categoria 'FOR' após espaço de largura zero")
            << "categoria" << (QChar(0x200B) + QStringLiteral("FOR"));
    }
    void umaLeituraDoBranco()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        preparaBanco(QDate(2024, 10, 1));
        m_fx->inventario(101, QStringLiteral("A"), 100);
        // As the earlier build stored them.
        for (const char *gatilho :
             {"TG_NOTA_FISCAL_DATA_VAZIA_INCLUSAO", "TG_NOTA_FISCAL_DATA_VAZIA_MUDANCA", "TG_PESSOA_CATEGORIA_INCLUSAO",
              "TG_PESSOA_CATEGORIA_MUDANCA", "TG_PERDA_DATA_VAZIA_INCLUSAO", "TG_PERDA_DATA_VAZIA_MUDANCA"})
            db().exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(gatilho)));
        // The receipt-date cases share their later checks.
        const bool data = campo == u"data";
        // The loss of 10 is dated 20/11 and its recording date is null, empty or a tab.
        if (campo == u"perda") {
            // A loss counts on its recording date, and takes its loss date when it has none.
            m_fx->perda(101, QStringLiteral("A"), 10, QDate(2024, 11, 20), 1,
                        {{"DAT_OPERACAO", texto.isNull() ? QVariant() : QVariant(texto)}});
        } else if (data) {
            // A purchase of 10 invoiced 20/11 without an exit date, its receipt date being the
            // blank.
            m_fx->item(m_fx->nota(QStringLiteral("EPC"), 204, QDate(2024, 11, 20), QDate(),
                                  {{"NUM_NF", "8101"}, {"DAT_OPERACAO", texto}}),
                       101, QStringLiteral("A"), 10);
        } else if (campo == u"venda") {
            // A sale of 10 leaving 20/11 with no party and an invoice date that is null, empty or
            // a tab.
            m_fx->item(m_fx->nota(QStringLiteral("SPV"), 0, QDate(), QDate(2024, 11, 20),
                                  {{"NUM_NF", "8103"}, {"DAT_NF", texto.isNull() ? QVariant() : QVariant(texto)}}),
                       101, QStringLiteral("A"), 10);
        } else {
            // The supplier's category is overwritten with the padded value before a sale to it
            // invoiced 28/11 and leaving 02/12.
            db().exec(QStringLiteral("UPDATE PESSOA SET COD_CATEGORIA_PESSOA = ? WHERE NUM_PESSOA = 204"), {texto});
            m_fx->item(
                m_fx->nota(QStringLiteral("SPV"), 204, QDate(2024, 11, 28), QDate(2024, 12, 2), {{"NUM_NF", "8102"}}),
                101, QStringLiteral("A"), 10);
        }
        // Poses as structure version 15 with the current marker and a September ledger row of 100.
        db().exec(QStringLiteral("PRAGMA user_version = 15"));
        defineMarcador(Configuracao::versaoRecalculoEstoque());
        m_fx->estoque(101, QStringLiteral("A"), 2024, 9, 100);

        executa(db());
        // Lot A's balance at the end of a month of 2024.
        const auto saldo = [&](int mes) {
            return ledger::balanceAt(db(), 101, QStringLiteral("A"), ledger::monthIndex(2024, mes));
        };
        // A loss or sale of 10 counts in November: 100 − 10 = 90.
        if (campo == u"perda" || campo == u"venda")
            QCOMPARE(saldo(11), 90);
        if (campo == u"venda") {
            // The blank invoice date is stored as null after the run.
            QVERIFY(db().scalar(QStringLiteral("SELECT DAT_NF FROM NOTA_FISCAL")).isNull());
        } else if (campo == u"perda") {
            // The blank is written again on the loss; the stored recording date's day part is then
            // checked.
            db().exec(QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET DAT_OPERACAO = ?"), {texto});
            QCOMPARE(db().scalar(QStringLiteral("SELECT substr(DAT_OPERACAO, 1, 10) FROM SAIDA_PRODUTO_PERDA")),
                     QVariant(QStringLiteral("2024-11-19")));
        } else if (data) {
            // The blank receipt date is stored as null, and the purchase counts in November on its
            // invoice date: 100 + 10 = 110.
            QVERIFY(db().scalar(QStringLiteral("SELECT DAT_OPERACAO FROM NOTA_FISCAL")).isNull());
            QCOMPARE(saldo(11), 110);
            // Written again by anything: stored as no date.
            db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET DAT_OPERACAO = ?"), {texto});
            QVERIFY(db().scalar(QStringLiteral("SELECT DAT_OPERACAO FROM NOTA_FISCAL")).isNull());
        } else {
            // The stored category is the program's normalised form of the padded text.
            const QString forma = movement::categoryForm(texto);
            QCOMPARE(db().scalar(QStringLiteral("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_PESSOA = 204"))
                         .toString(),
                     forma);
            // The sale counts on its exit date 02/12: November stays 100, December drops to 90.
            QCOMPARE(saldo(11), 100);
            QCOMPARE(saldo(12), 90);
            // The sale goes in December's first week and not in November's last.
            QVERIFY(arquivoLevaNota(*m_fx, QDate(2024, 12, 1), QDate(2024, 12, 7), QStringLiteral("8102")));
            QVERIFY(!arquivoLevaNota(*m_fx, QDate(2024, 11, 24), QDate(2024, 11, 30), QStringLiteral("8102")));
            // Writing the padded value again still stores the normalised form.
            db().exec(QStringLiteral("UPDATE PESSOA SET COD_CATEGORIA_PESSOA = ? WHERE NUM_PESSOA = 204"), {texto});
            QCOMPARE(db().scalar(QStringLiteral("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_PESSOA = 204"))
                         .toString(),
                     forma);
        }
        // A fresh rebuild reproduces the ledger the run left.
        const QStringList depois = livro();
        RecalculaEstoque(0);
        QCOMPARE(depois, livro());
    }

    // Three products share a registration: the first has no movement, the second has movements,
    // the third an inventory row in the second's batch (written in another case).
    void unificacaoDeProdutosDuplicados()
    {
        // An inventory date lets the run rebuild the ledger after the merge.
        preparaBanco(QDate(2024, 1, 10));
        // 121 to 123 share a registration; 124 and 125 have an empty one. 122 and 123 have
        // inventory in 'LOTE1'/'lote1' and 'LOTE2', sales from both, a loss from 123 and ledger
        // rows.
        db().execScript(QStringLiteral(
            "INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, NUM_REG_MIN_SAUDE) VALUES "
            "(121, 'RIVOTRIL', '2MG', '1.0100.0001.001-1'), (122, 'CLONAZEPAM', '2MG CX', '1.0100.0001.001-1'), "
            "(123, 'CLONAZEPAM GEN', '2MG', '1.0100.0001.001-1'), (124, 'SEM REGISTRO', 'A', ''), "
            "(125, 'SEM REGISTRO', 'B', '');"
            "INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO) VALUES (122, 'LOTE1', 10), "
            "(123, 'lote1', 5), (123, 'LOTE2', 7);"
            "INSERT INTO NOTA_FISCAL (SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, NUM_PESSOA, DAT_NF, DAT_OPERACAO) VALUES "
            "(301, 'SPV', 201, '2024-02-01', '2024-02-01');"
            "INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) VALUES "
            "(301, 123, 'LOTE2', 2), (301, 122, 'LOTE1', 1);"
            "INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO, QTD_PRODUTO_PERDA, "
            "DAT_OPERACAO) VALUES (123, 'LOTE2', '2024-03-01', 1, '2024-03-01');"
            "INSERT INTO ESTOQUE (SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE) VALUES "
            "(123, 'LOTE2', 2024, 1, 7), (122, 'LOTE1', 2024, 1, 10);"));
        // The current marker: the rebuild can only be caused by the merge.
        defineMarcador(Configuracao::versaoRecalculoEstoque());

        const Resultado r = executa(db());
        QVERIFY(r.falhas.isEmpty());
        // The merge changed rows the ledger reads.
        QVERIFY(r.livroAlterado);

        // 121, which had no movement, is deleted; 123 is merged into 122; the products with an
        // empty registration are left alone.
        QCOMPARE(linhas(db(), "SELECT SEQ_PRODUTO FROM PRODUTO WHERE SEQ_PRODUTO > 120 ORDER BY 1"),
                 (QStringList{"122", "124", "125"}));
        // Inventory is merged across the lot name's case: 'LOTE1' 10 plus 'lote1' 5 gives 15, and
        // 123's 'LOTE2' 7 moves to 122.
        QCOMPARE(linhas(db(), "SELECT SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO FROM INVENTARIO ORDER BY NUM_LOTE"),
                 (QStringList{"122|LOTE1|15", "122|LOTE2|7"}));
        // Every sale item and loss now names 122.
        QCOMPARE(linhas(db(), "SELECT DISTINCT SEQ_PRODUTO FROM NOTA_FISCAL_ITEM UNION "
                              "SELECT SEQ_PRODUTO FROM SAIDA_PRODUTO_PERDA"),
                 QStringList{"122"});
        // The same run rebuilt the ledger of the survivor from its merged books.
        QCOMPARE(r.recalculo, Recalculo::Recalculado);
        // Current stock after the rebuild: LOTE1 15 − 1 = 14, LOTE2 7 − 2 − 1 = 4.
        QCOMPARE(linhas(db(), "SELECT SEQ_PRODUTO, NUM_LOTE, QTD_ESTOQUE FROM VW_ESTOQUE_ATUAL ORDER BY NUM_LOTE"),
                 (QStringList{"122|LOTE1|14", "122|LOTE2|4"}));
        QCOMPARE(marcador(), Configuracao::versaoRecalculoEstoque());
        QVERIFY(m_dialogs->texts().contains(MsgFimAtualizacaoEstoque));

        // The log lines, in the order the merge writes them.
        const QStringList log{
            "Produto 1.0100.0001.001-1 RIVOTRIL 2MG está duplicado. (121)",
            "Produto 1.0100.0001.001-1 RIVOTRIL 2MG foi excluído. (121) não possui movimentação.",
            "Produto 1.0100.0001.001-1 CLONAZEPAM 2MG CX está duplicado. (122)",
            "Produto 1.0100.0001.001-1 CLONAZEPAM GEN 2MG foi excluído. (123 duplicado com 122)",
            "\t- Inventário foi atualizado",
            "\t- Saída Perda foi atualizado.",
            "\t- Movimentações foram atualizadas.",
        };
        // The log file is named after the pinned clock.
        QFile arquivo(m_fx->pasta().file(nomeLogDuplicidade(Clock::now())));
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arquivo.readAll()).split(u'\n', Qt::SkipEmptyParts), log);
        // The list of duplicated records is written, but the SQL file is not outside administrator
        // mode.
        QVERIFY(QFile::exists(m_fx->pasta().file(ArquivoRegistrosDuplicados)));
        QVERIFY(!QFile::exists(m_fx->pasta().file(ArquivoSqlDuplicados)));
        // The name carries the date and time as "2024-06-15 090000".
        QCOMPARE(nomeLogDuplicidade(Clock::now()), QStringLiteral("Log duplicidade produtos - 2024-06-15 090000.txt"));

        // Nothing duplicated any more: no new log, nothing changed.
        Clock::set(QDateTime(QDate(2024, 6, 16), QTime(9, 0)));
        // A day later the log name differs, so a missing file shows that nothing was merged.
        QVERIFY(!unificaProdutosDuplicados(db()).livroAlterado);
        QVERIFY(!QFile::exists(m_fx->pasta().file(nomeLogDuplicidade(Clock::now()))));
    }

    // In administrator mode the merge writes its SQL file even when the base products have no
    // shared registration.
    void unificacaoGravaSqlEmModoSuporte()
    {
        preparaBanco();
        // The global flag is set only around this call.
        Sistema.ModoAdministrador = true;
        unificaProdutosDuplicados(db());
        Sistema.ModoAdministrador = false;
        QVERIFY(QFile::exists(m_fx->pasta().file(ArquivoSqlDuplicados)));
    }

    // When the ledger is rebuilt, and what the user sees.
    void recalculo_data()
    {
        // The establishment's inventory date, if any.
        QTest::addColumn<QDate>("inventario");
        QTest::addColumn<bool>("distribuidor");
        // The marker written before the run.
        QTest::addColumn<QString>("marca");
        // Whether the ledger already has a row.
        QTest::addColumn<bool>("comEstoque");
        // Extra SQL that gives a clean-up something to change.
        QTest::addColumn<QString>("mudanca");
        // The expected `Recalculo` value.
        QTest::addColumn<int>("esperado");

        const QString atual = Configuracao::versaoRecalculoEstoque();
        // A zero-quantity loss, which the clean-up deletes, so the books change.
        const QString perdaZerada = QStringLiteral(
            "INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO, QTD_PRODUTO_PERDA) "
            "VALUES (101, 'A', '2024-02-01', 0)");
        // Without an inventory date nothing is rebuilt.
        QTest::newRow("farmácia sem data de inventário")
            << QDate() << false << QString() << false << QString() << int(Recalculo::SemInventario);
        QTest::newRow("marcador atual e livro com linhas")
            << QDate(2024, 1, 10) << false << atual << true << QString() << int(Recalculo::EmDia);
        QTest::newRow("marcador x de uma restauração")
            << QDate(2024, 1, 10) << false << "x" << true << QString() << int(Recalculo::Recalculado);
        // Any marker other than the current one causes a rebuild.
        QTest::newRow("marcador de outra versão")
            << QDate(2024, 1, 10) << false << "5.57-a" << true << QString() << int(Recalculo::Recalculado);
        // An empty ledger is rebuilt even with the current marker.
        QTest::newRow("livro vazio") << QDate(2024, 1, 10) << false << atual << false << QString()
                                     << int(Recalculo::Recalculado);
        QTest::newRow("limpeza alterou perdas")
            << QDate(2024, 1, 10) << false << atual << true << perdaZerada << int(Recalculo::Recalculado);
        // A clean-up change without an inventory date leaves the rebuild pending.
        QTest::newRow("limpeza alterou perdas, sem data de inventário")
            << QDate() << false << atual << true << perdaZerada << int(Recalculo::SemInventario);
    }

    void recalculo()
    {
        QFETCH(QDate, inventario);
        QFETCH(bool, distribuidor);
        QFETCH(QString, marca);
        QFETCH(bool, comEstoque);
        QFETCH(QString, mudanca);
        QFETCH(int, esperado);
        // Every row shares the inventory of 9 in lot A.
        preparaBanco(inventario, distribuidor);
        db().execScript(
            QStringLiteral("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO) VALUES (101, 'A', 9)"));
        // A ledger row of 1 for December 2023 that a rebuild replaces.
        if (comEstoque)
            m_fx->estoque(101, QStringLiteral("A"), 2023, 12, 1);
        defineMarcador(marca);
        if (!mudanca.isEmpty())
            db().execScript(mudanca);

        // One full run per row.
        const Resultado r = executa(db());
        QCOMPARE(int(r.recalculo), esperado);
        const bool recalculou = esperado == int(Recalculo::Recalculado);
        // The end-of-rebuild dialog shows exactly when the ledger was rebuilt.
        QCOMPARE(m_dialogs->texts().contains(MsgFimAtualizacaoEstoque), recalculou);
        if (recalculou) {
            // The rebuild sets the current marker and starts the ledger at the inventory: a single
            // row of 9 for December 2023, the month before the 10/01/2024 inventory.
            QCOMPARE(marcador(), Configuracao::versaoRecalculoEstoque());
            QCOMPARE(linhas(db(), "SELECT NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE"),
                     QStringList{"A|2023|12|9"});
        } else if (!mudanca.isEmpty()) {
            // Without an inventory date the change is remembered as a due rebuild.
            QVERIFY(ledger::rebuildDue(db()));
        } else {
            // Otherwise the marker is untouched.
            QCOMPARE(marcador(), marca);
        }
    }

    // A failing step is rolled back whole and named; the other steps and the rebuild still run. A
    // failing rebuild shows its error and keeps the marker for the next start.
    void falhas()
    {
        // An inventory date makes the rebuild run.
        preparaBanco(QDate(2024, 1, 10));
        // A ledger row in lot Z; it must survive the failed rebuild.
        m_fx->estoque(101, QStringLiteral("Z"), 2023, 12, 1);
        // Transmissions 1 and 2 have no period start, for the step that deletes them; 3 is
        // accepted and validated with an error. A zero loss is seeded too. Temporary triggers
        // refuse deleting transmission 2 and any insert into the ledger.
        db().execScript(QStringLiteral(
            "INSERT INTO TRANSMISSAO (SEQ_TRANSMISSAO, DAT_INICIO_PERIODO, SIT_ACEITO, SIT_VALIDADO, DES_HASH, "
            "DES_ERROS) VALUES (1, NULL, NULL, NULL, NULL, NULL), (2, NULL, NULL, NULL, NULL, NULL), "
            "(3, '2024-01-01', 'S', 'S', 'H', 'erro');"
            "INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO, QTD_PRODUTO_PERDA) "
            "VALUES (101, 'A', '2024-02-01', 0);"
            "INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO) VALUES (101, 'A', 9);"
            "CREATE TEMP TRIGGER recusa_exclusao BEFORE DELETE ON TRANSMISSAO WHEN OLD.SEQ_TRANSMISSAO = 2 "
            "BEGIN SELECT RAISE(ABORT, 'exclusão recusada'); END;"
            "CREATE TEMP TRIGGER recusa_estoque BEFORE INSERT ON ESTOQUE "
            "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;"));
        // The current marker: the rebuild is due only because the loss is deleted.
        defineMarcador(Configuracao::versaoRecalculoEstoque());

        const Resultado r = executa(db());
        // Exactly one step fails: the one deleting transmissions with no period start.
        QCOMPARE(r.falhas.size(), 1);
        QCOMPARE(r.falhas.first().passo, 21);
        // Row 1 was not deleted either: the step is undone whole.
        QCOMPARE(linhas(db(), "SELECT SEQ_TRANSMISSAO, ifnull(DES_ERROS, '-') FROM TRANSMISSAO ORDER BY 1"),
                 (QStringList{"1|-", "2|-", "3|-"}));
        // The loss step ran despite the earlier failure.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM SAIDA_PRODUTO_PERDA")).toInt(), 0);

        // Two dialogs: the failed steps, then the rebuild error.
        const QStringList textos = m_dialogs->texts();
        QCOMPARE(textos.size(), 2);
        QVERIFY(textos[0].startsWith(MsgPassosComFalha));
        QVERIFY(textos[0].contains(QStringLiteral("Passo 21 (transmissões sem início do período): ")));
        QVERIFY(textos[0].contains(QStringLiteral("exclusão recusada")));
        QCOMPARE(r.recalculo, Recalculo::Falhou);
        QVERIFY(textos[1].startsWith(MsgErroRecalculo));
        QVERIFY(textos[1].contains(QStringLiteral("disco cheio")));
        // The rebuild stays due for the next start.
        QVERIFY(ledger::rebuildDue(db()));
        // The ledger is as it was.
        QCOMPARE(linhas(db(), "SELECT NUM_LOTE FROM ESTOQUE"), QStringList{"Z"});
    }

    // A file written by a newer program is refused before any step.
    void arquivoMaisNovoRecusado()
    {
        // A zero loss that a clean-up would delete.
        preparaBanco();
        db().execScript(
            QStringLiteral("INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, QTD_PRODUTO_PERDA) VALUES (101, 0)"));
        // A structure version one above the newest this program knows.
        db().exec(QStringLiteral("PRAGMA user_version = %1").arg(Esquema::versaoMaisRecente() + 1));
        QVERIFY_THROWS_EXCEPTION(Error, executa(db()));
        // The loss is still there, so no step ran before the refusal.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM SAIDA_PRODUTO_PERDA")).toInt(), 1);
    }

    // The antimicrobial reference rows: DCB rows appended under the list "--", products appended
    // with their registration masked, when missing.
    void antimicrobianos()
    {
        // Product 131 already has one of the registrations in the test data.
        preparaBanco();
        db().execScript(QStringLiteral("INSERT INTO PRODUTO (SEQ_PRODUTO, DES_PRODUTO, NUM_REG_MIN_SAUDE) "
                                       "VALUES (131, 'JÁ CADASTRADO', '1.0573.0012.003-4')"));
        // Runs migration 6 with the test's data folder.
        Esquema::executaMigracao(db(), 6, QStringLiteral(QUIVAREL_TEST_DATA "/antimicrobianos"));

        // DCB 00001 has no list, while the appended 99901 gets '--'.
        QCOMPARE(linhas(db(), "SELECT COD_DCB, DES_DCB, COD_LISTA_SUBSTANCIA, SIT_CANCELADO FROM DCB "
                              "WHERE COD_DCB IN ('99901', '00001') ORDER BY 1"),
                 (QStringList{"00001|ABACAVIR|null|N", "99901|SUBSTÂNCIA DE TESTE + NEOMICINA|--|N"}));
        // Two products are appended with masked registrations, units, type, class and flags; 131
        // keeps its own columns.
        QCOMPARE(
            linhas(db(), "SELECT NUM_REG_MIN_SAUDE, DES_PRODUTO, DES_APRESENTACAO, COD_BARRA, COD_DCB, "
                         "TIP_CLASSE_TERAPEUTICA, COD_UNIDADE_MEDIDA, SEQ_TIPO_PRODUTO, SIT_CANCELADO, SIT_BMPO "
                         "FROM PRODUTO WHERE SEQ_PRODUTO > 130 ORDER BY SEQ_PRODUTO"),
            (QStringList{"1.0573.0012.003-4|JÁ CADASTRADO|null|null|null|1|null|null|null|null",
                         "1.0181.0534.001-2|ACET CLOSTEBOL+N MEDLEY|CR DERMAT 30G|7896422515399|99901|1|1|1|N|null",
                         "1.0043.0969.001-5|AMOXICILINA EMS|500MG CX 21 CAPS|7896004700311|00001|1|2|1|N|null"}));
        // Running it again adds nothing.
        const int produtos = db().scalar(QStringLiteral("SELECT count(*) FROM PRODUTO")).toInt();
        // Running the migration again appends no product.
        Esquema::executaMigracao(db(), 6, QStringLiteral(QUIVAREL_TEST_DATA "/antimicrobianos"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM PRODUTO")).toInt(), produtos);
    }

    // Opening after a restore: a file that is not a database.
    void abertura_data()
    {
        // Whether the file is a real database.
        QTest::addColumn<bool>("banco");
        // The answer to the recovery question.
        QTest::addColumn<bool>("resposta");
        // Whether a copy with the same name already exists.
        QTest::addColumn<bool>("copiaExistente");
        // The expected `Abertura` value.
        QTest::addColumn<int>("esperado");
        QTest::newRow("banco válido") << true << false << false << int(Abertura::Aberto);
        QTest::newRow("não reconhecido, sim") << false << true << false << int(Abertura::Restaurado);
        QTest::newRow("não reconhecido, sim, cópia do mesmo segundo")
            << false << true << true << int(Abertura::Restaurado);
        QTest::newRow("não reconhecido, não") << false << false << false << int(Abertura::Encerrar);
    }

    void abertura()
    {
        QFETCH(bool, banco);
        QFETCH(bool, resposta);
        QFETCH(bool, copiaExistente);
        QFETCH(int, esperado);
        // Another file of the program folder: the copy is named after the database file name.
        const QString arquivo = m_fx->pasta().file(QStringLiteral("restaurado.dat"));
        // The copy's name uses the pinned clock.
        const QString err = m_fx->pasta().file(QStringLiteral("quivarel 2024-06-15 090000.err"));
        // Either a newly installed database or 4096 'x' bytes, which are not one.
        if (banco) {
            Esquema::criaBancoInstalado(arquivo);
        } else {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // A copy already present with the name the restore would use.
        if (copiaExistente) {
            QFile c(err);
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write("anterior");
        }
        // The next confirmation gets the row's answer.
        m_dialogs->answerConfirm(resposta);
        int restauracoes = 0;
        std::unique_ptr<Database> aberto;
        // The callback counts restores.
        const Abertura a = abreBanco(arquivo, aberto, [&] { ++restauracoes; });
        QCOMPARE(int(a), esperado);
        // A database is handed back only when it opened.
        QCOMPARE(aberto != nullptr, a == Abertura::Aberto);
        // The restore callback runs once on a restore, never otherwise.
        QCOMPARE(restauracoes, a == Abertura::Restaurado ? 1 : 0);
        if (!banco) {
            // An unreadable file shows two dialogs, the second asking to recover the copy.
            QCOMPARE(m_dialogs->shown().size(), 2);
            QCOMPARE(m_dialogs->shown().at(1).text, PerguntaRecuperarCopia);
            QFile c(err);
            // An existing copy is not overwritten; otherwise a copy exists only after "yes".
            if (copiaExistente) {
                QVERIFY(c.open(QIODevice::ReadOnly));
                QCOMPARE(c.readAll(), QByteArray("anterior"));
            } else {
                QCOMPARE(c.exists(), resposta);
            }
            // The unreadable file itself stays in place.
            QVERIFY(QFile::exists(arquivo));
        }
    }
};

// A test main without a GUI application.
QTEST_GUILESS_MAIN(TestAtualizacaoBanco)
#include "tst_atualizacao_banco.moc"
