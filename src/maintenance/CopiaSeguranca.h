#pragma once

#include <QString>
#include <QStringList>

// Backups of the books, without windows: the archive of one file (a consistent snapshot when the
// file is the database), the checked extraction of a backup's database, the swap of a checked file
// in place of the live one, and the compacted copy the repair puts in place.
//
// The live database is never written over before its replacement has passed every check: the old
// file is kept as ".ant" and comes back when anything fails; the replacement takes the name in one
// rename, so the name always holds a database. Archives and copies
// are readable by the user only. Failures raise Error with the Portuguese reason.
namespace CopiaSeguranca {

inline const QString MsgSemEntrada = QStringLiteral("A cópia de segurança %1 não contém o banco de dados (%2).");
inline const QString MsgArquivoDanificado =
    QStringLiteral("O arquivo %1 não é uma cópia de segurança válida ou está danificado.\n\rMotivo: %2");
inline const QString MsgNaoEBanco = QStringLiteral("A cópia de segurança não contém um banco de dados do QUIVAREL.");
inline const QString MsgBancoDanificado =
    QStringLiteral("O banco de dados da cópia de segurança está danificado.\n\rMotivo: %1");
inline const QString MsgBancoEmUsoDanificado =
    QStringLiteral("O banco de dados em uso está danificado e não pôde ser lido por inteiro.\n\rMotivo: %1");
inline const QString MsgTabelasIlegiveis = QStringLiteral("Tabelas que não puderam ser lidas por inteiro: %1.");
inline const QString MsgEsquemaIlegivel =
    QStringLiteral("A estrutura do banco de dados (a lista de tabelas, consultas e índices) não pôde ser lida.");
// The repair's lines for a schema that could not be read whole.
inline const QString MsgEsquemaRefeito = QStringLiteral(
    "Estrutura do banco de dados: partes ilegíveis; as consultas, os gatilhos e os índices foram refeitos pela "
    "estrutura do programa");
inline const QString MsgTabelaSemDefinicao =
    QStringLiteral("%1: definição perdida; recriada vazia (não se sabe quantas linhas foram perdidas)");
inline const QString MsgDestinoEmUso = QStringLiteral(
    "O arquivo %1 é usado pelo QUIVAREL (o próprio banco de dados) e não pode receber a cópia de segurança. "
    "Escolha outro nome ou outra pasta.");
inline const QString MsgVersaoNova = QStringLiteral(
    "A cópia de segurança foi feita por uma versão mais nova do QUIVAREL (estrutura %1; esta versão conhece "
    "até a %2). Atualize o programa antes de restaurá-la.");
inline const QString MsgFalhaTroca =
    QStringLiteral("Não foi possível substituir o banco de dados; o arquivo anterior foi mantido.\n\rMotivo: %1");
inline const QString MsgSemEspacoRestauracao = QStringLiteral(
    "Não há espaço livre suficiente no disco para restaurar a cópia de segurança: o banco de dados da cópia "
    "ocupa %1 e há %2 livres. Libere espaço (apague arquivos desnecessários ou cópias antigas da pasta bkp) e "
    "tente novamente. Nada foi alterado.");
inline const QString MsgFalhaGravacao =
    QStringLiteral("Não foi possível gravar a cópia de segurança %1.\n\rMotivo: %2");

// Archives `arquivo` into the ZIP `arquivoZip`: one entry under the file's bare name, deflated at
// level 9, no folder, no password. A SQLite file is archived as a snapshot made with SQLite's online
// backup into a temporary file in PastaSistema (a copy of an open WAL database would miss committed
// changes). The archive is written beside the target and renamed over it when complete (an archive
// of the same name is replaced), mode 0600. False when no archive was made (`erro` says why); the
// target is then as it was. A target that is the file itself, the live database or one of its
// journals (by any name or link) is refused.
bool CompactarArquivo(const QString &arquivo, const QString &arquivoZip, QString *erro = nullptr);

// The program's own backup of the database at `caminhoBanco`: as CompactarArquivo, but the snapshot
// is checked first (verificaBanco) and a damaged one is not archived: false, with `danificado` set
// and `erro` saying what is wrong (a backup the restore would refuse must not take the place of the
// last good one).
bool CopiaDoBanco(const QString &caminhoBanco, const QString &arquivoZip, QString *erro, bool *danificado);
inline const QString MsgCopiaBancoDanificado = QStringLiteral(
    "A cópia de segurança não foi feita: o banco de dados em uso está danificado e a cópia não passou na "
    "verificação.\n\rMotivo: %1\n\r\n\rDeseja fazer a reparação do banco de dados agora?");

// Whether `nome` is the name the automatic backup gives its archives: "BD" + the establishment's
// CNPJ + " yyyy-MM-dd HHmmss.bkp".
bool ehNomeCopiaAutomatica(const QString &nome);
// Where the dialog that picks a backup to restore starts: the backup folder (`pastaBkp`, else
// `pastaSistema` + "bkp/"), unless it holds no archive and the program folder does (an installation
// brought back with its backup beside it): then the newest of those.
QString pastaDoDialogo(const QString &pastaBkp, const QString &pastaSistema);

// Empty when `caminho` may replace the books: a SQLite file that opens, whose integrity check says
// "ok", that holds the program's tables and whose structure is not newer than the program's; else
// the Portuguese reason.
QString verificaBanco(const QString &caminho);
// The same, naming the file in `msgDanificado` ("%1": the reason) when it is damaged.
QString verificaBanco(const QString &caminho, const QString &msgDanificado);

// The remote restore's download in the data folder.
inline const QString ArquivoRestauracaoRemota = QStringLiteral("restaurar_bkp.zip");

// Room a restore leaves free on the data folder's disk beyond the restored copy.
inline constexpr qint64 MargemEspacoLivre = qint64(64) * 1024 * 1024;

// Extracts the entry `nome` of the archive to a temporary file beside `caminhoBanco` and checks it
// (verificaBanco). The extraction writes no more than the size the archive declares, and is refused
// before it starts when that size does not fit the disk's free space minus MargemEspacoLivre. Returns the checked
// file's path (the caller swaps it in or deletes it); raises Error for a missing entry, a damaged archive or a copy
// that fails the checks, leaving nothing behind.
QString extraiCopiaVerificada(const QString &arquivoZip, const QString &nome, const QString &caminhoBanco,
                              qint64 margemLivre = MargemEspacoLivre);

// The roll-back copy of the database: the path + ".ant".
QString caminhoAnterior(const QString &caminhoBanco);
// Removes the roll-back copy (with its journal), once the file that replaced it has proved itself.
void removeAnterior(const QString &caminhoBanco);

// With the connection closed: the live file is kept as ".ant" (a second name of it, made before; an
// older one replaced; its journal consolidated first) and `novo` is renamed over the database's
// name in one step. A failure leaves the old file under its name and raises Error.
void substituiBanco(const QString &novo, const QString &caminhoBanco);
// Puts the ".ant" copy back under the database's name (a replacement that did not open).
bool desfazSubstituicao(const QString &caminhoBanco);

// Removes what an interrupted backup or restore left behind: the snapshots ("copia-*.tmp") and
// extracted copies ("restaurar-*.tmp") in `pastaSistema`, the remote restore's download, and the
// partial archives in `pastaBkp` (may be empty).
void removeSobras(const QString &pastaSistema, const QString &pastaBkp);

// What a repair could not read: one line per table with rows lost (rows kept, rows lost), and the
// movements and registers lost, named as the user knows them (a note's number, kind and date, with
// the items kept of a note whose header was lost: medicine, batch and quantity; a loss and an
// inventory row by medicine; the establishment, technical responsible and operators, and any person
// kept notes name; a medicine by registration and bar code), from what the copy kept and what the
// intact indexes still tell.
struct Perdas
{
    QStringList tabelas;
    QStringList movimentos;
    bool vazias() const { return tabelas.isEmpty(); }
};
// The same as plain text, a line each (the list the repair writes beside the database).
QString textoPerdas(const Perdas &perdas);

// The repair's copy: the work file "_" + name beside the database (an old one is deleted first),
// rebuilt table by table from the database's tables read without their indexes, the indexes then
// built anew from the rows, and checked as a restore checks. So damage confined to indexes is
// mended and no row is lost. Without `perdas`, a table that cannot be read whole raises Error
// (naming every such table); with it, every row that can be read is kept, a page at a time, and
// `perdas` says what was lost (the ledger is then to be rebuilt from the movements kept). Returns
// the work file's path; raises Error when the copy fails its checks (the work file is then removed);
// the message speaks of the database in use, never of a backup's.
QString copiaCompactada(const QString &caminhoBanco, Perdas *perdas = nullptr);

} // namespace CopiaSeguranca
