#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "sngpc/Importar_Inventario_Site.h"

class CredenciaisAnvisa;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTextEdit;

// "Importar Inventário do Site da Anvisa": fetches the inventory ANVISA holds for the establishment
// from ANVISA's SNGPC site with the technical responsible's credentials, in a hidden page, and
// imports it as the saved-file import does. Opened modally from the side bar.
class TfImportar_Inventario_Site : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfImportar_Inventario_Site(QWidget *pai = nullptr);
    ~TfImportar_Inventario_Site() override;

    // Closes an open inventory register, shows the window modally and frees it. True when the window
    // closed itself after a run (the caller then opens the inventory register).
    static bool Mostrar(QWidget *pai);

    // The run: credentials checked with ANVISA, the password kept, the site walked, the file imported.
    void btnEnviarClick();

    QComboBox *fldResponsavelTecnico = nullptr;
    QLineEdit *fldEmail = nullptr;
    QLineEdit *fldSenha = nullptr;
    QTextEdit *memoMensagem = nullptr;
    QFrame *pnlMensagem = nullptr;
    QPushButton *btnEnviar = nullptr;

    bool concluido() const { return m_concluido; }

    inline static const QString Titulo = QStringLiteral("Importar Inventário do Site da Anvisa");
    inline static const QString MsgFim = QStringLiteral("Fim");
    // "Existe(m) <n> medicamento(s) cadastrado(s) no inventário na Anvisa que NÃO ..."
    static QString msgMedicamentosNaoCadastrados(int quantidade);

protected:
    void closeEvent(QCloseEvent *evento) override;
    void reject() override;

private:
    // The walk on the site, its failure shown, "Fim" at the end; the window disabled meanwhile.
    void lerInventarioSite(ImportarInventarioSite &site, const QString &email, const QString &senha);
    // The saved file handed to the saved-file import; its errors in red, else the window closes.
    void extrairXmlSite(const QString &arquivo);
    void linha(const QString &texto, const QColor &cor = {});
    void tique();

    CredenciaisAnvisa *m_credenciais = nullptr;
    bool m_rodando = false;
    bool m_concluido = false;
};
