#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The attributes of one element bounded before an XML reader sees them. Qt's and libxml2's readers
// check every attribute of a start tag against the others it carries: one element of 80,000
// attributes takes them half a minute, and a reply or file of some megabytes holds millions. No
// document the program reads carries more than a few per element, so a start tag beyond the bound
// is refused by a scan of the text (linear, without a reader) before the reading starts.
namespace xmlatributos {

// The most attributes (namespace declarations included) one element may carry.
inline constexpr int Maximo = 256;

// "um elemento traz mais de 256 atributos": the reason, for the caller's message.
QString motivo();

struct Excesso
{
    bool excede = false;
    int linha = 0;  // of the start tag's attribute one too many (1-based)
    int coluna = 0; // in characters of the text (or bytes of an ASCII-compatible encoding)
};

// The first start tag with more than Maximo attributes. `bytes` are read by their byte order mark,
// or as UTF-16/UTF-32 when they start with '<' so written; else as an ASCII-compatible encoding.
Excesso verifica(QByteArrayView bytes);
Excesso verifica(QStringView texto);

} // namespace xmlatributos
