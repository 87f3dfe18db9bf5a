/*
 * A dialog that uploads a backup file to the remote FTP account. The constructor only builds the
 * widgets, and showing the window starts a single-shot two-second timer. Timer1Timer then does the
 * whole job in the GUI thread: it shows the size, connects (falling back to a second password),
 * and creates the establishment's folder one level at a time. It uploads under a name made from
 * the current time, registers the file with RegistraBackupServidor, stores the send time in the
 * settings, and closes the dialog on every path.
 */
#include "maintenance/windows/uEnviarBkp.h"

#include "maintenance/BackupRemoto.h"
#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/net/FtpClient.h"
#include "platform/net/NetError.h"
#include "platform/settings/IniFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TfEnviarBkp::TfEnviarBkp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fEnviarBkp"));
    setWindowTitle(QStringLiteral("QUIVAREL 5.58"));
    // These flags keep a title bar with no close button; Timer1Timer closes the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(595, 192);
    setStyleSheet(QStringLiteral("#fEnviarBkp { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 white, stop:1 #c8d8f0); }"));

    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Cópia de Segurança Remota "), this);
    titulo->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    layout->addWidget(titulo);

    auto *grade = new QGridLayout;
    const auto valor = [this](const QString &nome, const QString &texto) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(nome);
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: blue;"));
        return l;
    };
    auto *rotuloStatus = new QLabel(QStringLiteral("Status:"), this);
    auto *rotuloTamanho = new QLabel(QStringLiteral("Tamanho:"), this);
    rotuloStatus->setStyleSheet(QStringLiteral("font-weight: bold;"));
    rotuloTamanho->setStyleSheet(QStringLiteral("font-weight: bold;"));
    fldStatus = valor(QStringLiteral("fldStatus"), QStringLiteral("Inicializando..."));
    fldTamanho = valor(QStringLiteral("fldTamanho"), QStringLiteral("???"));
    grade->addWidget(rotuloStatus, 0, 0);
    grade->addWidget(fldStatus, 0, 1);
    grade->addWidget(rotuloTamanho, 1, 0);
    grade->addWidget(fldTamanho, 1, 1);
    grade->setColumnStretch(1, 1);
    layout->addLayout(grade);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    auto *nota = new QLabel(QStringLiteral("Este procedimento poderá levar alguns minutos, dependendo da velocidade de "
                                           "sua conexão! A porta 21 deve estar liberada no firewall. Caso receba alguma "
                                           "mensagem solicitando a liberação do acesso, clique em sim."),
                            this);
    nota->setWordWrap(true);
    nota->setAlignment(Qt::AlignCenter);
    nota->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    layout->addWidget(nota);

    fldTamanho->setText(QStringLiteral("Calculando..."));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfEnviarBkp::Timer1Timer);
}

void TfEnviarBkp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Started on each show, so the dialog is painted before the blocking work begins 2000 ms
    // later.
    Timer1->start();
}

void TfEnviarBkp::status(const QString &texto)
{
    fldStatus->setText(texto);
    // repaint draws the label at once, because the blocking FTP calls that follow in this thread
    // hold up the event loop's own painting.
    fldStatus->repaint();
}

void TfEnviarBkp::Timer1Timer()
{
    Timer1->stop();
    fldTamanho->setText(QStringLiteral("Calculando..."));
    fldTamanho->setText(BackupRemoto::textoTamanho(QFileInfo(m_arquivo).size()));
    repaint();

    const BackupRemoto::ContaFtp conta = BackupRemoto::contaFtp();
    // Uses the first of the account's passwords; value(0) gives an empty one when the list is
    // empty.
    net::FtpClient ftp({conta.host, conta.porta, conta.usuario, conta.senhas.value(0)});
    // Counted in KiB so the totals fit in int. For a 5,000,000-byte file the maximum is 4882 + 1 =
    // 4883, and 2,500,000 bytes sent shows 2441.
    ftp.control().progress = [this](qint64 feitos, qint64 total) {
        if (total > 0)
            ProgressBar1->setMaximum(int(total / 1024) + 1);
        ProgressBar1->setValue(int(feitos / 1024));
    };

    status(QStringLiteral("Conectando..."));
    bool conectado = false;
    try {
        ftp.connectToHost();
        conectado = true;
    } catch (const NetError &e) {
        QString motivo;
        // A TLS refusal is reported as is, because another password would not help. Any other
        // failure is retried once with the second password when the account has one, and only that
        // retry's failure supplies a reason.
        if (e.kind() == NetError::Kind::TlsNotOffered) {
            motivo = e.message(); // no matter of password: say why, and how to allow it
        } else if (conta.senhas.size() > 1) {
            ftp.setPassword(conta.senhas[1]);
            try {
                ftp.connectToHost();
                conectado = true;
            } catch (const NetError &e2) {
                motivo = e2.message();
            }
        }
        if (!motivo.isEmpty()) {
            MostraErro(QStringLiteral("Problemas na conexão com o servidor.\n\rMotivo: ") + motivo);
            close();
            return;
        }
    }
    // Reached without a reason when the only password failed for a cause other than TLS, so a
    // generic message is shown.
    if (!conectado) {
        MostraErro(QStringLiteral("Erro de conexão. Tente mais tarde!"));
        close();
        return;
    }

    try {
        const QString nome = BackupRemoto::nomeArquivoRemoto(Clock::now());
        const QString pasta = BackupRemoto::pastaEstabelecimento(Estabelecimento.NumCpfCnpj);
        // Each level of the folder; a folder that exists is refused, and that is fine.
        QString caminho;
        // For a folder "a/b" the calls are "a" and then "a/b". The error for a level that already
        // exists is swallowed, so a real failure shows only at the upload.
        for (const QString &parte : pasta.split(u'/', Qt::SkipEmptyParts)) {
            caminho += (caminho.isEmpty() ? QString() : QStringLiteral("/")) + parte;
            try {
                ftp.makeDirectory(caminho);
            } catch (const NetError &) {
            }
        }
        bool enviado = false;
        try {
            status(QStringLiteral("Enviando..."));
            // STOR: a name that exists is replaced, never appended to.
            ftp.upload(m_arquivo, pasta + u'/' + nome);
            enviado = true;
        } catch (const NetError &e) {
            MostraErro(QStringLiteral("Erro durante a transmissão dos dados.\n\rMotivo:") + e.message());
        }
        if (enviado) {
            status(QStringLiteral("Finalizando..."));
            // Success is announced and the send time stored only when the server registered the
            // file; otherwise the dialog closes without the success message.
            if (RegistraBackupServidor(nome).ok) {
                // Moved far above the screen so the dialog is out of view while the success
                // message shows.
                move(x(), -5000);
                QApplication::beep();
                // Records when the last successful send happened, under SecUltimoBkp/KeyDataEnvio
                // in the settings.
                Configuracao::abre().writeDateTime(Configuracao::SecUltimoBkp, Configuracao::KeyDataEnvio,
                                                   Clock::now());
                Informa(QStringLiteral("Cópia de segurança enviada com SUCESSO!!!"));
            }
        }
    } catch (const Error &e) {
        Informa(QStringLiteral("Erro no envio do arquivo. Tente mais tarde!\n\rMotivo:") + e.message());
    } catch (const std::exception &e) {
        Informa(QStringLiteral("Erro no envio do arquivo. Tente mais tarde!\n\rMotivo:") + QString::fromLocal8Bit(e.what()));
    }
    close();
}
