/*
 * Exercises the support tools in Ferramentas against temporary system folders, a fixture database
 * and scripted dialog boxes. The shortcut tests read back the desktop entry file written for a
 * given sigla: its name, Name, Exec and Path lines and its owner-execute bit, and that a second
 * call replaces the first. The inventory test passes a rebuild callback that runs after the rows
 * and dates are cleared and, when it throws, expects all of it undone. The question tests queue
 * answers for the choice boxes, and the transmission test moves the clock and the online flag to
 * show how the recorded last-check instant gates repeat runs.
 */
#include "support/Ferramentas.h"
#include "frame/global.h"
#include "frame/Configuracao.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"

#include <QFile>
#include <QtTest>

class TestFerramentas : public QObject
{
    Q_OBJECT

private slots:
    // In each row the sigla given is paired with the name expected back: surrounding spaces are
    // trimmed, an empty sigla leaves the bare name, and slashes and a line break become spaces.
    void atalhoDesktop_data()
    {
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<QString>("nome");
        QTest::newRow("com sigla") << "  DROGA SUL " << "QUIVAREL DROGA SUL";
        QTest::newRow("sem sigla") << "" << "QUIVAREL";
        QTest::newRow("sigla com caminho") << "../../etc/x\nY" << "QUIVAREL .. .. etc x Y";
    }

    void atalhoDesktop()
    {
        QFETCH(QString, sigla);
        QFETCH(QString, nome);
        TempPastaSistema pasta;
        const QString desktop = pasta.file("Desktop");
        const QString criado = Ferramentas::CriaAtalhoDesktop(desktop, "/opt/app dir/quivarel", "quivarel", sigla);
        QCOMPARE(criado, nome);
        QFile f(desktop + "/" + nome + ".desktop");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY(texto.startsWith("[Desktop Entry]\nType=Application\n"));
        // The Name line keeps the trimmed sigla itself, with its line break written as a backslash
        // followed by n, unlike the cleaned file name.
        QVERIFY(texto.contains("Name=QUIVAREL / " + sigla.trimmed().replace("\n", "\\n") + "\n"));
        // The quoted program path, which holds a space, must end the Exec line, either alone or
        // after another quoted argument.
        QVERIFY(texto.contains("\" \"/opt/app dir/quivarel\"\n") || texto.contains("Exec=\"/opt/app dir/quivarel\"\n"));
        QVERIFY(texto.contains("Path=" + pasta.path() + "\n"));
        QVERIFY(f.permissions() & QFileDevice::ExeOwner);
        // The only file written is the shortcut in the desktop folder.
        QCOMPARE(QDir(desktop).entryList(QDir::Files).size(), 1);
    }

    void atalhoSubstituiOAnterior()
    {
        TempPastaSistema pasta;
        const QString desktop = pasta.file("Desktop");
        // Both calls use sigla X and so the same file name; the second must overwrite the first,
        // and the dollar sign in its path is expected with two backslashes before it in the file.
        Ferramentas::CriaAtalhoDesktop(desktop, "/a/quivarel", "quivarel", "X");
        Ferramentas::CriaAtalhoDesktop(desktop, "/b/quivarel$(rm)", "quivarel", "X");
        QFile f(desktop + "/QUIVAREL X.desktop");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY(texto.contains("\"/b/quivarel\\\\$(rm)\""));
        QVERIFY(!texto.contains("/a/quivarel"));
    }

    void apagarInventarioEhUmaUnidade_data()
    {
        QTest::addColumn<bool>("falhaRecalculo");
        QTest::newRow("conclui") << false;
        QTest::newRow("recálculo falha: nada muda") << true;
    }

