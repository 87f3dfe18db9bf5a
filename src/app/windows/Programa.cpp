#include "app/windows/Programa.h"

#include "app/Configuracao.h"
#include "app/Instalacao.h"
#include "app/global.h"
#include "app/uDmQuivarel.h"
#include "app/uWebServices.h"
#include "app/windows/uMenu.h"
#include "platform/Paths.h"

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
