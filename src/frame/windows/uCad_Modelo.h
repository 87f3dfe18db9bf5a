#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "platform/widgets/DatasetModel.h"

#include <QDate>
#include <QPointer>
#include <QScopeGuard>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>

namespace movement {
struct Kind;
}

class QComboBox;
class QGridLayout;
class QLayout;
class QLineEdit;

class Dataset;
class FieldBinder;
class IniFile;
class QLabel;
class QTabWidget;
class QTableView;

// What a register opens with: the caption, the edited table and its key, the search list (empty:
// the table) and the editor that takes the focus. A forced opening (the start-up's registers) is
// modal, closes after the first save, uses `tituloForcado` when one is given and starts a new
// record when `novoQuandoForcado`.
struct AberturaCadastro
{
    QString titulo;
    QString tabela;
    QString campoChave;
    QString lista;
    QString foco;
    bool novoQuandoForcado = false;
    QString tituloForcado;

    AberturaCadastro(QString titulo_, QString tabela_, QString campoChave_, QString lista_, QString foco_,
                     bool novoQuandoForcado_ = false, QString tituloForcado_ = {})
        : titulo(std::move(titulo_)), tabela(std::move(tabela_)), campoChave(std::move(campoChave_)),
          lista(std::move(lista_)), foco(std::move(foco_)), novoQuandoForcado(novoQuandoForcado_),
          tituloForcado(std::move(tituloForcado_))
    {}
};

// One caption and its editor on a row of a register's edit tab; a required field's caption is red.
struct CampoCadastro
{
    QString rotulo;
    QWidget *editor = nullptr;
    bool obrigatorio = false;

    CampoCadastro() = default;
    CampoCadastro(QString rotulo_, QWidget *editor_, bool obrigatorio_ = false)
        : rotulo(std::move(rotulo_)), editor(editor_), obrigatorio(obrigatorio_)
    {}
};

