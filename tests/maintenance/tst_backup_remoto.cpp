/*
 * Tests the remote backup feature against servers on the loopback address. One HTTPS server plays
 * the maker's SOAP and download services. One FTP server stores uploads under a temporary folder.
 * Each test writes the FTP account and the TLS choice into the settings, then calls a window
 * method directly: the upload timer, the save button or the restore action. It then checks the
 * dialog texts, the files the FTP server kept and the requests the HTTPS server received. One
 * certificate made in initTestCase serves every TLS test, and Clock is reset after each test so a
 * fixed time never carries over.
 */
#include "maintenance/BackupRemoto.h"
#include "frame/Configuracao.h"
#include "maintenance/CopiaSeguranca.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "frame/uWebServices.h"
#include "frame/Criptografia.h"
#include "maintenance/windows/uAlterar_Senha_Backup.h"
#include "maintenance/windows/uEnviarBkp.h"
#include "maintenance/windows/uRecuperarBkp.h"
#include "app/windows/uMenu.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/net/FtpClient.h"
#include "platform/net/TlsPolicy.h"
#include "platform/net/Transfer.h"
#include "platform/settings/IniFile.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>


namespace {

// Reads a whole file. A missing or unreadable file gives an empty array, so an equal comparison
// shows matching content but not that the file exists; envioFtp checks existence separately.
QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test class whose private slots run as test functions in declaration order, each *_data slot
// feeding rows to the slot of the same name.
class TstBackupRemoto : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The certificate is installed as the trusted authority only if it
    // was created, and every test that needs TLS checks ok() and skips otherwise.
    void initTestCase()
    {
        m_certificado = std::make_unique<TestCertificate>();
        if (m_certificado->ok())
            net::setCertificateAuthorities(m_certificado->certificate());
    }
    // Clears the trusted authorities once all tests have run, undoing what initTestCase installed.
    void cleanupTestCase() { net::setCertificateAuthorities({}); }
    // Runs after every test function and every data row, undoing any Clock::set.
    void cleanup() { Clock::reset(); }
    void textoTamanho_data();
    void textoTamanho();
    void senhasSeladas();
    void envioFtp();
    void ftpSemTlsSoComPermissao();
    void envioGuardadoIncompleto();
    void envioEBuscaPorFtps();
    void senhaBackupRemoto();
    void recuperacaoRemota_data();
    void recuperacaoRemota();

private:
    // The maker's services (SOAP and downloads) on `servicos`, over TLS, with the program on-line.
    void apontaServicos(FakeHttpServer &servicos)
    {
        // Order matters: the server must accept TLS and be pointed at before carregaServicos and
        // ReiniciaServicos read the service settings.
        servicos.acceptTls(m_certificado->certificate(), m_certificado->key());
        servicos.apontaServicos(3000);
        Configuracao::carregaServicos();
        ReiniciaServicos();
        Sistema.Online = true;
    }
    // The backup's FTP account in the settings: the loopback server `ftp`, its password `senha`.
    // Returns the host as the settings give it.
    static QString apontaFtp(const LoopbackFtpServer &ftp, const QString &senha)
    {
        const QString servidor = QString("127.0.0.1:%1").arg(ftp.port());
        IniFile ini = Configuracao::abre();
        ini.writeString("SERVICOS", "FTP_HOST", servidor);
        ini.writeString("SERVICOS", "FTP_SENHA", senha);
        return servidor;
    }
    // Sends `arquivo` as the window does when its timer fires.
    static void enviaPelaJanela(const QString &arquivo)
    {
        // Calling Timer1Timer directly runs the upload at once without waiting for the timer; the
        // window is destroyed on return, so only dialogs, files and settings show the outcome.
        TfEnviarBkp janela;
        janela.setArquivo(arquivo);
        janela.Timer1Timer();
    }
    // Created in initTestCase and read by every TLS test for both the HTTPS and the FTPS servers.
    std::unique_ptr<TestCertificate> m_certificado;
};

