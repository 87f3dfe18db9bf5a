// The sending of a period to ANVISA (against the fake service) and the validation query.

#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"
#include "platform/text/EntradaXml.h"
#include "platform/zip/Zip.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/ValidacaoAnvisa.h"
#include "sngpc/ValidadorSngpc.h"
#include "sngpc/windows/uEnviar_xml2.h"
#include "sngpc/windows/uValidar_Transmissao_ws.h"
#include "testsupport/FakeAnvisa.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {

// Tests sending a monthly SNGPC period to a fake ANVISA service through the sending window, and
// the later validation query through the validation window. Before each test, init() builds a
// fresh fixture database with one establishment, one technical responsible whose CPF is Cpf, and
// one March 2026 transmission whose stored XML carries the CPF marker. It then points the service
// configuration at the fake ANVISA and at a fake maker's server, and sets the clock to 02/04/2026
// 10:00. The tests set the windows' widgets and call their click handlers directly. They then
// check the fake's recorded calls, the transmission row read through EstadoTransmissao, the files
// in the fixture folder and the texts of the scripted dialogs.
const QString Cpf = QStringLiteral("11122233396");

// Returns the shared sample message with its zeroed transmitter CPF replaced by the %NUM_CPF_CNPJ%
// marker, so the sending has to put the responsible's CPF there itself. Returns an empty string
// when the sample cannot be opened. Leaves the text unchanged when the exact zeroed element is
// missing.
QString amostraComMarcador()
{
    QFile f(QStringLiteral(QUIVAREL_SHARED_DIR "/formats/sngpc/samples/sample-mensagemSNGPC.sngpc-go.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Each byte becomes one character. Later tests build the expected sent file from this text and
    // compare it with fromLatin1 of the received bytes, so both sides decode the same way.
    QString xml = QString::fromLatin1(f.readAll());
    xml.replace(QStringLiteral("<cpfTransmissor>00000000000</cpfTransmissor>"),
                QStringLiteral("<cpfTransmissor>%NUM_CPF_CNPJ%</cpfTransmissor>"));
    return xml;
}

} // namespace

// The QtTest fixture. Every member except m_certs is rebuilt by init() and released by cleanup(),
// so no test sees another's database, fakes or dialogs. m_certs lives for the whole run because it
// is installed once as the certificate authority.
class TestEnvioAnvisa : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestCertificate> m_certs;
    // The fixture database and its folder; the archive copies, work files and saved files are all
    // checked under m_fx->pasta().
    std::unique_ptr<FixtureDb> m_fx;
    // Fake ANVISA endpoint: it records each call (operation, parameters, TLS, homologation,
    // answer) and serves queued answers or failures before its default behaviour.
    std::unique_ptr<FakeAnvisa> m_anvisa;
    // Fake maker's service; the outcome reports and support messages sent after a run land here.
    std::unique_ptr<FakeHttpServer> m_fabricante;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // NUM_PESSOA of the technical responsible created in init(); used to read and change the
    // stored CPF and the sealed ANVISA password.
    int m_rt = 0;
    // SEQ_TRANSMISSAO of the March 2026 period that the sending window opens and linha() reads.
    int m_seq = 0;

    // Reads the row again on each call, so it shows what the last sending or validation wrote, not
    // a cached copy.
    EstadoTransmissao::Linha linha() { return *EstadoTransmissao::le(m_fx->db(), m_seq); }

    // Opens the sending window on the period with the password typed and sends it.
    void envia(const QString &senha, int tag = 1)
    {
        // The window lives on the stack and is destroyed when envia returns; that is why its log
        // is copied to m_log first.
        TfEnviar_xml2 janela(nullptr, m_seq);
        janela.fldResponsavelTecnico->setCurrentIndex(0);
        QCOMPARE(janela.fldEmail->text(), QStringLiteral("rt@farmacia.test"));
        // With no password typed and none stored, sending stays disabled; typing one enables both
        // sending and saving.
        QVERIFY(!janela.btnEnviar->isEnabled());
        janela.fldSenha->setText(senha);
        QVERIFY(janela.btnEnviar->isEnabled() && janela.btnSalvar->isEnabled());
        // Tag 1 sends to ANVISA; tag 2 saves the file to disk instead, as the saving tests use it.
        janela.btnEnviarClick(tag);
        m_log = janela.memoMensagem->toPlainText();
    }
    // The message memo's text from the last envia call, kept after its window is gone.
    QString m_log;

private slots:
    // Makes the test certificate the process's certificate authority, so the fake HTTPS servers
    // are accepted. cleanupTestCase clears it again.
    void initTestCase()
    {
        m_certs = std::make_unique<TestCertificate>();
        QVERIFY(m_certs->ok());
        net::setCertificateAuthorities(m_certs->certificate());
    }
    void cleanupTestCase() { net::setCertificateAuthorities(QString()); }

    // Order matters. The fakes point the configuration at themselves before ReiniciaServicos and
    // Configuracao::carregaServicos, so the service addresses that get loaded are the fakes'.
    void init()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento();
        // The e-mail is stored in mixed case on purpose; the windows are expected to show it
        // lower-cased.
        m_rt = m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Ana Responsável"), Cpf,
                            {{"DES_EMAIL", "RT@farmacia.test"}});
        // The period runs from 01/03/2026 to 31/03/2026, so its archive copies are named after
        // 31-03-2026.
        m_seq = m_fx->transmissao(QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("M"),
                                  {{"XML_TRANSMITIDO", amostraComMarcador()}});
        m_anvisa = std::make_unique<FakeAnvisa>(m_certs->certificate(), m_certs->key());
        m_anvisa->apontaConfiguracao();
        // ANVISA's receipt moment (09:05:07) differs from the local clock (10:00:00), so the tests
        // can tell the receipt time written from the answer from the transmission time taken from
        // Clock.
        m_anvisa->defineMomento(QDateTime(QDate(2026, 4, 2), QTime(9, 5, 7)));
        m_fabricante = std::make_unique<FakeHttpServer>();
        m_fabricante->apontaServicos(2000);
        ReiniciaServicos();
        Configuracao::carregaServicos();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // Online must be true for the window to reach ANVISA; slotFailuresReachTheHandler sets it
        // to false to force a message box instead.
        Sistema.Online = true;
        Sistema.ModoAdministrador = false;
        Usuario.NomPessoa = QStringLiteral("Ana Responsável");
        Clock::set(QDateTime(QDate(2026, 4, 2), QTime(10, 0, 0)));
    }
    // Releases everything in roughly the reverse order of init(), after
    // AguardaMensagensSuporte(true) and before the next test builds a new database.
    // ReiniciaServicos runs again once the maker's fake is gone.
    void cleanup()
    {
        AguardaMensagensSuporte(true);
        Clock::reset();
        Sistema.ModoAdministrador = false;
        m_dialogs.reset();
        m_fabricante.reset();
        ReiniciaServicos();
        m_anvisa.reset();
        m_fx.reset();
    }

    void acceptedFileIsRecordedWithAnvisasHash()
    {
        // Only "segredo" is accepted by the fake. "SEGREDO" is refused first, and the lower-case
        // retry makes the second validation call.
        envia(QStringLiteral("SEGREDO"));
        // The mixed-case password was refused and tried in lower case, which ANVISA accepted.
        const QList<FakeAnvisa::Chamada> validacoes = m_anvisa->chamadas(Anvisa::OperacaoValidarUsuario);
        QCOMPARE(validacoes.size(), 2);
        QCOMPARE(validacoes.last().parametros.value("Senha"), QStringLiteral("segredo"));
        // Even the first, refused attempt goes over TLS.
        QVERIFY(validacoes.first().tls);

        const QList<FakeAnvisa::Chamada> envios = m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo);
        QCOMPARE(envios.size(), 1);
        QVERIFY2(envios.first().resposta.contains(" sucesso"), qPrintable(envios.first().resposta));
        // The sent archive's first entry holds the XML exactly as ANVISA received it.
        const QByteArray recebido = Zip::leEntradas(envios.first().arq).first().dados;
        // The sent file is one line: no CR, LF or tab is left in it.
        QVERIFY(!recebido.contains('\n') && !recebido.contains('\r') && !recebido.contains('\t'));
        QVERIFY(recebido.contains("<cpfTransmissor>" + Cpf.toLatin1() + "</cpfTransmissor>"));
        // The upper-case hex MD5 of exactly the bytes sent. It must equal the HashIdentificacao
        // parameter and the hash stored in the row.
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(recebido, QCryptographicHash::Md5).toHex().toUpper());
        QCOMPARE(envios.first().parametros.value("HashIdentificacao"), md5);

        const EstadoTransmissao::Linha l = linha();
        QCOMPARE(EstadoTransmissao::estadoDe(l), EstadoTransmissao::Estado::Enviado);
        QCOMPARE(l.hash, md5);
        // The receipt comes from ANVISA's moment (09:05:07); the transmission comes from the
        // frozen clock (10:00:00).
        QCOMPARE(l.recebimento, QDateTime(QDate(2026, 4, 2), QTime(9, 5, 7)));
        QCOMPARE(l.transmissao, Clock::now());
        QVERIFY(l.erros.isEmpty());
        QVERIFY(!l.xml.contains(EstadoTransmissao::MarcadorCpf));
        // The row keeps the file line by line (the viewer shows it so); only the file sent is one line.
        QVERIFY(l.xml.contains(QStringLiteral("<cpfTransmissor>") + Cpf + QStringLiteral("</cpfTransmissor>")));
        // The row keeps as many line breaks as the trimmed stored sample, so only the file that
        // was sent was flattened.
        QCOMPARE(l.xml.count(u'\n'), amostraComMarcador().trimmed().count(u'\n'));
        QVERIFY(l.xml.count(u'\n') > 10);
        // The variant ANVISA accepted is stored sealed; the archive copies are kept, the work files gone.
        const QString guardada =
            m_fx->db().scalar("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?", {m_rt}).toString();
        // The stored value is sealed; opening it gives the variant ANVISA accepted, not the text
        // that was typed.
        QCOMPARE(SecretBox::open(guardada).value_or(QString()), QStringLiteral("segredo"));
        const QString pasta = m_fx->pasta().file("xml/");
        // Archive copies are named after the period's end date, both as zip and as xml.
        QVERIFY(QFile::exists(pasta + "Movimentação-31-03-2026.zip"));
        QVERIFY(QFile::exists(pasta + "Movimentação-31-03-2026.xml"));
        // The work file and the temp-*.zip archives must not survive a successful sending.
        QVERIFY(!QFile::exists(m_fx->pasta().file("movquivarel.xml")));
        QVERIFY(QDir(m_fx->pasta().path()).entryList({"temp-*.zip"}).isEmpty());
        QVERIFY(m_dialogs->texts().last().startsWith("Resultado do Envio:\n\r"));
        // The outcome reported to the maker: the transmission with its responsible.
        waitUntil(
            m_fabricante.get(), &FakeHttpServer::requestArrived, [&] { return m_fabricante->requestCount() > 0; },
            QStringLiteral("the outcome reported to the maker"));
        // Exactly one report, sent through the setTransmissao operation, and it carries the
        // responsible's CPF.
        QCOMPARE(m_fabricante->requestCount(), 1);
        const FakeHttpServer::Request &relato = m_fabricante->requests().first();
        QCOMPARE(relato.soapOperation(), QStringLiteral("setTransmissao"));
        QVERIFY2(relato.body.contains(Cpf.toUtf8()), relato.body.constData());
    }

    void passwordIsTypedForAChosenResponsible()
    {
        TfEnviar_xml2 janela(nullptr, m_seq);
        // The window must be shown and active; otherwise hasFocus never becomes true.
        janela.show();
        QApplication::setActiveWindow(&janela);
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        // With one technical responsible it comes chosen and the focus waits in the password.
        QCOMPARE(janela.fldResponsavelTecnico->currentIndex(), 0);
        // QTRY_VERIFY is used because the focus moves after the event loop runs.
        QTRY_VERIFY(janela.fldSenha->hasFocus());
        // Moving focus to the e-mail field sends it back to the password while a responsible is
        // chosen.
        janela.fldEmail->setFocus();
        QTRY_VERIFY(janela.fldSenha->hasFocus());
        // Clearing the choice also clears the e-mail.
        janela.fldResponsavelTecnico->setCurrentIndex(-1);
        QVERIFY(janela.fldEmail->text().isEmpty());
        // With no responsible chosen, trying to focus the password drops the responsible list down
        // instead.
        janela.fldResponsavelTecnico->setFocus();
        janela.fldSenha->setFocus();
        QTRY_VERIFY(janela.fldResponsavelTecnico->view()->isVisible()); // the list dropped down
        // Closes the list that the previous step opened.
        janela.fldResponsavelTecnico->hidePopup();
    }

    // Each row gives ANVISA's answer to the file sending, whether it counts as accepted, the text
    // stored (in resultado if accepted, in erros if not) and the receipt time expected.
    void answersAreRecorded_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("gravada");
        QTest::addColumn<QDateTime>("recebimento");
        const QDateTime agora(QDate(2026, 4, 2), QTime(10, 0, 0));
        // A refusal has <br> and | turned into spaces and gets the "Mensagem da ANVISA:" prefix;
        // "Erro 1<br>Erro 2|Erro 3" becomes "Erro 1 Erro 2 Erro 3".
        QTest::newRow("refusal with <BR> and |")
            << "Erro 1<br>Erro 2|Erro 3" << false << "Mensagem da ANVISA:\n\rErro 1 Erro 2 Erro 3" << QDateTime();
        // A success with no date in it falls back to the frozen clock, 02/04/2026 10:00:00.
        QTest::newRow("success without a date")
            << "Arquivo recebido com sucesso. O Hash calculado foi 'ABCDEF0123456789ABCDEF0123456789'" << true
            << "Arquivo recebido com sucesso. O Hash calculado foi 'ABCDEF0123456789ABCDEF0123456789'" << agora;
        // 31/02/2026 at 25:00:00 is not a real moment, so it too falls back to the frozen clock.
        QTest::newRow("success with an impossible date")
            << "Arquivo recebido com sucesso, em 31/02/2026, ás 25:00:00." << true
            << "Arquivo recebido com sucesso, em 31/02/2026, ás 25:00:00." << agora;
    }
    void answersAreRecorded()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, aceito);
        QFETCH(QString, gravada);
        QFETCH(QDateTime, recebimento);
        // The queued answers serve the calls in order: "OK" answers the single user validation
        // (the password is already lower case), and the second answers the file sending.
        m_anvisa->enfileiraResposta(QStringLiteral("OK"));
        m_anvisa->enfileiraResposta(resposta);
        envia(QStringLiteral("segredo"));
        const EstadoTransmissao::Linha l = linha();
        if (aceito) {
            QCOMPARE(l.resultado, gravada);
            QCOMPARE(l.recebimento, recebimento);
            QVERIFY(l.erros.isEmpty());
        } else {
            QCOMPARE(l.erros, gravada);
            QVERIFY(l.resultado.isEmpty());
            // A refusal also leaves erro_envio_movimentacao.txt in the fixture folder and "Erro no
            // envio." in the log.
            QVERIFY(QFile::exists(m_fx->pasta().file("erro_envio_movimentacao.txt")));
            QVERIFY(m_log.contains("Erro no envio."));
        }
    }

    void refusedCredentialsKeepTheWindowOpenAndStoreNothing()
    {
        // Every variant of "Errada" is refused, giving three validation calls. No file is sent,
        // the row's erros holds ANVISA's message, and no password is stored.
        envia(QStringLiteral("Errada"));
        QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoValidarUsuario).size(), 3);
        QVERIFY(m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo).isEmpty());
        QCOMPARE(linha().erros, "Mensagem da ANVISA:\n\r" + FakeAnvisa::MsgSenhaIncorreta);
        QVERIFY(
            m_fx->db().scalar("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?", {m_rt}).toString().isEmpty());
    }

    void resendAsksAndKeepsTheFirstCopies()
    {
        envia(QStringLiteral("segredo"));
        // The first archive copy is overwritten with a marker, so the test can see whether a later
        // sending rewrites it.
        const QString copia = m_fx->pasta().file("xml/Movimentação-31-03-2026.zip");
        QFile f(copia);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write("primeira");
        f.close();
        m_dialogs->clear();
        // Declining the "already sent" question stops the sending: the count of file sendings
        // stays at one.
        m_dialogs->answerConfirm(false);
        envia(QStringLiteral("segredo"));
        // The question names the previous sending's date, which is the frozen clock's 02/04/2026.
        QVERIFY(m_dialogs->texts().first().startsWith("Movimentação já Enviada em 02/04/2026"));
        QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo).size(), 1);

        m_dialogs->answerConfirm(true);
        envia(QStringLiteral("segredo"));
        // After confirming, the file goes out a second time.
        QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo).size(), 2);
        // The hash sent is the rebuilt file's own MD5, as ANVISA computes it.
        QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo).last().parametros.value("HashIdentificacao"),
                 linha().hash);
        // The copy still begins with "primeira", so a resend leaves the first archive copies as
        // they were.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("primeira"));
    }

    void acceptedPeriodIsNotSentAgain()
    {
        // A row marked SIT_ACEITO = 'S' is refused before any call: not even the user validation
        // reaches ANVISA.
        m_fx->db().exec(
            "UPDATE TRANSMISSAO SET SIT_ACEITO = 'S', DES_RESULTADO_TRANSMISSAO = 'ok' WHERE SEQ_TRANSMISSAO = ?",
            {m_seq});
        envia(QStringLiteral("segredo"));
        QVERIFY(m_anvisa->chamadas().isEmpty());
        QCOMPARE(
            m_dialogs->lastText(),
            QStringLiteral("Esta transmissão já foi aceita na Anvisa, portanto não poderá ser enviada novamente!"));
    }

    void administratorTestsInHomologationWithoutReportingToTheMaker()
    {
        // Administrator mode uses a password stored beforehand, so nothing needs to be typed and
        // sending is enabled at once.
        Sistema.ModoAdministrador = true;
        EnvioAnvisa::guardaSenha(m_fx->db(), m_rt, QStringLiteral("segredo"));
        TfEnviar_xml2 janela(nullptr, m_seq);
        janela.fldResponsavelTecnico->setCurrentIndex(0);
        // The stored password is used unseen.
        QVERIFY(janela.fldSenha->text().isEmpty());
        QVERIFY(janela.btnEnviar->isEnabled());
        // This answers the homologation question; with true, every call must be flagged as
        // homologation and still go over TLS.
        m_dialogs->answerConfirm(true); // "Testar em Homologação ?"
        janela.btnEnviarClick(1);
        QVERIFY(!m_anvisa->chamadas().isEmpty());
        for (const FakeAnvisa::Chamada &c : m_anvisa->chamadas())
            QVERIFY(c.homologacao && c.tls); // homologation too, over https only
        QCOMPARE(EstadoTransmissao::estadoDe(linha()), EstadoTransmissao::Estado::Enviado);
        // Checked right after the click: a homologation sending reports nothing to the maker.
        QCOMPARE(m_fabricante->requestCount(), 0);
    }

    void aFailedCallIsRepeatedOnceOnTheSameAddress()
    {
        // One dropped connection is retried once, so there are two validation calls and the
        // sending still ends Enviado.
        m_anvisa->enfileiraFalha(FakeHttpServer::dropped());
        envia(QStringLiteral("segredo"));
        QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoValidarUsuario).size(), 2);
        for (const FakeAnvisa::Chamada &c : m_anvisa->chamadas())
            QVERIFY(c.tls);
        QCOMPARE(EstadoTransmissao::estadoDe(linha()), EstadoTransmissao::Estado::Enviado);

        // Two drops in a row exhaust the retry. The confirm answers the "already sent" question,
        // since the row is now Enviado, and the run ends with an error dialog.
        m_anvisa->enfileiraFalha(FakeHttpServer::dropped());
        m_anvisa->enfileiraFalha(FakeHttpServer::dropped());
        m_dialogs->clear();
        m_dialogs->answerConfirm(true);
        envia(QStringLiteral("segredo"));
        QCOMPARE(m_dialogs->shown().last().icon, Dialogs::Icon::Error);
    }

    // Nothing leaves the program, by either button, unless the transmitting CPF is 11 valid digits.
    void invalidCpfSendsNothing_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<int>("tag");
        QTest::newRow("short, sending") << "123456789" << 1;
        QTest::newRow("wrong check digit, sending") << "111.222.333-97" << 1;
        QTest::newRow("one digit repeated, saving") << "22222222222" << 2;
        QTest::newRow("letters, saving") << "1112223339A" << 2;
    }
    void invalidCpfSendsNothing()
    {
        QFETCH(QString, cpf);
        QFETCH(int, tag);
        m_fx->db().exec("UPDATE PESSOA SET NUM_CPF_CNPJ = ? WHERE NUM_PESSOA = ?", {cpf, m_rt});
        // A file name is supplied for the save dialog so that the saving path could write; the
        // test then checks that nothing was written.
        m_dialogs->answerFile(m_fx->pasta().file("QUIVAREL MOV.xml"));
        envia(QStringLiteral("segredo"), tag);
        QVERIFY(m_anvisa->chamadas().isEmpty());
        // Only the CPF message is shown: no file dialog, confirmation or result box comes before
        // or after it.
        QCOMPARE(m_dialogs->shown().size(), 1);
        QCOMPARE(m_dialogs->lastText(),
                 QStringLiteral("O CPF do Responsável Técnico Ana Responsável (") + cpf
                     + QStringLiteral(") não é um CPF válido de 11 dígitos.\n\rCorrija-o no cadastro do Responsável "
                                      "Técnico antes de transmitir."));
        QVERIFY(!QFile::exists(m_fx->pasta().file("QUIVAREL MOV.xml")));
        // An empty hash shows the row was not touched by the refused attempt.
        QVERIFY(linha().hash.isEmpty());
    }

    // A CPF stored with its punctuation goes into the file as its digits.
    void punctuatedCpfIsSentAsDigits()
    {
        // Stored as "111.222.333-96", the CPF must reach the file as the eleven digits
        // "11122233396".
        m_fx->db().exec("UPDATE PESSOA SET NUM_CPF_CNPJ = '111.222.333-96' WHERE NUM_PESSOA = ?", {m_rt});
        envia(QStringLiteral("segredo"));
        const QList<FakeAnvisa::Chamada> envios = m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo);
        QCOMPARE(envios.size(), 1);
        QVERIFY(
            Zip::leEntradas(envios.first().arq).first().dados.contains("<cpfTransmissor>11122233396</cpfTransmissor>"));
        QCOMPARE(EstadoTransmissao::estadoDe(linha()), EstadoTransmissao::Estado::Enviado);
    }

    // The sending fills the header's transmitter element and nothing else: a buyer who typed the
    // marker's text goes as typed, and a file kept from an earlier sending names who sends it now.
    void onlyTheTransmittersElementGetsTheCpf_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("digitado");
        QTest::newRow("buyer typed the marker") << "<nomeComprador>Nome do Comprador</nomeComprador>"
                                                << "<nomeComprador>A %NUM_CPF_CNPJ% B</nomeComprador>";
        QTest::newRow("kept from an earlier sending") << "<cpfTransmissor>%NUM_CPF_CNPJ%</cpfTransmissor>"
                                                      << "<cpfTransmissor>52998224725</cpfTransmissor>";
    }
    void onlyTheTransmittersElementGetsTheCpf()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, digitado);
        // The test changes only the stored row's XML; the rest of the fixture stays as init()
        // built it.
        const QString xml = amostraComMarcador().replace(guardado, digitado);
        m_fx->db().exec("UPDATE TRANSMISSAO SET XML_TRANSMITIDO = ? WHERE SEQ_TRANSMISSAO = ?", {xml, m_seq});
        envia(QStringLiteral("segredo"));
        const QList<FakeAnvisa::Chamada> envios = m_anvisa->chamadas(Anvisa::OperacaoEnviaArquivo);
        QCOMPARE(envios.size(), 1);
        const QByteArray recebido = Zip::leEntradas(envios.first().arq).first().dados;
        const QString transmissor = QStringLiteral("<cpfTransmissor>") + Cpf + QStringLiteral("</cpfTransmissor>");
        // Byte for byte the stored text as one line, with only the transmitter's element changed.
        QString esperado = xml.trimmed();
        esperado.replace(QRegularExpression(QStringLiteral("<cpfTransmissor>[^<]*</cpfTransmissor>")), transmissor);
        QCOMPARE(QString::fromLatin1(recebido), esperado.remove(u'\r').remove(u'\n').remove(u'\t'));
        const EstadoTransmissao::Linha l = linha();
        // The row's copy names the transmitter once, whichever content the element held before.
        QCOMPARE(l.xml.count(transmissor), 1);
        // For the buyer row, the typed marker survives in the stored copy.
        if (!digitado.startsWith(QStringLiteral("<cpfTransmissor>")))
            QVERIFY2(l.xml.contains(digitado), qPrintable(l.xml));
    }

    // A file ANVISA's schema refuses is neither sent nor saved: the faults are shown with their movement.
    void invalidFileIsNeitherSentNorSaved_data()
    {
        QTest::addColumn<int>("tag");
        QTest::newRow("sending") << 1;
        QTest::newRow("saving") << 2;
    }
    void invalidFileIsNeitherSentNorSaved()
    {
        QFETCH(int, tag);
        QString xml = amostraComMarcador();
        // Replaces the first "LOTE001" (7 characters) with a 25-character batch number, which the
        // schema check refuses as too long.
        xml.replace(xml.indexOf(QStringLiteral("LOTE001")), 7, QStringLiteral("LOTE001-MAIS-LONGO-QUE-20"));
        m_fx->db().exec("UPDATE TRANSMISSAO SET XML_TRANSMITIDO = ? WHERE SEQ_TRANSMISSAO = ?", {xml, m_seq});
        const QString nome = m_fx->pasta().file("QUIVAREL MOV.xml");
        m_dialogs->answerFile(nome);
        envia(QStringLiteral("segredo"), tag);
        QVERIFY(m_anvisa->chamadas().isEmpty());
        // Exactly one dialog, an error, starting with ValidadorSngpc::MsgArquivoInvalido. It names
        // the movement (entry, invoice 123456 of 01/01/2019), the field and its value.
        QCOMPARE(m_dialogs->shown().size(), 1);
        QCOMPARE(m_dialogs->shown().last().icon, Dialogs::Icon::Error);
        const QString texto = m_dialogs->lastText();
        QVERIFY2(texto.startsWith(ValidadorSngpc::MsgArquivoInvalido), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral("Entrada, nota fiscal nº 123456 de 01/01/2019: o campo "
                                               "numeroLoteMedicamento (\"LOTE001-MAIS-LONGO-QUE-20\") é mais longo")),
                 qPrintable(texto));
        // The same fault also reaches the window's log.
        QVERIFY(m_log.contains(QStringLiteral("numeroLoteMedicamento")));
        // Neither the chosen file nor the work file exists, and the row's hash, errors and result
        // all stay empty.
        QVERIFY(!QFile::exists(nome));
        QVERIFY(!QFile::exists(m_fx->pasta().file("movquivarel.xml")));
        const EstadoTransmissao::Linha l = linha();
        QVERIFY(l.hash.isEmpty() && l.erros.isEmpty() && l.resultado.isEmpty());
    }

    // The buttons' slots run through the project's guard: what they throw reaches the application
    // handler instead of unwinding through Qt.
    void slotFailuresReachTheHandler()
    {
        // A dialog stub whose message box throws Error("falhou"), so any box the window shows ends
        // in an exception.
        struct DialogoQueFalha : ScriptedDialogs
        {
            void message(Icon, const QString &, const QString &) override { throw Error(QStringLiteral("falhou")); }
        };
        m_dialogs.reset();
        DialogoQueFalha falha;
        QStringList tratadas;
        // The handler rethrows what it receives and records the message of each Error, so the test
        // can count the failures that reached it.
        ExceptionHandler::setHandler([&tratadas](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Error &erro) {
                tratadas << erro.message();
            }
        });
        // Restores the default handler even when a QCOMPARE below fails and returns early from the
        // test.
        const auto restaura = qScopeGuard([] { ExceptionHandler::setHandler({}); });
        // Offline, each button answers with a message box, and with DialogoQueFalha that box
        // throws.
        Sistema.Online = false; // the sending window says so through the failing box
        {
            TfEnviar_xml2 janela(nullptr, m_seq);
            janela.fldResponsavelTecnico->setCurrentIndex(0);
            janela.fldSenha->setText(QStringLiteral("segredo"));
            // Going through click() means the exception starts in a slot called by Qt; both clicks
            // must reach the handler, giving two "falhou" entries.
            janela.btnEnviar->click();
            janela.btnSalvar->click();
        }
        // Compared after the inner scope, so the window is already destroyed.
        QCOMPARE(tratadas, (QStringList{QStringLiteral("falhou"), QStringLiteral("falhou")}));
    }

    void savingToDiskWritesXmlZipAndHash()
    {
        const QString nome = m_fx->pasta().file("QUIVAREL MOV.xml");
        m_dialogs->answerFile(nome);
        // With the browser failing to open, the last message gives the address to visit and the
        // path of the zip to send.
        m_dialogs->setOpensExternally(false); // no browser: the user is told where to go and what to send
        envia(QStringLiteral("segredo"), 2);
        QVERIFY(m_dialogs->lastText().startsWith("Não foi possível abrir o navegador.\n\rAcesse o endereço:\n\r"));
        QVERIFY(m_dialogs->lastText().endsWith(m_fx->pasta().file("QUIVAREL MOV.zip")));
        QVERIFY(m_anvisa->chamadas().isEmpty());
        QFile xml(nome);
        QVERIFY(xml.open(QIODevice::ReadOnly));
        const QByteArray texto = xml.readAll();
        // The saved XML has no trailing newline; its bytes must hash to the value stored in the
        // row.
        QVERIFY(!texto.endsWith('\n'));
        QCOMPARE(linha().hash, FakeAnvisa::hashDe(texto));
        // The zip holds the XML under the same base name as the chosen file.
        QCOMPARE(Zip::leEntradasArquivo(m_fx->pasta().file("QUIVAREL MOV.zip")).first().nome,
                 QStringLiteral("QUIVAREL MOV.xml"));
        // Saving to disk does not record a result; only an answer from ANVISA does.
        QVERIFY(linha().resultado.isEmpty());
    }

    // ---- Validation query ----

    void rowsExamined_data()
    {
        // Dates are offsets in days from 01/01/2026; each row's period is the seven days ending on
        // that offset.
        QTest::addColumn<QList<int>>("fins");      // days of the unaccepted rows' ends, from 01/01/2026
        QTest::addColumn<int>("aceitoAte");        // day of the accepted row's end (0: none)
        QTest::addColumn<QList<int>>("esperados"); // indexes into fins, newest key first
        // Day 89 = 31/03/2026; − 60 days = 30/01/2026 (day 29).
        QTest::newRow("after the accepted end − 60 days") << QList<int>{28, 29, 30} << 89 << QList<int>{2};
        // All four rows are after the cutoff, but only the three highest keys are returned,
        // highest first.
        QTest::newRow("four rows: the three newest keys") << QList<int>{60, 61, 62, 63} << 89 << QList<int>{3, 2, 1};
        // Today is 02/04/2026: − 365 days = 02/04/2025 (day −274).
        QTest::newRow("none accepted: the last 365 days") << QList<int>{-275, -273} << 0 << QList<int>{1};
    }
    void rowsExamined()
    {
        QFETCH(QList<int>, fins);
        QFETCH(int, aceitoAte);
        QFETCH(QList<int>, esperados);
        // Removes init()'s row too, so only the rows built here take part.
        m_fx->db().exec("DELETE FROM TRANSMISSAO");
        const QDate base(2026, 1, 1);
        // The accepted row is created first, so each unaccepted row gets a higher key than it.
        if (aceitoAte)
            m_fx->transmissao(base.addDays(aceitoAte - 6), base.addDays(aceitoAte), "M", {{"SIT_ACEITO", "S"}});
        QList<qint64> chaves;
        for (int fim : fins)
            chaves << m_fx->transmissao(base.addDays(fim - 6), base.addDays(fim), "M", {{"SIT_ACEITO", "N"}});
        QList<qint64> esperadas;
        for (int i : esperados)
            esperadas << chaves.at(i);
        // The query works from the frozen clock's date and returns keys, compared in order.
        QCOMPARE(ValidacaoAnvisa::linhasExaminadas(m_fx->db(), Clock::today()), esperadas);
    }

    void validationAnswersSetTheRow_data()
    {
        QTest::addColumn<QString>("dataValidacao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("validado");
        QTest::addColumn<QString>("aceito");
        QTest::addColumn<QString>("erros");
        // A validation date with no message validates and accepts the row, clearing the earlier
        // 'antes' error.
        QTest::newRow("accepted") << "05/04/2026"
                                  << ""
                                  << "S"
                                  << "S"
                                  << "";
        // A message means rejected: [NOVA_LINHA] becomes a line break and the trailing space is
        // trimmed, giving "Linha 1\nLinha 2".
        QTest::newRow("rejected") << "05/04/2026"
                                  << "Linha 1[NOVA_LINHA]Linha 2 "
                                  << "S"
                                  << "N"
                                  << "Linha 1\nLinha 2";
        // No validation date leaves both flags at N and writes MsgAguardandoValidacao into erros.
        QTest::newRow("awaiting") << ""
                                  << ""
                                  << "N"
                                  << "N" << EstadoTransmissao::MsgAguardandoValidacao;
    }
    void validationAnswersSetTheRow()
    {
        QFETCH(QString, dataValidacao);
        QFETCH(QString, mensagem);
        QFETCH(QString, validado);
        QFETCH(QString, aceito);
        QFETCH(QString, erros);
        const QString hash = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");
        // A row whose file was sent through ANVISA's site: a hash and no result yet.
        m_fx->db().exec("UPDATE TRANSMISSAO SET DES_HASH = ?, DES_ERROS = 'antes' WHERE SEQ_TRANSMISSAO = ?",
                        {hash, m_seq});
        m_anvisa->defineConsulta(hash, {{"02/04/2026", "01/03/2026", "31/03/2026", dataValidacao, mensagem}});
        // The automatic run types no password, so one is stored here; without it, as
        // silentRunWithoutAcceptedResponsibleSaysNothing shows, nothing is queried.
        EnvioAnvisa::guardaSenha(m_fx->db(), m_rt, QStringLiteral("segredo"));

        QList<QStringList> alertas;
        // Captures each alert's title, text and duration; the hook is cleared once the window is
        // gone.
        TfValidar_Transmissao_ws::alerta() = [&](const QString &t, const QString &m, int ms) {
            alertas << QStringList{t, m, QString::number(ms)};
        };
        // The window deletes itself after the automatic run; QPointer becomes null then, which is
        // what waitForDeletion waits for.
        QPointer<TfValidar_Transmissao_ws> janela = new TfValidar_Transmissao_ws(nullptr, true);
        janela->validarAutomatico();
        waitForDeletion(janela);
        TfValidar_Transmissao_ws::alerta() = nullptr;

        const QList<FakeAnvisa::Chamada> consultas = m_anvisa->chamadas(Anvisa::OperacaoConsultaDados);
        QCOMPARE(consultas.size(), 1);
        QCOMPARE(consultas.first().parametros.value("Hash"), hash);
        // The query sends the stored hash and the establishment's CNPJ.
        QCOMPARE(consultas.first().parametros.value("CNPJ"), Estabelecimento.NumCpfCnpj);
        const EstadoTransmissao::Linha l = linha();
        QCOMPARE(l.sitValidado, validado);
        QCOMPARE(l.sitAceito, aceito);
        QCOMPARE(l.erros, erros);
        if (!dataValidacao.isEmpty()) {
            // The result text is rebuilt from the validation date and the hash.
            QCOMPARE(l.validacao.date(), QDate(2026, 4, 5));
            QCOMPARE(l.resultado, "Arquivo recebido com sucesso, em 05/04/2026. O Hash calculado foi " + hash);
        }
        // The first alert stays up (0 ms) while validating; the last announces the end for 4000
        // ms.
        QCOMPARE(alertas.first(), (QStringList{"Comunicação com Anvisa", "Validando arquivo(s) transmitido(s)", "0"}));
        QCOMPARE(alertas.last(), (QStringList{"Comunicação com Anvisa", "Validação Concluída.", "4000"}));
    }

    void manualRunSkipsHashlessRowsAndKeepsMessages()
    {
        // Newest first: a row with ANVISA's answer, a hash-less row (counted, skipped), a third
        // row whose hash ANVISA does not know; a fourth, older one is beyond the three.
        const QString h1 = QStringLiteral("11111111111111111111111111111111");
        const QString h4 = QStringLiteral("44444444444444444444444444444444");
        // init()'s row is the oldest of four, so it falls outside the three rows examined.
        m_fx->db().exec("UPDATE TRANSMISSAO SET DES_HASH = ? WHERE SEQ_TRANSMISSAO = ?", {h4, m_seq});
        const int desconhecida = m_fx->transmissao(QDate(2026, 3, 1), QDate(2026, 3, 2), "M",
                                                   {{"DES_HASH", "33333333333333333333333333333333"}});
        m_fx->transmissao(QDate(2026, 3, 3), QDate(2026, 3, 4), "M", {});
        // The newest row has no DES_HASH; the hash h1 sits only inside its result text, and the
        // query still sends h1 for it.
        const int nova = m_fx->transmissao(
            QDate(2026, 3, 5), QDate(2026, 3, 6), "M",
            {{"DES_RESULTADO_TRANSMISSAO",
              "Arquivo recebido com sucesso, em 07/03/2026, ás 10:00:00. O Hash calculado foi '" + h1 + "'"}});
        m_anvisa->defineConsulta(h1, {{"07/03/2026", "05/03/2026", "06/03/2026", "08/03/2026", ""}});

        TfValidar_Transmissao_ws janela(nullptr, false);
        janela.fldResponsavelTecnico->setCurrentIndex(0);
        QCOMPARE(janela.fldEmail->text(), QStringLiteral("rt@farmacia.test"));
        // Surrounding spaces are trimmed before use: the query receives "segredo".
        janela.fldSenha->setText(QStringLiteral(" segredo "));
        janela.btnEnviarClick();

        const QList<FakeAnvisa::Chamada> consultas = m_anvisa->chamadas(Anvisa::OperacaoConsultaDados);
        // Two queries: h1, then the unknown hash. The hash-less row is skipped, and the fourth row
        // is beyond the three.
        QCOMPARE(consultas.size(), 2);
        QCOMPARE(consultas.first().parametros.value("Hash"), h1);
        QCOMPARE(consultas.first().parametros.value("Senha"), QStringLiteral("segredo"));
        QCOMPARE(EstadoTransmissao::le(m_fx->db(), nova)->sitAceito, QStringLiteral("S"));
        // An unknown hash writes ANVISA's not-found message into erros and leaves sitValidado
        // empty.
        QCOMPARE(EstadoTransmissao::le(m_fx->db(), desconhecida)->erros, FakeAnvisa::MsgHashNaoEncontrado);
        QVERIFY(EstadoTransmissao::le(m_fx->db(), desconhecida)->sitValidado.isEmpty());
        QVERIFY(linha().sitValidado.isEmpty());
        const QString log = janela.memoMensagem->toPlainText();
        QVERIFY(log.contains("  - Foi Aceito"));
        QVERIFY(log.contains("Fim da verificação em 02/04/2026 10:00:00"));
        // The password that brought the fragment is kept, sealed.
        const QString guardada =
            m_fx->db().scalar("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?", {m_rt}).toString();
        QCOMPARE(SecretBox::open(guardada).value_or(QString()), QStringLiteral("segredo"));

        // A broken answer keeps the previous message; a failure twice ends the run with its lines.
        m_fx->db().exec("UPDATE TRANSMISSAO SET DES_ERROS = 'anterior' WHERE SEQ_TRANSMISSAO = ?", {desconhecida});
        // A truncated fragment. The newest row is now accepted and no longer examined, so this
        // run's first query (the third overall) is for the unknown hash and receives the broken
        // answer.
        m_anvisa->enfileiraResposta(QStringLiteral("<ARQUIVOS><ARQUIVO><CODIGOHASH>x</CODIGOHASH><DATAVALIDACAO>"));
        janela.btnEnviarClick();
        QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoConsultaDados).at(2).parametros.value("Hash"),
                 QStringLiteral("33333333333333333333333333333333"));
        QCOMPARE(EstadoTransmissao::le(m_fx->db(), desconhecida)->erros, QStringLiteral("anterior"));
        // ... and is said, in Portuguese, not skipped in silence; so is a fragment with a DTD.
        QVERIFY2(janela.memoMensagem->toPlainText().contains(
                     "Não foi possível ler a resposta da ANVISA: a resposta chegou incompleta ou vazia."),
                 qPrintable(janela.memoMensagem->toPlainText()));
        // A fragment with a DOCTYPE is refused before its content is read, and the row keeps
        // 'anterior'.
        m_anvisa->enfileiraResposta(QStringLiteral("<!DOCTYPE A [<!ENTITY e \"x\">]><ARQUIVOS><ARQUIVO><CODIGOHASH>x"
                                                   "</CODIGOHASH></ARQUIVO></ARQUIVOS>"));
        janela.btnEnviarClick();
        QVERIFY(janela.memoMensagem->toPlainText().contains(
            "Não foi possível ler a resposta da ANVISA: o documento traz uma declaração de tipo (DOCTYPE), que não é "
            "aceita"));
        QCOMPARE(EstadoTransmissao::le(m_fx->db(), desconhecida)->erros, QStringLiteral("anterior"));
        // An element of more attributes than any answer holds is refused before the reader, which
        // checks each one against the others.
        QString atributos;
        // One attribute more than entradaxml::MaximoAtributos puts the element over the limit
        // named in the message.
        for (int i = 0; i <= entradaxml::MaximoAtributos; ++i)
            atributos += QStringLiteral(" a%1=\"\"").arg(i);
        m_anvisa->enfileiraResposta("<ARQUIVOS><ARQUIVO" + atributos
                                    + "><CODIGOHASH>x</CODIGOHASH></ARQUIVO></ARQUIVOS>");
        janela.btnEnviarClick();
        QVERIFY(janela.memoMensagem->toPlainText().contains(
            "Não foi possível ler a resposta da ANVISA: um elemento traz mais de 256 atributos (linha 1)."));
        QCOMPARE(EstadoTransmissao::le(m_fx->db(), desconhecida)->erros, QStringLiteral("anterior"));
        // Two drops in a row end the run with "Erro na Anvisa" and leave the window enabled again.
        m_anvisa->enfileiraFalha(FakeHttpServer::dropped());
        m_anvisa->enfileiraFalha(FakeHttpServer::dropped());
        janela.btnEnviarClick();
        QVERIFY(janela.memoMensagem->toPlainText().contains("Erro na Anvisa"));
        QVERIFY(janela.isEnabled());
    }

    // A rejected file is reported to the maker once the run is over, on a thread of its own: the
    // window is free when the message reaches the service.
    void supportMessagesLeaveTheWindowFree()
    {
        const QString hash = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");
        m_fx->db().exec("UPDATE TRANSMISSAO SET DES_HASH = ? WHERE SEQ_TRANSMISSAO = ?", {hash, m_seq});
        const QString rejeitado = QStringLiteral("Erro 1[NOVA_LINHA]Erro 2");
        m_anvisa->defineConsulta(hash, {{"02/04/2026", "01/03/2026", "31/03/2026", "05/04/2026", rejeitado}});
        TfValidar_Transmissao_ws janela(nullptr, false);
        janela.fldResponsavelTecnico->setCurrentIndex(0);
        janela.fldSenha->setText(QStringLiteral("segredo"));
        QList<bool> janelaLivre;
        // Records whether the window is enabled when the support message arrives; the test needs
        // exactly one true entry.
        m_fabricante->setHandler([&](const FakeHttpServer::Request &r) {
            if (r.soapOperation() == QLatin1String("setMensagemSuporte"))
                janelaLivre << janela.isEnabled();
            return FakeHttpServer::fixture(QStringLiteral("servicos/setMensagemSuporte.xml"));
        });
        janela.btnEnviarClick();
        QVERIFY(janela.memoMensagem->toPlainText().contains("  - Não foi Aceito"));
        // QTRY_COMPARE is used because the message arrives after btnEnviarClick returns.
        QTRY_COMPARE(janelaLivre, QList<bool>{true});
        // Waits for the pending support messages so the recorded requests are complete before they
        // are searched.
        AguardaMensagensSuporte(false);
        const auto pedido = std::find_if(m_fabricante->requests().begin(), m_fabricante->requests().end(),
                                         [](const FakeHttpServer::Request &r) {
                                             return r.soapOperation() == QLatin1String("setMensagemSuporte");
                                         });
        QVERIFY(pedido != m_fabricante->requests().end());
        // The support message carries the rejection text and mentions the validation.
        QVERIFY(pedido->body.contains("Erro 1"));
        QVERIFY(pedido->body.contains("Valida"));
    }

    // The answer's fragment is read again from the reply's text, bounded as any outside document:
    // refused in the log, the row untouched. Nested 100,000 deep it used to end the program.
    void hostileFragmentsAreRefused_data()
    {
        QTest::addColumn<QString>("fragmento");
        QTest::addColumn<QString>("motivo");
        const QString arquivo = QStringLiteral("<ARQUIVO><CODIGOHASH>x</CODIGOHASH><DATAVALIDACAO>05/04/2026"
                                               "</DATAVALIDACAO></ARQUIVO>");
        // 100,000 nested <a> elements are cut off at 8 levels.
        QTest::newRow("nested 100000 deep")
            << "<ARQUIVOS><ARQUIVO><CODIGOHASH>x</CODIGOHASH><MENSAGEMVALIDACAO>" + QString("<a>").repeated(100000)
                   + "</MENSAGEMVALIDACAO></ARQUIVO></ARQUIVOS>"
            << "o documento traz elementos aninhados além de 8 níveis (linha 1).";
        // 101 ARQUIVO elements are one more than the 100 allowed.
        QTest::newRow("101 files") << "<ARQUIVOS>" + arquivo.repeated(101) + "</ARQUIVOS>"
                                   << "a resposta lista mais de 100 arquivos.";
        QString prefixos;
        for (int i = 0; i < 250; ++i)
            prefixos += QStringLiteral(" xmlns:p%1=\"urn:p\"").arg(i);
        // 250 prefix declarations on each of two nested elements exceed the 16 allowed in scope at
        // once.
        QTest::newRow("declarations in scope")
            << "<ARQUIVOS" + prefixos + "><ARQUIVO" + prefixos + "><CODIGOHASH>x</CODIGOHASH></ARQUIVO></ARQUIVOS>"
            << "o documento traz mais de 16 declarações de namespace em vigor ao mesmo tempo (linha 1).";
    }
    void hostileFragmentsAreRefused()
    {
        QFETCH(QString, fragmento);
        QFETCH(QString, motivo);
        const QString hash = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");
        m_fx->db().exec("UPDATE TRANSMISSAO SET DES_HASH = ?, DES_ERROS = 'antes' WHERE SEQ_TRANSMISSAO = ?",
                        {hash, m_seq});
        // Everything but the people, where the manual run keeps the password typed.
        const QByteArray tabelas = m_fx->impressao({QStringLiteral("PESSOA")});
        m_anvisa->enfileiraResposta(fragmento);
        TfValidar_Transmissao_ws janela(nullptr, false);
        janela.fldResponsavelTecnico->setCurrentIndex(0);
        janela.fldSenha->setText(QStringLiteral("segredo"));
        janela.btnEnviarClick();
        QVERIFY2(janela.memoMensagem->toPlainText().contains("Não foi possível ler a resposta da ANVISA: " + motivo),
                 qPrintable(janela.memoMensagem->toPlainText().left(2000)));
        QCOMPARE(m_fx->impressao({QStringLiteral("PESSOA")}), tabelas);
        QVERIFY(janela.isEnabled());
    }

    void silentRunWithoutAcceptedResponsibleSaysNothing()
    {
        // No password has been stored, so the automatic run makes no call and shows no dialog, yet
        // still deletes its window.
        QPointer<TfValidar_Transmissao_ws> janela = new TfValidar_Transmissao_ws(nullptr, true);
        janela->validarAutomatico();
        waitForDeletion(janela);
        QVERIFY(m_anvisa->chamadas().isEmpty());
        QVERIFY(m_dialogs->shown().isEmpty());
    }
};

// Builds the application object that the widget windows need and runs every private slot as a
// test.
QTEST_MAIN(TestEnvioAnvisa)
#include "tst_envio_anvisa.moc"
