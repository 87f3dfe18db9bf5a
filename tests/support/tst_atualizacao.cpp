/*
 * Tests for the updater: version formatting and comparison, download address lists, trusted hosts
 * and release keys, signature checks, refusal of faulty packages, a full disk during unpacking, an
 * offer that only travels over https, the check window, the folder-swap shell script, and
 * confirmation of a new start. Packages are built with libzip and signed with a libsodium key pair
 * that each test trusts by writing it into the settings. A FakeHttpServer with a test certificate
 * serves the package, its signature and its digest over TLS. Most tests work inside an Instalacao,
 * a temporary folder holding an old program at version 5.58.
 */
#include "frame/Configuracao.h"
#include "support/Verificar_Versao.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "support/windows/uVerificar_Versao.h"
#include "platform/Errors.h"
#include "platform/net/NetError.h"
#include "platform/net/Transfer.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <sodium.h>
#include <sys/resource.h>
#include <csignal>
#include <zip.h>
#include <memory>

namespace {

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString &caminho, const QByteArray &dados, QFileDevice::Permissions modo = {})
{
    QFile f(caminho);
    // QVERIFY returns only from this helper. On failure the test is already marked failed, and the
    // caller continues.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
    f.close();
    // Permissions are set after close, and only when some were given.
    if (modo)
        f.setPermissions(modo);
}

// A zip of entries name -> (contents, unix mode).
QByteArray zipDe(const QList<std::tuple<QString, QByteArray, int>> &entradas)
{
    // The archive is built on disk in a fresh temporary folder and then read back as bytes.
    // ZIP_EXCL cannot collide with an existing file there.
    QTemporaryDir dir;
    const QByteArray caminho = QFile::encodeName(dir.filePath("p.zip"));
    int erro = 0;
    zip_t *za = zip_open(caminho.constData(), ZIP_CREATE | ZIP_EXCL, &erro);
    QList<QByteArray> guardados;
    for (const auto &[nome, dados, modo] : entradas) {
        // zip_source_buffer keeps a pointer without copying, and the data is only read at
        // zip_close. guardados keeps every entry's bytes alive until then.
        guardados.append(dados);
        zip_source_t *fonte = zip_source_buffer(za, guardados.last().constData(), zip_uint64_t(dados.size()), 0);
        const zip_int64_t i = zip_file_add(za, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8);
        // Unix readers take the mode from the high 16 bits of the external attributes. 0100000
        // marks a regular file, so 0755 is stored as 0100755 << 16.
        zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100000 | modo) << 16);
    }
    zip_close(za);
    return ler(dir.filePath("p.zip"));
}

QByteArray sha256(const QByteArray &dados) { return QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex(); }

QByteArray pacote(const QString &versao = "5.60", bool comPrograma = true)
{
    QList<std::tuple<QString, QByteArray, int>> e = {{"quivarel.versao", versao.toUtf8() + "\n", 0644},
                                                      {"dados/leia-me.txt", "Nova versão", 0600}};
    if (comPrograma)
        e.append({"quivarel", ler("/bin/true"), 0755});
    return zipDe(e);
}

// The tests' own release key pair: the program is told to trust its public half.
struct ParDeChaves
{
    unsigned char publica[crypto_sign_PUBLICKEYBYTES];
    unsigned char secreta[crypto_sign_SECRETKEYBYTES];
    // Every construction makes a new random Ed25519 pair, so two instances never verify each
    // other's signatures.
    ParDeChaves() { crypto_sign_keypair(publica, secreta); }
    QByteArray assina(const QByteArray &dados) const
    {
        // The signature is detached, exactly crypto_sign_BYTES long, and separate from the data.
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(dados.constData()), quint64(dados.size()), secreta);
        return sig;
    }
    QByteArray publicaHex() const { return QByteArray(reinterpret_cast<const char *>(publica), sizeof publica).toHex(); }
};