// Sizes are divided by 1024 for Kb and by 1024*1024 for Mb, with trailing zeros dropped and a
// comma for thousands. For example, 1023*1024+512 = 1048064 bytes is 1023.5 Kb, still under 1 Mb,
// so it shows as "1,023.5Kb".
void TstBackupRemoto::textoTamanho_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("texto");
    QTest::newRow("kb") << qint64(1536) << "1.5Kb";
    QTest::newRow("kb redondo") << qint64(10240) << "10Kb";
    QTest::newRow("milhar de kb") << qint64(1023 * 1024 + 512) << "1,023.5Kb";
    QTest::newRow("mb") << qint64(1024 * 1024) << "1Mb";
    // 1024*1024/3 truncates to 349525, giving 5592405 bytes, which is about 5.333 Mb and is shown
    // with two decimals.
    QTest::newRow("mb fracao") << qint64(5 * 1024 * 1024 + 1024 * 1024 / 3) << "5.33Mb";
}

void TstBackupRemoto::textoTamanho()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, texto);
    // The comparison is exact, so the decimal point, the comma grouping and the unit spelling are
    // all part of what is tested.
    QCOMPARE(BackupRemoto::textoTamanho(bytes), texto);
}

// Plain passwords in the settings are sealed on first use and their plain keys removed.
void TstBackupRemoto::senhasSeladas()
{
    TempPastaSistema pasta;
    // The FTP host comes from UrlSite with the scheme and trailing slash removed; no port is
    // given, so the account uses 21.
    Sistema.UrlSite = "https://www.exemplo.com.br/";
    IniFile ini = Configuracao::abre();
    ini.writeString("SERVICOS", "FTP_SENHA", "primeira");
    ini.writeString("SERVICOS", "FTP_SENHA2", "segunda");
    // Two passes: the first reads the plain keys, and the second must still get both passwords in
    // the same order once they are sealed.
    for (int vez = 0; vez < 2; ++vez) {
        const auto conta = BackupRemoto::contaFtp();
        QCOMPARE(conta.host, QString("www.exemplo.com.br"));
        QCOMPARE(conta.porta, 21);
        QCOMPARE(conta.usuario, QString("quivarel"));
        QCOMPARE(conta.senhas, (QStringList{"primeira", "segunda"}));
    }
    // The raw file text is searched rather than parsed values, so neither plain password may
    // remain anywhere in it.
    const QByteArray arquivo = conteudo(Configuracao::arquivo());
    QVERIFY(!arquivo.contains("primeira"));
    QVERIFY(!arquivo.contains("segunda"));
    QVERIFY(arquivo.contains("FTP_SENHA_SELADA"));
    // The remote folder is the host, then "/backup/", then the establishment number, with no
    // scheme.
    QCOMPARE(BackupRemoto::pastaEstabelecimento("12345678000190"), QString("www.exemplo.com.br/backup/12345678000190"));
}

