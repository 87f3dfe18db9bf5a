#pragma once

#include <QString>

class Database;

// The structure of quivarel.dat, kept by numbered migrations: data/migrations/NNN_name.sql, run in
// order from the file's PRAGMA user_version up to the newest, each in one transaction. A line
// "-- seed: TABLE" inside a migration loads the reference rows of data/seed/TABLE.tsv there;
// "-- coluna: TABLE COLUMN definition" adds a column the table lacks (a migration may run again).
// "$BRANCOS" in a migration stands for the characters the program reads as blank, as an SQL text
// (sqlBlanks, frame/Funcoes.h). Each migration commits with the mark that the ledger's rebuild is due.
namespace Esquema {

// The newest version the program knows.
int versaoMaisRecente();

// Brings an open database up to the newest version; returns how many migrations ran. A file made
// by a newer program raises Error and is left untouched; a failing migration is rolled back whole.
int atualiza(Database &db);
// The same, up to version `ate` only (the structure a file of that version has).
int atualiza(Database &db, int ate);

// Runs migration `versao` again on a database that has it, its seed files read from the folder
// `pastaSementes` instead of the program's own (a test runs a migration over a small fixture).
void executaMigracao(Database &db, int versao, const QString &pastaSementes);

// Loads the seed file `arquivo` (a header line of column names, then tab-separated rows, "\N" for
// null) into `tabela`; with `soFaltantes` a row whose key exists is left as it is. Returns the
// rows inserted.
int carregaSemente(Database &db, const QString &tabela, const QString &arquivo, bool soFaltantes = false);

// Creates the installed database at `path` (schema, code rows and reference data), readable by
// the user only. The file is built beside the target and moved into place when complete, so a
// failure leaves no half-made database; an existing file is never replaced (raises Error).
void criaBancoInstalado(const QString &path);

} // namespace Esquema
