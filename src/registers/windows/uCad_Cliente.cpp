/*
 * Sets up the client register window on top of TfCad_PessoaCadastro. Two radio buttons switch
 * between an individual, who has an identity number and a CPF, and a legal person, who has a CNPJ
 * and no identity number. The choice is read back from SEQ_TIPO_DOCUMENTO whenever the record
 * changes outside editing. Leaving the CPF/CNPJ box can copy address fields from another person
 * with that number. Entering the name or birth box checks the identity data for an existing client
 * and switches to that client. Saving checks the birth date and CPF/CNPJ, then stamps the CLI
 * category before the base class posts.
 */
#include "registers/windows/uCad_Cliente.h"

#include "access/RegrasPessoas.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Pessoas.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Caption of every notice this window shows.
const QString CaptionInformacao = QStringLiteral("Informação");

} // namespace

// The base class receives the form name and the text shown when a delete is refused because sales
// refer to the client.
TfCad_Cliente::TfCad_Cliente(QWidget *parent)
    : TfCad_PessoaCadastro(parent, QStringLiteral("fCad_Cliente"), MsgReferenciadoVendas)
{
    rdgTipo = new QGroupBox(QStringLiteral("Tipo"), abaEdicao);
    rdgTipo->setObjectName(QStringLiteral("rdgTipo"));
    rbPessoaFisica = new QRadioButton(QStringLiteral("Pessoa Física"), rdgTipo);
    rbPessoaFisica->setObjectName(QStringLiteral("rbPessoaFisica"));
    rbPessoaJuridica = new QRadioButton(QStringLiteral("Pessoa Jurídica"), rdgTipo);
    rbPessoaJuridica->setObjectName(QStringLiteral("rbPessoaJuridica"));
    auto *tipos = new QHBoxLayout(rdgTipo);
    tipos->addWidget(rbPessoaFisica);
    tipos->addWidget(rbPessoaJuridica);
    // The window starts as an individual; tipoDoRegistro corrects this from the record once one is
    // loaded.
    rbPessoaFisica->setChecked(true);

    fldNumDocumento = campoTexto(QStringLiteral("fldNumDocumento"), QStringLiteral("NUM_DOCUMENTO"), 30);
    cbxTipoDocumento = lookup(QStringLiteral("cbxTipoDocumento"), QStringLiteral("SEQ_TIPO_DOCUMENTO"),
                              QStringLiteral("SELECT SEQ_TIPO_DOCUMENTO, DES_TIPO_DOCUMENTO FROM vw_tipo_documento"),
                              QStringLiteral("SEQ_TIPO_DOCUMENTO"), QStringLiteral("DES_TIPO_DOCUMENTO"));
    cbxSiglaEmissor = lookup(QStringLiteral("cbxSiglaEmissor"), QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"),
                             QStringLiteral("SELECT SIG_ORGAO_EMISSOR, SIG_ORGAO_EMISSOR AS SIGLA FROM ORGAO_EXPEDITOR "
                                            "ORDER BY SIG_ORGAO_EMISSOR"),
                             QStringLiteral("SIG_ORGAO_EMISSOR"), QStringLiteral("SIGLA"));
    cbxUfEmissor = lookup(QStringLiteral("cbxUfEmissor"), QStringLiteral("COD_UF_ORGAO_EMISSOR"),
                          QStringLiteral("SELECT COD_UF, SIG_UF FROM vw_uf ORDER BY SIG_UF"), QStringLiteral("COD_UF"),
                          QStringLiteral("SIG_UF"));
    fldCpfCnpj = campoTexto(QStringLiteral("fldCpfCnpj"), QStringLiteral("NUM_CPF_CNPJ"), 0, MascaraCpfPessoa);
    fldNome = campoTexto(QStringLiteral("fldNome"), QStringLiteral("NOM_PESSOA"), 200);
    fldMesAnoNascimento = campoTexto(QStringLiteral("fldMesAnoNascimento"), QStringLiteral("NUM_MES_ANO_NASCIMENTO"), 0,
                                     QStringLiteral("!99/9999;1;_"));
    lblIdade = new QLabel(abaEdicao);
    lblIdade->setObjectName(QStringLiteral("lblIdade"));
    cbxSexo = lookup(QStringLiteral("cbxSexo"), QStringLiteral("COD_SEXO"),
                     QStringLiteral("SELECT 'M' AS COD_SEXO, 'Masculino' AS DES_SEXO UNION ALL SELECT 'F', 'Feminino'"),
                     QStringLiteral("COD_SEXO"), QStringLiteral("DES_SEXO"));

    // The labels are read back with rotuloDe only after linha has laid out their rows; aplicaTipo
    // later hides or renames them.
    linha(rdgTipo);
    linha({QStringLiteral("Nº Documento"), fldNumDocumento, true},
          {QStringLiteral("Tipo do Documento"), cbxTipoDocumento, true});
    lblNumDocumento = rotuloDe(fldNumDocumento);
    linha({QStringLiteral("Órgão Emissor"), cbxSiglaEmissor}, {QStringLiteral("Estado Emissor"), cbxUfEmissor, true});
    linha({QStringLiteral("CPF"), fldCpfCnpj});
    lblCpfCnpj = rotuloDe(fldCpfCnpj);
    linha({QStringLiteral("Nome"), fldNome, true});
    linha({QStringLiteral("Mês/Ano de Nascimento"), fldMesAnoNascimento}, {QString(), lblIdade});
    linha({QStringLiteral("Sexo"), cbxSexo});
    criaEndereco({true, true, false, nullptr});

    // Searches show only clients, the same category qryEdicaoBeforePost stamps on every save.
    FiltroPesquisa = QStringLiteral("COD_CATEGORIA_PESSOA='CLI'");
    lkNOM_PESSOA = criterio(QStringLiteral("Nome"), QStringLiteral("lkNOM_PESSOA"), 300);
    igNUM_CPF_CNPJ = criterio(QStringLiteral("CPF"), QStringLiteral("igNUM_CPF_CNPJ"), 130, MascaraCpfPessoa);
    igNUM_DOCUMENTO = criterio(QStringLiteral("Nº Documento"), QStringLiteral("igNUM_DOCUMENTO"), 130);
    ColunasPesquisa = {{QStringLiteral("NOM_PESSOA"), QStringLiteral("NOME"), 320},
                       {QStringLiteral("NUM_DOCUMENTO"), QStringLiteral("DOCUMENTO"), 120},
                       {QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), 140}};
    // Defaults of a new record, passed to EnderecoParaCopiar only while inserting.
    m_padroesNovo = {{QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio}};

    // Only a user's click adjusts the record, through TipoClick, which passes ajustaRegistro true.
    // Loading a record goes through tipoDoRegistro, which leaves the fields alone.
    connect(rbPessoaFisica, &QRadioButton::clicked, this, guarded([this](bool) { TipoClick(false); }));
    connect(rbPessoaJuridica, &QRadioButton::clicked, this, guarded([this](bool) { TipoClick(true); }));
    // The age follows every record. The type is re-read only outside editing, so it cannot undo a
    // type the user just clicked.
    connect(qryEdicao, &Dataset::recordChanged, this, guarded([this] {
                atualizaIdade();
                if (!qryEdicao->isEditing())
                    tipoDoRegistro();
            }));
    connect(qryEdicao, &Dataset::stateChanged, this, guarded([this] {
                if (!qryEdicao->isEditing())
                    tipoDoRegistro();
            }));
    connect(qryEdicao, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(QLatin1String("NUM_MES_ANO_NASCIMENTO"), Qt::CaseInsensitive) == 0)
                    atualizaIdade();
            }));
    // The filter watches for the user leaving the CPF/CNPJ box and for the focus entering the name
    // or birth box.
    for (QWidget *w : {static_cast<QWidget *>(fldCpfCnpj), static_cast<QWidget *>(fldNome),
                       static_cast<QWidget *>(fldMesAnoNascimento)})
        w->installEventFilter(this);
}

