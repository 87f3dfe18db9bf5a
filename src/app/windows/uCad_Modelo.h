#pragma once

#include "app/windows/uForm_Modelo.h"
#include "platform/widgets/DatasetModel.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class QLineEdit;

class Dataset;
class FieldBinder;
class IniFile;
class QLabel;
class QTabWidget;
class QTableView;

// The window every register and movement window is built on: one database row edited through
// `qryEdicao`, a search list in `qryPesquisa`, two tabs (Edição, Pesquisar), the six actions and
// their keys (F9 Novo, F10 Gravar, F11 Alterar, Del Excluir, F12 Pesquisar, Esc Cancelar), the
// search criteria named by the convention (prefix + column), required fields marked by red labels,
// the date window and the movement date rules against the transmissions, and the column widths of
// the list. A register declares its editors (children of `abaEdicao`, bound with `binder()`), its
// criteria (children of `pnlPesquisa`) and only the rules it adds, then calls Abrir.
class TfCad_Modelo : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfCad_Modelo(QWidget *parent = nullptr, const QString &objectName = QStringLiteral("fCad_Modelo"));
    ~TfCad_Modelo() override;

    // Configures and shows the window: modal (returns when it closes) or as a child of the main
    // window's MDI area.
    void Abrir(const QString &titulo, const QString &tabela, const QString &campoChave,
               const QString &listaPesquisa, bool modal, const QString &nomeControleFoco = QString());

    // Replaces a query's text and opens it (`abrir`) or runs it as a command. Values are bound.
    void ExecutaSQL(Dataset &query, const QString &sql, bool abrir, const QVariantList &valores = {});
    void MudaAba(QWidget *aba);
    void AtualizaBotoes();
    void AtualizaPesquisa();
    void EditarRegistro(const QVariant &chave);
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
    QLineEdit *campoTexto(const QString &nome, const QString &campo, int maximo = 0,
                          const QString &mascara = {});

    // Public fields.
    QString Titulo;
    QString Tabela;
    QString CampoChave;
    QString ListaPesquisa;
    bool Modal = false;
    QString CodigoMovimento;
    QString OrdemPesquisa;
    QString FiltroPesquisa;
    QString ModoEdicao;
    bool FecharAoGravar = false;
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

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool temColuna(const QString &coluna);
    QString textoCriterio(QWidget *controle) const;
    void aplicaLargurasColunas();
    IniFile &configuracao();

    FieldBinder *m_binder = nullptr;
    std::unique_ptr<IniFile> m_ini;
    bool m_fechando = false;
    bool m_mostrando = false;
};
