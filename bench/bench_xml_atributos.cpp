// Benchmark of the bound on the attributes of one element in every XML reader: a SOAP reply, an
// NF-e, an inventory file and a page saved from ANVISA's site, each with one element of many
// attributes, refused before the reader checks each attribute against the others; and, for the
// figure of that check, Qt's reader alone over one element of 20,000 attributes. Prints a Markdown
// section.
//
//     bench_xml_atributos [scratch folder]

#include "BenchGoal.h"

#include "platform/Errors.h"
#include "platform/net/Soap.h"
#include "platform/text/EntradaXml.h"
#include "sngpc/Importar_inventario_xml.h"
#include "stock/LeituraNfe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <cstdio>
#include <functional>

namespace {

QByteArray atributos(int n)
{
    QByteArray a;
    a.reserve(qsizetype(n) * 12);
    for (int i = 0; i < n; ++i)
        a += " a" + QByteArray::number(i) + "=\"1\"";
    return a;
}

// One row: `ler` must refuse the document (return true) within a second.
void linha(const char *oque, int n, const QByteArray &documento, const std::function<bool(const QByteArray &)> &ler)
{
    bool recusado = false;
    const double ms = bench::ms([&] { recusado = ler(documento); });
    std::printf("| %s with one element of %d attributes (%.1f MB) refused | %.1f ms | under 1 s | %s |\n", oque, n,
                double(documento.size()) / (1 << 20), ms, qPrintable(bench::verdict(recusado && ms < 1000)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Data: documents of each reader with one element carrying tens of thousands to millions of "
                "attributes; at most %d are read.\n\n",
                entradaxml::MaximoAtributos);
    std::printf("| Measure | Result | Goal | |\n|---|---|---|---|\n");

    for (const int n : {80000, 2800000}) {
        linha("A SOAP reply", n, "<Envelope><Body><r" + atributos(n) + "/></Body></Envelope>", [](const QByteArray &d) {
            try {
                soap::parseBody(d);
                return false;
            } catch (const Error &) {
                return true;
            }
        });
    }
    linha("An NF-e", 80000,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe"
              + atributos(80000) + "/></NFe></nfeProc>",
          [](const QByteArray &d) {
              try {
                  nfe::le(d, QStringLiteral("nota.xml"));
                  return false;
              } catch (const Error &) {
                  return true;
              }
          });
    const auto inventario = [](const QByteArray &d) {
        return !Importar_inventario_xml::leBytes(d, QStringLiteral("inventario.xml")).erro.isEmpty();
    };
    const QByteArray cabeca = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mensagemSNGPCInventario "
                              "xmlns=\"urn:sngpc-schema\"><cabecalho";
    linha("An inventory file", 40000, cabeca + atributos(40000) + "/></mensagemSNGPCInventario>", inventario);
    linha("A page saved from ANVISA's site", 160000, cabeca + atributos(160000) + "/></mensagemSNGPCInventario>",
          inventario);

    // The most the bounds let through: a file of 30 MB whose every element carries the most
    // attributes an element may, read or refused (by the elements and attributes in all) in time.
    {
        const QByteArray elemento = "<x" + atributos(entradaxml::MaximoAtributos) + "/>";
        const QByteArray d = cabeca
                             + "><cnpjEmissor>11222333000181</cnpjEmissor><data>2026-03-01</data></cabecalho><corpo>"
                             + elemento.repeated((30 << 20) / elemento.size()) + "</corpo></mensagemSNGPCInventario>";
        bool lido = false;
        const double ms = bench::ms([&] { lido = !inventario(d); });
        std::printf("| An inventory file of %.1f MB, every element with %d attributes, %s | %.1f ms | under 10 s | "
                    "%s |\n",
                    double(d.size()) / (1 << 20), entradaxml::MaximoAtributos, lido ? "read" : "refused", ms,
                    qPrintable(bench::verdict(ms < 10000)));
    }

    // What the bound spares: Qt's reader alone over one element of 20,000 attributes (four times
    // as many take it about sixteen times as long).
    const QByteArray sozinho = "<r" + atributos(20000) + "/>";
    const double ms = bench::ms([&] {
        QXmlStreamReader r(sozinho);
        while (!r.atEnd())
            r.readNext();
    });
    std::printf("| For comparison: Qt's reader alone over one element of 20000 attributes | %.1f ms | | |\n", ms);
    return bench::exitCode();
}
