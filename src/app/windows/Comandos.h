#pragma once

#include <QHash>
#include <QString>
#include <functional>

class TfMenu;

// The side bar's table of command name -> action. The main window only dispatches: its guards
// (permission, inventory, online, ...) come from MenuLateral, the action from here.
//
// A new window gets its command with one line in Comandos.cpp, through its own opener:
//     {QStringLiteral("btnCadX"), registro<TfCad_X>(menu)},
// A command without an entry here stays disabled on the side bar.
namespace Comandos {

using Acoes = QHash<QString, std::function<void()>>;

Acoes acoes(TfMenu &menu);

} // namespace Comandos
