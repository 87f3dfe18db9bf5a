/*
 * Checks an SNGPC file's bytes against ANVISA's schema and turns each libxml2 message into a
 * Portuguese line naming the movement it sits in. erros picks a schema folder: either the
 * caller's, or a temporary copy of the resources written by pastaDosRecursos. It then takes a
 * compiled schema from esquema, which caches one per folder. The bytes are parsed while a
 * process-wide structured error handler points at a Coleta, and the document is then validated
 * with anota as the validation handler. anota locates each faulty element through movimento and
 * descendente. An empty list means the file passed.
 */
#include "sngpc/ValidacaoEsquema.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <memory>

namespace ValidacaoEsquema {

namespace {

// These names serve both as resource names and as the names of the written files, so the main
// schema's includes find their siblings in the same folder.
const char *const kArquivos[] = {"sngpc.xsd", "sngpcSimpleTypes.xsd", "sngpcComplexTypes.xsd", "sngpcOperacoes.xsd"};

// libxml2 resolves the schema's includes by file name: the copies in the resources are written once
// to a private folder that lives as long as the program.
QString pastaDosRecursos()
{
    // The static folder is removed when the program ends. copiado stays false after a failed copy,
    // so the next call writes all four files again into the same folder.
    static QTemporaryDir pasta;
    static bool copiado = false;
    if (!copiado && pasta.isValid()) {
        for (const char *nome : kArquivos) {
            QFile origem(QStringLiteral(":/data/sngpc/xsd-v2.5/") + QLatin1String(nome));
            QFile destino(pasta.filePath(QLatin1String(nome)));
            if (!origem.open(QIODevice::ReadOnly) || !destino.open(QIODevice::WriteOnly)
                || destino.write(origem.readAll()) < 0)
                return {};
        }
        copiado = true;
    }
    // Returns an empty path when the folder could not be created or a copy failed; erros treats
    // that as an unreadable schema.
    return copiado ? pasta.path() : QString();
}

using Esquema = std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>;

// The compiled schema of a folder, compiled once.
xmlSchemaPtr esquema(const QString &pasta)
{
    // Keyed by folder path, and the shared_ptr frees each schema at exit. A failed compile is not
    // stored, so it is attempted again on the next call.
    static QHash<QString, std::shared_ptr<xmlSchema>> compilados;
    if (auto it = compilados.constFind(pasta); it != compilados.constEnd())
        return it->get();
    const QByteArray caminho = QFile::encodeName(QDir(pasta).filePath(QStringLiteral("sngpc.xsd")));
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> ctx(
        xmlSchemaNewParserCtxt(caminho.constData()), xmlSchemaFreeParserCtxt);
    if (!ctx)
        return nullptr;
    // Compile messages are dropped; a failure is seen only as the null result below.
    xmlSchemaSetParserStructuredErrors(ctx.get(), [](void *, xmlErrorPtr) {}, nullptr);
    std::shared_ptr<xmlSchema> s(xmlSchemaParse(ctx.get()), xmlSchemaFree);
    if (!s)
        return nullptr;
    compilados.insert(pasta, s);
    return s.get();
}

QString nome(const xmlNode *no) { return no && no->name ? QString::fromUtf8(reinterpret_cast<const char *>(no->name)) : QString(); }

QString conteudo(const xmlNode *no)
{
    // xmlNodeGetContent concatenates the text of all descendants. The result is trimmed, and the
    // libxml2 buffer is freed on every path.
    xmlChar *c = xmlNodeGetContent(no);
    const QString s = c ? QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed() : QString();
    xmlFree(c);
    return s;
}

// The first descendant element whose name is one of `nomes`, its text.
QString descendente(const xmlNode *no, std::initializer_list<const char *> nomes)
{
    // Depth first: each child's own name is tested before its subtree, and earlier siblings are
    // searched before later ones. A direct match returns its text even when empty. A nested search
    // that comes back empty lets the loop go on to later siblings.
    for (const xmlNode *f = no ? no->children : nullptr; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        for (const char *n : nomes)
            if (nome(f) == QLatin1String(n))
                return conteudo(f);
        if (const QString s = descendente(f, nomes); !s.isEmpty())
            return s;
    }
    return {};
}

// The movement an element sits in, as the user knows it.
QString movimento(const xmlNode *no)
{
    // Keys are the element names of movement blocks. An element under none of them is reported as
    // "Arquivo".
    static const QHash<QString, QString> rotulos{
        {QStringLiteral("cabecalho"), QStringLiteral("Cabeçalho do arquivo")},
        {QStringLiteral("entradaMedicamentos"), QStringLiteral("Entrada")},
        {QStringLiteral("saidaMedicamentoVendaAoConsumidor"), QStringLiteral("Venda")},
        {QStringLiteral("saidaMedicamentoTransferencia"), QStringLiteral("Saída com nota fiscal")},
        {QStringLiteral("saidaMedicamentoPerda"), QStringLiteral("Perda")},
    };
    const xmlNode *item = nullptr;   // the medicine line the element sits in, if any
    // Climbs from the element through its element ancestors, stopping at the document node. item
    // is the nearest element whose name starts with "medicamento", excluding the "medicamentos"
    // container.
    for (const xmlNode *n = no; n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        if (!item && nome(n).startsWith(QLatin1String("medicamento")) && nome(n) != u"medicamentos")
            item = n;
        // The first labelled ancestor decides. Example: a bad value inside
        // saidaMedicamentoVendaAoConsumidor, whose subtree holds number 123 and date 2024-03-05,
        // gives "Venda nº 123 de 2024-03-05".
        const auto r = rotulos.constFind(nome(n));
        if (r == rotulos.constEnd())
            continue;
        QString texto = *r;
        const QString numero = descendente(n, {"numeroNotaFiscal", "numeroNotificacaoMedicamento"});
        if (!numero.isEmpty())
            texto += QStringLiteral(" nº ") + numero;
        const QString data = descendente(n, {"dataNotaFiscal", "dataVendaMedicamento", "dataPerdaMedicamento",
                                             "dataRecebimentoMedicamento", "dataInicio"});
        if (!data.isEmpty())
            texto += QStringLiteral(" de ") + data;
        // Searches the medicine line when one was found, otherwise the whole movement, where the
        // first line's registration is taken. The header never gets a medicine.
        const xmlNode *linha = item ? item : n;
        const QString registro = descendente(linha, {"registroMSMedicamento"});
        if (!registro.isEmpty() && nome(n) != u"cabecalho")
            texto += QStringLiteral(", medicamento ") + registro + QStringLiteral(" lote ")
                     + descendente(linha, {"numeroLoteMedicamento"});
        return texto;
    }
    return QStringLiteral("Arquivo");
}

struct Coleta
{
    QStringList erros;
};

// Serves both as the process-wide parse handler and as the validation handler, with the same
// Coleta as context.
void anota(void *ctx, xmlErrorPtr e)
{
    auto *c = static_cast<Coleta *>(ctx);
    const auto *no = static_cast<const xmlNode *>(e->node);
    const QString detalhe = QString::fromUtf8(e->message ? e->message : "").trimmed();
    QString texto;
    // An element with child elements is reported as a structure fault. A leaf element is reported
    // with its trimmed value quoted. Anything else, such as a parse error without an element node,
    // gets only the line number.
    if (no && no->type == XML_ELEMENT_NODE) {
        bool temFilhos = false;
        for (const xmlNode *f = no->children; f; f = f->next)
            temFilhos = temFilhos || f->type == XML_ELEMENT_NODE;
        texto = temFilhos ? QStringLiteral("%1: o elemento %2 não tem a estrutura que a Anvisa exige")
                                .arg(movimento(no), nome(no))
                          : QStringLiteral("%1: o valor \"%3\" do elemento %2 não é aceito pela Anvisa")
                                .arg(movimento(no), nome(no), conteudo(no));
    } else {
        texto = QStringLiteral("Arquivo, linha %1: o XML não está bem formado").arg(e->line);
    }
    // libxml2's own message is appended after the Portuguese text as the technical detail.
    c->erros << texto + QStringLiteral(" (detalhe técnico: ") + detalhe + u')';
}

} // namespace

QStringList erros(const QByteArray &xml, const QString &pastaEsquema)
{
    // An empty pastaEsquema means the resources. If copying them failed, the empty path leads to
    // the schema message below.
    const QString pasta = pastaEsquema.isEmpty() ? pastaDosRecursos() : pastaEsquema;
    xmlSchemaPtr s = pasta.isEmpty() ? nullptr : esquema(pasta);
    // Reported as a one-entry list, so callers see a non-empty result and refuse the file just as
    // they would a real fault.
    if (!s)
        return {QStringLiteral("O esquema do SNGPC da Anvisa não pôde ser lido: o arquivo não pode ser verificado.")};

    Coleta coleta;
    // A fresh parser context per call, so wellFormed below describes this file alone.
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!parser)
        return {QStringLiteral("Sem memória para verificar o arquivo.")};
    // The parser's messages come to the collection while the file is read (the user-interface thread
    // is the only one that reads files with libxml2).
    xmlSetStructuredErrorFunc(&coleta, anota);
    // Its destructor clears the process-wide handler on every return path, including the early
    // returns below.
    struct Restaura
    {
        ~Restaura() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    } restaura;
    // No network and no entity substitution: the file is read as it stands.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlCtxtReadMemory(parser.get(), xml.constData(), int(xml.size()), "sngpc.xml", nullptr, XML_PARSE_NONET),
        xmlFreeDoc);
    // Both are checked, since a document may be returned while wellFormed is false.
    if (!doc || !parser->wellFormed) {
        // The generic line is added only when the handler produced nothing.
        if (coleta.erros.isEmpty())
            coleta.erros << QStringLiteral("Arquivo: o XML não está bem formado.");
        return coleta.erros;
    }
    // A validation context per call, over the shared compiled schema.
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> valida(xmlSchemaNewValidCtxt(s),
                                                                                xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(valida.get(), anota, &coleta);
    // A non-zero result with nothing collected still refuses the file, with a generic line.
    if (xmlSchemaValidateDoc(valida.get(), doc.get()) != 0 && coleta.erros.isEmpty())
        coleta.erros << QStringLiteral("Arquivo: não atende ao esquema da Anvisa.");
    return coleta.erros;
}

} // namespace ValidacaoEsquema
