/*
 * Keeps the program-wide factory and refusal text in function-local statics; cria gives null until
 * a factory is installed.
 */
#include "sngpc/NavegadorOculto.h"

NavegadorOculto::~NavegadorOculto() = default;

NavegadorOculto::Fabrica &NavegadorOculto::fabrica()
{
    static Fabrica f;
    return f;
}

std::unique_ptr<NavegadorOculto> NavegadorOculto::cria()
{
    return fabrica() ? fabrica()() : nullptr;
}

QString &NavegadorOculto::recusa()
{
    static QString r;
    return r;
}
