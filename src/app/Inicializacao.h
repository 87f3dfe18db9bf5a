#pragma once

#include "access/TermoUso.h"
#include "maintenance/AtualizacaoBanco.h"
#include "platform/FolderLock.h"

#include <QString>
#include <memory>

class Database;

// The start-up sequence of the program, from the main window's creation to the moment a
// logged-in user can use the side bar, as a state machine over ports. The main window implements
// the ports with its windows and the real pieces; the tests implement them with fakes over
// temporary folders. Every way the program ends on the way is a distinct outcome.
namespace Inicializacao {

enum class Desfecho {
    Pronto,                          // start-up went through (a user is logged in)
    PastaSemGravacao,                // the program folder cannot be written
    ConfiguracaoSomenteLeitura,      // the settings file cannot be written
    ConfiguracaoEmUso,               // another program holds the settings file's lock, and the user gave up
    PastaEmUso,                      // another copy of the program holds the data folder
    BancoAusenteRestauracaoRecusada, // no database and the restore was refused
    BancoAusenteRestauracaoFalhou,   // no database and no backup could be restored
    BancoNaoReconhecido,             // the file is not a database: repaired, and the program ends
    BancoInacessivel,                // the database exists but cannot be opened (lock, permission)
    EstruturaNaoAtualizada,          // the structure upgrade failed
    TermoRecusado,                   // the terms of use were not accepted
    BancoVazioRestauracaoFalhou,     // empty database, "Restaurar", and nothing was restored
    SemEstabelecimento,              // the forced establishment register was left without saving
    SemResponsavelTecnico,           // the same for the technical responsible
    SemUsuario,                      // the same for the operator (nobody can log in)
    LoginFechado,                    // the login window was closed
    AtualizacaoInstalando,           // a new version is about to be installed
    ErroInesperado                   // an error no step expected (shown by the exception filter)
};

// How a repair ended: the file mended (or rebuilt from what could be read, the user choosing it),
// not mended (the user was told why), or the user chose a backup over the rescued file.
enum class Reparo { Reparado, NaoReparado, RestaurarCopia };

// True for every outcome that ends the program.
inline bool encerra(Desfecho d) { return d != Desfecho::Pronto; }

// File names the sequence reads or writes in the program folder.
using TermoUso::ArquivoTermoUso;
inline const QString ArquivoListaProdutos = QStringLiteral("produtos_controlados.dat");
inline const QString ArquivoTesteGravacao = QStringLiteral("iswriteble.tmp");
// The file whose lock holds the data folder where the folder itself cannot be locked (beside the
// database).
inline const QString SufixoTrava = QStringLiteral(".trava");

// The texts the sequence shows.
QString msgPastaSemGravacao(const QString &pasta);
QString msgConfiguracaoSomenteLeitura();
QString msgBancoNaoEncontradoPergunta(const QString &caminho);
QString msgBancoNaoEncontrado(const QString &caminho);
QString msgBancoInacessivel(const QString &caminho, const QString &detalhe);
QString msgPastaEmUso(const QString &pasta);
inline const QString MsgVerifiqueAcessoPasta = QStringLiteral(
    "Verifique se outra cópia do QUIVAREL está aberta e se o usuário tem acesso de leitura e gravação à pasta.");
QString msgEstruturaNaoAtualizada(const QString &detalhe);
inline const QString BotaoTentarNovamente = QStringLiteral("Tentar novamente");
inline const QString BotaoSair = QStringLiteral("Sair");
QString msgBancoDanificadoPergunta(const QString &caminho);
QString msgBancoAfastado(const QString &afastado);
// A file the last clean end knew with `antes` bytes holds `agora`; it was set aside as `afastado`.
QString msgBancoEncolhidoPergunta(const QString &caminho, qint64 antes, qint64 agora, const QString &afastado);
// An empty file (0 bytes) under the database's name, set aside as `afastado`.
QString msgBancoEsvaziadoPergunta(const QString &caminho, const QString &afastado);
inline const QString MsgNenhumaCopiaRestaurada = QStringLiteral("Nenhuma cópia de segurança foi restaurada.");
inline const QString MsgCopiaRecuperada =
    QStringLiteral("Cópia de segurança foi recuperada com sucesso!\n\r\n\rPressione OK para prosseguir.");
inline const QString MsgCopiaRecuperadaBancoVazio =
    QStringLiteral("Sua cópia de segurança foi recuperada com sucesso!\n\r\n\rPressione OK para prosseguir.");
inline const QString TituloBancoVazio = QStringLiteral("Banco de dados Vazio");
extern const QString HtmlBancoVazio;
// The books `db` holds, in words ("11023 nota(s) fiscal(is) e 400 perda(s)"); empty when none.
QString livrosGuardados(Database &db);
// A file without the establishment that holds `livros`: the register is asked again, or a backup.
inline const QString TituloSemEstabelecimento = QStringLiteral("Estabelecimento não cadastrado");
QString htmlSemEstabelecimento(const QString &livros);
inline const QString MsgInventarioNecessario =
    QStringLiteral("Para permitir o lançamento das movimentações, é necessário fazer o cadastramento do inventário.\n\r"
                   "Clique OK para continuar.");
inline const QString MsgBancoComProblemas = QStringLiteral(
    "A verificação do banco de dados encontrou problemas:\n\r%1\n\r\n\rDeseja fazer a reparação do banco de "
    "dados agora?");
inline const QString MsgBancoComProblemasJanelas = QStringLiteral(
    "A verificação do banco de dados encontrou problemas:\n\r%1\n\r\n\rPara resolver o problema feche todas "
    "as telas e acesse a opção REPARAÇÃO DE DADOS do menu Ferramentas.");
inline const QString MsgChavesNfeRepetidas = QStringLiteral(
    "Há notas fiscais gravadas mais de uma vez com a mesma chave de NF-e (importadas antes desta versão do "
    "QUIVAREL): os itens de cada uma contam no estoque. Confira e exclua as notas repetidas:");
inline const QString MsgNotasSemData = QStringLiteral(
    "Há notas fiscais sem a data que as põe no estoque e nos arquivos da ANVISA (a data da venda, do "
    "recebimento ou da saída): ficam de fora do estoque, dos livros e dos arquivos enquanto não tiverem essa "
    "data. Informe a data em cada uma:");
inline const QString MsgNaoCriouPasta = QStringLiteral("Não foi possível criar a pasta ");
inline const QString MsgContacteAdministrador =
    QStringLiteral("Contacte o administrador de rede e verifique se é problema de segurança.");

// What the sequence asks of the main window and of the pieces other parts of the program build.
// Every modal window is shown from these calls and returns when it closes.
class Portas
{
public:
    virtual ~Portas() = default;

