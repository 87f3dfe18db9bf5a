#pragma once

#include <memory>

class TfMenu;

// The program's start after the application object: the global records, the settings that stand
// for built-in values, a fresh installation when there is no data folder yet, then the main window
// shown maximised (its showing starts the start-up sequence). The entry point and the smoke test
// share it.
std::unique_ptr<TfMenu> IniciaPrograma();
