/*
 * Builds the modal window that sends one transmission row's movement file to ANVISA's web service,
 * or saves the XML and its ZIP for manual upload on the site. Both buttons end in btnEnviarClick,
 * which checks the connection, the chosen responsible and its CPF, writes the file through
 * gravarArquivoXml (which also records its MD5 in m_hash) and validates it against the schema
 * before either branch runs. The internet branch goes on to enviaViaInternet, which checks the
 * credentials, zips and uploads the file, and stores the outcome on the row. getWsAnvisa shares
 * m_endereco and m_repetir with it, and m_corLog decides whether the window closes afterwards.
 */
#include "sngpc/windows/uEnviar_xml2.h"

#include "sngpc/windows/CredenciaisAnvisa.h"

#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "platform/text/Latin1.h"
#include "platform/widgets/CursorEspera.h"
#include "platform/zip/Zip.h"
#include "platform/ExceptionHandler.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/ValidadorSngpc.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// These are the log colours. loga keeps the last one it is given in m_corLog, and btnEnviarClick
// closes the window only when that colour is green.
const QString CorAzul = QStringLiteral("blue");
const QString CorVerde = QStringLiteral("green");
const QString CorVermelha = QStringLiteral("red");
// This is the fixed name of the temporary file in the program folder. enviaViaInternet zips the
// file under this name, so gravarArquivoXml must already have written it here with an empty name
// during the same click.
const QString NomeArquivoEnvio = QStringLiteral("movquivarel.xml");

// Replaces every case-insensitive match of ".xml" anywhere in the path, not only at the end. For
// example, "C:/dados/MOV.XML" becomes "C:/dados/MOV.zip". A path with no match comes back
// unchanged, and the zip name then equals the XML's.
QString comZip(const QString &caminho)
{
    QString zip = caminho;
    zip.replace(QRegularExpression(QStringLiteral("\\.xml"), QRegularExpression::CaseInsensitiveOption),
                QStringLiteral(".zip"));
    return zip;
}

// Copies `origem` to `destino` unless a file of that name exists; failures are skipped.
void copiaSemSubstituir(const QString &origem, const QString &destino)
{
    if (!QFile::exists(destino))
        QFile::copy(origem, destino);
}

} // namespace