    // The terms-of-use window (it writes the acceptance file when the user agrees).
    virtual void mostraTermoUso() = 0;
    // Restores a backup archive over the database name; true when a database was restored.
    virtual bool restauraCopiaSeguranca(const QString &arquivo) = 0;
    // Repairs a database file that is not a database or is damaged inside; `motivo` says what is
    // wrong with `arquivo`. The program ends after a repair; a backup is offered otherwise (without
    // asking again when the user chose one over the rescued file).
    virtual Reparo reparaBancoDados(const QString &arquivo, const QString &motivo) = 0;
    // SQLite's quick check of the open database (the window shows it in its waiting panel): empty
    // when sound, else what is wrong. Made before the login only when the previous run did not end
    // cleanly or the file changed outside the program (EstadoBanco).
    virtual QString verificaBancoDados(Database &db);
    // Once the user is logged in: the full check of the file at `caminho` in the background,
    // offering the repair when it finds a problem; a pass lets the run record a clean end.
    virtual void verificaBancoEmSegundoPlano(const QString &caminho) = 0;
    // Brings the open database to the current structure; `alcance` says whether the file is as
    // the program left it at a clean end (the clean-ups then need not read the whole books).
    // What it did, a step that found the file damaged included.
    virtual AtualizacaoBanco::Resultado atualizaBancoDados(Database &db, AtualizacaoBanco::Alcance alcance) = 0;

    // The connectivity thread.
    virtual void iniciaConectividade() = 0;
    virtual void suspendeConectividade(bool suspender) = 0;

    // Side bar: enabled and visible, or neither.
    virtual void habilitaMenu(bool habilitar) = 0;
    // The forced registers, modal and centred.
    virtual void cadastraEstabelecimento() = 0;
    virtual void cadastraResponsavelTecnico() = 0;
    virtual void cadastraOperador() = 0;
    // The login window; it fills Usuario or leaves it empty when closed.
    virtual void mostraLogin() = 0;

    // Reloads the establishment, refreshes the status bar and the distributor-dependent buttons.
    virtual void atualizarStatusEstabelecimento() = 0;
    // Application title and the suffix added to the window caption.
    virtual void defineTitulos(const QString &tituloAplicacao, const QString &sufixoCaption) = 0;
    virtual void aplicaPermissoesOperador() = 0;
    virtual void importaListaProdutos() = 0;
    // Closes the web panel, makes the "Inventário" header active and opens the inventory register.
    virtual void abreInventario() = 0;
    virtual void mostraImportarMovimentacao(bool visivel) = 0;
    virtual void armaTimerStatusTransmissao() = 0;
};

// The sequence. One per main window; its steps are called by the window's handlers in order.
class Sequencia
{
public:
    explicit Sequencia(Portas &portas);
    ~Sequencia();

