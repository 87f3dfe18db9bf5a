/*
 * Tests the JSON sales import end to end. leJson parses bytes and checks the header, leTabelas and
 * buscaBanco feed look-ups to validaSaida, which judges one sale, and importa runs a whole file,
 * writing notes, history rows and a log. init gives each test a fixed clock, an inventory date,
 * one accepted month and one registered product with batches L1 of 3 and L2 of 50 units, booked
 * into the ledger. Sales are built as QJsonObject trees by saida(), changed at one path by poe()
 * and serialized by arquivo(); byte-level cases then edit the serialized text before parsing.
 */
#include "LedgerTestSupport.h"

#include "frame/global.h"
#include "platform/Clock.h"
#include "stock/Estoque.h"
#include "stock/ImportGate.h"
#include "stock/ImportacaoJson.h"
#include "stock/windows/uImportarJsonSaida.h"
#include "testsupport/FechaJanelas.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/Mutacao.h"
#include "testsupport/ScriptedDialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QtTest>

using namespace importjson;

// The JSON sales import: reading the file, the checks of a sale (tables of broken sales and the
// lines they log), the run with its history, re-imports and the two all-or-nothing levels, and a
// fuzz of the reader and the checks.
class TestImportacaoJson : public QObject
{
    Q_OBJECT

    static QJsonObject pessoa(const QString &nome, const QString &sigla)
    {
        // A complete person record in the keys the import reads; sigla sets the issuing body, so
        // the prescriber and the buyer differ in it.
        return QJsonObject{{"nome", nome},
                           {"numeroDocumento", "12345"},
                           {"tipoDocumento", "carteira de registro profissional"},
                           {"siglaOrgaoExpedidor", sigla},
                           {"siglaEstadoOrgaoExpedidor", "SP"},
                           {"Logradouro", "Rua A"},
                           {"Numero", "10"},
                           {"Bairro", "Centro"},
                           {"UF", "SP"},
                           {"Cidade", "São Paulo"},
                           {"NumeroIBGE", "3550308"},
                           {"CEP", "01001-000"},
                           {"Telefone", "1133334444"}};
    }

    static QJsonObject item(int id, const QString &lote, const QJsonValue &fornecida)
    {
        // One item whose registration digits match the product created in init; receita is always
        // 2, and fornecida is the number of units sold from the batch.
        return QJsonObject{{"id", id},
                           {"codigoBarras", "7891234567890"},
                           {"numeroRegistro", "1002300810020"},
                           {"numeroLote", lote},
                           {"quantidade", QJsonObject{{"receita", 2}, {"fornecida", fornecida}}},
                           {"usoProlongado", "n"}};
    }

    // A type 2 human-use sale of 2 units of batch L1 that passes every check.
    static QJsonObject saida(int id)
    {
        // Tests break it by changing a single key, so each table row shows the refusal of one
        // rule.
        return QJsonObject{
            {"id", QString::number(id)},
            {"tipoReceituario", 2},
            {"numeroNotificacao", "SP123"},
            {"dataPrescricao", "2026-03-01"},
            {"dataVenda", "05/03/2026"},
            {"tipoUso", "1"},
            {"prescritor", pessoa("Dr. Ana", "CRM")},
            {"comprador", pessoa("João D'Ávila", "SSP")},
            {"paciente", QJsonObject{{"nome", "Maria"}, {"idade", 40}, {"anoMes", "A"}, {"sexo", "F"}, {"cid", ""}}},
            {"itens", QJsonArray{item(1, "L1", 2)}},
        };
    }

    // The default CNPJ is the establishment's; the header timestamp is a date only, which the
    // window later shows with a zero time.
    static QByteArray arquivo(const QJsonArray &saidas, const QString &cnpj = QStringLiteral("11.222.333/0001-81"))
    {
        return QJsonDocument(
                   QJsonObject{{"header", QJsonObject{{"cnpj", cnpj}, {"dataHoraProcessamento", "2026-03-10"}}},
                               {"saidas", saidas}})
            .toJson();
    }

    // Sets (or, for an undefined value, removes) the value at a path like "itens/0/quantidade/fornecida".
    static QJsonValue poe(const QJsonValue &no, QStringList caminho, const QJsonValue &valor)
    {
        // Consumes one path step per level: an array reads the step as an index and an object as a
        // key; removal applies only to object members.
        const QString chave = caminho.takeFirst();
        if (no.isArray()) {
            QJsonArray a = no.toArray();
            const int i = chave.toInt();
            // Only an existing index can be replaced, so appending an item is done by the callers
            // themselves.
            a[i] = caminho.isEmpty() ? valor : poe(a.at(i), caminho, valor);
            return a;
        }
        QJsonObject o = no.toObject();
        if (caminho.isEmpty() && valor.isUndefined())
            o.remove(chave);
        else
            o[chave] = caminho.isEmpty() ? valor : poe(o.value(chave), caminho, valor);
        return o;
    }

    // A reading refusal pointing at the byte at `offset` of x.json.
    static QString naPosicao(const QByteArray &conteudo, qsizetype offset, const QString &motivo)
    {
        const QByteArray antes = conteudo.left(offset);
        return MsgProblemasLeitura
               + QStringLiteral("x.json, linha %1, coluna %2: ")
                     .arg(antes.count('\n') + 1)
                     .arg(antes.size() - antes.lastIndexOf('\n'))
               + motivo;
    }

    std::unique_ptr<FixtureDb> fx;
    int produto = 0;

    // Writes into the fixture's folder; opening for writing truncates any earlier file, so a later
    // import reads the new bytes under the same path.
    QString escreve(const QByteArray &conteudo, const QString &nome = QStringLiteral("vendas.json"))
    {
        const QString caminho = fx->pasta().path() + u'/' + nome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return caminho;
    }

    Resultado importaArquivo(const QByteArray &conteudo)
    {
        const QString caminho = escreve(conteudo);
        // Reads the file as the import does, against the establishment's CNPJ, then runs the
        // import with the establishment's dates.
        return importa(fx->db(), caminho, leArquivo(caminho, Estabelecimento.NumCpfCnpj), datasEstabelecimento());
    }