bool TfCad_Cliente::eventFilter(QObject *watched, QEvent *event)
{
    // Each handler is wrapped in guarded, and the event always goes on to the base filter.
    if (watched == fldCpfCnpj && saidaDoUsuario(event))
        guarded([this] { fldCpfCnpjExit(); })();
    else if ((watched == fldNome || watched == fldMesAnoNascimento) && event->type() == QEvent::FocusIn)
        guarded([this] { verificaDuplicado(); })();
    return TfCad_PessoaCadastro::eventFilter(watched, event);
}

TfCad_Cliente *TfCad_Cliente::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Cliente>(pai, forcado,
                                       {QStringLiteral("Clientes"), QStringLiteral("PESSOA"),
                                        QStringLiteral("NUM_PESSOA"), QStringLiteral("PESSOA"),
                                        QStringLiteral("fldNumDocumento"), true});
}

bool TfCad_Cliente::PessoaJuridica() const { return rbPessoaJuridica->isChecked(); }

// A closed or empty dataset counts as an individual. Only document type 62 (TipoDocumentoCnpj)
// means a legal person.
void TfCad_Cliente::tipoDoRegistro()
{
    const bool juridica = qryEdicao->isOpen() && !qryEdicao->isEmpty()
                          && qryEdicao->fieldByName(QStringLiteral("SEQ_TIPO_DOCUMENTO")).toInt() == TipoDocumentoCnpj;
    aplicaTipo(juridica, false);
}

