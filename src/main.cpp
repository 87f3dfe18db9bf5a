#include "app/Configuracao.h"
#include "app/Instalacao.h"
#include "app/uDmQuivarel.h"
#include "app/global.h"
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
    RestauraGlobaisPadrao();
    Configuracao::carregaServicos();

    // First start on this machine: create the data folder and the installed database.
    try {
        Instalacao::instalaSeNecessario();
    } catch (const Error &e) {
        dialogs.message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"), e.message());
        return 1;
    }
    TDmQuivarel dmQuivarel;

    TfMenu menu;
    menu.showMaximized();
    return app.exec();
}
