/*
 * Checks an SNGPC file's bytes against ANVISA's schema v2.5, which libxml2 reads directly from Qt
 * resources through input callbacks. Each fault is returned as an Erro pairing the movement with
 * the problem. esquema registers the callbacks and compiles the schema one time. valida parses
 * with coletaLeitura as the process-wide handler, then validates with coletaValidacao.
 * coletaValidacao keeps one fault per node and words it through movimento and problema. linhas and
 * mensagem format the list for a log and for a dialog.
 */
#include "sngpc/ValidadorSngpc.h"

#include "platform/Errors.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <QDate>
#include <QFile>
#include <QSet>

#include <cstring>
#include <memory>
#include <mutex>

namespace ValidadorSngpc {

namespace {

// The schema's files are read from the program's resources: libxml2 asks for "qrc:/..." (the main
// file's address and the includes resolved against it) through these input callbacks.
const char PrefixoRecurso[] = "qrc:/";
// The includes are resolved against this address, so they also start with "qrc:/" and come through
// the same callbacks.
const char EsquemaPrincipal[] = "qrc:/data/sngpc/xsd-v2.5/sngpc.xsd";

// The 5 is the length of "qrc:/". A non-zero result tells libxml2 to use the callbacks below for
// that address.
int ehRecurso(const char *endereco) { return endereco && std::strncmp(endereco, PrefixoRecurso, 5) == 0; }

void *abreRecurso(const char *endereco)
{
    // Skipping the 4 characters "qrc:" keeps the slash, and the prepended ':' makes a Qt resource
    // path: "qrc:/data/x.xsd" becomes ":/data/x.xsd".
    auto arquivo = std::make_unique<QFile>(u':' + QString::fromUtf8(endereco + 4));
    if (!arquivo->open(QIODevice::ReadOnly))
        return nullptr;
    // The QFile is handed to libxml2 as the context only after a successful open; on failure
    // unique_ptr deletes it.
    return arquivo.release();
}

int leRecurso(void *contexto, char *buffer, int tamanho)
{
    // QFile::read returns the number of bytes read, 0 at the end, and -1 on error.
    return int(static_cast<QFile *>(contexto)->read(buffer, tamanho));
}

int fechaRecurso(void *contexto)
{
    // Frees the QFile made in abreRecurso.
    delete static_cast<QFile *>(contexto);
    return 0;
}

using Esquema = std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>;

// Compiled once for the life of the program.
xmlSchemaPtr esquema()
{
    // call_once registers the callbacks a single time, even when first reached from several
    // threads.
    static std::once_flag registro;
    std::call_once(registro, [] {
        // Initialised first: registering before would leave libxml2 without its own file callbacks.
        xmlInitParser();
        xmlRegisterInputCallbacks(ehRecurso, abreRecurso, leRecurso, fechaRecurso);
    });
    // Built on the first call. A null result is kept, so every later call throws again without
    // recompiling.
    static Esquema compilado = [] {
        std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> ctx(
            xmlSchemaNewParserCtxt(EsquemaPrincipal), xmlSchemaFreeParserCtxt);
        if (!ctx)
            return Esquema(nullptr, xmlSchemaFree);
        xmlSchemaSetParserStructuredErrors(
            ctx.get(), [](void *, auto) {}, nullptr);
        return Esquema(xmlSchemaParse(ctx.get()), xmlSchemaFree);
    }();
    if (!compilado)
        throw Error(QStringLiteral("O esquema SNGPC da Anvisa embutido no programa não pôde ser lido."));
    return compilado.get();
}

QString nome(const xmlNode *no)
{
    return no && no->name ? QString::fromUtf8(reinterpret_cast<const char *>(no->name)) : QString();
}

QString conteudo(const xmlNode *no)
{
    xmlChar *c = xmlNodeGetContent(no);
    // Not trimmed here; textoDe trims when it returns a match.
    const QString t = c ? QString::fromUtf8(reinterpret_cast<const char *>(c)) : QString();
    xmlFree(c);
    return t;
}

// The text of the first element named `procurado` under `no`, depth first.
QString textoDe(const xmlNode *no, const char *procurado)
{
    // Depth first, in document order. A direct match returns its trimmed text even when empty. An
    // empty result from a nested search lets the loop go on to later siblings.
    for (const xmlNode *f = no ? no->children : nullptr; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char *>(f->name), procurado) == 0)
            return conteudo(f).trimmed();
        const QString t = textoDe(f, procurado);
        if (!t.isEmpty())
            return t;
    }
    return {};
}

