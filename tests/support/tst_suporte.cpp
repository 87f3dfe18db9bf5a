/*
 * Tests the support windows and helpers: the tips window paging notes from a fake SOAP service,
 * the SQL console that works only in support mode, and sending a message with the database to
 * support. Each test builds its own fixture database or temporary folder, scripted dialog boxes
 * and, where needed, a fake HTTP server or a loopback SMTP relay. The mail tests write the host,
 * port and password keys to the settings file before loading the configuration, since
 * carregaConfiguracao reads them at that point. The console tests switch
 * Sistema.ModoAdministrador, which is shared by all tests, and set it back to false when they end.
 */
#include "frame/Configuracao.h"
#include "support/Enviar_Banco_Dados.h"
#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "support/windows/uDica.h"
#include "support/windows/uEnviar_Banco_Dados.h"
#include "support/windows/uQryAnalyzer.h"
#include "platform/db/Database.h"
#include "platform/net/NetError.h"
#include "platform/net/TlsPolicy.h"
#include "platform/net/Transfer.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// A getInformativo answer; key 0 stands for "no note".
QByteArray informativo(int seq, const QString &titulo, const QString &texto)
{
    // The title and text are HTML-escaped so characters such as < or & in them cannot break the
    // XML of the answer.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
               "<SOAP-ENV:Body><ns1:getInformativoResponse xmlns:ns1=\"urn:quivarelWS\"><return>"
               "<seq_informativo xsi:type=\"xsd:int\">%1</seq_informativo>"
               "<des_titulo xsi:type=\"xsd:string\">%2</des_titulo>"
               "<des_informativo xsi:type=\"xsd:string\">%3</des_informativo>"
               "</return></ns1:getInformativoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(seq)
        .arg(titulo.toHtmlEscaped(), texto.toHtmlEscaped())
        .toUtf8();
}

// Captures the digits after the first tag whose name starts with nome, attributes allowed; with no
// match captured(1) is empty and toInt gives 0. Example: "<seq_informativo
// xsi:type=\"xsd:int\">20<" gives 20.
int campoInt(const QByteArray &corpo, const char *nome)
{
    const QRegularExpression re(QStringLiteral("<%1[^>]*>(\\d+)<").arg(QLatin1String(nome)));
    return re.match(QString::fromUtf8(corpo)).captured(1).toInt();
}

