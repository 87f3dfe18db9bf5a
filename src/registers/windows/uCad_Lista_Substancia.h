#pragma once

#include "frame/windows/uCad_Modelo.h"

#include <QHash>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The register of controlled-substance lists (table LISTA_SUBSTANCIA) with the prescription type
// each list requires.
class TfCad_Lista_Substancia : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Lista_Substancia(QWidget *parent = nullptr);

    // Opens the register (modal when `forcado`); the side bar brings an open one to the front.
    static TfCad_Lista_Substancia *Abre(QWidget *pai, bool forcado = false);

    QLineEdit *fldCodLista = nullptr;
    QLineEdit *fldDesLista = nullptr;
    QComboBox *fldTipoReceituario = nullptr;
    QPlainTextEdit *fldFundamentoLegal = nullptr;

    void actPesquisarExecute(bool silencioso = false) override;

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;

private:
    QHash<qlonglong, QString> m_tiposReceituario;
};