// Lays out the shared credential block, the two action buttons, two site links and a read-only
// log. Both buttons start disabled and then follow the credential block's password signal.
TfEnviar_xml2::TfEnviar_xml2(QWidget *pai, qint64 seqTransmissao)
    : Tform_modelo(pai, QStringLiteral("fEnviar_xml2")), m_seq(seqTransmissao)
{
    setWindowTitle(QStringLiteral("Enviar Movimentação para Anvisa - 2.0"));
    setTitulo(QStringLiteral("Enviar Movimentação para Anvisa - 2.0"));

    auto *form = new QFormLayout;
    // The field pointers below point at the credential block's own widgets, so the rest of the
    // class reads and changes those widgets directly.
    m_credenciais = new CredenciaisAnvisa(pnlDados, form, false, false);
    fldResponsavelTecnico = m_credenciais->fldResponsavelTecnico;
    fldSenha = m_credenciais->fldSenha;
    fldEmail = m_credenciais->fldEmail;

    btnSalvar = new QPushButton(QStringLiteral("Salvar em Disco"), pnlDados);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSalvar->setToolTip(QStringLiteral("Salvar o XML e seu ZIP em disco para envio pelo site da Anvisa."));
    btnEnviar = new QPushButton(QStringLiteral("Enviar Via Internet"), pnlDados);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setToolTip(QStringLiteral("Enviar Movimentação para a Anvisa utilizando sua conexão com a internet."));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnSalvar);
    botoes->addWidget(btnEnviar);

    const QString site = Configuracao::siteSngpc();
    // Both links are built from the configured site address. The upload link appends its path
    // straight after that address, with no separator added.
    lblSiteSngpc = new QLabel(QStringLiteral("<a href=\"%1\">Abrir site SNGPC da Anvisa</a>").arg(site), pnlDados);
    lblSiteSngpc->setObjectName(QStringLiteral("lblSiteSngpc"));
    lblSiteEnvio = new QLabel(QStringLiteral("<a href=\"%1webservice/sngpc_consulta/upload.aspx\">"
                                             "Abrir site de envio XML-Anvisa</a>").arg(site), pnlDados);
    lblSiteEnvio->setObjectName(QStringLiteral("lblSiteEnvio"));
    lblSiteEnvio->setToolTip(QStringLiteral("Abrir site da ANVISA para envio do XML. Clique primeiro no botão "
                                            "Salvar em Disco para gerar o arquivo ZIP do XML."));
    // Both links use the same handler, which opens the activated URL outside the application.
    for (QLabel *link : {lblSiteSngpc, lblSiteEnvio})
        connect(link, &QLabel::linkActivated, this,
                guarded([](const QString &url) { Dialogs::instance().openExternallyOrTell(url); }));

    memoMensagem = new QPlainTextEdit(pnlDados);
    memoMensagem->setObjectName(QStringLiteral("memoMensagem"));
    memoMensagem->setReadOnly(true);

    auto *layout = new QVBoxLayout(pnlDados);
    layout->addLayout(form);
    layout->addLayout(botoes);
    layout->addWidget(lblSiteSngpc);
    layout->addWidget(lblSiteEnvio);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem"), pnlDados));
    layout->addWidget(memoMensagem, 1);

    memoMensagem->clear();

    // The password signal switches both buttons together. Until it fires with true, neither can be
    // pressed, because both are disabled just below.
    connect(m_credenciais, &CredenciaisAnvisa::senhaInformada, this, guarded([this](bool presente) {
                btnEnviar->setEnabled(presente);
                btnSalvar->setEnabled(presente);
            }));
    // Tag 1 sends over the internet and tag 2 saves to disk. One handler serves both and branches
    // on the tag.
    connect(btnEnviar, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarClick(1); }));
    connect(btnSalvar, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarClick(2); }));
    btnEnviar->setEnabled(false);
    btnSalvar->setEnabled(false);
}

void TfEnviar_xml2::Abre(QWidget *pai, qint64 seqTransmissao)
{
    auto *janela = new TfEnviar_xml2(pai, seqTransmissao);
    // WA_DeleteOnClose frees the window once it closes, so nothing is kept after exec returns.
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->exec();
}

void TfEnviar_xml2::FormShow()
{
    Tform_modelo::FormShow();
    // With exactly one responsible registered, that one is preselected and focus moves to the
    // password field. With zero or several, the choice is left to the user.
    if (m_credenciais->responsaveis().size() == 1) {
        fldResponsavelTecnico->setCurrentIndex(0);
        fldSenha->setFocus();
    }
}

void TfEnviar_xml2::loga(const QString &texto, const QString &cor)
{
    // An empty colour keeps the current one. The style sheet colours the whole log, not just the
    // new line, so every earlier line takes the colour given last. m_corLog remembers that colour
    // for btnEnviarClick.
    if (!cor.isEmpty()) {
        m_corLog = cor;
        memoMensagem->setStyleSheet(QStringLiteral("color: %1;").arg(cor));
    }
    memoMensagem->appendPlainText(texto);
}

sngpcSoapPtr TfEnviar_xml2::getWsAnvisa()
{
    // When m_repetir is set because the previous call threw, the address is first turned into its
    // retry form. That changed address then stays in m_endereco for later calls.
    if (m_repetir)
        m_endereco = Anvisa::enderecoRepeticao(m_endereco);
    return GetsngpcSoap(false, m_endereco, nullptr);
}

