/*
 * Holds the shared lookup queries and the fixed therapeutic-class list, and records the instance
 * most recently constructed as the one instance() returns. Localizar opens a query on the current
 * database when needed and then locates a row by a text prefix.
 */
#include "frame/uDmQuivarel.h"

#include "platform/db/Database.h"

namespace {
TDmQuivarel *g_instance = nullptr;
}

TDmQuivarel::TDmQuivarel()
    : vw_cliente(QStringLiteral("SELECT * FROM VW_CLIENTE ORDER BY NOM_PESSOA")),
      vw_login(QStringLiteral("SELECT * FROM vw_login ORDER BY NOM_PESSOA")),
      vw_Operador(QStringLiteral("SELECT * FROM vw_Operador")),
      vw_laboratorio(QStringLiteral(
          "SELECT 0 AS NUM_PESSOA_LABORATORIO, '-- Todos --' AS NOM_PESSOA_LABORATORIO "
          " WHERE EXISTS (SELECT 1 FROM VW_LABORATORIO) "
          "UNION ALL "
          "SELECT NUM_PESSOA, iif(NOM_SIGLA IS NOT NULL, NOM_SIGLA, NOM_PESSOA) FROM VW_LABORATORIO "
          "ORDER BY NOM_PESSOA_LABORATORIO COLLATE PTBR")),
      memClasseTerapeutica({{0, QStringLiteral("Todas")},
                            {1, QStringLiteral("Antimicrobiano")},
                            {2, QStringLiteral("Medicamento Controlado")}})
{
    g_instance = this;
}

TDmQuivarel::~TDmQuivarel()
{
    // The pointer is cleared only if no later instance has replaced it.
    if (g_instance == this)
        g_instance = nullptr;
}

TDmQuivarel *TDmQuivarel::instance() { return g_instance; }

bool TDmQuivarel::Localizar(Query &query, const QString &campo, const QString &valor)
{
    try {
        if (!query.isOpen()) {
            Database *db = Database::current();
            if (!db)
                return false;
            query.open(*db);
        }
        return query.locate(campo, [&valor](const QVariant &v) {
            // The match is a case-sensitive prefix: "Ana" matches "Ana Paula" but not "ana". Null
            // fields never match, and an empty valor matches any non-null field.
            return !v.isNull() && v.toString().startsWith(valor, Qt::CaseSensitive);
        });
    } catch (...) {
        // Any failure to open or locate is reported as not found.
        return false;
    }
}