// The window every register and movement window is built on: one database row edited through
// `qryEdicao`, a search list in `qryPesquisa`, two tabs (Edição, Pesquisar), the six actions and
// their keys (F9 Novo, F10 Gravar, F11 Alterar, Del Excluir, F12 Pesquisar, Esc Cancelar), the
// search criteria named by the convention (prefix + column), required fields marked by red labels,
// the date window and the movement date rules against the transmissions, and the column widths of
// the list. A register declares its editors (children of `abaEdicao`, bound with `binder()`), its
// criteria (children of `pnlPesquisa`) and only the rules it adds, then calls Abrir.
//
// Wiring a new register `TfCad_X` (file uCad_X, its windowless rules in `<subsystem>/X.h`):
//  1. the constructor declares the edit tab one row per line with linha() (lookup(), campoTexto()
//     and CampoMunicipio::adicionaNaGrade() make the editors), the criteria with criterio(), the
//     list's columns in ColunasPesquisa;
//  2. a static opener holds the register's own opening data:
//         TfCad_X *TfCad_X::Abre(QWidget *pai, bool forcado)
//         { return abreCadastro<TfCad_X>(pai, forcado, {titulo, tabela, chave, lista, foco}); }
//  3. one line in src/app/windows/Comandos.cpp gives its side-bar command the opener; tests and
//     the start-up call the same opener.
class TfCad_Modelo : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfCad_Modelo(QWidget *parent = nullptr, const QString &objectName = QStringLiteral("fCad_Modelo"));
    ~TfCad_Modelo() override;

    // Opens this window with `abertura`, forced or as a child of the work area.
    void AbreCom(const AberturaCadastro &abertura, bool forcado);
    // Creates a `Janela` and opens it; answers the window when it opened as a child, null after a
    // forced opening (which returns only once the window has closed).
    template <typename Janela>
    static Janela *abreCadastro(QWidget *pai, bool forcado, const AberturaCadastro &abertura)
    {
        QPointer<Janela> janela = new Janela(pai);
        janela->AbreCom(abertura, forcado);
        return forcado ? nullptr : janela.data();
    }

    // Configures and shows the window: modal (returns when it closes) or as a child of the main
    // window's MDI area.
    void Abrir(const QString &titulo, const QString &tabela, const QString &campoChave, const QString &listaPesquisa,
               bool modal, const QString &nomeControleFoco = QString());

    // Replaces a query's text and opens it (`abrir`) or runs it as a command. Values are bound.
    void ExecutaSQL(Dataset &query, const QString &sql, bool abrir, const QVariantList &valores = {});
    void MudaAba(QWidget *aba);
    void AtualizaBotoes();
    void AtualizaPesquisa();
    void EditarRegistro(const QVariant &chave);
    // Shows the record of key `chave` on the edit tab, as a double click on its row in the list does.
    void MostraRegistro(const QVariant &chave);
    void EscondeBotoes();
    void MostraBotoes();
    bool ValidaCamposObrigatorios(QWidget *container);
    bool ValidaDatas(Dataset &query);
    bool RegistroTransmitido();
    void AtualizaDatasTransmissao();
    void LeLarguraColunas();
    void GravaLarguraColunas();

    // Marks a label as the red label of a required field whose editor is `campo`.
    static void MarcaObrigatorio(QLabel *rotulo, QWidget *campo);

    // Actions. Gravar answers whether the record was saved.
    virtual void actNovoExecute();
    virtual bool actGravarExecute();
    virtual void actCancelarExecute();
    virtual void actAlterarExecute();
    virtual void actExcluirExecute();
    // The search; `silencioso` leaves out the notice for an empty list.
    virtual void actPesquisarExecute(bool silencioso = false);

    FieldBinder *binder() const { return m_binder; }
    // A line edit on the edit tab named `nome`, bound to `campo` (left unbound when empty), with an
    // optional maximum length and edit mask.
    QLineEdit *campoTexto(const QString &nome, const QString &campo, int maximo = 0, const QString &mascara = {});
    // A lookup box on the edit tab named `nome`, bound to `campo`, listing `lista` of `sql` keyed
    // by `chave`.
    QComboBox *lookup(const QString &nome, const QString &campo, const QString &sql, const QString &chave,
                      const QString &lista);

    // The edit tab's layout, one row per call. A caption and its editor (red caption when the
    // field is required); alone on its row the editor spans the row, else a second pair sits on
    // the right. Answers the row.
    int linha(const CampoCadastro &esquerda, const CampoCadastro &direita = {});
    // A caption for `campo.editor` and, beside it across the row, a layout holding that editor
    // with what goes with it (a button, a description).
    int linha(const CampoCadastro &campo, QLayout *conteudo);
    // A widget or a layout across the whole row (a section title, a check box, a notice).
    int linha(QWidget *largo);
    int linha(QLayout *largo);
    // A bold section title across the row.
    int secao(const QString &texto);
    // The grid of the edit tab and the next free row, for what the helpers above do not cover.
    QGridLayout *gradeEdicao();
    int novaLinha() { return m_linha++; }
    // The caption the edit tab shows for `editor` (its buddy), if any.
    QLabel *rotuloDe(QWidget *editor) const;

    // A search criterion above the list: its caption over the editor, laid left to right. `nome`
    // follows the criteria convention (prefix + column, e.g. "lkNOM_PESSOA").
    QLineEdit *criterio(const QString &rotulo, const QString &nome, int largura, const QString &mascara = {});
    void criterio(const QString &rotulo, QWidget *controle, int largura);

    // Public fields.
    QString Titulo;
    QString Tabela;
    QString CampoChave;
    QString ListaPesquisa;
    bool Modal = false;
    QString CodigoMovimento;
    // The kind whose date rules the save judges, when it is not the plain kind of CodigoMovimento (a
    // distributor's sale); null: that plain kind.
    const movement::Kind *TipoMovimento = nullptr;
    // A movement window's record as ANVISA holds it: the saved note's date as the books date it (none
    // while unsaved or never sent), what RegistroTransmitido judges. Unset: the record's date by
    // tipoMovimento().
    std::function<QDate()> DataEnviada;
    QString OrdemPesquisa;
    QString FiltroPesquisa;
    QString ModoEdicao;
    bool FecharAoGravar = false;
    // The delete asks "Tem Certeza ?" after its confirmation (off: one question).
    bool PerguntaTemCerteza = true;
    // Set while the start-up makes the user register what it cannot go on without (AbreNaPartida):
    // a forced register closed then without saving ends the program (the next start opens it
    // again), and the question about typed data says so.
    static inline bool FechamentoEncerraPrograma = false;
    template <typename Cadastro>
    static void AbreNaPartida(QWidget *pai)
    {
        const bool antes = std::exchange(FechamentoEncerraPrograma, true);
        const auto restaura = qScopeGuard([antes] { FechamentoEncerraPrograma = antes; });
        Cadastro::Abre(pai, true);
    }
    bool NovoAoMostrar = false;
    bool Transmitido = false;
    bool AvisarTransmitido = true;
    bool ErroValidacao = false;
    int QuantidadeAnteriorItem = 0;
    bool BotoesOcultos = false;
    bool Inicializando = true;
    // The designed columns of the search list (empty: every column of the list).
    QVector<DatasetModel::Coluna> ColunasPesquisa;

    // Components.
    QToolButton *btnNovo = nullptr;
    QToolButton *btnGravar = nullptr;
    QToolButton *btnCancelar = nullptr;
    QToolButton *btnAlterar = nullptr;
    QToolButton *btnExcluir = nullptr;
    QToolButton *btnPesquisar = nullptr;
    QAction *actNovo = nullptr;
    QAction *actGravar = nullptr;
    QAction *actCancelar = nullptr;
    QAction *actAlterar = nullptr;
    QAction *actExcluir = nullptr;
    QAction *actPesquisar = nullptr;
    QTabWidget *pgControl = nullptr;
    QWidget *abaEdicao = nullptr;
    QLabel *sttExcluido = nullptr;
    QWidget *abaPesquisa = nullptr;
    QFrame *pnlPesquisa = nullptr;
    QTableView *gridePesquisa = nullptr;
    Dataset *qryEdicao = nullptr;
    Dataset *qryPesquisa = nullptr;
    Dataset *qryGeral = nullptr;
    DatasetModel *modeloPesquisa = nullptr;

