/*
 * Shared base of the technical-responsible and operator registers; the category passed to the
 * constructor selects which. Leaving the CPF editor validates the CPF and asks AnalisaCpfLogin
 * whether it belongs to another row, then opens that row or offers to convert it. Entering the
 * name editor copies an address from another row with the same CPF. A save repeats the CPF checks,
 * guards technical responsibles, and computes the hash into m_senhaGravar. qryEdicaoBeforePost
 * then writes that hash and the category, so actGravarExecute must run before the post.
 */
#include "access/windows/uCad_PessoaLogin.h"

#include "frame/Funcoes.h"
#include "access/RegrasPessoas.h"
#include "frame/global.h"
#include "frame/windows/CampoMunicipio.h"
#include "frame/windows/EditoresCadastro.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString CaptionInformacao = QStringLiteral("Informação");
const QString MascaraCpf = QStringLiteral("999.999.999-99;0; ");

} // namespace

// Categoria is passed to AnalisaCpfLogin and is stamped into COD_CATEGORIA_PESSOA on every post.
TfCad_PessoaLogin::TfCad_PessoaLogin(QWidget *parent, const QString &objectName, const QString &categoria)
    : TfCad_Modelo(parent, objectName), Categoria(categoria)
{
    fldCpf = campoTexto(QStringLiteral("fldCpf"), QStringLiteral("NUM_CPF_CNPJ"), 0, MascaraCpf);
    fldNome = campoTexto(QStringLiteral("fldNome"), QStringLiteral("NOM_PESSOA"), 100);
    fldLogradouro = campoTexto(QStringLiteral("fldLogradouro"), QStringLiteral("DES_LOGRADOURO"));
    fldNumero = campoTexto(QStringLiteral("fldNumero"), QStringLiteral("DES_NUMERO"), 10);
    fldComplemento = campoTexto(QStringLiteral("fldComplemento"), QStringLiteral("DES_COMPLEMENTO"), 10);
    fldCep = campoTexto(QStringLiteral("fldCep"), QStringLiteral("NUM_CEP"), 0, QStringLiteral("99.999-999;0; "));
    fldCaixaPostal = campoTexto(QStringLiteral("fldCaixaPostal"), QStringLiteral("NUM_CAIXA_POSTAL"));
    fldFone = campoTexto(QStringLiteral("fldFone"), QStringLiteral("NUM_FONE"));
    fldFax = campoTexto(QStringLiteral("fldFax"), QStringLiteral("NUM_FAX"));
    fldEmail = campoTexto(QStringLiteral("fldEmail"), QStringLiteral("DES_EMAIL"));
    DigitaMinusculas(fldEmail);
    // The password is not a bound field: the stored value is a hash and is never shown.
    fldSenha = campoTexto(QStringLiteral("fldSenha"), QString(), 10);
    edtConfirmaSenha = campoTexto(QStringLiteral("edtConfirmaSenha"), QString(), 10);
    // Both password editors get the same echo mode, style and DigitaMinusculas, so the typed text
    // and its confirmation are entered on equal terms.
    for (QLineEdit *e : {fldSenha, edtConfirmaSenha}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        DigitaMinusculas(e);
    }
    municipio = new CampoMunicipio(binder(), abaEdicao, fldFone);

    linha({QStringLiteral("CPF"), fldCpf, true});
    linha({QStringLiteral("Nome"), fldNome, true});
    linha({QStringLiteral("Logradouro"), fldLogradouro});
    linha({QStringLiteral("Número"), fldNumero}, {QStringLiteral("Complemento"), fldComplemento});
    linha({QStringLiteral("Cep"), fldCep}, {QStringLiteral("Caixa Postal"), fldCaixaPostal});
    municipio->adicionaNaGrade(gradeEdicao(), novaLinha());
    linha({QStringLiteral("Telefone"), fldFone}, {QStringLiteral("Fax"), fldFax});
    linha({QStringLiteral("E-mail"), fldEmail});
    lblEmail = rotuloDe(fldEmail);
    // Shown as required; the password itself is checked by the save (the field is not bound).
    linha({QStringLiteral("Senha"), fldSenha, true}, {QStringLiteral("Redigite a Senha"), edtConfirmaSenha});

    // Search criteria by name and by CPF, the CPF with the same mask as the editor.
    lkNOM_PESSOA = criterio(QStringLiteral("Nome"), QStringLiteral("lkNOM_PESSOA"), 300);
    igNUM_CPF_CNPJ = criterio(QStringLiteral("CPF"), QStringLiteral("igNUM_CPF_CNPJ"), 130, MascaraCpf);
    ColunasPesquisa = {{QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CPF"), 140},
                       {QStringLiteral("NOM_PESSOA"), QStringLiteral("Nome"), 400}};

    // Routes CPF and name editor events to eventFilter, which runs fldCpfExit and fldNomeEnter.
    fldCpf->installEventFilter(this);
    fldNome->installEventFilter(this);
}

void TfCad_PessoaLogin::actNovoExecute()
{
    // Cleared before the base starts the record. The fields are enabled because a new record must
    // have a password.
    edtConfirmaSenha->clear();
    fldSenha->clear();
    habilitaSenha(true);
    TfCad_Modelo::actNovoExecute();
}

void TfCad_PessoaLogin::actAlterarExecute()
{
    TfCad_Modelo::actAlterarExecute();
    // If the base did not enter edit mode, the password fields are left as they are.
    if (!qryEdicao->isEditing())
        return;
    fldSenha->clear();
    edtConfirmaSenha->clear();
    // Enabled only for a user allowed to change this row's password; SenhaParaGravar checks the
    // same right again at the save.
    habilitaSenha(podeAlterarSenha());
}

bool TfCad_PessoaLogin::podeAlterarSenha() const
{
    // A new record always may; otherwise the rule in PodeAlterarSenha is applied to the row's CPF.
    if (qryEdicao->state() == Dataset::State::Insert)
        return true;
    return PodeAlterarSenha(Usuario, qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString());
}

void TfCad_PessoaLogin::habilitaSenha(bool habilitar)
{
    for (QLineEdit *e : {fldSenha, edtConfirmaSenha}) {
        e->setEnabled(habilitar);
        QPalette p = e->palette();
        // Enabled fields take their base colour from fldCpf; disabled ones take a fixed light
        // grey.
        p.setColor(QPalette::Base, habilitar ? fldCpf->palette().color(QPalette::Base) : QColor(244, 244, 244));
        e->setPalette(p);
    }
}

void TfCad_PessoaLogin::fldCpfExit()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    const QString cpf = qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString();
    if (!ValidaCPFCNPJ(cpf)) {
        Informa(MsgCpfInvalido, CaptionInformacao);
        // An invalid CPF is erased from the row and focus goes back to the editor, so it cannot
        // stay unnoticed.
        qryEdicao->setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), QVariant());
        fldCpf->setFocus();
        return;
    }
    const qint64 atual = qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong();
    const AcaoCpf acao = AnalisaCpfLogin(qryEdicao->database(), Categoria, cpf, atual);
    if (acao.tipo == AcaoCpf::AbrirExistente) {
        Informa(acao.mensagem, CaptionInformacao);
        // The edit in progress is cancelled and anything typed is dropped before the existing row
        // is opened.
        qryEdicao->cancel();
        EditarRegistro(acao.numPessoa);
    } else if (acao.tipo == AcaoCpf::PerguntarConversao) {
        // In the RET register, converting an operator needs no check. In the OPE register, turning
        // a technical responsible into an operator goes through RecusaMudancaResponsavel.
        const QString recusa = Categoria == CategoriaResponsavelTecnico
                                   ? QString()
                                   : RecusaMudancaResponsavel(qryEdicao->database(), Usuario, acao.numPessoa);
        if (!recusa.isEmpty()) {
            Informa(recusa, CaptionInformacao);
            // When the conversion is refused, the CPF is erased as for an invalid one. When the
            // question is declined, the CPF stays, and the save raises the question again.
            qryEdicao->setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), QVariant());
            fldCpf->setFocus();
        } else if (Confirma(acao.mensagem)) {
            // Saved in this register, the same row changes category and keeps its password.
            qryEdicao->cancel();
            EditarRegistro(acao.numPessoa);
        }
    }
}

