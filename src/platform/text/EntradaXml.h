#pragma once

#include <QByteArrayView>
#include <QString>

class QXmlStreamReader;

// The one door every XML from outside (a service's reply, an answer's fragment, an invoice, an
// inventory file or page) passes before a reader maps it. The bytes are decoded by an accepted list
// (UTF-8 and US-ASCII; UTF-16 and UTF-32 told by their byte order mark, or by a leading "<" so
// written; ISO-8859-1, ISO-8859-15; Windows-1252) and any other encoding is refused by its name, so
// that no text hides its markup from the bounds. Then one linear pass over the text, before any
// reader, reading its markup as the readers do (a processing instruction ends at "?>", a comment at
// "-->"), bounds what costs a reader more than its bytes: elements nested deeper than a reader's stack
// allows, elements and attributes in all, attributes of one element (Qt's and libxml2's readers check
// each against the others), namespace declarations in scope (looked up one by one for every name),
// and the length of one text, comment, processing instruction or name; a document type declaration
// (DOCTYPE), whose internal subset readers parse before refusing it, is refused. No document the
// program reads comes near any bound.
namespace entradaxml {

// The most attributes (namespace declarations included) one element may carry.
inline constexpr int MaximoAtributos = 256;

struct Limites
{
    int profundidade = 64;     // elements open at once
    qint64 nos = 1000000;      // elements and attributes in all
    int declaracoes = 256;     // namespace declarations in scope at once
    qsizetype texto = 1 << 20; // characters of one text, attribute value, CDATA section, comment, PI or name
};

struct Entrada
{
    QString texto;  // the document decoded
    QString motivo; // why it was refused, in Portuguese, without its place; empty when accepted
    int linha = 0;  // where (1-based): the line and character of the text (for a byte not of the
                    // encoding, that byte's)
    int coluna = 0;
    bool aceita() const { return motivo.isEmpty(); }
};

// Decodes `bytes` by the accepted list and bounds the text.
Entrada le(QByteArrayView bytes, const Limites &limites = {});
// Bounds a text already decoded (a document carried inside another one).
Entrada verifica(QString texto, const Limites &limites = {});
// Only the decoding: the text, or an empty text with the reason in `motivo`.
QString decodifica(QByteArrayView bytes, QString *motivo);

// "um elemento traz mais de 256 atributos": the reason of the bound on one element.
QString motivoAtributos();

// Why Qt's reader stopped, in Portuguese and saying what is wrong (without the place).
QString motivoLeitor(const QXmlStreamReader &leitor);

} // namespace entradaxml