QString TfEnviar_xml2::gravarArquivoXml(const QString &nomeArquivo, bool zip)
{
    const QString caminho = nomeArquivo.isEmpty() ? programFolder() + NomeArquivoEnvio : nomeArquivo;
    // Any earlier file at the path is removed first, so the existence check below shows whether
    // this call wrote it.
    QFile::remove(caminho);
    const EnvioAnvisa::Responsavel *rt = m_credenciais->responsavel();
    const std::optional<EstadoTransmissao::Linha> linha = EstadoTransmissao::le(*Database::current(), m_seq);
    // There are three early empty returns: the row is missing, writing throws, or the file is
    // absent afterwards. In all three, m_hash keeps its previous value.
    if (!linha)
        return {};
    try {
        // With no responsible selected, the text would carry an empty CPF. btnEnviarClick rejects
        // that case before calling here.
        const QString cpf = rt ? EnvioAnvisa::cpfTransmissor(rt->cpf) : QString();
        Latin1::writeFile(caminho, EnvioAnvisa::textoEnvio(linha->xml, cpf));
    } catch (const Error &) {
        return {};
    }
    if (!QFile::exists(caminho))
        return {};
    // The MD5 is taken over the bytes just written, which are the bytes that will be zipped or
    // saved.
    m_hash = MD5Arquivo(caminho);
    // The archive is written beside the XML, under the name comZip gives.
    if (zip)
        Zip::compactaArquivo(caminho, comZip(caminho));
    return caminho;
}

