#pragma once

#include <QString>

// Backups of the books, without windows: the archive of one file (a consistent snapshot when the
// file is the database), the checked extraction of a backup's database, the swap of a checked file
// in place of the live one, and the compacted copy the repair puts in place.
//
// The live database is never written over before its replacement has passed every check: the old
// file (with its -wal) goes aside as ".ant" and comes back when anything fails. Archives and copies
// are readable by the user only. Failures raise Error with the Portuguese reason.
namespace CopiaSeguranca {

inline const QString MsgSemEntrada = QStringLiteral("A cópia de segurança %1 não contém o banco de dados (%2).");
inline const QString MsgArquivoDanificado =
    QStringLiteral("O arquivo %1 não é uma cópia de segurança válida ou está danificado.\n\rMotivo: %2");
inline const QString MsgNaoEBanco = QStringLiteral("A cópia de segurança não contém um banco de dados do QUIVAREL.");
inline const QString MsgBancoDanificado =
    QStringLiteral("O banco de dados da cópia de segurança está danificado.\n\rMotivo: %1");
inline const QString MsgVersaoNova = QStringLiteral(
    "A cópia de segurança foi feita por uma versão mais nova do QUIVAREL (estrutura %1; esta versão conhece "
    "até a %2). Atualize o programa antes de restaurá-la.");
inline const QString MsgFalhaTroca =
    QStringLiteral("Não foi possível substituir o banco de dados; o arquivo anterior foi mantido.\n\rMotivo: %1");
inline const QString MsgFalhaGravacao = QStringLiteral("Não foi possível gravar a cópia de segurança %1.\n\rMotivo: %2");

// Archives `arquivo` into the ZIP `arquivoZip`: one entry under the file's bare name, deflated at
// level 9, no folder, no password. A SQLite file is archived as a snapshot made with SQLite's online
// backup into a temporary file in PastaSistema (a copy of an open WAL database would miss committed
// changes). The archive is written beside the target and renamed over it when complete (an archive
// of the same name is replaced), mode 0600. False when no archive was made (`erro` says why); the
// target is then as it was.
bool CompactarArquivo(const QString &arquivo, const QString &arquivoZip, QString *erro = nullptr);

// Empty when `caminho` may replace the books: a SQLite file that opens, whose integrity check says
// "ok", that holds the program's tables and whose structure is not newer than the program's; else
// the Portuguese reason.
QString verificaBanco(const QString &caminho);

// Extracts the entry `nome` of the archive to a temporary file beside `caminhoBanco` and checks it
// (verificaBanco). Returns the checked file's path (the caller swaps it in or deletes it); raises
// Error for a missing entry, a damaged archive or a copy that fails the checks, leaving nothing behind.
QString extraiCopiaVerificada(const QString &arquivoZip, const QString &nome, const QString &caminhoBanco);

// The roll-back copy of the database: the path + ".ant".
QString caminhoAnterior(const QString &caminhoBanco);

// With the connection closed: the live file (and its -wal) go aside as ".ant" (older ones replaced)
// and `novo` takes the database's name. A failure puts the old file back and raises Error.
void substituiBanco(const QString &novo, const QString &caminhoBanco);
// Puts the ".ant" copy back under the database's name (a replacement that did not open).
bool desfazSubstituicao(const QString &caminhoBanco);

// The repair's copy: VACUUM INTO the work file "_" + name beside the database (an old one is
// deleted first), then checked as a restore checks. Returns the work file's path; raises Error when
// the database cannot be read whole or the copy fails its checks (the work file is then removed).
QString copiaCompactada(const QString &caminhoBanco);

} // namespace CopiaSeguranca
