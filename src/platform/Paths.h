#pragma once

#include <QString>

// Where the program keeps its files.
namespace Paths {
// The data folder ("PastaSistema"), with a trailing "/": $QUIVAREL_HOME, else
// $XDG_DATA_HOME/quivarel (default ~/.local/share/quivarel).
QString pastaSistema();
// The login window's own settings file, shared by every installation of the user:
// $XDG_CONFIG_HOME/QUIVAREL.INI.
QString loginSettingsFile();
// Joins a folder and a file name with exactly one "/" between them.
QString join(const QString &folder, const QString &name);
// Creates `folder` and each missing folder above it, every one it creates readable by the user only
// (0700); true when the folder exists afterwards.
bool criaPastaPrivada(const QString &folder);
// From now on every file and folder the process creates is readable by the user only (umask 077):
// the program's files hold personal data and the support password's hash.
void restringeArquivosNovos();
} // namespace Paths