// "2026-03-03" becomes "03/03/2026". Text that is not an ISO date, including an empty string, is
// returned as it is.
QString data(const QString &iso)
{
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso;
}

// Example: "Entrada, nota fiscal nº 4455 de 03/03/2026". A missing number or date leaves that part
// empty.
QString nota(const QString &rotulo, const xmlNode *m, const char *numero, const char *dia)
{
    return rotulo + QStringLiteral(" nº ") + textoDe(m, numero) + QStringLiteral(" de ") + data(textoDe(m, dia));
}

QString medicamento(const xmlNode *m)
{
    return QStringLiteral("medicamento ") + textoDe(m, "registroMSMedicamento") + QStringLiteral(", lote ")
           + textoDe(m, "numeroLoteMedicamento");
}

// The movement (or the header) an element belongs to, as the user knows it.
QString movimento(const xmlNode *no)
{
    // Climbs until the parent is "medicamentos" or "insumos", where m is the movement block, or
    // until the parent is not an element. Meeting "cabecalho" on the way, including the element
    // itself, gives the header label.
    const xmlNode *m = no;
    while (m && m->parent && m->parent->type == XML_ELEMENT_NODE) {
        const QString pai = nome(m->parent);
        if (pai == u"medicamentos" || pai == u"insumos")
            break;
        if (nome(m) == u"cabecalho")
            return QStringLiteral("Cabeçalho do arquivo");
        m = m->parent;
    }
    // The climb reached the root element, so no movement encloses the node.
    if (!m || !m->parent || m->parent->type != XML_ELEMENT_NODE)
        return QStringLiteral("Arquivo");
    const QString tipo = nome(m);
    // Whether the file is an inventory is decided by the name of the root element. Every block in
    // an inventory is labelled by its medicine and lot.
    const bool inventario =
        m->doc && xmlDocGetRootElement(m->doc) && nome(xmlDocGetRootElement(m->doc)) == u"mensagemSNGPCInventario";
    if (inventario)
        return QStringLiteral("Inventário, ") + medicamento(m);
    if (tipo == u"entradaMedicamentos")
        return nota(QStringLiteral("Entrada, nota fiscal"), m, "numeroNotaFiscal", "dataNotaFiscal");
    if (tipo == u"saidaMedicamentoVendaAoConsumidor")
        return nota(QStringLiteral("Venda, notificação"), m, "numeroNotificacaoMedicamento", "dataVendaMedicamento");
    // A tipoOperacaoNotaFiscal of "3" selects the sale-to-establishment label; any other value
    // selects transfer.
    if (tipo == u"saidaMedicamentoTransferencia")
        return nota(textoDe(m, "tipoOperacaoNotaFiscal") == u"3"
                        ? QStringLiteral("Venda a estabelecimento, nota fiscal")
                        : QStringLiteral("Transferência, nota fiscal"),
                    m, "numeroNotaFiscal", "dataNotaFiscal");
    if (tipo == u"saidaMedicamentoPerda") {
        const QString dia = textoDe(m, "dataPerdaMedicamento");
        return QStringLiteral("Perda do ") + medicamento(m)
               + (dia.isEmpty() ? QString() : QStringLiteral(" de ") + data(dia));
    }
    // A block with an unknown name is reported by that name.
    return tipo;
}

// Example: a 50-character value shows as its first 40 characters followed by "...".
QString valorCurto(const xmlNode *no)
{
    QString v = conteudo(no);
    if (v.size() > 40)
        v = v.left(40) + QStringLiteral("...");
    return v;
}

