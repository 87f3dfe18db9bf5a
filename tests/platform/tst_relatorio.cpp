/*
 * Tests the report engine: a Relatorio describes bands and items over a data table, a Documento
 * lays one or more of them out into pages when pagina() runs, and the resulting page map is
 * queried for band names, rendered texts and page sizes. The RelatorioTeste fixture builds one
 * portrait report that exercises first-page headers, a disabled child band, reprinted groups,
 * zebra rows, sums, a summary on its own page and page numbers with totals. Other cases cover row
 * and band hooks, cancelling, growing text, fitting band height, PDF export, saving and reloading,
 * damaged files and converting pixels to points. The clock is fixed for the whole run.
 */
#include "platform/Clock.h"
#include "platform/report/Relatorio.h"
#include "testsupport/PdfTexto.h"

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// Every item built here sits 2 units below its band's top, 400 wide and 15 high; prefixo becomes
// the item's text, shown before a field's value or a sum, as in "Total: 500".
Item texto(const QString &nome, Item::Tipo tipo, const QString &prefixo, const QString &campo = {})
{
    Item i;
    i.nome = nome;
    i.tipo = tipo;
    i.texto = prefixo;
    i.campo = campo;
    i.geometria = QRectF(0, 2, 400, 15);
    return i;
}

// Only name, type, height and items are set, and the items are moved in; everything else keeps
// Banda's defaults.
Banda banda(const QString &nome, Banda::Tipo tipo, double altura, std::vector<Item> itens = {})
{
    Banda b;
    b.nome = nome;
    b.tipo = tipo;
    b.altura = altura;
    b.itens = std::move(itens);
    return b;
}

// A portrait report: header on page 1 only, column titles on every page (their child band
// switched off), a reprinted group per "grupo" with a sum in its footer, zebra rows, the summary
// on its own page and "Pág:n de m" in the footer. 500 rows of A and 30 of B make 12 pages.
struct RelatorioTeste
{
    // Three columns; every row's qtd is 1, so each sum equals a row count: 500 for A, 30 for B and
    // 530 overall.
    TabelaMemoria dados{{QStringLiteral("grupo"), QStringLiteral("nome"), QStringLiteral("qtd")}};
    Relatorio r;

