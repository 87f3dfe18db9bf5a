/*
 * Builds and drives the register of the single establishment row. The constructor binds the PESSOA
 * columns to editors and lays them out. The overrides stop a second row from being created and the
 * CNPJ from being changed once the row has been saved. A save checks CNPJ and CEP with
 * ValidaGravacaoEstabelecimento, lets the base class post, then calls CarregaDadosEstabelecimento.
 * After the post, qryEdicaoAfterPost either signals the shared AvisosEstabelecimento or calls
 * CarregaDadosEstabelecimento itself, and then sends the company data to the maker's service.
 */
#include "access/windows/uCad_Estabelecimento.h"

#include "frame/Funcoes.h"
#include "access/RegrasPessoas.h"
#include "frame/global.h"
#include "frame/windows/CampoMunicipio.h"
#include "frame/windows/EditoresCadastro.h"
#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TfCad_Estabelecimento::TfCad_Estabelecimento(QWidget *parent)
    : TfCad_Modelo(parent, QStringLiteral("fCad_Estabelecimento"))
{
    // Created in the order Tab follows: the CNPJ first, then the names.
    fldCnpj = campoTexto(QStringLiteral("fldCnpj"), QStringLiteral("NUM_CPF_CNPJ"), 0, MascaraCnpj);
    fldRazaoSocial = campoTexto(QStringLiteral("fldRazaoSocial"), QStringLiteral("NOM_PESSOA"), 100);
    fldNomFantasia = campoTexto(QStringLiteral("fldNomFantasia"), QStringLiteral("NOM_FANTASIA"));
    fldSigla = campoTexto(QStringLiteral("fldSigla"), QStringLiteral("NOM_SIGLA"));
    fldLogradouro = campoTexto(QStringLiteral("fldLogradouro"), QStringLiteral("DES_LOGRADOURO"));
    fldNumero = campoTexto(QStringLiteral("fldNumero"), QStringLiteral("DES_NUMERO"), 10);
    fldComplemento = campoTexto(QStringLiteral("fldComplemento"), QStringLiteral("DES_COMPLEMENTO"), 10);
    fldBairro = campoTexto(QStringLiteral("fldBairro"), QStringLiteral("DES_BAIRRO"));
    fldCep = campoTexto(QStringLiteral("fldCep"), QStringLiteral("NUM_CEP"), 0, QStringLiteral("99.999-999;0; "));
    fldFone = campoTexto(QStringLiteral("fldFone"), QStringLiteral("NUM_FONE"));
    fldFax = campoTexto(QStringLiteral("fldFax"), QStringLiteral("NUM_FAX"));
    fldEmail = campoTexto(QStringLiteral("fldEmail"), QStringLiteral("DES_EMAIL"));
    DigitaMinusculas(fldEmail);
    // The municipality editor is given the window's own binder() and is built into the edit tab
    // next to the line edits.
    municipio = new CampoMunicipio(binder(), abaEdicao, fldFone);
    // Distributor mode is not changed here: the box stays hidden.
    chkDistribuidor = new QCheckBox(QStringLiteral("Utilizar o QUIVAREL como Distribuidor ?"), abaEdicao);
    chkDistribuidor->setObjectName(QStringLiteral("chkDistribuidor"));
    // SIT_DISTRIBUIDOR stays bound while the box is hidden, so the row keeps a value for it; a new
    // row gets "N" in qryEdicaoNewRecord.
    binder()->bind(chkDistribuidor, QStringLiteral("SIT_DISTRIBUIDOR"));
    chkDistribuidor->hide();
    // Hidden except while qryEdicaoAfterPost does its work after a save.
    lblAtualizando = new QLabel(MsgAtualizandoBanco, abaEdicao);
    lblAtualizando->setObjectName(QStringLiteral("lblAtualizando"));
    lblAtualizando->hide();

    // Rows go into the edit grid in call order; a true third member in a linha entry shows that
    // field as required.
    secao(QStringLiteral("Dados Cadastrais"));
    linha({QStringLiteral("CNPJ"), fldCnpj, true}, {QStringLiteral("Sigla"), fldSigla});
    linha({QStringLiteral("Razão Social"), fldRazaoSocial, true});
    linha({QStringLiteral("Nome Fantasia"), fldNomFantasia, true});
    secao(QStringLiteral("Endereço"));
    linha({QStringLiteral("Logradouro (Rua, Avenida, etc)"), fldLogradouro, true});
    linha({QStringLiteral("Número"), fldNumero, true}, {QStringLiteral("Complemento"), fldComplemento});
    linha({QStringLiteral("Bairro/Setor/Vila"), fldBairro, true}, {QStringLiteral("Cep"), fldCep, true});
    // The municipality row sits between the Bairro/CEP row and the phone row and is marked
    // required like them.
    municipio->adicionaNaGrade(gradeEdicao(), novaLinha(), true);
    linha({QStringLiteral("Telefone"), fldFone, true}, {QStringLiteral("Fax"), fldFax});
    linha({QStringLiteral("E-mail"), fldEmail});
    linha(chkDistribuidor);
    linha(lblAtualizando);

    // Each entry gives a column, its title and a width for the search grid.
    ColunasPesquisa = {{QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CNPJ"), 140},
                       {QStringLiteral("NOM_PESSOA"), QStringLiteral("NOME"), 400}};

    // The establishment cannot be deleted.
    actExcluir->setVisible(false);
    // The action and the button are both hidden, so neither the toolbar nor the form offers a
    // delete.
    btnExcluir->hide();
    // Routes the CNPJ editor's events to eventFilter, which checks the CNPJ when the user leaves
    // it.
    fldCnpj->installEventFilter(this);
}

TfCad_Estabelecimento *TfCad_Estabelecimento::Abre(QWidget *pai, bool forcado)
{
    // Names the PESSOA table and NUM_PESSOA key, like the operator register. Where that register
    // passes PESSOA a second time, this one passes VW_ESTABELECIMENTO.
    return abreCadastro<TfCad_Estabelecimento>(pai, forcado,
                                               {QStringLiteral("Estabelecimento"), QStringLiteral("PESSOA"),
                                                QStringLiteral("NUM_PESSOA"), QStringLiteral("VW_ESTABELECIMENTO"),
                                                QStringLiteral("fldCnpj"), true});
}

AvisosEstabelecimento &TfCad_Estabelecimento::avisos()
{
    // A function-local static: one notifier for the whole program, created on first use. A
    // listener connected once therefore hears the saves of every later instance of this window.
    static AvisosEstabelecimento a;
    return a;
}

void TfCad_Estabelecimento::FormShow()
{
    TfCad_Modelo::FormShow();
    // Only when the search query is open: an empty result means no establishment exists, so the
    // New button shows only then.
    if (qryPesquisa->isOpen())
        btnNovo->setVisible(qryPesquisa->isEmpty());
}

void TfCad_Estabelecimento::actNovoExecute()
{
    // The database decides, not the button. When a row already exists, the window switches to the
    // search tab and runs the search so the existing establishment is listed instead.
    if (EstabelecimentoCadastrado(qryGeral->database())) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), MsgUmEstabelecimento);
        MudaAba(abaPesquisa);
        actPesquisarExecute();
        return;
    }
    // Turned back on because actAlterarExecute disables it for existing rows.
    fldCnpj->setEnabled(true);
    TfCad_Modelo::actNovoExecute();
}

