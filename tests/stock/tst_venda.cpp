/*
 * Drives the sale rules through Qt Test data tables. Each header row starts from a type 2 header
 * built by valida(), changes fields through a lambda, and checks the rule numbers RegrasCabecalho
 * reports, in order, along with its stop and question flags. Item rows run RegrasItemAntes99 and,
 * only when that returns nothing, RegrasItemDepois99; PerguntaMaisDe99 is checked on its own. The
 * database tests fill a FixtureDb and read it back through LeFatos, OutraQuantidadeReceita and the
 * two incremental searches. Tests whose results depend on today set Clock to a fixed moment and
 * reset it afterwards.
 */
#include "frame/global.h"
#include "platform/Clock.h"
#include "stock/RegrasVenda.h"
#include "testsupport/FixtureDb.h"

#include <QtTest>

using namespace venda;

// Registering both types lets QTest::addColumn and QFETCH carry whole headers and fact sets as
// table cells.
Q_DECLARE_METATYPE(venda::Cabecalho)
Q_DECLARE_METATYPE(venda::Fatos)

// The sale's rules: the header's fifteen rules as a table (administrator mode included), the item
// steps, and the look-ups they read.
class TestVenda : public QObject
{
    Q_OBJECT

    // A type 2 human-use sale that passes every rule.
    static Cabecalho valida()
    {
        Cabecalho c;
        c.tipo = 2;
        c.uso = UsoHumano;
        c.prescritor = 7;
        c.comprador = 9;
        // A plain digit document, so no buyer-document rule fires on the baseline.
        c.documentoComprador = QStringLiteral("123456");
        c.conselhoPrescritor = QStringLiteral("CRM/SP");
        c.numNf = QStringLiteral("SP1234");
        // The operation date is 11 days before datNf, well inside the 30-day limit that the "30
        // days" and "31 days" rows probe for type 2.
        c.datNf = QDate(2024, 3, 31);
        c.datOperacao = QDate(2024, 3, 20);
        // The padding is there so the trim check in the record test has something to remove.
        c.nomePaciente = QStringLiteral("  Maria  ");
        c.idadePaciente = 40;
        c.unidadeIdade = QStringLiteral("1");
        c.sexoPaciente = QStringLiteral("2");
        return c;
    }

private slots:
    void headerRules_data()
    {
        QTest::addColumn<Cabecalho>("cab");
        QTest::addColumn<Fatos>("fatos");
        QTest::addColumn<bool>("admin");
        // Each row lists the rule numbers it expects from RegrasCabecalho, followed by the
        // expected stop flag and question flag.
        QTest::addColumn<QList<int>>("regras");   // the failures shown, in order
        QTest::addColumn<bool>("parar");
        QTest::addColumn<bool>("pergunta");

        // A default Fatos has no items. comItens differs only by temItens, which switches off the
        // date rules in the "with items" row.
        const Fatos semItens;
        Fatos comItens;
        comItens.temItens = true;
        // Every row built through this helper differs from the passing header only in the fields
        // its lambda sets, so any rule it reports comes from that change.
        auto com = [](auto f) {
            Cabecalho c = valida();
            f(c);
            return c;
        };
        QTest::newRow("valid") << valida() << semItens << false << QList<int>{} << false << false;
        // This is the boundary for type 2. Going 30 days back reports nothing, while 31 days back
        // reports rule 9 and stops.
        QTest::newRow("30 days") << com([](Cabecalho &c) { c.datOperacao = c.datNf.addDays(-30); }) << semItens
                                 << false << QList<int>{} << false << false;
        QTest::newRow("31 days") << com([](Cabecalho &c) { c.datOperacao = c.datNf.addDays(-31); }) << semItens
                                 << false << QList<int>{9} << true << false;
        // Type 5 rows use this helper to move the operation date dias before datNf.
        auto tipo5 = [&](int dias) {
            return com([dias](Cabecalho &c) {
                c.tipo = TipoAntimicrobiano;
                c.datOperacao = c.datNf.addDays(-dias);
            });
        };
        // For type 5 there are three steps. At 91 days rule 10 stops. At 11 days rule 11 is shown
        // without stopping. At 10 days nothing is reported.
        QTest::newRow("type 5, 91 days") << tipo5(91) << semItens << false << QList<int>{10} << true << false;
        QTest::newRow("type 5, 11 days") << tipo5(11) << semItens << false << QList<int>{11} << false << false;
        QTest::newRow("type 5, 10 days") << tipo5(10) << semItens << false << QList<int>{} << false << false;
        // The same 91-day gap reports nothing once the facts say items exist.
        QTest::newRow("type 5 with items, 91 days") << tipo5(91) << comItens << false << QList<int>{} << false << false;
        // An operation date one day after datNf gives rule 8.
        QTest::newRow("prescription after sale")
            << com([](Cabecalho &c) { c.datOperacao = c.datNf.addDays(1); }) << semItens << false << QList<int>{8}
            << true << false;
        // Age 121 fails rule 7 even with unit "2". Age 120 with the baseline unit passes.
        QTest::newRow("age 121") << com([](Cabecalho &c) {
            c.idadePaciente = 121;
            c.unidadeIdade = QStringLiteral("2");
        }) << semItens << false << QList<int>{7} << true << false;
        QTest::newRow("age 120") << com([](Cabecalho &c) { c.idadePaciente = 120; }) << semItens << false
                                 << QList<int>{} << false << false;
        // A type 5 header with a blank sex gives rule 6. The veterinary row below shows that the
        // same blank passes for veterinary use.
        QTest::newRow("type 5 without sex") << com([](Cabecalho &c) {
            c.tipo = TipoAntimicrobiano;
            c.sexoPaciente.clear();
        }) << semItens << false << QList<int>{6} << true << false;
        QTest::newRow("type 5 veterinary without sex") << com([](Cabecalho &c) {
            c.tipo = TipoAntimicrobiano;
            c.datOperacao = c.datNf.addDays(-3);
            c.uso = UsoVeterinario;
            c.sexoPaciente.clear();
            c.conselhoPrescritor = QStringLiteral("CRMV/SP");
        }) << semItens << false << QList<int>{} << false << false;
        // A CRMV council is refused (rule 14) with type 3 but accepted with type 5 in the next
        // row.
        QTest::newRow("CRMV with type 3") << com([](Cabecalho &c) {
            c.tipo = 3;
            c.conselhoPrescritor = QStringLiteral("CRMV/SP");
        }) << semItens << false << QList<int>{14} << true << false;
        QTest::newRow("CRMV with type 5") << com([](Cabecalho &c) {
            c.tipo = TipoAntimicrobiano;
            c.datOperacao = c.datNf.addDays(-3);
            c.conselhoPrescritor = QStringLiteral("CRMV/SP");
        }) << semItens << false << QList<int>{} << false << false;
        // A note number made only of letters reports no failure but raises the question flag. One
        // digit removes the question, and type 1 never asks it.
        QTest::newRow("letters only") << com([](Cabecalho &c) { c.numNf = QStringLiteral(" ABC "); }) << semItens
                                      << false << QList<int>{} << false << true;
        QTest::newRow("one digit") << com([](Cabecalho &c) { c.numNf = QStringLiteral("ABC1"); }) << semItens << false
                                   << QList<int>{} << false << false;
        QTest::newRow("type 1 letters") << com([](Cabecalho &c) {
            c.tipo = 1;
            c.numNf = QStringLiteral("ABC");
        }) << semItens << false << QList<int>{} << false << false;
        // With cidExiste false, a CID the database lacks gives rule 3 and stops.
        Fatos semCid;
        semCid.cidExiste = false;
        QTest::newRow("unknown CID") << com([](Cabecalho &c) { c.cidPaciente = QStringLiteral("Z999"); }) << semCid
                                     << false << QList<int>{3} << true << false;
        // Rule 4 fires only when both the prescriber and the buyer are zero. The type 5 row after
        // this one passes without a buyer even with an odd document.
        QTest::newRow("no prescriber, no buyer") << com([](Cabecalho &c) {
            c.prescritor = 0;
            c.comprador = 0;
        }) << semItens << false << QList<int>{4} << true << false;
        QTest::newRow("type 5 needs no buyer") << com([](Cabecalho &c) {
            c.tipo = TipoAntimicrobiano;
            c.datOperacao = c.datNf.addDays(-3);
            c.comprador = 0;
            c.documentoComprador = QStringLiteral("???");
        }) << semItens << false << QList<int>{} << false << false;
        // These facts hold items of both classes. Under type 2 they give rule 12, and under type 5
        // they give rule 13.
        Fatos antimicrobiano = comItens;
        antimicrobiano.itemAntimicrobiano = true;
        antimicrobiano.itemOutraClasse = true;
        QTest::newRow("antimicrobial item, type 2") << valida() << antimicrobiano << false << QList<int>{12} << true
                                                    << false;
        QTest::newRow("other item, type 5") << tipo5(3) << antimicrobiano << false << QList<int>{13} << true << false;
        // In administrator mode the rules keep running past failures. This row collects rules 1,
        // 4, 7 and 9 in ascending order, never stops, and still raises the letters-only question.
        QTest::newRow("admin: every rule, then the question")
            << com([](Cabecalho &c) {
                   c.nomePaciente = QStringLiteral("<b>");
                   c.prescritor = 0;
                   c.idadePaciente = 130;
                   c.datOperacao = c.datNf.addDays(-40);
                   c.numNf = QStringLiteral("ABC");
               })
            << semItens << true << QList<int>{1, 4, 7, 9} << false << true;
    }
    void headerRules()
    {
        QFETCH(Cabecalho, cab);
        QFETCH(Fatos, fatos);
        QFETCH(bool, admin);
        QFETCH(QList<int>, regras);
        // The third argument is the administrator mode taken from the table.
        const ResultadoCabecalho r = RegrasCabecalho(cab, fatos, admin);
        QList<int> shown;
        for (const Falha &f : r.falhas)
            shown << f.regra;
        QCOMPARE(shown, regras);
        QTEST(r.parar, "parar");
        QTEST(r.perguntaSomenteLetras, "pergunta");
        // Any reported rule sets erroValidacao, except when the list is exactly {11}, which is the
        // one non-empty outcome that leaves it false.
        QCOMPARE(r.erroValidacao, !regras.isEmpty() && regras != QList<int>{11});
    }

