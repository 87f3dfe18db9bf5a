#pragma once

#include <memory>

class TDmQuivarel;
class TfMenu;

// The running program: the data module and the main window, in the order they come into being
// (and go in the reverse order).
struct Programa
{
    std::unique_ptr<TDmQuivarel> dmQuivarel;
    std::unique_ptr<TfMenu> menu;

    Programa();
    Programa(Programa &&) noexcept;
    Programa &operator=(Programa &&) noexcept;
    ~Programa();
};

// The program's start after the application object: a fresh installation when there is no data
// folder yet, or one without any of the program's files (raises Error when it cannot be made), the
// global records and the settings that stand for built-in values, the data module, then the main
// window shown maximised (its showing starts the start-up sequence). The entry point and the smoke
// test share it.
Programa IniciaPrograma();