    explicit RelatorioTeste(int linhasA = 500, int linhasB = 30)
    {
        for (int i = 0; i < linhasA; ++i)
            dados.adiciona({QStringLiteral("A"), QStringLiteral("item A%1").arg(i), 1});
        for (int i = 0; i < linhasB; ++i)
            dados.adiciona({QStringLiteral("B"), QStringLiteral("item B%1").arg(i), 1});
        // The report points at the fixture's own table, so a RelatorioTeste must not be copied:
        // the copy's report would still read the original's rows.
        r.dados = &dados;
        r.titulo = QStringLiteral("QUIVAREL-Teste");
        Banda cab = banda(QStringLiteral("bndCabecalho"), Banda::Tipo::CabecalhoPagina, 100,
                          {texto(QStringLiteral("qrlCab"), Item::Tipo::Rotulo, QStringLiteral("CABEÇALHO"))});
        // Printed on page 1 only, so every later page starts with the column titles.
        cab.apenasPrimeiraPagina = true;
        r.adiciona(cab);
        r.adiciona(banda(QStringLiteral("bndColunas"), Banda::Tipo::CabecalhoPagina, 20,
                         {texto(QStringLiteral("qrlColunas"), Item::Tipo::Rotulo, QStringLiteral("COLUNAS"))}));
        Banda info = banda(QStringLiteral("bndInfo"), Banda::Tipo::Filha, 20,
                           {texto(QStringLiteral("qrlInfo"), Item::Tipo::Rotulo, QStringLiteral("INFO"))});
        info.pai = QStringLiteral("bndColunas");
        // A disabled child of bndColunas; mapaDePaginas checks that it appears on no page.
        info.habilitada = false;
        r.adiciona(info);
        Banda grupo = banda(QStringLiteral("bndGrupo"), Banda::Tipo::CabecalhoGrupo, 20,
                            {texto(QStringLiteral("qrdGrupo"), Item::Tipo::Campo, QStringLiteral("Grupo "),
                                   QStringLiteral("grupo"))});
        grupo.chaveGrupo = QStringLiteral("grupo");
        // Grouped by the grupo column; reimprimir repeats the group header at the top of each page
        // a group continues on, where it is listed as "bndGrupo (cont.)".
        grupo.reimprimir = true;
        r.adiciona(grupo);
        Banda detalhe = banda(QStringLiteral("bndDetalhe"), Banda::Tipo::Detalhe, 20,
                              {texto(QStringLiteral("qrdNome"), Item::Tipo::Campo, {}, QStringLiteral("nome"))});
        detalhe.zebra = true;
        r.adiciona(detalhe);
        Banda rodapeGrupo = banda(QStringLiteral("bndRodapeGrupo"), Banda::Tipo::RodapeGrupo, 20,
                                  {texto(QStringLiteral("qrsTotal"), Item::Tipo::Soma, QStringLiteral("Total: "),
                                         QStringLiteral("qtd"))});
        // Its parent is the group header, so it closes each group with the sum of qtd over that
        // group's rows.
        rodapeGrupo.pai = QStringLiteral("bndGrupo");
        r.adiciona(rodapeGrupo);
        Item geral = texto(QStringLiteral("qrsGeral"), Item::Tipo::Soma, QStringLiteral("Geral: "), QStringLiteral("qtd"));
        // Sums over all rows of the report instead of restarting with each group.
        geral.somaDoRelatorio = true;
        Banda sumario = banda(QStringLiteral("bndSumario"), Banda::Tipo::Sumario, 20, {geral});
        // novaPagina puts the summary on a page of its own, page 12 here.
        sumario.novaPagina = true;
        r.adiciona(sumario);
        // Printed only when the report has no rows; semLinhasEComposto relies on it.
        r.adiciona(banda(QStringLiteral("bndSemDados"), Banda::Tipo::SemDados, 20,
                         {texto(QStringLiteral("qrlVazio"), Item::Tipo::Rotulo, QStringLiteral("SEM DADOS"))}));
        Item pagina = texto(QStringLiteral("qrsPagina"), Item::Tipo::NumeroPagina, QStringLiteral("Pág:"));
        // comTotal adds " de " and the page total, giving for example "Pág:3 de 12".
        pagina.comTotal = true;
        r.adiciona(banda(QStringLiteral("bndRodape"), Banda::Tipo::RodapePagina, 20, {pagina}));
        // Called for each item with the text about to be printed; on a continuation page the group
        // header's text becomes "Grupo A (continuação)".
        r.antesItem = [](Item &item, QString &t, const Contexto &ctx) {
            if (item.nome == QLatin1String("qrdGrupo") && ctx.continuacao)
                t += QStringLiteral(" (continuação)");
        };
    }
};

// mid clamps to the list's size, so asking for more bands than a page has returns all of them.
QStringList primeiras(const QStringList &bandas, int n) { return bandas.mid(0, n); }

} // namespace

class TestRelatorio : public QObject
{
    Q_OBJECT

private slots:
    // A fixed clock makes any date or time printed in a report the same on every run.
    void initTestCase() { Clock::set(QDateTime(QDate(2024, 2, 1), QTime(10, 30))); }
    void cleanupTestCase() { Clock::reset(); }

