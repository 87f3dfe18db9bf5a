/*
 * Imports an inventory XML file saved from ANVISA's site. Choosing a file clears earlier state,
 * and carregarXml reads it through Importar_inventario_xml::le, shows its CNPJ, transmitter CPF
 * and date, checks the CNPJ and, once the user confirms, calls btnImportarClick to import it into
 * the current database. m_caminho and m_arquivo are set only for a file that passed both checks,
 * so an import cannot start before that. m_resultado keeps the last import's errors for getErros
 * and getQtdErros, and a clean import sets m_importado.
 */
#include "sngpc/windows/uImportar_inventario_xml.h"

#include "frame/Funcoes.h"
#include "frame/windows/uRel_100.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "sngpc/windows/uCad_Inventario.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace I = Importar_inventario_xml;

TfImportar_inventario_xml::TfImportar_inventario_xml(QWidget *pai)
    : Tform_modelo(pai, QStringLiteral("fImportar_inventario_xml"))
{
    setTitulo(QStringLiteral("Importação do Inventário (XML) Gravado em Disco"));
    setWindowTitle(QStringLiteral("Importação do Inventário (XML) Gravado em Disco"));
    // Row 0 holds the chooser and the path, row 1 the information group across both columns, row 2
    // the wait message and row 3 the right-aligned import button; column 1 takes the extra width
    // and the empty row 4 the extra height.
    auto *g = new QGridLayout(pnlDados);
    btnSelecionarArquivo = new QPushButton(QStringLiteral("Selecionar Arquivo"), pnlDados);
    btnSelecionarArquivo->setObjectName(QStringLiteral("btnSelecionarArquivo"));
    btnSelecionarArquivo->setToolTip(QStringLiteral("Selecionar o arquivo XML exportado do site da Anvisa"));
    fldArquivo = new QLineEdit(I::MsgNenhumArquivo, pnlDados);
    fldArquivo->setObjectName(QStringLiteral("fldArquivo"));
    fldArquivo->setReadOnly(true);

    gpInformacao = new QGroupBox(QStringLiteral("Informações do Arquivo Selecionado"), pnlDados);
    gpInformacao->setObjectName(QStringLiteral("gpInformacao"));
    auto *gi = new QGridLayout(gpInformacao);
    // The pointer is taken by reference so the member itself receives the new read-only field; its
    // caption goes on row 0 and the field on row 1 of the given column.
    const auto campo = [this, gi](QLineEdit *&f, const char *nome, const QString &rotulo, int coluna) {
        f = new QLineEdit(gpInformacao);
        f->setObjectName(QString::fromLatin1(nome));
        f->setReadOnly(true);
        gi->addWidget(new QLabel(rotulo, gpInformacao), 0, coluna);
        gi->addWidget(f, 1, coluna);
    };
    campo(fldCnpj, "fldCnpj", QStringLiteral("Cnpj"), 0);
    campo(fldCpf, "fldCpf", QStringLiteral("CPF do Transmissor"), 1);
    campo(fldData, "fldData", QStringLiteral("Data"), 2);

    fldMensagem = new QLabel(pnlDados);
    fldMensagem->setObjectName(QStringLiteral("fldMensagem"));
    fldMensagem->setVisible(false);
    btnImportar = new QPushButton(QStringLiteral("Importar"), pnlDados);
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    btnImportar->setToolTip(QStringLiteral("Iniciar Importação"));
    // Import stays disabled until btnSelecionarArquivoClick gets a file from the dialog.
    btnImportar->setEnabled(false);
    btnImportar->setVisible(false);

    g->addWidget(btnSelecionarArquivo, 0, 0);
    g->addWidget(fldArquivo, 0, 1);
    g->addWidget(gpInformacao, 1, 0, 1, 2);
    g->addWidget(fldMensagem, 2, 0, 1, 2);
    g->addWidget(btnImportar, 3, 1, Qt::AlignRight);
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);
    resize(640, 260);

    connect(btnSelecionarArquivo, &QPushButton::clicked, this, &TfImportar_inventario_xml::btnSelecionarArquivoClick);
    connect(btnImportar, &QPushButton::clicked, this, &TfImportar_inventario_xml::btnImportarClick);
}

bool TfImportar_inventario_xml::Mostrar(QWidget *pai)
{
    // The register would show the inventory as it was before the import.
    TfCad_Inventario::FechaAberto();
    // The window frees itself on closing: what it did is read as it finishes.
    auto *janela = new TfImportar_inventario_xml(pai);
    bool importado = false;
    // exec() returns only after finished was emitted, so the lambda writes the local flag while it
    // still exists.
    connect(janela, &QDialog::finished, janela, [&importado, janela] { importado = janela->importado(); });
    janela->exec();
    return importado;
}

