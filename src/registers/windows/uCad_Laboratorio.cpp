/*
 * Edits laboratories as persons of the laboratory category, searched through VW_LABORATORIO. The
 * CNPJ is checked when the user leaves its field and again before saving, and its text is
 * normalized just before the record is posted. It can be typed only on a new record, because
 * changing a saved one disables the field. Deleting is hidden, and when the search is open the New
 * button shows only while its result is empty.
 */
#include "registers/windows/uCad_Laboratorio.h"

#include "frame/Funcoes.h"
#include "access/RegrasPessoas.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Pessoas.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TfCad_Laboratorio::TfCad_Laboratorio(QWidget *parent) : TfCad_PessoaCadastro(parent, QStringLiteral("fCad_Laboratorio"))
{
    fldCnpj = campoTexto(QStringLiteral("fldCnpj"), QStringLiteral("NUM_CPF_CNPJ"), 0, MascaraCnpj);
    fldNome = campoTexto(QStringLiteral("fldNome"), QStringLiteral("NOM_PESSOA"), 200);
    fldSigla = campoTexto(QStringLiteral("fldSigla"), QStringLiteral("NOM_SIGLA"), 60);

    linha({QStringLiteral("CNPJ"), fldCnpj, true});
    linha({QStringLiteral("Nome do Laboratório"), fldNome, true});
    linha({QStringLiteral("Sigla"), fldSigla});

    ColunasPesquisa = {{QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("CNPJ"), 140},
                       {QStringLiteral("NOM_PESSOA"), QStringLiteral("NOME"), 360},
                       {QStringLiteral("NOM_SIGLA"), QStringLiteral("SIGLA"), 120}};

    // Laboratories are never deleted here.
    actExcluir->setVisible(false);
    btnExcluir->hide();
    fldCnpj->installEventFilter(this);
}

bool TfCad_Laboratorio::eventFilter(QObject *watched, QEvent *event)
{
    // Checks only on the user's own exit while a record is being edited and the CNPJ field is
    // enabled, so a saved laboratory opened for change is never checked here.
    if (watched == fldCnpj && saidaDoUsuario(event) && qryEdicao->isEditing() && fldCnpj->isEnabled())
        guarded([this] { cnpjValido(); })();
    return TfCad_PessoaCadastro::eventFilter(watched, event);
}

TfCad_Laboratorio *TfCad_Laboratorio::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Laboratorio>(pai, forcado,
                                           {QStringLiteral("Laboratório"), QStringLiteral("PESSOA"),
                                            QStringLiteral("NUM_PESSOA"), QStringLiteral("VW_LABORATORIO"),
                                            QStringLiteral("fldCnpj"), true});
}

void TfCad_Laboratorio::FormShow()
{
    TfCad_PessoaCadastro::FormShow();
    // Leaves the New button's visibility untouched while the search is closed.
    if (qryPesquisa->isOpen())
        btnNovo->setVisible(qryPesquisa->isEmpty());
}

void TfCad_Laboratorio::actNovoExecute()
{
    // Re-enabled before the base action, since a previous change leaves the field disabled.
    fldCnpj->setEnabled(true);
    TfCad_PessoaCadastro::actNovoExecute();
    fldCnpj->setFocus();
}

void TfCad_Laboratorio::actAlterarExecute()
{
    TfCad_PessoaCadastro::actAlterarExecute();
    // A saved laboratory keeps its CNPJ.
    fldCnpj->setEnabled(false);
    fldNome->setFocus();
}

void TfCad_Laboratorio::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_PessoaCadastro::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("COD_CATEGORIA_PESSOA"), CategoriaLaboratorio);
    ds.setFieldValue(QStringLiteral("SIT_DISTRIBUIDOR"), QStringLiteral("N"));
}

void TfCad_Laboratorio::qryEdicaoBeforePost(Dataset &ds)
{
    TfCad_PessoaCadastro::qryEdicaoBeforePost(ds);
    const QVariant numero = ds.fieldByName(QStringLiteral("NUM_CPF_CNPJ"));
    // A null number stays null; any other value is stored in the form normalizeCpfCnpj gives,
    // after the base preparations have run.
    if (!numero.isNull())
        ds.setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), normalizeCpfCnpj(numero.toString()));
}

bool TfCad_Laboratorio::cnpjValido()
{
    // Commits first so the check sees the current text. On failure the user is told, focus returns
    // to the field, and the false result stops a save.
    binder()->commit();
    if (ValidaCPFCNPJ(qryEdicao->fieldByName(QStringLiteral("NUM_CPF_CNPJ")).toString()))
        return true;
    Informa(MsgCnpjInvalido, QStringLiteral("Informação"));
    fldCnpj->setFocus();
    return false;
}

bool TfCad_Laboratorio::actGravarExecute()
{
    // Nothing is saved outside edit mode, and an invalid CNPJ stops the save before the base save
    // runs.
    if (!qryEdicao->isEditing() || !cnpjValido())
        return false;
    return TfCad_PessoaCadastro::actGravarExecute();
}