void TfCad_Cliente::TipoClick(bool juridica) { aplicaTipo(juridica, true); }

// The binder commits first so typed text reaches the dataset before the mask changes or
// NUM_DOCUMENTO is cleared. For example, a click on Pessoa Jurídica in a new record hides the
// identity number, clears it, sets the CNPJ mask, makes CNPJ required, sets SEQ_TIPO_DOCUMENTO to
// 62 and the issuer to "SRF", and moves the focus to the name.
void TfCad_Cliente::aplicaTipo(bool juridica, bool ajustaRegistro)
{
    const bool editando = qryEdicao->isEditing();
    if (editando)
        binder()->commit();
    (juridica ? rbPessoaJuridica : rbPessoaFisica)->setChecked(true);
    lblNumDocumento->setVisible(!juridica);
    fldNumDocumento->setVisible(!juridica);
    if (juridica && editando)
        qryEdicao->setFieldValue(QStringLiteral("NUM_DOCUMENTO"), QVariant());
    binder()->setMask(fldCpfCnpj, juridica ? MascaraCnpj : MascaraCpfPessoa);
    lblCpfCnpj->setText(juridica ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    defineObrigatorio(lblCpfCnpj, fldCpfCnpj, juridica);
    defineObrigatorio(lblNumDocumento, fldNumDocumento, !juridica);
    if (!ajustaRegistro || !editando)
        return;
    // Only a new record (key 0) gets the document type and issuer. A stored record keeps its own.
    if (chaveAtual() == 0) {
        qryEdicao->setFieldValue(QStringLiteral("SEQ_TIPO_DOCUMENTO"),
                                 juridica ? TipoDocumentoCnpj : TipoDocumentoIdentidade);
        qryEdicao->setFieldValue(QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"),
                                 juridica ? QStringLiteral("SRF") : QStringLiteral("SSP"));
    }
    (juridica ? fldNome : fldNumDocumento)->setFocus();
}

void TfCad_Cliente::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_PessoaCadastro::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("SEQ_TIPO_DOCUMENTO"), TipoDocumentoIdentidade);
    ds.setFieldValue(QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"), QStringLiteral("SSP"));
    // The issuer's state and the municipality come from the establishment only when its
    // municipality is set, meaning above 0.
    if (Estabelecimento.CodMunicipio > 0) {
        ds.setFieldValue(QStringLiteral("COD_UF_ORGAO_EMISSOR"), Estabelecimento.CodUf);
        ds.setFieldValue(QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio);
    }
}

void TfCad_Cliente::actNovoExecute()
{
    TfCad_PessoaCadastro::actNovoExecute();
    // If the base did not open a new record, nothing here applies.
    if (!qryEdicao->isEditing())
        return;
    // A search number of 14 digits after normalizeCpfCnpj is taken as a CNPJ; any other length is
    // taken as a CPF. For a legal person, aplicaTipo then clears whatever NUM_DOCUMENTO the search
    // data left behind.
    const bool juridica = normalizeCpfCnpj(PesquisaCpfCnpj).size() == 14;
    aplicaDadosPesquisa(true);
    aplicaTipo(juridica, true);
}

void TfCad_Cliente::actCancelarExecute()
{
    TfCad_PessoaCadastro::actCancelarExecute();
    // A click may have changed the radio buttons during the cancelled edit, so the type is re-read
    // from the stored record.
    tipoDoRegistro();
}