// The upload: refused passwords end it with the reason; when the alternative password is taken the
// file arrives byte for byte under the host's folder, is registered with the maker and DATA_ENVIO is
// written.
void TstBackupRemoto::envioFtp()
{
    // The certificate is needed because the services run over https even though this FTP server
    // uses no TLS.
    if (!m_certificado->ok())
        QSKIP("openssl is not available");
    FixtureDb fx;
    ScriptedDialogs dialogs;
    QTemporaryDir raiz;
    LoopbackFtpServer ftp; // speaks no TLS: allowed by the settings below
    // The server accepts only "segunda", so "primeira" and "terceira" below are both refused.
    if (!ftp.start(raiz.path(), "quivarel", "segunda"))
        QFAIL(qPrintable("FTP server did not start: " + ftp.error()));
    FakeHttpServer servicos;
    IniFile ini = Configuracao::abre();
    // EXIGE_TLS is written before apontaServicos because its carregaServicos call is what reads
    // it.
    ini.writeBool("SERVICOS", "EXIGE_TLS", false);
    apontaServicos(servicos);
    // Only one setBackup reply is queued; the refused attempt must not use it, which the request
    // count of zero confirms.
    servicos.enqueue(FakeHttpServer::fixture("servicos/setBackup.xml"));
    // Both passwords refused: the second attempt's reason is shown and nothing is sent.
    apontaFtp(ftp, "primeira");
    // FTP_SENHA and FTP_SENHA2 are now both wrong for the server, so each is tried and the send
    // fails.
    ini.writeString("SERVICOS", "FTP_SENHA2", "terceira");
    {
        TfEnviarBkp recusada;
        recusada.setArquivo(fx.arquivoBanco());
        recusada.Timer1Timer();
        // Only the fixed prefix is compared; the reason after it comes from the FTP error.
        QVERIFY2(dialogs.lastText().startsWith("Problemas na conexão com o servidor.\n\rMotivo: "),
                 qPrintable(dialogs.lastText()));
        QCOMPARE(servicos.requestCount(), 0);
        dialogs.clear();
    }
    // The first password refused, the alternative one taken.
    ini.writeString("SERVICOS", "FTP_SENHA2", "segunda");
    Estabelecimento.NumCpfCnpj = "12345678000190";
    // The remote name is "bkp" plus day, month, year, hour, minute and second of Clock, so
    // 12/12/2026 10:15:30 gives bkp12122026101530.zip.
    Clock::set(QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30)));

    const QString arquivo = fx.pasta().file("envio.bkp");
    // The file sent is this compressed archive. It is stored remotely under the .zip name whatever
    // its local name.
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), arquivo));
    TfEnviarBkp janela;
    janela.setArquivo(arquivo);
    janela.Timer1Timer();

    QCOMPARE(dialogs.texts(), QStringList{"Cópia de segurança enviada com SUCESSO!!!"});
    // Uploads are rooted at raiz, and the remote path starts with the host without its port.
    const QString remoto = raiz.filePath("127.0.0.1/backup/12345678000190/bkp12122026101530.zip");
    QVERIFY(QFile::exists(remoto));
    QCOMPARE(conteudo(remoto), conteudo(arquivo));
    // The registration with the services must name the stored file.
    QVERIFY(servicos.requests().last().body.contains("bkp12122026101530.zip"));
    // DATA_ENVIO only has to be a valid date-time; it is not compared with Clock.
    QVERIFY(Configuracao::abre().readDateTime("ULTIMO_BKP", "DATA_ENVIO").isValid());
    // The size label ends in Kb, so this archive is under 1 Mb.
    QVERIFY(janela.fldTamanho->text().endsWith("Kb"));
}

// A server that never offers TLS gets nothing by default, and the message says how to allow it;
// once the settings allow it, the copy goes.
void TstBackupRemoto::ftpSemTlsSoComPermissao()
{
    if (!m_certificado->ok())
        QSKIP("openssl is not available");
    FixtureDb fx;
    ScriptedDialogs dialogs;
    QTemporaryDir raiz;
    LoopbackFtpServer ftp;
    if (!ftp.start(raiz.path(), "quivarel", "primeira"))
        QFAIL(qPrintable("FTP server did not start: " + ftp.error()));
    FakeHttpServer servicos;
    apontaServicos(servicos);
    // A default reply answers every request, so the second send can register even though the first
    // never reached the services.
    servicos.setDefaultReply(FakeHttpServer::fixture("servicos/setBackup.xml"));
    apontaFtp(ftp, "primeira");
    Estabelecimento.NumCpfCnpj = "12345678000190";
    const QString arquivo = fx.pasta().file("envio.bkp");
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), arquivo));
    enviaPelaJanela(arquivo);
    // The refusal must name both the section and the key=value to add, so plain FTP can be allowed
    // by editing the settings.
    QVERIFY2(dialogs.lastText().contains("EXIGE_TLS=0") && dialogs.lastText().contains("[SERVICOS]"),
             qPrintable(dialogs.lastText()));
    // Nothing at all is created under raiz, not even the host folder.
    QVERIFY(QDir(raiz.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QCOMPARE(servicos.requestCount(), 0);

    // Writing the key is not enough: carregaServicos must run again for the send to see the new
    // TLS choice.
    Configuracao::abre().writeBool("SERVICOS", "EXIGE_TLS", false);
    Configuracao::carregaServicos();
    dialogs.clear();
    enviaPelaJanela(arquivo);
    QCOMPARE(dialogs.texts(), QStringList{"Cópia de segurança enviada com SUCESSO!!!"});
    // Exactly one file after the second send shows the refused first send left nothing behind.
    QCOMPARE(QDir(raiz.filePath("127.0.0.1/backup/12345678000190")).entryList(QDir::Files).size(), 1);
}

// A server that keeps less than it was sent and answers "226 Transfer complete" all the same: the
// user is told the transmission failed, the maker is not told of a backup and DATA_ENVIO stays.
void TstBackupRemoto::envioGuardadoIncompleto()
{
    if (!m_certificado->ok())
        QSKIP("openssl is not available");
    FixtureDb fx;
    ScriptedDialogs dialogs;
    QTemporaryDir raiz;
    LoopbackFtpServer ftp;
    // With dropTail(1) the stored copy is one byte short. For example, a 4096-byte archive is kept
    // as 4095 bytes, which the expected message computes as tamanho - 1.
    ftp.dropTail(1);
    if (!ftp.start(raiz.path(), "quivarel", "primeira"))
        QFAIL(qPrintable("FTP server did not start: " + ftp.error()));
    FakeHttpServer servicos;
    Configuracao::abre().writeBool("SERVICOS", "EXIGE_TLS", false);
    apontaServicos(servicos);
    servicos.setDefaultReply(FakeHttpServer::fixture("servicos/setBackup.xml"));
    apontaFtp(ftp, "primeira");
    Estabelecimento.NumCpfCnpj = "12345678000190";
    const QString arquivo = fx.pasta().file("envio.bkp");
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), arquivo));
    enviaPelaJanela(arquivo);

    // The size is read from the local archive after sending, as the upload leaves it in place.
    const qint64 tamanho = QFileInfo(arquivo).size();
    // The whole message is compared, and it names the local file name, not the remote .zip name.
    QCOMPARE(dialogs.texts(), QStringList{QString("Erro durante a transmissão dos dados.\n\rMotivo:O envio do arquivo "
                                                  "envio.bkp para 127.0.0.1 não se completou: o servidor guardou "
                                                  "%1 de %2 bytes.").arg(tamanho - 1).arg(tamanho)});
    QCOMPARE(servicos.requestCount(), 0);
    // An invalid DATA_ENVIO shows the incomplete send recorded no date.
    QVERIFY(!Configuracao::abre().readDateTime("ULTIMO_BKP", "DATA_ENVIO").isValid());
}

