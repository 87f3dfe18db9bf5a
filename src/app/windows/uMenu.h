#pragma once

#include "app/Inicializacao.h"
#include "app/MenuLateral.h"
#include "platform/Progress.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <functional>

class ConnectivityMonitor;
namespace EstadoBanco {
class VerificacaoFundo;
}
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTextBrowser;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The main window: an MDI parent with the side bar of commands, the status bar, the waiting panel,
// the web panel, the pop-up alert and the timers; it runs the start-up sequence when first shown
// and owns the program's one database connection.
class TfMenu : public QMainWindow,
               private Inicializacao::Portas,
               private Inicializacao::PortasConexao,
               private MenuLateral::Contexto
{
    Q_OBJECT

public:
    explicit TfMenu(QWidget *parent = nullptr);
    ~TfMenu() override;

    // Shared members other windows reach.
    QMdiArea *mdiArea = nullptr;
    QFrame *mxMenuLateral = nullptr;
    QStatusBar *barraStatus = nullptr;
    QFrame *pnlInicializando = nullptr;
    QLabel *lblMensagem = nullptr;
    QLabel *lblAguarde = nullptr;
    QProgressBar *progressBD = nullptr;
    QFrame *pnlBrowser = nullptr;
    QLabel *lblTitulo = nullptr;
    QTextBrowser *wbMenu = nullptr;
    QWidget *m_visaoWeb = nullptr; // the web panel's browser, when the program installed one
    QFrame *popAlert = nullptr;
    QLabel *popAlertTitle = nullptr;
    QLabel *popAlertMessage = nullptr;
    QTimer *timerLogin = nullptr;
    QTimer *timerStatusTransmissao = nullptr;
    QTimer *timerTelaInventario = nullptr;

    // Status bar panels, left to right.
    QLabel *pnlConexao = nullptr;
    QLabel *pnlVersao = nullptr;
    QLabel *pnlUsuarioTitulo = nullptr;
    QLabel *pnlUsuario = nullptr;
    QLabel *pnlTipo = nullptr;
    QLabel *pnlEstabelecimento = nullptr;

    // A side-bar header (QPushButton) or button (QToolButton) by its component name.
    QWidget *componenteMenu(const QString &nome) const;

    // Brings an open child window named `nome` (upper case, "_" ignored) to the front.
    bool AtivarJanela(const QString &nome);
    // Adds a window as a maximised child of the MDI area.
    QMdiSubWindow *abreFilha(QWidget *janela);
    void OcultarPainelNavegador();
    void AbrirPaginaWeb(const QString &endereco, const QString &titulo, const QString &falha = {});

    // The waiting panel: shows the message and the bar (total 0: no bar); AvancarProgresso moves
    // the bar one step; the callback hands long loops the panel.
    void mostraAguarde(const QString &mensagem, int total = 0);
    void escondeAguarde();
    void AvancarProgresso();
    ProgressCallback progresso();
    // The stock rebuild's progress: its caption in lblMensagem, its reading and counting in
    // lblAguarde; when it ends both labels get their texts back and the panel goes.
    ProgressCallback progressoRecalculo();

    // The pop-up alert (the silent validation reports through it).
    // A valid `cor` colours the message; the next alert is navy again.
    void mostraAlerta(const QString &mensagem, const QString &titulo = QStringLiteral("Mensagem"),
                      const QColor &cor = {});

    void AtualizarStatusEstabelecimento();
    // Merges the distributor's product list into PRODUTO (distributor establishments only).
    void AtualizaProdutosDistribuidor();
    // The structure upgrade on the open connection (opened first when a restore closed it), with
    // the waiting panel; a restore calls it after writing the recalculation marker.
    void AtualizarBancoDados();

    // Backups, restore and repair (uMenu_Copias.cpp).
    // The archive of one file (the database as a consistent snapshot); false when none was made.
    bool CompactarArquivo(const QString &arquivo, const QString &arquivoZip);
    // Restores the entry `nome` of a backup archive over the database once the copy passed its
    // checks, then marks the ledger for a rebuild and runs the upgrade; false (and the reason shown)
    // when nothing was restored, the live file then as it was.
    bool RestaurarCopiaSeguranca(const QString &arquivo, const QString &nome);
    // The automatic backup (at exit, "Fazer Cópia Remota", and without the remote question before an
    // update ends the program); errors of the archive reach the caller.
    void FazerCopiaSeguranca(bool perguntaRemota = true);
    // Replaces the database with a checked, compacted copy; false (and the message shown) when the
    // file stayed as it was. The connection stays closed.
    bool RepararBancoDados();
    // The repair of a damaged file: as RepararBancoDados, but a table that cannot be read whole
    // keeps every row that can; what was lost is shown (and written beside the database) and the
    // user chooses between the rescued file (the ledger then rebuilt from the movements kept) and a
    // backup. The connection stays closed.
    Inicializacao::Reparo reparaResgatando();
    // The program's own backup of the database into `arquivo`, checked before it is archived. A
    // damaged one is not archived: the user is told and offered the repair, and false comes back
    // (the archive must not become the last backup). Other failures raise Error. The waiting panel
    // is hidden whenever no archive was made.
    bool copiaVerificada(const QString &arquivo);
    // Puts the checked copy in the database's place; false (and the message shown) when the old
    // file stayed.
    bool colocaCopiaReparada(const QString &copia);
    // A backup picked in the dialog, restored (as often as the user picks one that fails); false
    // when the dialog was cancelled.
    bool restauraDoDialogo();
    // Side-bar commands.
    void FazerCopiaLocal();
    void RecuperarCopiaLocal();
    void ComandoRepararBancoDados();
    // The program's connection, opened when closed; false when it could not be opened.
    bool AbrirConexao();
    // A page of the maker's server saved in a file, shown as text in the web panel (no scripts).
    void MostrarPaginaArquivo(const QString &arquivo, const QString &titulo);
    void TarefasAposConexao();
    // Connectivity result handed over by the connectivity thread (on the main thread).
    void defineConexao(bool online);
    ConnectivityMonitor *conectividade() const { return m_conectividade; }
    void btnCadInventarioClick();
    // After an operator's login: what the permission table denies is disabled.
    void aplicaPermissoesOperador() override;
    // Runs a side-bar command by its component name, through its guards.
    void executaComando(const QString &nome);

    // Tools the side bar runs.
    void recalcularEstoque();
    void apagarInventario();
    // The clearing of the movements (modal); the ledger is rebuilt after it whatever it did.
    void apagarMovimentacoes();
    void criarAtalho();

    bool fechando() const { return m_fechando; }
    bool logado() const { return m_logado; }
    Inicializacao::Desfecho desfecho() const { return m_desfecho; }

    // Hooks that later pieces of the program fill.
    std::function<void()> fazerCopiaSeguranca; // the automatic backup at exit
    // Restores a backup archive over the database (start-up offers); true when restored.
    std::function<bool(const QString &arquivo)> restaurarCopiaSeguranca;
    // The local restore command (a file that is not a database is replaced through it).
    std::function<void()> restaurarCopiaLocal;
    // Repairs a damaged database file at start-up.
    std::function<Inicializacao::Reparo()> repararBancoDados;
    std::function<void()> verificarTransmissaoAutomatica; // the silent validation query

signals:
    // Start-up ended the program, or reached a logged-in user (Pronto).
    void inicializacaoConcluida(Inicializacao::Desfecho desfecho);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Wheel turns of the whole application reach a focused grid or list as arrow keys.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Start-up handlers.
    void FormCreate();
    void FormShow();
    void timerLoginTimer();
    void timerStatusTransmissaoTimer();
    void timerTelaInventarioTimer();
    void encerraPrograma(Inicializacao::Desfecho desfecho);

    void montaMenuLateral(QVBoxLayout *layout);
    void montaStatus();
    void montaPaineis(QWidget *area);
    void abreGrupo(const QString &nome);
    void aplicaModoMenu();
    void posicionaPaineis();

    // Inicializacao::Portas
    void mostraTermoUso() override;
    bool restauraCopiaSeguranca(const QString &arquivo) override;
    Inicializacao::Reparo reparaBancoDados(const QString &arquivo, const QString &motivo) override;
    QString verificaBancoDados(Database &db) override;
    void verificaBancoEmSegundoPlano(const QString &caminho) override;
    void bancoVerificado(const QString &problema);
    AtualizacaoBanco::Resultado atualizaBancoDados(Database &db, AtualizacaoBanco::Alcance alcance) override;
    void iniciaConectividade() override;
    void suspendeConectividade(bool suspender) override;
    void habilitaMenu(bool habilitar) override;
    void cadastraEstabelecimento() override;
    void cadastraResponsavelTecnico() override;
    void cadastraOperador() override;
    void mostraLogin() override;
    void atualizarStatusEstabelecimento() override { AtualizarStatusEstabelecimento(); }
    void defineTitulos(const QString &tituloAplicacao, const QString &sufixoCaption) override;
    void importaListaProdutos() override;
    void abreInventario() override;
    void mostraImportarMovimentacao(bool visivel) override;
    void armaTimerStatusTransmissao() override;

    // Inicializacao::PortasConexao
    bool verificaVersao() override;
    void mostraEnquete(const QString &endereco) override;
    void mostraNovidades() override;
    bool haJanelasAbertas() override;
    void abreInformesTecnicos() override;
    void mostraVerificarStatusTransmissao() override;
    void executaSqlRemoto() override;

    // MenuLateral::Contexto
    bool responsavelTecnico() override;
    bool ativarJanela(const QString &nome) override { return AtivarJanela(nome); }
    bool inventarioConfirmado() override;
    bool dataInventarioDefinida() override;
    bool distribuidor() override;
    bool online() override;
    void informa(const QString &texto) override;
    bool confirma(const QString &texto) override;

    Inicializacao::Sequencia m_sequencia;
    ConnectivityMonitor *m_conectividade = nullptr;
    EstadoBanco::VerificacaoFundo *m_verificacao = nullptr;
    Inicializacao::TarefasAposConexao m_tarefas;
    Inicializacao::Desfecho m_desfecho = Inicializacao::Desfecho::Pronto;
    QHash<QString, std::function<void()>> m_acoes; // command name -> action (Comandos.cpp)
    QHash<QString, QWidget *> m_componentes;       // lower-case component name -> widget
    QHash<QString, QWidget *> m_paineisGrupo;      // header name -> its button list
    MenuLateral::Modo m_modo;
    bool m_fechando = false;
    bool m_logado = false;
    bool m_encerrando = false;
    bool m_mostrado = false;
};

// The one main window (set while it exists).
extern TfMenu *fMenu;