protected:
    void FormShow() override;
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers) override;
    virtual void FormActivate();
    // New-record defaults of the edit query; descendants add theirs after calling this.
    virtual void qryEdicaoNewRecord(Dataset &ds);
    virtual void qryEdicaoBeforePost(Dataset &ds);
    virtual void qryEdicaoAfterPost(Dataset &ds);
    virtual void pgControlChange();
    virtual void gridePesquisaDblClick();
    void gridePesquisaTitleClick(int coluna);
    // Whether a focus-out event comes from the user moving on (Tab, Shift+Tab, a click), the moment
    // an editor's exit rule runs.
    static bool saidaDoUsuario(QEvent *event);

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

    // Typed data and the one question before they go (Esc, Sair, the close box): true when the
    // record holds nothing typed since it was opened, saved or begun, or the user agreed.
    bool podeDescartarDigitacao(const QString &pergunta);
    bool haDigitacaoNaoGravada();
    // Remembers the record as it stands, the base of haDigitacaoNaoGravada.
    void guardaRegistroInicial();

    // The item panel of a movement window (the entries, the exits, the sale): the item record with
    // its editors, the unit list bound to no field, and the window's own cancelling of the item.
    // Declared once at creation, it holds every such window to one rule of typed items: Esc over an
    // open item cancels it, at once when nothing was typed into it since guardaItemInicial, else
    // after MsgDescartaDigitacao ("Não" keeps it as typed); Sair and the close box ask
    // MsgDescartaAlteracoes once, for the item and the header together, before anything is
    // cancelled. A window whose Esc does something else over an item answers it in its FormKeyUp.
    void painelItem(Dataset *item, FieldBinder *editores, QComboBox *unidade, std::function<void()> cancelaItem);
    // The open item as it stands is what "nothing typed" means for it: called once the item is begun
    // (after the picker: the medicine picked on the way in is not typing) or opened from the list.
    void guardaItemInicial();
    bool itemDigitado();

private:
    // For the record and the item alike: the values of a record being edited (none otherwise), and
    // whether it was typed into since they were taken (what is still in an editor counts as typed,
    // also when it cannot be handed to its field).
    static QVariantList valoresEmEdicao(const Dataset &registro);
    static bool digitadoDesde(FieldBinder &editores, const Dataset &registro, const QVariantList &inicial);
    void cabeInteira();
    bool temColuna(const QString &coluna);
    QString textoCriterio(QWidget *controle) const;
    void aplicaLargurasColunas();
    IniFile &configuracao();
    // The keyboard belongs to the register the user works in. `emUso`: this window is that one
    // (shown, and the current child of the work area when it lives there). `recebeTeclado`: when
    // `destino`, where the focus is or is about to go back to, is not an enabled control of this
    // window (nothing, a disabled editor, the side bar), the control that takes the keys here
    // gets it: the one last focused, else the list or the first editor, else the window itself.
    bool emUso() const;
    // The kind the save's date rules judge: TipoMovimento, else the plain
    // kind of CodigoMovimento (null for a register of no movement).
    const movement::Kind *tipoMovimento() const;
    QWidget *controleDoTeclado();
    void recebeTeclado(QWidget *destino);

    FieldBinder *m_binder = nullptr;
    QGridLayout *m_grade = nullptr;
    int m_linha = 0;
    std::unique_ptr<IniFile> m_ini;
    bool m_fechando = false;
    bool m_mostrando = false;
    QVariantList m_registroInicial;
    struct PainelItem
    {
        Dataset *registro = nullptr;
        FieldBinder *editores = nullptr;
        QComboBox *unidade = nullptr;
        std::function<void()> cancela;
        QVariantList inicial;
        QVariant unidadeInicial;
    } m_item;
};