// With the settings as they come (TLS required), a backup goes to a server that speaks only FTP
// over TLS, its certificate verified, and comes back from it whole.
void TstBackupRemoto::envioEBuscaPorFtps()
{
    if (!m_certificado->ok())
        QSKIP("openssl is not available");
    FixtureDb fx;
    ScriptedDialogs dialogs;
    QTemporaryDir raiz;
    LoopbackFtpServer ftp;
    // With a certificate and key the server speaks only FTP over TLS, and it accepts "segunda"
    // alone.
    if (!ftp.start(raiz.path(), "quivarel", "segunda", m_certificado->certificate(), m_certificado->key()))
        QFAIL(qPrintable("FTP server did not start: " + ftp.error()));
    FakeHttpServer servicos;
    apontaServicos(servicos);
    servicos.setDefaultReply(FakeHttpServer::fixture("servicos/setBackup.xml"));
    IniFile ini = Configuracao::abre();
    QVERIFY(!ini.valueExists("SERVICOS", "EXIGE_TLS")); // the default: TLS required
    // Reloaded after confirming the key is absent, so the send uses the default of TLS required.
    Configuracao::carregaServicos();
    const QString servidor = apontaFtp(ftp, "segunda");
    Estabelecimento.NumCpfCnpj = "12345678000190";
    Clock::set(QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30)));

    const QString arquivo = fx.pasta().file("envio.bkp");
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), arquivo));
    enviaPelaJanela(arquivo);
    QCOMPARE(dialogs.texts(), QStringList{"Cópia de segurança enviada com SUCESSO!!!"});
    const QString remoto = "127.0.0.1/backup/12345678000190/bkp12122026101530.zip";
    QCOMPARE(conteudo(raiz.filePath(remoto)), conteudo(arquivo));

    // A separate client downloads the stored file to prove the round trip; its account is given
    // directly, not through the settings.
    net::FtpClient cliente({"127.0.0.1", ftp.port(), "quivarel", "segunda"});
    cliente.download(remoto, fx.pasta().file("buscada.bkp"));
    QCOMPARE(conteudo(fx.pasta().file("buscada.bkp")), conteudo(arquivo));
    QVERIFY(net::TlsPolicy::remembered("ftp://" + servidor));
}

