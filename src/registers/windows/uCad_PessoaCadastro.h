#pragma once

#include "app/windows/uCad_Modelo.h"

class CampoMunicipio;
class QComboBox;
class QEvent;
class QGridLayout;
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

    // Opens a register: modal with a new record when `forcado` (a caller that needs a person now),
    // else as a child window.
    static void abreCadastro(TfCad_PessoaCadastro *janela, bool forcado, const QString &titulo,
                             const QString &lista, const QString &foco);

    struct OpcoesEndereco
    {
        bool caixaPostal = false;
        bool bairro = false;
        bool obrigatorio = false;     // street, number, phone, state and municipality required
        QWidget *proximo = nullptr;   // focus after a municipality is chosen
    };
    // Creates the address editors and lays them out on `grade` from `linha`; returns the next line.
    int criaEndereco(QGridLayout *grade, int linha, const OpcoesEndereco &opcoes);

    QLabel *rotulo(const QString &texto, QWidget *campo, bool obrigatorio = false);
    // A required label turns back to a plain one (and back again).
    static void defineObrigatorio(QLabel *rotulo, QWidget *campo, bool obrigatorio);
    QComboBox *lookup(const QString &nome, const QString &campo, const QString &sql, const QString &chave,
                      const QString &lista);
    // A search criterion on the search tab (its name is the base's prefix + column).
    QLineEdit *criterio(const QString &nome, const QString &texto, int x, int largura, const QString &mascara = {});

    // The name (and, with `comCpfCnpj`, the CPF/CNPJ) typed in the person search go into the new
    // record, once.
    void aplicaDadosPesquisa(bool comCpfCnpj);
    // Whether a focus-out event comes from the user moving on (Tab, Shift+Tab, a click).
    static bool saidaDoUsuario(QEvent *event);

    qint64 chaveAtual() const;

private:
    QString m_msgExclusao;
    bool m_incluiPerdas = false;
};
