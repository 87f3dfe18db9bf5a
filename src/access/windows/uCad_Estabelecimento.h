#pragma once

#include "frame/windows/uCad_Modelo.h"

#include <QMetaMethod>

class CampoMunicipio;
class QCheckBox;
class QLabel;
class QLineEdit;

// Tells whoever listens (the main window's status bar) that the establishment was saved.
class AvisosEstabelecimento : public QObject
{
    Q_OBJECT

public:
    // Whether anyone listens.
    bool ouvido() const { return isSignalConnected(QMetaMethod::fromSignal(&AvisosEstabelecimento::gravado)); }

signals:
    void gravado();
};

// The establishment register: the one PESSOA row of category EST. It cannot be deleted, a second
// one cannot be created, and every save reloads the establishment and reports it to the maker.
class TfCad_Estabelecimento : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Estabelecimento(QWidget *parent = nullptr);
    // Opens the register from the side bar, or forced by the start-up (modal; null is answered).
    static TfCad_Estabelecimento *Abre(QWidget *pai, bool forcado = false);

    QLineEdit *fldRazaoSocial = nullptr;
    QLineEdit *fldCnpj = nullptr;
    QLineEdit *fldNomFantasia = nullptr;
    QLineEdit *fldSigla = nullptr;
    QLineEdit *fldLogradouro = nullptr;
    QLineEdit *fldNumero = nullptr;
    QLineEdit *fldComplemento = nullptr;
    QLineEdit *fldBairro = nullptr;
    QLineEdit *fldCep = nullptr;
    QLineEdit *fldFone = nullptr;
    QLineEdit *fldFax = nullptr;
    QLineEdit *fldEmail = nullptr;
    QCheckBox *chkDistribuidor = nullptr;
    QLabel *lblAtualizando = nullptr;
    CampoMunicipio *municipio = nullptr;

    // Where the register announces every save of the establishment; without a listener it reloads
    // the establishment data itself.
    static AvisosEstabelecimento &avisos();

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actAlterarExecute() override;

protected:
    void FormShow() override;
    void qryEdicaoNewRecord(Dataset &ds) override;
    void qryEdicaoAfterPost(Dataset &ds) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void informaDadosRemotos();
};
