#pragma once

#include <QString>

class QAbstractItemModel;
class QLabel;
class QTableView;
class QWidget;

// Pieces the pickers and list tabs of the registers share.

// The title band's text of a picker: bold, larger than the body ("Consultar Medicamento").
QLabel *TituloLocalizar(QWidget *pai, const QString &texto);
// A read-only list over `modelo`: whole rows selected one at a time, no row numbers, rows painted
// by PintaLinhaGrid.
QTableView *GradeLista(QWidget *pai, const QString &nome, QAbstractItemModel *modelo);