    void headerRulesLeaveTheRecordTrimmedAndClearVeterinaryPatients()
    {
        Cabecalho c = valida();
        // Empty facts mean no items and a CID that is not found. The baseline has no CID, so no
        // CID rule fires.
        const ResultadoCabecalho r = RegrasCabecalho(c, {}, false);
        QCOMPARE(r.registro.nomePaciente, QStringLiteral("Maria"));
        QCOMPARE(r.falhas.isEmpty(), true);
        // Switching to veterinary use with a hyphenated CRMV council still passes. The record
        // comes back with every patient field cleared, while the CID only loses its padding.
        c.uso = UsoVeterinario;
        c.conselhoPrescritor = QStringLiteral("CRMV-SP");
        c.cidPaciente = QStringLiteral(" A01 ");
        const ResultadoCabecalho v = RegrasCabecalho(c, {}, false);
        QVERIFY(v.falhas.isEmpty());
        QVERIFY(v.registro.nomePaciente.isEmpty() && v.registro.idadePaciente.isNull()
                && v.registro.sexoPaciente.isEmpty() && v.registro.unidadeIdade.isEmpty());
        QCOMPARE(v.registro.cidPaciente, QStringLiteral("A01"));
        Cabecalho semData = valida();
        semData.datOperacao = semData.datNf.addDays(1);
        // Only rule 8 fails here, so first() is that failure. The assertions that follow fix its
        // dialog kind, its focus target and its exact text.
        const Falha data = RegrasCabecalho(semData, {}, false).falhas.first();
        QCOMPARE(data.caixa, Caixa::Erro);
        QCOMPARE(data.alvo, Alvo::DataVenda);
        QCOMPARE(data.mensagem, QStringLiteral("A Data da Venda DEVE ser MAIOR ou IGUAL a da prescrição"));
    }

