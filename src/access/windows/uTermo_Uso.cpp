/*
 * Shows the terms of use as justified, read-only text inside the standard form frame and records
 * the user's acceptance. The "Sair" button is hidden. In its place, "Concordo" writes the shown
 * text to the acceptance file in the program folder before accepting, and "NÃO Concordo" rejects
 * the dialog. The dialog ends as accepted only after a successful write.
 */
#include "access/windows/uTermo_Uso.h"

#include "frame/Funcoes.h"
#include "access/TermoUso.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/Paths.h"
#include "platform/widgets/CentraNaTela.h"

#include <QPushButton>
#include <QSaveFile>
#include <QLayout>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>


// Static, so the text can be read without building the window.
QString TfTermo_Uso::textoTermo()
{
    return QStringLiteral(
        "TERMO DE USO DO QUIVAREL\n\n"
        "1. O QUIVAREL é um programa para a escrituração dos medicamentos sujeitos a controle especial e "
        "dos antimicrobianos, e para o envio dessas informações ao Sistema Nacional de Gerenciamento de "
        "Produtos Controlados (SNGPC) da ANVISA.\n\n"
        "2. O estabelecimento e o seu responsável técnico respondem pela veracidade dos dados lançados, pela "
        "guarda das receitas e pelo envio das informações nos prazos exigidos pela legislação sanitária.\n\n"
        "3. As senhas de acesso ao programa e ao SNGPC são pessoais. Não as compartilhe e troque-as sempre "
        "que houver suspeita de uso indevido.\n\n"
        "4. Faça cópias de segurança com regularidade e guarde-as fora deste computador. A perda de dados "
        "causada pela falta de cópias de segurança não é de responsabilidade do fornecedor do programa.\n\n"
        "5. Os dados do estabelecimento são usados apenas para a prestação dos serviços do programa "
        "(transmissão ao SNGPC, suporte técnico e cópias de segurança remotas solicitadas pelo usuário).\n\n"
        "6. Ao clicar em \"Concordo\" você declara ter lido e aceito estas condições.");
}

TfTermo_Uso::TfTermo_Uso(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fTermo_Uso"))
{
    setWindowTitle(QStringLiteral("Termo de Uso"));
    setTitulo(QStringLiteral("Termo de Uso"));
    setModal(true);
    resize(640, 480);

    // The text and its layout go into pnlDados, the data area inherited from Tform_modelo.
    m_texto = new QTextBrowser(pnlDados);
    m_texto->setObjectName(QStringLiteral("memTermo"));
    m_texto->setReadOnly(true);
    // The scroll bar is always shown, so the user can see that the text runs longer than the
    // window.
    m_texto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_texto->setPlainText(textoTermo());
    // Justification is applied after setPlainText and covers every block of the document; setting
    // the text again would replace the blocks and drop it.
    QTextCursor cursor(m_texto->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat justificado;
    justificado.setAlignment(Qt::AlignJustify);
    cursor.mergeBlockFormat(justificado);
    auto *layout = new QVBoxLayout(pnlDados);
    layout->addWidget(m_texto);

    // The two answers take the place of "Sair" in the button band.
    btnSair->hide();
    auto *concordo = new QPushButton(QStringLiteral("Concordo"), pnlBotoes);
    concordo->setObjectName(QStringLiteral("btnConcordo"));
    auto *naoConcordo = new QPushButton(QStringLiteral("NÃO Concordo"), pnlBotoes);
    naoConcordo->setObjectName(QStringLiteral("btnNaoConcordo"));
    connect(concordo, &QPushButton::clicked, this, guarded([this](bool) { btnConcordoClick(); }));
    connect(naoConcordo, &QPushButton::clicked, this, &QDialog::reject);
    // Appended to the band's layout after the hidden "Sair", so the two answers take its place on
    // screen.
    pnlBotoes->layout()->addWidget(concordo);
    pnlBotoes->layout()->addWidget(naoConcordo);
}

void TfTermo_Uso::FormShow()
{
    // Centred after the base FormShow, so it uses the size the window has by then.
    Tform_modelo::FormShow();
    centraNaTela(*this);
}

void TfTermo_Uso::btnConcordoClick()
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write never leaves a partial acceptance file.
    QSaveFile arquivo(Paths::join(Sistema.PastaSistema, TermoUso::ArquivoTermoUso));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(m_texto->toPlainText().toUtf8()) < 0
        || !arquivo.commit()) {
        // On failure the dialog stays open, showing the path; the user may press "Concordo" again
        // or refuse.
        MostraErro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo.fileName() + u'.');
        return;
    }
    accept();
}
