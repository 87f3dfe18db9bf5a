/*
 * Builds the register of technical responsibles on top of the login-person window. It adds the CRF
 * UF lookup and CRF number row below the inherited grid and marks the e-mail and municipality
 * labels as required. A new record's municipality defaults to the establishment's, and a new
 * record puts the focus on the password. In administrator mode, a double click on the password
 * editor toggles what it shows.
 */
#include "app/windows/uCad_Responsavel_Tecnico.h"

#include "app/RegrasPessoas.h"
#include "app/global.h"
#include "app/windows/CampoMunicipio.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfCad_Responsavel_Tecnico::TfCad_Responsavel_Tecnico(QWidget *parent)
    : TfCad_PessoaLogin(parent, QStringLiteral("fCad_Responsavel_Tecnico"), CategoriaResponsavelTecnico)
{
    // The UF list comes from VW_UF, ordered by its abbreviation, and the chosen code is stored in
    // COD_UF_ORGAO_EMISSOR.
    cbxCrfUf = lookup(QStringLiteral("cbxCrfUf"), QStringLiteral("COD_UF_ORGAO_EMISSOR"),
                      QStringLiteral("SELECT COD_UF, SIG_UF FROM VW_UF ORDER BY SIG_UF"), QStringLiteral("COD_UF"),
                      QStringLiteral("SIG_UF"));
    fldNumCrf = new QLineEdit(abaEdicao);
    fldNumCrf->setObjectName(QStringLiteral("fldNumCrf"));
    binder()->bind(fldNumCrf, QStringLiteral("NUM_DOCUMENTO"));

    const int l = proximaLinha();
    grade()->addWidget(rotulo(QStringLiteral("CRF UF"), cbxCrfUf, true), l, 0);
    grade()->addWidget(cbxCrfUf, l, 1);
    grade()->addWidget(rotulo(QStringLiteral("Número do CRF"), fldNumCrf, true), l, 2);
    grade()->addWidget(fldNumCrf, l, 3);
    // A stretching empty row keeps the editors packed at the top of the tab.
    grade()->setRowStretch(proximaLinha(), 1);
    QWidget::setTabOrder(edtConfirmaSenha, cbxCrfUf);
    QWidget::setTabOrder(cbxCrfUf, fldNumCrf);

    MarcaObrigatorio(lblEmail, fldEmail);
    // Both municipality labels are tied to the municipality code, so an empty code marks them
    // both.
    MarcaObrigatorio(municipio->lblUf, municipio->fldCodMunicipio);
    MarcaObrigatorio(municipio->lblMunicipio, municipio->fldCodMunicipio);
    // `fldNomeEnter` passes these defaults to the address copy only while inserting.
    m_padroesNovo = {{QStringLiteral("COD_MUNICIPIO"), Estabelecimento.CodMunicipio}};

    // In support mode a double click shows what is being typed.
    fldSenha->installEventFilter(this);
}

void TfCad_Responsavel_Tecnico::actNovoExecute()
{
    TfCad_PessoaLogin::actNovoExecute();
    // The focus moves only if the base action really entered insert mode.
    if (qryEdicao->state() == Dataset::State::Insert)
        fldSenha->setFocus();
}

bool TfCad_Responsavel_Tecnico::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fldSenha && event->type() == QEvent::MouseButtonDblClick && Sistema.ModoAdministrador)
        fldSenha->setEchoMode(fldSenha->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    return TfCad_PessoaLogin::eventFilter(watched, event);
}
