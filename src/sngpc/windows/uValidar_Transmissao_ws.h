#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/ws_anvisa.h"

#include <functional>

class CredenciaisAnvisa;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Verificar Situação da Transmissão": asks ANVISA about the latest unaccepted transmissions (by
// their hash) and records the validation in their TRANSMISSAO rows. By hand from the side bar, or
// silently once after start-up (validarAutomatico), when progress goes to the main window's pop-up.
class TfValidar_Transmissao_ws : public Tform_modelo
{
    Q_OBJECT

public:
    TfValidar_Transmissao_ws(QWidget *pai, bool silencioso);

    // The main window's pop-up notice: title, message and close delay (0: stays until closed).
    using Alerta = std::function<void(const QString &titulo, const QString &mensagem, int fechaEmMs)>;
    static Alerta &alerta();

    // The side-bar command: the window shown modally.
    static void Abre(QWidget *pai);

    void validar_ws_anvisa();
    // The silent run; frees the window at its end.
    void validarAutomatico();
    // "Verificar".
    void btnEnviarClick();
    sngpcSoapPtr getWsAnvisa();

    QComboBox *fldResponsavelTecnico = nullptr;
    QLineEdit *fldEmail = nullptr;
    QLineEdit *fldSenha = nullptr;
    QPushButton *btnEnviar = nullptr;
    QPlainTextEdit *memoMensagem = nullptr;
    QLabel *lblAviso = nullptr;

protected:
    void FormShow() override;

private:
    void loga(const QString &texto, const QString &cor = QString());
    void mostraAlerta(const QString &mensagem, int fechaEmMs);

    bool m_silencioso = false;
    QString m_endereco;
    bool m_repetir = false;
    sngpcSoapPtr m_ws;
    CredenciaisAnvisa *m_credenciais = nullptr;
};
