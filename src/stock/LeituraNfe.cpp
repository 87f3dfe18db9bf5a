#include "stock/LeituraNfe.h"

#include "frame/Funcoes.h"
#include "platform/text/EntradaXml.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>

namespace nfe {

namespace {

const QString MsgDoctype = QStringLiteral("declaração DOCTYPE não é aceita em uma Nota Fiscal Eletrônica");

QString texto(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }

bool eh(const xmlNode *n, const char *nome)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome) && n->ns
           && Namespace == texto(n->ns->href);
}

const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    if (!pai)
        return nullptr;
    for (const xmlNode *n = pai->children; n; n = n->next)
        if (eh(n, nome))
            return n;
    return nullptr;
}

QString valor(const xmlNode *pai, const char *nome)
{
    const xmlNode *n = filho(pai, nome);
    if (!n)
        return {};
    xmlChar *c = xmlNodeGetContent(n);
    const QString s = texto(c).trimmed();
    xmlFree(c);
    return s;
}

// What stops the parse before the document is whole, watched while the parser builds it: a DOCTYPE
// (nothing it declares is ever read or expanded), an invoice with more items than the layout allows,
// an item with more batches and an invoice with more batches in all (each refused at the first one
// too many, however long the file).
// They are counted as the reading below takes them: the items are the det children of the first
// infNFe of the first NFe under the document element, before its total; the batches of an item are
// the children of its first prod, from its first rastro or med on, that have both nLote and dVal.
struct Vigia
{
    enum Parada { Nenhuma, Doctype, ItensDemais, LotesDemais, LotesNotaDemais } parada = Nenhuma; // why it stopped
    const xmlNode *nfe = nullptr;
    const xmlNode *inf = nullptr;
    bool total = false;
    int itens = 0;
    const xmlNode *det = nullptr;  // the item being read
    const xmlNode *prod = nullptr; // its first prod
    bool emLotes = false;          // a rastro or med of that prod began
    int lotes = 0;
    int lotesNota = 0; // the batches of every item read so far
};

void para(xmlParserCtxtPtr ctxt, Vigia::Parada parada)
{
    static_cast<Vigia *>(ctxt->_private)->parada = parada;
    xmlStopParser(ctxt);
}

void recusaDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    para(static_cast<xmlParserCtxtPtr>(ctx), Vigia::Doctype);
}

void elemento(void *ctx, const xmlChar *nome, const xmlChar *prefixo, const xmlChar *uri, int nNamespaces,
              const xmlChar **namespaces, int nAtributos, int nPadrao, const xmlChar **atributos)
{
    xmlSAX2StartElementNs(ctx, nome, prefixo, uri, nNamespaces, namespaces, nAtributos, nPadrao, atributos);
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto *v = static_cast<Vigia *>(ctxt->_private);
    const xmlNode *n = ctxt->node; // the element just built
    if (!n || n->type != XML_ELEMENT_NODE || !n->parent || v->parada != Vigia::Nenhuma)
        return;
    if (!v->nfe && eh(n, "NFe") && n->parent->parent && n->parent->parent->type == XML_DOCUMENT_NODE)
        v->nfe = n;
    else if (!v->inf && n->parent == v->nfe && eh(n, "infNFe"))
        v->inf = n;
    else if (n->parent == v->inf && !v->total) {
        if (eh(n, "total"))
            v->total = true;
        else if (eh(n, "det")) {
            if (++v->itens > kMaxItens)
                para(ctxt, Vigia::ItensDemais);
            v->det = n;
            v->prod = nullptr;
        }
    } else if (v->det && n->parent == v->det && !v->prod && eh(n, "prod")) {
        v->prod = n;
        v->emLotes = false;
        v->lotes = 0;
    } else if (v->prod && n->parent == v->prod && (eh(n, "rastro") || eh(n, "med")))
        v->emLotes = true;
}

void fimElemento(void *ctx, const xmlChar *nome, const xmlChar *prefixo, const xmlChar *uri)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto *v = static_cast<Vigia *>(ctxt->_private);
    const xmlNode *n = ctxt->node; // the element now whole
    xmlSAX2EndElementNs(ctx, nome, prefixo, uri);
    if (n && v->prod && n->parent == v->prod && v->emLotes && v->parada == Vigia::Nenhuma
        && !valor(n, "nLote").isEmpty() && !valor(n, "dVal").isEmpty()) {
        if (++v->lotes > kMaxLotes)
            para(ctxt, Vigia::LotesDemais);
        else if (++v->lotesNota > kMaxLotesNota)
            para(ctxt, Vigia::LotesNotaDemais);
    }
}

