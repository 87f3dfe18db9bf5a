#include "app/windows/uMenu.h"
#include "frame/Configuracao.h"
#include "platform/Errors.h"
#include "platform/settings/IniFile.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

// The main window's write test of the settings file while another program uses the file: one
// that holds its lock, and one that writes it back to back. The other program is this same
// executable, started with the arguments below.

using namespace Inicializacao;

namespace {

// Holds the lock of the settings file <arg> until its standard input closes.
const char *const ArgSeguraTrava = "--segura-trava";
// Writes the settings file <arg> back to back until the file <arg2> exists.
const char *const ArgEscreveSemParar = "--escreve-sem-parar";

int seguraTrava(const QString &ini)
{
    QLockFile trava(ini + QStringLiteral(".lock"));
    if (!trava.tryLock(0))
        return 1;
    std::puts("travado");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

int escreveSemParar(const QString &ini, const QString &parada)
{
    try {
        IniFile arquivo(ini);
        for (int i = 0; !QFile::exists(parada); ++i) {
            arquivo.writeInteger(QStringLiteral("ESCRITOR"), QStringLiteral("ESCRITA"), i);
            if (i == 0) {
                std::puts("escrevendo");
                std::fflush(stdout);
            }
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// The other program, started and waited for until it says it is at work.
struct OutroPrograma : QProcess
{
    OutroPrograma(const QStringList &argumentos)
    {
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        start(QCoreApplication::applicationFilePath(), argumentos);
    }
    bool pronto()
    {
        const WaitingFor esperando(QStringLiteral("the other program's start and its first line"));
        return waitForStarted(-1) && waitForReadyRead(-1) && !readLine().trimmed().isEmpty();
    }
    bool terminouBem()
    {
        const WaitingFor esperando(QStringLiteral("the other program's end"));
        return waitForFinished(-1) && exitStatus() == QProcess::NormalExit && exitCode() == 0;
    }
    ~OutroPrograma() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(-1);
        }
    }
};

// Answers the boxes from the script and, when the user is asked, first lets `aoPerguntar` act (the
// other program ends while the box is open).
class DialogosComAcao : public ScriptedDialogs
{
public:
    std::function<void()> aoPerguntar;
    int choose(const QString &caption, const QString &html, const QStringList &buttons,
               const ChoiceShape &shape) override
    {
        if (aoPerguntar)
            aoPerguntar();
        return ScriptedDialogs::choose(caption, html, buttons, shape);
    }
};

} // namespace

class TestConfiguracaoEmUso : public QObject
{
    Q_OBJECT

private slots:
    // The lock held by another program is named as such (never "somente leitura") as the main
    // window shows; the user may try again, and a try after the other program let go goes on to the
    // start-up timer. "Sair" ends the program.
    void travaDeOutroProgramaEhNomeada_data()
    {
        QTest::addColumn<bool>("tentaDeNovo");
        QTest::newRow("tenta de novo") << true;
        QTest::newRow("sai") << false;
    }

    void travaDeOutroProgramaEhNomeada()
    {
        QFETCH(bool, tentaDeNovo);
        TempPastaSistema pasta;
        DialogosComAcao dialogs;
        TfMenu menu;
        const QString ini = Configuracao::arquivo();
        OutroPrograma outro({ArgSeguraTrava, ini});
        QVERIFY(outro.pronto());
        if (tentaDeNovo) {
            dialogs.aoPerguntar = [&] {
                outro.closeWriteChannel();
                QVERIFY(outro.terminouBem());
            };
            dialogs.answerChoose(1);
        } else {
            dialogs.answerChoose(2);
        }
        SignalWaiter fim(&menu, &TfMenu::inicializacaoConcluida);

        menu.show();
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().first().kind, QString("choose"));
        QCOMPARE(dialogs.lastText(),
                 "O arquivo de configuração " + ini + " está em uso por outro programa. Tente novamente.");
        if (tentaDeNovo) {
            QVERIFY(menu.timerLogin->isActive());
            menu.timerLogin->stop();
            QCOMPARE(IniFile(ini).readString("SISTEMA", "READONLY"), QString("0"));
        } else {
            fim.waitUntil(1, QStringLiteral("the end of the start-up after \"Sair\""));
            QCOMPARE(menu.desfecho(), Desfecho::ConfiguracaoEmUso);
            QVERIFY(!IniFile(ini).valueExists("SISTEMA", "READONLY"));
        }
    }

    // A start racing another copy that writes the file back to back gets its turn, every time.
    void inicioDisputaComEscritorIncessante()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        const QString parada = pasta.file("parada");
        std::unique_ptr<OutroPrograma> escritor;
        for (int inicio = 1; inicio <= 4; ++inicio) {
            TfMenu menu;
            const QString ini = Configuracao::arquivo();
            if (!escritor) {
                // Each of its writes reads and saves the whole file: a large file keeps the other
                // copy's lock taken nearly all the time, with only a moment free between writes.
                QFile arquivo(ini);
                QVERIFY(arquivo.open(QIODevice::Append));
                arquivo.write("[HISTORICO]\n");
                for (int i = 0; i < 5000; ++i)
                    arquivo.write(QByteArray("LINHA") + QByteArray::number(i) + '=' + QByteArray(90, 'x') + '\n');
                arquivo.close();
                escritor = std::make_unique<OutroPrograma>(QStringList{ArgEscreveSemParar, ini, parada});
                QVERIFY(escritor->pronto());
            }
            menu.show();
            QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join('\n')));
            QVERIFY(menu.timerLogin->isActive());
            menu.timerLogin->stop();
            QCOMPARE(IniFile(ini).readString("SISTEMA", "READONLY"), QString("0"));
        }
        QFile(parada).open(QIODevice::WriteOnly);
        QVERIFY(escritor->terminouBem());
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], ArgSeguraTrava) == 0)
        return seguraTrava(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], ArgEscreveSemParar) == 0)
        return escreveSemParar(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QApplication app(argc, argv);
    TestConfiguracaoEmUso teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_configuracao_em_uso.moc"
