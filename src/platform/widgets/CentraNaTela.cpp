/*
 * Centers the window's frame on its screen's available area; a window without a screen stays put.
 */
#include "platform/widgets/CentraNaTela.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

void centraNaTela(QWidget &janela)
{
    if (QScreen *tela = janela.screen()) {
        QRect r = janela.frameGeometry();
        r.moveCenter(tela->availableGeometry().center());
        janela.move(r.topLeft());
    }
}