    void mapaDePaginas()
    {
        RelatorioTeste t;
        Documento doc(&t.r);
        // pagina() lays out every page and returns true when the layout finished.
        QVERIFY(doc.pagina());
        QCOMPARE(doc.contagem(), 12);

        const QStringList p1 = doc.bandasPagina(0);
        QCOMPARE(primeiras(p1, 4), (QStringList{"bndCabecalho", "bndColunas", "bndGrupo", "bndDetalhe"}));
        QCOMPARE(p1.last(), QStringLiteral("bndRodape"));
        // Pages 2 to 11 (indices 1 to 10) each open with the column titles, the reprinted group
        // header and detail rows.
        for (int p = 1; p < 11; ++p) {
            const QStringList bandas = doc.bandasPagina(p);
            QCOMPARE(primeiras(bandas, 3), (QStringList{"bndColunas", "bndGrupo (cont.)", "bndDetalhe"}));
            QVERIFY(!bandas.contains(QStringLiteral("bndCabecalho")));
        }
        for (int p = 0; p < 12; ++p)
            QVERIFY(!doc.bandasPagina(p).contains(QStringLiteral("bndInfo")));

        // Group A closes and B opens (not as a continuation) on page 11; the summary stands alone.
        const QStringList p11 = doc.bandasPagina(10);
        // One group footer closes A and another closes B.
        QCOMPARE(p11.count(QStringLiteral("bndRodapeGrupo")), 2);
        // The plain name counts only B's opening header; A's reprinted header is listed as
        // "bndGrupo (cont.)".
        QCOMPARE(p11.count(QStringLiteral("bndGrupo")), 1);
        // The last page holds no detail rows, only the titles, the summary and the footer.
        QCOMPARE(doc.bandasPagina(11), (QStringList{"bndColunas", "bndSumario", "bndRodape"}));

        QVERIFY(doc.textosPagina(2).contains(QStringLiteral("Pág:3 de 12")));
        QVERIFY(doc.textosPagina(1).contains(QStringLiteral("Grupo A (continuação)")));
        QVERIFY(doc.textosPagina(0).contains(QStringLiteral("Grupo A")));
        QVERIFY(doc.textosPagina(10).contains(QStringLiteral("Total: 500")));
        QVERIFY(doc.textosPagina(10).contains(QStringLiteral("Total: 30")));
        // 530 = 500 + 30 rows with qtd 1.
        QVERIFY(doc.textosPagina(11).contains(QStringLiteral("Geral: 530")));
        // The no-rows band stays out while the report has rows.
        QVERIFY(!doc.textosPagina(11).contains(QStringLiteral("SEM DADOS")));
    }

    // Detail rows alternate white and grey, starting white on every run.
    void zebraComecaBrancaEmCadaExecucao()
    {
        // Six rows in group A and none in B.
        RelatorioTeste t(6, 0);
        Documento doc(&t.r);
        // pagina() runs twice on the same Documento; the second layout must start white again
        // rather than carry on the alternation.
        for (int run = 0; run < 2; ++run) {
            QVERIFY(doc.pagina());
            QVector<bool> cinza;
            // Each placement on page 1 refers to its band by index into the report's band list.
            for (const Colocacao &c : doc.mapa()[0].bandas)
                if (t.r.bandas[c.banda].nome == QLatin1String("bndDetalhe"))
                    cinza << c.zebraCinza;
            QCOMPARE(cinza, (QVector<bool>{false, true, false, true, false, true}));
        }
    }

    void semLinhasEComposto()
    {
        RelatorioTeste grande;
        RelatorioTeste vazio(0, 0);
        vazio.r.paisagem = true;
        // One Documento holds two reports laid out one after the other, with page numbers counted
        // across both.
        Documento doc;
        doc.adiciona(&grande.r);
        doc.adiciona(&vazio.r);
        QVERIFY(doc.pagina());
        // The empty report: its no-rows band on page 13, its summary on a page of its own.
        QCOMPARE(doc.contagem(), 14);
        // relatorio is the index, in the order added, of the report that owns the page.
        QCOMPARE(doc.mapa()[12].relatorio, 1);
        const QStringList ultima = doc.bandasPagina(12);
        // The empty report still prints its first-page header and its column titles before the
        // no-rows band.
        QCOMPARE(primeiras(ultima, 3), (QStringList{"bndCabecalho", "bndColunas", "bndSemDados"}));
        QVERIFY(doc.textosPagina(12).contains(QStringLiteral("Pág:13 de 14")));
        // Its summary sums zero rows, giving 0.
        QVERIFY(doc.textosPagina(13).contains(QStringLiteral("Geral: 0")));
        // Page size follows each report: the second is landscape, the first portrait.
        QVERIFY(doc.tamanho(12).width() > doc.tamanho(12).height());
        QVERIFY(doc.tamanho(0).width() < doc.tamanho(0).height());
    }