// The password window: its refusals, the trimmed current password and the digest sent.
void TstBackupRemoto::senhaBackupRemoto()
{
    if (!m_certificado->ok())
        QSKIP("openssl is not available");
    TempPastaSistema pasta;
    ScriptedDialogs dialogs;
    FakeHttpServer servicos;
    apontaServicos(servicos);
    Estabelecimento.NumCpfCnpj = "12345678000190";
    const QString cnpj = Estabelecimento.NumCpfCnpj;

    // Each refusal gives the new password, its repetition, the typed current password and the
    // expected message.
    struct Caso { QString nova, repetida, atual, mensagem; };
    const QList<Caso> recusas = {
        {"nova", "outra", "atual", "Senhas não conferem. Tente novamente!"},
        {"  ", "", "atual", "A senha não pode ser em branco!"},
        {"nova", "nova", "errada", "Senha ATUAL informada NÃO confere!"},
    };
    for (const Caso &c : recusas) {
        auto *janela = new TfAlterar_Senha_Backup;
        // The stored password is the MD5Texto of the password followed by the establishment
        // number, the same form checked when sending below.
        janela->senhaGravada = MD5Texto("atual" + cnpj);
        janela->fldSenha1->setText(c.nova);
        janela->fldSenha2->setText(c.repetida);
        janela->fldSenhaAtual->setText(c.atual);
        janela->btnSalvarClick();
        QCOMPARE(dialogs.lastText(), c.mensagem);
        QVERIFY(!janela->salvou());
        delete janela;
    }
    // None of the refused saves may reach the services.
    QCOMPARE(servicos.requestCount(), 0);

    // The current password typed with blanks around it is compared trimmed.
    servicos.enqueue(FakeHttpServer::fixture("servicos/setSenhaBackup.xml"));
    // QPointer becomes null once the window deletes itself after a successful save.
    QPointer<TfAlterar_Senha_Backup> janela = new TfAlterar_Senha_Backup;
    janela->senhaGravada = MD5Texto("atual" + cnpj);
    // Blanks around all three fields are trimmed: "nova " and " nova" match, and " atual " matches
    // the digest of "atual".
    janela->fldSenha1->setText("nova ");
    janela->fldSenha2->setText(" nova");
    janela->fldSenhaAtual->setText(" atual ");
    janela->btnSalvarClick();
    QCOMPARE(dialogs.lastText(), QString("Senha do backup alterada com SUCESSO!"));
    // What is sent is the digest of the trimmed new password followed by the number, here of
    // "nova12345678000190", not the plain password.
    QVERIFY(servicos.requests().last().body.contains(MD5Texto("nova" + cnpj).toUtf8()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window closed itself
    QVERIFY(!janela);

    // No password yet: the current one is not asked.
    servicos.enqueue(FakeHttpServer::fixture("servicos/setSenhaBackup.xml"));
    janela = new TfAlterar_Senha_Backup;
    // semSenhaAtual fills and disables the current-password field, so the save succeeds even
    // though the digest set next, "ignorada", matches no password typed.
    janela->semSenhaAtual();
    janela->senhaGravada = "ignorada";
    QCOMPARE(janela->fldSenhaAtual->text(), QString("Não tenho ainda!"));
    QVERIFY(!janela->fldSenhaAtual->isEnabled());
    janela->fldSenha1->setText("primeira");
    janela->fldSenha2->setText("primeira");
    janela->btnSalvarClick();
    QCOMPARE(dialogs.lastText(), QString("Senha do backup alterada com SUCESSO!"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window closed itself
    QVERIFY(!janela);
}

void TstBackupRemoto::recuperacaoRemota_data()
{
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<QString>("resultado"); // "erro", "pagina" or "restaurar"
    // Boundaries: up to 500 bytes is an error, 501 to 3000 is shown as a page, and above 3000 goes
    // to restore; each pair of neighbouring rows straddles one boundary.
    QTest::newRow("500 bytes") << 500 << "erro";
    QTest::newRow("501 bytes") << 501 << "pagina";
    QTest::newRow("3000 bytes") << 3000 << "pagina";
    QTest::newRow("3001 bytes") << 3001 << "restaurar";
}

// The list of a month ("003) " first, in the reply's order), the download of the first line over
// https, and what each size of answer becomes.
void TstBackupRemoto::recuperacaoRemota()
{
    QFETCH(int, tamanho);
    QFETCH(QString, resultado);
    if (!m_certificado->ok())
        QSKIP("openssl is not available");
    TempPastaSistema pasta;
    ScriptedDialogs dialogs;
    FakeHttpServer servicos;
    apontaServicos(servicos);
    // The number is given with punctuation; the download path must carry only its digits.
    Estabelecimento.NumCpfCnpj = "12.345.678/0001-90";
    // The download answers with tamanho bytes of 'z', so only the size decides the outcome.
    const QByteArray corpo(tamanho, 'z');
    // One handler serves every request: paths with downloadBackupZip get the body, and any other
    // request gets the month's list.
    servicos.setHandler([&](const FakeHttpServer::Request &r) {
        if (r.path.contains("downloadBackupZip"))
            return FakeHttpServer::ok(corpo, "application/zip");
        return FakeHttpServer::fixture("servicos/getBackupLista.xml");
    });

    QString restaurado, pagina;
    QByteArray bytesRestaurados;
    TfRecuperarBkp::Acoes acoes;
    // The file is read during the call because destino no longer exists at the end; returning
    // false makes the window report failure.
    acoes.restaurar = [&](const QString &arquivo) {
        restaurado = arquivo;
        bytesRestaurados = conteudo(arquivo);
        return false;
    };
    acoes.mostraPagina = [&](const QString &arquivo) { pagina = arquivo; };
    QPointer<TfRecuperarBkp> janela = new TfRecuperarBkp;
    janela->autenticado = "S";
    janela->acoes = acoes;
    // Years run from the current one first down to 2007 last; QDate::currentDate is used since the
    // window's list is compared with the real year.
    QCOMPARE(janela->fldAno->itemText(0), QString::number(QDate::currentDate().year()));
    QCOMPARE(janela->fldAno->itemText(janela->fldAno->count() - 1), QString("2007"));
    janela->carregaLista();
    QCOMPARE(janela->lbBkps->count(), 3);
    QCOMPARE(janela->lbBkps->item(0)->text(), QString("003) 03/11/2026 18:02:11"));
    QCOMPARE(janela->lbBkps->item(2)->text(), QString("001) 01/11/2026 17:59:02"));
    QVERIFY(janela->btnRestaurar->isEnabled());
    QVERIFY(janela->btnSair->isEnabled() && janela->btnSelecionar->isEnabled());

    // With nothing selected, the action only asks for a selection.
    janela->actRestaurarExecute();
    QCOMPARE(dialogs.lastText(), QString("Selecione um item da lista"));
    janela->lbBkps->setCurrentRow(0);
    // The confirmation is answered yes in advance; its question names the entry's date and time.
    dialogs.answerConfirm(true);
    janela->actRestaurarExecute();
    QVERIFY(dialogs.texts().contains("Confirma recuperação da cópia de segurança do dia:03/11/2026 18:02:11"));
    QVERIFY(servicos.requests().last().tls);
    // The file name uses the number's digits and the entry's date as year, month, day, so
    // 03/11/2026 becomes bkp_20261103.zip.
    QVERIFY(servicos.requests().last().path.contains("filename=12345678000190/bkp_20261103.zip"));

    const QString destino = pasta.file("restaurar_bkp.zip");
    // An error keeps the body beside destino as .erro.html, a page goes to destino plus .html, and
    // a restore is given destino itself.
    if (resultado == "erro") {
        QCOMPARE(dialogs.lastText(), QString("Problema na recuperação do backup remoto. Tente mais tarde."));
        QVERIFY(QFile::exists(destino + ".erro.html"));
    } else if (resultado == "pagina") {
        QCOMPARE(pagina, destino + ".html");
        QCOMPARE(conteudo(pagina), corpo);
    } else {
        QCOMPARE(restaurado, destino);
        QCOMPARE(bytesRestaurados, corpo);
        QVERIFY(dialogs.lastText().startsWith("Recuperação da cópia de segurança FALHOU!!!"));
    }
    // Whatever the outcome, the downloaded file at destino is gone at the end.
    QVERIFY(!QFile::exists(destino));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window closed itself
    QVERIFY(!janela);
}

// Creates the application object the widget windows need and runs every slot.
QTEST_MAIN(TstBackupRemoto)
#include "tst_backup_remoto.moc"
