/*
 * Edits the DCB table through a masked code field and a description, and searches by both columns.
 * Leaving the code field and saving both run the code through the same normalization. A record is
 * therefore posted with its code in register form even when the user never tabbed out of the
 * field. New records start as not cancelled and bound to substance list A1.
 */
#include "registers/windows/uCad_DCB.h"

#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Produto.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

TfCad_DCB::TfCad_DCB(QWidget *parent) : TfCad_Modelo(parent, QStringLiteral("fCad_DCB"))
{
    fldCodDcb = campoTexto(QStringLiteral("fldCodDcb"), QStringLiteral("COD_DCB"), 0, QStringLiteral("99999;1; "));
    fldCodDcb->setMaximumWidth(80);
    fldDesDcb = campoTexto(QStringLiteral("fldDesDcb"), QStringLiteral("DES_DCB"), 100);
    linha({QStringLiteral("Cód. DCB"), fldCodDcb, true});
    linha({QStringLiteral("Descrição"), fldDesDcb, true});
    ColunasPesquisa = {{QStringLiteral("COD_DCB"), QStringLiteral("CÓD DCB"), 80},
                       {QStringLiteral("DES_DCB"), QStringLiteral("DESCRIÇÃO"), 500}};
    fldCodDcb->installEventFilter(this);
}

TfCad_DCB *TfCad_DCB::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_DCB>(pai, forcado,
                                   {QStringLiteral("DCB"), QStringLiteral("DCB"), QStringLiteral("COD_DCB"),
                                    QStringLiteral("DCB"), QStringLiteral("fldCodDcb")});
}

void TfCad_DCB::qryEdicaoNewRecord(Dataset &ds)
{
    // The base defaults run first, so the two values set below win over anything it assigns.
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N"));
    ds.setFieldValue(QStringLiteral("COD_LISTA_SUBSTANCIA"), QStringLiteral("A1"));
}

// Commits the editors into the dataset first, so the normalization reads the text just typed
// rather than the last committed value. Outside edit mode there is no record to change, so it does
// nothing.
void TfCad_DCB::padronizaCodigo()
{
    if (!qryEdicao->isEditing())
        return;
    binder()->commit();
    qryEdicao->setFieldValue(QStringLiteral("COD_DCB"),
                             CodigoDcbCadastro(qryEdicao->fieldByName(QStringLiteral("COD_DCB")).toString()));
}

bool TfCad_DCB::eventFilter(QObject *watched, QEvent *event)
{
    // Runs on every focus loss of the code field, including a click elsewhere, and then still
    // passes the event on to the base filter.
    if (watched == fldCodDcb && event->type() == QEvent::FocusOut)
        padronizaCodigo();
    return TfCad_Modelo::eventFilter(watched, event);
}

bool TfCad_DCB::actGravarExecute()
{
    // An empty code is stored as "00000".
    padronizaCodigo();
    return TfCad_Modelo::actGravarExecute();
}