void TfCad_Estabelecimento::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    // Category EST is what marks this PESSOA row as the establishment.
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), CategoriaEstabelecimento);
    ds.setFieldValue(QStringLiteral("SIT_DISTRIBUIDOR"), QStringLiteral("N"));
}

void TfCad_Estabelecimento::actAlterarExecute()
{
    TfCad_Modelo::actAlterarExecute();
    // The CNPJ is fixed after the first save.
    fldCnpj->setEnabled(false);
}

bool TfCad_Estabelecimento::eventFilter(QObject *watched, QEvent *event)
{
    // Runs only while editing and while the CNPJ is still editable, which is a new record;
    // saidaDoUsuario decides which events count as leaving the field.
    if (watched == fldCnpj && saidaDoUsuario(event) && qryEdicao->isEditing() && fldCnpj->isEnabled()) {
        // Pushes the typed text into qryEdicao so the check reads the value as the dataset will
        // store it.
        binder()->commit();
        if (!ValidaCPFCNPJ(qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString())) {
            Informa(MsgCnpjInvalido, QStringLiteral("Informação"));
            // Unlike the CPF registers, the wrong CNPJ is kept in the field; actGravarExecute
            // refuses it again at the save.
            fldCnpj->setFocus();
        }
    }
    // The event always goes on to the base class, whether the check passed or not.
    return TfCad_Modelo::eventFilter(watched, event);
}

