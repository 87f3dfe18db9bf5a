#pragma once

#include "platform/Progress.h"

#include <QString>
#include <functional>

class Database;

// The tools of the side bar's "Ferramentas" and "Quivarel" groups that work without a window.
namespace Ferramentas {

// "Apagar o Inventário": deletes the inventory, moves the establishment's inventory date to the
// previous one and rebuilds the stock ledger, all in one unit of work; then the establishment
// record in memory follows. Raises the database error (nothing changed) when any step fails.
void ApagarInventario(Database &db, const std::function<void()> &recalculaEstoque);

// A file name made safe for a desktop folder: no path separators, control characters or leading
// dots; blanks collapsed.
QString nomeArquivoSeguro(const QString &nome);

// The desktop shortcut of "Criar Atalho no Desktop": an XDG .desktop file in `pastaDesktop` that
// starts `executavel` in the program folder. Returns the shortcut's name (without ".desktop");
// raises Error when the file cannot be written.
QString CriaAtalhoDesktop(const QString &pastaDesktop, const QString &executavel, const QString &nomeExe,
                          const QString &nomSigla);

// The questions of "Importar Inventário (Anvisa)": whether the user's answers lead to the import,
// to the on-line manual page on importing the inventory, or to nothing (a question closed).
enum class DestinoImportacaoInventario { Importar, Manual, Nada };
DestinoImportacaoInventario PerguntasImportarInventario();
// The manual page shown when the answers do not lead to the import.
QString enderecoManualImportacaoInventario();
inline const QString TituloManualImportacaoInventario =
    QStringLiteral("QUIVAREL - Importação do Inventário Atual");

// The automatic transmission-status check (timer after login): runs when the inventory date is set
// or for a distributor, records the check in the settings and, on-line, calls `validar` (the
// silent validation query). False when it did not get as far as calling it.
bool VerificarTransmissaoAutomatica(const std::function<void()> &validar);

} // namespace Ferramentas
