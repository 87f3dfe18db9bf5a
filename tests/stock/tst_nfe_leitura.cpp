/*
 * Tests the NF-e reader by feeding it sample and hand-edited invoice XML through le, then checking
 * four things: the parsed Nota, the rows montaLinhas builds from it through the helper linhas,
 * what classifica decides from the emitter and recipient documents, and the exact LeituraInvalida
 * message for each refused input. Each data-driven case pairs a _data method, which adds named
 * columns and rows, with a body that fetches them. Every bad input must make le throw, and QFAIL
 * marks the case where it returned instead. The fuzz run mutates the samples with a fixed seed, so
 * a failing input comes back on the next run.
 */
#include "NfeAmostras.h"
#include "frame/Funcoes.h"
#include "platform/text/EntradaXml.h"
#include "stock/ImportacaoNfe.h"
#include "stock/LeituraNfe.h"
#include "testsupport/Mutacao.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace nfe;

// Reading and classifying NF-e invoices: the samples of layouts 3.10 and 4.00, the rows a reading
// shows, the table of bad files (one message each) and a seeded fuzz of the reader.
class TestNfeLeitura : public QObject
{
    Q_OBJECT

    static Leitura linhas(const Nota &n, const QHash<QString, Medicamento> &cadastro, bool distribuidor = false,
                          const std::function<bool(const Linha &)> &importado = {})
    {
        // Adapts a plain hash of bar code to Medicamento into the lookup callback montaLinhas
        // expects; a bar code missing from the hash gets QHash::value's default-constructed
        // Medicamento, which is how the tests express "not registered". Note that montaLinhas
        // takes importado before distribuidor, the reverse of this helper's parameters.
        return montaLinhas(
            n, [&](const QString &c) { return cadastro.value(c); }, importado, distribuidor);
    }

private slots:
    void amostraDoisLotes()
    {
        // The second argument is the file name that le puts into its error messages; here it is
        // the sample's own tag.
        const Nota n = le(amostraNfe(Nfe2Lotes), Nfe2Lotes);
        QCOMPARE(n.chave, QStringLiteral("NFe43180906929383000163550010000000261000010301"));
        QCOMPARE(n.numero, QStringLiteral("26"));
        QCOMPARE(n.emissao, QDate(2018, 9, 25));
        QCOMPARE(n.saida, QDate(2018, 9, 25));
        QCOMPARE(n.emitente.documento, QStringLiteral("06929383000163"));
        QCOMPARE(n.emitente.endereco.municipio, QStringLiteral("4319901"));
        QCOMPARE(n.destinatario.documento, QStringLiteral("58716523000119"));
        QCOMPARE(n.itens.size(), 1);
        const Item &it = n.itens.first();
        QCOMPARE(it.codBarra, QString()); // "SEM GTIN"
        QCOMPARE(it.registroMs, QStringLiteral("1005800210011"));
        QCOMPARE(it.lotes.size(), 2);
        QCOMPARE(it.lotes[1].numero, QStringLiteral("AB1299"));

        // Without a bar code the rows are never importable.
        const Leitura l = linhas(n, {});
        // With an empty registry, each of the two batches becomes its own row, both count as
        // unregistered, and SitNao is shown as "s/ cadastro".
        QCOMPARE(l.linhas.size(), 2);
        QCOMPARE(l.naoCadastrados, 2);
        QCOMPARE(l.linhas[0].situacao, SitNao);
        QCOMPARE(situacaoTexto(l.linhas[0]), QStringLiteral("s/ cadastro"));
    }

    void amostrasDeOutrosLayouts()
    {
        // The ANVISA register "ISENTO" is kept as literal text rather than being rejected or
        // blanked, and the next line shows an emitter document with letters kept as written.
        const Nota isento = le(amostraNfe(NfeIsento), NfeIsento);
        QCOMPARE(isento.itens.first().registroMs, QStringLiteral("ISENTO"));
        QCOMPARE(le(amostraNfe(NfeAlfanumerico), NfeAlfanumerico).emitente.documento, QStringLiteral("12ABC34501DE35"));

        const Nota v310 = le(amostraNfe(Nfe310), Nfe310);
        QCOMPARE(v310.itens.first().codBarra, QStringLiteral("97899072659522"));
        // The registry entry {7, "2"} gives the row its seqProduto of 7 from the first field, as
        // checked below.
        const Leitura l = linhas(v310, {{"97899072659522", {7, "2"}}});
        QCOMPARE(l.linhas.size(), 2);
        QCOMPARE(l.linhas[0].numLote, QStringLiteral("LT001"));
        // The first batch of the layout 3.10 sample is whole, so its row carries 200 units and can
        // be imported.
        QCOMPARE(l.linhas[0].quantidade(), 200);
        // 189.950 units are not a whole number: the row says so and is not imported.
        QCOMPARE(situacaoTexto(l.linhas[1]), importgate::MsgQuantidadeNaoInteira.arg("189.950"));
        QCOMPARE(l.linhas[1].validade, QDate(2019, 1, 1));
        // The second row is still registered (SitSim) yet not importable: the situation comes from
        // the registry, while importability also depends on the quantity, and situacaoTexto shows
        // the quantity message in place of the registration text.
        QCOMPARE(l.linhas[1].situacao, SitSim);
        QCOMPARE(l.linhas[1].seqProduto, 7);
        QVERIFY(!l.linhas[1].importavel());
        QVERIFY(l.linhas[0].importavel());
    }

