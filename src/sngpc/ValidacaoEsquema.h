#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The last gate of every SNGPC file (movement and inventory) before it is sent or saved for ANVISA:
// the file is read and validated against ANVISA's schema v2.5, which travels inside the program
// (data/sngpc/xsd-v2.5). A file that is not well-formed or not valid is never offered.
namespace ValidacaoEsquema {

// The problems of the file as its bytes (ISO-8859-1 as declared), in Portuguese, each naming the
// movement it sits in ("Venda nº 123 de 2024-03-05: ..."); empty when the file is valid.
// `pastaEsquema` empty: the schema in the program's resources; else the folder holding sngpc.xsd.
QStringList erros(const QByteArray &xml, const QString &pastaEsquema = {});

inline const QString MsgArquivoInvalido = QStringLiteral(
    "O arquivo não foi enviado nem salvo: ele não atende ao esquema do SNGPC da Anvisa (versão 2.5).\n\r"
    "Corrija as movimentações abaixo e gere o arquivo novamente.\n\r\n\r");

} // namespace ValidacaoEsquema
