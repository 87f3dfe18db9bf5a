/*
 * Unit tests of the free functions in CadastroModelo. They cover building bound WHERE conditions
 * from prefixed criteria, assembling search SQL, reordering on title clicks, the accepted date
 * window, the date rules for each movement code, and judging transmission periods. One database
 * file in a temporary folder is created in initTestCase and shared by every test; its TRANSMISSAO
 * rows feed the period tests. The registro helper opens an empty query on a table and appends one
 * unsaved record, which the date rules then read.
 */
#include "frame/CadastroModelo.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace CadastroModelo;

class TestCadastroModelo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;

    // A record in insert state on `tabela` with the given dates.
    std::unique_ptr<Dataset> registro(const QString &tabela, const QVariantMap &valores)
    {
        auto ds = std::make_unique<Dataset>();
        ds->setDatabase(m_db.get());
        // "WHERE 0" returns no rows, so open yields the table's columns with no data; append then
        // adds the single insert-state record.
        ds->setSql("SELECT * FROM " + tabela + " WHERE 0");
        ds->setUpdateTable(tabela, "SEQ");
        ds->open();
        ds->append();
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            ds->setFieldValue(it.key(), it.value());
        return ds;
    }

private slots:
    void initTestCase()
    {
        // The file lives in the QTemporaryDir, so it is created fresh for each run.
        m_db = Database::open(m_dir.filePath("t.dat"), Database::OpenMode::CreateIfMissing);
        // Row 1 is validated and accepted with an empty error text. Row 2 has NULL errors, a
        // receipt date and neither flag, which is the "awaiting validation" case.
        m_db->execScript(
            "CREATE TABLE ENTRADA (SEQ INTEGER PRIMARY KEY, DAT_OPERACAO DATETIME, DAT_VALIDADE DATETIME);"
            "CREATE TABLE NOTA (SEQ INTEGER PRIMARY KEY, DAT_NF DATETIME);"
            "CREATE TABLE PERDA (SEQ INTEGER PRIMARY KEY, DAT_OPERACAO DATETIME, DAT_PERDA_PRODUTO DATETIME);"
            "CREATE TABLE TRANSMISSAO (SEQ_TRANSMISSAO INTEGER PRIMARY KEY, DAT_INICIO_PERIODO DATETIME,"
            " DAT_FIM_PERIODO DATETIME, DES_ERROS TEXT, DAT_RECEBIMENTO DATETIME, SIT_VALIDADO TEXT, SIT_ACEITO TEXT);"
            "INSERT INTO TRANSMISSAO VALUES (1, '2024-01-01 00:00:00', '2024-01-31 00:00:00', '', '2024-02-02 10:00:00', 'S', 'S');"
            "INSERT INTO TRANSMISSAO VALUES (2, '2024-02-01 00:00:00', '2024-02-29 00:00:00', NULL, '2024-03-01 09:00:00', 'N', 'N');");
    }

    void criteria_data()
    {
        // The expected SQL is compared exactly, spacing included: most clauses start with " ( ",
        // while the ud clause is "(" with no inner space.
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("controles");   // name=value pairs
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("valores");
        const QDate d(2024, 1, 31);
        // lk means "contains", but on NUM_NF leading zeros are dropped and the number matches as a
        // suffix: "0012" becomes "%12" and "000" becomes "%0".
        QTest::newRow("contains") << "" << QStringList{"lkNOM_PESSOA=0012"} << " ( NOM_PESSOA like ?)" << QVariantList{"%0012%"};
        QTest::newRow("note number ends with") << "" << QStringList{"lkNUM_NF=0012"} << " ( NUM_NF like ?)" << QVariantList{"%12"};
        QTest::newRow("note number all zeros") << "" << QStringList{"lkNUM_NF=000"} << " ( NUM_NF like ?)" << QVariantList{"%0"};
        QTest::newRow("apostrophe is bound") << "" << QStringList{"igNOM_PESSOA=D'Ávila"} << " ( NOM_PESSOA = ?)" << QVariantList{"D'Ávila"};
        QTest::newRow("injection is bound") << "" << QStringList{"lkNOM_PESSOA=x') or 1=1 --"} << " ( NOM_PESSOA like ?)" << QVariantList{"%x') or 1=1 --%"};
        // An equal date becomes the whole day as [d, d+1). "Different" is the complement of that
        // range, and "greater" starts at d+1.
        QTest::newRow("equal date is the whole day") << "" << QStringList{"igDAT_NF=31/01/2024"}
                                                     << " ( DAT_NF >= ? and DAT_NF < ?)" << QVariantList{d, d.addDays(1)};
        QTest::newRow("equal number") << "" << QStringList{"igSEQ_PRODUTO=12"} << " ( SEQ_PRODUTO = ?)" << QVariantList{12LL};
        QTest::newRow("person number is numeric") << "" << QStringList{"igNUM_PESSOA_X=7"} << " ( NUM_PESSOA_X = ?)" << QVariantList{7LL};
        QTest::newRow("different text") << "" << QStringList{"diSIT_CANCELADO=S"} << " ( SIT_CANCELADO <> ?)" << QVariantList{"S"};
        QTest::newRow("different date") << "" << QStringList{"diDAT_NF=31/01/2024"} << " ( DAT_NF < ? or DAT_NF >= ?)" << QVariantList{d, d.addDays(1)};
        // The at-least prefix is read in both cases, unlike lk: "LKNOM_PESSOA" in the
        // unknown-prefix row adds nothing.
        QTest::newRow("at least") << "" << QStringList{"MISEQ_X=5"} << " ( SEQ_X >= ?)" << QVariantList{5LL};
        QTest::newRow("at least lower") << "" << QStringList{"miSEQ_X=5"} << " ( SEQ_X >= ?)" << QVariantList{5LL};
        QTest::newRow("greater date") << "" << QStringList{"maDAT_NF=31/01/2024"} << " ( DAT_NF >= ?)" << QVariantList{d.addDays(1)};
        QTest::newRow("less text") << "" << QStringList{"meNOM_X=M"} << " ( NOM_X < ?)" << QVariantList{"M"};
        // ud takes a count of days before the given today: 15/03/2024 minus 30 days is 14/02/2024.
        QTest::newRow("last days") << "" << QStringList{"udDAT_NF=30"} << " (DAT_NF >= ?)" << QVariantList{QDate(2024, 2, 14)};
        QTest::newRow("empty mask adds nothing") << "" << QStringList{"igDAT_NF=  /  /    "} << "" << QVariantList{};
        QTest::newRow("empty adds nothing") << "" << QStringList{"lkNOM_PESSOA="} << "" << QVariantList{};
        QTest::newRow("unknown prefix") << "" << QStringList{"xxNOM_PESSOA=a", "LKNOM_PESSOA=b"} << "" << QVariantList{};
        // Punctuation is stripped and letters are uppercased: "12.abc.345/01de-35" becomes
        // "12ABC34501DE35".
        QTest::newRow("alphanumeric CNPJ typed with punctuation")
            << "" << QStringList{"igNUM_CPF_CNPJ=12.abc.345/01de-35"} << " ( NUM_CPF_CNPJ = ?)" << QVariantList{"12ABC34501DE35"};
        QTest::newRow("filter first, joined by and")
            << "COD_CATEGORIA_PESSOA = 'MED'" << QStringList{"lkNOM_PESSOA=ana", "igNUM_CPF_CNPJ=123"}
            << "COD_CATEGORIA_PESSOA = 'MED' and  ( NOM_PESSOA like ?) and  ( NUM_CPF_CNPJ = ?)"
            << QVariantList{"%ana%", "123"};
    }
    void criteria()
    {
        QFETCH(QString, filtro);
        QFETCH(QStringList, controles);
        QFETCH(QString, sql);
        QFETCH(QVariantList, valores);
        QList<Criterio> criterios;
        // section('=', 1) keeps everything after the first '=', so "x') or 1=1 --" reaches the
        // criterion whole.
        for (const QString &c : controles)
            criterios << Criterio{c.section('=', 0, 0), c.section('=', 1)};
        const Condicao cond = MontaCondicao(filtro, criterios, QDate(2024, 3, 15));
        QCOMPARE(cond.sql, sql);
        QCOMPARE(cond.valores, valores);
    }

    void criteriaRefuseUnreadableValues()
    {
        // An impossible date and a number carrying trailing text both throw Error instead of
        // yielding a condition; a column part with punctuation yields no SQL at all.
        QVERIFY_THROWS_EXCEPTION(Error, MontaCondicao({}, {{"igDAT_NF", "31/02/2024"}}, QDate(2024, 3, 1)));
        QVERIFY_THROWS_EXCEPTION(Error, MontaCondicao({}, {{"igSEQ_X", "1; drop"}}, QDate(2024, 3, 1)));
        // A column part that is not a plain name never reaches the text.
        QCOMPARE(MontaCondicao({}, {{"lkNOM) or (1", "a"}}, QDate(2024, 3, 1)).sql, QString());
    }

    void criteriaRunOnTheDatabase()
    {
        // Dates stored as date-times are found by the day typed.
        const Condicao c = MontaCondicao({}, {{"igDAT_NF", "31/01/2024"}, {"lkNOM_X", "x"}}, QDate(2024, 3, 1));
        m_db->exec("CREATE TEMP TABLE BUSCA (DAT_NF DATETIME, NOM_X TEXT COLLATE PTBR)");
        m_db->exec("INSERT INTO BUSCA VALUES ('2024-01-31 00:00:00', 'Xá'), ('2024-02-01 00:00:00', 'x'), ('2024-01-31 00:00:00', 'y')");
        // The first row passes both clauses (an lk on "x" matches "Xá"); the second fails the day
        // range and the third fails the name, so the count is 1.
        QCOMPARE(m_db->scalar("SELECT count(*) FROM BUSCA WHERE " + c.sql, c.valores).toInt(), 1);
    }

    void searchText_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("projetado");
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<QString>("ordem");
        QTest::addColumn<QString>("sql");
        // "-" as the list means the designed query is used instead of "SELECT * FROM list". It is
        // trimmed, and its own WHERE is dropped for the given condition. Its ORDER BY is kept
        // unless an order is given, and the parts are joined by newlines.
        QTest::newRow("view") << "VW_PESSOA" << "" << "" << "" << "SELECT * FROM VW_PESSOA";
        QTest::newRow("view, condition, order") << "VW_PESSOA" << "" << " ( A = ?)" << "NOM DESC"
                                                << "SELECT * FROM VW_PESSOA\nWHERE  ( A = ?)\nORDER BY NOM DESC";
        QTest::newRow("designed keeps its order")
            << "-" << "  SELECT P.* FROM P JOIN Q ON Q.ID = P.ID where P.X = 1 order by P.Y  " << " ( Z = ?)" << ""
            << "SELECT P.* FROM P JOIN Q ON Q.ID = P.ID\nWHERE  ( Z = ?)\norder by P.Y";
        QTest::newRow("designed, order replaced")
            << "-" << "SELECT * FROM P WHERE X = 1 ORDER BY Y" << "" << "Z" << "SELECT * FROM P\nORDER BY Z";
    }
    void searchText()
    {
        QFETCH(QString, lista);
        QFETCH(QString, projetado);
        QFETCH(QString, condicao);
        QFETCH(QString, ordem);
        QFETCH(QString, sql);
        QCOMPARE(MontaSqlPesquisa(lista, projetado, condicao, ordem), sql);
    }

    void titleClicks()
    {
        QString o;
        // Clicking a new column orders by it ascending; clicking it again adds DESC, and a third
        // click drops DESC. SentidoNaOrdem gives 2 for descending, 1 for ascending and 0 for
        // absent, and ignores case ("nom").
        o = OrdemAposClique(o, "NOM", false);
        QCOMPARE(o, QString("NOM"));
        o = OrdemAposClique(o, "NOM", false);
        QCOMPARE(o, QString("NOM DESC"));
        QCOMPARE(SentidoNaOrdem(o, "nom"), 2);
        o = OrdemAposClique(o, "NOM", false);
        QCOMPARE(o, QString("NOM"));
        // With true, the column is added after the current order and toggles on its own; without
        // it, a click replaces the whole order. "NUM_NF", ascending in "DAT_NF DESC, NUM_NF",
        // becomes "NUM_NF DESC" alone.
        o = OrdemAposClique(o, "DAT_NF", true);
        QCOMPARE(o, QString("NOM,DAT_NF"));
        o = OrdemAposClique(o, "DAT_NF", true);
        QCOMPARE(o, QString("NOM,DAT_NF DESC"));
        QCOMPARE(SentidoNaOrdem(o, "NOM"), 1);
        QCOMPARE(SentidoNaOrdem(o, "NOM_PESSOA"), 0);
        o = OrdemAposClique("DAT_NF DESC, NUM_NF", "NUM_NF", false);
        QCOMPARE(o, QString("NUM_NF DESC"));
        // A column whose name contains another's is a column of its own.
        QCOMPARE(OrdemAposClique("NOM_PESSOA", "NOM", false), QString("NOM"));
    }

    void dateWindow_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<bool>("dentro");
        QTest::newRow("first day") << "DAT_OPERACAO" << QDate(2000, 1, 1) << true;
        QTest::newRow("before") << "DAT_OPERACAO" << QDate(1999, 12, 31) << false;
        QTest::newRow("next year end") << "DAT_OPERACAO" << QDate(2027, 12, 31) << true;
        QTest::newRow("beyond next year") << "DAT_OPERACAO" << QDate(2028, 1, 1) << false;
        QTest::newRow("2026 is accepted today") << "DAT_OPERACAO" << QDate(2026, 1, 1) << true;
        QTest::newRow("validity is free") << "DAT_VALIDADE" << QDate(2030, 6, 1) << true;
    }
    void dateWindow()
    {
        QFETCH(QString, campo);
        QFETCH(QDate, data);
        QFETCH(bool, dentro);
        // With today 12/12/2026 the window runs from 01/01/2000 to 31/12 of the next year, 2027.
        // DAT_VALIDADE is outside the check, so 2030 passes.
        const QDate hoje(2026, 12, 12);
        auto r = registro("ENTRADA", {{campo, data}});
        QCOMPARE(CampoDataForaDoIntervalo(*r, hoje).isEmpty(), dentro);
        QCOMPARE(MensagemIntervaloDatas(hoje), QString("Campos DATA devem estar no intervalo de 01/01/2000 a 31/12/2027"));
    }

    void movementDateRules_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QDate>("perda");
        QTest::addColumn<QDate>("inventario");
        QTest::addColumn<QDate>("aceita");
        QTest::addColumn<bool>("administrador");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<bool>("parar");
        // Today is 10/03/2024: tomorrow 11/03/2024.
        const QDate jan31(2024, 1, 31), jan20(2024, 1, 20);
        QTest::newRow("sale two days ahead") << "SPV" << "NOTA" << QDate(2024, 3, 12) << QDate() << QDate() << QDate() << false
                                             << QStringList{"A data da VENDA deve ser MENOR ou IGUAL a 11/03/2024"} << true;
        QTest::newRow("sale tomorrow") << "SPV" << "NOTA" << QDate(2024, 3, 11) << QDate() << jan20 << jan31 << false << QStringList{} << false;
        QTest::newRow("sale on the accepted end") << "SPV" << "NOTA" << jan31 << QDate() << jan20 << jan31 << false
            << QStringList{"A data da VENDA deve ser maior que a data da última transmissão aceita pela Anvisa, 31/01/2024"} << true;
        QTest::newRow("sale the day after") << "SPV" << "NOTA" << QDate(2024, 2, 1) << QDate() << jan20 << jan31 << false << QStringList{} << false;
        QTest::newRow("sale, administrator sees all") << "SPV" << "NOTA" << QDate(2024, 1, 15) << QDate() << jan20 << jan31 << true
            << QStringList{"A data da VENDA deve ser maior que a data de fechamento do inventário: 20/01/2024",
                           "A data da VENDA deve ser maior que a data da última transmissão aceita pela Anvisa, 31/01/2024"} << false;
        // A date the inventory closed, its transmission accepted, gives the inventory as its reason.
        QTest::newRow("sale before the accepted inventory") << "SPV" << "NOTA" << jan20 << QDate() << jan20 << jan20 << false
            << QStringList{"A data da VENDA deve ser maior que a data de fechamento do inventário: 20/01/2024"} << true;
        QTest::newRow("purchase before the accepted inventory") << "EPC" << "ENTRADA" << QDate(2024, 1, 10) << QDate() << jan20 << jan20 << false
            << QStringList{"A DATA DO RECEBIMENTO deve ser maior que a data de fechamento do inventário: 20/01/2024"} << true;
        // A transfer exit is judged by its exit, the date the movement file writes for it.
        QTest::newRow("transfer exit ahead") << "SPT" << "ENTRADA" << QDate(2024, 3, 12) << QDate() << QDate() << QDate() << false
                                             << QStringList{"A data da SAÍDA deve ser MENOR ou IGUAL a 11/03/2024"} << true;
        QTest::newRow("transfer exit before inventory") << "SPT" << "ENTRADA" << QDate(2024, 1, 10) << QDate() << jan20 << QDate() << false
            << QStringList{"A data da SAÍDA deve ser maior que a data de fechamento do inventário: 20/01/2024"} << true;
        QTest::newRow("purchase ahead") << "EPC" << "ENTRADA" << QDate(2024, 3, 12) << QDate() << QDate() << QDate() << false
                                        << QStringList{"A DATA DO RECEBIMENTO deve ser MENOR ou IGUAL a 11/03/2024"} << true;
        // The EPT message names the accepted transmission without "pela Anvisa", and no second
        // rule is reported.
        QTest::newRow("transfer accepted, no second rule") << "EPT" << "ENTRADA" << jan31 << QDate() << QDate() << jan31 << false
            << QStringList{"A DATA DA TRANSFERÊNCIA deve ser maior que a data da última transmissão aceita, 31/01/2024"} << true;
        QTest::newRow("purchase before inventory") << "EPC" << "ENTRADA" << QDate(2024, 1, 10) << QDate() << QDate(2024, 1, 15) << QDate() << false
            << QStringList{"A DATA DO RECEBIMENTO deve ser maior que a data de fechamento do inventário: 15/01/2024"} << true;
        // A loss has two dates: DAT_PERDA_PRODUTO must not be later than the launch date
        // DAT_OPERACAO, and the other rules judge the launch date.
        QTest::newRow("loss later than launch") << "SPP" << "PERDA" << QDate(2024, 3, 5) << QDate(2024, 3, 6) << jan20 << jan31 << false
                                                << QStringList{"A data da PERDA deve ser MENOR ou IGUAL à data de lançamento!"} << true;
        QTest::newRow("loss, administrator") << "SPP" << "PERDA" << QDate(2024, 1, 5) << QDate(2024, 1, 6) << QDate(2024, 1, 10) << jan31 << true
            << QStringList{"A data de lançamento da PERDA deve ser maior que a data de fechamento do inventário: 10/01/2024",
                           "A data da PERDA deve ser MENOR ou IGUAL à data de lançamento!",
                           "A data de lançamento da PERDA deve ser maior que a data da última transmissão aceita pela Anvisa: 31/01/2024"}
            << false;
        QTest::newRow("loss ahead") << "SPP" << "PERDA" << QDate(2024, 3, 12) << QDate(2024, 3, 1) << QDate() << QDate() << false
                                    << QStringList{"A data de lançamento da PERDA deve ser MENOR ou IGUAL a 11/03/2024"} << true;
        QTest::newRow("return on its exit date, accepted") << "SPD" << "ENTRADA" << jan31 << QDate() << QDate() << jan31 << false
            << QStringList{"A data da SAÍDA deve ser maior que a data da última transmissão aceita pela Anvisa, 31/01/2024"} << true;
        QTest::newRow("return ahead") << "SPD" << "ENTRADA" << QDate(2024, 3, 12) << QDate() << QDate() << QDate() << false
                                      << QStringList{"A data da SAÍDA deve ser MENOR ou IGUAL a 11/03/2024"} << true;
        QTest::newRow("return before inventory") << "SPD" << "ENTRADA" << QDate(2024, 1, 10) << QDate() << jan20 << QDate() << false
            << QStringList{"A data da SAÍDA deve ser maior que a data de fechamento do inventário: 20/01/2024"} << true;
    }
    void movementDateRules()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, tabela);
        QFETCH(QDate, data);
        QFETCH(QDate, perda);
        QFETCH(QDate, inventario);
        QFETCH(QDate, aceita);
        QFETCH(bool, administrador);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, parar);
        // Sales keep their date in DAT_NF on NOTA; every other code here uses DAT_OPERACAO.
        QVariantMap valores{{tabela == "NOTA" ? "DAT_NF" : "DAT_OPERACAO", data}};
        if (perda.isValid())
            valores.insert("DAT_PERDA_PRODUTO", perda);
        auto r = registro(tabela, valores);
        // The same accepted date fills the second and third members of the dates argument. Today
        // is 10/03/2024, so tomorrow is 11/03/2024.
        const ResultadoRegras res = RegrasDatasMovimento(codigo, *r, {inventario, aceita, aceita}, QDate(2024, 3, 10), administrador);
        QCOMPARE(res.mensagens, mensagens);
        QCOMPARE(res.parar, parar);
        // falhou is expected exactly when a message exists, and colunaData is filled for every
        // row.
        QCOMPARE(res.falhou, !mensagens.isEmpty());
        QVERIFY(!res.colunaData.isEmpty());
    }

    void transmissionPeriods_data()
    {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<int>("acao");
        QTest::newRow("accepted period") << QDate(2024, 1, 31) << int(AvaliacaoPeriodo::Acao::Recusar);
        QTest::newRow("awaiting validation") << QDate(2024, 2, 29) << int(AvaliacaoPeriodo::Acao::Perguntar);
        QTest::newRow("no period") << QDate(2024, 3, 1) << int(AvaliacaoPeriodo::Acao::Nada);
    }
    void transmissionPeriods()
    {
        QFETCH(QDate, data);
        QFETCH(int, acao);
        // PeriodoDaData looks up the TRANSMISSAO row holding the date, and AvaliaPeriodo turns it
        // into an action. 31/01 lies in the accepted row 1, 29/02 in the pending row 2, and 01/03
        // in no row.
        const auto periodo = PeriodoDaData(*m_db, data);
        const AvaliacaoPeriodo a = AvaliaPeriodo(periodo, data);
        QCOMPARE(int(a.acao), acao);
        if (a.acao == AvaliacaoPeriodo::Acao::Recusar)
            QCOMPARE(a.mensagem, QString("ATENÇÃO\n\rEste lançamento NÃO poderá ser realizado.\n\r\n\rMOTIVO:\n\r"
                                         "A data 31/01/2024 está dentro do período, 01/01/2024 a 31/01/2024,que já está ACEITO pela Anvisa."));
        if (a.acao == AvaliacaoPeriodo::Acao::Perguntar)
            QVERIFY(a.mensagem.contains("A data deste lançamento, 29/02/2024, está dentro do período, 01/02/2024 a 29/02/2024,que já foi "
                                        "transmitido\n\re está aguardando a validação da ANVISA.\n\r\n\rDeseja realmente GRAVAR"));
    }

    void periodsWithErrorsOrNotReceivedSayNothing()
    {
        // The period's members are start, end, error text, receipt and accepted flag. With an
        // error text and no acceptance, or with no receipt, AvaliaPeriodo says nothing; an
        // accepted period refuses even when it has errors.
        Periodo p{QDate(2024, 2, 1), QDate(2024, 2, 29), "Erro no arquivo", QDate(2024, 3, 1), "N"};
        QCOMPARE(int(AvaliaPeriodo(p, QDate(2024, 2, 10)).acao), int(AvaliacaoPeriodo::Acao::Nada));
        p.desErros.clear();
        p.recebimento = QDate();
        QCOMPARE(int(AvaliaPeriodo(p, QDate(2024, 2, 10)).acao), int(AvaliacaoPeriodo::Acao::Nada));
        p.desErros = "erro";
        p.sitAceito = "S";
        QCOMPARE(int(AvaliaPeriodo(p, QDate(2024, 2, 10)).acao), int(AvaliacaoPeriodo::Acao::Recusar));
    }

    void transmittedNotice()
    {
        QCOMPARE(TextoRegistroTransmitido("SPV"), QString("Registro já foi TRANSMITIDO e ACEITO pela Anvisa."));
        // EPI adds a line allowing only the validity date to change.
        QCOMPARE(TextoRegistroTransmitido("EPI"), QString("Registro já foi TRANSMITIDO e ACEITO pela Anvisa.\n\r\n\r"
                                                          "Apenas a data de validade dos medicamentos poderá ser alterada."));
        auto entrada = registro("ENTRADA", {{"DAT_OPERACAO", QDate(2024, 1, 5)}});
        // The date column follows the code: EPC and SPD read DAT_OPERACAO, while SPV reads DAT_NF,
        // which ENTRADA lacks, so the result is an invalid date.
        QCOMPARE(DataDoRegistro("EPC", *entrada), QDate(2024, 1, 5));
        QCOMPARE(DataDoRegistro("SPV", *entrada), QDate());   // no DAT_NF: never transmitted
        QCOMPARE(DataDoRegistro("SPD", *entrada), QDate(2024, 1, 5));   // a return: on its exit date
    }
};

// Runs every private slot of the test class under a test application.
QTEST_MAIN(TestCadastroModelo)
#include "tst_cadastro_modelo.moc"
