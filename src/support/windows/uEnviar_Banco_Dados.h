#pragma once

#include "frame/windows/uForm_Modelo.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The support e-mail: a message to the maker's support mailbox with the installation's
// diagnostics and, when ticked, a zipped snapshot of the database.
class TfEnviar_Banco_Dados : public Tform_modelo
{
    Q_OBJECT

public:
    // Subject and text a caller leaves for the next opening (the remote-restore request); the
    // window takes them when it shows and clears them.
    struct Preenchimento
    {
        QString assunto;
        QString mensagem;
    };
    static Preenchimento &preenchimento();

    explicit TfEnviar_Banco_Dados(QWidget *parent = nullptr);

    // Opens the window modally; it frees itself on closing.
    static void Abre(QWidget *pai);

    bool enviado() const { return m_enviado; }

    QAction *actEnviar = nullptr;
    QLineEdit *fldEmail = nullptr;
    QLabel *lblPara = nullptr;
    QLineEdit *fldAssunto = nullptr;
    QPlainTextEdit *fldMensagem = nullptr;
    QCheckBox *chkAnexarBd = nullptr;
    QLabel *pnlEnviando = nullptr;

    void actEnviarExecute();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_enviado = false;
    bool m_avisado = false;
};
