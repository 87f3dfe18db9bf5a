/*
 * Starts the application: it installs the message-box dialogs, runs IniciaPrograma and enters the
 * event loop, or shows the startup Error's message and exits with code 1.
 */
#include "app/windows/Programa.h"
#include "app/windows/uFormMensagem.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/widgets/QtDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIVAREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUIVAREL"));

    // Missing buttons become empty captions, since QStringList::value returns an empty string past
    // the end.
    QtDialogs dialogs([](QWidget *parent, const QString &caption, const QString &html, const QStringList &buttons) {
        TformMensagem box(parent);
        return box.Exibir(html, 0, 0, caption, buttons.value(0), buttons.value(1), buttons.value(2));
    });
    Dialogs::setInstance(&dialogs);

    Programa programa;
    try {
        programa = IniciaPrograma();
    } catch (const Error &e) {
        dialogs.message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"), e.message());
        return 1;
    }
    return app.exec();
}