// Gives an empty array when the file is missing or unreadable, so the checks that use it fail on
// content instead of stopping the test.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSuporte : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Tform_modelo::setLarguraTela(1280); }

    // ---- Tips ----

    // Three notes on the server (keys 10, 20, 30); before the first and after the last it answers 0.
    void dicasPaginam()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        FakeHttpServer servidor;
        // The services are pointed at the fake server, reloaded from the settings and restarted
        // before the first request, so the window's calls reach this server.
        servidor.apontaServicos(3000);
        Configuracao::carregaServicos();
        ReiniciaServicos();
        Sistema.Online = true;
        servidor.setHandler([](const FakeHttpServer::Request &r) {
            // The request carries the current key and a direction, ">P<" meaning next. Next from
            // 10 gives 20 and from 30 gives 0; previous from 20 gives 10 and from 10 gives 0. The
            // first call, with key 0 and P, gets 10.
            const int seq = campoInt(r.body, "seq_informativo");
            const bool proxima = r.body.contains(">P<");
            const int nova = proxima ? (seq < 30 ? seq + 10 : 0) : (seq > 10 ? seq - 10 : 0);
            if (nova == 0)
                return FakeHttpServer::ok(informativo(0, {}, {}));
            return FakeHttpServer::ok(informativo(nova, QStringLiteral("Título número %1 muito longo").arg(nova),
                                                  QStringLiteral("Texto %1").arg(nova)));
        });

        TfDica dica;
        // CarregaDica returns whether a note came; an answer of 0 leaves the shown key and text
        // untouched, as the "A" call that follows shows.
        QVERIFY(dica.CarregaDica("P"));
        QCOMPARE(dica.seqInformativo(), 10);
        QCOMPARE(dica.lblTituloDica->text(), QString("Título número 10 m")); // first 18 characters
        QCOMPARE(dica.fldDica->toPlainText(), QString("Texto 10"));
        QVERIFY(!dica.CarregaDica("A"));   // before the first: the note stays
        QCOMPARE(dica.seqInformativo(), 10);
        QCOMPARE(dica.fldDica->toPlainText(), QString("Texto 10"));
        // Two Next clicks go 10, 20, 30; the third gets 0 and the window stays on 30; Previous
        // then brings 20 and its text.
        dica.btnDicaProxima->click();
        dica.btnDicaProxima->click();
        QCOMPARE(dica.seqInformativo(), 30);
        dica.btnDicaProxima->click();      // after the last
        QCOMPARE(dica.seqInformativo(), 30);
        dica.btnDicaAnterior->click();
        QCOMPARE(dica.seqInformativo(), 20);
        QCOMPARE(dica.fldDica->toPlainText(), QString("Texto 20"));
        QVERIFY(dica.btnDicaAnterior->isEnabled() && dica.btnDicaProxima->isEnabled());

        // MostrarDicas shows the window only when a note came.
        ModalDriver janelas;
        // The driver clicks the window's own close button when it appears, so the modal Mostrar
        // call returns.
        janelas.on("fDica", [](QWidget *w) { static_cast<TfDica *>(w)->btnFechar->click(); });
        TfDica::Mostrar(nullptr);
        QCOMPARE(janelas.seen(), QStringList({"fDica"}));
        // A server that answers 0, and then offline mode, each make Mostrar show nothing, so the
        // list of windows seen keeps its single entry.
        servidor.setHandler([](const FakeHttpServer::Request &) { return FakeHttpServer::ok(informativo(0, {}, {})); });
        TfDica::Mostrar(nullptr);
        Sistema.Online = false;
        TfDica::Mostrar(nullptr);
        QCOMPARE(janelas.seen(), QStringList({"fDica"}));
        ReiniciaServicos();
    }

    // ---- SQL console ----

    void consoleSoEmModoSuporte()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        Sistema.ModoAdministrador = false;
        // Outside support mode Abre returns null, and a window built directly still does not run
        // the statement, so the table is never created.
        QVERIFY(!TfQryAnalyzer::Abre(nullptr, false));
        TfQryAnalyzer fora;
        fora.mmSql->setPlainText("CREATE TABLE X_CONSOLE (A INTEGER)");
        fora.ExecutarSql();
        QVERIFY(!fx.db().tableExists("X_CONSOLE"));

        Sistema.ModoAdministrador = true;
        {
            // In support mode ExecutarSql and the Executar button both run statements, while Abrir
            // runs a query into DBGrid1, where a NULL shows as an empty string and no cell can be
            // edited.
            TfQryAnalyzer *console = TfQryAnalyzer::Abre(nullptr, false);
            QVERIFY(console);
            console->mmSql->setPlainText("CREATE TABLE X_CONSOLE (A INTEGER, B TEXT)");
            console->ExecutarSql();
            console->mmSql->setPlainText("INSERT INTO X_CONSOLE VALUES (1, 'um'), (2, NULL)");
            console->btnExecutar->click();
            console->mmSql->setPlainText("SELECT A, B FROM X_CONSOLE ORDER BY A");
            console->btnAbrir->click();
            const QAbstractItemModel *m = console->DBGrid1->model();
            QCOMPARE(m->rowCount(), 2);
            QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("B"));
            QCOMPARE(m->index(0, 1).data().toString(), QString("um"));
            QCOMPARE(m->index(1, 1).data().toString(), QString());
            QVERIFY(console->DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
            delete console;
        }
        // The last statement is remembered in the data folder, not the current folder.
        QCOMPARE(TfQryAnalyzer::caminhoConsulta(), fx.pasta().file("_qry.sql"));
        // A new console starts with the last statement opened, read back from the file in the data
        // folder.
        TfQryAnalyzer outra;
        QCOMPARE(outra.mmSql->toPlainText(), QString("SELECT A, B FROM X_CONSOLE ORDER BY A"));
        // Database errors reach the application handler.
        outra.mmSql->setPlainText("SELECT * FROM TABELA_QUE_NAO_EXISTE");
        outra.btnAbrir->click();
        // A query on a missing table ends in a shown box rather than an uncaught error.
        QVERIFY(!dialogs.shown().isEmpty());
        Sistema.ModoAdministrador = false;
    }

    // With no connection (closed by a restore or a failed start) both buttons say so, nothing crashes.
    void consoleSemConexao()
    {
        FixtureDb fx;
        ScriptedDialogs dialogs;
        Sistema.ModoAdministrador = true;
        Database *const anterior = Database::current();
        // Both ways of losing the connection are covered: no current Database at all, and a
        // current one that was closed. Each pass expects exactly two boxes, one per button, both
        // naming MsgSemConexao.
        for (const bool fechada : {false, true}) {
            if (fechada) {
                Database::setCurrent(anterior);
                fx.db().close();
            } else {
                Database::setCurrent(nullptr);
            }
            TfQryAnalyzer console;
            console.mmSql->setPlainText("SELECT 1");
            console.btnAbrir->click();
            console.btnExecutar->click();
            QCOMPARE(dialogs.shown().size(), 2);
            for (const auto &caixa : dialogs.shown())
                QVERIFY2(caixa.text.contains(TfQryAnalyzer::MsgSemConexao), qPrintable(caixa.text));
            dialogs.clear();
        }
        // The earlier current database is put back so code after this test sees the fixture's
        // database as current.
        Database::setCurrent(anterior);
        Sistema.ModoAdministrador = false;
    }

    // ---- Support e-mail ----

    void remetenteInicial()
    {
        FixtureDb fx;
        fx.estabelecimento();
        Estabelecimento.DesEmail = "loja@exemplo.com.br";
        fx.pessoa("RET", "Responsável Antigo", "11111111111", {{"DES_EMAIL", "antigo@exemplo.com.br"}});
        fx.pessoa("RET", "Responsável Novo", "22222222222", {{"DES_EMAIL", "novo@exemplo.com.br"}});
        fx.pessoa("OPE", "Operador", "33333333333", {{"DES_EMAIL", "operador@exemplo.com.br"}});
        Usuario.NumCpfCnpj = "333.333.333-33";
        // With true the establishment's address wins; with false the logged user's address is
        // found although the CPF is given with punctuation and stored as digits. With the
        // establishment address cleared, the second of the two RET people created is chosen.
        QCOMPARE(EnviarBancoDados::remetenteInicial(true), QString("loja@exemplo.com.br"));
        QCOMPARE(EnviarBancoDados::remetenteInicial(false), QString("operador@exemplo.com.br"));
        Estabelecimento.DesEmail.clear();
        QCOMPARE(EnviarBancoDados::remetenteInicial(true), QString("novo@exemplo.com.br"));
    }

    void diagnostico_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<bool>("responder");
        // The sender is trimmed, as the spaces in the first row show. Only the first two entries
        // of the free-provider list give a "Responder para:" line; the third entry and an own
        // domain give none.
        QTest::newRow("first provider") << " ana@hotmail.com " << true;
        QTest::newRow("second provider") << "ana@yahoo.com.br" << true;
        QTest::newRow("third provider: reply-to only") << "ana@gmail.com" << false;
        QTest::newRow("own domain") << "ana@farmacia.com.br" << false;
    }
    void diagnostico()
    {
        QFETCH(QString, de);
        QFETCH(bool, responder);
        FixtureDb fx;
        fx.estabelecimento();
        Estabelecimento.DesEmail = "loja@exemplo.com.br";
        Estabelecimento.NumFone = "(11) 5555-0000";
        const QStringList gratuitos = {"@hotmail", "@yahoo", "@gmail"};
        const QString pasta = fx.pasta().path();
        const QStringList m = EnviarBancoDados::acrescentaDiagnostico({"Olá"}, de, pasta, gratuitos);
        QStringList esperado = {"Olá"};
        if (responder)
            esperado << "Responder para: " + de.trimmed();
        // Two blank lines separate the message from the establishment data; the folder lines
        // report write and delete permission tested in the folder passed.
        esperado << "" << "" << "Estabelecimento: Farmácia Modelo" << "CNPJ: 11.222.333/0001-81"
                 << "loja@exemplo.com.br" << "Telefone: (11) 5555-0000" << "Quivarel Versão: 5.58"
                 << "Tipo Conexão:" + TipoConexao() << "Diretório de Instalação:" + pasta
                 << "- Permissão de Escrita: Sim" << "- Permissão de Exclusão: Sim"
                 << "Versão do Windows: " + InformacoesSistema();
        QCOMPARE(m, esperado);
        // The permission test leaves no msg.txt behind in the folder.
        QVERIFY(!QFile::exists(pasta + "msg.txt"));

        // A folder that cannot be written.
        const QStringList semPasta =
            EnviarBancoDados::acrescentaDiagnostico({}, de, pasta + "nao-existe/", gratuitos);
        // For a folder that does not exist the second-to-last line reports no write permission.
        QCOMPARE(semPasta.at(semPasta.size() - 2), QString("Escrita: Não"));
    }

    // The mail password follows the rule of every secret of the settings: sealed under
    // SMTP_SUPORTE_SENHA_SELADA, the plain key removed; a value an earlier version sealed in place
    // moves there; once the key file is lost the sealed text is never sent as the password.
    void senhaSeladaNoPrimeiroUso_data()
    {
        QTest::addColumn<bool>("seladaNoLugar");
        QTest::newRow("plain value written by the installer") << false;
        QTest::newRow("sealed in place by an earlier version") << true;
    }
    void senhaSeladaNoPrimeiroUso()
    {
        QFETCH(bool, seladaNoLugar);
        TempPastaSistema pasta;
        const QString chave = EnviarBancoDados::KeySmtpSenha;
        const QString selada = chave + SecretBox::SealedSuffix;
        Configuracao::abre().writeString("SERVICOS", chave, seladaNoLugar ? SecretBox::seal("abcdefgh") : "abcdefgh");
        // Loaded twice: the first load moves or seals the stored value, and the second must read
        // the sealed key and still give the same password, user and port.
        for (int vez = 0; vez < 2; ++vez) {
            const auto cfg = EnviarBancoDados::carregaConfiguracao();
            QCOMPARE(cfg.conta.password, QString("abcdefgh"));
            QCOMPARE(cfg.conta.user, QString("quivarel"));
            QCOMPARE(cfg.conta.port, 2525);
        }
        const IniFile ini = Configuracao::abre();
        // Afterwards the plain key is empty, the sealed key opens to the password, and the plain
        // password appears nowhere in the settings file.
        QVERIFY(ini.readString("SERVICOS", chave).isEmpty());
        const QString guardada = ini.readString("SERVICOS", selada);
        QCOMPARE(SecretBox::open(guardada), std::optional<QString>("abcdefgh"));
        QVERIFY(!lerArquivo(Configuracao::arquivo()).contains("abcdefgh"));

        // With the key file removed the password comes back empty, and the stored sealed text is
        // left as it was rather than sealed again as if it were plain.
        QVERIFY(QFile::remove(SecretBox::keyFilePath()));
        const auto semChave = EnviarBancoDados::carregaConfiguracao();
        QVERIFY(semChave.conta.password.isEmpty());
        QCOMPARE(Configuracao::abre().readString("SERVICOS", selada), guardada); // not sealed over again
    }

    // With the program's default settings a relay that never offers TLS gets nothing, and the
    // message says how to allow it.
    void smtpSemTlsRecusadoPorPadrao()
    {
        TempPastaSistema pasta;
        QTemporaryDir caixa;
        LoopbackSmtpServer smtp;
        // Started with no certificate, so the relay never offers STARTTLS.
        if (!smtp.start(caixa.path(), "quivarel", "senhamail"))
            QFAIL(qPrintable("SMTP server did not start: " + smtp.error()));
        IniFile ini = Configuracao::abre();
        ini.writeString("SERVICOS", EnviarBancoDados::KeySmtpHost, "127.0.0.1");
        ini.writeInteger("SERVICOS", EnviarBancoDados::KeySmtpPorta, smtp.port());
        ini.writeString("SERVICOS", EnviarBancoDados::KeySmtpSenha, "senhamail");
        Configuracao::carregaServicos();
        const auto cfg = EnviarBancoDados::carregaConfiguracao();
        try {
            // send has to throw before delivering anything; reaching QFAIL means the message went
            // out over the plain connection.
            net::SmtpClient(cfg.conta).send(EnviarBancoDados::montaMensagem(cfg, "ana@exemplo.test", "Teste", {"x"}));
            QFAIL("a relay without TLS must be refused by default");
        } catch (const NetError &e) {
            QCOMPARE(e.kind(), NetError::Kind::TlsNotOffered);
            QVERIFY2(e.message().contains("EXIGE_TLS=0"), qPrintable(e.message()));
        }
        // The relay's mailbox folder stays empty, so nothing at all was delivered.
        QVERIFY(QDir(caixa.path()).entryList(QDir::Files).isEmpty());
        net::TlsPolicy::configure({}, true); // forget this test's settings file
    }

    // The checks before anything is sent, in order, with the focus on the field at fault.
    void enviarRecusa_data()
    {
        // The rows follow the order of the checks: empty sender, sender without an at sign, empty
        // message, each with the box text and the field that must get the focus.
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QString>("foco");
        QTest::newRow("no sender") << "" << "x"
                                   << "Necessário informar no cadastro do Estabelecimento o e-mail de contato."
                                   << "fldEmail";
        QTest::newRow("invalid") << "sem-arroba" << "x" << "E-mail inválido!" << "fldEmail";
        QTest::newRow("no message") << "ana@farmacia.com.br" << "" << "Escreva sua mensagem!" << "fldMensagem";
    }
    void enviarRecusa()
    {
        QFETCH(QString, de);
        QFETCH(QString, mensagem);
        QFETCH(QString, aviso);
        QFETCH(QString, foco);
        FixtureDb fx;
        ScriptedDialogs dialogs;
        TfEnviar_Banco_Dados janela;
        // The window is shown and activated so that focusWidget reflects where actEnviarExecute
        // put the focus.
        janela.show();
        janela.activateWindow();
        janela.fldEmail->setText(de);
        janela.fldMensagem->setPlainText(mensagem);
        janela.actEnviarExecute();
        QCOMPARE(dialogs.texts(), QStringList({aviso}));
        QVERIFY(janela.focusWidget());
        QCOMPARE(janela.focusWidget()->objectName(), foco);
        QVERIFY(!janela.enviado());
    }

    // A message with the database reaches the loopback relay: sender, reply-to, recipient,
    // subject, diagnostics and the zipped snapshot; a relay that refuses the login is reported.
    void enviaComAnexo()
    {
        FixtureDb fx;
        fx.estabelecimento();
        Estabelecimento.DesEmail = "loja@exemplo.com.br";
        ScriptedDialogs dialogs;
        QTemporaryDir caixa;
        TestCertificate certificado;
        QVERIFY(certificado.ok());
        // The test certificate is trusted for this run only; the scope guard clears it when the
        // test ends, whatever the outcome.
        net::setCertificateAuthorities(certificado.certificate());
        const auto esquece = qScopeGuard([] { net::setCertificateAuthorities(QString()); });
        LoopbackSmtpServer smtp; // STARTTLS, as the program requires by default
        if (!smtp.start(caixa.path(), "quivarel", "senhamail", certificado.certificate(), certificado.key()))
            QFAIL(qPrintable("SMTP server did not start: " + smtp.error()));
        IniFile ini = Configuracao::abre();
        ini.writeString("SERVICOS", EnviarBancoDados::KeySmtpHost, "127.0.0.1");
        ini.writeInteger("SERVICOS", EnviarBancoDados::KeySmtpPorta, smtp.port());
        // A wrong password is stored first so the first send fails at login; the right one is
        // written before the second try.
        ini.writeString("SERVICOS", EnviarBancoDados::KeySmtpSenha, "errada");
        ini.writeString("SERVICOS", EnviarBancoDados::KeyEmailSuporte, "suporte@quivarel.test");
        QStringList compactados;
        // The compressor is replaced by one that records the database path and writes a small fake
        // zip, so the number of entries counts how often the attachment was built.
        EnviarBancoDados::defineCompactador([&](const QString &banco, const QString &zip) {
            compactados << banco;
            QFile f(zip);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PK-snapshot");
        });
        // These preset subject and text fill the next window and are emptied once used, as the
        // check after show confirms.
        TfEnviar_Banco_Dados::preenchimento() = {"Restaurar cópia", "Pedido de restauração"};

        auto *janela = new TfEnviar_Banco_Dados;
        QPointer<TfEnviar_Banco_Dados> vivo = janela;
        janela->show();
        QCOMPARE(janela->fldAssunto->text(), QString("Restaurar cópia"));
        QCOMPARE(janela->fldMensagem->toPlainText(), QString("Pedido de restauração"));
        QVERIFY(TfEnviar_Banco_Dados::preenchimento().assunto.isEmpty());
        QVERIFY(janela->chkAnexarBd->isChecked());
        QCOMPARE(janela->lblPara->text(), QString("Para: suporte@quivarel.test"));
        janela->fldEmail->setText("ana@gmail.com");
        // A subject of blanks only is replaced by the default subject, which the saved message
        // shows encoded.
        janela->fldAssunto->setText("   ");

        // Wrong password: the problem is shown and the window stays.
        dialogs.answerConfirm(true);
        // Confirmation is answered yes and the relay then refuses the login: the error box is
        // shown, the window stays open with its controls enabled and the sending panel hidden.
        janela->actEnviarExecute();
        QVERIFY(dialogs.lastText().startsWith("Ocorreu um problema no Quivarel.\n\r\n\r"));
        QVERIFY(vivo && !janela->enviado());
        QVERIFY(janela->actSair->isEnabled() && janela->pnlDados->isEnabled());
        QVERIFY(janela->pnlEnviando->isHidden());

        Configuracao::abre().writeString("SERVICOS", EnviarBancoDados::KeySmtpSenha, "senhamail");
        janela->fldMensagem->setPlainText("Pedido de restauração");
        dialogs.clear();
        dialogs.answerConfirm(true);
        janela->actEnviarExecute();
        QCOMPARE(dialogs.texts(), QStringList({"Confirma Envio ?", "E-mail enviado com sucesso!!"}));
        // After success the window deletes itself later; dispatching the deferred deletes lets the
        // QPointer become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window closed itself
        QVERIFY(!vivo);
        // Two entries, one per attempt, both the open database file in the data folder.
        QCOMPARE(compactados, QStringList(2, fx.pasta().path() + "quivarel.dat")); // rebuilt for every try
        EnviarBancoDados::defineCompactador({});
        // The real attachment: a zip of the open database, readable by the user only.
        const QString zip = EnviarBancoDados::preparaAnexo();
        QCOMPARE(zip, fx.pasta().file("BD11222333000181.zip"));
        QVERIFY(lerArquivo(zip).startsWith("PK"));
        QVERIFY(TempPastaSistema::soDoUsuario(zip));

        // The server writes the message before it answers "250", which came before "enviado com sucesso".
        QVERIFY(QFile::exists(caixa.filePath("0000.eml")));
        const QByteArray env = lerArquivo(caixa.filePath("0000.env"));
        // The envelope has the support address as both sender and recipient, with login done; the
        // user's address appears only in Reply-To.
        QVERIFY(env.contains("from=suporte@quivarel.test"));
        QVERIFY(env.contains("to=suporte@quivarel.test"));
        QVERIFY(env.contains("authenticated=True"));
        const QByteArray eml = lerArquivo(caixa.filePath("0000.eml"));
        QVERIFY(eml.contains("Reply-To: <ana@gmail.com>"));
        QVERIFY(eml.contains("Subject: =?UTF-8?B?" + QString("Manutenção Banco de Dados").toUtf8().toBase64()));
        QVERIFY(eml.contains("filename=\"BD11222333000181.zip\""));
        // The plain-text body is the base64 block after the blank line that follows "text/plain",
        // up to the next boundary marker, decoded here.
        const qsizetype inicio = eml.indexOf("\r\n\r\n", eml.indexOf("text/plain")) + 4;
        const QString corpo =
            QString::fromUtf8(QByteArray::fromBase64(eml.mid(inicio, eml.indexOf("--", inicio) - inicio)));
        QVERIFY2(corpo.startsWith("Pedido de restauração\r\n\r\n\r\nEstabelecimento: Farmácia Modelo\r\n"),
                 qPrintable(corpo));
        QVERIFY(corpo.contains("\r\n- Permissão de Escrita: Sim\r\n- Permissão de Exclusão: Sim\r\n"));
        // The sender is at the third free provider, so the body has no reply line, as in the
        // diagnostico rows.
        QVERIFY(!corpo.contains("Responder para:"));
    }
};

QTEST_MAIN(TestSuporte)
#include "tst_suporte.moc"