Parte parte(const xmlNode *no, const char *endereco)
{
    Parte p;
    p.documento = normalizeCpfCnpj(valor(no, "CNPJ"));
    if (p.documento.isEmpty()) {
        p.documento = normalizeCpfCnpj(valor(no, "CPF"));
        p.cpf = !p.documento.isEmpty();
    }
    p.nome = valor(no, "xNome");
    p.ie = valor(no, "IE");
    const xmlNode *e = filho(no, endereco);
    p.endereco = {valor(e, "xLgr"), valor(e, "nro"), valor(e, "xBairro"), valor(e, "cMun"), valor(e, "fone")};
    return p;
}

// The name of the first of a batch's nLote, qLote and dVal written twice (empty when none): which
// value counts cannot be told.
QString repetidoNoLote(const xmlNode *lote)
{
    for (const char *nome : {"nLote", "qLote", "dVal"}) {
        int vezes = 0;
        for (const xmlNode *n = lote->children; n; n = n->next)
            if (eh(n, nome) && ++vezes > 1)
                return QString::fromLatin1(nome);
    }
    return {};
}

// The item's values; `repetido` names an element written twice in one of its batches.
Item item(const xmlNode *det, QString &repetido)
{
    Item it;
    const xmlNode *prod = filho(det, "prod");
    it.codigo = valor(prod, "cProd");
    it.codBarra = valor(prod, "cEAN");
    // "SEM GTIN" is how the layout says there is no bar code.
    if (it.codBarra.compare(QStringLiteral("SEM GTIN"), Qt::CaseInsensitive) == 0)
        it.codBarra.clear();
    it.descricao = valor(prod, "xProd");
    it.unidade = valor(prod, "uCom");
    const xmlNode *primeiro = filho(prod, "rastro");
    if (primeiro)
        it.registroMs = valor(filho(prod, "med"), "cProdANVISA");
    else
        primeiro = filho(prod, "med");
    for (const xmlNode *n = primeiro; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (repetido.isEmpty())
            repetido = repetidoNoLote(n);
        Lote l{valor(n, "nLote"), valor(n, "qLote"), valor(n, "dVal")};
        if (!l.numero.isEmpty() && !l.validade.isEmpty())
            it.lotes.append(l);
    }
    return it;
}

// Why an invoice has no fiscal value (empty when it has): issued in the test environment, or without
// its authorisation protocol of an authorised use (100, or 150 when authorised late): none beside it
// (the bare invoice inside another wrapper, as sent for authorisation), one of another key, or
// another status.
QString semValorFiscal(const QString &ambiente, const xmlNode *protocolo, const QString &chave)
{
    if (ambiente == QLatin1String("2"))
        return QStringLiteral("foi emitida em ambiente de homologação (tpAmb 2), SEM VALOR FISCAL");
    if (!ambiente.isEmpty() && ambiente != QLatin1String("1"))
        return QStringLiteral("o ambiente de emissão (tpAmb %1) não é o de produção").arg(ambiente.left(10));
    if (!protocolo)
        return QStringLiteral("o arquivo não traz o protocolo de autorização de uso (protNFe); importe o XML da nota "
                              "autorizada (nfeProc)");
    const xmlNode *inf = filho(protocolo, "infProt");
    const QString chaveProtocolo = valor(inf, "chNFe");
    if (chaveProtocolo != (chave.startsWith(QLatin1String("NFe")) ? chave.mid(3) : chave))
        return QStringLiteral("o protocolo de autorização (protNFe) é de outra NF-e (chave \"%1\")")
            .arg(chaveProtocolo.left(50));
    const QString situacao = valor(inf, "cStat");
    if (situacao == QLatin1String("100") || situacao == QLatin1String("150"))
        return {};
    if (situacao.isEmpty())
        return QStringLiteral("o protocolo de autorização (protNFe) não informa a situação (cStat)");
    QString qual;
    if (QStringList{"101", "151", "155"}.contains(situacao))
        qual = QStringLiteral(" (cancelada)");
    else if (QStringList{"110", "301", "302", "303"}.contains(situacao))
        qual = QStringLiteral(" (uso denegado)");
    return QStringLiteral("o protocolo de autorização (protNFe) tem a situação %1%2, e só as situações 100 e 150 "
                          "autorizam o uso da NF-e")
        .arg(situacao.left(10), qual);
}

