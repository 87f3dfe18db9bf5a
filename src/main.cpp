#include "app/Configuracao.h"
#include "app/global.h"
#include "app/windows/uMenu.h"
#include "platform/Dialogs.h"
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

    TfMenu menu;
    menu.showMaximized();
    return app.exec();
}
