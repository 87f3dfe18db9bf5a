/*
 * Starts the application: it installs the Qt translations and the embedded browser and routes
 * every choice dialog to the program's own message form. It then starts the program and runs the
 * event loop. A start-up Error is shown in a box and ends the run with exit code 1.
 */
#include "support/Verificar_Versao.h"
#include "app/windows/Programa.h"
#include "support/windows/uBrowser.h"
#include "frame/windows/uFormMensagem.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/widgets/QtDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The web views share their graphics context with the windows (asked before the application).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QtDialogs::instalaTraducoesQt();
    TfBrowser::InstalaNavegador();
    QApplication::setApplicationName(QStringLiteral("QUIVAREL"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUIVAREL"));

    // value() returns an empty string for a missing index, so a choice with one or two buttons
    // leaves the other captions blank.
    QtDialogs dialogs([](QWidget *parent, const QString &caption, const QString &html, const QStringList &buttons,
                         const Dialogs::ChoiceShape &shape) {
        TformMensagem box(parent);
        return box.Exibir(html, shape.width, shape.height, caption, buttons.value(0), buttons.value(1),
                          buttons.value(2), shape.glyphs[0], shape.glyphs[1], shape.glyphs[2], shape.layout);
    });
    Dialogs::setInstance(&dialogs);

    // Declared outside the try so the data module and main window live until exec() returns; if
    // start-up throws, they are released on return.
    Programa programa;
    try {
        programa = IniciaPrograma();
        VerificarVersao::ConfirmaAtualizacao();
    } catch (const Error &e) {
        dialogs.message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"), e.message());
        return 1;
    }
    return app.exec();
}
