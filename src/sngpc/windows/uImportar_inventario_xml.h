#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "sngpc/Importar_inventario_xml.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Importação do Inventário (XML) Gravado em Disco": makes the inventory file saved from ANVISA's
// site the establishment's inventory. Opened modally from the side bar, or driven without being
// shown by the site import through `importarArquivo`.
class TfImportar_inventario_xml : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfImportar_inventario_xml(QWidget *pai = nullptr);

    // Closes an open inventory register, shows the window modally and frees it. True when an
    // inventory was imported (the caller then opens the inventory register).
    static bool Mostrar(QWidget *pai);

    void btnSelecionarArquivoClick();
    // Loads and checks the file, asks and, on yes, imports it.
    void carregarXml(const QString &arquivo);
    void btnImportarClick();
    // The silent run of the site import: the question is asked, the register is not opened.
    void importarArquivo(const QString &arquivo);
    // The errors of the last import, one entry per item; empty when it succeeded.
    QString getErros() const;
    int getQtdErros() const;
    bool importado() const { return m_importado; }

    QPushButton *btnSelecionarArquivo = nullptr;
    QLineEdit *fldArquivo = nullptr;
    QGroupBox *gpInformacao = nullptr;
    QLineEdit *fldCnpj = nullptr;
    QLineEdit *fldCpf = nullptr;
    QLineEdit *fldData = nullptr;
    QLabel *fldMensagem = nullptr;
    QPushButton *btnImportar = nullptr;

    inline static const QString FiltroArquivo = QStringLiteral("Arquivo XML (*.xml);;Todos os arquivos (*.*)");

private:
    void recusa(const QString &mensagem);
    void mensagem(const QString &texto);

    QString m_caminho;
    Importar_inventario_xml::Arquivo m_arquivo;
    Importar_inventario_xml::Resultado m_resultado;
    bool m_silencioso = false;
    bool m_importado = false;
};