    void linhasDaLeitura()
    {
        // Replacing "SEM GTIN" with bar code 7891 lets these rows match the registry entry used
        // below.
        const QByteArray base = editaNfe(amostraNfe(Nfe2Lotes), {{"<cEAN>SEM GTIN", "<cEAN>7891"}});
        // The same batch twice in one item: one row, quantities added.
        Nota n = le(editaNfe(base, {{"AB1299", "AB1234"}, {"2026-03-31", "2026-01-31"}}), "x.xml");
        // After the edit both batches share number AB1234 and one expiry, so they merge and their
        // qLote values add up to 10.
        Leitura l = linhas(n, {{"7891", {3, "2"}}});
        QCOMPARE(l.linhas.size(), 1);
        QCOMPARE(l.linhas[0].quantidade(), 10);

        // A batch without dVal is not read.
        n = le(editaNfe(base, {{"<dVal>2026-03-31</dVal>", ""}}), "x.xml");
        // The batch whose dVal was removed is dropped, and only the other batch yields a row.
        QCOMPARE(linhas(n, {{"7891", {3, "2"}}}).linhas.size(), 1);

        // A distributor never sees antimicrobials; the earlier import marks its rows "Mig".
        n = le(base, "x.xml");
        // With distribuidor true, a registry entry whose second field is "1" yields no rows at
        // all.
        QCOMPARE(linhas(n, {{"7891", {3, "1"}}}, true).linhas.size(), 0);
        // The importado callback reports AB1234 as already imported, so that row counts in
        // jaImportados, gets SitMig and shows "Importado", while the other batch stays SitSim.
        l = linhas(n, {{"7891", {3, "2"}}}, false, [](const Linha &r) { return r.numLote == "AB1234"; });
        QCOMPARE(l.jaImportados, 1);
        QCOMPARE(l.linhas[0].situacao, SitMig);
        QCOMPARE(situacaoTexto(l.linhas[0]), QStringLiteral("Importado"));
        QCOMPARE(l.linhas[1].situacao, SitSim);
    }

    // What a row of one batch shows for its qLote, and whether it can be imported.
    void quantidades_data()
    {
        QTest::addColumn<QByteArray>("qLote");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("quantidade");
        // A whole quantity written with zero decimals parses as 6; a registered, importable row
        // shows "Não Importado" until it is imported.
        QTest::newRow("inteira com decimais zero") << QByteArray("6.000") << "Não Importado" << 6;
        // A zero quantity gets its own message rather than the not-whole one.
        QTest::newRow("zero") << QByteArray("0.000") << MsgLoteSemQuantidade << 0;
        // Anything other than a non-negative whole number (a fraction, a comma decimal, a negative
        // or an exponent form) gets MsgQuantidadeNaoInteira, echoing the raw text as written.
        QTest::newRow("fracao") << QByteArray("0.4") << importgate::MsgQuantidadeNaoInteira.arg("0.4") << 0;
        QTest::newRow("virgula") << QByteArray("6,5") << importgate::MsgQuantidadeNaoInteira.arg("6,5") << 0;
        QTest::newRow("negativa") << QByteArray("-5") << importgate::MsgQuantidadeNaoInteira.arg("-5") << 0;
        QTest::newRow("expoente") << QByteArray("1e400") << importgate::MsgQuantidadeNaoInteira.arg("1e400") << 0;
        // One million is outside the accepted range; the message formats it with dot thousands
        // separators.
        QTest::newRow("acima do maximo") << QByteArray("1000000")
                                         << importgate::MsgQuantidadeFaixa.arg("1.000.000", "0") << 0;
    }
    void quantidades()
    {
        QFETCH(QByteArray, qLote);
        QFETCH(QString, situacao);
        QFETCH(int, quantidade);
        // montaNfe builds a one-item invoice with product code "1", bar code 7891, description "A"
        // and a single batch L1 carrying the row's qLote.
        const Nota n =
            le(montaNfe("06929383000163", "58716523000119", "2018-09-25", {DetNfe{"1", "7891", "A", {{"L1", qLote}}}}),
               "x.xml");
        const Linha l = linhas(n, {{"7891", {3, "2"}}}).linhas.value(0);
        QCOMPARE(situacaoTexto(l), situacao);
        // A row is importable exactly when the table expects a positive quantity; the table's 0
        // only marks refused rows, so the quantity is compared just for accepted ones.
        QCOMPARE(l.importavel(), quantidade > 0);
        if (quantidade > 0)
            QCOMPARE(l.quantidade(), quantidade);
    }

