#pragma once

#include "frame/windows/uCad_Modelo.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QToolButton;

// "Transmissão Anvisa - Sngpc 2.0": the register of the SNGPC periods (TRANSMISSAO rows of kind
// "M"). Nova proposes the next period under the rules of Transmissao2; Gravar checks it, builds its
// movement file and, when the file is sound, hands the row to the sending window. The history tab
// lists the periods with ANVISA's answers; "XML" shows a period's file.
class TfCad_Transmissao2 : public TfCad_Modelo
{
    Q_OBJECT

public:
    explicit TfCad_Transmissao2(QWidget *pai = nullptr);

    // Opens the window modally (the side-bar command "Consultar/Enviar XML").
    static void Abre(QWidget *pai);

    // The seam of the sending window: shows it for the saved period `seqTransmissao` and returns
    // when it closes. The sending installs it at start-up; while it is empty, abrirEnvioXml says
    // the sending is not available.
    using EnvioXml = std::function<void(QWidget *pai, qint64 seqTransmissao)>;
    static EnvioXml &envioXml();

    void actNovoExecute() override;
    bool actGravarExecute() override;
    void actAlterarExecute() override;
    void actExcluirExecute() override;
    void actCancelarExecute() override;
    void actPesquisarExecute(bool silencioso = false) override;
    void btnVerXmlClick();
    void udDAT_INICIO_PERIODOCloseUp();
    void timerInitTimer();
    void abrirEnvioXml();

    QLineEdit *fldDAT_INICIO_PERIODO = nullptr;
    QLineEdit *fldDAT_FIM_PERIODO = nullptr;
    QLineEdit *fldDAT_TRANSMISSAO = nullptr;
    QPlainTextEdit *fldXML_TRANSMITIDO = nullptr;
    QGroupBox *grpResultado = nullptr;
    QCheckBox *fldSIT_VALIDADO = nullptr;
    QCheckBox *fldSIT_ACEITO = nullptr;
    QLineEdit *fldDAT_RECEBIMENTO = nullptr;
    QLineEdit *fldDAT_VALIDACAO = nullptr;
    QLineEdit *fldDES_RESULTADO = nullptr;
    QLabel *pnlGerandoXml = nullptr;
    QComboBox *udDAT_INICIO_PERIODO = nullptr;
    QPlainTextEdit *memDES_ERROS = nullptr;
    QToolButton *btnVerXml = nullptr;
    QTimer *timerInit = nullptr;

    // "Transmitir" while a save hands the row to the sending.
    QString Marcador;
    // The row being saved already had a file (its period checks are skipped).
    bool Refazendo = false;

protected:
    void FormShow() override;
    void qryEdicaoNewRecord(Dataset &ds) override;
    void dtsEdicaoStateChange();
    void gridePesquisaDblClick() override;
    void pgControlChange() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void mostraMensagemAnvisa();
    void atualizaBotaoXml();

    // "Nova" asked for before the window finished starting: it runs when the start-up timer fires.
    bool m_novoPedido = false;
};
