#include "app/Inicializacao.h"
#include "frame/global.h"
#include "frame/uDmQuivarel.h"
#include "frame/uThreadPing.h"
#include "app/windows/Programa.h"
#include "app/windows/uMenu.h"
#include "platform/Paths.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

// Starts the program as its entry point does, on a fresh data folder, and answers the modal windows
// the start-up opens: the test records which ones appeared, in order.
class TestPrograma : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The connectivity thread never leaves this machine in tests.
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
    }

    void primeiraExecucaoChegaAoCadastroDoEstabelecimento()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        QDir(pasta.path()).removeRecursively(); // nothing installed yet
        dialogs.answerChoose(1);                // the empty database: "Prosseguir"

        ModalDriver janelas;
        janelas.on("fTermo_Uso", ModalDriver::click("btnConcordo"));
        janelas.on("fCad_Estabelecimento", ModalDriver::reject()); // a forced register left without saving

        Programa programa = IniciaPrograma();
        TfMenu *menu = programa.menu.get();
        QVERIFY(QFile::exists(Paths::join(Paths::pastaSistema(), "quivarel.dat")));
        SignalWaiter fim(menu, &TfMenu::inicializacaoConcluida);
        fim.waitUntil(1);
        janelas.stop();

        QCOMPARE(janelas.seen().value(0), QString("fTermo_Uso"));
        QVERIFY(QFile::exists(Paths::join(Paths::pastaSistema(), Inicializacao::ArquivoTermoUso)));
        QCOMPARE(dialogs.shown().value(0).caption, Inicializacao::TituloBancoVazio);
        QCOMPARE(menu->desfecho(), Inicializacao::Desfecho::SemEstabelecimento);
        QCOMPARE(janelas.seen().value(1), QString("fCad_Estabelecimento"));
        QVERIFY(!menu->isVisible());
    }
};

QTEST_MAIN(TestPrograma)
#include "tst_programa.moc"
