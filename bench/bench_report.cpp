// Benchmark of the report engine: a year of the benchmark establishment's movements laid out as the
// register book (portrait, a group per MS registration with its header reprinted on every page,
// 15-pixel ruled rows, an opening and a closing term page), then written to PDF one page at a time.
// Then the real reports: one list's specific register book of that year from its criteria to its PDF
// (the computation, the page count for the sheet total and the PDF), and a quarter's BMPO with its
// five parts (its complete balance reads the whole history up to the end date).
// Prints a Markdown report: pages, layout time, time until the preview could show page 1, PDF time
// and peak resident memory, each against its goal.
//
//     bench_report [scratch folder] [--small]

#include "BenchDatabase.h"
#include "BenchGoal.h"

#include "maintenance/Esquema.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/Relatorio.h"
#include "reports/Rel_019.h"
#include "reports/windows/uRel_004.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace report;

namespace {

// Generates the establishment through BenchDatabase and LedgerGenerator, gives its products
// controlled substances, then times three report runs. The first reads a year of movements into a
// Query, lays them out over a FonteQuery with livroAproximado's bands, and separately times the
// page map (Documento::pagina), drawing page 1 to an image and exportaPdf. The second builds the
// livro module's opening term, book and closing term over a TabelaMemoria, counting sheets before
// layout so the antesItem hooks can print the total. The third drives the TfRel_004 window to
// build the BMPO. Peak memory is the process maximum from getrusage, so each reading includes
// every earlier step.
template <typename F> double timedMs(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of this process (user + system), in milliseconds.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds become milliseconds (× 1e3) and microseconds become milliseconds (÷ 1e3), for user
    // and system time together.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB; it is a process-wide peak
    // and never falls between readings.
    return double(u.ru_maxrss) / 1024.0;
}

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// A data field bound to column fonte, placed at y = 1 and 13 pixels high so it fits inside the
// 15-pixel detail row, in 10-pixel Arial.
Item campo(const QString &nome, const QString &fonte, double x, double largura, Alinhamento a = Alinhamento::Esquerda)
{
    Item i;
    i.nome = nome;
    i.tipo = Item::Tipo::Campo;
    i.campo = fonte;
    i.geometria = QRectF(x, 1, largura, 13);
    i.fonte.familia = QStringLiteral("Arial");
    i.fonte.pixels = 10;
    i.alinhamento = a;
    return i;
}

// A fixed text whose height is the font size plus 3: an 18-pixel title gets a 21-pixel box.
Item rotulo(const QString &texto, double x, double y, double largura, int pixels = 10, bool negrito = false)
{
    Item i;
    i.texto = texto;
    i.geometria = QRectF(x, y, largura, pixels + 3);
    i.fonte.familia = QStringLiteral("Arial");
    i.fonte.pixels = pixels;
    i.fonte.negrito = negrito;
    return i;
}

// A layout like the register book's over the rows of `dados` (the engine alone).
void livroAproximado(Relatorio &r)
{
    r.titulo = QStringLiteral("QUIVAREL-Livro de Registro Específico");
    r.paisagem = false;
    // Full-width items and the term bands are sized from the printable area, so they follow the
    // page format set on r.
    const double largura = r.areaUtil().width();
    const double util = r.areaUtil().height();

    Banda abertura;
    abertura.nome = QStringLiteral("bndTermoAbertura");
    abertura.tipo = Banda::Tipo::Titulo;
    abertura.altura = util - 40;   // the term fills the first page
    abertura.itens.push_back(rotulo(QStringLiteral("TERMO DE ABERTURA"), 250, 300, 300, 18, true));
    abertura.itens.push_back(rotulo(QStringLiteral("Este livro contém as folhas numeradas de escrituração de "
                                                   "substâncias e medicamentos sujeitos a controle especial."),
                                    60, 360, 600));
    r.adiciona(abertura);

    // A 40-pixel page header with the book title across the full width and the registration number
    // below it.
    Banda cab;
    cab.nome = QStringLiteral("bndCabecalho");
    cab.tipo = Banda::Tipo::CabecalhoPagina;
    cab.altura = 40;
    cab.itens.push_back(rotulo(QStringLiteral("LIVRO DE REGISTRO ESPECÍFICO - DROGARIA GRANDE LTDA"), 0, 2, largura, 13, true));
    cab.itens.push_back(rotulo(QStringLiteral("C.N.P.J.: 11.222.333/0001-81"), 0, 20, 300));
    r.adiciona(cab);

    Banda grupo;
    grupo.nome = QStringLiteral("bndGrupo");
    grupo.tipo = Banda::Tipo::CabecalhoGrupo;
    // Rows are grouped by MS registration; the benchmark query orders by NUM_REG_MIN_SAUDE first,
    // so each registration's rows are contiguous and form one group.
    grupo.chaveGrupo = QStringLiteral("NUM_REG_MIN_SAUDE");
    // reimprimir repeats the group header, with its column titles, on each page the group
    // continues onto.
    grupo.reimprimir = true;
    grupo.altura = 45;
    grupo.cor = QColor(230, 230, 230);
    Item produto = campo(QStringLiteral("qrdProduto"), QStringLiteral("DES_PRODUTO"), 0, 350);
    produto.texto = QStringLiteral("Produto: ");
    produto.fonte.negrito = true;
    grupo.itens.push_back(produto);
    Item registro = campo(QStringLiteral("qrdRegistro"), QStringLiteral("NUM_REG_MIN_SAUDE"), 360, 200);
    registro.texto = QStringLiteral("Registro MS: ");
    grupo.itens.push_back(registro);
    Item dcb = campo(QStringLiteral("qrdDcb"), QStringLiteral("DES_DCB"), 0, 450);
    dcb.texto = QStringLiteral("DCB: ");
    // DCB and list go on the header's second line, 15 pixels down; the column titles sit at 31,
    // inside the 45-pixel band.
    dcb.geometria.moveTop(15);
    grupo.itens.push_back(dcb);
    Item lista = campo(QStringLiteral("qrdLista"), QStringLiteral("COD_LISTA_SUBSTANCIA"), 460, 100);
    lista.texto = QStringLiteral("Lista: ");
    lista.geometria.moveTop(15);
    grupo.itens.push_back(lista);
    const QStringList titulos = {"Data", "Histórico", "Documento", "Lote", "Entrada", "Saída", "Cliente / Fornecedor"};
    // Left edges of the seven columns; each title is drawn 2 pixels in from its edge.
    const double xs[] = {0, 70, 160, 240, 330, 390, 450};
    for (int c = 0; c < titulos.size(); ++c) {
        Item t = rotulo(titulos[c], xs[c] + 2, 31, 80, 10, true);
        t.moldura = false;
        grupo.itens.push_back(t);
    }
    r.adiciona(grupo);

    Banda detalhe;
    detalhe.nome = QStringLiteral("bndDetalhe");
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 15;
    detalhe.zebra = true;
    detalhe.itens.push_back(campo(QStringLiteral("qrdData"), QStringLiteral("DATA"), 2, 66));
    detalhe.itens.push_back(campo(QStringLiteral("qrdHistorico"), QStringLiteral("HISTORICO"), 72, 86));
    detalhe.itens.push_back(campo(QStringLiteral("qrdDocumento"), QStringLiteral("DOCUMENTO"), 162, 76));
    detalhe.itens.push_back(campo(QStringLiteral("qrdLote"), QStringLiteral("LOTE"), 242, 86));
    detalhe.itens.push_back(campo(QStringLiteral("qrdEntrada"), QStringLiteral("ENTRADA"), 332, 54, Alinhamento::Direita));
    detalhe.itens.push_back(campo(QStringLiteral("qrdSaida"), QStringLiteral("SAIDA"), 392, 54, Alinhamento::Direita));
    detalhe.itens.push_back(campo(QStringLiteral("qrdPessoa"), QStringLiteral("PESSOA"), 452, largura - 454));
    // Vertical rules at the column edges, with the last one pulled 1 pixel in from the right
    // margin so it stays on the page.
    for (double x : {0.0, 68.0, 158.0, 238.0, 328.0, 388.0, 448.0, largura - 1}) {
        Item regua;
        regua.tipo = Item::Tipo::LinhaVertical;
        regua.geometria = QRectF(x, 0, 0, 15);
        regua.cor = Qt::gray;
        detalhe.itens.push_back(regua);
    }
    Item base;
    base.tipo = Item::Tipo::Linha;
    base.geometria = QRectF(0, 15, largura, 0);
    base.cor = Qt::gray;
    detalhe.itens.push_back(base);
    r.adiciona(detalhe);

    Banda rodapeGrupo;
    rodapeGrupo.nome = QStringLiteral("bndRodapeGrupo");
    rodapeGrupo.tipo = Banda::Tipo::RodapeGrupo;
    // pai ties this footer to bndGrupo, so its sums restart with each registration.
    rodapeGrupo.pai = grupo.nome;
    rodapeGrupo.altura = 18;
    // Soma items total their column over the group: entries under the entry column, exits under
    // the exit column.
    Item entradas = campo(QStringLiteral("qrsEntradas"), QStringLiteral("ENTRADA"), 250, 136, Alinhamento::Direita);
    entradas.tipo = Item::Tipo::Soma;
    entradas.texto = QStringLiteral("Totais: ");
    rodapeGrupo.itens.push_back(entradas);
    Item saidas = campo(QStringLiteral("qrsSaidas"), QStringLiteral("SAIDA"), 392, 54, Alinhamento::Direita);
    saidas.tipo = Item::Tipo::Soma;
    rodapeGrupo.itens.push_back(saidas);
    r.adiciona(rodapeGrupo);

    Banda encerramento;
    encerramento.nome = QStringLiteral("bndTermoEncerramento");
    encerramento.tipo = Banda::Tipo::Sumario;
    // novaPagina puts the closing term on a page of its own after the last group.
    encerramento.novaPagina = true;
    encerramento.altura = util - 80;
    encerramento.itens.push_back(rotulo(QStringLiteral("TERMO DE ENCERRAMENTO"), 240, 300, 320, 18, true));
    r.adiciona(encerramento);

    Banda rodape;
    rodape.nome = QStringLiteral("bndRodape");
    rodape.tipo = Banda::Tipo::RodapePagina;
    rodape.altura = 16;
    Item pagina = rotulo(QStringLiteral("Pág:"), 0, 2, largura);
    pagina.tipo = Item::Tipo::NumeroPagina;
    // comTotal prints the page number with the total, which needs the whole page map before any
    // page is drawn.
    pagina.comTotal = true;
    pagina.alinhamento = Alinhamento::Centro;
    rodape.itens.push_back(pagina);
    Item emissao = rotulo(QStringLiteral("Emissão:"), 0, 2, largura);
    emissao.tipo = Item::Tipo::DataHora;
    emissao.alinhamento = Alinhamento::Direita;
    rodape.itens.push_back(emissao);
    r.adiciona(rodape);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QApplication start without a display; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchDatabase bench(app.arguments().mid(1));
    Database *db = bench.db.get();
    const LedgerGeneratorSize &size = bench.size;
    LedgerGenerator(*db, size).run();
    // The generator's medicines get a controlled substance (DCB code with its list), in turn.
    db->exec(QStringLiteral(
        "UPDATE PRODUTO SET COD_DCB = (SELECT COD_DCB FROM (SELECT COD_DCB, row_number() OVER (ORDER BY COD_DCB) - 1 "
        "AS N FROM DCB WHERE COD_LISTA_SUBSTANCIA IS NOT NULL) D WHERE D.N = PRODUTO.SEQ_PRODUTO % "
        "(SELECT count(*) FROM DCB WHERE COD_LISTA_SUBSTANCIA IS NOT NULL))"));

    // A year of movements: entries and exits of the notes, and losses, by registration and date.
    const QString sql = QStringLiteral(
        "SELECT P.NUM_REG_MIN_SAUDE, P.DES_PRODUTO, D.DES_DCB, D.COD_LISTA_SUBSTANCIA, M.DATA, M.HISTORICO, "
        "M.DOCUMENTO, M.LOTE, M.ENTRADA, M.SAIDA, M.PESSOA FROM ("
        " SELECT I.SEQ_PRODUTO, N.DAT_OPERACAO AS DATA, N.COD_TIPO_OPERACAO_NF AS HISTORICO, N.NUM_NF AS DOCUMENTO,"
        "  I.NUM_LOTE_PRODUTO AS LOTE, iif(substr(N.COD_TIPO_OPERACAO_NF, 1, 1) = 'E', I.QTD_PRODUTO, NULL) AS ENTRADA,"
        "  iif(substr(N.COD_TIPO_OPERACAO_NF, 1, 1) = 'S', I.QTD_PRODUTO, NULL) AS SAIDA, PE.NOM_PESSOA AS PESSOA"
        "  FROM NOTA_FISCAL_ITEM I JOIN NOTA_FISCAL N ON N.SEQ_NOTA_FISCAL = I.SEQ_NOTA_FISCAL"
        "  LEFT JOIN PESSOA PE ON PE.NUM_PESSOA = coalesce(N.NUM_PESSOA_CLIENTE, N.NUM_PESSOA)"
        "  WHERE N.DAT_OPERACAO >= ? AND N.DAT_OPERACAO < ?"
        " UNION ALL"
        " SELECT SEQ_PRODUTO, DAT_PERDA_PRODUTO, 'PERDA', NULL, NUM_LOTE_PRODUTO, NULL, QTD_PRODUTO_PERDA, NULL"
        "  FROM SAIDA_PRODUTO_PERDA WHERE DAT_PERDA_PRODUTO >= ? AND DAT_PERDA_PRODUTO < ?"
        ") M JOIN PRODUTO P ON P.SEQ_PRODUTO = M.SEQ_PRODUTO LEFT JOIN DCB D ON D.COD_DCB = P.COD_DCB "
        "ORDER BY P.NUM_REG_MIN_SAUDE, M.DATA, M.DOCUMENTO");
    const QString inicio = QStringLiteral("2020-01-01"), fim = QStringLiteral("2021-01-01");
    Query query(sql, {inicio, fim, inicio, fim});
    // Only the query read is timed here; layout works on the rows already fetched.
    const double leitura = timedMs([&] { query.open(*db); });

    Relatorio r;
    FonteQuery fonte(query);
    r.dados = &fonte;
    livroAproximado(r);
    Documento doc(&r);
    // pagina builds the map of every page; it is timed apart so the preview and PDF figures can
    // add it once.
    const double layout = timedMs([&] { doc.pagina(); });
    // Drawing page 0 into an image the size of that page stands for what the preview does to show
    // page 1.
    const double primeira = timedMs([&] {
        QImage imagem(doc.tamanho(0).toSize(), QImage::Format_RGB32);
        QPainter p(&imagem);
        doc.desenha(p, 0);
    });
    const QString pdf = Sistema.PastaSistema + QStringLiteral("livro.pdf");
    // Processor time is sampled around the PDF step only, so it can be set beside that step's wall
    // time.
    const double cpuAntes = cpuMs();
    const double escrita = timedMs([&] { exportaPdf(doc, pdf); });
    const double escritaCpu = cpuMs() - cpuAntes;
    const double memoria = peakMiB();

    line(QStringLiteral("%1 rows of 2020 (%2 registrations), read in %3 ms; %4 pages; PDF of %5 MiB.")
             .arg(query.recordCount())
             .arg(size.products)
             .arg(leitura, 0, 'f', 0)
             .arg(doc.contagem())
             .arg(QFileInfo(pdf).size() / 1048576.0, 0, 'f', 1));
    // The first 14 bytes of /proc/loadavg hold the load averages; "?" is printed when the file
    // cannot be opened.
    line(QStringLiteral("Load average at the end: %1.").arg(QString::fromLatin1([] {
        QFile f(QStringLiteral("/proc/loadavg"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().left(14).trimmed() : QByteArray("?");
    }())));
    line(QString());
    line(QStringLiteral("| Step | Time | Goal | |"));
    line(QStringLiteral("|---|---|---|---|"));
    line(QStringLiteral("| Layout (page map of every page) | %1 ms | | |").arg(layout, 0, 'f', 0));
    line(QStringLiteral("| Preview shows page 1 (layout + drawing page 1) | %1 ms | | |").arg(layout + primeira, 0, 'f', 0));
    // The PDF goal is judged on layout plus writing, since exportaPdf ran after the separately
    // timed layout.
    line(QStringLiteral("| PDF written (layout + writing) | %1 ms wall, %2 ms processor | < 10,000 ms | %3 |")
             .arg(layout + escrita, 0, 'f', 0)
             .arg(escritaCpu, 0, 'f', 0)
             .arg(bench::verdict(layout + escrita < 10000)));
    line(QStringLiteral("| Peak resident memory | %1 MiB | < 300 MiB | %2 |")
             .arg(memoria, 0, 'f', 0)
             .arg(bench::verdict(memoria < 300)));

    // The real book of lists A1 and A2 (three medicines in four carry the flag) and the BMPO.
    db->exec(QStringLiteral("UPDATE PRODUTO SET SIT_BMPO = iif(SEQ_PRODUTO % 4 = 0, 'N', 'S')"));
    CarregaDadosEstabelecimento();
    {
        // The real book covers every day of 2020.
        const livro::Criterios criterios{QDate(2020, 1, 1), QDate(2020, 12, 31), 1};
        Relatorio abertura, r, encerramento;
        livro::montaTermo(abertura, livro::TituloAbertura);
        livro::monta(r);
        livro::montaTermo(encerramento, livro::TituloEncerramento);
        TabelaMemoria tabela;
        int folhas = 0;
        int paginas = 0;
        const QString arquivo = Sistema.PastaSistema + QStringLiteral("livro-real.pdf");
        QVector<livro::Linha> linhas;
        // The computation is timed alone and then added to the rest, so total covers criteria to
        // PDF.
        const double calculo = timedMs([&] { linhas = livro::calcula(*db, criterios); });
        const double total = calculo + timedMs([&] {
            livro::carrega(tabela, linhas);
            r.dados = &tabela;
            r.antesBanda = livro::antesBanda;
            // Each part's antesItem captures folhas by reference, so the count set below is the
            // one seen when the items are drawn.
            for (Relatorio *parte : {&abertura, &r, &encerramento})
                parte->antesItem = [&](Item &i, QString &t, const Contexto &c) { livro::antesItem(i, t, c, folhas); };
            livro::Termo termo;
            termo.titulo = QStringLiteral("medicamentos das listas A1 e A2");
            Documento doc;
            for (Relatorio *parte : {&abertura, &r, &encerramento})
                doc.adiciona(parte);
            // Sheets are counted before the layout so the page items can print the total the
            // layout then produces.
            folhas = livro::contaFolhas(doc, termo);
            doc.pagina();
            paginas = doc.contagem();
            exportaPdf(doc, arquivo);
        });
        // This peak includes the first run's memory, since ru_maxrss only grows.
        const double pico = peakMiB();
        line(QString());
        line(QStringLiteral("Specific register book, lists A1 and A2, 2020: %1 lines, %2 pages (sheet count %3); PDF of "
                            "%4 MiB.")
                 .arg(linhas.size())
                 .arg(paginas)
                 .arg(livro::textoFolhas(folhas))
                 .arg(QFileInfo(arquivo).size() / 1048576.0, 0, 'f', 1));
        line(QString());
        line(QStringLiteral("| Step | Time | Goal | |"));
        line(QStringLiteral("|---|---|---|---|"));
        line(QStringLiteral("| Book computed (movements, fold, opening balances) | %1 ms | | |").arg(calculo, 0, 'f', 0));
        line(QStringLiteral("| Criteria to PDF (computation, page count, layout, writing) | %1 ms | < 10,000 ms | %2 |")
                 .arg(total, 0, 'f', 0)
                 .arg(bench::verdict(total < 10000)));
        line(QStringLiteral("| Peak resident memory | %1 MiB | | |").arg(pico, 0, 'f', 0));
    }
    {
        TfRel_004 janela;
        // The window's criteria take dates as dd/MM/yyyy text, here the second quarter of 2020.
        janela.Criterios.dataInicial->setText(QStringLiteral("01/04/2020"));
        janela.Criterios.dataFinal->setText(QStringLiteral("30/06/2020"));
        janela.chkBalancoPerdas->setChecked(true);
        const QString arquivo = Sistema.PastaSistema + QStringLiteral("bmpo.pdf");
        int paginas = 0;
        // The timed span covers the window building the parts, the layout and writing the PDF.
        const double total = timedMs([&] {
            Documento doc;
            janela.MontaDocumento(doc);
            doc.pagina();
            paginas = doc.contagem();
            exportaPdf(doc, arquivo);
        });
        line(QString());
        line(QStringLiteral("BMPO of the second quarter of 2020, five parts: %1 pages.").arg(paginas));
        line(QString());
        line(QStringLiteral("| Step | Time | Goal | |"));
        line(QStringLiteral("|---|---|---|---|"));
        line(QStringLiteral("| Criteria to PDF (parts, complete balance over the history, layout, writing) | %1 ms | "
                            "< 5,000 ms | %2 |")
                 .arg(total, 0, 'f', 0)
                 .arg(bench::verdict(total < 5000)));
        line(QStringLiteral("| Peak resident memory | %1 MiB | | |").arg(peakMiB(), 0, 'f', 0));
    }
    return bench::exitCode();
}