void TfImportar_inventario_xml::btnSelecionarArquivoClick()
{
    // Reset before the dialog opens, so cancelling it leaves no file chosen and Import disabled.
    fldArquivo->setText(I::MsgNenhumArquivo);
    btnImportar->setEnabled(false);
    const QString arquivo = Dialogs::instance().openFileName(QStringLiteral("Selecionar Arquivo"), QString(),
                                                               FiltroArquivo);
    if (arquivo.isEmpty())
        return;
    btnSelecionarArquivo->setText(QStringLiteral("Selecionar Outro Arquivo"));
    fldArquivo->setText(arquivo);
    // Enabled before loading; a refusal in carregarXml leaves m_caminho empty, so btnImportarClick
    // then returns at once.
    btnImportar->setEnabled(true);
    carregarXml(arquivo);
}

void TfImportar_inventario_xml::recusa(const QString &texto)
{
    // After a refusal the user may choose another file, and any wait message is hidden.
    MostraErro(texto);
    btnSelecionarArquivo->setEnabled(true);
    fldMensagem->setVisible(false);
}

void TfImportar_inventario_xml::mensagem(const QString &texto)
{
    fldMensagem->setText(texto);
    fldMensagem->setVisible(true);
    // The import runs on the GUI thread without returning to the event loop, so the label is
    // painted at once or it would not appear before the work ends.
    fldMensagem->repaint();
}

void TfImportar_inventario_xml::carregarXml(const QString &arquivo)
{
    // Nothing of an earlier file or import survives a new load.
    m_caminho.clear();
    m_arquivo = {};
    m_resultado = {};
    fldCnpj->clear();
    fldCpf->clear();
    fldData->clear();

    // A file that cannot be read is reported through leitura.erro rather than by an exception.
    const I::Leitura leitura = I::le(arquivo);
    if (!leitura.erro.isEmpty()) {
        recusa(leitura.erro);
        return;
    }
    const I::Arquivo &a = leitura.arquivo;
    // The header is shown before the CNPJ check, so a refused file still shows which establishment
    // it belongs to.
    fldCnpj->setText(FormataCPFCNPJ(a.cnpj));
    fldCpf->setText(FormataCPFCNPJ(a.cpf));
    fldData->setText(FormataDataDMA(a.data));
    // A non-empty text means the file is for a different establishment and it is refused.
    const QString outro = I::verificaCnpj(a);
    if (!outro.isEmpty()) {
        recusa(outro);
        return;
    }
    m_caminho = arquivo;
    m_arquivo = a;
    if (Confirma(I::PerguntaImportar))
        btnImportarClick();
}

void TfImportar_inventario_xml::btnImportarClick()
{
    if (m_caminho.isEmpty())
        return;
    btnSelecionarArquivo->setEnabled(false);
    m_resultado = {};
    mensagem(I::MsgIniciando);
    mensagem(I::MsgImportando);
    try {
        // If Error is thrown the assignment never happens and m_resultado stays empty, so getErros
        // returns nothing and m_importado stays false.
        m_resultado = I::importa(*Database::current(), m_arquivo, Clock::now(), RetornaIP());
    } catch (const Error &e) {
        btnSelecionarArquivo->setEnabled(true);
        fldMensagem->setVisible(false);
        MostraErro(e.message());
        return;
    }
    fldMensagem->setVisible(false);
    btnSelecionarArquivo->setEnabled(true);
    // Inconsistencies are listed in the report window and this window stays open, with nothing
    // marked as imported.
    if (!m_resultado.erros.isEmpty()) {
        TfRel_100::Mostrar(this, I::TituloInconsistencias, m_resultado.erros);
        return;
    }
    Informa(I::MsgSucesso);
    m_importado = true;
    // In the silent run the window is left open for the caller, which reads the outcome through
    // getErros, getQtdErros and importado.
    if (!m_silencioso)
        Sair();
}

void TfImportar_inventario_xml::importarArquivo(const QString &arquivo)
{
    m_silencioso = true;
    carregarXml(arquivo);
}

QString TfImportar_inventario_xml::getErros() const
{
    // Entries are joined with "\n\r", then trimBlanks trims the result.
    return trimBlanks(m_resultado.erros.join(QStringLiteral("\n\r")));
}

int TfImportar_inventario_xml::getQtdErros() const { return m_resultado.qtdErros(); }