    void itemSteps_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QVariant>("qtd");
        QTest::addColumn<QVariant>("unidade");
        QTest::addColumn<QString>("uso");
        QTest::addColumn<int>("passo");   // the failing step, 0 none
        QTest::addColumn<bool>("pergunta99");
        // Quantity 0 fails step 3. Quantity 99 saves. Quantity 100 also passes every step but sets
        // the more-than-99 question.
        QTest::newRow("0 refused") << 2 << 0 << QVariant(0) << QVariant(1) << "X" << 3 << false;
        QTest::newRow("99 saved") << 2 << 0 << QVariant(99) << QVariant(1) << "X" << 0 << false;
        QTest::newRow("100 asks") << 2 << 0 << QVariant(100) << QVariant(1) << "X" << 0 << true;
        // A unit of 0 fails step 5.
        QTest::newRow("no unit") << 2 << 0 << QVariant(1) << QVariant(0) << "X" << 5 << false;
        // For type 5, step 8 accepts "S" at 11 days and also accepts "N" at 10 days. It refuses
        // "X", "N" at 11 days, and "Y".
        QTest::newRow("type 5 unanswered") << 5 << 3 << QVariant(1) << QVariant(1) << "X" << 8 << false;
        QTest::newRow("type 5, 11 days, NÃO") << 5 << 11 << QVariant(1) << QVariant(1) << "N" << 8 << false;
        QTest::newRow("type 5, 11 days, not informed") << 5 << 11 << QVariant(1) << QVariant(1) << "Y" << 8 << false;
        QTest::newRow("type 5, 11 days, SIM") << 5 << 11 << QVariant(1) << QVariant(1) << "S" << 0 << false;
        QTest::newRow("type 5, 10 days, NÃO") << 5 << 10 << QVariant(1) << QVariant(1) << "N" << 0 << false;
    }
    void itemSteps()
    {
        QFETCH(int, tipo);
        QFETCH(int, dias);
        QFETCH(QVariant, qtd);
        QFETCH(QVariant, unidade);
        QFETCH(QString, uso);
        Item item;
        item.tipo = tipo;
        item.datNf = QDate(2024, 3, 31);
        // The gap is built backwards from a fixed datNf, so "dias" is exactly the number of days
        // between the two dates.
        item.datOperacao = item.datNf.addDays(-dias);
        item.qtdProduto = qtd;
        item.unidade = unidade;
        item.usoProlongado = uso;
        // The later steps run only when the earlier ones pass, so the step reported is always the
        // first one that fails.
        std::optional<Falha> f = RegrasItemAntes99(item);
        if (!f)
            f = RegrasItemDepois99(item);
        // A 0 in the table means neither group returned a failure.
        QTEST(f ? f->regra : 0, "passo");
        QTEST(PerguntaMaisDe99(item), "pergunta99");
    }

    // Look-ups: the CID binds its code, rules 12/13 see every item, and a second row of a medicine
    // must repeat its prescribed quantity.
    void lookUpsReadTheDatabase()
    {
        // Holding the clock fixed keeps dates derived inside the fixture identical on every run.
        Clock::set(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        FixtureDb fx;
        fx.estabelecimento();
        const int medico = fx.pessoa(QStringLiteral("MED"), QStringLiteral("Dr. Luz"));
        const int anti = fx.produto(QStringLiteral("AMOXICILINA"), {}, QStringLiteral("1"),
                                    {{"DES_APRESENTACAO", QStringLiteral("500MG")}});
        const int outro = fx.produto(QStringLiteral("DIAZEPAM"), {}, QStringLiteral("2"));
        fx.insere(QStringLiteral("CID10"), {{"COD_CID", "A01"}, {"DES_CID", "Febre"}});
        const int nota = fx.nota(QStringLiteral("SPV"), medico, QDate(2024, 3, 5));
        // The lowercase code still finds "A01". The quoted text is passed as a value and matches
        // no row.
        QCOMPARE(LeFatos(fx.db(), nota, QStringLiteral("a01")).cidExiste, true);
        QCOMPARE(LeFatos(fx.db(), nota, QStringLiteral("A01' OR '1'='1")).cidExiste, false);
        QCOMPARE(LeFatos(fx.db(), nota, {}).temItens, false);
        // One product with class "1" and one with class "2" on the same note are enough to set all
        // three item flags.
        const int i1 = fx.item(nota, outro, QStringLiteral("L1"), 1, {{"QTD_RECEITA", 2}});
        fx.item(nota, anti, QStringLiteral("A1"), 1, {{"QTD_RECEITA", 2}});
        const Fatos f = LeFatos(fx.db(), nota, {});
        QVERIFY(f.temItens && f.itemAntimicrobiano && f.itemOutraClasse);

        // Repeating quantity 2 for a medicine already on the note is allowed. Asking for 3 returns
        // a failure whose message names the product, its presentation and the quantity already
        // recorded.
        QVERIFY(!OutraQuantidadeReceita(fx.db(), nota, 0, anti, 2));
        const auto outra = OutraQuantidadeReceita(fx.db(), nota, 0, anti, 3);
        QVERIFY(outra);
        QCOMPARE(outra->mensagem, QStringLiteral("Atenção, o medicamento AMOXICILINA 500MG já está cadastrado nesta "
                                                 "receita com a quantidade 2, portanto não é permitido informar uma "
                                                 "quantidade diferente para o mesmo medicamento na mesma receita."));
        QVERIFY(!OutraQuantidadeReceita(fx.db(), nota, i1, outro, 5)); // the item itself does not count
        Clock::reset();
    }

    // The drop lists under the prescriber's and the buyer's boxes: beginnings of the name or the
    // council number, the council that fits the use, by name; the typed text is a value, never SQL.
    void incrementalSearches_data()
    {
        QTest::addColumn<bool>("prescritor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("uso");
        QTest::addColumn<QStringList>("nomes");
        // Only names or council numbers that begin with the typed text match, sorted by name. Use
        // 1 admits CRM and CRO but leaves out CRMV and CRF, while use 2 admits CRMV alone.
        QTest::newRow("prescriber by name, CRM and CRO") << true << "ana" << 1 << QStringList{"Ana Dentista", "Ana Lima"};
        QTest::newRow("prescriber by council number") << true << "123" << 1 << QStringList{"Ana Lima"};
        QTest::newRow("veterinary use: CRMV only") << true << "ana" << 2 << QStringList{"Ana Vet"};
        // Blank text returns no prescribers, but an empty text for buyers lists every buyer. The
        // two searches treat empty input differently.
        QTest::newRow("empty text finds no prescriber") << true << "  " << 1 << QStringList{};
        QTest::newRow("quote is a value") << true << "' OR 1=1 --" << 1 << QStringList{};
        // Leading spaces are trimmed before matching, and text found only in the middle of a name
        // does not match.
        QTest::newRow("buyer by name, trimmed") << false << " jo" << 1 << QStringList{"Joana", "José"};
        QTest::newRow("empty text lists every buyer") << false << "" << 1 << QStringList{"Anaximandro", "Joana", "José", "Maria"};
        QTest::newRow("middle of a name is no beginning") << false << "ria" << 1 << QStringList{};
    }
    void incrementalSearches()
    {
        QFETCH(bool, prescritor);
        QFETCH(QString, texto);
        QFETCH(int, uso);
        QFETCH(QStringList, nomes);
        FixtureDb fx;
        auto med = [&](const char *nome, const char *conselho, const char *numero) {
            fx.pessoa(QStringLiteral("MED"), QString::fromUtf8(nome), {},
                      {{"DES_SIGLA_ORGAO_EMISSOR", conselho}, {"NUM_DOCUMENTO", numero}});
        };
        med("Ana Lima", "CRM", "12345");
        med("Ana Dentista", "CRO", "555");
        med("Ana Vet", "CRMV", "777");
        med("Ana Outra", "CRF", "888");
        fx.pessoa(QStringLiteral("CLI"), QStringLiteral("José"));
        fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria"));
        fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Joana"));
        fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Anaximandro"));
        const QVector<PessoaAC> achados = prescritor ? BuscaAcPrescritor(fx.db(), texto, uso)
                                                     : BuscaAcComprador(fx.db(), texto);
        QStringList r;
        for (const PessoaAC &p : achados) {
            r << p.nome;
            // Every hit must carry a positive person key, which is what selecting it in the drop
            // list relies on.
            QVERIFY(p.numPessoa > 0);
        }
        QCOMPARE(r, nomes);
    }

    void patientFromTheBuyer_data()
    {
        QTest::addColumn<QString>("sexo");
        QTest::addColumn<QString>("mesAno");
        QTest::addColumn<QString>("codSexo");
        QTest::addColumn<QVariant>("idade");
        QTest::addColumn<QVariant>("unidade");
        // The clock is pinned in month 6 of 2024. A birth in 05/1994 gives 30 with unit "1", and
        // 07/1994 gives 29 because that birthday is still ahead. A birth in 06/2024 gives 0 with
        // unit "2". The lowercase "f" maps to code "2", and blank inputs yield null variants.
        QTest::newRow("man of 30") << "M" << "05/1994" << "1" << QVariant(30) << QVariant(QStringLiteral("1"));
        QTest::newRow("woman, birthday next month") << "f" << "07/1994" << "2" << QVariant(29) << QVariant(QStringLiteral("1"));
        QTest::newRow("baby: unit 2") << "F" << "06/2024" << "2" << QVariant(0) << QVariant(QStringLiteral("2"));
        QTest::newRow("no sex, no birth month") << "" << "" << "" << QVariant() << QVariant();
    }
    void patientFromTheBuyer()
    {
        QFETCH(QString, sexo);
        QFETCH(QString, mesAno);
        QFETCH(QString, codSexo);
        QFETCH(QVariant, idade);
        QFETCH(QVariant, unidade);
        Clock::set(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
        PessoaAC c;
        c.codSexo = sexo;
        c.mesAnoNascimento = mesAno;
        const PacienteComprador p = PacienteDoComprador(c);
        // The clock is reset before the comparisons, because a failing QCOMPARE returns early and
        // would otherwise leave it pinned for later tests.
        Clock::reset();
        QCOMPARE(p.sexo, codSexo);
        QCOMPARE(p.idade, idade);
        QCOMPARE(p.unidade, unidade);
    }
};

// The tests run under a QCoreApplication without a GUI. The .moc include supplies the meta-object
// code for the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestVenda)
#include "tst_venda.moc"
