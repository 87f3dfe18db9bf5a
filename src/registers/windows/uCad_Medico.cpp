/*
 * Edits prescribers, saved as persons of the doctor category and searched through vw_medico:
 * council number, council sigla limited to four councils, council state, name and an address
 * block. Leaving the number reduces it to digits. Entering the name looks for another prescriber
 * with the same number, council and state and, if one is found, cancels the edit and opens that
 * record. A button asks an online council service for the name. Before posting, the category is
 * forced and both number columns keep digits only.
 */
#include "registers/windows/uCad_Medico.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/CampoMunicipio.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Pessoas.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

const QString CaptionInformacao = QStringLiteral("Informação");

} // namespace

TfCad_Medico::TfCad_Medico(QWidget *parent)
    : TfCad_PessoaCadastro(parent, QStringLiteral("fCad_Medico"), MsgReferenciadoVendas)
{
    fldNumDocumento = campoTexto(QStringLiteral("fldNumDocumento"), QStringLiteral("NUM_DOCUMENTO"), 30);
    // Both lookup columns are the sigla, so the combo shows and stores the same text. The IN list
    // limits the choices to those four councils.
    cbxSiglaEmissor = lookup(QStringLiteral("cbxSiglaEmissor"), QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"),
                             QStringLiteral("SELECT SIG_ORGAO_EMISSOR, SIG_ORGAO_EMISSOR AS SIGLA FROM ORGAO_EXPEDITOR "
                                            "WHERE SIG_ORGAO_EMISSOR IN ('CRM', 'CRMV', 'CRO', 'RMS') "
                                            "ORDER BY SIG_ORGAO_EMISSOR"),
                             QStringLiteral("SIG_ORGAO_EMISSOR"), QStringLiteral("SIGLA"));
    cbxUfConselho = lookup(QStringLiteral("cbxUfConselho"), QStringLiteral("COD_UF_ORGAO_EMISSOR"),
                           QStringLiteral("SELECT COD_UF, SIG_UF FROM vw_uf ORDER BY SIG_UF"), QStringLiteral("COD_UF"),
                           QStringLiteral("SIG_UF"));
    btnPesquisarInternet = new QPushButton(QStringLiteral("Pesquisar na Internet"), abaEdicao);
    btnPesquisarInternet->setObjectName(QStringLiteral("btnPesquisarInternet"));
    // Created in the order of the layout: the tab order.
    fldNome = campoTexto(QStringLiteral("fldNome"), QStringLiteral("NOM_PESSOA"), 200);

    linha({QStringLiteral("Nº do Documento"), fldNumDocumento, true},
          {QStringLiteral("Sigla Emissor"), cbxSiglaEmissor});
    linha({QStringLiteral("UF do Conselho Prof."), cbxUfConselho, true}, {QString(), btnPesquisarInternet});
    linha({QStringLiteral("Nome"), fldNome, true});
    criaEndereco({true, false, false, nullptr});
    // Set after criaEndereco, because the phone field it points to is created there.
    municipio->proximo = fldFone;

    // Search criteria for name and issuer, shown with the four listed columns.
    lkNOM_PESSOA = criterio(QStringLiteral("Nome"), QStringLiteral("lkNOM_PESSOA"), 300);
    lkCRM_UF_NOME = criterio(QStringLiteral("Emissor"), QStringLiteral("lkCRM_UF_NOME"), 120);
    ColunasPesquisa = {{QStringLiteral("NOM_PESSOA"), QStringLiteral("Nome do Médico"), 320},
                       {QStringLiteral("NUM_DOCUMENTO"), QStringLiteral("Nº Doc. Prof."), 100},
                       {QStringLiteral("CRM_UF_NOME"), QStringLiteral("Emissor"), 80},
                       {QStringLiteral("NOM_MUNICIPIO"), QStringLiteral("Cidade"), 200}};

    connect(btnPesquisarInternet, &QPushButton::clicked, this, guarded([this](bool) { btnPesquisarInternetClick(); }));
    fldNumDocumento->installEventFilter(this);
    fldNome->installEventFilter(this);
}

bool TfCad_Medico::eventFilter(QObject *watched, QEvent *event)
{
    // The number is cleaned on the user's exit from its field, and the duplicate check runs when
    // focus enters the name, so the check sees the cleaned number when the user moves from one to
    // the other.
    if (watched == fldNumDocumento && saidaDoUsuario(event))
        guarded([this] { fldNumDocumentoExit(); })();
    else if (watched == fldNome && event->type() == QEvent::FocusIn)
        guarded([this] { fldNomeEnter(); })();
    return TfCad_PessoaCadastro::eventFilter(watched, event);
}

TfCad_Medico *TfCad_Medico::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Medico>(pai, forcado,
                                      {QStringLiteral("Prescritor"), QStringLiteral("PESSOA"), QStringLiteral("NUM_PESSOA"),
                                       QStringLiteral("vw_medico"), QStringLiteral("fldNumDocumento"), true});
}

