#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "sngpc/Importar_Inventario_atual.h"

class CredenciaisAnvisa;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// "Importar Inventário ATUAL da Anvisa": the technical responsible's ANVISA login goes to the
// maker's relay, which answers with the inventory ANVISA holds; the window shows its header,
// stages it and, on "Concluir a Importação", makes it the establishment's inventory.
class TfImportar_Inventario_atual : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfImportar_Inventario_atual(QWidget *pai = nullptr);
    ~TfImportar_Inventario_atual() override;

    // Shows the window modally and frees it.
    static void Mostrar(QWidget *pai);

    // The window's heights while the inventory's data is hidden and shown.
    static constexpr int AlturaInicial = 243;
    static constexpr int AlturaDados = 500;

    void btnImportarClick();
    void btnFinalizarClick();
    // Shows the wait panel with `texto`; an empty text hides it.
    void mostrarMensagem(const QString &texto = QString());
    // Support mode: offers to write the last staged import again.
    void verificarReprocessamento();

    CredenciaisAnvisa *credenciais = nullptr;
    QComboBox *fldResponsavelTecnico = nullptr;
    QLineEdit *fldSenha = nullptr;
    QLineEdit *fldEmail = nullptr;
    QPushButton *btnImportar = nullptr;
    QProgressBar *pb1 = nullptr;
    QLabel *fldMensagem = nullptr;
    QFrame *pnlMensagem = nullptr;
    QLabel *lblMensagem = nullptr;
    QGroupBox *grpDadosInventario = nullptr;
    QLabel *fldEmpresa = nullptr;
    QLabel *fldCNPJ = nullptr;
    QLabel *fldResponsavel = nullptr;
    QLabel *fldCRF = nullptr;
    QLabel *fldDesde = nullptr;
    QLabel *fldDataConfirmacao = nullptr;
    QLabel *fldDataVisualizacao = nullptr;
    QLabel *fldDataValidacao = nullptr;
    QLabel *fldDataFinal = nullptr;
    QLabel *fldQtdMedicamento = nullptr;
    QFrame *pnlFinalizacao = nullptr;
    QPlainTextEdit *fld1 = nullptr;
    QLabel *img1 = nullptr;
    QPushButton *btnFinalizar = nullptr;
    QTimer *tmr1 = nullptr;
    QTimer *tmr3 = nullptr;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Reads the answer: false when it stops the import (the inputs are then enabled again).
    bool lerInventarioJson(const QByteArray &resposta);
    // Writes the staged import (unit questions, then one unit of work); false when it failed.
    bool gravarInventarioImportado();
    void habilitaEntradas(bool sim);
    void ajustaAltura(int altura);
    void mostraCabecalho(const Importar_Inventario_atual::Cabecalho &c);
    void progresso(int posicao, int total);

    QString m_senha;       // the password sent, sealed once the relay answered with data
    bool m_ocupado = false; // the relay is being asked or the inventory written
};
