#pragma once

#include <QStringList>

class QWidget;

// The list of inconsistencies that the movement file and the inventory import show without criteria:
// one line per inconsistency (a line may hold several, split at "\n\r"), under the caller's title.
// Shown modally; returns when the user closes it.
namespace TfRel_100
{
void Mostrar(QWidget *pai, const QString &titulo, const QStringList &erros);
}
