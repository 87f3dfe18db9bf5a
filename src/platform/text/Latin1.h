#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text for files declared ISO-8859-1 (the SNGPC files): XML escaping, the Windows-1252 punctuation
// that users paste from word processors mapped to plain characters, and the encoding itself. A
// character that has no ISO-8859-1 form and no plain stand-in is never silently dropped: it is
// reported to the caller, who lists it to the user.
namespace Latin1 {

// "&", "<", ">", '"' and "'" written as entities; the characters XML 1.0 forbids (control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF, lone surrogates) become
// a blank, so that the document stays well-formed.
QString escapeXml(const QString &text);
// `text` with the characters XML 1.0 forbids replaced by a blank (what escapeXml writes for them).
QString blankXmlForbidden(const QString &text);

// The control characters (U+0000 to U+001F) made blanks: XML 1.0 forbids most of them, and the
// tabs and line breaks it allows are stripped from a file sent as one line, which would change
// the value without a word.
QString blankControls(const QString &text);

// Curly quotes, dashes, ellipsis, bullet, euro and the like replaced by plain characters; the other
// characters are returned as they are.
QString mapPunctuation(const QString &text);

// The characters of `text` (after mapPunctuation) that ISO-8859-1 cannot hold, each once, in order.
QStringList unmappable(const QString &text);

struct Encoded
{
    QByteArray bytes;          // unmappable characters written as "?"
    QStringList unmappable;    // as unmappable()
};
Encoded encode(const QString &text);

// Writes `text` encoded to `path` through a temporary file, so a failure leaves the old file whole.
// Throws Error (Portuguese message naming the file) when it cannot be written.
void writeFile(const QString &path, const QString &text);

} // namespace Latin1