struct Documento
{
    xmlDocPtr doc = nullptr;
    ~Documento() { xmlFreeDoc(doc); }
};
struct Contexto
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ~Contexto() { xmlFreeParserCtxt(ctxt); }
};

} // namespace

QString motivoXml(int codigo)
{
    switch (codigo) {
    case XML_ERR_DOCUMENT_EMPTY: return QStringLiteral("o arquivo está vazio");
    case XML_ERR_DOCUMENT_START: return QStringLiteral("o arquivo não começa como um documento XML");
    case XML_ERR_DOCUMENT_END: return QStringLiteral("há conteúdo depois do fim do documento");
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF: return QStringLiteral("há um caractere inválido no documento");
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING: return QStringLiteral("a codificação do texto é inválida ou não é suportada");
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY: return QStringLiteral("há uma entidade não declarada");
    case XML_ERR_ENTITYREF_SEMICOL_MISSING: return QStringLiteral("falta o ';' de uma referência de entidade");
    case XML_ERR_LT_IN_ATTRIBUTE: return QStringLiteral("há um '<' dentro do valor de um atributo");
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: return QStringLiteral("há um atributo mal escrito");
    case XML_ERR_ATTRIBUTE_REDEFINED: return QStringLiteral("há um atributo repetido no mesmo elemento");
    case XML_ERR_NAME_REQUIRED: return QStringLiteral("falta o nome de um elemento");
    case XML_ERR_GT_REQUIRED: return QStringLiteral("falta o '>' que fecha uma marca");
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_TAG_NOT_FINISHED: return QStringLiteral("um elemento não foi fechado");
    case XML_ERR_TAG_NAME_MISMATCH: return QStringLiteral("a marca de fechamento não corresponde à de abertura");
    case XML_ERR_EQUAL_REQUIRED: return QStringLiteral("falta o '=' de um atributo");
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_STRING_NOT_CLOSED: return QStringLiteral("um valor entre aspas não foi aberto ou fechado");
    case XML_ERR_COMMENT_NOT_FINISHED: return QStringLiteral("um comentário não foi fechado");
    case XML_ERR_CDATA_NOT_FINISHED: return QStringLiteral("uma seção CDATA não foi fechada");
    case XML_ERR_RESERVED_XML_NAME: return QStringLiteral("a declaração XML está fora do início do documento");
    case XML_ERR_NS_DECL_ERROR: return QStringLiteral("há uma declaração de namespace inválida");
    case XML_ERR_ENTITY_LOOP:
    case XML_ERR_ENTITY_BOUNDARY: return QStringLiteral("há entidades que se repetem sem fim");
    // The parser's own limits (a text, name or look-ahead beyond its sizes, nesting beyond its depth),
    // which it reports as an internal error or a lack of memory.
    case XML_ERR_INTERNAL_ERROR:
    case XML_ERR_NO_MEMORY:
    case XML_ERR_NAME_TOO_LONG: return QStringLiteral("um trecho do documento passa dos limites do leitor de XML");
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED:
        return QStringLiteral("a declaração XML (<?xml ... ?>) está mal escrita ou não foi fechada");
    case XML_ERR_PI_NOT_STARTED:
    case XML_ERR_PI_NOT_FINISHED:
        return QStringLiteral("uma instrução de processamento (<? ... ?>) está mal escrita ou não foi fechada");
    default: return QStringLiteral("o arquivo não é um XML bem formado (erro %1 do leitor)").arg(codigo);
    }
}