// Trusts `chaves` and the fake server's host for updates in the current settings file.
void confiaEm(const ParDeChaves &chaves, const QString &hosts = QStringLiteral("127.0.0.1"))
{
    // The key is stored in hex and the hosts as one string, in whichever settings file
    // Configuracao::abre opens.
    IniFile ini = Configuracao::abre();
    ini.writeString(Configuracao::SecServicos, VerificarVersao::KeyChavePublicaAtualizacao,
                    QString::fromLatin1(chaves.publicaHex()));
    ini.writeString(Configuracao::SecServicos, VerificarVersao::KeyHostsAtualizacao, hosts);
}

} // namespace

class TestAtualizacao : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCertificate> m_certs;
    ParDeChaves m_chaves;

    // A fake installation: <tmp>/pasta d'ouro/ with the old program and its version file.
    struct Instalacao
    {
        QTemporaryDir raiz;
        // The folder name has a space and an apostrophe, so every path and the generated script
        // have to handle characters that need quoting.
        QString pasta() const { return raiz.filePath("pasta d'ouro"); }
        QString executavel() const { return pasta() + "/quivarel"; }
        Instalacao()
        {
            QDir().mkpath(pasta());
            // When run, the old program writes velho-iniciado in the parent folder. That is how
            // the rollback case sees the old version start again.
            grava(executavel(), "#!/bin/sh\necho velho > \"$(dirname \"$0\")/../velho-iniciado\"\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            grava(pasta() + "/quivarel.versao", "5.58\n");
        }
        // This lists the parent folder, so any sibling such as ".nova" or a downloaded file
        // appears here.
        QStringList conteudo() const { return QDir(raiz.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(sodium_init() >= 0);
        // The member was already built before sodium_init had run, so it is replaced here with a
        // pair made after initialisation.
        m_chaves = ParDeChaves();
        m_certs = std::make_unique<TestCertificate>();
        QVERIFY(m_certs->ok());
        // The test CA is trusted, so the program's https transfers accept the fake server's
        // certificate.
        net::setCertificateAuthorities(m_certs->certificate());
    }

    void versoes_data()
    {
        QTest::addColumn<double>("servico");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("oferecida");
        QTest::newRow("same") << 5.58 << "5.58" << false;
        // double(5.6f) is 5.599999904..., yet it must still format as "5.60".
        QTest::newRow("two decimals") << double(5.6f) << "5.60" << true;
        QTest::newRow("three decimals") << double(5.581f) << "5.581" << true;
        // As text "10.00" sorts before "5.58", so only a numeric comparison offers it.
        QTest::newRow("ten: compared as numbers") << 10.0 << "10.00" << true;
        QTest::newRow("older") << 5.5 << "5.50" << false;
    }
    void versoes()
    {
        QFETCH(double, servico);
        QFETCH(QString, texto);
        QFETCH(bool, oferecida);
        QCOMPARE(VerificarVersao::formataVersao(servico), texto);
        QCOMPARE(VerificarVersao::ofereceVersao(texto), oferecida);
        // Text made only of whitespace falls back to this fixed default text.
        QCOMPARE(VerificarVersao::textoLog("  "), QString("\nImplementações internas para melhoria de performance."));
    }

    void enderecos_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("tentativas");
        QTest::newRow("www first tried without it, http taken over https")
            << "http://www.quivarel.com.br/v/q.zip"
            << QStringList{"https://quivarel.com.br/v/q.zip", "https://www.quivarel.com.br/v/q.zip"};
        QTest::newRow("https") << "https://quivarel.com.br/q.zip"
                               << QStringList{"https://quivarel.com.br/q.zip", "https://www.quivarel.com.br/q.zip"};
        QTest::newRow("IP number") << "https://127.0.0.1:8443/q.zip" << QStringList{"https://127.0.0.1:8443/q.zip"};
        QTest::newRow("other scheme") << "ftp://quivarel.com.br/q.zip" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void enderecos()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, tentativas);
        QCOMPARE(VerificarVersao::enderecosDownload(link), tentativas);
    }

    // The maker's hosts and release keys: the built-in key and the maker's site by default; the
    // settings may add a key and name the hosts.
    void hostsEChaves()
    {
        TempPastaSistema pasta;
        QCOMPARE(VerificarVersao::hostsAtualizacao(), QStringList({"quivarel.com.br", "www.quivarel.com.br"}));
        QVERIFY(VerificarVersao::enderecoDoFabricante("https://www.quivarel.com.br/download/q.zip"));
        QVERIFY(!VerificarVersao::enderecoDoFabricante("http://www.quivarel.com.br/download/q.zip"));
        QVERIFY(!VerificarVersao::enderecoDoFabricante("https://quivarel.com.br.exemplo.test/q.zip"));
        QVERIFY(!VerificarVersao::enderecoDoFabricante("https://127.0.0.1:8443/q.zip"));
        // With no settings, only the built-in key exists, and it has the size of a public key.
        QCOMPARE(VerificarVersao::chavesPublicas().size(), 1);
        QCOMPARE(VerificarVersao::chavesPublicas().first().size(), crypto_sign_PUBLICKEYBYTES);
        // Hosts are separated by ';' and may carry a port. Once they are named, the built-in hosts
        // stop counting and the port must match.
        confiaEm(m_chaves, "outro.exemplo.test; 127.0.0.1:8443");
        QVERIFY(VerificarVersao::enderecoDoFabricante("https://127.0.0.1:8443/q.zip"));
        QVERIFY(!VerificarVersao::enderecoDoFabricante("https://127.0.0.1:8444/q.zip"));
        QVERIFY(!VerificarVersao::enderecoDoFabricante("https://www.quivarel.com.br/q.zip"));
        QCOMPARE(VerificarVersao::chavesPublicas().size(), 2);

        QTemporaryDir dir;
        const QString arquivo = dir.filePath("q.zip");
        grava(arquivo, "conteúdo");
        const QByteArray sig = m_chaves.assina("conteúdo");
        QVERIFY(VerificarVersao::assinaturaValida(arquivo, sig, VerificarVersao::chavesPublicas()));
        // A base64 signature with a trailing newline is accepted as well as the raw bytes.
        QVERIFY(VerificarVersao::assinaturaValida(arquivo, sig.toBase64() + "\n", VerificarVersao::chavesPublicas()));
        // The first key is the built-in one, which did not sign this data.
        QVERIFY(!VerificarVersao::assinaturaValida(arquivo, sig, {VerificarVersao::chavesPublicas().first()}));
        QVERIFY(!VerificarVersao::assinaturaValida(arquivo, m_chaves.assina("outro"), VerificarVersao::chavesPublicas()));
        QVERIFY(!VerificarVersao::assinaturaValida(arquivo, QByteArray(), VerificarVersao::chavesPublicas()));
    }

    // Every fault of the chain leaves the installation as it was: no new folder, no downloaded file.
    void pacoteRecusado_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QByteArray>("assinatura"); // empty: the signature file is missing
        QTest::addColumn<QByteArray>("digesto");    // empty: the digest file is missing
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<QString>("motivo");
        // One good package and signature are computed once, and each row breaks a single link of
        // the chain.
        const QByteArray bom = pacote();
        const QByteArray sig = m_chaves.assina(bom);
        QTest::newRow("unsigned") << bom << QByteArray() << sha256(bom) << "127.0.0.1" << "assinatura";
        QTest::newRow("wrong signature") << bom << m_chaves.assina("outro") << sha256(bom) << "127.0.0.1" << "assinatura";
        const ParDeChaves outra;
        QTest::newRow("signed by another key") << bom << outra.assina(bom) << sha256(bom) << "127.0.0.1" << "assinatura";
        QTest::newRow("foreign host") << bom << sig << sha256(bom) << "www.quivarel.com.br" << "não é de um servidor";
        QTest::newRow("wrong digest") << bom << sig << sha256("outro") << "127.0.0.1" << "SHA-256";
        // An empty digest makes the server answer 404, and that code must appear in the message.
        QTest::newRow("missing digest") << bom << sig << QByteArray() << "127.0.0.1" << "404";
        const QByteArray semPrograma = pacote("5.60", false);
        QTest::newRow("no executable") << semPrograma << m_chaves.assina(semPrograma) << sha256(semPrograma)
                                       << "127.0.0.1" << "programa";
        const QByteArray outraVersao = pacote("5.59");
        QTest::newRow("other version") << outraVersao << m_chaves.assina(outraVersao) << sha256(outraVersao)
                                       << "127.0.0.1" << "versão 5.60";
        const QByteArray html = "<html>erro</html>";
        QTest::newRow("not an archive") << html << m_chaves.assina(html) << sha256(html) << "127.0.0.1"
                                        << "pacote válido";
        // The entry name climbs out of the target folder through "..".
        const QByteArray fuga = zipDe({{"../fora.txt", "x", 0644}});
        QTest::newRow("entry outside the folder") << fuga << m_chaves.assina(fuga) << sha256(fuga) << "127.0.0.1"
                                                  << "caminho inválido";
    }
    void pacoteRecusado()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QByteArray, assinatura);
        QFETCH(QByteArray, digesto);
        QFETCH(QString, hosts);
        QFETCH(QString, motivo);
        TempPastaSistema pasta;
        confiaEm(m_chaves, hosts);
        Instalacao inst;
        FakeHttpServer servidor;
        servidor.acceptTls(m_certs->certificate(), m_certs->key());
        servidor.setHandler([&](const FakeHttpServer::Request &r) {
            // Empty content becomes a 404, which stands for a missing signature or digest file.
            const auto arquivo = [](const QByteArray &conteudo) {
                FakeHttpServer::Reply resposta = FakeHttpServer::ok(conteudo, "application/octet-stream");
                if (conteudo.isEmpty())
                    resposta.status = 404;
                return resposta;
            };
            if (r.path.endsWith(".sha256"))
                return arquivo(digesto.isEmpty() ? QByteArray() : digesto + "  q.zip\n");
            if (r.path.endsWith(".sig"))
                return arquivo(assinatura);
            return arquivo(zip);
        });
        // A snapshot of the temporary root; after the refusal it must be unchanged, with no
        // ".nova" folder and no leftover download.
        const QStringList antes = inst.conteudo();
        try {
            VerificarVersao::baixaNovaVersao(servidor.secureBaseUrl() + "q.zip", "5.60", inst.pasta(), inst.executavel());
            QFAIL("the package must be refused");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(motivo), qPrintable(e.message()));
        }
        QCOMPARE(inst.conteudo(), antes);
        QCOMPARE(QDir(inst.pasta()).entryList(QDir::Files), QStringList({"quivarel", "quivarel.versao"}));
        if (hosts != QLatin1String("127.0.0.1"))
            QCOMPARE(servidor.requestCount(), 0); // nothing is even asked of a host that is not the maker's
        for (const auto &r : servidor.requests())
            QVERIFY(r.tls);
    }

    // A disk that fills up while the package is unpacked: the write failure is caught, the new
    // folder removed, and the reason names the disk.
    void discoCheioAoExtrair()
    {
        TempPastaSistema pasta;
        confiaEm(m_chaves);
        Instalacao inst;
        // The 4 MiB data entry is larger than the 1 MiB file size limit set below.
        const QByteArray grande = zipDe({{"quivarel.versao", "5.60\n", 0644},
                                         {"quivarel", ler("/bin/true"), 0755},
                                         {"dados/grande.bin", QByteArray(4 << 20, 'z'), 0644}});
        const QString arquivo = inst.raiz.filePath("q.zip");
        grava(arquivo, grande);
        // The process may write files of at most 1 MB from here on (a full disk, as far as the
        // unpacking can tell).
        rlimit antes{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
        // By default, going over RLIMIT_FSIZE kills the process with SIGXFSZ. Ignoring the signal
        // turns it into a write error that the unpacking code has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes;
        limite.rlim_cur = 1 << 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
        QString mensagem;
        try {
            VerificarVersao::preparaNovaVersao(arquivo, m_chaves.assina(grande), sha256(grande), inst.pasta(), "5.60");
        } catch (const Error &e) {
            mensagem = e.message();
        }
        // The limit is restored before any check, so a failing check cannot leave it in force for
        // later tests.
        setrlimit(RLIMIT_FSIZE, &antes);
        QVERIFY2(mensagem.contains("espaço livre"), qPrintable(mensagem));
        QVERIFY(!QFile::exists(inst.pasta() + ".nova"));
    }

    // The swap would carry the data folder away with the old program: refused before anything is
    // downloaded.
    void pastaDeDadosDentroDoPrograma()
    {
        TempPastaSistema pasta;
        Instalacao inst;
        const QString dados = inst.pasta() + "/dados/";
        QDir().mkpath(dados);
        // The data folder lies inside the program folder that the swap would move away.
        Sistema.PastaSistema = dados;
        FakeHttpServer servidor;
        try {
            VerificarVersao::baixaNovaVersao(servidor.secureBaseUrl() + "q.zip", "5.60", inst.pasta(), inst.executavel());
            QFAIL("the update must be refused");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains("pasta de dados"), qPrintable(e.message()));
        }
        // Zero requests shows the refusal came before any download.
        QCOMPARE(servidor.requestCount(), 0);
        QVERIFY(!QFile::exists(inst.pasta() + ".nova"));
    }

    // The offer itself never travels in clear text: with the settings of an older version naming
    // the site over http, the check still goes over https, and a server that speaks only plain
    // http offers nothing.
    void ofertaSoPorHttps()
    {
        FixtureDb fx;
        fx.estabelecimento();
        FakeHttpServer servidor; // no certificate: plain http only
        servidor.setDefaultReply(FakeHttpServer::fixture("servicos/getDadosIniciais.xml"));
        ReiniciaServicos(); // before the settings are read: their wait for an answer holds
        IniFile ini = Configuracao::abre();
        const QString host = QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort());
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostNacional, host);
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyHostInternacional, host);
        ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlSite, servidor.baseUrl());
        // The wait for the services is 1000 ms.
        ini.writeInteger(Configuracao::SecServicos, Configuracao::KeyTempoEsperaServicos, 1000);
        Configuracao::carregaServicos();
        Sistema.Online = true;
        // The http site from the settings has been turned into https.
        QVERIFY(Sistema.UrlSite.startsWith("https://"));
        // The client opens with a TLS handshake. It never sends a blank-line-terminated header the
        // plain server can parse, so no request is recorded and the call fails with NetError.
        QVERIFY_THROWS_EXCEPTION(NetError, ObtemDadosIniciais());
        QCOMPARE(servidor.requestCount(), 0);
        Sistema.Online = false;
        ReiniciaServicos();
    }

    // The check's window: a newer version is announced, downloaded over https, verified and
    // extracted beside the installation, and the update script is written; "Não Atualizar" downloads
    // nothing; a failed download is shown and the program goes on.
    void janelaDeVerificacao_data()
    {
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<bool>("falha");
        QTest::newRow("install") << true << false;
        QTest::newRow("declined") << false << false;
        QTest::newRow("download fails") << true << true;
    }
    void janelaDeVerificacao()
    {
        QFETCH(bool, aceita);
        QFETCH(bool, falha);
        FixtureDb fx;
        fx.estabelecimento();
        ScriptedDialogs dialogs;
        Instalacao inst;
        FakeHttpServer servidor;
        servidor.acceptTls(m_certs->certificate(), m_certs->key());
        servidor.apontaServicos(3000);
        confiaEm(m_chaves);
        Configuracao::carregaServicos();
        ReiniciaServicos();
        Sistema.Online = true;
        const QByteArray zip = pacote();
        const QString link = servidor.secureBaseUrl() + "download/q.zip";
        servidor.setHandler([&](const FakeHttpServer::Request &r) {
            if (r.path.startsWith("/download/")) {
                if (falha)
                    return FakeHttpServer::Reply{500, "text/plain", "erro", {}, 0, false};
                if (r.path.endsWith(".sig"))
                    return FakeHttpServer::ok(m_chaves.assina(zip).toBase64(), "text/plain");
                return FakeHttpServer::ok(r.path.endsWith(".sha256") ? sha256(zip) : zip, "application/octet-stream");
            }
            if (r.soapOperation() == "getDadosIniciais") {
                QByteArray xml = ler(QStringLiteral(QUIVAREL_TEST_DATA) + "/servicos/getDadosIniciais.xml");
                // The offered version goes from 5.59 to 5.6 and the download link points at the
                // fake server. The last replacement swaps the fixture's log phrase for the one the
                // window is later compared with.
                xml.replace(">5.59<", ">5.6<");
                xml.replace("http://www.quivarel.com.br/download/quivarel-5.59.exe", link.toLatin1());
                xml.replace("Corre\xe7\xf5" "es na transmiss\xe3o", "Corrige (cr\xedtico) envio");
                return FakeHttpServer::ok(xml);
            }
            return FakeHttpServer::ok(ler(QStringLiteral(QUIVAREL_TEST_DATA) + "/servicos/setPessoaVersao.xml"));
        });

        ModalDriver janelas;
        QString informacao, texto;
        // The version window needs no action; only the log window is answered.
        janelas.on<TfVerificar_Versao>("fVerificar_Versao", [](TfVerificar_Versao *) {});
        janelas.on<TfLogVersao>("fLogVersao", [&](TfLogVersao *log) {
            informacao = log->lblInformacao->text();
            texto = log->fldTexto->toPlainText();
            (aceita ? log->btnSim : log->btnNao)->click();
        });
        TfVerificar_Versao verificacao;
        verificacao.pasta = inst.pasta();
        verificacao.executavel = inst.executavel();
        // The script is written but not started, so the test can inspect the files it expects.
        verificacao.iniciaScript = false;
        verificacao.Verificar();

        QCOMPARE(Sistema.SeqEnquete, 12);
        QCOMPARE(informacao, QString("Informações Sobre a Versão 5.60"));
        QCOMPARE(texto, QString("\nCorrige (crítico) envio"));
        // Something is installed only when the user accepts and the download succeeds.
        const bool instalou = aceita && !falha;
        QCOMPARE(verificacao.instalando(), instalou);
        QCOMPARE(QFile::exists(inst.pasta() + ".nova/quivarel"), instalou);
        QCOMPARE(QFile::exists(inst.executavel() + ".sh"), instalou);
        // No temporary ".new" download is left behind in any row.
        QVERIFY(!QFile::exists(inst.executavel() + ".new"));
        if (instalou) {
            QVERIFY(QFileInfo(inst.pasta() + ".nova/quivarel").isExecutable());
            QCOMPARE(ler(inst.pasta() + ".nova/dados/leia-me.txt"), QByteArray("Nova versão"));
            QVERIFY(dialogs.shown().isEmpty());
        }
        if (falha)
            QVERIFY2(dialogs.lastText().startsWith("Problema em baixar o arquivo " + inst.executavel() + ".new\n\rMotivo:"),
                     qPrintable(dialogs.lastText()));
        if (!aceita)
            QCOMPARE(servidor.requestCount(), 1);
        Sistema.Online = false;
        ReiniciaServicos();
    }

    // The script end to end: it waits for the old program, swaps the folders and keeps the new
    // version when it confirms; otherwise it puts the old one back and starts it.
    void script_data()
    {
        QTest::addColumn<bool>("confirma");
        QTest::newRow("confirmed") << true;
        QTest::newRow("not confirmed: rolled back") << false;
    }
    void script()
    {
        QFETCH(bool, confirma);
        Instalacao inst;
        QDir().mkpath(inst.pasta() + ".nova");
        // The confirming version writes "ok" to the file named by QUIVAREL_CONFIRMA_ATUALIZACAO.
        // The other one exits without writing anything.
        const QByteArray novo = confirma ? "#!/bin/sh\necho ok > \"$QUIVAREL_CONFIRMA_ATUALIZACAO\"\n" : "#!/bin/sh\nexit 0\n";
        grava(inst.pasta() + ".nova/quivarel", novo, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        grava(inst.pasta() + ".nova/quivarel.versao", "5.60\n");
        // The "running program": a process that runs until the test ends it (and reaps it, so the
        // script does not take its zombie for a live program).
        QProcess antigo;
        // cat runs until its input is closed, and its process ID stands for the old program the
        // script waits on.
        antigo.start("/bin/cat");
        QVERIFY(antigo.waitForStarted(-1));
        // The confirmed version confirms at its start, so the wait for it is long enough for any
        // machine; where no confirmation comes the wait is already over.
        const int espera = confirma ? 3600 : 0;
        const QString marca = inst.raiz.filePath("marca ok");
        const QString caminhoScript = inst.executavel() + ".sh";
        const QString texto =
            VerificarVersao::textoScript(inst.pasta(), inst.executavel(), antigo.processId(), marca, espera);
        grava(caminhoScript, texto.toUtf8());
        QProcess script;
        script.setStandardOutputFile(QProcess::nullDevice());
        script.setStandardErrorFile(QProcess::nullDevice());
        script.start("/bin/sh", {caminhoScript});
        QVERIFY(script.waitForStarted(-1));
        // Closing cat's input ends it, and that ending is what lets the script go ahead.
        antigo.closeWriteChannel(); // the running program ends
        QVERIFY(antigo.waitForFinished(-1));
        QVERIFY(script.waitForFinished(-1));
        QCOMPARE(script.exitCode(), 0);
        // The script removes the marker, itself and the ".nova" folder in both outcomes.
        QVERIFY(!QFile::exists(marca));
        QVERIFY(!QFile::exists(caminhoScript));
        QVERIFY(!QFile::exists(inst.pasta() + ".nova"));
        if (confirma) {
            QCOMPARE(ler(inst.pasta() + "/quivarel.versao"), QByteArray("5.60\n"));
            // After a confirmed swap the old version stays beside the new one as ".anterior",
            // without the script file.
            QCOMPARE(ler(inst.pasta() + ".anterior/quivarel.versao"), QByteArray("5.58\n"));
            QVERIFY(!QFile::exists(inst.pasta() + ".anterior/quivarel.sh"));
        } else {
            QCOMPARE(ler(inst.pasta() + "/quivarel.versao"), QByteArray("5.58\n"));
            // On rollback the old folder is back in place and its program runs again, writing
            // velho-iniciado.
            waitForFile(inst.raiz.filePath("velho-iniciado")); // the old version started again
        }
    }

    void confirmacao()
    {
        QTemporaryDir dir;
        const QString marca = dir.filePath("marca");
        // The variable names the marker file; ConfirmaAtualizacao must create that file and then
        // clear the variable.
        qputenv(VerificarVersao::VariavelConfirmacao, marca.toUtf8());
        VerificarVersao::ConfirmaAtualizacao();
        QVERIFY(QFile::exists(marca));
        QVERIFY(qEnvironmentVariableIsEmpty(VerificarVersao::VariavelConfirmacao));
    }
};

// QTEST_MAIN creates the application object the sockets, timers and windows need, then runs every
// private slot in order.
QTEST_MAIN(TestAtualizacao)
#include "tst_atualizacao.moc"
