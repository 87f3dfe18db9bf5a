/*
 * Lays out the shared edit window for people who log in and drives their CPF, address and password
 * rules. The constructor puts the document, address, contact and password editors on a grid over
 * the edit tab, adds the name and CPF search criteria and sets the list columns. `eventFilter`
 * turns leaving the CPF editor into `fldCpfExit` and entering the name editor into `fldNomeEnter`.
 * Saving checks the CPF, runs the CPF analysis again, refuses to move a technical responsible's
 * row, and works out the password to store. `qryEdicaoBeforePost` then writes that password and
 * the window's `Categoria`. The password editors are unbound, so they are cleared by hand on new,
 * on change and after a save.
 */
#include "app/windows/uCad_PessoaLogin.h"

#include "app/Funcoes.h"
#include "app/RegrasPessoas.h"
#include "app/global.h"
#include "app/windows/CampoMunicipio.h"
#include "app/windows/EditoresCadastro.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString CaptionInformacao = QStringLiteral("Informação");
// The same mask text serves the CPF editor, through `campoTexto`, and the CPF search criterion,
// where `translateEditMask` turns it into the input mask.
const QString MascaraCpf = QStringLiteral("999.999.999-99;0; ");

} // namespace

// `Categoria` is written to COD_CATEGORIA_PESSOA on every save and passed to the CPF analysis, so
// each descendant fixes its category here.
TfCad_PessoaLogin::TfCad_PessoaLogin(QWidget *parent, const QString &objectName, const QString &categoria)
    : TfCad_Modelo(parent, objectName), Categoria(categoria)
{
    // The binder and the edit tab are kept in locals for the municipality block built below.
    FieldBinder *b = binder();
    QWidget *aba = abaEdicao;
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
    // Both password editors hide what is typed and share the same settings, so the confirmation
    // behaves exactly like the password.
    for (QLineEdit *e : {fldSenha, edtConfirmaSenha}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        DigitaMinusculas(e);
    }
    // The municipality block is given the same binder and edit tab, so its UF and municipality
    // editors belong to the same record as the fields above.
    municipio = new CampoMunicipio(b, aba, fldFone);

    // The grid is kept in `m_grade`, so a descendant can append rows through `grade()` and
    // `proximaLinha()` after the rows laid out here.
    m_grade = new QGridLayout(aba);
    int l = proximaLinha();
    m_grade->addWidget(rotulo(QStringLiteral("CPF"), fldCpf, true), l, 0);
    m_grade->addWidget(fldCpf, l, 1);
    l = proximaLinha();
    m_grade->addWidget(rotulo(QStringLiteral("Nome"), fldNome, true), l, 0);
    m_grade->addWidget(fldNome, l, 1, 1, 3);
    l = proximaLinha();
    m_grade->addWidget(rotulo(QStringLiteral("Logradouro"), fldLogradouro), l, 0);
    m_grade->addWidget(fldLogradouro, l, 1, 1, 3);
    l = proximaLinha();
    m_grade->addWidget(rotulo(QStringLiteral("Número"), fldNumero), l, 0);
    m_grade->addWidget(fldNumero, l, 1);
    m_grade->addWidget(rotulo(QStringLiteral("Complemento"), fldComplemento), l, 2);
    m_grade->addWidget(fldComplemento, l, 3);
    l = proximaLinha();
    m_grade->addWidget(rotulo(QStringLiteral("Cep"), fldCep), l, 0);
    m_grade->addWidget(fldCep, l, 1);
    m_grade->addWidget(rotulo(QStringLiteral("Caixa Postal"), fldCaixaPostal), l, 2);
    m_grade->addWidget(fldCaixaPostal, l, 3);
    l = proximaLinha();
    m_grade->addWidget(municipio->lblUf, l, 0);
    m_grade->addWidget(municipio->fldUf, l, 1);
    m_grade->addWidget(municipio->lblMunicipio, l, 2);
    m_grade->addWidget(municipio->fldMunicipio, l, 3);
    m_grade->addWidget(municipio->btnPesquisarMunicipio, l, 4);
    l = proximaLinha();
    m_grade->addWidget(rotulo(QStringLiteral("Telefone"), fldFone), l, 0);
    m_grade->addWidget(fldFone, l, 1);
    m_grade->addWidget(rotulo(QStringLiteral("Fax"), fldFax), l, 2);
    m_grade->addWidget(fldFax, l, 3);
    l = proximaLinha();
    // The e-mail label is kept in `lblEmail` so that a descendant can mark it as required later.
    lblEmail = rotulo(QStringLiteral("E-mail"), fldEmail);
    m_grade->addWidget(lblEmail, l, 0);
    m_grade->addWidget(fldEmail, l, 1, 1, 3);
    l = proximaLinha();
    // Shown as required; the password itself is checked by the save (the field is not bound).
    m_grade->addWidget(rotulo(QStringLiteral("Senha"), fldSenha, true), l, 0);
    m_grade->addWidget(fldSenha, l, 1);
    m_grade->addWidget(rotulo(QStringLiteral("Redigite a Senha"), edtConfirmaSenha), l, 2);
    m_grade->addWidget(edtConfirmaSenha, l, 3);

    // Search criteria.
    auto *lblNome = new QLabel(QStringLiteral("Nome"), pnlPesquisa);
    // The criterion names join a prefix to the column name, and the base class's search reads that
    // convention, so these object names must match the columns exactly.
    lkNOM_PESSOA = new QLineEdit(pnlPesquisa);
    lkNOM_PESSOA->setObjectName(QStringLiteral("lkNOM_PESSOA"));
    lblNome->setBuddy(lkNOM_PESSOA);
    auto *lblCpf = new QLabel(QStringLiteral("CPF"), pnlPesquisa);
    igNUM_CPF_CNPJ = new QLineEdit(pnlPesquisa);
    igNUM_CPF_CNPJ->setObjectName(QStringLiteral("igNUM_CPF_CNPJ"));
    aplicaMascara(igNUM_CPF_CNPJ, translateEditMask(MascaraCpf).inputMask);
    lblCpf->setBuddy(igNUM_CPF_CNPJ);
    // The search panel gets no layout here, so the criteria are placed by fixed geometry.
    lblNome->setGeometry(8, 20, 200, 16);
    lkNOM_PESSOA->setGeometry(8, 38, 300, 22);
    lblCpf->setGeometry(320, 20, 120, 16);
    igNUM_CPF_CNPJ->setGeometry(320, 38, 130, 22);
    // The list shows only these two columns, CPF at 140 pixels and Nome at 400.
    ColunasPesquisa = {{QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CPF"), 140},
                       {QStringLiteral("NOM_PESSOA"), QStringLiteral("Nome"), 400}};

    // These filters let `eventFilter` react to the CPF editor losing focus and the name editor
    // gaining it.
    fldCpf->installEventFilter(this);
    fldNome->installEventFilter(this);
}

QLabel *TfCad_PessoaLogin::rotulo(const QString &texto, QWidget *campo, bool obrigatorio)
{
    // Every label is created on the edit tab and tied to its editor, and `obrigatorio` asks for
    // the required-field marking.
    return RotuloCampo(abaEdicao, texto, campo, obrigatorio);
}

QComboBox *TfCad_PessoaLogin::lookup(const QString &nome, const QString &campo, const QString &sql,
                                     const QString &chave, const QString &lista)
{
    auto *c = new QComboBox(abaEdicao);
    c->setObjectName(nome);
    // The combo is bound to `campo`, and its items come from `sql`, keyed by `chave` and showing
    // `lista`.
    binder()->bindLookup(c, campo, FieldBinder::Lookup{nome, sql, chave, lista, 15});
    return c;
}

void TfCad_PessoaLogin::actNovoExecute()
{
    // The editors are cleared and enabled before the base action, so a new record starts with
    // blank, usable password fields; `podeAlterarSenha` always allows a password on insert.
    edtConfirmaSenha->clear();
    fldSenha->clear();
    habilitaSenha(true);
    TfCad_Modelo::actNovoExecute();
}

void TfCad_PessoaLogin::actAlterarExecute()
{
    // The base action runs first; if the record did not enter edit mode, the password editors are
    // left untouched.
    TfCad_Modelo::actAlterarExecute();
    if (!qryEdicao->isEditing())
        return;
    fldSenha->clear();
    edtConfirmaSenha->clear();
    habilitaSenha(podeAlterarSenha());
}

bool TfCad_PessoaLogin::podeAlterarSenha() const
{
    // A record being inserted may always get a password. For a saved row, `PodeAlterarSenha`
    // decides from the logged user and the row's CPF.
    if (qryEdicao->state() == Dataset::State::Insert)
        return true;
    return PodeAlterarSenha(Usuario, qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString());
}

void TfCad_PessoaLogin::habilitaSenha(bool habilitar)
{
    for (QLineEdit *e : {fldSenha, edtConfirmaSenha}) {
        e->setEnabled(habilitar);
        QPalette p = e->palette();
        // Enabled editors take the CPF editor's base colour; disabled ones get a light grey
        // background.
        p.setColor(QPalette::Base, habilitar ? fldCpf->palette().color(QPalette::Base) : QColor(244, 244, 244));
        e->setPalette(p);
    }
}

void TfCad_PessoaLogin::fldCpfExit()
{
    // This runs only while editing; the focus can also leave the CPF editor while the record is
    // only being browsed.
    if (!qryEdicao->isEditing())
        return;
    // `commit` copies the editors' text into the record, so the CPF read next is the one just
    // typed.
    binder()->commit();
    const QString cpf = qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString();
    // An invalid CPF is erased from the record and the focus returns to its editor.
    if (!ValidaCPFCNPJ(cpf)) {
        Informa(MsgCpfInvalido, CaptionInformacao);
        qryEdicao->setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), QVariant());
        fldCpf->setFocus();
        return;
    }
    const qint64 atual = qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong();
    // The analysis uses the typed CPF, the window's category and the current NUM_PESSOA. That
    // number lets the row being edited not count as a duplicate of itself.
    const AcaoCpf acao = AnalisaCpfLogin(qryEdicao->database(), Categoria, cpf, atual);
    if (acao.tipo == AcaoCpf::AbrirExistente) {
        Informa(acao.mensagem, CaptionInformacao);
        // The record being typed is discarded before the existing row is opened by its key.
        qryEdicao->cancel();
        EditarRegistro(acao.numPessoa);
    } else if (acao.tipo == AcaoCpf::PerguntarConversao) {
        // In the technical responsibles' own register no refusal applies. In other registers, a
        // non-empty text from `RecusaMudancaResponsavel` forbids converting that person.
        const QString recusa = Categoria == CategoriaResponsavelTecnico
                                   ? QString()
                                   : RecusaMudancaResponsavel(qryEdicao->database(), Usuario, acao.numPessoa);
        if (!recusa.isEmpty()) {
            Informa(recusa, CaptionInformacao);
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
    // On delete, the current category is read. On save, the category the row was loaded with is
    // read, because `qryEdicaoBeforePost` overwrites the field with `Categoria`.
    const QString categoria = excluindo ? qryEdicao->fieldByName(QStringLiteral("COD_CATEGORIA_PESSOA")).toString()
                                        : qryEdicao->oldValue(QStringLiteral("COD_CATEGORIA_PESSOA")).toString();
    // No refusal applies when the row was not a technical responsible, when it is saved from the
    // responsible register, or when it is being inserted. Example: a row loaded as a technical
    // responsible and saved from the operators' register goes on to `RecusaMudancaResponsavel`.
    if (categoria != CategoriaResponsavelTecnico || (!excluindo && Categoria == CategoriaResponsavelTecnico)
        || qryEdicao->state() == Dataset::State::Insert)
        return {};
    return RecusaMudancaResponsavel(qryEdicao->database(), Usuario,
                                    qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong());
}

void TfCad_PessoaLogin::actExcluirExecute()
{
    // Deleting a technical responsible's row is checked before the base action asks anything.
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
    // The current address values are passed in so that `EnderecoParaCopiar` can decide against
    // them. The new-record defaults are passed only on insert.
    QVariantMap atuais;
    for (const QString &campo : CamposEnderecoCopiados())
        atuais.insert(campo, qryEdicao->fieldByName(campo));
    const QVariantMap copia = EnderecoParaCopiar(
        qryEdicao->database(), qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString(),
        qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong(), atuais,
        qryEdicao->state() == Dataset::State::Insert ? m_padroesNovo : QVariantMap());
    // Every field returned is written into the record; an empty map leaves the record unchanged.
    for (auto it = copia.cbegin(); it != copia.cend(); ++it)
        qryEdicao->setFieldValue(it.key(), it.value());
}

bool TfCad_PessoaLogin::actGravarExecute()
{
    // Returning false when not editing tells the caller that nothing was saved.
    if (!qryEdicao->isEditing())
        return false;
    binder()->commit();
    if (!ValidaCPFCNPJ(qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString())) {
        Informa(MsgCpfInvalido, CaptionInformacao);
        fldCpf->setFocus();
        return false;
    }
    // A CPF saved without leaving its editor gets the same treatment: never a second row for it.
    if (AnalisaCpfLogin(qryEdicao->database(), Categoria, qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString(),
                        qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong())
            .tipo != AcaoCpf::Nenhuma) {
        // `fldCpfExit` may cancel this record and open another one, so the save always stops here.
        fldCpfExit();
        return false;
    }
    // A technical responsible's row saved here as an operator's: checked again at the save.
    if (const QString recusa = recusaResponsavel(false); !recusa.isEmpty()) {
        Informa(recusa, CaptionInformacao);
        return false;
    }
    try {
        // `SenhaParaGravar` throws `Error` for a password it does not accept. The message is
        // compared with `MsgSenhasNaoConferem` to choose which editor takes the focus.
        m_senhaGravar = SenhaParaGravar(fldSenha->text(), edtConfirmaSenha->text(),
                                        qryEdicao->oldValue(QStringLiteral("DES_SENHA_OPERADOR")).toString(),
                                        qryEdicao->state() == Dataset::State::Insert, podeAlterarSenha());
    } catch (const Error &e) {
        Informa(e.message(), CaptionInformacao);
        (e.message() == MsgSenhasNaoConferem ? edtConfirmaSenha : fldSenha)->setFocus();
        return false;
    }
    // The password editors are cleared only after a real save, so a failed save keeps what was
    // typed.
    const bool gravou = TfCad_Modelo::actGravarExecute();
    if (gravou) {
        fldSenha->clear();
        edtConfirmaSenha->clear();
    }
    return gravou;
}

void TfCad_PessoaLogin::qryEdicaoBeforePost(Dataset &ds)
{
    // `m_senhaGravar` was set in `actGravarExecute` just before the base save, and that order is
    // what puts the current password into the post.
    TfCad_Modelo::qryEdicaoBeforePost(ds);
    ds.setFieldValue(QStringLiteral("DES_SENHA_OPERADOR"), m_senhaGravar);
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), Categoria);
}

bool TfCad_PessoaLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Only tab, back-tab and mouse focus changes run the CPF check. Other reasons, such as the
    // window losing activation, leave it alone.
    if (watched == fldCpf && event->type() == QEvent::FocusOut) {
        const auto razao = static_cast<QFocusEvent *>(event)->reason();
        if (razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason || razao == Qt::MouseFocusReason)
            guarded([this] { fldCpfExit(); })();
    } else if (watched == fldNome && event->type() == QEvent::FocusIn) {
        guarded([this] { fldNomeEnter(); })();
    }
    // The filter never consumes the event, so the editors still receive their focus changes.
    return TfCad_Modelo::eventFilter(watched, event);
}