QDate dataNfe(const QString &texto) { return QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd")); }

Nota le(const QByteArray &conteudo, const QString &nomeArquivo)
{
    const QString nome = QFileInfo(nomeArquivo).fileName();
    const auto falha = [&](const QString &mensagem) {
        return LeituraInvalida(mensagem + QStringLiteral("\n\r\n\r") + nome);
    };
    // The size first, before any pass over the bytes; then the attributes, which the parser checks
    // each against the others of its element.
    if (conteudo.size() > kMaxBytes)
        throw falha(MsgArquivoGrande);
    // Decoded and bounded before the parser sees it; the parser reads the text as UTF-8 whatever the
    // file declares.
    const entradaxml::Entrada entrada = entradaxml::le(conteudo);
    if (!entrada.aceita())
        throw LeituraInvalida(MsgProblemasLeitura + nome
                              + QStringLiteral(", linha %1, coluna %2: ").arg(entrada.linha).arg(entrada.coluna)
                              + entrada.motivo);
    const QByteArray utf8 = entrada.texto.toUtf8();
    Contexto c;
    if (!c.ctxt)
        throw LeituraInvalida(MsgProblemasLeitura + nome + QStringLiteral(": memória insuficiente"));
    Vigia vigia;
    c.ctxt->_private = &vigia;
    c.ctxt->sax->internalSubset = recusaDoctype;
    c.ctxt->sax->startElementNs = elemento;
    c.ctxt->sax->endElementNs = fimElemento;
    Documento d;
    d.doc = xmlCtxtReadMemory(c.ctxt, utf8.constData(), int(qMin<qsizetype>(utf8.size(), INT_MAX)), nullptr, "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
    if (vigia.parada == Vigia::ItensDemais)
        throw falha(MsgItensDemais);
    if (vigia.parada == Vigia::LotesDemais)
        throw falha(MsgLotesDemais.arg(vigia.itens));
    if (vigia.parada == Vigia::LotesNotaDemais)
        throw falha(MsgLotesNotaDemais);
    if (vigia.parada == Vigia::Doctype) {
        const int linha = c.ctxt->input ? c.ctxt->input->line : 0;
        const int coluna = c.ctxt->input ? c.ctxt->input->col : 0;
        throw LeituraInvalida(MsgProblemasLeitura + nome
                              + QStringLiteral(", linha %1, coluna %2: ").arg(linha).arg(coluna) + MsgDoctype);
    }
    if (!d.doc || !c.ctxt->wellFormed) {
        const xmlError *e = xmlCtxtGetLastError(c.ctxt);
        QString motivo = e ? motivoXml(e->code) : QStringLiteral("documento vazio ou ilegível");
        // The parser says "empty" of any text that does not start with markup.
        if (e && e->code == XML_ERR_DOCUMENT_EMPTY && !entrada.texto.trimmed().isEmpty())
            motivo = motivoXml(XML_ERR_DOCUMENT_START);
        throw LeituraInvalida(MsgProblemasLeitura + nome
                              + QStringLiteral(", linha %1, coluna %2: ").arg(e ? e->line : 0).arg(e ? e->int2 : 0)
                              + motivo);
    }

    const xmlNode *raiz = xmlDocGetRootElement(d.doc);
    const xmlNode *inf = filho(filho(raiz, "NFe"), "infNFe");
    if (!inf)
        throw falha(MsgNaoENfe);
    const xmlNode *ide = filho(inf, "ide");
    const xmlNode *emi = filho(inf, "emit");
    const xmlNode *dest = filho(inf, "dest");
    if (!ide || !emi || !dest)
        throw falha(MsgFormatoIncorreto);

    Nota nota;
    nota.numero = valor(ide, "nNF");
    QString emissao = valor(ide, "dEmi");
    if (emissao.isEmpty())
        emissao = valor(ide, "dhEmi").left(10);
    nota.emissao = dataNfe(emissao);
    QString saida = valor(ide, "dSaiEnt");
    if (saida.isEmpty())
        saida = valor(ide, "dhSaiEnt").left(10);
    nota.saida = saida.isEmpty() ? nota.emissao : dataNfe(saida);
    xmlChar *id = xmlGetProp(inf, BAD_CAST "Id");
    nota.chave = texto(id).trimmed();
    xmlFree(id);
    if (nota.chave.isEmpty())
        throw falha(MsgSemId);
    const QString motivo = semValorFiscal(valor(ide, "tpAmb"), filho(raiz, "protNFe"), nota.chave);
    if (!motivo.isEmpty())
        throw falha(MsgSemValorFiscal.arg(motivo));

    nota.emitente = parte(emi, "enderEmit");
    nota.destinatario = parte(dest, "enderDest");
    // At most kMaxItens of at most kMaxLotes batches, kMaxLotesNota in all: the parse stopped at one more.
    for (const xmlNode *n = inf->children; n && !eh(n, "total"); n = n->next) {
        if (!eh(n, "det"))
            continue;
        QString repetido;
        nota.itens.append(item(n, repetido));
        if (!repetido.isEmpty())
            throw falha(MsgElementoRepetido.arg(nota.itens.size()).arg(repetido));
    }
    return nota;
}

Nota leArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw LeituraInvalida(MsgProblemasLeitura + QFileInfo(caminho).fileName() + QStringLiteral(": ")
                              + f.errorString());
    if (f.size() > kMaxBytes) // never read into memory
        throw LeituraInvalida(MsgArquivoGrande + QStringLiteral("\n\r\n\r") + QFileInfo(caminho).fileName());
    return le(f.read(kMaxBytes + 1), caminho);
}

} // namespace nfe
