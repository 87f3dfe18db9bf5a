/*
 * Builds and drives the supplier and branch register on top of TfCad_PessoaCadastro. The
 * constructor lays out category, CNPJ, names and the required address block, adds the name and
 * CNPJ search criteria, and routes the CNPJ editor's events through eventFilter. When focus enters
 * the CNPJ and the committed category is CategoriaFilial, a mask built from the establishment's
 * CNPJ goes on, and key presses are collected in m_digitadoFilial until 14 of them make a whole
 * CNPJ in the plain mask. Leaving the field and saving both check the digits and then
 * FilialValida. m_mascaraFilial is the state these paths share, and mascaraSimples resets it on
 * new, cancel and save.
 */
#include "registers/windows/uCad_Pessoa_Juridica.h"

#include "frame/Funcoes.h"
#include "access/RegrasPessoas.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Pessoas.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString CaptionInformacao = QStringLiteral("Informação");

} // namespace

// The base gets the refusal text for referenced persons, and true so that losses count as
// references too.
TfCad_Pessoa_Juridica::TfCad_Pessoa_Juridica(QWidget *parent)
    : TfCad_PessoaCadastro(parent, QStringLiteral("fCad_Pessoa_Juridica"), MsgReferenciadoOperacoes, true)
{
    // Created in the order of the layout: the tab order.
    cbxCategoria = lookup(QStringLiteral("cbxCategoria"), QStringLiteral("COD_CATEGORIA_PESSOA"),
                          QStringLiteral("SELECT COD_CATEGORIA_PESSOA, DES_CATEGORIA_PESSOA FROM CATEGORIA_PESSOA "
                                         "WHERE TIP_PESSOA = 'J' AND COD_CATEGORIA_PESSOA <> 'EST' "
                                         "ORDER BY DES_CATEGORIA_PESSOA"),
                          QStringLiteral("COD_CATEGORIA_PESSOA"), QStringLiteral("DES_CATEGORIA_PESSOA"));
    fldCnpj = campoTexto(QStringLiteral("fldCnpj"), QStringLiteral("NUM_CPF_CNPJ"), 0, MascaraCnpj);
    fldNome = campoTexto(QStringLiteral("fldNome"), QStringLiteral("NOM_PESSOA"), 200);
    fldNomFantasia = campoTexto(QStringLiteral("fldNomFantasia"), QStringLiteral("NOM_FANTASIA"), 200);
    fldSigla = campoTexto(QStringLiteral("fldSigla"), QStringLiteral("NOM_SIGLA"), 60);

    linha({QStringLiteral("Categoria"), cbxCategoria, true}, {QStringLiteral("CNPJ"), fldCnpj, true});
    linha({QStringLiteral("Razão Social"), fldNome});
    linha({QStringLiteral("Nome Fantasia"), fldNomFantasia, true}, {QStringLiteral("Sigla"), fldSigla});
    // Neither post box nor district; street, number, phone, state and municipality required; no
    // widget named for focus after the municipality.
    criaEndereco({false, false, true, nullptr});

    lkNOM_PESSOA = criterio(QStringLiteral("Nome"), QStringLiteral("lkNOM_PESSOA"), 300);
    igNUM_CPF_CNPJ = criterio(QStringLiteral("CNPJ"), QStringLiteral("igNUM_CPF_CNPJ"), 130, MascaraCnpj);
    ColunasPesquisa = {{QStringLiteral("NOM_PESSOA"), QStringLiteral("NOME"), 400},
                       {QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CNPJ"), 140}};

    // Moving focus to the CNPJ runs fldCnpjEnter through the event filter, and that reads the
    // category to pick the mask, so the focus change waits for the event loop.
    connect(cbxCategoria, &QComboBox::activated, this, [this](int) {
        // After the binder stored the choice.
        QTimer::singleShot(0, fldCnpj, [this] { fldCnpj->setFocus(); });
    });
    // The filter below turns key presses, focus-in and the user's leaving of this editor into the
    // branch mask handling and the CNPJ checks.
    fldCnpj->installEventFilter(this);
}

bool TfCad_Pessoa_Juridica::eventFilter(QObject *watched, QEvent *event)
{
    // A key that digitadoNaMascaraFilial uses up is swallowed here, so the masked editor never
    // inserts it as well.
    if (watched == fldCnpj && event->type() == QEvent::KeyPress && m_mascaraFilial
        && digitadoNaMascaraFilial(*static_cast<QKeyEvent *>(event)))
        return true;
    // Events still go on to the base filter after these handlers run; only the swallowed key press
    // stops here.
    if (watched == fldCnpj && event->type() == QEvent::FocusIn)
        guarded([this] { fldCnpjEnter(); })();
    else if (watched == fldCnpj && saidaDoUsuario(event))
        guarded([this] { fldCnpjExit(); })();
    return TfCad_PessoaCadastro::eventFilter(watched, event);
}

TfCad_Pessoa_Juridica *TfCad_Pessoa_Juridica::Abre(QWidget *pai, bool forcado, const QString &categoria)
{
    // With `forcado` the window may be gone after AbreCom; QPointer becomes null in that case, and
    // the forced path returns nullptr anyway.
    QPointer<TfCad_Pessoa_Juridica> janela = new TfCad_Pessoa_Juridica(pai);
    janela->CategoriaNova = categoria;
    janela->AbreCom({QStringLiteral("Fornecedor/Filial"), QStringLiteral("PESSOA"), QStringLiteral("NUM_PESSOA"),
                     QStringLiteral("VW_PESSOA_JURIDICA"), QStringLiteral("fldCnpj"), true},
                    forcado);
    return forcado ? nullptr : janela.data();
}

QString TfCad_Pessoa_Juridica::categoria() const
{
    // Commits first, so a category just chosen in the combo is already in qryEdicao when it is
    // read.
    binder()->commit();
    return qryEdicao->fieldByName(QStringLiteral("COD_CATEGORIA_PESSOA")).toString();
}

void TfCad_Pessoa_Juridica::mascaraSimples()
{
    m_mascaraFilial = false;
    binder()->setMask(fldCnpj, MascaraCnpj);
}

bool TfCad_Pessoa_Juridica::digitadoNaMascaraFilial(const QKeyEvent &tecla)
{
    // Backspace drops the last collected character but returns false, so the editor still deletes
    // its own character.
    if (tecla.key() == Qt::Key_Backspace) {
        m_digitadoFilial.chop(1);
        return false;
    }
    const QString texto = tecla.text();
    // Keys without exactly one letter or digit (arrows, Tab, punctuation) are passed on untouched
    // and are not collected.
    if (texto.size() != 1 || !texto.at(0).isLetterOrNumber())
        return false;
    m_digitadoFilial += texto.toUpper();
    // Example: after 13 collected characters nothing changes; the 14th key is used up, the 14
    // characters become the record's NUM_CPF_CNPJ and the plain mask goes on.
    if (m_digitadoFilial.size() < 14)
        return false;
    // More than a branch's six characters were typed: the user is writing the whole CNPJ.
    qryEdicao->setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), m_digitadoFilial);
    mascaraSimples(); // shows the record's value in the plain mask
    // Caret at the end without selecting, so typing goes on after the full number.
    fldCnpj->end(false);
    return true;
}

