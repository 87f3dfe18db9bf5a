#pragma once

#include "frame/windows/uForm_Rel_Modelo.h"

#include <QStringList>

// The list of inconsistencies that the movement file and the inventory import show without
// criteria: a portrait report of red lines in Courier New, one row per inconsistency (a row may
// hold several lines, split at "\n\r"), under the caller's title. It previews by itself shortly
// after it is shown.
class TfRel_100 : public TfForm_Rel_Modelo
{
    Q_OBJECT

public:
    explicit TfRel_100(QWidget *parent = nullptr);

    // Adds one row to `memDados`.
    void AdicionaErro(const QString &erro);

    // Creates the window, fills it, starts it automatically and shows it modally with `titulo`;
    // returns when the user closes it.
    static void Mostrar(QWidget *pai, const QString &titulo, const QStringList &erros);

    static inline const QString NomeRelatorioDesenhado = QStringLiteral("Inconsistências Importação Inventário.");
};
