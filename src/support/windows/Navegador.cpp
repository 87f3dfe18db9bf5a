#include "support/windows/Navegador.h"

Navegador &Navegador::instancia()
{
    static Navegador n;
    return n;
}
