/*
 * Turns a municipality code into its name and state abbreviation with one query. A code of 0 or
 * less, or one with no row, keeps the struct's placeholders.
 */
#include "frame/Municipio.h"

#include "platform/db/Database.h"

#include <QSqlQuery>

DescricaoMunicipio DescreveMunicipio(Database &db, const QVariant &codMunicipio)
{
    DescricaoMunicipio d;
    const qint64 cod = codMunicipio.toLongLong();
    // A null or non-numeric value converts to 0, so it returns the placeholders without querying.
    if (cod <= 0)
        return d;
    QSqlQuery q = db.exec(QStringLiteral("SELECT M.NOM_MUNICIPIO, U.SIG_UF FROM MUNICIPIO M "
                                         "LEFT JOIN UF U ON U.COD_UF = M.COD_UF WHERE M.COD_MUNICIPIO = ?"),
                          {cod});
    if (q.next()) {
        d.municipio = q.value(0).toString();
        if (!q.value(1).isNull())
            d.uf = q.value(1).toString();
    }
    return d;
}