    void apagarInventarioEhUmaUnidade()
    {
        QFETCH(bool, falhaRecalculo);
        FixtureDb fx;
        DadosEstabelecimento dados;
        dados.datInventario = QDate(2026, 3, 31);
        fx.estabelecimento(dados);
        const int produto = fx.produto("Clonazepam 2mg");
        fx.inventario(produto, "L1", 10);
        bool recalculou = false;
        // The callback asserts from inside ApagarInventario, so it checks the state the call has
        // reached at the moment it runs the rebuild.
        auto recalcula = [&] {
            recalculou = true;
            // The rebuild sees the inventory gone and the date cleared.
            QCOMPARE(fx.db().scalar("select count(*) from INVENTARIO").toInt(), 0);
            QVERIFY(!Estabelecimento.DatInventario.isValid());
            if (falhaRecalculo)
                throw Error("falhou");
        };
        // The exception has to leave ApagarInventario after its changes are undone; the checks
        // below then find every earlier value in place.
        if (falhaRecalculo)
            QVERIFY_THROWS_EXCEPTION(Error, Ferramentas::ApagarInventario(fx.db(), recalcula));
        else
            Ferramentas::ApagarInventario(fx.db(), recalcula);
        QVERIFY(recalculou);
        const QVariant data = fx.db().scalar("select DAT_INVENTARIO from PESSOA where COD_CATEGORIA_PESSOA = 'EST'");
        const QVariant antiga =
            fx.db().scalar("select DAT_INVENTARIO_ANTIGA from PESSOA where COD_CATEGORIA_PESSOA = 'EST'");
        const int linhas = fx.db().scalar("select count(*) from INVENTARIO").toInt();
        // On success the old date moves to DAT_INVENTARIO_ANTIGA both in the row and in memory,
        // and the current date becomes null in the row and invalid in memory.
        if (falhaRecalculo) {
            QCOMPARE(linhas, 1);
            QVERIFY(data.toString().startsWith("2026-03-31"));
            QCOMPARE(Estabelecimento.DatInventario.date(), QDate(2026, 3, 31));
        } else {
            QCOMPARE(linhas, 0);
            QVERIFY(data.isNull());
            QVERIFY(antiga.toString().startsWith("2026-03-31"));
            QCOMPARE(Estabelecimento.DatInventarioAntiga.date(), QDate(2026, 3, 31));
            QVERIFY(!Estabelecimento.DatInventario.isValid());
        }
    }

    // Each row lists the answers given in order to the choice boxes, then the destination and the
    // box count expected; for example 1, 2, 2, 1 ends in Manual after four boxes.
    void perguntasDaImportacaoDoInventario_data()
    {
        QTest::addColumn<QList<int>>("respostas");
        QTest::addColumn<int>("destino");
        QTest::addColumn<int>("caixas");
        using D = Ferramentas::DestinoImportacaoInventario;
        QTest::newRow("migrando, tudo aceito") << QList<int>{1, 1} << int(D::Importar) << 2;
        QTest::newRow("migrando, pendente de transmissão, 1a opção") << QList<int>{1, 2, 1} << int(D::Importar) << 3;
        QTest::newRow("migrando, pendente de transmissão, 2a opção") << QList<int>{1, 2, 2, 1} << int(D::Manual) << 4;
        QTest::newRow("migrando, pendente de aceitação") << QList<int>{1, 3, 1} << int(D::Manual) << 3;
        QTest::newRow("migrando, fechou") << QList<int>{1, 0} << int(D::Nada) << 2;
        QTest::newRow("já cliente, prossegue") << QList<int>{2, 1} << int(D::Importar) << 2;
        QTest::newRow("já cliente, aguarda") << QList<int>{2, 2} << int(D::Manual) << 2;
        QTest::newRow("fechou a primeira") << QList<int>{0} << int(D::Nada) << 1;
    }

    void perguntasDaImportacaoDoInventario()
    {
        QFETCH(QList<int>, respostas);
        QFETCH(int, destino);
        QFETCH(int, caixas);
        ScriptedDialogs dialogs;
        for (int r : respostas)
            dialogs.answerChoose(r);
        QCOMPARE(int(Ferramentas::PerguntasImportarInventario()), destino);
        QCOMPARE(dialogs.shown().size(), caixas);
        QCOMPARE(dialogs.shown().first().text,
                 QString("O seu estabelecimento está trocando de software e migrando para o QUIVAREL ?"));
    }

    void verificacaoAutomaticaDaTransmissao()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        int validacoes = 0;
        auto validar = [&] { ++validacoes; };
        // No inventory date and not a distributor: nothing at all.
        QVERIFY(!Ferramentas::VerificarTransmissaoAutomatica(validar));
        QVERIFY(!Configuracao::abre().valueExists("TRANSMISSAO", "ULTIMA_VERIFICACAO"));

        Estabelecimento.DatInventario = QDateTime(QDate(2026, 1, 31), QTime());
        Clock::set(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        Sistema.Online = false;
        QVERIFY(!Ferramentas::VerificarTransmissaoAutomatica(validar));
        QCOMPARE(dialogs.texts(), QStringList{"Sem conexão com internet."});
        QCOMPARE(Configuracao::abre().readDateTime("TRANSMISSAO", "ULTIMA_VERIFICACAO"), Clock::now());

        // The same instant again: skipped; a later one goes on.
        Sistema.Online = true;
        // Online now but at the instant already recorded, the check is skipped without calling
        // validar; five minutes later it runs and calls it once.
        QVERIFY(!Ferramentas::VerificarTransmissaoAutomatica(validar));
        Clock::set(QDateTime(QDate(2026, 6, 1), QTime(10, 5)));
        QVERIFY(Ferramentas::VerificarTransmissaoAutomatica(validar));
        QCOMPARE(validacoes, 1);
    }
};

QTEST_GUILESS_MAIN(TestFerramentas)
#include "tst_ferramentas.moc"
