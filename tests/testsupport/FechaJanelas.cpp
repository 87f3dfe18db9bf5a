/*
 * Gathers parentless top-level windows into guards before deleting any, so one already destroyed
 * with another is skipped.
 */
#include "testsupport/FechaJanelas.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

void fechaJanelasAbertas()
{
    QList<QPointer<QWidget>> janelas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            janelas << w;
    for (const QPointer<QWidget> &w : janelas)
        delete w.data();
}
