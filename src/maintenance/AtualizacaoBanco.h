#pragma once

#include "platform/Progress.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Database;

// The structure upgrade that runs at every start and after every restore, on the open connection:
// the pending migrations (which fail loudly and leave the file as it was), then the reference rows
// the program relies on and the clean-ups that keep the books' invariants, then the merge of
// products that share a registration, then the stock rebuild when one is due.
//
// Every clean-up, reference step and the merge runs in its own transaction: a failing step is rolled
// back whole, the others go on, and one message at the end names the steps that failed (a step
// that finds the file damaged ends the upgrade instead, see executa). A migration, and a step that
// changed movement, loss or inventory rows, marks the ledger's rebuild due in its own commit
// (ledger::markRebuildDue), so the same run rebuilds it, or the next start when this one is cut
// short. The connection stays open.
namespace AtualizacaoBanco {

inline const QString MsgVerificando = QStringLiteral("Verificando o banco de dados...");
inline const QString MsgCriandoCid = QStringLiteral("Criando tabela CID...");
inline const QString MsgAguarde = QStringLiteral("Aguarde...");
inline const QString MsgValidando = QStringLiteral("Validando Banco de Dados");
inline const QString MsgFimAtualizacaoEstoque = QStringLiteral("Fim da atualização do estoque.");
inline const QString MsgErroRecalculo = QStringLiteral("Erro ao recalcular o estoque.\n\r");
inline const QString PerguntaRecuperarCopia = QStringLiteral("Deseja recuperar cópia de segurança ?");
inline const QString MsgPassosComFalha = QStringLiteral(
    "Algumas verificações do banco de dados não puderam ser concluídas e foram desfeitas; o QUIVAREL "
    "tentará novamente no próximo início.\n\r\n\r");
// The progress bar's range while the steps run.
inline constexpr int TotalProgresso = 98;

// Files the duplicate-product merge writes in the program folder.
inline const QString ArquivoRegistrosDuplicados = QStringLiteral("a-num-reg-duplicados.txt");
inline const QString ArquivoSqlDuplicados = QStringLiteral("a-reg-min-duplicados.sql");
// "Log duplicidade produtos - yyyy-MM-dd HHmmss.txt"
QString nomeLogDuplicidade(const QDateTime &quando);

// The value of SISTEMA/RECALCULAR_ESTOQUE_VERSAO that makes the next upgrade rebuild the ledger
// (a restore writes it before the file is replaced). The marker otherwise names the program version
// whose rebuild the ledger holds: a new version rebuilds it once.
inline const QString MarcadorRecalcular = QStringLiteral("x");
void marcaRecalculo();

struct Falha
{
    int passo = 0;       // the step's number in the upgrade's order
    QString descricao;   // what the step does, in Portuguese
    QString erro;
};

enum class Recalculo {
    SemInventario, // no ledger is kept (no inventory date and not a distributor): nothing rebuilt
    EmDia,         // the marker is current and the ledger has rows
    Recalculado,   // rebuilt, marker written, "Fim da atualização do estoque." shown
    Falhou         // the rebuild raised: its message shown, the marker kept
};

struct Resultado
{
    int migracoes = 0;
    QList<Falha> falhas;
    bool livroAlterado = false; // a step changed movement, loss or inventory rows
    bool danificado = false;    // a step found the file damaged (SQLite: malformed, not a database)
    Recalculo recalculo = Recalculo::SemInventario;
};

// How much of the books the clean-ups read. A file as the program left it at its last clean end
// holds only what the program wrote, and the faults its own writes can leave are found through
// indexes and marks (`SoEscritoPeloPrograma`). Any other file (a
// restore, an unclean end, a file changed or brought in from outside) is read whole
// (`Completo`), and so is one whose structure this run brought up to date.
enum class Alcance { Completo, SoEscritoPeloPrograma };

// The whole upgrade on `db`, reporting to `progresso` ("Verificando o banco de dados...", one
// position per step out of TotalProgresso; "Validando Banco de Dados" with total 0 at the end).
// A step or the ledger rebuild that finds the file damaged ends the upgrade there: nothing more is
// written, no failure is shown, and `danificado` leaves the check and the repair to the caller.
// Raises when a migration fails or the file belongs to a newer program (or, damaged, cannot be
// brought to the current structure).
Resultado executa(Database &db, const ProgressCallback &progresso = {}, Alcance alcance = Alcance::Completo);

// The merge of products that share a registration, in one transaction; what it did, line by line,
// as written to the log files. `livroAlterado` tells whether rows of the books moved.
struct Unificacao
{
    QStringList log;
    bool livroAlterado = false;
};
Unificacao unificaProdutosDuplicados(Database &db);

// The rebuild of the ledger when due: while a ledger is kept (an inventory date, or a distributor),
// when ESTOQUE is empty, the file marks its rebuild due (ledger::rebuildDue) or the marker is not
// the current value (or `forcar`). Loads the inventory date and the distributor flag into
// Estabelecimento. A failed rebuild is told and returns Falhou; a damaged file raises its DbError
// instead.
Recalculo recalculaEstoqueSeNecessario(Database &db, bool forcar, const ProgressCallback &progresso = {});

// Opening the database for the upgrade that follows a restore. A file that does not open as a
// database: its message, then "Deseja recuperar cópia de segurança ?"; yes copies it aside as
// "quivarel yyyy-MM-dd HHmmss.err" (never over an existing file) and runs `restauraCopiaLocal`;
// no, or any other failure to open, ends the program.
enum class Abertura { Aberto, Restaurado, Encerrar };
Abertura abreBanco(const QString &caminho, std::unique_ptr<Database> &banco,
                   const std::function<void()> &restauraCopiaLocal);

} // namespace AtualizacaoBanco