void TfEnviar_xml2::btnEnviarClick(int tag)
{
    // Relative paths used later in the click resolve against the program folder.
    QDir::setCurrent(programFolder());
    // The connection is checked first, before anything is read or written.
    if (!EstaOnline()) {
        Informa(QStringLiteral("Computador não conectado à internet.\n\rVerifique sua conexão e tente novamente!"),
                QStringLiteral("Informação"));
        setEnabled(true);
        return;
    }
    const EnvioAnvisa::Responsavel *rt = m_credenciais->responsavel();
    if (!rt) {
        Informa(QStringLiteral("Selecione o Responsável Técnico."));
        fldResponsavelTecnico->setFocus();
        return;
    }
    // The file names who transmits it: a CPF that is not one is never sent nor saved.
    if (EnvioAnvisa::cpfTransmissor(rt->cpf).isEmpty()) {
        Informa(EnvioAnvisa::msgCpfInvalido(*rt));
        fldResponsavelTecnico->setFocus();
        return;
    }
    // The field itself is trimmed before the password is read from the credential block.
    fldSenha->setText(fldSenha->text().trimmed());
    const QString senha = m_credenciais->senha();

    Database &db = *Database::current();
    std::optional<EstadoTransmissao::Linha> linha;
    // A read error is shown and ends the click. A missing row is not reported here; it leads to
    // the file-writing message below instead.
    try {
        linha = EstadoTransmissao::le(db, m_seq);
    } catch (const Error &e) {
        MostraErro(e.message());
        return;
    }
    // An accepted transmission is final: neither sending nor saving is allowed for it again.
    if (linha && EstadoTransmissao::aceita(*linha)) {
        Informa(QStringLiteral("Esta transmissão já foi aceita na Anvisa, portanto não poderá ser enviada novamente!"));
        return;
    }
    // For both tags, the file is first written unzipped under the fixed temporary name. This also
    // sets m_hash.
    const QString arquivo = linha ? gravarArquivoXml(QString(), false) : QString();
    if (arquivo.isEmpty()) {
        MostraErro(QStringLiteral("Problemas em salvar o arquivo xml temporário da movimentação na pasta ")
                   + programFolder() + QStringLiteral(".") + QStringLiteral("\n\r")
                   + QStringLiteral("Verifique se esta pasta está com direitos de escrita e gravação."));
        setEnabled(true);
        return;
    }
    // The last gate: the very bytes about to go out must satisfy ANVISA's schema.
    const QVector<ValidadorSngpc::Erro> invalidos = ValidadorSngpc::valida(CarregaArquivoBytes(arquivo));
    // On schema errors, the temporary file is deleted, each error line is logged under a red
    // heading, and a summary is shown. Nothing is sent or saved.
    if (!invalidos.isEmpty()) {
        QFile::remove(arquivo);
        loga(ValidadorSngpc::MsgArquivoInvalido, CorVermelha);
        for (const QString &l : ValidadorSngpc::linhas(invalidos))
            loga(l);
        MostraErro(ValidadorSngpc::mensagem(invalidos));
        setEnabled(true);
        return;
    }
    // A row already transmitted needs confirmation, which shows the earlier transmission date as
    // dd/MM/yyyy. Declining ends the click.
    if (EstadoTransmissao::transmitida(*linha)
        && !Confirma(QStringLiteral("Movimentação já Enviada em ")
                     + linha->transmissao.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("\n\r")
                     + QStringLiteral("\n\r") + QStringLiteral("Deseja Enviar Novamente ?")))
        return;
    // The hash sent is always the file's own MD5: ANVISA computes it over the file received.
    const QString hash = m_hash;

    // Saving to disk: the user picks a name, the file and its ZIP are written there, the row
    // stores the hash, and the upload page opens with the ZIP path passed along. The window closes
    // whether or not a name was chosen.
    if (tag == 2) {
        Informa(QStringLiteral("A T E N Ç Ã O!!!\n\r\n\rAo salvar o arquivo XML e enviá-lo diretamente através do "
                               "site da ANVISA,\n\ré necessário copiar o resultado da transmissão que o sistema da "
                               "ANVISA retorna e \n\rpreencher o campo \"resultado da transmissão do Quivarel\" com "
                               "o texto contido\n\rnesse resultado, principalmente o número do hash retornado, ex: "
                               "5CADA0412B3C58DC0140D1E6AEA0C4BE."));
        const QString nome = Dialogs::instance().saveFileName(
            QStringLiteral("Salvar arquivo XML para Envio Anvisa"),
            programFolder() + QStringLiteral("QUIVAREL MOV ") + Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss"))
                + QStringLiteral(".xml"),
            QStringLiteral("Arquivo XML (*.xml);;Todos os Arquivos (*.*)"));
        if (!nome.isEmpty()) {
            try {
                // Writing again under the chosen name recomputes m_hash, and the row then stores
                // that value.
                const QString xml = gravarArquivoXml(nome, true);
                linha->hash = m_hash;
                EstadoTransmissao::gravaEstado(db, *linha);
                if (!xml.isEmpty() && QFile::exists(xml)) {
                    Informa(QStringLiteral("Arquivos: \n\rXML) ") + xml + QStringLiteral("\n\r") + QStringLiteral("ZIP) ")
                            + comZip(xml) + QStringLiteral("\n\r") + QStringLiteral("gravados com sucesso.")
                            + QStringLiteral("\n\r") + QStringLiteral("\n\r")
                            + QStringLiteral("Clique ok para abrir o site de envio no navegador!"));
                    Dialogs::instance().openExternallyOrTell(
                        Configuracao::siteSngpc() + QStringLiteral("webservice/sngpc_consulta/upload.aspx"), comZip(xml));
                }
            } catch (const Error &e) {
                MostraErro(e.message());
            }
        }
        Sair();
        return;
    }

    // The window stays disabled for the whole send. An Error from enviaViaInternet is logged in
    // red and shown, and the window is re-enabled in either case.
    setEnabled(false);
    try {
        enviaViaInternet(senha, hash);
    } catch (const Error &e) {
        loga(e.message(), CorVermelha);
        MostraErro(e.message());
    }
    setEnabled(true);
    // The window closes only when the last coloured log line was green, which is the accepted-send
    // path. A refused login, a refused send or an error leaves the colour red. An administrator's
    // cancel clears it. In all of these the window stays open.
    if (m_corLog == CorVerde)
        Sair();
}

