#pragma once

#include "frame/windows/uCad_Modelo.h"

class QLineEdit;

// The register of common names (table DCB): a 5-digit code and its description.
class TfCad_DCB : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_DCB(QWidget *parent = nullptr);

    // Opens the register (modal when `forcado`); the side bar brings an open one to the front.
    static TfCad_DCB *Abre(QWidget *pai, bool forcado = false);

    QLineEdit *fldCodDcb = nullptr;
    QLineEdit *fldDesDcb = nullptr;

    bool actGravarExecute() override;

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void padronizaCodigo();
};
