// The main window's backups: archives, the automatic backup, the checked restore, the repair, and
// the local side-bar commands. The files themselves are handled by app/CopiaSeguranca.h.
#include "app/windows/uMenu.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "maintenance/AtualizacaoBanco.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/EstadoBanco.h"
#include "maintenance/windows/uEnviarBkp.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QTextBrowser>

namespace {

const QString FiltroCopias = QStringLiteral("Arquivos de segurança do Quivarel (*.bkp);;Todos os Arquivos (*)");
// The restore and the repair replace the database file under every open window.
const QString MsgFecheParaRestaurar =
    QStringLiteral("Para restaurar a cópia de segurança, feche todas as telas abertas e tente novamente.");
const QString MsgFecheParaReparar =
    QStringLiteral("Para reparar o banco de dados, feche todas as telas abertas e tente novamente.");
const QString MsgFalhaManutencao = QStringLiteral("Não foi possível fazer a manutenção da base de dados.");
const QString MsgEncerraDanificado = QStringLiteral(
    "O banco de dados %1 está danificado e nenhuma cópia de segurança foi restaurada. O QUIVAREL será encerrado "
    "sem gravar nada nele; ao abrir de novo, o banco será verificado e a reparação oferecida.");
const QString TituloReparoComPerdas = QStringLiteral("Reparação de Dados");
const QString BotaoUsarRecuperado = QStringLiteral("Usar o arquivo recuperado");
const QString BotaoRestaurarCopia = QStringLiteral("Restaurar cópia de segurança");

// The box that lets the user choose between the rescued file and a backup: what was lost, the
// first movements lost (the whole list in `lista`, when it was written).
QString htmlPerdas(const CopiaSeguranca::Perdas &perdas, const QString &lista)
{
    constexpr int Mostrados = 15;
    const auto itens = [](const QStringList &linhas, int maximo) {
        QString html = QStringLiteral("<ul>");
        for (const QString &l : linhas.mid(0, maximo))
            html += QStringLiteral("<li>") + l.toHtmlEscaped() + QStringLiteral("</li>");
        if (linhas.size() > maximo)
            html += QStringLiteral("<li>... e mais %1</li>").arg(linhas.size() - maximo);
        return html + QStringLiteral("</ul>");
    };
    QString html = QStringLiteral("<p>O banco de dados estava danificado. A reparação recuperou todas as linhas que "
                                  "puderam ser lidas, mas estas se perderam:</p>")
                   + itens(perdas.tabelas, Mostrados);
    if (!perdas.movimentos.isEmpty())
        html += QStringLiteral(
                    "<p><b>Movimentações e cadastros perdidos</b> (lance-os de novo se usar o arquivo recuperado):</p>")
                + itens(perdas.movimentos, Mostrados);
    if (!lista.isEmpty())
        html += QStringLiteral("<p>A lista completa foi gravada em %1.</p>").arg(lista.toHtmlEscaped());
    return html
           + QStringLiteral("<p>\"<b>%1</b>\": continua com o arquivo recuperado; o estoque é recalculado a partir "
                            "das movimentações mantidas.<br>\"<b>%2</b>\": deixa de lado o arquivo danificado e "
                            "restaura uma cópia de segurança (as movimentações feitas depois dela se perdem).</p>")
                 .arg(BotaoUsarRecuperado, BotaoRestaurarCopia);
}

QString caminhoBanco() { return Paths::join(Sistema.PastaSistema, Sistema.ArquivoBanco); }

QString pastaCopias()
{
    return Sistema.PastaBkp.isEmpty() ? Paths::join(Sistema.PastaSistema, QStringLiteral("bkp/")) : Sistema.PastaBkp;
}

} // namespace

bool TfMenu::CompactarArquivo(const QString &arquivo, const QString &arquivoZip)
{
    return CopiaSeguranca::CompactarArquivo(arquivo, arquivoZip);
}

