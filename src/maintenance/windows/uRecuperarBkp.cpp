/*
 * Lists the establishment's backup copies kept on the server for a chosen month and year,
 * downloads the one the user picks and passes it to the caller's restore. Executa checks the
 * connection and access, builds the window with the caller's Acoes and runs it modally. FormShow
 * starts a one-shot timer whose timeout fills the list through carregaLista, so the window is
 * already on screen when the web service is called. carregaLista keeps the server file names in
 * m_nomes, one per list row, and actRestaurarExecute uses the selected row to pick the name. It
 * downloads to destinoDownload, judges the result by its size and closes the window.
 */
#include "maintenance/windows/uRecuperarBkp.h"

#include "frame/Funcoes.h"
#include "maintenance/CopiaSeguranca.h"
#include "access/Permissoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/ExceptionHandler.h"
#include "platform/Paths.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString MsgFalhaRecuperacao = QStringLiteral("Problema na recuperação do backup remoto. Tente mais tarde.");

// Moves `de` onto `para`. The old target is removed first because QFile::rename does not overwrite
// an existing file; the results of both calls are ignored.
void substitui(const QString &de, const QString &para)
{
    QFile::remove(para);
    QFile::rename(de, para);
}

} // namespace

TfRecuperarBkp::TfRecuperarBkp(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fRecuperarBkp"))
{
    setTitulo(QStringLiteral("Recuperar Cópia de Segurança"));
    btnRestaurar = new QToolButton(pnlBotoes);
    btnRestaurar->setObjectName(QStringLiteral("actRestaurar"));
    btnRestaurar->setText(QStringLiteral("Restaurar"));
    btnRestaurar->setAutoRaise(true);
    btnRestaurar->setEnabled(false);
    // Puts Restaurar first in the button panel, which must have a box layout for this cast. The
    // button stays disabled until carregaLista fills the list.
    static_cast<QBoxLayout *>(pnlBotoes->layout())->insertWidget(0, btnRestaurar);
    // guarded() sends any exception from the restore to the application handler instead of letting
    // it leave the Qt slot.
    connect(btnRestaurar, &QToolButton::clicked, this, guarded([this](bool) { actRestaurarExecute(); }));

    auto *layout = new QVBoxLayout(pnlDados);
    auto *periodo = new QGroupBox(QStringLiteral("Selecionar Cópias Realizadas no Período de:"), pnlDados);
    auto *linha = new QHBoxLayout(periodo);
    fldMes = new QComboBox(periodo);
    fldMes->setObjectName(QStringLiteral("fldMes"));
    fldMes->addItems({QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),
                      QStringLiteral("Abril"), QStringLiteral("Maio"), QStringLiteral("Junho"), QStringLiteral("Julho"),
                      QStringLiteral("Agosto"), QStringLiteral("Setembro"), QStringLiteral("Outubro"),
                      QStringLiteral("Novembro"), QStringLiteral("Dezembro")});
    fldAno = new QComboBox(periodo);
    fldAno->setObjectName(QStringLiteral("fldAno"));
    const QDate hoje = Clock::today();
    // Years run from the current one down, newest first, so index 0, chosen below, is the current
    // year.
    for (int ano = hoje.year(); ano >= 2007; --ano)
        fldAno->addItem(QString::number(ano));
    // QDate months are 1 to 12 and the combo is 0-based, so the current month's entry is month() -
    // 1.
    fldMes->setCurrentIndex(hoje.month() - 1);
    fldAno->setCurrentIndex(0);
    btnSelecionar = new QPushButton(QStringLiteral("Atualizar a Lista"), periodo);
    btnSelecionar->setObjectName(QStringLiteral("btnSelecionar"));
    btnSelecionar->setToolTip(QStringLiteral("Selecione o Mês e o Ano e clique aqui para atualizar a lista abaixo"));
    connect(btnSelecionar, &QPushButton::clicked, this, guarded([this](bool) { carregaLista(); }));
    linha->addWidget(new QLabel(QStringLiteral("Mês:"), periodo));
    linha->addWidget(fldMes);
    linha->addWidget(new QLabel(QStringLiteral("Ano:"), periodo));
    linha->addWidget(fldAno);
    linha->addWidget(btnSelecionar);
    layout->addWidget(periodo);

    progresso = new QProgressBar(pnlDados);
    progresso->setObjectName(QStringLiteral("progresso"));
    progresso->setValue(0);
    layout->addWidget(progresso);

    auto *copias = new QGroupBox(QStringLiteral("Cópias de Segurança Disponíveis"), pnlDados);
    auto *layoutCopias = new QVBoxLayout(copias);
    lbBkps = new QListWidget(copias);
    lbBkps->setObjectName(QStringLiteral("lbBkps"));
    lbBkps->setToolTip(QStringLiteral("Selecione o item e clique no botão Restaurar"));
    lbBkps->setFlow(QListView::TopToBottom);
    lbBkps->setWrapping(true);
    layoutCopias->addWidget(lbBkps);
    layout->addWidget(copias, 1);

    // The waiting panel belongs to the window itself, not to pnlDados, so it is outside the
    // layouts. It has a fixed size and is centred by hand before it is shown.
    pnlAguarde = new QFrame(this);
    pnlAguarde->setObjectName(QStringLiteral("pnlAguarde"));
    pnlAguarde->setFrameShape(QFrame::Box);
    pnlAguarde->setStyleSheet(QStringLiteral("#pnlAguarde { background: white; }"));
    auto *layoutAguarde = new QVBoxLayout(pnlAguarde);
    lblMensagem = new QLabel(QStringLiteral("Carregando a lista. Aguarde..."), pnlAguarde);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    layoutAguarde->addWidget(lblMensagem);
    pnlAguarde->setFixedSize(320, 60);
    pnlAguarde->hide();

    // Single-shot, 500 ms after FormShow. The timeout lambda wraps carregaLista in guarded() and
    // calls the wrapper at once.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { carregaLista(); })(); });
    resize(640, 480);
}