QString TfCad_PessoaLogin::recusaResponsavel(bool excluindo) const
{
    // A delete looks at the current category. A save looks at the category the row had when it was
    // loaded, because qryEdicaoBeforePost replaces it only at the post.
    const QString categoria = excluindo ? qryEdicao->fieldByName(QStringLiteral("COD_CATEGORIA_PESSOA")).toString()
                                        : qryEdicao->oldValue(QStringLiteral("COD_CATEGORIA_PESSOA")).toString();
    // Empty for a row that is not RET, for a save in the RET register itself, or for a new record.
    // Example: the OPE register saving a loaded RET row gets past all three and asks
    // RecusaMudancaResponsavel.
    if (categoria != CategoriaResponsavelTecnico || (!excluindo && Categoria == CategoriaResponsavelTecnico)
        || qryEdicao->state() == Dataset::State::Insert)
        return {};
    return RecusaMudancaResponsavel(qryEdicao->database(), Usuario,
                                    qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong());
}

void TfCad_PessoaLogin::actExcluirExecute()
{
    // Checked before the base delete, so a refused technical responsible is never asked about or
    // removed.
    const QString recusa = recusaResponsavel(true);
    if (!recusa.isEmpty()) {
        Informa(recusa, CaptionInformacao);
        return;
    }
    TfCad_Modelo::actExcluirExecute();
}

