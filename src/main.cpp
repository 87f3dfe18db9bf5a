#include "app/Instalacao.h"
#include "app/uDmQuivarel.h"
#include "app/windows/Programa.h"
#include "app/windows/uMenu.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/widgets/QtDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIVAREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUIVAREL"));

    QtDialogs dialogs;
    Dialogs::setInstance(&dialogs);

    // First start on this machine: create the data folder and the installed database.
    try {
        Instalacao::instalaSeNecessario();
    } catch (const Error &e) {
        dialogs.message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"), e.message());
        return 1;
    }
    TDmQuivarel dmQuivarel;

    const auto menu = IniciaPrograma();
    return app.exec();
}
