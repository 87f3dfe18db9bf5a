/*
 * Builds the inventory file for the confirmed inventory and either saves it where the user chooses
 * or sends it to ANVISA's SNGPC web service. The constructor loads the technical responsibles.
 * Choosing one fills the e-mail and, in administrator mode, a stored password, and any usable
 * password enables both buttons. A save goes straight through gerarXml. A sending runs in order:
 * validate the user, store the password, generate a temporary XML, zip it, keep copies in the xml
 * folder, hash the copy, record a TRANSMISSAO row, send, then write ANVISA's answer into that row.
 * ArquivoXml is the state shared between gerarXml and envia: it holds the temporary file's path,
 * which envia deletes when it returns.
 */
#include "sngpc/windows/uEnviar_Inventario.h"

#include "frame/CadastroModelo.h"
#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "sngpc/EnvioInventario.h"
#include "sngpc/ws_anvisa.h"
#include "frame/Criptografia.h"
#include "frame/uWebServices.h"
#include "platform/Paths.h"
#include "platform/zip/Zip.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextEdit>

TfEnviar_Inventario::TfEnviar_Inventario(QWidget *pai) : Tform_modelo(pai, QStringLiteral("fEnviar_Inventario"))
{
    setTitulo(QStringLiteral("Enviar Inventário para Anvisa"));
    auto *g = new QGridLayout(pnlDados);
    cbResponsavel = new QComboBox(pnlDados);
    cbResponsavel->setObjectName(QStringLiteral("cbResponsavel"));
    fldSenha = new QLineEdit(pnlDados);
    fldSenha->setObjectName(QStringLiteral("fldSenha"));
    fldSenha->setEchoMode(QLineEdit::Password);
    fldEmail = new QLineEdit(pnlDados);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    memMensagem = new QTextEdit(pnlDados);
    memMensagem->setObjectName(QStringLiteral("memMensagem"));
    memMensagem->setReadOnly(true);
    btnSalvarEmDisco = new QPushButton(QStringLiteral("Salvar em Disco"), pnlDados);
    btnSalvarEmDisco->setObjectName(QStringLiteral("btnSalvarEmDisco"));
    btnSalvarEmDisco->setToolTip(
        QStringLiteral("Salvar Arquivo XML em disco para envio pelo site da Anvisa como um anexo"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar Via Internet"), pnlDados);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setToolTip(QStringLiteral("Enviar Movimentação para a Anvisa utilizando sua conexão com a internet."));
    // Both buttons wait for fldSenhaKeyUp, which enables them only once senhaInformada is
    // non-empty, whether the password was typed or stored.
    btnSalvarEmDisco->setEnabled(false);
    btnEnviar->setEnabled(false);
    lblSiteSngpc = new QLabel(QStringLiteral("<a href='#'>Abrir site SNGPC da Anvisa</a>"), pnlDados);
    lblSiteSngpc->setObjectName(QStringLiteral("lblSiteSngpc"));
    lblSiteSngpc->setToolTip(QStringLiteral("Clique aqui para consultar o status da transmissão anterior"));
    g->addWidget(new QLabel(QStringLiteral("Responsável Técnico:"), pnlDados), 0, 0);
    g->addWidget(cbResponsavel, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Senha Anvisa:"), pnlDados), 1, 0);
    g->addWidget(fldSenha, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("E-mail de acesso"), pnlDados), 2, 0);
    g->addWidget(fldEmail, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Mensagem"), pnlDados), 3, 0);
    g->addWidget(memMensagem, 4, 0, 1, 3);
    g->addWidget(btnSalvarEmDisco, 5, 0);
    g->addWidget(btnEnviar, 5, 1);
    g->addWidget(lblSiteSngpc, 5, 2, Qt::AlignRight);
    g->setRowStretch(4, 1);
    g->setColumnStretch(1, 1);
    resize(620, 460);

    // If loading fails, the error is shown and the window still opens with an empty list.
    // confereCpf then keeps sending the user back to the empty combo.
    try {
        m_responsaveis = EnvioAnvisa::responsaveis(*Database::current());
    } catch (const Error &e) {
        MostraErro(e.message());
    }
    for (const EnvioAnvisa::Responsavel &rt : m_responsaveis)
        cbResponsavel->addItem(rt.nome);
    // Only a single responsible is preselected. With two or more, index -1 forces an explicit
    // choice. With exactly one entry, the index becomes 0 and the block below fills the e-mail and
    // password as if the user had picked it.
    cbResponsavel->setCurrentIndex(m_responsaveis.size() == 1 ? 0 : -1);
    memMensagem->clear();

    connect(cbResponsavel, &QComboBox::activated, this, guarded([this](int) { cbResponsavelCloseUp(); }));
    connect(fldSenha, &QLineEdit::textChanged, this, guarded([this](const QString &) { fldSenhaKeyUp(); }));
    connect(btnSalvarEmDisco, &QPushButton::clicked, this, guarded([this](bool) { btnSalvarEmDiscoClick(); }));
    connect(btnEnviar, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarClick(); }));
    connect(lblSiteSngpc, &QLabel::linkActivated, this,
            guarded([](const QString &) { Dialogs::instance().openExternallyOrTell(Configuracao::siteSngpc()); }));
    // QComboBox::activated fires only on user interaction, so the preselection runs the close-up
    // handler by hand.
    if (cbResponsavel->currentIndex() >= 0) {
        cbResponsavelCloseUp();
        fldSenha->setFocus();
    }
}

void TfEnviar_Inventario::Mostrar(QWidget *pai)
{
    auto *j = new TfEnviar_Inventario(pai);
    j->setAttribute(Qt::WA_DeleteOnClose);
    j->exec();
}

const EnvioAnvisa::Responsavel *TfEnviar_Inventario::responsavel() const
{
    // Returns null for -1 (nothing chosen) and for any index past the loaded list.
    const int i = cbResponsavel->currentIndex();
    return i >= 0 && i < m_responsaveis.size() ? &m_responsaveis.at(i) : nullptr;
}

QString TfEnviar_Inventario::cpfResponsavel() const
{
    const EnvioAnvisa::Responsavel *rt = responsavel();
    return rt ? EnvioAnvisa::cpfTransmissor(rt->cpf) : QString();
}

bool TfEnviar_Inventario::confereCpf()
{
    const EnvioAnvisa::Responsavel *rt = responsavel();
    // With no responsible chosen, the dropdown is opened so the user picks one before anything is
    // generated.
    if (!rt) {
        cbResponsavel->setFocus();
        cbResponsavel->showPopup();
        return false;
    }
    if (!cpfResponsavel().isEmpty())
        return true;
    Informa(EnvioAnvisa::msgCpfInvalido(*rt), CadastroModelo::CaptionInformacao);
    cbResponsavel->setFocus();
    return false;
}

QString TfEnviar_Inventario::senhaInformada() const
{
    // Typed text wins. Only blank text (after trimming) falls back to m_senhaGuardada, which is
    // non-empty only in administrator mode.
    const QString digitada = fldSenha->text().trimmed();
    return digitada.isEmpty() ? m_senhaGuardada : digitada;
}

void TfEnviar_Inventario::cbResponsavelCloseUp()
{
    const EnvioAnvisa::Responsavel *rt = responsavel();
    fldEmail->setText(rt ? rt->email : QString());
    // Administrator mode uses the stored password without ever showing it.
    m_senhaGuardada = rt && Sistema.ModoAdministrador ? EnvioAnvisa::senhaGuardada(*rt) : QString();
    // The placeholder tells the user that a stored password will be used even though the field
    // looks empty.
    fldSenha->setPlaceholderText(m_senhaGuardada.isEmpty() ? QString() : QStringLiteral("(senha guardada)"));
    // The buttons are re-evaluated here because a stored password alone can enable them.
    fldSenhaKeyUp();
    if (rt)
        fldSenha->setFocus();
}

void TfEnviar_Inventario::fldSenhaKeyUp()
{
    const bool tem = !senhaInformada().isEmpty();
    btnSalvarEmDisco->setEnabled(tem);
    btnEnviar->setEnabled(tem);
}

void TfEnviar_Inventario::log(const QString &linha, const QString &cor)
{
    // The text is HTML-escaped because QTextEdit::append interprets rich text. For example,
    // log("Erro", "red") appends <span style='color:red'>Erro</span>.
    if (cor.isEmpty())
        memMensagem->append(linha.toHtmlEscaped());
    else
        memMensagem->append(QStringLiteral("<span style='color:%1'>%2</span>").arg(cor, linha.toHtmlEscaped()));
}

bool TfEnviar_Inventario::gerarXml(const QString &nomeArquivo)
{
    // Every generation log line is shown first. Invalid entries then produce an error with the
    // validator's message, and counted errors produce an information box. Either case returns
    // false without touching ArquivoXml.
    const EnvioInventario::Geracao g =
        EnvioInventario::gerarXml(*Database::current(), nomeArquivo, cpfResponsavel(), Sistema.PastaSistema,
                                  Sistema.ModoAdministrador);
    for (const QString &l : g.log)
        log(l);
    if (!g.invalidos.isEmpty()) {
        MostraErro(ValidadorSngpc::mensagem(g.invalidos));
        return false;
    }
    if (g.erros > 0) {
        Informa(MensagemInventario::mensagemErros(g.erros), CadastroModelo::CaptionInformacao);
        return false;
    }
    // Only the path-less call made by envia records the generated path. A save to disk leaves
    // ArquivoXml unchanged.
    if (nomeArquivo.isEmpty())
        ArquivoXml = g.caminho;
    return g.gerado;
}

void TfEnviar_Inventario::btnSalvarEmDiscoClick()
{
    if (!confereCpf())
        return;
    // The suggested name is built from today's date inside the system folder. Cancelling the
    // dialog returns an empty name and nothing is generated.
    const QString nome = Dialogs::instance().saveFileName(
        QStringLiteral("Salvar arquivo XML para Envio Anvisa"),
        Sistema.PastaSistema + EnvioInventario::nomeSugerido(Clock::today()),
        QStringLiteral("Arquivo XML (*.xml);;Todos os Arquivos (*.*)"));
    if (nome.isEmpty())
        return;
    try {
        // The success message appears only when gerarXml returned true. A thrown Error is shown
        // instead.
        if (gerarXml(nome))
            Informa(EnvioInventario::MsgGravado, CadastroModelo::CaptionInformacao);
    } catch (const Error &e) {
        MostraErro(e.message());
    }
}

void TfEnviar_Inventario::btnEnviarClick()
{
    if (!confereCpf())
        return;
    // An inventory ANVISA accepted is final.
    const QDate data = Estabelecimento.DatInventario.date();
    // The inventory date selects the TRANSMISSAO row. If no row exists, the sending goes ahead. If
    // the row shows acceptance, nothing is sent again.
    if (const auto linha = EnvioInventario::linhaInventario(*Database::current(), data);
        linha && EstadoTransmissao::aceita(*linha)) {
        Informa(EnvioInventario::MsgJaAceito, CadastroModelo::CaptionInformacao);
        return;
    }
    fldSenha->setText(fldSenha->text().trimmed());
    // The window is disabled and the wait cursor set while the synchronous sending runs. The scope
    // guard re-enables the window and restores the cursor on every exit from envia, including a
    // thrown exception.
    setEnabled(false);
    const auto reabilita = qScopeGuard([this] {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    envia();
}

void TfEnviar_Inventario::envia()
{
    Database &db = *Database::current();
    // The pointer is dereferenced without a check because btnEnviarClick calls envia only after
    // confereCpf has confirmed a responsible.
    const EnvioAnvisa::Responsavel rt = *responsavel();
    const QString email = fldEmail->text().trimmed();
    const QString senha = senhaInformada();
    const QString pasta = programFolder();
    const QDate data = Estabelecimento.DatInventario.date();

    sngpcSoapPtr ws;
    try {
        // Only administrators are offered the homologation endpoint, through a confirmation.
        // Everyone else always gets production.
        QString endereco = Anvisa::enderecoProducao();
        if (Sistema.ModoAdministrador
            && Confirma(Usuario.NomPessoa + QStringLiteral("\n\r") + QStringLiteral("Testar em Homologação ?")))
            endereco = Anvisa::enderecoHomologacao();
        // If creating the service client fails, an unavailability message is shown and the sending
        // stops before anything is logged or written.
        ws = GetsngpcSoap(false, endereco);
    } catch (const Error &) {
        MostraErro(QStringLiteral("Webservice da Anvisa não Está Respondendo. Tente mais tarde!!"));
        return;
    }

    log(QStringLiteral("Enviando. Aguarde..."));
    log(QStringLiteral("Validando E-mail e senha..."), QStringLiteral("blue"));
    QString resposta;
    try {
        // A validation exception clears the log and shows the error text. An answer that is not ok
        // is shown in red and in a dialog. In both cases nothing is stored.
        resposta = ws->ValidarUsuario(email, senha);
    } catch (const Error &e) {
        memMensagem->clear();
        log(QStringLiteral("Erro Validação do Usuário."));
        log(e.message());
        return;
    }
    memMensagem->clear();
    if (!EnvioAnvisa::respostaOk(resposta)) {
        log(resposta, QStringLiteral("red"));
        Informa(QStringLiteral("Mensagem do servidor da Anvisa:\n\r\n\r") + resposta);
        return;
    }
    // ANVISA accepted the password: it is kept, sealed.
    EnvioAnvisa::guardaSenha(db, rt.numPessoa, senha);

    log(QStringLiteral("Enviando. Aguarde..."), QStringLiteral("green"));
    log(QStringLiteral("Gerando XML..."), QStringLiteral("green"));
    // Clearing ArquivoXml lets the check below tell whether this run produced a file. A generation
    // exception is only logged and then stopped by that existence check.
    ArquivoXml.clear();
    try {
        gerarXml(QString());
    } catch (const Error &e) {
        log(e.message(), QStringLiteral("red"));
    }
    if (ArquivoXml.isEmpty() || !QFile::exists(ArquivoXml)) {
        Informa(QStringLiteral("Não foi possível criar o arquivo xml temporário para envio."));
        return;
    }
    // From here on, every return deletes the temporary XML.
    const auto apagaXml = qScopeGuard([this] { QFile::remove(ArquivoXml); });

    log(QStringLiteral("Enviando Inventário. Aguarde..."));
    // The copies are named from nomeCopia(data), with .zip and .xml added. Any existing copy is
    // removed first because QFile::copy fails when the destination exists.
    const QString arquivoZip = pasta + QStringLiteral("temp.zip");
    const QString pastaXml = pasta + QStringLiteral("xml/");
    const QString copia = pastaXml + EnvioInventario::nomeCopia(data);
    QByteArray bytes;
    try {
        Zip::compactaArquivo(ArquivoXml, arquivoZip);
        // The zip bytes are read before the copies are made, and these are the bytes sent later.
        // temp.zip is removed on both the success and the error path.
        bytes = CarregaArquivoBytes(arquivoZip);
        Paths::criaPastaPrivada(pastaXml);
        for (const auto &[origem, destino] : {std::pair{arquivoZip, copia + QStringLiteral(".zip")},
                                              std::pair{ArquivoXml, copia + QStringLiteral(".xml")}}) {
            QFile::remove(destino);
            if (!QFile::copy(origem, destino))
                throw Error(QStringLiteral("Não foi possível copiar o arquivo para ") + destino);
        }
        QFile::remove(arquivoZip);
    } catch (const Error &e) {
        QFile::remove(arquivoZip);
        memMensagem->clear();
        log(QStringLiteral("Erro na criação do arquivo Zip para Envio."));
        log(e.message());
        return;
    }

    log(QStringLiteral("Calculando hash..."));
    // The hash is taken from the saved .xml copy, not the temporary file. Empty content or an
    // empty hash stops the sending before any row is written.
    const QByteArray conteudo = CarregaArquivoBytes(copia + QStringLiteral(".xml"));
    const QString hash = conteudo.isEmpty() ? QString() : MensagemInventario::hash(conteudo);
    if (hash.isEmpty()) {
        const QString m = QStringLiteral("Não foi possível criar o hash do arquivo ") + ArquivoXml + QStringLiteral("\n\r")
                          + QStringLiteral("Verifique se a pasta onde o QUIVAREL está tentando gravar o arquivo existe")
                          + QStringLiteral("\n\r") + QStringLiteral("e se está com permissão de leitura e gravação.");
        log(m);
        MostraErro(m);
        return;
    }

    // The row is written before the sending, so the attempt is on record whatever happens next.
    const qint64 seq = EnvioInventario::gravaLinhaEnvio(db, data, hash, QString::fromLatin1(conteudo), Clock::now(),
                                                        RetornaIP());
    log(QStringLiteral("Hash: ") + hash);

    try {
        // A transport exception saves the log to ArquivoLogEnvio and stores the message in the
        // row's erros. No answer is parsed.
        resposta = ws->EnviaArquivoSNGPC(email, senha, bytes, hash);
    } catch (const Error &e) {
        memMensagem->clear();
        log(QStringLiteral("Erro no envio."));
        log(e.message());
        gravaLog(pasta + EnvioInventario::ArquivoLogEnvio);
        MostraErro(QStringLiteral("Erro no envio do Inventário!\n\r") + e.message());
        if (auto l = EstadoTransmissao::le(db, seq)) {
            l->erros = e.message();
            EstadoTransmissao::gravaEstado(db, *l);
        }
        return;
    }

    // The normalized answer decides the outcome. If the row cannot be read back, the method
    // returns without telling the user.
    resposta = EnvioAnvisa::normalizaResposta(resposta);
    std::optional<EstadoTransmissao::Linha> l = EstadoTransmissao::le(db, seq);
    if (!l)
        return;
    // A refusal is recorded in the row, the log is saved to ArquivoLogXml, and a support message
    // is sent. Failures of that support message are ignored.
    if (!EnvioAnvisa::envioAceito(resposta)) {
        EstadoTransmissao::aplicaRecusaEnvio(*l, resposta);
        EstadoTransmissao::gravaEstado(db, *l);
        log(QStringLiteral("Erro no envio do inventário"), QStringLiteral("red"));
        log(resposta, QStringLiteral("red"));
        gravaLog(pasta + EnvioInventario::ArquivoLogXml);
        MostraErro(QStringLiteral("Erro no Envio\n\r\n\r") + resposta);
        try {
            EnviaMensagemSuporte(resposta, QStringLiteral("Envio do inventário"), 1);
        } catch (const Error &) {
        }
        return;
    }
    const QDateTime agora = Clock::now();
    // The hash in ANVISA's answer is preferred. When ExtraiHash yields nothing, the locally
    // computed hash is stored instead.
    QString hashAnvisa = ExtraiHash(resposta);
    if (hashAnvisa.isEmpty())
        hashAnvisa = hash;
    EstadoTransmissao::aplicaEnvio(*l, resposta, hashAnvisa, EnvioAnvisa::dataRecebimento(resposta, agora),
                                   EnvioAnvisa::dataRecebimento(resposta, agora));
    EstadoTransmissao::gravaEstado(db, *l);
    log(resposta);
    Informa(QStringLiteral("Resultado do Envio:\n\r") + resposta);
}

void TfEnviar_Inventario::gravaLog(const QString &caminho)
{
    // Truncate overwrites the previous log, so each file keeps only the latest failure. If the
    // file cannot be opened, nothing is written and nothing is reported.
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(memMensagem->toPlainText().toUtf8() + '\n');
}