// e.node may be null, and then campo is empty and the value quoted is empty.
QString problema(const xmlError &e)
{
    const auto *no = static_cast<const xmlNode *>(e.node);
    const QString campo = nome(no);
    const QString comValor = QStringLiteral("o campo %1 (\"%2\")").arg(campo, valorCurto(no));
    switch (e.code) {
    case XML_SCHEMAV_CVC_PATTERN_VALID:
    case XML_SCHEMAV_CVC_LENGTH_VALID:
    case XML_SCHEMAV_CVC_MINLENGTH_VALID: return comValor + QStringLiteral(" não está no formato exigido");
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID: return comValor + QStringLiteral(" é mais longo que o permitido");
    case XML_SCHEMAV_CVC_ENUMERATION_VALID: return comValor + QStringLiteral(" não é um dos valores aceitos");
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID: return comValor + QStringLiteral(" tem um valor fora do aceito");
    // libxml2 uses one code for both missing and unexpected children, so its English message text
    // tells them apart.
    case XML_SCHEMAV_ELEMENT_CONTENT: {
        const QString m = QString::fromUtf8(e.message);
        if (m.contains(QLatin1String("Missing child")))
            return QStringLiteral("falta um campo obrigatório dentro de ") + campo;
        return QStringLiteral("o campo %1 não é esperado nesta posição").arg(campo);
    }
    // The root element is not one the schema declares.
    case XML_SCHEMAV_CVC_ELT_1: return QStringLiteral("o arquivo não é um arquivo SNGPC (elemento raiz %1)").arg(campo);
    default:
        return campo.isEmpty() ? QStringLiteral("o arquivo não atende ao esquema da Anvisa")
                               : QStringLiteral("o campo %1 não atende ao esquema da Anvisa").arg(campo);
    }
}

struct Coleta
{
    QVector<Erro> erros;
    // Nodes are keyed by pointer. Faults without a node are never de-duplicated, since the check
    // below skips a null node.
    QSet<const void *> nos; // one fault per element: libxml2 often tells one twice
    bool malFormado = false;
};

// Warnings are skipped, and only the first parse error is recorded. e->int2 is reported as the
// column.
void coletaLeitura(void *ctx, const xmlError *e)
{
    auto *c = static_cast<Coleta *>(ctx);
    if (!e || e->level < XML_ERR_ERROR || c->malFormado)
        return;
    c->malFormado = true;
    c->erros << Erro{
        QStringLiteral("Arquivo"),
        QStringLiteral("o arquivo não é um XML bem formado (linha %1, coluna %2)").arg(e->line).arg(e->int2)};
}

void coletaValidacao(void *ctx, const xmlError *e)
{
    auto *c = static_cast<Coleta *>(ctx);
    if (!e || e->level < XML_ERR_ERROR)
        return;
    if (e->node && c->nos.contains(e->node))
        return;
    c->nos.insert(e->node);
    c->erros << Erro{movimento(static_cast<const xmlNode *>(e->node)), problema(*e)};
}

} // namespace

QVector<Erro> valida(const QByteArray &bytes)
{
    xmlSchemaPtr s = esquema();
    Coleta coleta;
    // Our own file: no network, no DTD, no entity expansion.
    xmlSetStructuredErrorFunc(&coleta, [](void *ctx, auto e) { coletaLeitura(ctx, e); });
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "sngpc.xml",
                                                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING),
                                                       xmlFreeDoc);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // The generic line is used only when the handler recorded nothing.
    if (!doc) {
        if (coleta.erros.isEmpty())
            coleta.erros << Erro{QStringLiteral("Arquivo"), QStringLiteral("o arquivo não é um XML bem formado")};
        return coleta.erros;
    }
    std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> ctx(xmlSchemaNewValidCtxt(s),
                                                                               xmlSchemaFreeValidCtxt);
    xmlSchemaSetValidStructuredErrors(
        ctx.get(), [](void *c, auto e) { coletaValidacao(c, e); }, &coleta);
    // A non-zero result with nothing collected still yields one generic fault, so the file is
    // refused.
    if (xmlSchemaValidateDoc(ctx.get(), doc.get()) != 0 && coleta.erros.isEmpty())
        coleta.erros << Erro{QStringLiteral("Arquivo"), QStringLiteral("o arquivo não atende ao esquema da Anvisa")};
    return coleta.erros;
}

QStringList linhas(const QVector<Erro> &erros)
{
    QStringList l;
    for (const Erro &e : erros)
        l << e.texto();
    return l;
}

// Example: 13 faults show the first 10, then "... e mais 3 erro(s).". Lines end in "\n\r".
QString mensagem(const QVector<Erro> &erros)
{
    constexpr int Mostrados = 10;
    QString m = MsgArquivoInvalido + QStringLiteral("\n\r\n\r");
    for (int i = 0; i < erros.size() && i < Mostrados; ++i)
        m += erros[i].texto() + QStringLiteral("\n\r");
    if (erros.size() > Mostrados)
        m += QStringLiteral("... e mais %1 erro(s).\n\r").arg(erros.size() - Mostrados);
    return m + QStringLiteral("\n\rCorrija os lançamentos indicados e gere o arquivo novamente.");
}

} // namespace ValidadorSngpc
