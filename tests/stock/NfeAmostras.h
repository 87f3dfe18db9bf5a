#pragma once

#include "testsupport/TestFiles.h"

#include <QByteArray>
#include <QString>

// The NF-e samples (copies of the shared formats folder's, with their licence), and small edits of them (one per case).
inline QByteArray amostraNfe(const QString &nome)
{
    return readFile(QStringLiteral(QUIVAREL_TEST_DATA "/nfe/") + nome);
}
inline const QString Nfe2Lotes = QStringLiteral("sample-procNFe-med-rastro-2lotes.xml");
inline const QString NfeIsento = QStringLiteral("sample-procNFe-med-isento.xml");
inline const QString NfeAlfanumerico = QStringLiteral("sample-procNFe-med-rastro-cnpj-alfanumerico.xml");
inline const QString Nfe310 = QStringLiteral("sample-procNFe-v3.10-med-lotes-sem-rastro.xml");
inline const QString NfeRaizNua = QStringLiteral("negative-bare-NFe-root-sped-nfe-nfe_layout4.xml");

// The sample with each `de` replaced by `para`, in order.
inline QByteArray editaNfe(QByteArray xml, std::initializer_list<std::pair<const char *, const char *>> trocas)
{
    for (const auto &[de, para] : trocas)
        xml.replace(de, para);
    return xml;
}