    // Main window creation: PastaSistema, the hold of the data folder, then (held) the folders bkp,
    // nfe (+ processadas) and xml.
    void criacao(const QString &pastaSistema);
    // No other copy holds the data folder: this one may write in it.
    bool pastaSegura() const { return m_trava != nullptr || !m_pastaDeOutro; }
    // First showing: the write tests. Pronto means the start-up timer may be armed. A settings file
    // another program holds is waited for only briefly (the main window is not painted meanwhile);
    // then the user is told and may try again.
    Desfecho exibicao();
    // The start-up timer: everything from the database to the login and what follows it.
    Desfecho timerLogin();

    // The connection opened by the sequence (owned here; also Database::current()).
    Database *banco() const { return m_banco.get(); }
    void fechaBanco();
    // Takes over a connection opened elsewhere (the upgrade after a restore) as Database::current().
    void adotaBanco(std::unique_ptr<Database> banco);

    // At an orderly end, with the connection closed: records the clean end when the file passed a
    // full check during this run (and nothing found it damaged since), so that the next start need
    // not read it whole. Otherwise the next start checks it in full before the login.
    void registraFimLimpo();
    // The file passed a full check (the one after the login, the closing backup's, a repair's or a
    // restore's).
    void marcaBancoVerificado() { m_bancoVerificado = true; }
    // A check found a problem the user did not repair: the next start checks first.
    void marcaBancoSuspeito() { m_bancoVerificado = false; }

private:
    Desfecho passosDoTimer(const QString &caminho);
    // Holds the data folder for the program's life (taken at the creation when it can be);
    // PastaEmUso (said) when another copy holds it, BancoInacessivel (said why) when it cannot be
    // locked.
    Desfecho seguraPasta();
    FolderLock::Result tomaPasta(QString *erro);
    Desfecho abreBanco(const QString &caminho);
    // Reads the open file whole before the login: a sound one is trusted, a damaged one is closed
    // and goes to the repair.
    Desfecho verificaBanco(const QString &caminho);
    // Damage met on the way (`erro`: what SQLite refused, when it raised): the file is read whole
    // and goes to the repair, whatever the check finds.
    Desfecho danoEncontrado(const QString &caminho, const QString &erro);
    // The repair of a damaged file, after which the program ends. When it cannot mend the file, a
    // backup is the only way in left (restoring one from the menu needs a login): it is offered,
    // the damaged file set aside first, and the steps start again on the restored file.
    Desfecho reparaOuRestaura(const QString &caminho, const QString &motivo);
    // The restore of a backup: the last one recorded, else (or when it fails) one the user picks.
    bool restauraDaConfiguracao();
    bool restauraCopia(const QString &arquivo);
    // No database under its name: `pergunta` offers a backup. Pronto when one was restored.
    Desfecho restauraBancoAusente(const QString &caminho, const QString &pergunta);
    void trataCopiaAnterior(const QString &caminho);
    int conta(const QString &sql);
    // A register the program cannot go on without: when `sqlConta` counts no row, the register is
    // forced (the side bar shut first when `fechaMenu`); false when it still counts none.
    bool forcaCadastro(const QString &sqlConta, bool fechaMenu, void (Portas::*cadastra)());

    Portas &m_portas;
    std::unique_ptr<FolderLock> m_trava;
    bool m_pastaDeOutro = false; // another copy held the folder at the creation
    std::unique_ptr<Database> m_banco;
    bool m_verificaAntesDoLogin = true;
    bool m_restaurou = false;       // another file took the database's place during this start
    bool m_recomeca = false;        // a backup replaced a damaged file: the steps run again
    bool m_bancoVerificado = false; // a full check passed during this run
};

// The support mode: the marker file is present and a support password is configured.
bool marcadorSuportePresente();
inline const QString TituloModoSuporte = QStringLiteral("Modo Suporte");
inline const QString MsgSenhaSuporteInvalida =
    QStringLiteral("Senha de suporte inválida. O QUIVAREL continua no modo normal, com o login.");
// Asks the support password and checks it against the configured hash; a wrong or cancelled one
// (told) leaves support mode off.
bool senhaSuporteConfere();

// The tasks that run once when a connectivity check first reaches the maker's service while a
// user is logged in.
class PortasConexao
{
public:
    virtual ~PortasConexao() = default;
    // The version window's check; true when a new version is about to be installed.
    virtual bool verificaVersao() = 0;
    virtual void mostraEnquete(const QString &endereco) = 0;
    virtual void mostraNovidades() = 0;
    virtual bool haJanelasAbertas() = 0;
    virtual void abreInformesTecnicos() = 0;
    virtual void mostraVerificarStatusTransmissao() = 0;
    virtual void executaSqlRemoto() = 0;
};

class TarefasAposConexao
{
public:
    // Runs the tasks; AtualizacaoInstalando when the program must end for an update.
    Desfecho executa(PortasConexao &portas);
    bool primeiraConexao() const { return m_primeiraConexao; }

private:
    bool m_primeiraConexao = true;
};

} // namespace Inicializacao
