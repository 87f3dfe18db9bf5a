#pragma once

#include <QString>
#include <QVariantList>

// The statement trace of support mode: before a statement runs, its text and the values bound to
// it are saved to a file of the program folder (replacing the file), so that support can run it
// again by hand. A trace is an aid: failing to write it never stops the work.
namespace RastroSql {

// The file's text: the statement, then one "-- ?N = value" line per bound value (NULL for null).
QString texto(const QString &sql, const QVariantList &valores = {});

// In support mode only: `arquivo` in the program folder.
void grava(const QString &arquivo, const QString &sql, const QVariantList &valores = {});

// Whatever the mode: `arquivo` in `pasta` (the few statement files the program always leaves, and
// the routines that receive the program folder and the mode from their caller).
void gravaEm(const QString &pasta, const QString &arquivo, const QString &sql, const QVariantList &valores = {});

} // namespace RastroSql
