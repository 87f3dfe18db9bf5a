#pragma once

#include <QString>

namespace TermoUso {

// The file in the program folder that records the acceptance of the terms of use: the terms window
// writes it, the start-up asks for the terms while it is missing.
inline const QString ArquivoTermoUso = QStringLiteral("sngpc_termo_uso.dat");

} // namespace TermoUso
