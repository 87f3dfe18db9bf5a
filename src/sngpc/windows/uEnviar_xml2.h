#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/ws_anvisa.h"

class CredenciaisAnvisa;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Enviar Movimentação para Anvisa - 2.0": sends one TRANSMISSAO row's file to ANVISA (zipped, with
// its MD5 as identification hash) with the technical responsible's credentials, or saves the XML and
// its ZIP for the upload page of ANVISA's site. Opened modally by the transmission window through
// TfCad_Transmissao2::envioXml().
class TfEnviar_xml2 : public Tform_modelo
{
    Q_OBJECT

public:
    TfEnviar_xml2(QWidget *pai, qint64 seqTransmissao);

    // Shows the window modally for the row and frees it when it closes (the envioXml seam).
    static void Abre(QWidget *pai, qint64 seqTransmissao);

    // Writes the row's file (empty name: the program folder + "movquivarel.xml"); with `zip` also its
    // archive. Returns the path written, empty when it could not be written.
    QString gravarArquivoXml(const QString &nomeArquivo, bool zip);
    sngpcSoapPtr getWsAnvisa();
    // Both buttons: tag 1 "Enviar Via Internet", tag 2 "Salvar em Disco".
    void btnEnviarClick(int tag);

    QString hashArquivo() const { return m_hash; }

    QComboBox *fldResponsavelTecnico = nullptr;
    QLineEdit *fldSenha = nullptr;
    QLineEdit *fldEmail = nullptr;
    QPlainTextEdit *memoMensagem = nullptr;
    QPushButton *btnEnviar = nullptr;
    QPushButton *btnSalvar = nullptr;
    QLabel *lblSiteSngpc = nullptr;
    QLabel *lblSiteEnvio = nullptr;

protected:
    void FormShow() override;

private:
    void loga(const QString &texto, const QString &cor = QString());
    void enviaViaInternet(const QString &senha, QString hash);

    qint64 m_seq = 0;
    QString m_hash;
    QString m_endereco;
    bool m_repetir = false;
    sngpcSoapPtr m_ws;
    CredenciaisAnvisa *m_credenciais = nullptr;
    QString m_corLog;
};
