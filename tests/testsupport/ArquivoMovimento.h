#pragma once

#include "frame/global.h"
#include "sngpc/Transmissao2.h"
#include "testsupport/FixtureDb.h"

#include <QDate>
#include <QStringList>

// Whether the movement file of [inicio, fim], built as the sending builds it, carries the note numbered
// `numNf`: written in it, or listed among its inconsistencies (a movement the file holds back is still
// the file's to report).
inline bool arquivoLevaNota(FixtureDb &f, const QDate &inicio, const QDate &fim, const QString &numNf)
{
    const Transmissao2::Geracao g =
        Transmissao2::geraXml(f.db(), inicio, fim, Estabelecimento.NumCpfCnpj, f.pasta().path(), false);
    return g.xml.contains(QStringLiteral("<numeroNotaFiscal>") + numNf + QStringLiteral("</numeroNotaFiscal>"))
           || g.inconsistencias.join(u'\n').contains(QStringLiteral("Nota Fiscal:") + numNf + u' ');
}