    // What each row of an invoice says in "Situação", and the count of unregistered bar codes the
    // reading tells (bar codes 7891 and 7892 registered).
    void situacoes_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("situacoes");
        QTest::addColumn<int>("naoCadastrados");
        // Fixing the emitter, recipient and issue date lets each row differ only in its items;
        // batches are {number, quantity[, expiry]}, and a two-field batch reads as valid, as the
        // next row shows.
        const auto nota = [](const QList<DetNfe> &itens) {
            return montaNfe("06929383000163", "58716523000119", "2018-09-25", itens);
        };
        // An expiry that is not a date: each batch its own row, saying so.
        QTest::newRow("validades que nao sao datas")
            << nota({DetNfe{"1", "7891", "A", {{"L1", "2", "2028-02-30"}, {"L1", "3", "2028-13-01"}}}})
            << QStringList{MsgValidadeInvalida.arg("2028-02-30"), MsgValidadeInvalida.arg("2028-13-01")} << 0;
        // The same batch number L1 with one valid and one invalid expiry gives two rows, because
        // the invalid expiry is not merged into the good one.
        QTest::newRow("validade que nao e data ao lado de uma boa")
            << nota({DetNfe{"1", "7891", "A", {{"L1", "2"}, {"L1", "3", "31/01/2026"}}}})
            << QStringList{"Não Importado", MsgValidadeInvalida.arg("31/01/2026")} << 0;
        // A line without GTIN under a code of two bar codes: which medicine it is cannot be told.
        QTest::newRow("sem GTIN sob um codigo de dois codigos de barras")
            << nota({DetNfe{"11", "7891", "A", {{"L1", "2"}}}, DetNfe{"11", "7892", "B", {{"L1", "3"}}},
                     DetNfe{"11", "SEM GTIN", "BONIFICACAO", {{"L1", "1"}}}})
            << QStringList{"Não Importado", "Não Importado", MsgBarraAmbigua} << 0;
        // Alone under its product code, a "SEM GTIN" line has no bar code to look up, so it shows
        // "s/ cadastro" and raises naoCadastrados to 1, whereas the ambiguous case above leaves
        // the count at 0.
        QTest::newRow("sem GTIN sozinho")
            << nota({DetNfe{"12", "SEM GTIN", "A", {{"L1", "1"}}}}) << QStringList{"s/ cadastro"} << 1;
    }
    void situacoes()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, situacoes);
        // Two registered bar codes, with seqProduto 3 and 4, so that product code 11 maps to two
        // different medicines.
        const Leitura l = linhas(le(xml, "x.xml"), {{"7891", {3, "2"}}, {"7892", {4, "2"}}});
        QStringList lidas;
        for (const Linha &r : l.linhas)
            lidas << situacaoTexto(r);
        QCOMPARE(lidas, situacoes);
        // QTEST compares against the column named "naoCadastrados" of the current row.
        QTEST(l.naoCadastrados, "naoCadastrados");
    }

    // Batches of one item and batch merge on the writer's key: the product code, the batch case-blind
    // and the expiry; the description and the bar code of the first one stay.
    void linhasNaChaveDoGravador()
    {
        // Product code 1 carries ab1 (5) and AB1 (7) with the default expiry and AB1 (1) with
        // another expiry, its bonus item carries Ab1 (2), and product code 2 carries AB1 (3).
        const Nota n = le(
            montaNfe("06929383000163", "58716523000119", "2018-09-25",
                     {DetNfe{"1", "7891", "A", {{"ab1", "5"}, {"AB1", "7"}, {"AB1", "1", "2027-01-31"}}},
                      DetNfe{"1", "7891", "A BONIFICACAO", {{"Ab1", "2"}}}, DetNfe{"2", "7891", "A", {{"AB1", "3"}}}}),
            "x.xml");
        const Leitura l = linhas(n, {{"7891", {3, "2"}}});
        QCOMPARE(l.linhas.size(), 3);
        // The case variants of AB1 under product code 1 with the default expiry merge across both
        // items: 5 + 7 + 2 = 14.
        QCOMPARE(l.linhas[0].quantidade(), 14);
        QCOMPARE(l.linhas[0].desProduto, QStringLiteral("A"));
        QCOMPARE(l.linhas[1].quantidade(), 1); // another expiry
        QCOMPARE(l.linhas[2].quantidade(), 3); // another product code
    }

    void classificacao_data()
    {
        QTest::addColumn<QString>("emitente");
        QTest::addColumn<QString>("destinatario");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<bool>("escolhe");
        QTest::addColumn<QString>("erro");
        // The own company's document is written with punctuation, while classifica receives bare
        // digits; parte normalizes each side before comparing.
        const QString own = "11.222.333/0001-81";
        // An outside emitter sending to the own company is a purchase (EPC) from a supplier, and
        // the operation is fixed.
        QTest::newRow("compra") << "11444777000161" << own << "EPC"
                                << "FOR" << false << "";
        // The emitter shares the first eight CNPJ digits with the own company but has another
        // branch suffix, so the note is a transfer in from a branch (EPT/FIL).
        QTest::newRow("entrada filial") << "11222333000262" << own << "EPT"
                                        << "FIL" << false << "";
        // The same branch pair in the other direction is a transfer out (SPT).
        QTest::newRow("saida filial") << own << "11222333000262"
                                      << "SPT"
                                      << "FIL" << false << "";
        // The own company sending to an outsider defaults to SPD, but escolheOperacao asks the
        // user to pick the operation.
        QTest::newRow("devolucao") << own << "11444777000161"
                                   << "SPD"
                                   << "FOR" << true << "";
        // A CPF recipient is handled like an outside company.
        QTest::newRow("cpf") << own << "cpf:52998224725"
                             << "SPD"
                             << "FOR" << true << "";
        // An alphanumeric CNPJ is normalized like a numeric one and classified as a supplier
        // purchase.
        QTest::newRow("alfanumerico") << "12.ABC.345/01DE-35" << own << "EPC"
                                      << "FOR" << false << "";
        // When neither side is the own company, the error names the own document in its formatted
        // form.
        QTest::newRow("outras empresas") << "11444777000161"
                                         << "06929383000163"
                                         << ""
                                         << "" << false << MsgForaDoCnpj + "11.222.333/0001-81";
        QTest::newRow("mesmo cnpj") << own << own << ""
                                    << "" << false << MsgMesmoCnpj;
        // An empty emitter document gets MsgSemDocumento prefixed with "O emitente".
        QTest::newRow("sem documento") << "" << own << ""
                                       << "" << false << "O emitente" + MsgSemDocumento;
    }
    void classificacao()
    {
        QFETCH(QString, emitente);
        QFETCH(QString, destinatario);
        // A "cpf:" prefix marks the party as a CPF and is stripped before normalizing.
        const auto parte = [](const QString &d) {
            Parte p;
            p.cpf = d.startsWith("cpf:");
            p.documento = normalizeCpfCnpj(p.cpf ? d.mid(4) : d);
            return p;
        };
        Nota n;
        n.emitente = parte(emitente);
        n.destinatario = parte(destinatario);
        const Classificacao c = classifica(n, "11222333000181");
        QTEST(c.codigo, "codigo");
        QTEST(c.categoria, "categoria");
        QTEST(c.escolheOperacao, "escolhe");
        QTEST(c.erro, "erro");
        // On success, outraParte returns the emitter for codes starting with 'E' and the recipient
        // otherwise.
        if (c.erro.isEmpty())
            QCOMPARE(outraParte(n, c).documento,
                     c.codigo.startsWith('E') ? n.emitente.documento : n.destinatario.documento);
    }

    void arquivosRuins_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("mensagem");
        const QByteArray base = amostraNfe(Nfe2Lotes);
        // Messages carry the separator "\n\r\n\r" and then only the file's base name, since le is
        // called with the path "/pasta/nota.xml".
        const QString nome = "\n\r\n\rnota.xml";
        QTest::newRow("raiz NFe") << amostraNfe(NfeRaizNua) << MsgNaoENfe + nome;
        QTest::newRow("outro namespace") << editaNfe(base, {{"portalfiscal", "outro"}}) << MsgNaoENfe + nome;
        QTest::newRow("sem ide") << editaNfe(base, {{"<ide>", "<idx>"}, {"</ide>", "</idx>"}})
                                 << MsgFormatoIncorreto + nome;
        QTest::newRow("sem dest") << editaNfe(base, {{"<dest>", "<dst>"}, {"</dest>", "</dst>"}})
                                  << MsgFormatoIncorreto + nome;
        // Renaming the Id attribute leaves the root and ide in place, so only MsgSemId applies.
        QTest::newRow("sem Id") << editaNfe(base, {{"Id=\"NFe4318", "Ix=\"NFe4318"}}) << MsgSemId + nome;
        QTest::newRow("homologacao") << amostraNfeHomologacao(Nfe2Lotes)
                                     << MsgSemValorFiscal.arg("foi emitida em ambiente de homologação (tpAmb 2), "
                                                              "SEM VALOR FISCAL")
                                            + nome;
        QTest::newRow("ambiente desconhecido")
            << editaNfe(base, {{"<tpAmb>1", "<tpAmb>9"}})
            << MsgSemValorFiscal.arg("o ambiente de emissão (tpAmb 9) não é o de produção") + nome;
        // cStat 110 is named as denied use, and the message lists the accepted values 100 and 150.
        QTest::newRow("uso denegado") << editaNfe(base, {{"<cStat>100", "<cStat>110"}})
                                      << MsgSemValorFiscal.arg("o protocolo de autorização (protNFe) tem a situação "
                                                               "110 (uso denegado), e só as situações 100 e 150 "
                                                               "autorizam o uso da NF-e")
                                             + nome;
        // Shared by the two inputs that lack the authorization protocol.
        const QString naoAutorizada = MsgSemValorFiscal.arg("o arquivo não traz o protocolo de autorização de uso "
                                                            "(protNFe); importe o XML da nota autorizada (nfeProc)")
                                      + nome;
        // Cutting at "<protNFe" and closing nfeProc keeps the document well-formed, so the refusal
        // is about the missing protocol, not about parsing.
        const QByteArray semProtocolo = base.left(base.indexOf("<protNFe")) + "</nfeProc>";
        QTest::newRow("sem protocolo") << semProtocolo << naoAutorizada;
        QTest::newRow("enviNFe") << editaNfe(semProtocolo, {{"<nfeProc ", "<enviNFe "}, {"</nfeProc>", "</enviNFe>"}})
                                 << naoAutorizada;
        // Appending kMaxBytes spaces pushes the size past the limit whatever the sample's own
        // length.
        QTest::newRow("maior que 10 MB") << base + QByteArray(kMaxBytes, ' ') << MsgArquivoGrande + nome;
        // The slice runs from "<det " through the end of "</det>" (the +6 is that tag's length);
        // the single item plus 990 copies makes 991 items.
        QTest::newRow("991 itens") << editaNfe(
            base,
            {{"</det>",
              "</det>"
                  + base.mid(base.indexOf("<det "), base.indexOf("</det>") + 6 - base.indexOf("<det ")).repeated(990)}})
                                   << MsgItensDemais + nome;
        QTest::newRow("marcas trocadas") << editaNfe(base, {{"</nNF>", "</nnf>"}})
                                         << MsgProblemasLeitura + "nota.xml, linha 11, coluna ";
        // Cutting at 400 bytes leaves unclosed elements.
        QTest::newRow("truncado") << base.left(400) << MsgProblemasLeitura + "nota.xml, linha ";
        QTest::newRow("vazio") << QByteArray() << MsgProblemasLeitura + "nota.xml, linha ";
        QTest::newRow("doctype") << editaNfe(base, {{"<nfeProc", "<!DOCTYPE nfeProc [<!ENTITY x SYSTEM "
                                                                 "\"file:///etc/passwd\">]><nfeProc"},
                                                    {"<nNF>26", "<nNF>&x;"}})
                                 << MsgProblemasLeitura + "nota.xml, linha 2, coluna ";
        // The loop runs from 0 through MaximoAtributos inclusive, giving one attribute more than
        // the limit.
        QByteArray atributos;
        for (int i = 0; i <= entradaxml::MaximoAtributos; ++i)
            atributos += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("atributos demais") << editaNfe(base, {{"<nNF>", "<nNF" + atributos + ">"}})
                                          << MsgProblemasLeitura + "nota.xml, linha 11, coluna ";
    }
    void arquivosRuins()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, mensagem);
        try {
            le(xml, "/pasta/nota.xml");
            QFAIL("read");
        } catch (const LeituraInvalida &e) {
            // A file that is not well-formed says where, after its name.
            if (mensagem.startsWith(MsgProblemasLeitura)) {
                // Parser errors vary in their column and reason, so only the prefix is compared,
                // plus the presence of ", coluna ".
                QVERIFY2(e.message().startsWith(mensagem), qPrintable(e.message()));
                QVERIFY(e.message().contains(", coluna "));
            } else {
                QCOMPARE(e.message(), mensagem);
            }
            if (QTest::currentDataTag() == QByteArray("doctype"))
                QVERIFY(e.message().contains("DOCTYPE"));
            if (QTest::currentDataTag() == QByteArray("atributos demais"))
                QVERIFY2(e.message().endsWith(": " + entradaxml::motivoAtributos()), qPrintable(e.message()));
            // The parser's reason is told in Portuguese.
            if (QTest::currentDataTag() == QByteArray("marcas trocadas"))
                QVERIFY2(e.message().endsWith(": a marca de fechamento não corresponde à de abertura"),
                         qPrintable(e.message()));
        }
    }

    // What the door refuses before the parser: an encoding outside the accepted list (named), a
    // second byte order mark, nesting and namespace declarations in scope beyond their bounds; and
    // a batch giving its number or quantity twice.
    void entradaRecusada_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("motivo");
        const QByteArray base = amostraNfe(Nfe2Lotes);
        const QByteArray declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        // declara swaps only the encoding attribute of the XML declaration, leaving the rest of
        // the sample untouched.
        const auto declara = [&](const char *nome) { return editaNfe(base, {{"encoding=\"UTF-8\"", nome}}); };
        const QString naoAceita = "o texto declara a codificação \"%1\", que não é aceita (são aceitas UTF-8, "
                                  "UTF-16, UTF-32, US-ASCII, ISO-8859-1, ISO-8859-15 e Windows-1252)";
        // Each spelling of UTF-7 is refused, and the message quotes the name exactly as it was
        // written.
        for (const char *nome : {"UTF-7", "utf-7", "UTF7", "UNICODE-1-1-UTF-7"})
            QTest::newRow(nome) << declara((QByteArray("encoding=\"") + nome + '"').constData())
                                << naoAceita.arg(QLatin1String(nome));
        // EBCDIC writes even the declaration in its own bytes.
        QTest::newRow("IBM037") << QByteArray("\x4c\x6f\xa7\x94\x93\x40\xa5\x85\x99\xa2\x89\x96\x95\x7e\x7f\xf1\x4b"
                                              "\xf0\x7f\x40\x85\x95\x83\x96\x84\x89\x95\x87\x7e\x7f\xc9\xc2\xd4\xf0"
                                              "\xf3\xf7\x7f\x6f\x6e")
                                       + base.mid(declaracao.size())
                                << "o texto está em EBCDIC, codificação que não é aceita";
        // UTF-16 is accepted only with a leading byte order mark; declaring it without one is
        // refused.
        QTest::newRow("UTF-16 sem marca")
            << declara("encoding=\"UTF-16\"") << "declara a codificação \"UTF-16\", mas não começa pela marca";
        // Two UTF-8 byte order marks in a row are refused before any parsing.
        QTest::newRow("duas marcas") << "\xef\xbb\xbf\xef\xbb\xbf" + base
                                     << "o texto começa com mais de uma marca de ordem de bytes (BOM)";
        // A lone high byte inside xNome is not valid UTF-8.
        QTest::newRow("UTF-8 inválido") << editaNfe(base, {{"<xNome>", "<xNome>\xe9"}}) << "não está em UTF-8 válido";
        // Nesting far past 64 levels is stopped by the entry check rather than by the parser.
        QTest::newRow("aninhado 100000 níveis")
            << editaNfe(base, {{"<xProd>", "<xProd>" + QByteArray("<a>").repeated(100000)}})
            << "elementos aninhados além de 64 níveis";
        // Each element declares 200 prefixes, under the bound of 256, but y inherits x's 200 as
        // well, so 400 are in scope at y.
        QByteArray prefixos, outros;
        for (int i = 0; i < 200; ++i) {
            prefixos += " xmlns:p" + QByteArray::number(i) + "=\"urn:p\"";
            outros += " xmlns:q" + QByteArray::number(i) + "=\"urn:q\"";
        }
        QTest::newRow("declarações em escopo")
            << editaNfe(base, {{"<cUF>", "<x" + prefixos + "><y" + outros + "/></x><cUF>"}})
            << "mais de 256 declarações de namespace em vigor";
        // A processing instruction ends at "?>": the "</a>" inside it closes nothing.
        QTest::newRow("instrução com > e fechamento dentro")
            << editaNfe(base, {{"<xProd>", "<xProd>" + QByteArray("<a><?x > </a> ?>").repeated(100)}})
            << "elementos aninhados além de 64 níveis";
        QTest::newRow("doctype com ATTLIST")
            << editaNfe(base, {{declaracao, declaracao + "<!DOCTYPE nfeProc ["
                                                + QByteArray("<!ATTLIST a b CDATA \"c\">").repeated(100) + "]>"}})
            << "linha 1, coluna 39: o documento traz uma declaração de tipo (DOCTYPE), que não é aceita";
        // The bad byte's place, not the start's.
        QTest::newRow("UTF-8 inválido, duas linhas abaixo")
            << editaNfe(base, {{"<xNome>", "\n\n  <xNome>\xe9"}})
            << ", linha 31, coluna 10: o texto não está em UTF-8 válido";
        // Its mark says UTF-16; its text is UTF-8.
        QTest::newRow("marca UTF-16 e texto UTF-8")
            << "\xff\xfe" + base << "o texto não começa por \"<\" na codificação UTF-16LE";
        // Replacing "?>" with ">" leaves the declaration unterminated.
        QTest::newRow("declaração XML não fechada")
            << editaNfe(base, {{"?>", ">"}}) << "a declaração XML (<?xml ... ?>) está mal escrita ou não foi fechada";
        // A second qLote inside one batch is refused as a repeated element, and the message ends
        // with the separator and the base name.
        QTest::newRow("qLote repetido") << editaNfe(
            base, {{"<qLote>6.000</qLote>", "<qLote>6.000</qLote><qLote>60.000</qLote>"}})
                                        << MsgElementoRepetido.arg(1).arg("qLote") + "\n\r\n\rnota.xml";
        QTest::newRow("nLote repetido") << editaNfe(
            base, {{"<nLote>AB1299</nLote>", "<nLote>AB1299</nLote><nLote>ZZ9</nLote>"}})
                                        << MsgElementoRepetido.arg(1).arg("nLote") + "\n\r\n\rnota.xml";
    }
    void entradaRecusada()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, motivo);
        try {
            le(xml, "/pasta/nota.xml");
            QFAIL("read");
        } catch (const LeituraInvalida &e) {
            // The expected reason is only part of the message, which also carries the file name
            // and position.
            QVERIFY2(e.message().contains(motivo), qPrintable(e.message()));
        }
    }

    // Windows-1252 and ISO-8859-1 are read as such: the curly quote of one is not the control
    // character of the other.
    void codificacoesAceitas_data()
    {
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QString>("descricao");
        // The same written bytes must decode to curly quotes in Windows-1252 but to C1 control
        // characters in the two ISO encodings.
        QTest::newRow("Windows-1252") << QByteArray("windows-1252") << QString::fromUtf8("\u201cSAL\u201d \u00c9");
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("\u0093SAL\u0094 \u00c9");
        QTest::newRow("ISO-8859-15") << QByteArray("ISO-8859-15") << QString::fromUtf8("\u0093SAL\u0094 \u00c9");
        // An empty description selects the plain "SAL" path, since US-ASCII has no high bytes.
        QTest::newRow("US-ASCII, só ASCII") << QByteArray("US-ASCII") << QString();
    }
    void codificacoesAceitas()
    {
        QFETCH(QByteArray, nome);
        QFETCH(QString, descricao);
        QByteArray base = amostraNfe(Nfe2Lotes).replace("encoding=\"UTF-8\"", "encoding=\"" + nome + '"');
        // The 7 skips the length of "<xProd>", so i points at the start of the item description.
        const qsizetype i = base.indexOf("<xProd>") + 7;
        const QByteArray escrito = descricao.isEmpty() ? QByteArray("SAL") : QByteArray("\x93SAL\x94 \xc9");
        // The splice replaces the whole description up to "</xProd>"; ISO-8859-15 gets one extra
        // byte, compared below.
        base = base.left(i) + escrito + (nome == "ISO-8859-15" ? "\xa4" : "") + base.mid(base.indexOf("</xProd>"));
        // ISO-8859-15 puts the euro where ISO-8859-1 has the currency sign.
        const QString lido = descricao.isEmpty()
                                 ? QStringLiteral("SAL")
                                 : descricao + (nome == "ISO-8859-15" ? QStringLiteral("\u20ac") : QString());
        // The first item's description must come out decoded according to the declared encoding.
        QCOMPARE(le(base, "nota.xml").itens.first().descricao, lido);
    }

    // Mutations of the samples: the reader never crashes or hangs, and every failure is one message
    // of the reader. QUIVAREL_FUZZ_ITERACOES sets the count for long runs by hand.
    void fuzz()
    {
        // 1500 iterations unless the environment sets another count.
        const int iteracoes = iteracoesFuzz(1500);
        // The fixed seed 36 makes the mutation sequence, and so any failure, repeat from run to
        // run.
        QRandomGenerator rng(36);
        const QList<QByteArray> bases = {amostraNfe(Nfe2Lotes), amostraNfe(Nfe310), amostraNfe(NfeIsento),
                                         amostraNfe(NfeAlfanumerico)};
        // For messages with placeholders, only the text before the first '%' is kept, so a prefix
        // match accepts any filled-in value.
        const QStringList conhecidas = {MsgProblemasLeitura,
                                        MsgNaoENfe,
                                        MsgFormatoIncorreto,
                                        MsgSemId,
                                        MsgItensDemais,
                                        MsgLotesDemais.left(MsgLotesDemais.indexOf(u'%')),
                                        MsgLotesNotaDemais,
                                        MsgArquivoGrande,
                                        MsgElementoRepetido.left(MsgElementoRepetido.indexOf(u'%')),
                                        MsgSemValorFiscal.left(MsgSemValorFiscal.indexOf(u'%'))};
        int lidas = 0;
        for (int i = 0; i < iteracoes; ++i) {
            QByteArray x = bases[rng.bounded(bases.size())];
            // Six mutation kinds: overwrite 1 to 8 random bytes, truncate, add 1 to 50 extra
            // copies of the first item, nest 300 to 5299 elements, lengthen the batch number by up
            // to 1 << 20 bytes, or add an entity DOCTYPE.
            switch (rng.bounded(6)) {
            case 0:
                for (int k = 0, n = 1 + rng.bounded(8); k < n; ++k)
                    x[rng.bounded(x.size())] = char(rng.bounded(256));
                break;
            // bounded(size) can return 0, which leaves an empty input.
            case 1: x.truncate(rng.bounded(x.size())); break;
            case 2: {
                const QByteArray det = x.mid(x.indexOf("<det "), x.indexOf("</det>") + 6 - x.indexOf("<det "));
                x.replace("</det>", "</det>" + det.repeated(1 + rng.bounded(50)));
                break;
            }
            // Even the smallest nesting here, 300, is beyond the 64-level bound.
            case 3: x.replace("<xProd>", "<xProd>" + QByteArray("<a>").repeated(300 + rng.bounded(5000))); break;
            case 4: x.replace("<nLote>", "<nLote>" + QByteArray(1 + rng.bounded(1 << 20), 'L')); break;
            default:
                // Swapping the declaration for a DOCTYPE with nested entities and then referencing
                // &c in nNF exercises the DOCTYPE refusal; once expanded, c would be 6 × 8 = 48
                // bytes.
                x.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                          "<!DOCTYPE a [<!ENTITY b \"bbbbbbbb\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]>");
                x.replace("<nNF>", "<nNF>&c;");
            }
            try {
                const Nota n = le(x, "f.xml");
                // Whenever a mutated input reads, the row building and classification paths also
                // run, with every bar code registered.
                const Leitura l = montaLinhas(
                    n,
                    [](const QString &) {
                        return Medicamento{1, "2"};
                    },
                    {}, false);
                classifica(n, "58716523000119");
                // A successful read must carry an access key, and every row must carry a batch
                // number.
                QVERIFY(!n.chave.isEmpty());
                for (const Linha &r : l.linhas)
                    QVERIFY(!r.numLote.isEmpty());
                ++lidas;
            } catch (const LeituraInvalida &e) {
                QVERIFY2(std::any_of(conhecidas.begin(), conhecidas.end(),
                                     [&](const QString &m) { return e.message().startsWith(m); }),
                         qPrintable(e.message()));
                // Every refusal must carry the file name given to le.
                QVERIFY(e.message().contains("f.xml"));
            }
        }
        // At least one mutated input must still read, or the checks after a successful read would
        // never run.
        QVERIFY(lidas > 0);
    }

    void mensagensLongas()
    {
        // The count 3 is placed into the opening sentence, and the text is split by 11 "\n\r"
        // separators.
        const QString m = MsgCodigosNaoCadastrados(3);
        QVERIFY(m.startsWith("Foram encontrados 3 produto(s) - assinalado(s) em vermelho - com CÓDIGO DE BARRAS"));
        QCOMPARE(m.count("\n\r"), 11);
        QVERIFY(m.endsWith("incorreto, fazer a correção e pressionar <Enter> para salvar."));
    }
};

// Runs the suite without a GUI application, and the .moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestNfeLeitura)
#include "tst_nfe_leitura.moc"