bool TfMenu::RestaurarCopiaSeguranca(const QString &arquivo, const QString &nome)
{
    // The file is replaced under every open window.
    if (haJanelasAbertas()) {
        Informa(MsgFecheParaRestaurar);
        return false;
    }
    const QString banco = caminhoBanco();
    // A background check would judge the file about to be replaced.
    m_verificacao->para();
    QString copia;
    try {
        copia = CopiaSeguranca::extraiCopiaVerificada(arquivo, nome, banco);
    } catch (const Error &e) {
        MostraErro(e.message());
        return false;
    }
    m_sequencia.fechaBanco();
    try {
        CopiaSeguranca::substituiBanco(copia, banco);
    } catch (const Error &e) {
        QFile::remove(copia);
        MostraErro(e.message());
        AbrirConexao();
        return false;
    }
    // The copy passed the full check before it took the database's place.
    m_sequencia.marcaBancoVerificado();
    AtualizacaoBanco::marcaRecalculo();
    AtualizarBancoDados();
    AtualizarStatusEstabelecimento();
    return true;
}

bool TfMenu::copiaVerificada(const QString &arquivo)
{
    QString erro;
    bool danificado = false;
    if (CopiaSeguranca::CopiaDoBanco(caminhoBanco(), arquivo, &erro, &danificado)) {
        // The snapshot passed the full check: the file may be recorded as cleanly ended.
        m_sequencia.marcaBancoVerificado();
        return true;
    }
    escondeAguarde();
    if (!danificado)
        throw Error(erro);
    // The damage is the live file's: no clean end is recorded for it, and the repair is offered.
    m_sequencia.marcaBancoSuspeito();
    if (Confirma(CopiaSeguranca::MsgCopiaBancoDanificado.arg(erro)))
        ComandoRepararBancoDados();
    return false;
}

void TfMenu::FazerCopiaSeguranca(bool perguntaRemota)
{
    if (Sistema.ModoAdministrador)
        return;
    mostraAguarde(QStringLiteral("Salvando cópia de segurança local."));
    const QString arquivo = Sistema.PastaBkp + QStringLiteral("BD") + normalizeCpfCnpj(Estabelecimento.NumCpfCnpj)
                            + u' ' + Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss"))
                            + QStringLiteral(".bkp");
    if (!copiaVerificada(arquivo))
        return;

    IniFile ini = Configuracao::abre();
    // Only a remote sending: DATA is also the time of a local copy.
    const QString ultimoEnvio = ini.readString(Configuracao::SecUltimoBkp, Configuracao::KeyDataEnvio);
    // Once a month the backup also compacts the database, as the repair does, while no window
    // holds it.
    const QDate compactacao = ini.readDate(Configuracao::SecManutencao, Configuracao::KeyDataCompactacao);
    if ((!compactacao.isValid() || compactacao.daysTo(Clock::today()) > 30) && !haJanelasAbertas()) {
        lblMensagem->setText(QStringLiteral("Compactando banco de dados."));
        lblMensagem->repaint();
        const bool aberta = m_sequencia.banco() != nullptr;
        if (RepararBancoDados())
            ini.writeDate(Configuracao::SecManutencao, Configuracao::KeyDataCompactacao, Clock::today());
        if (aberta)
            AbrirConexao();
    }
    ini.writeString(Configuracao::SecUltimoBkp, Configuracao::KeyArquivo, arquivo);
    // A remote copy needs the maker's server: off line the question would only lead to a failure.
    if (!perguntaRemota || !Sistema.Online) {
        escondeAguarde();
        return;
    }

    lblMensagem->setText(QStringLiteral("Verificando conexão WEB."));
    VerificaConexaoWeb(Sistema.UrlSite);
    escondeAguarde();
    QString pergunta = QStringLiteral("Deseja gravar sua cópia de segurança remotamente, no servidor do QUIVAREL ?");
    pergunta += ultimoEnvio.isEmpty() ? QStringLiteral("\n\r\n\rNenhuma cópia foi enviada ainda.")
                                      : QStringLiteral("\n\r\n\rÚltimo envio foi em: ") + ultimoEnvio;
    if (!Confirma(pergunta))
        return;
    try {
        TfEnviarBkp envio(this);
        envio.setArquivo(arquivo);
        envio.exec();
    } catch (...) {
        // Whatever the sending raised, the local copy is made and the program goes on.
    }
    escondeAguarde();
}