    void ganchosDeixamLinhasDeFora()
    {
        RelatorioTeste t(3, 2);
        // The filter looks the column up as "GRUPO" while the table names it "grupo"; B's rows
        // must still be dropped, so the lookup is expected to match regardless of case.
        t.r.incluiLinha = [&](int linha) { return t.dados.valor(linha, QStringLiteral("GRUPO")) != QLatin1String("B"); };
        // Returning false skips one band; here only the detail row for A1 is hidden.
        t.r.antesBanda = [](Banda &b, const Contexto &ctx) {
            return !(b.nome == QLatin1String("bndDetalhe") && ctx.valor(QStringLiteral("nome")) == QLatin1String("item A1"));
        };
        Documento doc(&t.r);
        QVERIFY(doc.pagina());
        const QStringList textos = doc.textosPagina(0);
        QVERIFY(textos.contains(QStringLiteral("item A0")));
        QVERIFY(!textos.contains(QStringLiteral("item A1")));
        QVERIFY(!textos.contains(QStringLiteral("Grupo B")));
        // A1 is hidden yet still counted: the total is 3, all three A rows, while the filtered B
        // rows print no group at all.
        QVERIFY(textos.contains(QStringLiteral("Total: 3")));
    }

    void cancelarDeixaMapaVazio()
    {
        RelatorioTeste t;
        Documento doc(&t.r);
        QVector<int> vistos;
        // The callback gets each page index and returns whether to go on; it returns false at page
        // 10, so pagina() returns false.
        QVERIFY(!doc.pagina([&](int p) { vistos << p; return p < 10; }));
        // A cancelled layout keeps no pages and leaves the document not prepared.
        QCOMPARE(doc.contagem(), 0);
        QVERIFY(!doc.preparado());
        QCOMPARE(vistos.first(), 0);
    }

    // A text that grows (the inconsistency list) makes its band as high as its lines.
    void textoQueCresce()
    {
        TabelaMemoria dados({QStringLiteral("erros")});
        dados.adiciona({QStringLiteral("linha 1\nlinha 2\nlinha 3")});
        Relatorio r;
        r.dados = &dados;
        Item item = texto(QStringLiteral("qrdErros"), Item::Tipo::Campo, {}, QStringLiteral("erros"));
        // Wrapping together with growth lets the band grow past its 19-unit height to fit all
        // three lines.
        item.quebraLinha = item.cresce = true;
        r.adiciona(banda(QStringLiteral("bndDetalhe"), Banda::Tipo::Detalhe, 19, {item}));
        Documento doc(&r);
        QVERIFY(doc.pagina());
        const double linha = QFontMetricsF(item.fonte.qfont()).lineSpacing();
        // At least the item's top of 2 plus three line spacings, with 1 unit of slack for
        // rounding.
        QVERIFY(doc.mapa()[0].bandas[0].altura >= 2 + 3 * linha - 1);
    }

    void linhasAjuste_data()
    {
        // r is the ratio of text width to item width; the expected counts match r rounded half to
        // even plus one: 1.0 gives 2, 0.5 rounds to 0 and gives 1, 2.5 rounds to 2 and gives 3.
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("linhas");
        QTest::newRow("exactly as wide") << 1.0 << 2;
        QTest::newRow("less than half") << 0.4 << 1;
        QTest::newRow("a line and a half and more") << 1.6 << 3;
        QTest::newRow("half rounds to even") << 0.5 << 1;
        QTest::newRow("two and a half") << 2.5 << 3;
        QTest::newRow("empty text") << 0.0 << 1;
    }