bool TfCad_Estabelecimento::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    // Commits first so the CNPJ read from the dataset is the typed one; the CEP is taken from the
    // editor's displayed text instead.
    binder()->commit();
    const QString mensagem = ValidaGravacaoEstabelecimento(
        qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString(), fldCep->displayText());
    if (!mensagem.isEmpty()) {
        Informa(mensagem, QStringLiteral("Informação"));
        (mensagem == MsgCnpjInvalido ? fldCnpj : fldCep)->setFocus();
        return false;
    }
    const bool gravou = TfCad_Modelo::actGravarExecute();
    // CarregaDadosEstabelecimento runs only when the base save reports success; a refused or
    // failed save leaves it untouched.
    if (gravou)
        CarregaDadosEstabelecimento();
    return gravou;
}

void TfCad_Estabelecimento::qryEdicaoAfterPost(Dataset &ds)
{
    // The base post handling runs first. The label is then shown and the window repainted, so the
    // text is visible while the calls below block.
    TfCad_Modelo::qryEdicaoAfterPost(ds);
    lblAtualizando->show();
    repaint();
    // The row is saved: nothing from here on may undo it.
    try {
        // With a listener connected, the listener is left to react to the save; without one, the
        // window calls CarregaDadosEstabelecimento itself.
        if (avisos().ouvido())
            emit avisos().gravado();
        else
            CarregaDadosEstabelecimento();
        // informaDadosRemotos reads Estabelecimento.NumCpfCnpj, so it runs after the notification
        // or reload.
        informaDadosRemotos();
    } catch (...) {
        // Any exception, from the listener or the reload, goes to ExceptionHandler rather than out
        // of the post. The label is still hidden afterwards.
        ExceptionHandler::handle(std::current_exception());
    }
    lblAtualizando->hide();
}

void TfCad_Estabelecimento::informaDadosRemotos()
{
    // Nothing is sent in administrator mode or when Sistema.UrlSite does not answer
    // VerificaConexaoWeb.
    if (Sistema.ModoAdministrador || !VerificaConexaoWeb(Sistema.UrlSite))
        return;
    QVariantMap registro;
    // Column names are upper-cased as keys, so DadosEmpresaParaEnvio finds them whatever case the
    // dataset reports.
    for (const QString &campo : qryEdicao->fieldNames())
        registro.insert(campo.toUpper(), qryEdicao->fieldByName(campo));
    // The CNPJ comes from the global Estabelecimento, and the other values come from the edited
    // row.
    const QStringList dados = DadosEmpresaParaEnvio(Estabelecimento.NumCpfCnpj, registro);
    try {
        // EnviaDadosEmpresa throws on any failure; it is caught here, so a send failure never
        // reaches the handler in qryEdicaoAfterPost.
        EnviaDadosEmpresa(dados);
    } catch (...) {
        // Off line the failure is expected and says nothing the status bar does not already say.
        if (Sistema.Online)
            Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), MsgFalhaAtualizarRemoto);
    }
}