QString TfRecuperarBkp::destinoDownload()
{
    return Paths::join(Sistema.PastaSistema, CopiaSeguranca::ArquivoRestauracaoRemota);
}

void TfRecuperarBkp::FormShow()
{
    Tform_modelo::FormShow();
    // When the main window exists, this window takes its height less 40 and keeps its own width.
    if (const QWidget *principal = janelaPrincipal().janela)
        resize(width(), principal->height() - 40);
    // The list is loaded from the timer, not here, so the window is painted before the web service
    // call.
    Timer1->start();
}

void TfRecuperarBkp::carregaLista()
{
    // Stops the pending first load, so that a click on "Atualizar a Lista" before the timeout does
    // not load the list twice.
    Timer1->stop();
    btnSair->setEnabled(false);
    btnSelecionar->setEnabled(false);
    // Centres the panel in the window. repaint() draws it at once rather than at the next
    // event-loop pass, before the web service call below runs.
    pnlAguarde->move((width() - pnlAguarde->width()) / 2, (height() - pnlAguarde->height()) / 2);
    pnlAguarde->raise();
    pnlAguarde->show();
    pnlAguarde->repaint();
    std::optional<ctGetBackupListaReturn> resposta;
    try {
        // The month goes as its 1-based number in text ("1" to "12"), the year as the combo's
        // text, and autenticado as set by Executa.
        resposta = ObtemListaBackups(QString::number(fldMes->currentIndex() + 1), fldAno->currentText(), autenticado);
    } catch (const Error &e) {
        // The window stays usable: another period, or Sair.
        MostraErro(MsgFalhaRecuperacao + QStringLiteral("\n\r\n\rMotivo:") + e.message());
    }
    // The list and m_nomes are cleared even when the call failed, so a failure leaves an empty
    // list. m_nomes[i] always belongs to row i.
    lbBkps->clear();
    m_nomes.clear();
    if (resposta) {
        const auto &lista = resposta->aBackups;
        for (qsizetype i = 0; i < lista.size(); ++i) {
            // Rows are numbered downwards with three zero-padded digits. With three copies the
            // rows start "003) ", "002) " and "001) ", each followed by the backup date.
            lbBkps->addItem(QStringLiteral("%1) ").arg(lista.size() - i, 3, 10, QLatin1Char('0')) + lista[i].dat_backup);
            m_nomes << lista[i].nom_arquivo;
        }
    }
    btnSair->setEnabled(true);
    btnSelecionar->setEnabled(true);
    // The button is enabled only when the list has items.
    if (lbBkps->count() > 0)
        btnRestaurar->setEnabled(true);
    pnlAguarde->hide();
}

