#include "access/windows/uCad_Responsavel_Tecnico.h"

#include "access/RegrasPessoas.h"
#include "frame/global.h"
#include "frame/windows/CampoMunicipio.h"
#include "platform/db/Dataset.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

TfCad_Responsavel_Tecnico::TfCad_Responsavel_Tecnico(QWidget *parent)
    : TfCad_PessoaLogin(parent, QStringLiteral("fCad_Responsavel_Tecnico"), CategoriaResponsavelTecnico)
{
    cbxCrfUf = lookup(QStringLiteral("cbxCrfUf"), QStringLiteral("COD_UF_ORGAO_EMISSOR"),
                      QStringLiteral("SELECT COD_UF, SIG_UF FROM VW_UF ORDER BY SIG_UF"), QStringLiteral("COD_UF"),
                      QStringLiteral("SIG_UF"));
    fldNumCrf = campoTexto(QStringLiteral("fldNumCrf"), QStringLiteral("NUM_DOCUMENTO"));
    linha({QStringLiteral("CRF UF"), cbxCrfUf, true}, {QStringLiteral("Número do CRF"), fldNumCrf, true});
    QWidget::setTabOrder(edtConfirmaSenha, cbxCrfUf);
    QWidget::setTabOrder(cbxCrfUf, fldNumCrf);

    MarcaObrigatorio(lblEmail, fldEmail);
    MarcaObrigatorio(municipio->lblUf, municipio->fldCodMunicipio);
    MarcaObrigatorio(municipio->lblMunicipio, municipio->fldCodMunicipio);
    m_padroesNovo = {{QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio}};

    // In support mode a double click shows what is being typed.
    fldSenha->installEventFilter(this);
}

TfCad_Responsavel_Tecnico *TfCad_Responsavel_Tecnico::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Responsavel_Tecnico>(
        pai, forcado,
        {QStringLiteral("Responsável Técnico"), QStringLiteral("PESSOA"), QStringLiteral("NUM_PESSOA"),
         QStringLiteral("vw_responsavel_tecnico"), QStringLiteral("fldCpf")});
}

void TfCad_Responsavel_Tecnico::actNovoExecute()
{
    TfCad_PessoaLogin::actNovoExecute();
    // The new record's focus goes to the password only when the opening named no control of its
    // own: the register opens on the CPF, and the CPF typed at once must not land in the password.
    if (qryEdicao->state() == Dataset::State::Insert && !ControleFoco)
        fldSenha->setFocus();
}

bool TfCad_Responsavel_Tecnico::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fldSenha && event->type() == QEvent::MouseButtonDblClick && Sistema.ModoAdministrador)
        fldSenha->setEchoMode(fldSenha->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    return TfCad_PessoaLogin::eventFilter(watched, event);
}
