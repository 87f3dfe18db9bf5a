#include "support/windows/Navegador.h"

#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

Navegador &Navegador::instancia()
{
    static Navegador n;
    return n;
}

QString Navegador::motivoSemPaginasWeb()
{
    if (geteuid() != 0)
        return {};
    // The engine's own ways of running without its sandbox.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return {};
    const QString NoSandbox = QStringLiteral("--no-sandbox");
    if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts).contains(NoSandbox))
        return {};
    // Command-line flags reach the engine only after --webEngineArgs.
    const QStringList argumentos = QCoreApplication::arguments();
    const qsizetype inicio = argumentos.indexOf(QStringLiteral("--webEngineArgs"));
    if (inicio >= 0 && argumentos.mid(inicio + 1).contains(NoSandbox))
        return {};
    return MsgPaginasWebComoRoot;
}
