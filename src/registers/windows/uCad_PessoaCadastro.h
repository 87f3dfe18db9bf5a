#pragma once

#include "frame/windows/uCad_Modelo.h"

class CampoMunicipio;
class QEvent;
class QLabel;
class QLineEdit;

// What the prescriber, client, supplier/branch and laboratory registers share: they edit PESSOA,
// list by name, lay out the same address block (municipality through CampoMunicipio), refuse to
// delete a person that notes name, and take the name and CPF/CNPJ typed in the person search
// before its "Cadastrar" as the presets of a new record (used once, then cleared).
class TfCad_PessoaCadastro : public TfCad_Modelo
{
    Q_OBJECT

public:
    QLineEdit *fldNome = nullptr;
    QLineEdit *fldLogradouro = nullptr;
    QLineEdit *fldNumero = nullptr;
    QLineEdit *fldComplemento = nullptr;
    QLineEdit *fldBairro = nullptr;
    QLineEdit *fldCep = nullptr;
    QLineEdit *fldCaixaPostal = nullptr;
    QLineEdit *fldFone = nullptr;
    QLineEdit *fldFax = nullptr;
    QLineEdit *fldEmail = nullptr;
    CampoMunicipio *municipio = nullptr;

    void actExcluirExecute() override;

protected:
    // `msgExclusao`: the refusal shown when notes (and, with `incluiPerdas`, losses) name the person.
    TfCad_PessoaCadastro(QWidget *parent, const QString &objectName, const QString &msgExclusao = {},
                         bool incluiPerdas = false);

    struct OpcoesEndereco
    {
        bool caixaPostal = false;
        bool bairro = false;
        bool obrigatorio = false;     // street, number, phone, state and municipality required
        QWidget *proximo = nullptr;   // focus after a municipality is chosen
    };
    // Creates the address editors and lays them out on the next rows of the edit tab.
    void criaEndereco(const OpcoesEndereco &opcoes);

    // A required label turns back to a plain one (and back again).
    static void defineObrigatorio(QLabel *rotulo, QWidget *campo, bool obrigatorio);

    // The name (and, with `comCpfCnpj`, the CPF/CNPJ) typed in the person search go into the new
    // record, once.
    void aplicaDadosPesquisa(bool comCpfCnpj);

    qint64 chaveAtual() const;

private:
    QString m_msgExclusao;
    bool m_incluiPerdas = false;
};
