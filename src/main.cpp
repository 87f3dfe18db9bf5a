#include "app/windows/Programa.h"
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

    const auto menu = IniciaPrograma();
    return app.exec();
}