void TfCad_Medico::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_PessoaCadastro::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("DES_SIGLA_ORGAO_EMISSOR"), QStringLiteral("CRM"));
    // Council state and city come from the establishment only when it has a city code above zero;
    // otherwise they are left empty.
    if (Estabelecimento.CodMunicipio > 0) {
        ds.setFieldValue(QStringLiteral("COD_UF_ORGAO_EMISSOR"), Estabelecimento.CodUf);
        ds.setFieldValue(QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio);
    }
}

void TfCad_Medico::actNovoExecute()
{
    TfCad_PessoaCadastro::actNovoExecute();
    // Copies a name typed in the search into the new record. False keeps the search CPF/CNPJ out,
    // since this form has no such field.
    aplicaDadosPesquisa(false);
}

void TfCad_Medico::fldNumDocumentoExit()
{
    if (!qryEdicao->isEditing())
        return;
    // Commits first so the cleaning works on the text just typed; a null number is left null.
    binder()->commit();
    const QVariant numero = qryEdicao->fieldByName(QStringLiteral("NUM_DOCUMENTO"));
    if (!numero.isNull())
        qryEdicao->setFieldValue(QStringLiteral("NUM_DOCUMENTO"), SomenteNumeros(numero.toString()).trimmed());
}

void TfCad_Medico::fldNomeEnter()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    const QString numero = qryEdicao->fieldByName(QStringLiteral("NUM_DOCUMENTO")).toString();
    // Without a number there is nothing to compare.
    if (numero.isEmpty())
        return;
    // The current record's key is passed along with number, council and state; a result of 0 means
    // no other prescriber matched.
    const qint64 outro =
        MedicoDuplicado(qryEdicao->database(), numero, qryEdicao->fieldByName(QStringLiteral("DES_SIGLA_ORGAO_EMISSOR")).toString(),
                        qryEdicao->fieldByName(QStringLiteral("COD_UF_ORGAO_EMISSOR")), chaveAtual());
    if (outro == 0)
        return;
    Informa(MsgPrescritorCadastrado, CaptionInformacao);
    // The edit is cancelled, discarding what was typed, before the saved prescriber is opened.
    // Focus then goes to the address because the identifying fields are already filled.
    qryEdicao->cancel();
    EditarRegistro(outro);
    fldLogradouro->setFocus();
}

void TfCad_Medico::btnPesquisarInternetClick()
{
    // Connectivity is checked first, so an offline user gets this message before any field is
    // read.
    if (!VerificaConexaoWeb(Sistema.UrlSite)) {
        Informa(QStringLiteral("Não foi possível conectar com o serviço do QUIVAREL.\n\rVerifique se você está "
                               "conectado à Internet!"),
                CaptionInformacao);
        return;
    }
    binder()->commit();
    const QString numero = SomenteNumeros(qryEdicao->fieldByName(QStringLiteral("NUM_DOCUMENTO")).toString());
    const QVariant uf = qryEdicao->fieldByName(QStringLiteral("COD_UF_ORGAO_EMISSOR"));
    // A null state becomes an empty string rather than the "0" that toInt would give.
    const QString codUf = uf.isNull() ? QString() : QString::number(uf.toInt());
    // Any non-empty text names what is missing and stops the query before the service is called.
    const QString falta = FaltaDadosConsultaCRM(numero, codUf, cbxSiglaEmissor->currentText());
    if (!falta.isEmpty()) {
        Informa(falta, CaptionInformacao);
        return;
    }
    RespostaCRM resposta;
    bool falhou = false;
    {
        // The scope guard restores the cursor when the block ends, whether the call returns or
        // throws. catch(...) turns every failure into a single message shown after the cursor is
        // back.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto fim = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            resposta = ConsultaDadosCRM(Estabelecimento.NumCpfCnpj, codUf, numero);
        } catch (...) {
            falhou = true;
        }
    }
    if (falhou) {
        Informa(QStringLiteral("Falha ao consultar o serviço."), CaptionInformacao);
        return;
    }
    // A blank name means no registration was found; the message is built from the response.
    if (resposta.nomPessoa.trimmed().isEmpty()) {
        Informa(MensagemSemCadastroCRM(resposta), CaptionInformacao);
        return;
    }
    // Edit mode is checked after the user confirms, so the name is written only into a record
    // still being edited; nothing else is taken from the response.
    if (Confirma(QStringLiteral("Encontrado: ") + resposta.nomPessoa + QStringLiteral("\n\r\n\rConfirma ?"))
        && qryEdicao->isEditing()) {
        qryEdicao->setFieldValue(QStringLiteral("NOM_PESSOA"), resposta.nomPessoa);
        fldLogradouro->setFocus();
    }
}

void TfCad_Medico::qryEdicaoBeforePost(Dataset &ds)
{
    TfCad_PessoaCadastro::qryEdicaoBeforePost(ds);
    // Set on every post, not only on new records.
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), CategoriaMedico);
    // Both number columns keep digits only; null values stay null.
    for (const QString &campo : {QStringLiteral("NUM_DOCUMENTO"), QStringLiteral("NUM_CRM")}) {
        const QVariant v = ds.fieldByName(campo);
        if (!v.isNull())
            ds.setFieldValue(campo, SomenteNumeros(v.toString()));
    }
}
