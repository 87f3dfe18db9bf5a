#include "app/Configuracao.h"
#include "app/global.h"
#include "platform/Dialogs.h"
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

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QUIVAREL - ") + VersaoSistema);
    window.setCentralWidget(new QLabel(QStringLiteral("QUIVAREL"), &window));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
