#include "app/Configuracao.h"
#include "app/Instalacao.h"
#include "app/uDmQuivarel.h"
#include "app/global.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/widgets/QtDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIVAREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUIVAREL"));

    QtDialogs dialogs;
    Dialogs::setInstance(&dialogs);
    RestauraGlobaisPadrao();

    // First start on this machine: create the data folder and the installed database.
    try {
        Instalacao::instalaSeNecessario();
    } catch (const Error &e) {
        dialogs.message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"), e.message());
        return 1;
    }
    TDmQuivarel dmQuivarel;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QUIVAREL - ") + VersaoSistema);
    window.setCentralWidget(new QLabel(QStringLiteral("QUIVAREL"), &window));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