    // The argument is pasted after FROM, so it may carry a WHERE clause, as several tests pass.
    int conta(const QString &tabela) { return fx->db().scalar("SELECT count(*) FROM " + tabela).toInt(); }

private slots:
    void init()
    {
        // The clock is set before the fixture exists; the rebuild at the end books the two
        // inventory rows, 3 of L1 and 50 of L2, into the ledger before any sale.
        Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        fx = std::make_unique<FixtureDb>();
        DadosEstabelecimento e;
        e.datInventario = QDate(2026, 1, 31);
        fx->estabelecimento(e);
        fx->transmissao(QDate(2026, 2, 1), QDate(2026, 2, 28), "M", {{"SIT_ACEITO", "S"}});
        produto = fx->produto("Remédio", "1.0023.0081.002-0");
        fx->inventario(produto, "L1", 3);
        fx->inventario(produto, "L2", 50);
        RecalculaEstoque(0);
    }
    void cleanup()
    {
        // Open windows are closed before the fixture's database is dropped.
        fechaJanelasAbertas();
        fx.reset();
        Clock::reset();
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        // The file name x.json given to leJson is the one the expected messages name.
        QTest::addColumn<QString>("erro"); // empty: accepted
        // The CNPJ is compared by digits only, so the same digits with other punctuation are
        // accepted.
        QTest::newRow("same digits, other punctuation") << arquivo({}, "11222333/0001-81") << QString();
        QTest::newRow("other cnpj") << arquivo({}, "11.222.333/0002-62") << MsgOutroCnpj;
        // A syntax error gives the line and column where parsing stopped, then the reason.
        QTest::newRow("syntax") << QByteArray("{\n  \"header\": {\n    \"cnpj\" 1\n}")
                                << MsgProblemasLeitura
                                       + "x.json, linha 3, coluna 13: falta o separador ':' após o nome";
        // A header that is not an object reports each required key it lacks, one per line.
        QTest::newRow("header not an object")
            << QByteArray(R"({"header": [], "saidas": []})")
            << MsgProblemasLeitura + MsgChaveInvalida("cnpj") + "\n" + MsgChaveInvalida("dataHoraProcessamento");
        // A timestamp that is not a real calendar day is refused, with the value in parentheses.
        QTest::newRow("processing time") << QByteArray(
            R"({"header": {"cnpj": "11222333000181", "dataHoraProcessamento": "31/02/2026"}, "saidas": []})")
                                         << MsgProblemasLeitura + MsgChaveInvalida("dataHoraProcessamento")
                                                + " (31/02/2026)";
        QTest::newRow("no sales array") << QByteArray(
            R"({"header": {"cnpj": "11222333000181", "dataHoraProcessamento": "10/03/2026 08:00:00"}})")
                                        << MsgProblemasLeitura + MsgChaveInvalida("saidas");
        // What the stricter of the two readers refuses, the file is refused for: else a member written
        // twice after such a text would pass its check unseen.
        const QString controle = QStringLiteral("caractere de controle dentro de um texto");
        for (const char *c : {"\t", "\n"}) {
            // A raw control character goes inside an earlier text, and fornecida is written twice
            // after it; the refusal points at the control character, just past "Cen", not at the
            // repeat.
            QByteArray json = arquivo({saida(1)});
            json.replace("\"Centro\"", "\"Cen" + QByteArray(c) + "tro\"");
            json.replace("\"fornecida\": 2", "\"fornecida\": 1, \"fornecida\": 25");
            QTest::newRow(c[0] == '\t' ? "raw tab before a repeated member" : "raw line feed before a repeated member")
                << json << naPosicao(json, json.indexOf("Cen") + 3, controle);
        }
        // A high surrogate escape with no low half is refused at the byte just after its six
        // characters.
        QByteArray surrogate = arquivo({saida(1)});
        surrogate.replace("\"Centro\"", "\"Centro\\ud800\"");
        surrogate.replace("\"fornecida\": 2", "\"fornecida\": 1, \"fornecida\": 25");
        QTest::newRow("lone surrogate before a repeated member")
            << surrogate << naPosicao(surrogate, surrogate.indexOf("\\ud800") + 6, "sequência de escape inválida");
        // In the header version, the tab in x comes before a doubled cnpj and the refusal points
        // at the tab itself.
        const QByteArray cnpj = "{\"header\": {\"x\": \"\t\", \"cnpj\": \"00.000.000/0000-00\", "
                                "\"cnpj\": \"11.222.333/0001-81\", \"dataHoraProcessamento\": \"2026-03-10\"}, "
                                "\"saidas\": []}";
        QTest::newRow("raw tab before a repeated header cnpj") << cnpj << naPosicao(cnpj, cnpj.indexOf('\t'), controle);
        // Bounded before either reader builds it: every value counts, a repeated key's too; a NUL
        // would end the stricter reader's text there.
        const QByteArray vazio = arquivo({});
        // Adds a member x in front of the valid empty file by dropping that file's opening brace.
        const auto comX = [&](const QByteArray &x) { return "{\"x\": " + x + ", " + vazio.mid(1); };
        // 2000001 inner lists plus the outer one exceed the value limit; the refusal carries a
        // count but no position.
        QTest::newRow("2 million empty lists")
            << comX("[" + QByteArray("[],").repeated(2000000) + "[]]")
            << MsgProblemasLeitura + "x.json: o texto traz mais de 2000000 valores.";
        // Two million members of one key count as values, even though each replaces the one
        // before.
        QTest::newRow("one key 2 million times")
            << "{" + QByteArray("\"x\": 0, ").repeated(2000000) + vazio.mid(1)
            << MsgProblemasLeitura + "x.json: o texto traz mais de 2000000 valores.";
        // 40 nested lists go past the depth limit of 32.
        QTest::newRow("nested 40 deep") << comX(QByteArray(40, '[') + QByteArray(40, ']'))
                                        << MsgProblemasLeitura
                                               + "x.json: o texto traz objetos ou listas aninhados além de 32 níveis.";
        // A NUL after a complete document is reported by its one-based byte number: the size of
        // the valid part plus one.
        QTest::newRow("NUL then more") << vazio + QByteArray(1, '\0') + "{}"
                                       << MsgProblemasLeitura
                                              + QStringLiteral("x.json: o texto traz um caractere nulo (byte %1), que "
                                                               "não pertence a um texto JSON.")
                                                    .arg(vazio.size() + 1);
    }
    void reader()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, erro);
        // obtido stays empty unless leJson throws, so an empty erro means the bytes were accepted.
        QString obtido;
        try {
            leJson(conteudo, "x.json", Estabelecimento.NumCpfCnpj);
        } catch (const Error &e) {
            obtido = e.message();
        }
        QCOMPARE(obtido, erro);
    }

    void brokenSales_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QJsonValue>("valor"); // undefined: the key is removed
        // erros is the exact, ordered list validaSaida returns; one rule may produce two lines, as
        // letters-only notification numbers do.
        QTest::addColumn<QStringList>("erros");
        const QJsonValue sem(QJsonValue::Undefined);
        // Changes only the id, so the empty list confirms that the base sale passes every check.
        QTest::newRow("valid") << "id" << QJsonValue("7") << QStringList{};
        QTest::newRow("no id") << "id" << QJsonValue("x") << QStringList{"Id da movimentação não informado!"};
        QTest::newRow("type unknown") << "tipoReceituario" << QJsonValue(9)
                                      << QStringList{"Tipo de receituário 9 inválido!"};
        QTest::newRow("letters only") << "numeroNotificacao" << QJsonValue("ABC")
                                      << QStringList{"O número da notificação não foi informado.",
                                                     "O número da notificação ( ABC ) não pode conter apenas letras."};
        // A sale dated before its prescription here also falls on the accepted month's last day,
        // so two rules fail.
        QTest::newRow("sale before prescription")
            << "dataVenda" << QJsonValue("2026-02-28")
            << QStringList{"A Data da venda ( 28/02/2026 ) DEVE ser MAIOR ou IGUAL a da prescrição (2026-03-01 )",
                           "A data da venda ( 28/02/2026 ) deve ser maior que a data da última transmissão aceita pela "
                           "Anvisa, 28/02/2026"};
        // A sale comes from outside the program: dated today at the latest.
        QTest::newRow("tomorrow") << "dataVenda" << QJsonValue("16/03/2026")
                                  << QStringList{"A data da VENDA deve ser MENOR ou IGUAL a 15/03/2026"};
        QTest::newRow("id with a fraction")
            << "id" << QJsonValue(1.5) << QStringList{"Id da movimentação ( 1.5 ) inválido."};
        QTest::newRow("id as text with a fraction")
            << "id" << QJsonValue("1.5") << QStringList{"Id da movimentação ( 1.5 ) inválido."};
        QTest::newRow("empty sale date") << "dataVenda" << QJsonValue("")
                                         << QStringList{"Data da venda ( em branco ) inválida."};
        QTest::newRow("use type") << "tipoUso" << QJsonValue("7") << QStringList{"Tipo do uso ( 7 ) está inválido!"};
        QTest::newRow("prescriber issuer")
            << "prescritor/siglaOrgaoExpedidor" << QJsonValue("XYZ")
            << QStringList{"Prescritor DR. ANA, a sigla do expedidor XYZ não cadastrada."};
        QTest::newRow("prescriber name <") << "prescritor/nome" << QJsonValue("<b>")
                                           << QStringList{"Prescritor <B> possui caractere inválido no nome!"};
        // Removing the buyer, or turning it into a string, both report the buyer's name as
        // missing.
        QTest::newRow("no buyer") << "comprador" << sem << QStringList{"Nome do comprador deve ser informado!"};
        QTest::newRow("buyer city") << "comprador/NumeroIBGE" << QJsonValue("")
                                    << QStringList{}; // found by name and state
        QTest::newRow("buyer unknown city")
            << "comprador/Cidade" << QJsonValue("Atlântida") << QStringList{}; // NumeroIBGE still finds it
        QTest::newRow("buyer address not an object")
            << "comprador" << QJsonValue("x") << QStringList{"Nome do comprador deve ser informado!"};
        QTest::newRow("age 121 years") << "paciente/idade" << QJsonValue("121")
                                       << QStringList{"Idade ( 121 anos ) do paciente Maria está inválida."};
        QTest::newRow("sex empty") << "paciente/sexo" << QJsonValue("")
                                   << QStringList{"Sexo do paciente Maria não foi informado.",
                                                  "Sexo (  ) do paciente Maria está incorreto."};
        QTest::newRow("cid") << "paciente/cid" << QJsonValue("ZZ99")
                             << QStringList{"Código CID ( ZZ99 ) do paciente Maria não encontrado."};
        QTest::newRow("no items") << "itens" << QJsonValue(QJsonArray{}) << QStringList{"Movimentação sem item."};
        // An item that is not an object fails every key read and then every item rule, with an
        // empty id in the texts: 12 lines in this order.
        QTest::newRow("item not an object") << "itens/0" << QJsonValue(3)
                                            << QStringList{MsgChaveInvalida("id"),
                                                           MsgChaveInvalida("codigoBarras"),
                                                           MsgChaveInvalida("numeroRegistro"),
                                                           MsgChaveInvalida("numeroLote"),
                                                           MsgChaveInvalida("receita"),
                                                           MsgChaveInvalida("fornecida"),
                                                           "- Id do item não informado.",
                                                           "- Item id , código de barras não informado.",
                                                           "-Item id , número registro MS  não informado.",
                                                           "-Item id , número lote  não informado.",
                                                           "-Item id , quantidade da receita não informada.",
                                                           "-Item id , quantidade da fornecida não informada."};
        // An unknown registration is echoed in its dotted form.
        QTest::newRow("registration unknown")
            << "itens/0/numeroRegistro" << QJsonValue("1999999999999")
            << QStringList{"- Item id 1, número registro 1.9999.9999.999-9 não cadastrado."};
        QTest::newRow("2.0 is 2") << "itens/0/quantidade/fornecida" << QJsonValue("2.0") << QStringList{};
        QTest::newRow("2,5") << "itens/0/quantidade/fornecida" << QJsonValue("2,5")
                             << QStringList{"-Item id 1, quantidade da fornecida inválida."};
        QTest::newRow("-3") << "itens/0/quantidade/fornecida" << QJsonValue(-3)
                            << QStringList{"-Item id 1, quantidade da fornecida inválida."};
        QTest::newRow("0") << "itens/0/quantidade/receita" << QJsonValue(0)
                           << QStringList{"-Item id 1, quantidade da receita inválida."};
        // Batch L1 holds 3 units, so 4 is short, and the message ends with the 3 available.
        QTest::newRow("4 of 3") << "itens/0/quantidade/fornecida" << QJsonValue(4)
                                << QStringList{
                                       "-Item id 1, medicamento 1.0023.0081.002-0/lote L1 estoque insuficiente. (3)"};
        // A second item in batch l1, lower case, draws on the same L1 stock; 2 + 2 exceeds 3, so
        // the second item is refused and shown with its own spelling.
        QTest::newRow("2 + 2 of one batch of 3")
            << "itens/1" << QJsonValue(item(2, "l1", 2))
            << QStringList{"-Item id 2, medicamento 1.0023.0081.002-0/lote l1 estoque insuficiente. (3)"};
    }
    void brokenSales()
    {
        QFETCH(QString, caminho);
        QFETCH(QJsonValue, valor);
        QFETCH(QStringList, erros);
        QJsonObject s = saida(7);
        // Appends a second item by hand, since poe only replaces an existing index.
        if (caminho == QLatin1String("itens/1"))
            s["itens"] = QJsonArray{item(1, "L1", 2), valor};
        else
            s = poe(s, caminho.split(u'/'), valor).toObject();
        const ArquivoJson a = leJson(arquivo({s}), "x.json", Estabelecimento.NumCpfCnpj);
        const Tabelas t = leTabelas(fx->db());
        Transaction tx(fx->db()); // persons registered by the checks go with it
        // Checks the sale against the tables just read, using the fixture's dates.
        const Validacao v = validaSaida(a.saidas.at(0), t, datasEstabelecimento(), buscaBanco(fx->db(), t));
        QCOMPARE(v.erros, erros);
    }

    // What the import gate holds for every import, on a sale: a member written twice refuses it
    // (which value counts cannot be told), control characters become blanks, a name longer than its
    // column and a batch beyond 20 characters are refused.
    void gate_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QByteArray>("repetido"); // the value's text in the file, with a member after it
        QTest::addColumn<QString>("erro");        // empty: the sale passes
        // The serialized "@" is replaced by repetido, which writes the member twice in the file.
        QTest::newRow("fornecida 1 e depois 25") << "itens/0/quantidade/fornecida" << QJsonValue("@")
                                                 << QByteArray("1, \"fornecida\": 25") << MsgChaveRepetida("fornecida");
        QTest::newRow("id repetido") << "id" << QJsonValue("@") << QByteArray("\"7\", \"id\": \"8\"")
                                     << MsgChaveRepetida("id");
        // The control character becomes a blank and the sale passes.
        QTest::newRow("controle no nome")
            << "prescritor/nome" << QJsonValue(QString("Dr.") + QChar(1) + "Ana") << QByteArray() << "";
        // Name limits differ by role: 200 characters for the prescriber and 100 for the patient.
        QTest::newRow("nome longo") << "prescritor/nome" << QJsonValue(QString(201, 'a')) << QByteArray()
                                    << "O nome do Prescritor tem mais de 200 caracteres.";
        QTest::newRow("paciente longo") << "paciente/nome" << QJsonValue(QString(101, 'a')) << QByteArray()
                                        << "O nome do paciente tem mais de 100 caracteres.";
        QTest::newRow("lote longo") << "itens/0/numeroLote" << QJsonValue(QString(21, 'L')) << QByteArray()
                                    << "-Item id 1, " + importgate::MsgLoteLongo.arg(QString(20, 'L') + "...");
        // A batch is never blanked into another: "L1\u0000" is not L1.
        QTest::newRow("lote com NUL no fim") << "itens/0/numeroLote" << QJsonValue(QString("L1") + QChar(0))
                                             << QByteArray() << "-Item id 1, " + importgate::MsgLoteControle.arg("L1?");
        // A leading control character is also refused and shown as '?'.
        QTest::newRow("lote com controle no início")
            << "itens/0/numeroLote" << QJsonValue(QChar(1) + QString("L1")) << QByteArray()
            << "-Item id 1, " + importgate::MsgLoteControle.arg("?L1");
    }
    void gate()
    {
        QFETCH(QString, caminho);
        QFETCH(QJsonValue, valor);
        QFETCH(QByteArray, repetido);
        QFETCH(QString, erro);
        // The value is set in the tree and serialized, and only then is the text edited, since a
        // QJsonObject holds each key once.
        QByteArray json = arquivo({poe(saida(7), caminho.split(u'/'), valor)});
        if (!repetido.isEmpty())
            json.replace("\"@\"", repetido);
        const ArquivoJson a = leJson(json, "x.json", Estabelecimento.NumCpfCnpj);
        const Tabelas t = leTabelas(fx->db());
        Transaction tx(fx->db());
        const Validacao v = validaSaida(a.saidas.at(0), t, datasEstabelecimento(), buscaBanco(fx->db(), t));
        if (erro.isEmpty()) {
            QCOMPARE(v.erros, QStringList());
            // A passing sale must have registered exactly one prescriber row, under the cleaned,
            // upper-cased name.
            QCOMPARE(fx->db().scalar("SELECT COUNT(*) FROM PESSOA WHERE NOM_PESSOA = 'DR. ANA'").toInt(), 1);
        } else {
            // Matched by membership, so other lines may appear beside the expected one.
            QVERIFY2(v.erros.contains(erro), qPrintable(v.erros.join('\n')));
        }
    }

    // The log names a sale by its id as written: "1.5" is not sale 15, nor "-1" sale 1.
    void idNoLog_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("linha");
        QTest::newRow("7") << QJsonValue("7") << "SUCESSO - movimentação ID = 7";
        QTest::newRow("1.5") << QJsonValue(1.5) << "Erro(s) movimentação ID = 1.5";
        QTest::newRow("-1") << QJsonValue("-1") << "Erro(s) movimentação ID = -1";
    }
    void idNoLog()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, linha);
        QJsonObject s = saida(7);
        s["id"] = id;
        // Snapshot of the books, so a run that reports errors can be shown to have left them
        // unchanged.
        const QStringList antes = booksDump(fx->db());
        const Resultado r = importaArquivo(arquivo({s}));
        // Each sale's entry follows a dashed separator line, and every line ends with CRLF.
        QVERIFY2(r.log.contains("------------------------------------\r\n" + linha + "\r\n"), qPrintable(r.log));
        if (r.erros > 0)
            QCOMPARE(booksDump(fx->db()), antes);
    }

    // A sale's id has one reading, the already-imported check's and the stored one's: leading zeros
    // name the same sale, and a number beyond a double's 53 bits is not taken for its neighbour.
    void idUmaLeitura_data()
    {
        QTest::addColumn<QByteArray>("primeiro"); // the id's text in the first file
        QTest::addColumn<QByteArray>("segundo");  // in the second
        QTest::addColumn<bool>("jaImportada");
        // Leading zeros name the same sale, so the second import skips it.
        QTest::newRow("1, depois 0000000000000000001")
            << QByteArray("\"1\"") << QByteArray("\"0000000000000000001\"") << true;
        // Neighbouring integers above 2^53, which a double would merge, stay two sales.
        QTest::newRow("…992, depois …993 numéricos")
            << QByteArray("9007199254740992") << QByteArray("9007199254740993") << false;
        // The same digits, given first as a number and then as text, are one sale.
        QTest::newRow("…993 numérico, depois como texto")
            << QByteArray("9007199254740993") << QByteArray("\"9007199254740993\"") << true;
    }
    void idUmaLeitura()
    {
        QFETCH(QByteArray, primeiro);
        QFETCH(QByteArray, segundo);
        QFETCH(bool, jaImportada);
        QJsonObject s = saida(7);
        // Batch L2 holds 50 units, so both imports can sell without running short.
        s["itens"] = QJsonArray{item(1, "L2", 2)};
        const QByteArray json = arquivo({s});
        // Makes sure the serialized form matches the text the replacements below look for.
        QVERIFY(json.contains("\"id\": \"7\""));
        QCOMPARE(importaArquivo(QByteArray(json).replace("\"id\": \"7\"", "\"id\": " + primeiro)).importadas, 1);
        const Resultado r = importaArquivo(QByteArray(json).replace("\"id\": \"7\"", "\"id\": " + segundo));
        QCOMPARE(r.jaImportadas, jaImportada ? 1 : 0);
        // A skipped sale is told, as it would be beside others.
        QCOMPARE(r.log.contains("Quantidade já importados: 1 registros(s)"), jaImportada);
        // One note when the second run skipped the sale, two when it imported it.
        QCOMPARE(conta("NOTA_FISCAL"), jaImportada ? 1 : 2);
        // The stored ID_ORIGEM values, sorted, must be the ids as written with the quotes removed;
        // a skipped run adds none.
        QCOMPARE(fx->db()
                     .scalar("SELECT group_concat(ID_ORIGEM) FROM (SELECT ID_ORIGEM FROM IMP_JSON_NF ORDER BY 1)")
                     .toString(),
                 QString::fromLatin1(jaImportada ? primeiro : primeiro + ',' + segundo).remove('"'));
    }

    // A member written twice outside the sales refuses the file.
    void headerRepetidoRecusaOArquivo()
    {
        QByteArray json = arquivo({saida(1)});
        // Writes a second cnpj before the real one; the refusal names the key instead of a
        // position.
        json.replace("\"cnpj\":", "\"cnpj\": \"00.000.000/0000-00\", \"cnpj\":");
        try {
            leJson(json, "x.json", Estabelecimento.NumCpfCnpj);
            QFAIL("read");
        } catch (const Error &e) {
            QCOMPARE(e.message(), MsgProblemasLeitura + MsgChaveRepetida("cnpj"));
        }
    }

    // A sale inside a period sent and awaiting ANVISA's validation goes in, with one line in the log.
    void periodoAguardandoValidacao()
    {
        // A received, not accepted week that contains the base sale's date.
        fx->transmissao(QDate(2026, 3, 1), QDate(2026, 3, 7), "M",
                        {{"SIT_ACEITO", "N"}, {"DAT_RECEBIMENTO", QDate(2026, 3, 8)}, {"DES_ERROS", ""}});
        const Resultado r = importaArquivo(arquivo({saida(1)}));
        QCOMPARE(r.importadas, 1);
        QVERIFY2(
            r.log.contains("SUCESSO - movimentação ID = 1\r\nAVISO. Caso ocorra o aceite da Anvisa da última "
                           "transmissão, este lançamento não será enviado e nem contabilizado na ANVISA. MOTIVO: A "
                           "data deste lançamento, 05/03/2026, está dentro do período, 01/03/2026 a 07/03/2026,que "
                           "já foi transmitido e está aguardando a validação da ANVISA.\r\n"),
            qPrintable(r.log));
        // The warning line does not turn the log's result into an error.
        QCOMPARE(julgaLog(r.log), Situacao::Ok);
    }

    void specialSales_data()
    {
        QTest::addColumn<QJsonObject>("patch"); // keys of the sale replaced
        QTest::addColumn<QStringList>("erros");
        // Veterinary use with type 5 and no buyer: the CRM prescriber is refused and the buyer is
        // still required.
        QTest::newRow("veterinary without buyer, CRM")
            << QJsonObject{{"tipoUso", 2}, {"tipoReceituario", 5}, {"comprador", QJsonValue()}}
            << QStringList{"Prescritor NÃO pertence ao CRMV.", "Nome do comprador deve ser informado!"};
        // Type 5 allows at most 90 days between prescription and sale; 91 days is refused, and a
        // date past the clock adds the future-date refusal.
        QTest::newRow("type 5, 91 days") << QJsonObject{{"tipoReceituario", 5},
                                                        {"dataPrescricao", "2026-03-01"},
                                                        {"dataVenda", "2026-05-31"}}
                                         << QStringList{"A data da venda ( 31/05/2026 ) de antimicrobianos não pode "
                                                        "ser maior que 90 dias da data da prescrição.",
                                                        "A data da VENDA deve ser MENOR ou IGUAL a 15/03/2026"};
        // Exactly 90 days, ending on the clock's day, passes.
        QTest::newRow("type 5, 90 days") << QJsonObject{{"tipoReceituario", 5},
                                                        {"dataPrescricao", "2025-12-15"},
                                                        {"dataVenda", "2026-03-15"}}
                                         << QStringList{};
        // 121 counted in months is accepted, where 121 years was refused.
        QTest::newRow("121 months")
            << QJsonObject{{"paciente", QJsonObject{{"nome", "Bia"}, {"idade", "121"}, {"anoMes", "M"}, {"sexo", "F"}}}}
            << QStringList{};
        QTest::newRow("on the accepted transmission's end")
            << QJsonObject{{"dataPrescricao", "2026-02-28"}, {"dataVenda", "2026-02-28"}}
            << QStringList{"A data da venda ( 28/02/2026 ) deve ser maior que a data da última transmissão aceita pela "
                           "Anvisa, 28/02/2026"};
    }
    void specialSales()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(QStringList, erros);
        QJsonObject s = saida(8);
        // The patch replaces whole top-level keys, so a null buyer stays in the object as null.
        for (auto it = patch.begin(); it != patch.end(); ++it)
            s[it.key()] = it.value();
        const ArquivoJson a = leJson(arquivo({s}), "x.json", Estabelecimento.NumCpfCnpj);
        const Tabelas t = leTabelas(fx->db());
        Transaction tx(fx->db());
        const Validacao v = validaSaida(a.saidas.at(0), t, datasEstabelecimento(), buscaBanco(fx->db(), t));
        QCOMPARE(v.erros, erros);
        // temPaciente must be false exactly when the patch sets tipoUso to the number 2.
        QCOMPARE(v.venda.temPaciente, s.value("tipoUso").toInt() != 2);
    }

    // A month's file imported, its log read, the other system's data fixed and the file imported
    // again: nothing doubles, the ledger equals a rebuild.
    void importAndReimport()
    {
        // Sale 2 is broken by a blank date and sells 1 of L2, sale 3 sells 9 of L2, and sale 1
        // sells 2 of L1.
        QJsonObject quebrada = saida(2);
        quebrada["dataVenda"] = "";
        quebrada["itens"] = QJsonArray{item(1, "L2", 1)};
        QJsonObject segunda = saida(3);
        segunda["itens"] = QJsonArray{item(1, "L2", 5), item(2, "L2", 4)}; // item ids per sale
        // First run: sales 1 and 3 are imported and sale 2 is refused, giving three items and one
        // prescriber and one buyer registered.
        const Resultado r1 = importaArquivo(arquivo({saida(1), quebrada, segunda}));
        QCOMPARE(r1.importadas, 2);
        QCOMPARE(r1.erros, 1);
        QCOMPARE(r1.jaImportadas, 0);
        QCOMPARE(conta("NOTA_FISCAL"), 2);
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 3);
        QCOMPARE(conta("IMP_JSON_NF_ITEM WHERE SEQ_IMP_JSON_NF IS NOT NULL"), 3);
        QCOMPARE(conta("PESSOA WHERE COD_CATEGORIA_PESSOA IN ('MED', 'CLI')"), 2);
        QCOMPARE(fx->db().scalar("SELECT NOM_PESSOA FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'").toString(),
                 QStringLiteral("JOÃO D'ÁVILA"));
        // The header separates its lines with bare CR while the entries end in CRLF, so both sides
        // are compared as lists split at CR.
        const QString cabecalho =
            "Arquivo log gerado......: " + r1.arquivoLog
            + "\rQuantidade erros........: 1 registro(s)"
              "\rQuantidade sucessos.....: 2 registros(s)\rQuantidade já importados: 0 registros(s)"
              "\r-------------------------";
        QCOMPARE(r1.log.split(u'\r'),
                 (cabecalho
                  + "------------------------------------\r\nSUCESSO - movimentação ID = 1\r\n"
                    "------------------------------------\r\nErro(s) movimentação ID = 2\r\n"
                    "------------------------------------\r\nData da venda ( em branco ) inválida.\r\n"
                    "------------------------------------\r\nSUCESSO - movimentação ID = 3\r\n")
                     .split(u'\r'));
        // The log file's name starts with the imported file's name followed by the clock's
        // timestamp.
        QVERIFY(r1.arquivoLog.startsWith(fx->pasta().path() + "/vendas.json_2026-03-15-10-00-00"));
        QFile log(r1.arquivoLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()), r1.log);
        QCOMPARE(julgaLog(r1.log), Situacao::Erro);
        // The ledger the import booked must equal a full rebuild.
        const QStringList livro = ledgerLines(fx->db());
        RecalculaEstoque(0);
        QCOMPARE(ledgerLines(fx->db()), livro);

        // Mends sale 2 and moves the clock an hour; the second run skips 1 and 3 and imports only
        // 2.
        quebrada["dataVenda"] = "2026-03-05";
        Clock::set(QDateTime(QDate(2026, 3, 15), QTime(11, 0)));
        const Resultado r2 = importaArquivo(arquivo({saida(1), quebrada, segunda}));
        QCOMPARE(r2.jaImportadas, 2);
        QCOMPARE(r2.importadas, 1);
        QCOMPARE(conta("NOTA_FISCAL"), 3);
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 4);
        QCOMPARE(conta("IMP_JSON"), 1);
        QCOMPARE(julgaLog(r2.log), Situacao::Ok);

        // A run with nothing new writes no log file and returns the short success text.
        const Resultado r3 = importaArquivo(arquivo({saida(1), quebrada, segunda}));
        QCOMPARE(r3.jaImportadas, 3);
        QCOMPARE(r3.log, MsgSucesso + "\rQuantidade já importados: 3 registros(s)");
        QCOMPARE(julgaLog(r3.log), Situacao::Ok);
        QVERIFY(r3.arquivoLog.isEmpty());
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 4);
        // The history is found by the day of the clock and not by the next day.
        QCOMPARE(historico(fx->db(), QDate(2026, 3, 15), QDate(2026, 3, 15)).size(), 1);
        QCOMPARE(historico(fx->db(), QDate(2026, 3, 16), QDate(2026, 3, 16)).size(), 0);
        // Deleting the history removes its sale and item rows but keeps the notes.
        excluiHistorico(fx->db(), r3.seqImpJson);
        QCOMPARE(conta("IMP_JSON_NF") + conta("IMP_JSON_NF_ITEM"), 0);
        QCOMPARE(conta("NOTA_FISCAL"), 3);
    }

    // The window as a pharmacist goes through it: the file chosen, the import confirmed, the history
    // filtered by dates typed with its result and log, the broken sale mended in the file and the
    // file imported again without doubling the first sale.
    void window()
    {
        ScriptedDialogs dialogs;
        QJsonObject quebrada = saida(2);
        quebrada["dataVenda"] = "";
        quebrada["itens"] = QJsonArray{item(1, "L2", 1)};
        const QString caminho = escreve(arquivo({saida(1), quebrada}));
        // Import stays disabled until a file has been chosen.
        TfImportarJsonSaida *w = TfImportarJsonSaida::Abre(nullptr);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(!w->btnImportar->isEnabled());

        // ScriptedDialogs answers the file dialog and then the confirmation; after each run the
        // import button is disabled again and the validity label hidden.
        auto importa = [&] {
            dialogs.answerFile(caminho);
            QTest::mouseClick(w->btnSelecionar, Qt::LeftButton);
            QVERIFY(w->lblValido->isVisible());
            QCOMPARE(w->lblCnpj->text(), QStringLiteral("11.222.333/0001-81"));
            QCOMPARE(w->lblDataHora->text(), QStringLiteral("10/03/2026 00:00:00"));
            QCOMPARE(w->lblMovimentacoes->text(), QStringLiteral("2"));
            dialogs.answerConfirm(true);
            QTest::mouseClick(w->btnImportar, Qt::LeftButton);
            QCOMPARE(dialogs.lastText(), MsgFimProcessamento);
            QVERIFY(!w->btnImportar->isEnabled());
            QVERIFY(w->lblValido->isHidden());
        };
        // The result column when the history grid shows exactly one row, otherwise empty.
        auto resultado = [&] {
            return w->grdHistorico->rowCount() == 1 ? w->grdHistorico->item(0, 1)->text() : QString();
        };
        importa();
        QCOMPARE(conta("NOTA_FISCAL"), 1);
        QCOMPARE(resultado(), QStringLiteral("Erro"));
        // The log view shows line feeds where the stored log has CRLF.
        QVERIFY(w->memLog->toPlainText().contains("Erro(s) movimentação ID = 2\n------------------------------------\n"
                                                  "Data da venda ( em branco ) inválida."));

        // Select all, then type, so each entry replaces what the field held.
        auto digita = [](QLineEdit *e, const QString &texto) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, texto);
        };
        // A range after the import day finds no history and leaves the log view empty.
        digita(w->edtInicio, "16032026");
        digita(w->edtFim, "31032026");
        QTest::keyClick(w->edtFim, Qt::Key_Return);
        QCOMPARE(w->grdHistorico->rowCount(), 0);
        QVERIFY(w->memLog->toPlainText().isEmpty());
        // An incomplete start date is refused with a dialog.
        digita(w->edtInicio, "3102");
        QTest::keyClick(w->edtFim, Qt::Key_Return);
        QCOMPARE(dialogs.lastText(), QStringLiteral("Data início inválida."));
        digita(w->edtInicio, "15032026");
        QTest::keyClick(w->edtFim, Qt::Key_Return);
        QCOMPARE(resultado(), QStringLiteral("Erro"));

        // Sale 2 is mended and the file rewritten under the same path.
        quebrada["dataVenda"] = "2026-03-05";
        escreve(arquivo({saida(1), quebrada}));
        importa();
        QCOMPARE(conta("NOTA_FISCAL"), 2);
        QCOMPARE(conta("NOTA_FISCAL_ITEM"), 2);
        QCOMPARE(resultado(), QStringLiteral("Ok"));
        QCOMPARE(w->grdHistorico->item(0, 1)->foreground().color(), QColor(Qt::darkGreen));
        QVERIFY(w->memLog->toPlainText().contains("Quantidade já importados: 1 registros(s)"));

        // Third run: nothing is new, so the log is the short success text, painted dark green.
        importa();
        QCOMPARE(conta("NOTA_FISCAL"), 2);
        QCOMPARE(resultado(), QStringLiteral("Ok"));
        QCOMPARE(w->memLog->toPlainText(), MsgSucesso + "\nQuantidade já importados: 2 registros(s)");
        QCOMPARE(w->memLog->palette().color(QPalette::Text), QColor(Qt::darkGreen));
    }

    void emptyFile()
    {
        // A file with no sales logs plain success.
        const Resultado r = importaArquivo(arquivo({}));
        QCOMPARE(r.log, MsgSucesso);
        QCOMPARE(julgaLog(r.log), Situacao::Ok);
    }

    // A sale that raises writes nothing and is logged; the others are imported.
    void saleRaisingWritesNothing()
    {
        QJsonObject s = saida(2);
        // An id too long to read makes sale 2 raise; it is logged by its position in the file as a
        // structure error.
        s["id"] = "123456789012345678901234567890";
        const Resultado r = importaArquivo(arquivo({saida(1), s, saida(3)}));
        QCOMPARE(r.importadas, 1); // sale 3 takes the same batch: 2 + 2 of 3
        QCOMPARE(r.erros, 2);
        QVERIFY(r.log.contains("Erro estrutura json do registro nº 2\r\nId da movimentação ( "
                               "123456789012345678901234567890 ) inválido.\r\n"));
        // Sale 3 needs 2 of L1 after sale 1 left 1.
        QVERIFY(r.log.contains("-Item id 1, medicamento 1.0023.0081.002-0/lote L1 estoque insuficiente. (1)"));
        QCOMPARE(conta("NOTA_FISCAL"), 1);
        QCOMPARE(conta("PESSOA WHERE COD_CATEGORIA_PESSOA IN ('MED', 'CLI')"), 2);
    }

    // A failure of the database in the middle of the run leaves nothing behind.
    void databaseFailureWritesNothing()
    {
        // The trigger fails only the history insert for item 9, which belongs to the second sale
        // and runs after sale 1 was written.
        fx->db().exec("CREATE TRIGGER falha BEFORE INSERT ON IMP_JSON_NF_ITEM WHEN NEW.ID_ORIGEM = 9 "
                      "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
        QJsonObject s = saida(2);
        s["itens"] = QJsonArray{item(9, "L2", 1)};
        const QStringList antes = booksDump(fx->db());
        try {
            importaArquivo(arquivo({saida(1), s}));
            QFAIL("the run should have failed");
        } catch (const Error &e) {
            // The run fails as a whole: books, history, persons and log files must be as they were
            // before.
            QVERIFY(e.message().startsWith(MsgNadaImportado));
        }
        QCOMPARE(booksDump(fx->db()), antes);
        QCOMPARE(conta("IMP_JSON") + conta("IMP_JSON_NF") + conta("PESSOA WHERE COD_CATEGORIA_PESSOA = 'MED'"), 0);
        QDir pasta(fx->pasta().path());
        QCOMPARE(pasta.entryList({"*.log"}).size(), 0);
    }

    void judge_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("situacao");
        // Situacao is read from the log text: empty is new, the success text is ok, and an error
        // count above zero in the header is an error.
        QTest::newRow("empty") << QString() << int(Situacao::Novo);
        QTest::newRow("success") << MsgSucesso << int(Situacao::Ok);
        QTest::newRow("errors") << "Arquivo log gerado......: x\rQuantidade erros........: 2 registro(s)\r"
                                << int(Situacao::Erro);
        QTest::newRow("none") << "Arquivo log gerado......: x\rQuantidade erros........: 0 registro(s)\r"
                              << int(Situacao::Ok);
    }
    void judge()
    {
        QFETCH(QString, log);
        QFETCH(int, situacao);
        QCOMPARE(int(julgaLog(log)), situacao);
    }

    // Seeded mutations of a fixture file: never a crash or a hang, every refusal a Portuguese message,
    // and a run either imports or refuses whole. The same mutations on every machine, however fast;
    // QUIVAREL_FUZZ_SEGUNDOS goes on with more for that many seconds.
    void fuzz()
    {
        const QByteArray base = arquivo({saida(1), saida(2)});
        // An unset variable reads as 0, so only the fixed number of mutations runs.
        const int segundos = qEnvironmentVariableIntValue("QUIVAREL_FUZZ_SEGUNDOS");
        const int mutacoes = 1000;
        // A constant seed gives the same mutations on every machine.
        QRandomGenerator gerador(37);
        const Tabelas t = leTabelas(fx->db());
        QElapsedTimer relogio;
        relogio.start();
        int rodadas = 0;
        // Fragments mutacao splices in: structural tokens, extreme numbers and texts, deep
        // nesting, a repeated member and a nested object.
        const QList<QByteArray> trechos = {"{",
                                           "}",
                                           "[",
                                           "]",
                                           ",",
                                           ":",
                                           "\"",
                                           "null",
                                           "-1e400",
                                           "99999999999999999999",
                                           "\"\\u0000\"",
                                           QByteArray(5000, 'a'),
                                           QByteArray(600, '['),
                                           "\"id\": 1, \"id\": 2",
                                           "true",
                                           "{\"a\":{\"b\":{\"c\":[]}}}"};
        // At least 1000 rounds, then more while the time budget lasts.
        while (rodadas < mutacoes || relogio.elapsed() < segundos * 1000LL) {
            const QByteArray m = mutacao(base, trechos, gerador);
            ++rodadas;
            ArquivoJson a;
            try {
                a = leJson(m, "f.json", Estabelecimento.NumCpfCnpj);
            } catch (const Error &e) {
                // A read may fail only with the CNPJ message or a reading problem.
                QVERIFY(e.message() == MsgOutroCnpj || e.message().startsWith(MsgProblemasLeitura));
                continue;
            }
            // In every 20th round that reads, a full import runs; its counts must add up to the
            // sales read, or it must fail as a whole.
            if (rodadas % 20 == 0) {
                const QString caminho = escreve(m, "f.json");
                try {
                    const Resultado r = importa(fx->db(), caminho, a, datasEstabelecimento());
                    QCOMPARE(r.erros + r.importadas + r.jaImportadas, int(a.saidas.size()));
                } catch (const Error &e) {
                    QVERIFY(e.message().startsWith(MsgNadaImportado));
                }
                continue;
            }
            // Other rounds validate every sale in one Transaction per round.
            Transaction tx(fx->db());
            const Busca busca = buscaBanco(fx->db(), t);
            for (const SaidaJson &s : a.saidas) {
                try {
                    validaSaida(s, t, datasEstabelecimento(), busca);
                } catch (const DbError &) {
                    throw;
                } catch (const Error &e) {
                    QVERIFY(!e.message().isEmpty());
                }
            }
        }
        // After all rounds, the booked ledger must still equal a rebuild.
        const QStringList livro = ledgerLines(fx->db());
        RecalculaEstoque(0);
        QCOMPARE(ledgerLines(fx->db()), livro);
    }
};

QTEST_MAIN(TestImportacaoJson)
#include "tst_importacao_json.moc"