bool TfMenu::colocaCopiaReparada(const QString &copia)
{
    const QString banco = caminhoBanco();
    m_sequencia.fechaBanco();
    try {
        CopiaSeguranca::substituiBanco(copia, banco);
    } catch (const Error &e) {
        QFile::remove(copia);
        MostraErro(MsgFalhaManutencao + QStringLiteral("\n\rMotivo: ") + e.message());
        return false;
    }
    // The copy opens (it was checked before the swap): the old file is no longer needed.
    try {
        Database::open(banco).reset();
    } catch (const std::exception &) {
        CopiaSeguranca::desfazSubstituicao(banco);
        MostraErro(MsgFalhaManutencao);
        return false;
    }
    CopiaSeguranca::removeAnterior(banco);
    m_sequencia.marcaBancoVerificado();
    return true;
}

bool TfMenu::RepararBancoDados()
{
    m_verificacao->para();
    QString copia;
    try {
        copia = CopiaSeguranca::copiaCompactada(caminhoBanco());
    } catch (const Error &e) {
        m_sequencia.fechaBanco();
        MostraErro(MsgFalhaManutencao + QStringLiteral("\n\rMotivo: ") + e.message());
        return false;
    }
    return colocaCopiaReparada(copia);
}

Inicializacao::Reparo TfMenu::reparaResgatando()
{
    using Inicializacao::Reparo;
    m_verificacao->para();
    CopiaSeguranca::Perdas perdas;
    QString copia;
    try {
        copia = CopiaSeguranca::copiaCompactada(caminhoBanco(), &perdas);
    } catch (const Error &e) {
        m_sequencia.fechaBanco();
        escondeAguarde();
        MostraErro(MsgFalhaManutencao + QStringLiteral("\n\rMotivo: ") + e.message());
        return Reparo::NaoReparado;
    }
    if (!perdas.vazias()) {
        escondeAguarde();
        // The list stays beside the database whatever the user chooses: the movements lost are to
        // be entered again.
        const QString lista = Paths::join(
            Sistema.PastaSistema, QStringLiteral("reparo ") + Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss"))
                                      + QStringLiteral(".txt"));
        QFile arquivo(lista);
        if (arquivo.open(QIODevice::WriteOnly))
            arquivo.write(CopiaSeguranca::textoPerdas(perdas).toUtf8());
        arquivo.close();
        const int escolha = ExibeMensagem(htmlPerdas(perdas, arquivo.exists() ? lista : QString()),
                                          TituloReparoComPerdas, 760, 420, BotaoUsarRecuperado, BotaoRestaurarCopia);
        if (escolha != 1) {
            QFile::remove(copia);
            m_sequencia.fechaBanco();
            return escolha == 2 ? Reparo::RestaurarCopia : Reparo::NaoReparado;
        }
    }
    // A rescued file carries the mark of its ledger's rebuild (made at once by the repair command, by
    // the next start's upgrade after the start's repair).
    if (!colocaCopiaReparada(copia))
        return Reparo::NaoReparado;
    return Reparo::Reparado;
}

void TfMenu::ComandoRepararBancoDados()
{
    if (haJanelasAbertas()) {
        Informa(MsgFecheParaReparar);
        return;
    }
    mostraAguarde(QStringLiteral("Aguarde..."));
    const Inicializacao::Reparo reparo = reparaResgatando();
    escondeAguarde();
    if (reparo == Inicializacao::Reparo::Reparado) {
        Informa(QStringLiteral("Fim do procedimento de reparo"));
        // After a rescue the ledger is rebuilt from the movements kept (the file marked for it).
        if (AbrirConexao()) {
            mostraAguarde(QStringLiteral("Aguarde..."));
            AtualizacaoBanco::recalculaEstoqueSeNecessario(*m_sequencia.banco(), false, progressoRecalculo());
            escondeAguarde();
        }
        return;
    }
    // Not mended: the program never goes on over a damaged file. A file still sound (the repair
    // failed for another reason, a full disk) is used again.
    const QString banco = caminhoBanco();
    if (reparo == Inicializacao::Reparo::NaoReparado && CopiaSeguranca::verificaBanco(banco).isEmpty()) {
        AbrirConexao();
        return;
    }
    m_sequencia.marcaBancoSuspeito();
    if ((reparo == Inicializacao::Reparo::RestaurarCopia || Confirma(Inicializacao::msgBancoDanificadoPergunta(banco)))
        && restauraDoDialogo())
        return;
    Informa(MsgEncerraDanificado.arg(banco));
    encerraPrograma(Inicializacao::Desfecho::BancoNaoReconhecido);
}

