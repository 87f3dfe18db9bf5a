// Benchmark of the door every outside XML and JSON passes: the hostile answers, invoices and files
// that crashed the program or froze its window for minutes (nesting that drove a reader's recursion,
// an encoding that hid the markup from the attribute bound, namespace declarations in scope, millions
// of JSON values, an answer listing tens of thousands of files), each read by its reader in a process
// of its own, with the time it took and that process's peak memory. Prints a Markdown section.
//
//     bench_entrada_externa [scratch folder]

#include "BenchGoal.h"

#include "platform/Errors.h"
#include "platform/net/Soap.h"
#include "registers/ListaProdutos.h"
#include "sngpc/Importar_Inventario_atual.h"
#include "sngpc/Importar_inventario_xml.h"
#include "sngpc/ValidacaoAnvisa.h"
#include "stock/ImportacaoJson.h"
#include "stock/LeituraNfe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Scratch folder, set by main before any row is run; children inherit it through fork and the
// product-list reader writes its file there.
QString g_pasta;

// Attributes whose "=" UTF-7 writes as "+AD0-": a scan of the bytes as ASCII sees none.
QByteArray atributosUtf7(int n)
{
    QByteArray a;
    // Estimate of about 14 bytes per attribute; i = 5 gives 10 bytes, seven-digit indexes 16, and
    // the array grows as needed.
    a.reserve(qsizetype(n) * 14);
    for (int i = 0; i < n; ++i)
        a += " a" + QByteArray::number(i) + "+AD0-\"\"";
    return a;
}

// 200 levels each declaring 250 prefixes, then `vazios` empty elements.
QByteArray prefixos(int vazios)
{
    QByteArray declaracoes;
    for (int i = 0; i < 250; ++i)
        declaracoes += " xmlns:p" + QByteArray::number(i) + "=\"urn:p\"";
    // 200 nested opening tags, each declaring 250 prefixes, so 50000 are in scope at the innermost
    // level, where the empty elements sit.
    return ("<n" + declaracoes + ">").repeated(200) + QByteArray("<e/>").repeated(vazios)
           + QByteArray("</n>").repeated(200);
}

// dentro follows "<infNFe" directly, so it must start with attributes or ">"; callers pass one or
// the other.
QByteArray notaFiscal(const QByteArray &declaracao, const QByteArray &dentro)
{
    return declaracao + "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe" + dentro
           + "</infNFe></NFe></nfeProc>";
}

// cabecalho is placed inside the <cabecalho start tag (attributes), corpo between <corpo> and
// </corpo>.
QByteArray inventario(const QByteArray &declaracao, const QByteArray &cabecalho, const QByteArray &corpo)
{
    return declaracao + "<mensagemSNGPCInventario xmlns=\"urn:sngpc-schema\"><cabecalho" + cabecalho
           + "><cnpjEmissor>11222333000181</cnpjEmissor><data>2026-03-01</data></cabecalho><corpo>" + corpo
           + "</corpo></mensagemSNGPCInventario>";
}

// Declarations put before a document; an empty array means none.
const QByteArray Utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>";
const QByteArray Latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// True when the reader throws Error; any other exception escapes and ends the child without a
// report.
bool recusaSoap(const QByteArray &d)
{
    try {
        soap::parseBody(d);
        return false;
    } catch (const Error &) {
        return true;
    }
}
bool recusaNfe(const QByteArray &d)
{
    try {
        nfe::le(d, QStringLiteral("nota.xml"));
        return false;
    } catch (const Error &) {
        return true;
    }
}
// The inventory reader reports a refusal in its erro text, not by throwing.
bool recusaInventario(const QByteArray &d)
{
    return !Importar_inventario_xml::leBytes(d, QStringLiteral("inventario.xml")).erro.isEmpty();
}
// The bytes are decoded as UTF-8 first; an empty optional counts as refused.
bool recusaFragmento(const QByteArray &d) { return !ValidacaoAnvisa::leFragmento(QString::fromUtf8(d)).has_value(); }
// Refused when the answer is not valid, carries an error or lists a repeated key.
bool recusaRelay(const QByteArray &d)
{
    const Importar_Inventario_atual::Resposta r = Importar_Inventario_atual::lerInventarioJson(d);
    return !r.valida || !r.erro.isEmpty() || !r.repetido.isEmpty();
}
bool recusaVendas(const QByteArray &d)
{
    try {
        importjson::leJson(d, QStringLiteral("vendas.json"), QStringLiteral("11222333000181"));
        return false;
    } catch (const Error &) {
        return true;
    }
}
// This reader takes a path, so the bytes are written to the scratch folder first; a failed write
// counts as read and misses the goal.
bool recusaListaProdutos(const QByteArray &d)
{
    const QString caminho = QDir(g_pasta).filePath(QStringLiteral("produtos_controlados.dat"));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(d) != d.size())
        return false;
    f.close();
    try {
        ListaProdutos::le(caminho);
        return false;
    } catch (const Error &) {
        return true;
    }
}

