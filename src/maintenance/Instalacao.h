#pragma once

#include <QString>

// The fresh installation: the first start on a machine without a data folder.
namespace Instalacao {

// When the data folder (`pasta`, default Paths::pastaSistema()) does not exist, creates it
// (private to the user) with a new installed quivarel.dat (mode 0600) and returns true. An existing
// folder is left as it is, whatever it holds. Raises Error when the folder or file cannot be made;
// nothing half-made is left behind.
bool instalaSeNecessario(const QString &pasta = {});

} // namespace Instalacao