void TfEnviar_xml2::enviaViaInternet(const QString &senhaDigitada, QString hash)
{
    Database &db = *Database::current();
    // This is a copy taken by value. btnEnviarClick has already checked that a responsible is
    // selected.
    const EnvioAnvisa::Responsavel rt = *m_credenciais->responsavel();
    std::optional<EstadoTransmissao::Linha> linha = EstadoTransmissao::le(db, m_seq);
    if (!linha)
        return;

    // Only administrators may choose the homologation address; everyone else uses production. The
    // producao flag later decides whether a second confirmation is asked.
    bool producao = true;
    if (Sistema.ModoAdministrador
        && Confirma(Usuario.NomPessoa + QStringLiteral("\n\r") + QStringLiteral("Testar em Homologação ?"))) {
        m_endereco = Anvisa::enderecoHomologacao();
        producao = false;
    } else {
        m_endereco = Anvisa::enderecoProducao();
    }

    loga(QStringLiteral("Validando E-mail e senha..."), CorAzul);
    // m_repetir is cleared so the first client uses the chosen address unchanged.
    m_repetir = false;
    m_ws = getWsAnvisa();
    QString senha = senhaDigitada;
    const QString email = fldEmail->text().trimmed().toLower();
    QString resposta;
    // Tries the password as typed, then in lower case, then in upper case. It stops at the first
    // one the service does not call incorrect, and senha keeps the variant last tried. For
    // example, "AbC1" is tried as "AbC1", then "abc1", then "ABC1".
    const auto validar = [&] {
        resposta = m_ws->ValidarUsuario(email, senha);
        if (EnvioAnvisa::senhaIncorreta(resposta)) {
            senha = senha.toLower();
            resposta = m_ws->ValidarUsuario(email, senha);
            if (EnvioAnvisa::senhaIncorreta(resposta)) {
                senha = senha.toUpper();
                resposta = m_ws->ValidarUsuario(email, senha);
            }
        }
    };
    // If any call throws, one more attempt is made with a client on the retry address, using only
    // the current password variant. An exception there goes on to btnEnviarClick.
    try {
        validar();
    } catch (const Error &) {
        m_repetir = true;
        m_ws = getWsAnvisa();
        resposta = m_ws->ValidarUsuario(email, senha);
    }

    // On a refused login, the log is reported to the server with <BR> turned into spaces, and the
    // answer is shown and sent to support. A row not yet accepted records the refusal. Nothing is
    // zipped or sent.
    if (!EnvioAnvisa::respostaOk(resposta)) {
        EnviaTransmissaoServidor(int(m_seq), rt.cpf,
                                 memoMensagem->toPlainText().replace(QStringLiteral("<BR>"), QStringLiteral(" ")));
        loga(resposta, CorVermelha);
        Informa(QStringLiteral("Mensagem da Anvisa:\n\r\n\r") + resposta);
        EnviaMensagemSuporte(resposta, QStringLiteral("Enviar XML - Validar RT"), 1);
        if (!EnvioAnvisa::envioAceito(linha->resultado)) {
            EstadoTransmissao::aplicaRecusaEnvio(*linha, resposta);
            EstadoTransmissao::gravaEstado(db, *linha);
        }
        return;
    }
    // ANVISA accepted these credentials: the variant finally used is kept, sealed.
    EnvioAnvisa::guardaSenha(db, rt.numPessoa, senha);

    loga(QStringLiteral("E-mail e senha...") + resposta);
    loga(QStringLiteral("Hash calculado: ") + hash, CorVerde);
    loga(QStringLiteral("Enviando..."));

    // The ZIP gets a temporary name stamped to the second. The XML is the one gravarArquivoXml
    // wrote under the fixed name during this click.
    const QString arquivo = programFolder() + NomeArquivoEnvio;
    const QString arquivoZip =
        programFolder() + QStringLiteral("temp-") + Clock::now().toString(QStringLiteral("yyyy-MM-ddHHmmss")) + QStringLiteral(".zip");
    QString relatorio;
    {
        // The wait cursor lasts to the end of this block, covering the zipping and the upload. It
        // is released before any message box below.
        CursorEspera cursor;
        Zip::compactaArquivo(arquivo, arquivoZip);
        const QByteArray bytes = CarregaArquivoBytes(arquivoZip);
        // This second administrator gate applies only in production. Declining deletes the ZIP and
        // clears m_corLog, so btnEnviarClick keeps the window open.
        if (Sistema.ModoAdministrador && producao
            && !Confirma(Usuario.NomPessoa + QStringLiteral("\n\r")
                         + QStringLiteral("Confirma o envio do xml do cliente EM PRODUÇÃO ?"))) {
            QFile::remove(arquivoZip);
            m_corLog.clear();
            return;
        }
        // The upload uses the same retry as the login check: one more attempt on the retry
        // address. If that also throws, the ZIP is deleted and the exception goes on to
        // btnEnviarClick, and the row is not written.
        m_repetir = false;
        try {
            resposta = m_ws->EnviaArquivoSNGPC(email, senha, bytes, hash);
        } catch (const Error &) {
            m_repetir = true;
            m_ws = getWsAnvisa();
            try {
                resposta = m_ws->EnviaArquivoSNGPC(email, senha, bytes, hash);
            } catch (...) {
                QFile::remove(arquivoZip);
                throw;
            }
        }
        // The client is dropped once the upload ends; the next send asks getWsAnvisa for a new
        // one.
        m_ws.reset();
    }
    resposta = EnvioAnvisa::normalizaResposta(resposta);
    // The text stored on the row is built with the transmitter CPF. It replaces the row's XML
    // whether the send was accepted or refused.
    const QString xml = EnvioAnvisa::textoGuardado(linha->xml, EnvioAnvisa::cpfTransmissor(rt.cpf));

    if (!EnvioAnvisa::envioAceito(resposta)) {
        EstadoTransmissao::aplicaRecusaEnvio(*linha, resposta);
        linha->xml = xml;
        EstadoTransmissao::gravaEstado(db, *linha);
        loga(QStringLiteral("Erro no envio."), CorVermelha);
        loga(resposta);
        // Each failure truncates the error file, so it holds only the log of the last failed send.
        QFile log(programFolder() + QStringLiteral("erro_envio_movimentacao.txt"));
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            log.write(memoMensagem->toPlainText().toUtf8() + '\n');
        MostraErro(QStringLiteral("Erro no envio da Movimentação!\n\r") + resposta);
        // relatorio is set only on this branch. After an accepted send it stays empty, and the
        // server report below carries empty text.
        relatorio = QStringLiteral("ERRO - ") + resposta;
        EnviaMensagemSuporte(relatorio, QStringLiteral("Enviar XML"), 1);
    } else {
        const QDateTime agora = Clock::now();
        // The hash taken from ANVISA's answer is preferred. When none can be extracted, the
        // locally computed MD5 is stored instead.
        QString hashAnvisa = ExtraiHash(resposta);
        if (hashAnvisa.isEmpty())
            hashAnvisa = hash;
        // The receipt date is derived from the answer, with the current time also passed in.
        EstadoTransmissao::aplicaEnvio(*linha, resposta, hashAnvisa, agora, EnvioAnvisa::dataRecebimento(resposta, agora));
        linha->xml = xml;
        EstadoTransmissao::gravaEstado(db, *linha);
        const QString pastaXml = programFolder() + QStringLiteral("xml/");
        Paths::criaPastaPrivada(pastaXml);
        // Copies are named by the period's end date as dd-MM-yyyy. Since an existing name is never
        // replaced, a second send for the same period keeps the first copies.
        const QString copia = pastaXml + QStringLiteral("Movimentação-") + linha->fim.toString(QStringLiteral("dd-MM-yyyy"));
        copiaSemSubstituir(arquivoZip, copia + QStringLiteral(".zip"));
        copiaSemSubstituir(arquivo, copia + QStringLiteral(".xml"));
        loga(resposta);
        Informa(QStringLiteral("Resultado do Envio:\n\r") + resposta);
    }
    // Non-administrators report the outcome to the server. Any failure of that report is
    // swallowed, so the result already stored stands.
    if (!Sistema.ModoAdministrador) {
        try {
            EnviaTransmissaoServidor(int(m_seq), rt.cpf, relatorio);
        } catch (...) {
        }
    }
    // Both temporary files are removed on every path that reaches this point, whether the send was
    // accepted or refused.
    QFile::remove(arquivoZip);
    QFile::remove(arquivo);
}