// One row: the input built and read in a child process, which reports its time and peak memory;
// the goal is a refusal within a second.
void linha(const char *oque, const std::function<QByteArray()> &dados,
           const std::function<bool(const QByteArray &)> &ler)
{
    // Carries four doubles from the child to the parent.
    int canal[2];
    if (pipe(canal) != 0)
        return;
    // Flushed before fork so stdout's buffer is not copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        // Built in the child, so the input's memory counts in the child's peak and the parent
        // stays small; only the reader's call is timed.
        const QByteArray d = dados();
        bool recusado = false;
        const double ms = bench::ms([&] { recusado = ler(d); });
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        // Time in ms, peak in MiB (ru_maxrss is in KiB on Linux), refusal flag, input size in MiB.
        const double r[4] = {ms, double(u.ru_maxrss) / 1024.0, recusado ? 1.0 : 0.0, double(d.size()) / (1 << 20)};
        // _exit skips static destructors and stdio flushing in the child.
        if (write(canal[1], r, sizeof r) != sizeof r)
            _exit(1);
        _exit(0);
    }
    close(canal[1]);
    double r[4] = {};
    const ssize_t lidos = read(canal[0], r, sizeof r);
    close(canal[0]);
    int estado = 0;
    waitpid(filho, &estado, 0);
    // Fewer than 32 bytes means the child ended before writing; the wait status tells the signal,
    // or 0 when it exited.
    if (lidos != sizeof r) {
        std::printf("| %s | ended by signal %d | refused under 1 s | %s |\n", oque,
                    WIFSIGNALED(estado) ? WTERMSIG(estado) : 0, qPrintable(bench::verdict(false)));
        return;
    }
    // Met only when refused and under 1000 ms; a quick read still misses the goal.
    std::printf("| %s (%.1f MB) | %s in %.0f ms; peak memory %.0f MiB | refused under 1 s | %s |\n", oque, r[3],
                r[2] > 0 ? "refused" : "read", r[0], r[1], qPrintable(bench::verdict(r[2] > 0 && r[0] < 1000)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the folder straight from the first argument, or the system's temporary folder.
    g_pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(g_pasta);
    std::printf("Data: the hostile inputs that crashed the program or froze its window (before the door: the "
                "fragment nested 100,000 deep ended the program by signal 11; 80,000 attributes behind UTF-7 took "
                "16-26 s; the namespace declarations 12-70 s; the relay's 8 million empty lists 23-28 s and "
                "953 MB; one key 4 million times 18.8 s; 90,000 files 7.5 s), each read in a process of its "
                "own.\n\n");
    std::printf("| Measure | Result | Goal | |\n|---|---|---|---|\n");

    // The crash: the validation answer's fragment nested 100,000 deep.
    linha(
        "Validation fragment nested 100000 deep",
        [] {
            // 100000 unclosed <a> elements, about 300 KB, nested inside the message text.
            return "<ARQUIVOS><ARQUIVO><CODIGOHASH>x</CODIGOHASH><MENSAGEMVALIDACAO>"
                   + QByteArray("<a>").repeated(100000) + "</MENSAGEMVALIDACAO></ARQUIVO></ARQUIVOS>";
        },
        recusaFragmento);
    linha(
        "Validation fragment listing 90000 files",
        [] {
            // About 128 bytes an entry, 90000 times: close to 11 MiB of well-formed XML.
            return "<ARQUIVOS>"
                   + QByteArray("<ARQUIVO><CODIGOHASH>x</CODIGOHASH><DATAVALIDACAO>05/04/2026</DATAVALIDACAO>"
                                "<MENSAGEMVALIDACAO>erro</MENSAGEMVALIDACAO></ARQUIVO>")
                         .repeated(90000)
                   + "</ARQUIVOS>";
        },
        recusaFragmento);

    // Attributes behind UTF-7.
    linha(
        "SOAP reply, UTF-7, one element of 80000 attributes",
        [] { return Utf7 + "<Envelope><Body><r" + atributosUtf7(80000) + "/></Body></Envelope>"; }, recusaSoap);
    // Roughly 15 bytes an attribute, about 26 MB in all.
    linha(
        "SOAP reply, UTF-7, one element of 1.7 million attributes",
        [] { return Utf7 + "<Envelope><Body><r" + atributosUtf7(1700000) + "/></Body></Envelope>"; }, recusaSoap);
    linha(
        "NF-e, UTF-7, one element of 80000 attributes", [] { return notaFiscal(Utf7, atributosUtf7(80000) + ">"); },
        recusaNfe);
    // About 8 MB of attributes.
    linha(
        "NF-e, UTF-7, one element of 550000 attributes", [] { return notaFiscal(Utf7, atributosUtf7(550000) + ">"); },
        recusaNfe);
    linha(
        "Inventory file or site page, UTF-7, one element of 80000 attributes",
        [] { return inventario(Utf7, atributosUtf7(80000), {}); }, recusaInventario);

    // Namespace declarations in scope.
    linha(
        "Inventory file, 200 levels of 250 prefixes, 400000 empty elements",
        [] { return inventario(Latin1, {}, prefixos(400000)); }, recusaInventario);
    linha(
        "Validation fragment, 200 levels of 250 prefixes, 400000 empty elements",
        [] { return "<ARQUIVOS><ARQUIVO>" + prefixos(400000) + "</ARQUIVO></ARQUIVOS>"; }, recusaFragmento);
    linha(
        "NF-e, 200 levels of 250 prefixes, 400000 empty elements",
        [] { return notaFiscal(Latin1, ">" + prefixos(400000)); }, recusaNfe);
    // 1.6 million × 4 bytes of <e/> plus about 1 MB of declarations stays under 10 MB.
    linha(
        "NF-e, 200 levels of 250 prefixes, 1.6 million empty elements (under its 10 MB cap)",
        [] { return notaFiscal(Latin1, ">" + prefixos(1600000)); }, recusaNfe);
    linha(
        "SOAP reply, 200 levels of 250 prefixes, 400000 empty elements",
        [] { return "<Envelope><Body>" + prefixos(400000) + "</Body></Envelope>"; }, recusaSoap);

    // One text of 10 MB, which the inventory's refusal used to quote whole.
    linha(
        "Inventory file with a batch of 10 MB",
        [] {
            // 10 << 20 bytes of 'L' as one batch number.
            return inventario(Latin1, {},
                              "<medicamentos><entradaMedicamentos><medicamentoEntrada><registroMSMedicamento>"
                              "1002300810020</registroMSMedicamento><numeroLoteMedicamento>"
                                  + QByteArray(10 << 20, 'L')
                                  + "</numeroLoteMedicamento><quantidadeMedicamento>1</quantidadeMedicamento>"
                                    "</medicamentoEntrada></entradaMedicamentos></medicamentos>");
        },
        recusaInventario);

    // Markup the door once read otherwise than the readers: a processing instruction holding ">" and
    // the closing tag, a name walked back at each "=", a document type's internal subset.
    const QByteArray escondido = "<n><?x > </n> ?>";
    // Each 16-byte piece opens <n>, then a processing instruction whose body holds "> </n>", so no
    // element is ever closed: 150000 pieces are 2.4 MB.
    linha(
        "Inventory file, a processing instruction hiding each closing tag, 150000 levels",
        [&] { return inventario({}, {}, escondido.repeated(150000)); }, recusaInventario);
    // 620000 pieces are about 9.9 MB.
    linha(
        "Inventory file, a processing instruction hiding each closing tag, 620000 levels",
        [&] { return inventario({}, {}, escondido.repeated(620000)); }, recusaInventario);
    linha(
        "NF-e, a processing instruction hiding each closing tag, 100000 levels",
        [&] { return notaFiscal({}, ">" + escondido.repeated(100000)); }, recusaNfe);
    linha(
        "SOAP reply, one name of 31 MB then 256 \"=\"",
        [] {
            // 31 << 20 bytes of one name, then 256 "=".
            return "<Envelope><Body><r " + QByteArray(31 << 20, 'a') + QByteArray(256, '=') + "/></Body></Envelope>";
        },
        recusaSoap);
    // The same name and "=" as attribute text of the cabecalho tag, after a space.
    linha(
        "Inventory file, one name of 31 MB then 256 \"=\"",
        [] { return inventario({}, ' ' + QByteArray(31 << 20, 'a') + QByteArray(256, '='), {}); }, recusaInventario);
    linha(
        "SOAP reply, a DOCTYPE of 100000 attribute lists",
        [] {
            // 24 bytes a declaration: about 2.4 MB of internal subset before the root.
            return "<!DOCTYPE Envelope [" + QByteArray("<!ATTLIST a b CDATA \"c\">").repeated(100000)
                   + "]><Envelope><Body/></Envelope>";
        },
        recusaSoap);

    // A JSON text its pass cannot read to its end, then 30 MB of empty lists.
    for (const char *valor : {"\"\t\"", "\"\\ud800\"", "\"\\'\"", ".5"})
        linha(
            qPrintable(QStringLiteral("Product file, the value %1 then 10 million empty lists")
                           .arg(QString::fromLatin1(valor).replace(u'\t', QStringLiteral("TAB")))),
            [valor] {
                // A raw tab in a string, a lone surrogate escape, a \' escape and a number without
                // a leading digit; each precedes 10 million "[]," (30 MB). The row's name shows
                // the tab as "TAB".
                return "{\"y\": " + QByteArray(valor) + ", \"x\": [" + QByteArray("[],").repeated(10000000) + "[]]}";
            },
            recusaListaProdutos);

    // JSON values in all.
    linha(
        "Relay answer of 8 million empty lists",
        [] { return "{\"dados\": {\"x\": [" + QByteArray("[], ").repeated(8000000) + "[]]}}"; }, recusaRelay);
    // "\"x\": 0, " is 8 bytes, so 4 million repeats make 32 MB before dados.
    linha(
        "Relay answer with one key 4 million times",
        [] { return "{" + QByteArray("\"x\": 0, ").repeated(4000000) + "\"dados\": {}}"; }, recusaRelay);
    linha(
        "Sales file with one key 4 million times",
        [] {
            // The header is well formed and saidas empty, so only the repeated key can cause a
            // refusal.
            return "{" + QByteArray("\"x\": 0, ").repeated(4000000)
                   + "\"header\": {\"cnpj\": \"11222333000181\", \"dataHoraProcessamento\": \"2026-03-10\"}, "
                     "\"saidas\": []}";
        },
        recusaVendas);
    linha(
        "Sales file of 8 million empty lists",
        [] {
            // 8 million "[], " make 32 MB inside x, before a well-formed header.
            return "{\"x\": [" + QByteArray("[], ").repeated(8000000)
                   + "[]], \"header\": {\"cnpj\": \"11222333000181\", \"dataHoraProcessamento\": \"2026-03-10\"}, "
                     "\"saidas\": []}";
        },
        recusaVendas);
    // The same 32 MB of lists, then an empty produtos list.
    linha(
        "Product-list file of 8 million empty lists",
        [] { return "{\"x\": [" + QByteArray("[], ").repeated(8000000) + "[]], \"produtos\": []}"; },
        recusaListaProdutos);
    // 1 when any row missed its goal; this benchmark never returns Failed.
    return bench::exitCode();
}
