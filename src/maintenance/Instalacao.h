#pragma once

#include <QString>

// The fresh installation: the first start on a machine without a data folder, or with one that
// holds none of the program's files (made empty for it).
namespace Instalacao {

// When the data folder (`pasta`, default Paths::pastaSistema()) does not exist, creates it
// (private to the user) with a new installed quivarel.dat (mode 0600) and returns true; so too in an
// existing folder that holds none of the program's files (the folder itself is left as it is). A
// folder with the program's files (a backup archive among them) is left as it is, database or not (the start-up offers
// a restore when the database is missing). Raises Error when the folder or file cannot be made; nothing half-made is
// left behind.
bool instalaSeNecessario(const QString &pasta = {});

} // namespace Instalacao
