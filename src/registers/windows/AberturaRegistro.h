#pragma once

#include "app/windows/uForm_Modelo.h"

#include <QMdiArea>
#include <QMdiSubWindow>

// The register of class `Janela` already open in the main window's work area, brought to the
// front; nullptr when none is open.
template <typename Janela>
Janela *TrazRegistroAberto()
{
    QMdiArea *area = Tform_modelo::janelaPrincipal().areaMdi;
    if (!area)
        return nullptr;
    for (QMdiSubWindow *sub : area->subWindowList())
        if (auto *janela = qobject_cast<Janela *>(sub->widget())) {
            area->setActiveSubWindow(sub);
            sub->showMaximized();
            return janela;
        }
    return nullptr;
}
