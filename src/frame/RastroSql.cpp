/*
 * Builds a statement's trace text (the statement, then one comment line per bound value, numbered
 * from 1) and writes it over a file. grava writes only in administrator mode, and gravaEm always
 * writes.
 */
#include "frame/RastroSql.h"

#include "frame/global.h"
#include "platform/Paths.h"

#include <QFile>

namespace RastroSql {

QString texto(const QString &sql, const QVariantList &valores)
{
    QString t = sql + u'\n';
    for (int i = 0; i < valores.size(); ++i)
        t += QStringLiteral("-- ?%1 = %2\n")
                 .arg(i + 1)
                 .arg(valores[i].isNull() ? QStringLiteral("NULL") : valores[i].toString());
    return t;
}

void grava(const QString &arquivo, const QString &sql, const QVariantList &valores)
{
    if (Sistema.ModoAdministrador)
        gravaEm(Sistema.PastaSistema, arquivo, sql, valores);
}

void gravaEm(const QString &pasta, const QString &arquivo, const QString &sql, const QVariantList &valores)
{
    QFile f(Paths::join(pasta, arquivo));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(texto(sql, valores).toUtf8());
}

} // namespace RastroSql