void TfCad_Pessoa_Juridica::qryEdicaoNewRecord(Dataset &ds)
{
    // The base presets come first; the category is then taken from CategoriaNova, which Abre sets.
    TfCad_PessoaCadastro::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), CategoriaNova);
}

void TfCad_Pessoa_Juridica::actNovoExecute()
{
    // The plain mask goes on before the base starts the record; then the search's name and
    // CPF/CNPJ are applied.
    mascaraSimples();
    TfCad_PessoaCadastro::actNovoExecute();
    aplicaDadosPesquisa(true);
}

void TfCad_Pessoa_Juridica::fldCnpjEnter()
{
    // Outside editing, entering the field changes no mask.
    if (!qryEdicao->isEditing())
        return;
    if (categoria() != CategoriaFilial) {
        mascaraSimples();
        return;
    }
    binder()->setMask(fldCnpj, MascaraCnpjFilial(Estabelecimento.NumCpfCnpj));
    m_mascaraFilial = true;
    m_digitadoFilial.clear();
    const QString numero = qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString();
    // A stored number is shown in the branch mask only when normalizing it leaves something; an
    // empty field keeps the mask's own text.
    if (!normalizeCpfCnpj(numero).isEmpty())
        fldCnpj->setText(FormataCPFCNPJ(numero));
    // The root is fixed: the caret starts at the branch number.
    QTimer::singleShot(0, fldCnpj, [this] { fldCnpj->setCursorPosition(PosicaoCursorFilial); });
}

void TfCad_Pessoa_Juridica::fldCnpjExit()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    const QString numero = qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString();
    // Bad check digits keep the typed value and return focus; a number that breaks the branch rule
    // is also cleared.
    if (!ValidaCPFCNPJ(numero)) {
        Informa(MsgCnpjInvalido, CaptionInformacao);
        fldCnpj->setFocus();
        return;
    }
    if (!FilialValida(categoria(), numero, Estabelecimento.NumCpfCnpj)) {
        Informa(MsgCnpjNaoFilial, CaptionInformacao);
        qryEdicao->setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), QVariant());
        fldCnpj->setFocus();
    }
}

bool TfCad_Pessoa_Juridica::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    // Commit, plain mask, digits, branch rule, and category change are checked in this order; any
    // failure returns false before the base save runs.
    binder()->commit();
    mascaraSimples();
    const QString numero = qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString();
    if (!ValidaCPFCNPJ(numero)) {
        Informa(MsgCnpjInvalido, CaptionInformacao);
        fldCnpj->setFocus();
        return false;
    }
    if (!FilialValida(categoria(), numero, Estabelecimento.NumCpfCnpj)) {
        Informa(MsgCNPJNaoFilial, CaptionInformacao);
        fldCnpj->setFocus();
        return false;
    }
    // Only an existing record has an old category. CategoriaMudaVendas gets the key with the old
    // and new categories.
    if (qryEdicao->state() == Dataset::State::Edit
        && CategoriaMudaVendas(qryEdicao->database(), chaveAtual(),
                               qryEdicao->oldValue(QStringLiteral("COD_CATEGORIA_PESSOA")).toString(), categoria())) {
        Informa(MsgCategoriaComVendas, CaptionInformacao);
        cbxCategoria->setFocus();
        return false;
    }
    return TfCad_PessoaCadastro::actGravarExecute();
}

void TfCad_Pessoa_Juridica::actCancelarExecute()
{
    // The base cancel comes first, then the plain mask, so the next record does not start in a
    // branch mask.
    TfCad_PessoaCadastro::actCancelarExecute();
    mascaraSimples();
}

void TfCad_Pessoa_Juridica::qryEdicaoBeforePost(Dataset &ds)
{
    TfCad_PessoaCadastro::qryEdicaoBeforePost(ds);
    const QVariant numero = ds.fieldByName(QStringLiteral("NUM_CPF_CNPJ"));
    // A null CNPJ stays null; any other value is stored as normalizeCpfCnpj gives it.
    if (!numero.isNull())
        ds.setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), normalizeCpfCnpj(numero.toString()));
}
