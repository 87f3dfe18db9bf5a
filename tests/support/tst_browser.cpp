#include "app/windows/uMenu.h"
#include "frame/global.h"
#include "support/windows/Navegador.h"
#include "support/windows/WBFuncs.h"
#include "support/windows/uBrowser.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The side bar's "Manual do Sistema" as the program runs it, in a process of its own (a web
// engine that refuses to run ends the whole process): prints "pagina:<path>" when the web panel
// showed the page and "mensagem:<text>" for every box shown.
int abreManualNoFilho(const QString &site)
{
    TempPastaSistema pasta;
    ScriptedDialogs dialogs;
    TfBrowser::InstalaNavegador();
    Sistema.Online = true;
    Sistema.UrlSite = site;
    TfMenu menu;
    Usuario.NomPessoa = QStringLiteral("Farmacêutica");
    Usuario.CodCategoriaPessoa = QStringLiteral("RET");
    menu.show();
    menu.executaComando(QStringLiteral("gpManualSistema"));
    if (auto *web = menu.findChild<QWebEngineView *>(QStringLiteral("wbMenuWeb"))) {
        // Until the page has loaded or failed to (the load needs this loop, so it is still under way).
        SignalWaiter carregou(web, &QWebEngineView::loadFinished);
        carregou.waitUntil(1);
        if (WBDocumentoPronto(web))
            std::printf("pagina:%s\n", qPrintable(web->url().path()));
    }
    for (const QString &texto : dialogs.texts())
        std::printf("mensagem:%s\n", qPrintable(QString(texto).replace(u'\n', u' ')));
    std::fflush(stdout);
    return 0;
}

} // namespace

// The browser window on Qt WebEngine, with pages from a fake server on 127.0.0.1.
class TestBrowser : public QObject
{
    Q_OBJECT

    FakeHttpServer m_servidor;

private slots:
    void initTestCase()
    {
        // The survey: a form whose submit loads the second document.
        m_servidor.setHandler([](const FakeHttpServer::Request &r) {
            if (r.path.startsWith("/resposta"))
                return FakeHttpServer::ok("<html><body><p>Obrigado!</p></body></html>", "text/html; charset=UTF-8");
            return FakeHttpServer::ok("<html><body><form action=\"/resposta\" method=\"post\">"
                                      "<input name=\"nota\" value=\"10\"><input type=\"submit\"></form></body></html>",
                                      "text/html; charset=UTF-8");
        });
    }

