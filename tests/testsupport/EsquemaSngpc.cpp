#include "testsupport/EsquemaSngpc.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QString>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

void coleta(void *ctx, const char *fmt, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    static_cast<QStringList *>(ctx)->append(QString::fromUtf8(buf).trimmed());
}

} // namespace

QStringList validaEsquemaSngpc(const QByteArray &xml)
{
    QStringList erros;
    const QByteArray xsd = QByteArrayLiteral(QUIVAREL_SHARED_DIR "/formats/sngpc/xsd-v2.5/sngpc.xsd");
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> pctx(
        xmlSchemaNewParserCtxt(xsd.constData()), xmlSchemaFreeParserCtxt);
    if (!pctx)
        return {QStringLiteral("esquema não encontrado")};
    xmlSchemaSetParserErrors(pctx.get(), coleta, coleta, &erros);
    std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)> schema(xmlSchemaParse(pctx.get()), xmlSchemaFree);
    if (!schema)
        return erros << QStringLiteral("esquema inválido");
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), "sngpc.xml", nullptr, XML_PARSE_NONET),
        xmlFreeDoc);
    if (!doc)
        return erros << QStringLiteral("XML mal formado");
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> vctx(xmlSchemaNewValidCtxt(schema.get()),
                                                                               xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidErrors(vctx.get(), coleta, coleta, &erros);
    if (xmlSchemaValidateDoc(vctx.get(), doc.get()) != 0 && erros.isEmpty())
        erros << QStringLiteral("inválido");
    return erros;
}
