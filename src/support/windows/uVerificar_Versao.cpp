/*
 * Holds the two windows of the update check. TfVerificar_Versao is a small fixed dialog whose
 * single-shot timer runs the check once its modal loop is running. Timer1Timer fetches the
 * service's initial data and stores seq_enquete in Sistema. When the version is offered and the
 * folder can be updated, it opens a TfLogVersao on the stack, which records whether the user
 * accepted. A Sim answer leads to baixaEInstala, which downloads with progress, writes the update
 * file and reports the client version. Every other failure is swallowed and the dialog closes;
 * only a download Error is shown.
 */
#include "support/windows/uVerificar_Versao.h"

#include "frame/Funcoes.h"
#include "support/Verificar_Versao.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// ---- TfLogVersao ----------------------------------------------------------------------------------

TfLogVersao::TfLogVersao(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fLogVersao"))
{
    setAttribute(Qt::WA_DeleteOnClose, false); // the caller reads the answer, then frees it
    setWindowTitle(QStringLiteral("Dicas e Truques / Mensagens"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    pnlTitulo->setFixedHeight(0);
    pnlTitulo->hide();
    btnSair->hide();
    actSair->setText(QStringLiteral("Não Atualizar"));
    resize(560, 400);

    auto *layout = new QVBoxLayout(pnlDados);
    auto *cabecalho = new QLabel(QStringLiteral("Atualização Disponível"), pnlDados);
    QFont grande = cabecalho->font();
    grande.setPixelSize(20);
    grande.setBold(true);
    cabecalho->setFont(grande);
    layout->addWidget(cabecalho);
    lblInformacao = new QLabel(pnlDados);
    lblInformacao->setObjectName(QStringLiteral("lblInformacao"));
    lblInformacao->setAlignment(Qt::AlignCenter);
    QFont negrito = lblInformacao->font();
    negrito.setBold(true);
    lblInformacao->setFont(negrito);
    layout->addWidget(lblInformacao);
    fldTexto = new QTextEdit(pnlDados);
    fldTexto->setObjectName(QStringLiteral("fldTexto"));
    fldTexto->setReadOnly(true);
    fldTexto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(fldTexto, 1);
    auto *botoes = new QHBoxLayout;
    btnSim = new QPushButton(QStringLiteral("Atualizar Agora"), pnlDados);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnNao = new QPushButton(QStringLiteral("Não Atualizar"), pnlDados);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    botoes->addStretch();
    botoes->addWidget(btnSim);
    botoes->addWidget(btnNao);
    layout->addLayout(botoes);

    // The exit action answers 7 before the base closes the window.
    disconnect(actSair, nullptr, this, nullptr);
    // Timer1Timer reads resultado after exec returns, so the answer must be set before Sair closes
    // the window.
    connect(actSair, &QAction::triggered, this, guarded([this](bool) {
                m_resultado = Nao;
                Sair();
            }));
    // btnNao triggers the action instead of setting the answer itself, so both ways of refusing
    // share one path.
    connect(btnNao, &QPushButton::clicked, actSair, &QAction::trigger);
    connect(btnSim, &QPushButton::clicked, this, guarded([this](bool) {
                m_resultado = Sim;
                Sair();
            }));
}

void TfLogVersao::mostraTexto(const QString &texto)
{
    fldTexto->setPlainText(texto);
    for (const QString &palavra : {QStringLiteral("(crítico)"), QStringLiteral("(crítica)")}) {
        QTextCursor c(fldTexto->document());
        // find returns a null cursor when no match is left. Each search resumes after the previous
        // match's selection, so every occurrence is coloured exactly once.
        while (!(c = fldTexto->document()->find(palavra, c)).isNull()) {
            QTextCharFormat f;
            f.setForeground(Qt::red);
            // Merging changes only the colour and keeps the rest of the text's formatting.
            c.mergeCharFormat(f);
        }
    }
}

void TfLogVersao::showEvent(QShowEvent *event)
{
    // The answer is reset to Sim on every showing, so during a showing only the exit action sets
    // Nao.
    m_resultado = Sim;
    Tform_modelo::showEvent(event);
}

// ---- TfVerificar_Versao ---------------------------------------------------------------------------

TfVerificar_Versao::TfVerificar_Versao(QWidget *parent)
    : QDialog(parent), pasta(VerificarVersao::pastaInstalada()), executavel(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("fVerificar_Versao"));
    setWindowTitle(QStringLiteral("QUIVAREL - Comunicação WEB"));
    // CustomizeWindowHint with only the title hint gives no close button, so the dialog ends
    // through Timer1Timer's close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setStyleSheet(QStringLiteral("QDialog#fVerificar_Versao { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #d7d9e2, stop:1 #ffffff); }"));
    setFixedSize(380, 120);
    auto *layout = new QVBoxLayout(this);
    lblMensagem = new QLabel(QStringLiteral("Processando. Aguarde..."), this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblMensagem, 1);
    Progresso = new QProgressBar(this);
    Progresso->setObjectName(QStringLiteral("Progresso"));
    Progresso->hide();
    layout->addWidget(Progresso);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    // The 100 ms single shot lets the dialog paint before the check begins.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfVerificar_Versao::Timer1Timer); // catches everything itself
}

void TfVerificar_Versao::Verificar()
{
    // The timer is started before exec, so its tick arrives once the modal loop runs. showEvent
    // does not restart it because it is already active.
    Timer1->start();
    exec();
}

void TfVerificar_Versao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This covers a dialog shown without Verificar. The isActive check avoids restarting a pending
    // timer, which would push the check back another 100 ms.
    if (!Timer1->isActive())
        Timer1->start();
}

void TfVerificar_Versao::Timer1Timer()
{
    Timer1->stop();
    // repaint paints at once, before the calls below run on this same thread.
    repaint();
    try {
        const auto dados = ObtemDadosIniciais();
        // An empty result means there is nothing to offer, and the dialog simply closes.
        if (dados) {
            Sistema.SeqEnquete = dados->seq_enquete;
            const QString versao = VerificarVersao::formataVersao(dados->num_versao);
            if (VerificarVersao::ofereceVersao(versao) && VerificarVersao::podeAtualizar(pasta)) {
                // The log window lives on the stack. Its constructor turns off WA_DeleteOnClose,
                // so closing it does not free it and resultado can still be read.
                TfLogVersao log(this);
                log.lblInformacao->setText(QStringLiteral("Informações Sobre a Versão ") + versao);
                log.mostraTexto(VerificarVersao::textoLog(dados->log_versao));
                log.exec();
                repaint();
                if (log.resultado() == TfLogVersao::Sim)
                    m_instalando = baixaEInstala(dados->link_versao, versao);
            }
        }
    } catch (...) {
        // The check never stops the program: any failure ends it silently.
    }
    // This close ends the exec started in Verificar; the caller then reads instalando.
    close();
}

bool TfVerificar_Versao::baixaEInstala(const QString &link, const QString &versao)
{
    lblMensagem->setText(QStringLiteral("Instalando a versão ") + versao + u'.');
    Progresso->setValue(0);
    Progresso->show();
    repaint();
    try {
        VerificarVersao::baixaNovaVersao(link, versao, pasta, executavel, [this](qint64 feito, qint64 total) {
            // Byte counts are capped at INT_MAX because QProgressBar takes int. For example, a
            // total of 3,000,000,000 shows as 2,147,483,647.
            Progresso->setMaximum(int(qMin<qint64>(total, INT_MAX)));
            Progresso->setValue(int(qMin<qint64>(feito, INT_MAX)));
            // Processing events while excluding user input keeps the bar repainting without
            // letting clicks reach any window during the download.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const Error &e) {
        MostraErro(QStringLiteral("Problema em baixar o arquivo ") + executavel + QStringLiteral(".new") + QStringLiteral("\n\r")
                   + QStringLiteral("Motivo:") + e.message());
        return false;
    }
    // This runs only after a download without an Error. iniciaScript decides whether the update
    // script is started.
    VerificarVersao::criarArquivoAtualizacao(pasta, executavel, iniciaScript);
    try {
        // A failure to report the client version is ignored; the install still counts as started.
        InformaVersaoCliente();
    } catch (...) {
    }
    return true;
}