    void progresso_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("m");
        QTest::addColumn<bool>("visivel");
        QTest::addColumn<int>("posicao");
        QTest::newRow("half") << 50 << 100 << true << 50;
        QTest::newRow("integer division") << 1 << 3 << true << 33;
        QTest::newRow("maximum below 2") << 1 << 1 << false << 1;
        QTest::newRow("nothing yet") << 0 << 100 << false << 1;
    }
    void progresso()
    {
        QFETCH(int, p);
        QFETCH(int, m);
        QFETCH(bool, visivel);
        QFETCH(int, posicao);
        TfBrowser janela;
        janela.Progresso(p, m);
        QCOMPARE(!janela.ProgressBar1->isHidden(), visivel);
        QCOMPARE(janela.ProgressBar1->value(), posicao);
    }

    // A survey page cannot be closed before it is submitted; support mode may always close it.
    void enqueteSoFechaRespondida()
    {
        ScriptedDialogs dialogs;
        Sistema.ModoAdministrador = false;
        TfBrowser janela;
        janela.ConfiguraEnquete();
        janela.WebBrowser1->load(QUrl(m_servidor.baseUrl() + "enquete?seq_enquete=3"));
        janela.show();
        waitUntil(janela.WebBrowser1, &QWebEngineView::loadFinished, [&] { return janela.PaginasCarregadas >= 1; });
        QCOMPARE(janela.PaginasCarregadas, 1);
        QVERIFY(WBDocumentoPronto(janela.WebBrowser1));
        QVERIFY(!janela.Panel1->isHidden());
        QVERIFY(janela.ProgressBar1->isHidden());
        janela.close();
        QVERIFY(janela.isVisible());
        janela.reject();
        QVERIFY(janela.isVisible());

        janela.WebBrowser1->page()->runJavaScript("document.forms[0].submit();");
        waitUntil(janela.WebBrowser1, &QWebEngineView::loadFinished, [&] { return janela.PaginasCarregadas >= 2; });
        QCOMPARE(janela.PaginasCarregadas, 2);
        const auto pedidos = m_servidor.requests();
        const auto resposta = std::find_if(pedidos.begin(), pedidos.end(),
                                           [](const FakeHttpServer::Request &r) { return r.path == "/resposta"; });
        QVERIFY(resposta != pedidos.end());
        QCOMPARE(resposta->method, QByteArray("POST"));
        QCOMPARE(resposta->body, QByteArray("nota=10"));
        janela.close();
        QVERIFY(!janela.isVisible());

        Sistema.ModoAdministrador = true;
        TfBrowser suporte;
        suporte.ConfiguraEnquete();
        suporte.show();
        suporte.close();
        QVERIFY(!suporte.isVisible());
        Sistema.ModoAdministrador = false;
        QVERIFY(!WBDocumentoPronto(nullptr));

        // A survey that cannot be loaded does not hold the user.
        TfBrowser semServidor;
        semServidor.ConfiguraEnquete();
        semServidor.WebBrowser1->load(QUrl("http://127.0.0.1:1/enquete"));
        semServidor.show();
        waitUntil(semServidor.WebBrowser1, &QWebEngineView::loadFinished,
                  [&] { return semServidor.PaginasCarregadas >= 1; });
        QCOMPARE(semServidor.PaginasCarregadas, 1);
        semServidor.close();
        QVERIFY(!semServidor.isVisible());
    }

    // Printing asks through the print dialog; a cancelled dialog is reported.
    void imprimirCancelado()
    {
        ScriptedDialogs dialogs;
        TfBrowser janela;
        WBImprimir(janela.WebBrowser1); // no document yet: nothing happens
        SignalWaiter carregou(janela.WebBrowser1, &QWebEngineView::loadFinished);
        janela.WebBrowser1->load(QUrl(m_servidor.baseUrl() + "pagina"));
        carregou.waitUntil(1);
        QVERIFY(WBDocumentoPronto(janela.WebBrowser1));
        ModalDriver janelas;
        janelas.on("dlgImprimir", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        janela.mnuImprimir->trigger();
        QCOMPARE(janelas.seen(), QStringList({"dlgImprimir"}));
        QCOMPARE(dialogs.texts(), QStringList({"Cancelado pelo Usuário"}));
    }

    // Without the tests' sandbox setting, as the user this test runs as: the manual opens in the
    // web panel, or (as root, where the web engine would end the program) a message says why
    // pages are not opened. The program goes on either way.
    void manualSemDesligarASandbox()
    {
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        filho.setProcessEnvironment(ambiente);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--abre-manual"), m_servidor.baseUrl()});
        QVERIFY(filho.waitForStarted(-1));
        // The child loads its page from this process's server: the loop runs while it works.
        waitUntil(&filho, &QProcess::finished, [&] { return filho.state() == QProcess::NotRunning; });
        const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
        const QString erros = QString::fromUtf8(filho.readAllStandardError());
        QVERIFY2(filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0, qPrintable(erros));
        QVERIFY2(!erros.contains("--no-sandbox"), qPrintable(erros));
        if (geteuid() == 0) {
            QCOMPARE(saida, "mensagem:" + QString(MsgPaginasWebComoRoot).replace(u'\n', u' ') + "\n");
        } else {
            QCOMPARE(saida, QString("pagina:/site/\n"));
        }
    }

    // The seam the main window uses: the web panel's view loads the page itself.
    void painelWeb()
    {
        TfBrowser::InstalaNavegador();
        QWidget pai;
        QWidget *visao = Navegador::instancia().criaVisao(&pai);
        auto *web = qobject_cast<QWebEngineView *>(visao);
        QVERIFY(web);
        SignalWaiter carregou(web, &QWebEngineView::loadFinished);
        Navegador::instancia().navega(visao, m_servidor.baseUrl() + "manual");
        carregou.waitUntil(1);
        QVERIFY(WBDocumentoPronto(web));
        QCOMPARE(web->url().path(), QString("/manual"));
        Navegador::instancia() = {};
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--abre-manual")
        return abreManualNoFilho(QString::fromLocal8Bit(argv[2]));
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_browser.moc"
