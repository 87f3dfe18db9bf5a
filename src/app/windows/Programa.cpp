#include "app/windows/Programa.h"

#include "app/Configuracao.h"
#include "app/global.h"
#include "app/windows/uMenu.h"

std::unique_ptr<TfMenu> IniciaPrograma()
{
    RestauraGlobaisPadrao();
    Configuracao::carregaServicos();
    auto menu = std::make_unique<TfMenu>();
    menu->showMaximized();
    return menu;
}