void TfCad_Cliente::informaInvalido()
{
    // The label reads CPF or CNPJ, so the notice reads, for example, "CNPJ inválido!!".
    Informa(lblCpfCnpj->text() + SufixoInvalido, CaptionInformacao);
    fldCpfCnpj->setFocus();
}

void TfCad_Cliente::fldCpfCnpjExit()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    const QString numero = qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString();
    if (!ValidaCPFCNPJ(numero)) {
        informaInvalido();
        return;
    }
    // A number with no digits after normalizing passed validation but is not looked up.
    if (normalizeCpfCnpj(numero).isEmpty())
        return;
    const QStringList campos = CamposEmprestadosCliente();
    QVariantMap atuais;
    for (const QString &campo : campos)
        atuais.insert(campo, qryEdicao->fieldByName(campo));
    // EnderecoParaCopiar receives the current values of the borrowed fields and returns only the
    // ones to overwrite. The new-record defaults are added only while inserting.
    const QVariantMap copia =
        EnderecoParaCopiar(qryEdicao->database(), numero, chaveAtual(), atuais,
                           qryEdicao->state() == Dataset::State::Insert ? m_padroesNovo : QVariantMap(), campos);
    if (copia.isEmpty())
        return;
    for (auto it = copia.cbegin(); it != copia.cend(); ++it)
        qryEdicao->setFieldValue(it.key(), it.value());
    // After a copy with no identity number yet, the focus goes to the identity box, or to the name
    // when that box is hidden for a legal person.
    if (qryEdicao->fieldByName(QStringLiteral("NUM_DOCUMENTO")).toString().trimmed().isEmpty())
        (fldNumDocumento->isVisible() ? fldNumDocumento : fldNome)->setFocus();
}

void TfCad_Cliente::verificaDuplicado()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    // Matches on the identity number, document type, issuer and issuer's state, excluding the
    // record being edited.
    const auto outro =
        ClienteDuplicado(qryEdicao->database(), qryEdicao->fieldByName(QStringLiteral("NUM_DOCUMENTO")).toString(),
                         qryEdicao->fieldByName(QStringLiteral("SEQ_TIPO_DOCUMENTO")),
                         qryEdicao->fieldByName(QStringLiteral("DES_SIGLA_ORGAO_EMISSOR")).toString(),
                         qryEdicao->fieldByName(QStringLiteral("COD_UF_ORGAO_EMISSOR")), chaveAtual());
    if (!outro)
        return;
    Informa(MensagemClienteDuplicado(outro->nome), CaptionInformacao);
    // The current edit is cancelled, which drops whatever was typed here, and the existing client
    // is opened instead, with the focus on its street.
    qryEdicao->cancel();
    EditarRegistro(outro->numPessoa);
    fldLogradouro->setFocus();
}

void TfCad_Cliente::atualizaIdade()
{
    // No age is shown for a closed dataset, or for an empty one that is not inserting. An empty
    // result from CalculaIdadeMesAno clears the label.
    const QString idade =
        qryEdicao->isOpen() && (qryEdicao->isEditing() || !qryEdicao->isEmpty())
            ? CalculaIdadeMesAno(qryEdicao->fieldByName(QStringLiteral("NUM_MES_ANO_NASCIMENTO")).toString())
            : QString();
    lblIdade->setText(idade.isEmpty() ? QString() : idade + QStringLiteral(" ano(s)"));
}

bool TfCad_Cliente::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    // The focus moves off the box being typed in before the values are committed.
    cbxTipoDocumento->setFocus();
    binder()->commit();
    // The birth date is checked first, then the CPF/CNPJ. The base save runs only when both pass,
    // and each failure returns false.
    if (!MesAnoNascimentoValido(qryEdicao->fieldByName(QStringLiteral("NUM_MES_ANO_NASCIMENTO")).toString())) {
        Informa(MsgMesAnoInvalido, CaptionInformacao);
        fldMesAnoNascimento->setFocus();
        return false;
    }
    if (!ValidaCPFCNPJ(qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString())) {
        informaInvalido();
        return false;
    }
    return TfCad_PessoaCadastro::actGravarExecute();
}

void TfCad_Cliente::qryEdicaoBeforePost(Dataset &ds)
{
    // The category is set before the base class's BeforePost, so the base sees it.
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), CategoriaCliente);
    TfCad_PessoaCadastro::qryEdicaoBeforePost(ds);
}