void TfCad_PessoaLogin::fldNomeEnter()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    // The current values of the copied fields let EnderecoParaCopiar keep whatever the user
    // already typed.
    QVariantMap atuais;
    for (const QString &campo : CamposEnderecoCopiados())
        atuais.insert(campo, qryEdicao->fieldByName(campo));
    const QVariantMap copia =
        EnderecoParaCopiar(qryEdicao->database(), qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString(),
                           qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong(), atuais,
                           qryEdicao->state() == Dataset::State::Insert ? m_padroesNovo : QVariantMap());
    for (auto it = copia.cbegin(); it != copia.cend(); ++it)
        qryEdicao->setFieldValue(it.key(), it.value());
}

bool TfCad_PessoaLogin::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    binder()->commit();
    // Repeated because a save can happen without the CPF editor ever losing focus.
    if (!ValidaCPFCNPJ(qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString())) {
        Informa(MsgCpfInvalido, CaptionInformacao);
        fldCpf->setFocus();
        return false;
    }
    // A CPF saved without leaving its editor gets the same treatment: never a second row for it.
    if (AnalisaCpfLogin(qryEdicao->database(), Categoria,
                        qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString(),
                        qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong())
            .tipo
        != AcaoCpf::Nenhuma) {
        // Reuses the exit handler to inform, open or ask; the save is refused in every case.
        fldCpfExit();
        return false;
    }
    // A technical responsible's row saved here as an operator's: checked again at the save.
    if (const QString recusa = recusaResponsavel(false); !recusa.isEmpty()) {
        Informa(recusa, CaptionInformacao);
        return false;
    }
    try {
        // The old stored hash is passed, so an existing record with both password fields empty
        // keeps its password.
        m_senhaGravar = SenhaParaGravar(fldSenha->text(), edtConfirmaSenha->text(),
                                        qryEdicao->oldValue(QStringLiteral("DES_SENHA_OPERADOR")).toString(),
                                        qryEdicao->state() == Dataset::State::Insert, podeAlterarSenha());
    } catch (const Error &e) {
        Informa(e.message(), CaptionInformacao);
        (e.message() == MsgSenhasNaoConferem ? edtConfirmaSenha : fldSenha)->setFocus();
        return false;
    }
    const bool gravou = TfCad_Modelo::actGravarExecute();
    if (gravou) {
        // Cleared only after a successful save, so the typed password is not left on screen.
        fldSenha->clear();
        edtConfirmaSenha->clear();
    }
    return gravou;
}

void TfCad_PessoaLogin::qryEdicaoBeforePost(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoBeforePost(ds);
    // Writes the value computed by the latest actGravarExecute; it is not recomputed here.
    ds.setFieldValue(QStringLiteral("DES_SENHA_OPERADOR"), m_senhaGravar);
    // Stamped on every post, so a converted row takes this register's category on its first save
    // here.
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), Categoria);
}

bool TfCad_PessoaLogin::eventFilter(QObject *watched, QEvent *event)
{
    // The handler runs inside guarded and the event still always goes on to the base class.
    if (watched == fldCpf && saidaDoUsuario(event))
        guarded([this] { fldCpfExit(); })();
    else if (watched == fldNome && event->type() == QEvent::FocusIn)
        guarded([this] { fldNomeEnter(); })();
    return TfCad_Modelo::eventFilter(watched, event);
}