    void linhasAjuste()
    {
        QFETCH(double, r);
        QFETCH(int, linhas);
        QCOMPARE(report::linhasAjuste(r), linhas);
    }

    void ajustaAlturaBanda_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<int>("linhas");
        QTest::newRow("r = 1") << 1.0 << 2;
        QTest::newRow("r = 0.4") << 0.4 << 1;
        QTest::newRow("r = 1.6") << 1.6 << 3;
    }

    void ajustaAlturaBanda()
    {
        QFETCH(double, r);
        QFETCH(int, linhas);
        const QString frase = QStringLiteral("Medicamento de controle especial com nome comprido");
        Fonte fonte;
        const QFontMetrics fm(fonte.qfont());
        Banda b = banda(QStringLiteral("bndDetalhe"), Banda::Tipo::Detalhe, 15);
        Item campo = texto(QStringLiteral("qrdNome"), Item::Tipo::Campo, {}, QStringLiteral("nome"));
        // The field is made 1/r as wide as the phrase, so the text is about r widths long; the
        // measuring hook adds three spaces, which pushes the ratio slightly above r.
        campo.geometria.setWidth(fm.horizontalAdvance(frase) / r);
        b.itens.push_back(campo);
        // Tag 9 keeps this label out of the fitting: its height stays 15 although its text is far
        // wider than its 10 units.
        Item isento = texto(QStringLiteral("qrlIsento"), Item::Tipo::Rotulo, frase);
        isento.geometria.setWidth(10);
        isento.tag = 9;
        b.itens.push_back(isento);
        // A vertical line is stretched from the top to the full new band height.
        Item regua;
        regua.tipo = Item::Tipo::LinhaVertical;
        regua.geometria = QRectF(50, 4, 0, 5);
        b.itens.push_back(regua);

        // The hook supplies the text to measure for each item: the padded phrase for the field,
        // and the item's own text otherwise.
        report::AjustaAlturaBanda(b, fonte.qfont(), [&](const Item &i) {
            return i.tipo == Item::Tipo::Campo ? QStringLiteral("  ") + frase + QStringLiteral(" ") : i.texto;
        });
        const int h = fm.height();
        QCOMPARE(int(b.itens[0].geometria.height()), h * linhas);
        // The band becomes the text's lines plus 2 units.
        QCOMPARE(int(b.altura), h * linhas + 2);
        QCOMPARE(int(b.itens[1].geometria.height()), 15);   // Tag 9 keeps its height
        QCOMPARE(int(b.itens[2].geometria.top()), 0);
        QCOMPARE(int(b.itens[2].geometria.height()), int(b.altura));
        // With the band 2 units taller than the text, the field's top is 2/2 + 1 = 2.
        const int topo = (int(b.altura) - h * linhas) / 2 + 1;
        QCOMPARE(int(b.itens[0].geometria.top()), topo == 1 ? 3 : topo);
    }

    void pdfSalvoECarregado()
    {
        QTemporaryDir dir;
        RelatorioTeste t;
        Documento doc(&t.r);
        QVERIFY(doc.pagina());
        const QString pdf = dir.filePath(QStringLiteral("rel.pdf"));
        exportaPdf(doc, pdf);
        const PdfTexto::Info info = PdfTexto::info(pdf);
        QCOMPARE(info.paginas, 12);
        // A4 in points is 595 by 842.
        QCOMPARE(info.tamanhoPontos, QSizeF(595, 842));
        QCOMPARE(info.nomeTamanho, QStringLiteral("A4"));
        const QStringList paginas = PdfTexto::paginas(pdf);
        QCOMPARE(paginas.size(), 12);
        QVERIFY(paginas[2].contains(QStringLiteral("Pág:3 de 12")));
        QVERIFY(paginas[1].contains(QStringLiteral("Grupo A (continuação)")));

        const QString salvo = dir.filePath(QStringLiteral("rel.qrp"));
        salvaRelatorio(doc, salvo);
        // The reloaded document keeps its page count, page size and title, and exports again on
        // its own without the report definition.
        const auto carregado = RelatorioSalvo::carrega(salvo);
        QCOMPARE(carregado->contagem(), 12);
        QCOMPARE(carregado->tamanho(3), doc.tamanho(3));
        QCOMPARE(carregado->titulo(), QStringLiteral("QUIVAREL-Teste"));
        const QString pdf2 = dir.filePath(QStringLiteral("rel2.pdf"));
        exportaPdf(*carregado, pdf2);
        QVERIFY(PdfTexto::paginas(pdf2).value(11).contains(QStringLiteral("Geral: 530")));
    }

    void arquivoDanificadoRecusado_data()
    {
        QTest::addColumn<QString>("estrago");
        QTest::newRow("byte changed") << "byte";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("foreign file") << "foreign";
        QTest::newRow("missing") << "missing";
    }

    void arquivoDanificadoRecusado()
    {
        QFETCH(QString, estrago);
        QTemporaryDir dir;
        RelatorioTeste t(40, 0);
        Documento doc(&t.r);
        QVERIFY(doc.pagina());
        const QString salvo = dir.filePath(QStringLiteral("rel.qrp"));
        salvaRelatorio(doc, salvo);
        QFile f(salvo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // Each kind damages the saved file: XOR with 0x5a always changes the middle byte, cut
        // drops the last 40 bytes, foreign replaces the whole content and missing deletes the
        // file.
        if (estrago == QLatin1String("byte"))
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
        else if (estrago == QLatin1String("cut"))
            bytes.truncate(bytes.size() - 40);
        else if (estrago == QLatin1String("foreign"))
            bytes = "QRP\x01 some other program's report";
        if (estrago == QLatin1String("missing")) {
            QFile::remove(salvo);
        } else {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();
        }
        // Every kind must raise RelatorioErro with a message that names the file's path.
        try {
            RelatorioSalvo::carrega(salvo);
            QFAIL("a damaged report was loaded");
        } catch (const RelatorioErro &e) {
            QVERIFY(e.mensagem().contains(salvo));
        }
    }

    void gravacaoQueFalhaNaoDeixaArquivo()
    {
        QTemporaryDir dir;
        RelatorioTeste t(10, 0);
        Documento doc(&t.r);
        QVERIFY(doc.pagina());
        // The folder does not exist, so both writes must throw and no output file may be left
        // behind.
        const QString destino = dir.filePath(QStringLiteral("nao-existe/rel.pdf"));
        QVERIFY_THROWS_EXCEPTION(RelatorioErro, exportaPdf(doc, destino));
        QVERIFY_THROWS_EXCEPTION(RelatorioErro, salvaRelatorio(doc, dir.filePath(QStringLiteral("nao-existe/r.qrp"))));
        QVERIFY(!QFile::exists(destino));
    }

    void pontosDePixels_data()
    {
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("resolucao");
        QTest::addColumn<int>("pontos");
        // Points are pixels times 72 over the resolution, rounded: 793*72/96 = 594.75 gives 595,
        // 1122*72/96 = 841.5 rounds half up to 842, and 1000*72/120 = 600.
        QTest::newRow("A4 width") << 793.0 << 96.0 << 595;
        QTest::newRow("A4 height, half up") << 1122.0 << 96.0 << 842;
        QTest::newRow("other resolution") << 1000.0 << 120.0 << 600;
    }

    void pontosDePixels()
    {
        QFETCH(double, pixels);
        QFETCH(double, resolucao);
        QFETCH(int, pontos);
        QCOMPARE(report::pontosDePixels(pixels, resolucao), pontos);
    }
};

// QTEST_MAIN creates a GUI application, which the font metrics used in these tests need.
QTEST_MAIN(TestRelatorio)
#include "tst_relatorio.moc"