bool TfMenu::restauraDoDialogo()
{
    for (;;) {
        const QString arquivo = Dialogs::instance().openFileName(
            QStringLiteral("Recuperar Cópia de Segurança"),
            CopiaSeguranca::pastaDoDialogo(Sistema.PastaBkp, Sistema.PastaSistema), FiltroCopias);
        if (arquivo.isEmpty())
            return false;
        if (RestaurarCopiaSeguranca(arquivo, Sistema.ArquivoBanco)) {
            CarregaDadosEstabelecimento();
            AtualizarStatusEstabelecimento();
            Informa(QStringLiteral("Cópia restaurada com sucesso!"));
            return true;
        }
    }
}

void TfMenu::FazerCopiaLocal()
{
    const QString arquivo =
        Dialogs::instance().saveFileName(QStringLiteral("Salvar Cópia de Segurança"), pastaCopias(), FiltroCopias);
    if (arquivo.isEmpty())
        return;
    const QString destino = QFileInfo(arquivo).suffix().isEmpty() ? arquivo + QStringLiteral(".bkp") : arquivo;
    if (!copiaVerificada(destino))
        return;
    IniFile ini = Configuracao::abre();
    ini.writeString(Configuracao::SecUltimoBkp, Configuracao::KeyArquivo, destino);
    ini.writeDateTime(Configuracao::SecUltimoBkp, Configuracao::KeyData, Clock::now());
    Informa(QStringLiteral("Cópia salva com sucesso!!!"));
}

void TfMenu::RecuperarCopiaLocal()
{
    if (haJanelasAbertas()) {
        Informa(MsgFecheParaRestaurar);
        return;
    }
    const QString ultimo = Configuracao::abre().readString(Configuracao::SecUltimoBkp, Configuracao::KeyArquivo);
    const QString arquivo = Dialogs::instance().openFileName(QStringLiteral("Recuperar Cópia de Segurança"),
                                                             ultimo.isEmpty() ? pastaCopias() : ultimo, FiltroCopias);
    if (arquivo.isEmpty())
        return;
    if (!Confirma(QStringLiteral("Ao restaurar a cópia de segurança (backup), todos os dados que estão gravados no "
                                 "sistema,\n\r\n\rSERÃO SUBSTITUÍDOS pelos dados da cópia.\n\r\n\rConfirma "
                                 "restauração da cópia de segurança:\n\r\n\r")
                  + arquivo + QStringLiteral(" ?")))
        return;
    if (!RestaurarCopiaSeguranca(arquivo, Sistema.ArquivoBanco))
        return;
    CarregaDadosEstabelecimento();
    AtualizarStatusEstabelecimento();
    Informa(QStringLiteral("Cópia restaurada com sucesso!"));
}

void TfMenu::MostrarPaginaArquivo(const QString &arquivo, const QString &titulo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return;
    OcultarPainelNavegador();
    lblTitulo->setText(titulo);
    wbMenu->setProperty("endereco", QString());
    // A server's page is shown as plain text in the panel's text view (in front of the web view,
    // when there is one): nothing in it is rendered, run or fetched.
    wbMenu->setPlainText(QString::fromUtf8(f.read(1 << 20)));
    wbMenu->show();
    if (m_visaoWeb)
        m_visaoWeb->hide();
    pnlBrowser->setMaximumHeight(QWIDGETSIZE_MAX);
    pnlBrowser->setVisible(true);
}
