#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "sngpc/EnvioAnvisa.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// "Enviar Inventário para Anvisa": builds the inventory file of the confirmed inventory and either
// saves it for upload through ANVISA's site or sends it with ANVISA's service, recording the
// sending in the inventory row of TRANSMISSAO.
class TfEnviar_Inventario : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfEnviar_Inventario(QWidget *pai = nullptr);

    // Shows the window modally and frees it when it closes.
    static void Mostrar(QWidget *pai);

    // Writes the file to `nomeArquivo` or, without one, to inventario.xml in the program folder
    // (remembered in ArquivoXml). False when the inventory holds errors (listed in the log).
    bool gerarXml(const QString &nomeArquivo);
    void btnEnviarClick();
    void btnSalvarEmDiscoClick();
    void cbResponsavelCloseUp();
    void fldSenhaKeyUp();

    QComboBox *cbResponsavel = nullptr;
    QLineEdit *fldSenha = nullptr;
    QLineEdit *fldEmail = nullptr;
    QTextEdit *memMensagem = nullptr;
    QPushButton *btnSalvarEmDisco = nullptr;
    QPushButton *btnEnviar = nullptr;
    QLabel *lblSiteSngpc = nullptr;
    QString ArquivoXml;

private:
    void log(const QString &linha, const QString &cor = {});
    const EnvioAnvisa::Responsavel *responsavel() const;
    // The chosen technical responsible's CPF as the file carries it; empty when it is not a valid one.
    QString cpfResponsavel() const;
    // A technical responsible is chosen and its CPF is valid; else the list or the reason is shown.
    bool confereCpf();
    QString senhaInformada() const;
    void envia();
    void gravaLog(const QString &caminho);

    QList<EnvioAnvisa::Responsavel> m_responsaveis;
    QString m_senhaGuardada;     // administrator mode: the stored password, never shown
};
