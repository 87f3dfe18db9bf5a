#pragma once

#include "registers/windows/uCad_PessoaCadastro.h"

class QComboBox;
class QKeyEvent;

// The supplier and branch register: legal persons of any category but the establishment's. A
// branch's CNPJ shares the establishment's root (typed in a mask that fixes it) and is not the
// establishment's own; a supplier or branch that notes or losses name is not deleted.
class TfCad_Pessoa_Juridica : public TfCad_PessoaCadastro
{
    Q_OBJECT

public:
    explicit TfCad_Pessoa_Juridica(QWidget *parent = nullptr);

    // Opens the register; `forcado`: modally on a new record of `categoria`, even when one is open.
    static TfCad_Pessoa_Juridica *Abre(QWidget *pai, bool forcado = false,
                                       const QString &categoria = QStringLiteral("FOR"));

    // The category a new record gets.
    QString CategoriaNova = QStringLiteral("FOR");

    QLineEdit *fldCnpj = nullptr;
    QLineEdit *fldNomFantasia = nullptr;
    QLineEdit *fldSigla = nullptr;
    QComboBox *cbxCategoria = nullptr;
    QLineEdit *lkNOM_PESSOA = nullptr;
    QLineEdit *igNUM_CPF_CNPJ = nullptr;

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actCancelarExecute() override;

    // Entering the CNPJ: a branch types only its own part.
    void fldCnpjEnter();
    // Leaving the CNPJ: check digits, then the branch rule.
    void fldCnpjExit();

protected:
    void qryEdicaoNewRecord(Dataset &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void qryEdicaoBeforePost(Dataset &ds) override;

private:
    QString categoria() const;
    void mascaraSimples();
    // A key typed into the branch mask: the letters and digits typed since the mask was put on are
    // kept, and the 14th makes them the whole CNPJ (root included) in the plain mask. True when the
    // key was used up so.
    bool digitadoNaMascaraFilial(const QKeyEvent &tecla);

    bool m_mascaraFilial = false;
    QString m_digitadoFilial;
};
