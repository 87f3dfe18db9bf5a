#pragma once

#include "platform/db/Query.h"

#include <QString>
#include <QVector>

// One row of the therapeutic-class pick list of the report criteria.
struct ClasseTerapeutica
{
    int cod_tipo_classe_terapeutica;
    QString des_tipo_classe_terapeutica;
};

// The data module: the shared queries over the program's one connection (Database::current()),
// closed until a caller opens them, and the one lookup routine Localizar.
class TDmQuivarel
{
public:
    TDmQuivarel();
    ~TDmQuivarel();
    TDmQuivarel(const TDmQuivarel &) = delete;
    TDmQuivarel &operator=(const TDmQuivarel &) = delete;

    // The program's data module ("DmQuivarel"), created before the main window; the last one
    // constructed and still alive, null when there is none.
    static TDmQuivarel *instance();

    // Buyers (category CLI) with state, municipality, category, document type and issuer; by name.
    Query vw_cliente;
    // Persons who log in (OPE and RET) with the state of their municipality; by name.
    Query vw_login;
    // How many persons can log in: the start-up's count, over the same view.
    inline static const QString SqlContaLogin = QStringLiteral("select count(*) from vw_login");
    // Operators (OPE) with the state of their municipality.
    Query vw_Operador;
    // Laboratories as (NUM_PESSOA_LABORATORIO, NOM_PESSOA_LABORATORIO): the short name when set,
    // else the name; led by 0 "-- Todos --" when at least one laboratory exists; by that name.
    Query vw_laboratorio;
    // 0 "Todas", 1 "Antimicrobiano", 2 "Medicamento Controlado".
    const QVector<ClasseTerapeutica> memClasseTerapeutica;

    // Opens `query` when closed and makes current the first row whose `campo` begins with `valor`
    // (case-sensitive). False when no row matches or anything fails; never reports or throws.
    bool Localizar(Query &query, const QString &campo, const QString &valor);
};
