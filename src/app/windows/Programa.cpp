/*
 * Runs the start-up steps in a fixed order. The data module is created before the main window,
 * which is then shown maximised, and both are moved out inside the returned Programa.
 */
#include "app/windows/Programa.h"

#include "frame/Configuracao.h"
#include "maintenance/Instalacao.h"
#include "frame/global.h"
#include "frame/uDmQuivarel.h"
#include "frame/uWebServices.h"
#include "app/windows/uMenu.h"
#include "platform/Paths.h"

// Special members are defaulted here, where both owned types are complete, as unique_ptr's deleter
// requires.
Programa::Programa() = default;
Programa::Programa(Programa &&) noexcept = default;
Programa &Programa::operator=(Programa &&) noexcept = default;
Programa::~Programa() = default;

Programa IniciaPrograma()
{
    Paths::restringeArquivosNovos();
    Instalacao::instalaSeNecessario();
    RestauraGlobaisPadrao();
    Configuracao::carregaServicos();
    CarregaConfiguracaoServicos();
    Programa programa;
    programa.dmQuivarel = std::make_unique<TDmQuivarel>();
    programa.menu = std::make_unique<TfMenu>();
    programa.menu->showMaximized();
    return programa;
}
