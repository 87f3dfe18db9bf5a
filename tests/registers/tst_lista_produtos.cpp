/*
 * Tests the import of the controlled-products file into PRODUTO, the errors that reject such a
 * file, the split of a description into name and presentation, and the merge of the distributor's
 * list. Each test opens its own FixtureDb. Where messages matter, a ScriptedDialogs records them.
 * Importa reads the data file from the fixture's folder. After a successful read the file is found
 * under the "read" name, while a failing file keeps its name and no read file appears.
 * contaProdutos and linhaProduto read PRODUTO back so results can be compared as numbers and
 * '|'-joined strings.
 */
#include "frame/Criptografia.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "registers/ListaProdutos.h"
#include "registers/windows/uImportacao_produto.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

using namespace ListaProdutos;

namespace {

// Counts every PRODUTO row, so a test can tell how many rows an import appended on top of the
// fixture's own.
int contaProdutos(Database &db) { return db.scalar(QStringLiteral("SELECT count(*) FROM PRODUTO")).toInt(); }

// Returns name, presentation, bar code, product type and whether an inclusion date is set, joined
// with '|', or "ausente" when no row has that registration; the last field is the text of a
// boolean expression, which the tests expect as "1".
QString linhaProduto(Database &db, const QString &registro)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT DES_PRODUTO, DES_APRESENTACAO, COD_BARRA, SEQ_TIPO_PRODUTO, "
                                         "DAT_INCLUSAO IS NOT NULL FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ?"),
                          {registro});
    // Only the first matching row is read; a registration with two rows would still give one line.
    if (!q.next())
        return QStringLiteral("ausente");
    return QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString()}
        .join(u'|');
}

} // namespace