void TfRecuperarBkp::actRestaurarExecute()
{
    // currentRow() is -1 when nothing is selected. The upper bound also keeps the index inside
    // m_nomes.
    const int linha = lbBkps->currentRow();
    if (linha < 0 || linha >= m_nomes.size()) {
        Informa(QStringLiteral("Selecione um item da lista"));
        return;
    }
    const QString texto = lbBkps->item(linha)->text();
    // Takes the text after the first space, up to 50 characters. For "003) " followed by a date,
    // this is the date alone.
    const QString data = texto.mid(texto.indexOf(u' ') + 1, 50);
    if (!Confirma(QStringLiteral("Confirma recuperação da cópia de segurança do dia:") + data))
        return;
    lblMensagem->setText(QStringLiteral("Restaurando..."));
    pnlAguarde->show();
    pnlAguarde->raise();
    pnlAguarde->repaint();
    const QString destino = destinoDownload();
    // Removes any earlier download, so that a failed download cannot leave an old file to be
    // judged by its size.
    QFile::remove(destino);

    QUrlQuery consulta;
    // The query carries a timestamp and the path "normalized CPF/CNPJ/server file name" of the
    // chosen copy.
    consulta.addQueryItem(QStringLiteral("hora"), Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")));
    consulta.addQueryItem(QStringLiteral("filename"), normalizeCpfCnpj(Estabelecimento.NumCpfCnpj) + u'/' + m_nomes[linha]);
    // Over https on the host in force: the file is the pharmacy's books.
    const QString endereco = UrlSiteAtual() + QStringLiteral("quivarelweb/webservice/downloadBackupZip.php?")
                             + consulta.toString(QUrl::FullyEncoded);
    try {
        net::HttpClient http;
        http.requireHttps();
        http.boundAsDownload(net::replyLimits().backupMaxBytes);
        // Progress is counted in KiB. The maximum is total/1024 + 1 so a file under 1 KiB still
        // gets a maximum of 1, not 0. For 2048 bytes the maximum is 3 and the last value is 2.
        http.control().progress = [this](qint64 feitos, qint64 total) {
            if (total > 0)
                progresso->setMaximum(int(total / 1024) + 1);
            progresso->setValue(int(feitos / 1024));
        };
        try {
            // Network errors are swallowed here. Whatever file exists afterwards is judged by its
            // size.
            http.download(endereco, destino);
        } catch (const NetError &) {
            // What arrived, if anything, is judged by its size below.
        }
    } catch (const std::exception &e) {
        // Any other failure, such as a refused setting, is shown with its text, and the window
        // closes without restoring.
        setEnabled(true);
        MostraErro(MsgFalhaRecuperacao + QStringLiteral("\n\r\n\rMotivo:") + QString::fromLocal8Bit(e.what()));
        Sair();
        return;
    }
    pnlAguarde->hide();

    // -1 means no file arrived at all.
    const qint64 tamanho = QFileInfo::exists(destino) ? QFileInfo(destino).size() : -1;
    // Sizes decide the outcome. Over 3000 bytes the file is taken as the archive and restored.
    // From 501 to 3000 it is renamed with ".html" and shown as a page. Up to 500, or no file, is a
    // failure, and a small file is kept as ".erro.html". A 2000-byte answer therefore becomes a
    // page.
    if (tamanho > 3000) {
        // Moves the window far above the screen while the restore runs; it closes afterwards in
        // any case.
        move(x(), -5000);
        // The restore checks the copy before it replaces anything and keeps the old file as ".ant".
        if (acoes.restaurar && acoes.restaurar(destino))
            Informa(QStringLiteral("Cópia de Segurança Recuperada com Sucesso!"));
        else
            MostraErro(QStringLiteral("Recuperação da cópia de segurança FALHOU!!!\n\rTente novamente mais tarde e se o "
                                      "problema\n\rpersistir, entre em contato com a equipe do\n\rsuporte através da "
                                      "opção Fale conosco!"));
    } else if (tamanho > 500) {
        const QString pagina = destino + QStringLiteral(".html");
        substitui(destino, pagina);
        if (acoes.mostraPagina)
            acoes.mostraPagina(pagina);
    } else {
        if (tamanho >= 0)
            substitui(destino, destino + QStringLiteral(".erro.html"));
        MostraErro(MsgFalhaRecuperacao);
    }
    // After a restore this removes the archive. In the other branches the file was already
    // renamed, so nothing is left to remove.
    QFile::remove(destino);
    // Closes the window after one attempt, whatever the outcome.
    Sair();
}

void TfRecuperarBkp::Executa(QWidget *pai, const Acoes &acoes)
{
    // Checks run in order: connection first, then technical-responsible access, then support mode.
    // Each one that fails returns before any window is built.
    if (!EstaOnline()) {
        Informa(QStringLiteral("Sem conexão com internet."));
        return;
    }
    if (!AcessoResponsavelTecnico(true)) {
        Informa(QStringLiteral("Acesso Restrito ao Responsável Técnico"));
        return;
    }
    // Outside administrator mode there is no window. The user gets the notice and, when the caller
    // gave faleConosco, a support request with its subject and text filled in.
    if (!Sistema.ModoAdministrador) {
        Informa(QStringLiteral(
            "Prezado cliente, devido às novas restrições de acesso implementadas pela ANVISA ao site do SNGPC, não está "
            "sendo possível fazer a validação automática do e-mail e senha necessária para recuperação dos backups "
            "remotos das empresas.\n\rPortanto, quando necessárias, as cópias de segurança remotas deverão ser "
            "solicitadas ao nosso suporte pelo módulo Fale Conosco."));
        if (acoes.faleConosco)
            acoes.faleConosco(QStringLiteral("Solicitação de cópia de segurança remota"),
                              QStringLiteral("Venho por meio deste solicitar a última cópia de segurança remota realizada."));
        return;
    }
    VerificaConexaoWeb(UrlSiteAtual() + QStringLiteral("webservice/quivarelwsdl.php"));
    // The QPointer becomes null if the window is destroyed during exec(), so deleteLater only runs
    // on a window that is still alive.
    QPointer<TfRecuperarBkp> janela = new TfRecuperarBkp(pai);
    janela->autenticado = QStringLiteral("S");
    janela->acoes = acoes;
    janela->exec();
    if (janela)
        janela->deleteLater();
    // atualizaStatus runs after every window run, but not after the early returns above.
    if (acoes.atualizaStatus)
        acoes.atualizaStatus();
}
