#pragma once

#include <QString>
#include <QVariant>

class Database;

// Municipality and state shown for a code: "???" and "??" when there is none.
struct DescricaoMunicipio
{
    QString municipio = QStringLiteral("???");
    QString uf = QStringLiteral("??");
};
DescricaoMunicipio DescreveMunicipio(Database &db, const QVariant &codMunicipio);