class TestListaProdutos : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Both are globals that outlive a single test; resetting them here keeps one test's values
        // from reaching the next.
        TfImportacao_produto::PausaPorLinhaMs = 0;
        Sistema.DadosAlterados = false;
    }

    // After the login: the file's new medicines are appended once, the file becomes ".ok"
    // (replacing an older one) and the count is told.
    void importaArquivoUmaVez()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        // The file's first row carries these same 13 digits without punctuation (1002300810020),
        // so it must match this product and be skipped.
        fx.produto(QStringLiteral("Meu Nome"), QStringLiteral("1.0023.0081.002-0"));
        const QString dados = fx.pasta().file(ArquivoDados);
        // Three rows of registration, name, presentation and bar code: the first repeats the
        // existing product, the second mixes case and has an apostrophe, the third has an empty
        // bar code.
        grava(
            dados,
            {{QStringLiteral("1002300810020"), QStringLiteral("Outro Nome"), QStringLiteral("x"), QStringLiteral("1")},
             {QStringLiteral("1234567890123"), QStringLiteral("Clonazepam d'Ávila"),
              QStringLiteral("2MG CX 30 Comprimidos"), QStringLiteral("7891234567895")},
             {QStringLiteral("9876543210987"), QStringLiteral("bromazepam"), QStringLiteral("3MG"), QString()}});
        // An older read file is put in place first, so the test can check that a successful import
        // replaces it instead of failing on a name that already exists.
        QFile velho(fx.pasta().file(ArquivoLido));
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.write("lista antiga");
        velho.close();

        Sistema.DadosAlterados = false;
        TfImportacao_produto::Importa(nullptr);
        // Two, not three: one of the file's rows matched the existing product.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("2 Produto(s) Importado(s) com SUCESSO!!!")});
        QVERIFY(Sistema.DadosAlterados); // the closing backup takes them
        // One fixture product plus the two appended gives 3.
        QCOMPARE(contaProdutos(fx.db()), 3);
        QCOMPARE(linhaProduto(fx.db(), QStringLiteral("1.0023.0081.002-0")).section(u'|', 0, 0),
                 QStringLiteral("Meu Nome")); // existing products are never changed
        // Name upper-cased, presentation lower-cased, type 1, inclusion date set; the plain digits
        // 1234567890123 are stored with punctuation as 1.2345.6789.012-3.
        QCOMPARE(linhaProduto(fx.db(), QStringLiteral("1.2345.6789.012-3")),
                 QStringLiteral("CLONAZEPAM D'ÁVILA|2mg cx 30 comprimidos|7891234567895|1|1"));
        QCOMPARE(linhaProduto(fx.db(), QStringLiteral("9.8765.4321.098-7")), QStringLiteral("BROMAZEPAM|3mg||1|1"));
        // The data file is gone after success; its content is checked under the read name below.
        QVERIFY(!QFile::exists(dados));
        QFile lido(fx.pasta().file(ArquivoLido));
        QVERIFY(lido.open(QIODevice::ReadOnly));
        // The read file now holds the new list's text, which carries this format marker, not the
        // "lista antiga" bytes written earlier.
        QVERIFY(lido.readAll().contains("quivarel-produtos-controlados"));

        // Read once: the same medicines again append nothing.
        lido.close();
        // Giving the read file back its data name is how the same list arrives a second time.
        QVERIFY(QFile::rename(lido.fileName(), dados));
        // Clearing the recorded dialogs lets the next comparison see only the second import's
        // message.
        dialogs.clear();
        TfImportacao_produto::Importa(nullptr);
        // Zero appended, because every registration in the file is already in PRODUTO.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("0 Produto(s) Importado(s) com SUCESSO!!!")});
        QCOMPARE(contaProdutos(fx.db()), 3);
    }

    // A file that fails appends nothing, keeps its name (read again at the next login) and is named
    // in one message with the product at fault.
    void arquivoComErro_data()
    {
        // Each row pairs a file's raw bytes with a fragment that the single error message must
        // contain.
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("trecho");
        // Builds a well-formed file with two products: a good one and a copy whose members are
        // replaced by those in segundo. Format and version default to the current ones, so only
        // the overridden part is at fault.
        auto arquivo = [](const QJsonObject &segundo, int versao = VersaoArquivo,
                          const QString &formato = FormatoArquivo) {
            auto cifrado = [](const QByteArray &texto) {
                // Names and presentations are stored encrypted with the list's key and then
                // base64, so the test builds them the same way the reader expects.
                return QString::fromLatin1(Criptografa(texto, ChaveListaProdutos).toBase64());
            };
            const QJsonObject bom{{"COD_MS", "1234567890123"},
                                  {"DES_PRODUTO", cifrado("DIAZEPAM")},
                                  {"DES_APRESENTACAO", cifrado("10MG")},
                                  {"COD_BARRA", "7891234567895"}};
            QJsonObject ruim = bom;
            // Keys in segundo overwrite the copy's members; DES_ strings are encrypted first. For
            // example, {{"COD_MS", "123456789012"}} gives a second product with a 12-digit
            // registration, and the error names "produto nº 2".
            for (auto it = segundo.begin(); it != segundo.end(); ++it)
                ruim[it.key()] = it.value().isString() && it.key().startsWith("DES_")
                                     ? QJsonValue(cifrado(it.value().toString().toLatin1()))
                                     : it.value();
            // The wrapper object carries formato, versao and the produtos array holding the good
            // product and then the faulty one.
            return QJsonDocument(
                       QJsonObject{{"formato", formato}, {"versao", versao}, {"produtos", QJsonArray{bom, ruim}}})
                .toJson();
        };
        // Content that is not JSON is reported with the byte offset where reading stopped.
        QTest::newRow("not JSON") << QByteArray("\x01\x02 tabela antiga")
                                  << "não pôde ser lida: valor inválido (byte 1)";
        // Bounded before it is built: every value counts; a NUL would hide what follows it.
        QTest::newRow("a million empty lists")
            << "{\"x\": [" + QByteArray("[],").repeated(1000000) + "[]], " + arquivo({}).mid(1)
            << "não pôde ser lida: o texto traz mais de 1000000 valores";
        // A NUL after a complete document must still fail, even though the document before it
        // parses.
        QTest::newRow("NUL then more") << arquivo({}) + QByteArray(1, '\0') + "{}"
                                       << "caractere nulo";
        // Read to its end before it is built: a text its pass cannot read stops it there, whatever follows.
        QTest::newRow("a raw TAB, then a million empty lists")
            << "{\"y\": \"\t\", \"x\": [" + QByteArray("[],").repeated(1000000) + "[]], " + arquivo({}).mid(1)
            << "caractere de controle dentro de um texto (byte 8)";
        // replace() writes a second COD_MS member into the good product's object text; the reader
        // must refuse the file with a message naming the member.
        QTest::newRow("registration written twice")
            << arquivo({}).replace("\"COD_MS\": \"1234567890123\"", "\"COD_MS\": \"1234567890123\", \"COD_MS\": \"x\"")
            << "o membro \"COD_MS\" aparece duas vezes no mesmo objeto";
        // A format string other than the expected one and a version above the current one both
        // give the same "não está num formato" message.
        QTest::newRow("other format") << arquivo({}, 1, "outra-coisa") << "não está num formato";
        QTest::newRow("newer version") << arquivo({}, 2) << "não está num formato";
        QTest::newRow("registration of 12 digits") << arquivo({{"COD_MS", "123456789012"}}) << "produto nº 2";
        QTest::newRow("registration with letters") << arquivo({{"COD_MS", "12345678901A3"}}) << "13 dígitos";
        // A line feed is no digit, at the end either.
        QTest::newRow("registration of 12 digits and a line feed")
            << arquivo({{"COD_MS", "100000000000\n"}}) << "o registro do MS \"100000000000?\" não tem 13 dígitos";
        // As in the row above, the expected text shows the trailing line feed as '?' inside the
        // quoted value.
        QTest::newRow("bar code ending in a line feed")
            << arquivo({{"COD_BARRA", "7891234567895\n"}}) << "código de barras \"7891234567895?\"";
        // The name is valid base64 but deciphers to text with a control character, and only the
        // second product is at fault.
        QTest::newRow("name deciphers to control characters")
            << arquivo({{"DES_PRODUTO", QString::fromLatin1("DIA\x01ZEPAM")}}) << "produto nº 2";
        // Built by hand because the lambda always encrypts DES_ strings; "*nao*" is not base64,
        // and with one product the message names product nº 1.
        QTest::newRow("name not base64")
            << QJsonDocument(QJsonObject{{"formato", FormatoArquivo},
                                         {"versao", VersaoArquivo},
                                         {"produtos", QJsonArray{QJsonObject{{"COD_MS", "1234567890123"},
                                                                             {"DES_PRODUTO", "*nao*"},
                                                                             {"DES_APRESENTACAO", ""},
                                                                             {"COD_BARRA", ""}}}}})
                   .toJson()
            << "produto nº 1";
        QTest::newRow("bar code with letters") << arquivo({{"COD_BARRA", "78912A"}}) << "código de barras";
        QTest::newRow("bar code of 14 digits") << arquivo({{"COD_BARRA", "78912345678951"}}) << "no máximo 13";
        // A huge value is quoted only by its first 40 characters followed by "...", so the message
        // stays short.
        QTest::newRow("bar code of 100000 digits")
            << arquivo({{"COD_BARRA", QString(100000, u'7')}}) << "código de barras \"" + QString(40, u'7') + "...\"";
        // One character over the 100 allowed; the message gives the actual length and the limit.
        QTest::newRow("name of 101 characters")
            << arquivo({{"DES_PRODUTO", QString(101, u'N')}}) << "o nome tem 101 caracteres, mais que os 100";
        // 10 << 20 is 10485760 characters, and the message reports that exact count.
        QTest::newRow("name of 10 MB") << arquivo({{"DES_PRODUTO", QString(10 << 20, u'N')}}) << "o nome tem 10485760";
        QTest::newRow("presentation of 101 characters")
            << arquivo({{"DES_APRESENTACAO", QString(101, u'A')}}) << "a apresentação tem 101 caracteres";
    }

    // Every bad file must leave the same state: one error dialog naming the file and the fault, no
    // product appended, the data-changed flag unset, the data file still in place and no read file
    // created.
    void arquivoComErro()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, trecho);
        FixtureDb fx;
        ScriptedDialogs dialogs;
        QFile f(fx.pasta().file(ArquivoDados));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();

        TfImportacao_produto::Importa(nullptr);
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().icon, Dialogs::Icon::Error);
        // QVERIFY2 prints the actual message when the fragment is missing.
        QVERIFY2(dialogs.lastText().contains(trecho), qPrintable(dialogs.lastText()));
        QVERIFY(dialogs.lastText().contains(ArquivoDados));
        QCOMPARE(contaProdutos(fx.db()), 0);
        QVERIFY(!Sistema.DadosAlterados);
        QVERIFY(QFile::exists(fx.pasta().file(ArquivoDados)));
        QVERIFY(!QFile::exists(fx.pasta().file(ArquivoLido)));
    }

    // The rows show where the split falls: before the first token that starts with a digit, with
    // the spaces around it trimmed; the presentation is cut to 100 characters.
    void separaDescricao_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("apresentacao");
        // The name keeps its leading asterisks; the double space between the parts goes.
        QTest::newRow("digit inside") << "**TOPIRAMATO  25MG60C(G)EMS"
                                      << "**TOPIRAMATO"
                                      << "25MG60C(G)EMS";
        // With no digit, the whole trimmed text is the name and the presentation is empty.
        QTest::newRow("no digit") << "  XAROPE SEM DOSE "
                                  << "XAROPE SEM DOSE"
                                  << "";
        // A leading digit leaves the name empty and puts the whole text in the presentation.
        QTest::newRow("digit first") << "3MG BROMAZEPAM"
                                     << ""
                                     << "3MG BROMAZEPAM";
        // "X " plus 120 nines gives name "X" and a presentation of only the first 100 nines.
        QTest::newRow("presentation cut at 100") << ("X " + QString(120, u'9')) << "X" << QString(100, u'9');
    }

    void separaDescricao()
    {
        QFETCH(QString, descricao);
        const NomeApresentacao d = SeparaDescricao(descricao);
        QTEST(d.nome, "nome");
        QTEST(d.apresentacao, "apresentacao");
    }

    // The distributor's list merged into PRODUTO: rows without DCB skipped, a missing DCB listed,
    // products changed since the cut-off left alone, the list code's flag, class "2", ANVISA "S".
    void mescladaListaDistribuidor()
    {
        FixtureDb fx;
        Database &db = fx.db();
        // A fixed "now" is passed in, so the change time the merge stores is known and the second
        // run can be dated one day later.
        const QDateTime agora(QDate(2026, 12, 13), QTime(10, 0));
        // Two existing products whose change dates lie on either side of the merge's cut-off: the
        // older one is updated from the list, the newer one is left alone.
        fx.produto(QStringLiteral("ANTIGO"), QStringLiteral("1.1111.1111.111-1"), QStringLiteral("1"),
                   {{"DAT_ALTERACAO", QDateTime(QDate(2015, 5, 1), QTime(8, 0))}});
        fx.produto(QStringLiteral("DO USUARIO"), QStringLiteral("2.2222.2222.222-2"), QStringLiteral("1"),
                   {{"DAT_ALTERACAO", QDateTime(QDate(2016, 2, 25), QTime(23, 59, 59))}, {"COD_BARRA", "111"}});
        // Fields per item: bar code, description, DCB code, list code and registration. The first
        // item has padded bar code and registration; the last two have a blank DCB and an unknown
        // DCB code.
        const QVector<ItemDistribuidor> lista{
            {" 7890000000001 ", "**TOPIRAMATO  25MG60C(G)EMS", "1", "C1", " 3.3333.3333.333-3 "},
            {"7890000000002", "ALPRAZOLAM D'OESTE 2MG", "2", "X9", "4.4444.4444.444-4"},
            {"7890000000003", "NOVO NOME", "3", "a2", "1.1111.1111.111-1"},
            {"7890000000004", "QUALQUER", "4", "B1", "2.2222.2222.222-2"},
            {"7890000000005", "SEM DCB", " ", "B1", "5.5555.5555.555-5"},
            {"7890000000006", "DCB AUSENTE", "99999", "B1", "6.6666.6666.666-6"},
        };
        const ResultadoMerge r = AtualizaProdutosDistribuidor(db, lista, agora);
        // Two included (the first two items), one changed (the older existing product); the
        // blank-DCB row is skipped without a listing, and the unknown code is listed.
        QCOMPARE(r.incluidos, 2);
        QCOMPARE(r.alterados, 1);
        QCOMPARE(r.dcbAusentes, QStringList{"99999"});
        QCOMPARE(MensagemDcbAusentes(r.dcbAusentes), QStringLiteral("cod dcb não encontrado 99999"));

        // Reads nine columns of one product as a '|'-joined line, or "ausente" when no row has
        // that registration.
        auto linha = [&](const QString &registro) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT DES_PRODUTO, DES_APRESENTACAO, COD_BARRA, COD_DCB, "
                                                 "TIP_CLASSE_TERAPEUTICA, SIT_ANVISA, SIT_BMPO, SIT_RMNRA, SIT_RMNRB "
                                                 "FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ?"),
                                  {registro});
            if (!q.next())
                return QStringLiteral("ausente");
            QStringList v;
            for (int i = 0; i < 9; ++i)
                v << q.value(i).toString();
            return v.join(u'|');
        };
        // Trimmed bar code, DCB "1" padded to "00001", class 2, ANVISA "S"; with list code C1 only
        // the last flag is "S".
        QCOMPARE(linha("3.3333.3333.333-3"),
                 QStringLiteral("**TOPIRAMATO|25MG60C(G)EMS|7890000000001|00001|2|S|N|N|S"));
        // List code X9 sets none of the three list flags.
        QCOMPARE(linha("4.4444.4444.444-4"), QStringLiteral("ALPRAZOLAM D'OESTE|2MG|7890000000002|00002|2|S|N|N|N"));
        // An existing product keeps its name and presentation; the rest comes from the list.
        QCOMPARE(linha("1.1111.1111.111-1").section(u'|', 0, 0), QStringLiteral("ANTIGO"));
        // List code a2 sets SIT_BMPO; the bar code and DCB come from the list even though the name
        // was kept.
        QCOMPARE(linha("1.1111.1111.111-1").section(u'|', 2), QStringLiteral("7890000000003|00003|2|S|S|N|N"));
        // The newer product keeps bar code 111, no DCB and class 1: nothing from the list reached
        // it.
        QCOMPARE(linha("2.2222.2222.222-2").section(u'|', 2, 4), QStringLiteral("111||1"));
        QCOMPARE(linha("5.5555.5555.555-5"), QStringLiteral("ausente"));
        QCOMPARE(linha("6.6666.6666.666-6"), QStringLiteral("ausente"));

        // Every merged product now carries today's change: the next refresh only appends what is missing.
        const ResultadoMerge segunda = AtualizaProdutosDistribuidor(db, lista, agora.addDays(1));
        QCOMPARE(segunda.incluidos + segunda.alterados, 0);
        QCOMPARE(contaProdutos(db), 4);
    }

    // The list ships inside the program (its rows are reference data filled in by the maker).
    void listaDoPrograma()
    {
        // Every row of the built-in list must carry a non-blank registration, the key the merge
        // matches products by.
        for (const ItemDistribuidor &i : listaDistribuidor())
            QVERIFY(!i.codMs.trimmed().isEmpty());
    }
};

// Generates main() that runs each private slot as a test, calling init before each one.
QTEST_MAIN(TestListaProdutos)
#include "tst_lista_produtos.moc"
