/*
 * Tests the desktop-shortcut writer in Ferramentas inside a temporary system folder. Each case
 * calls CriaAtalhoDesktop with a desktop folder, an executable path that contains a space, and a
 * suffix. It then reads back the .desktop file and checks the returned name, the header, the Name,
 * Exec and Path keys, and the owner-execute bit. A second test writes twice with the same suffix
 * and checks that the later call replaces the earlier file and escapes shell characters in the
 * path.
 */
#include "app/Ferramentas.h"
#include "app/global.h"
#include "support/TempPastaSistema.h"

#include <QFile>
#include <QtTest>

class TestFerramentas : public QObject
{
    Q_OBJECT

private slots:
    // The first row shows the surrounding spaces of the suffix trimmed. The third row shows each
    // slash and the newline in the expected file name turned into a space.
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
        // The Name key keeps the trimmed suffix, but a newline is written as the two characters
        // backslash and n, so the entry stays on one line.
        QVERIFY(texto.contains("Name=QUIVAREL / " + sigla.trimmed().replace("\n", "\\n") + "\n"));
        // Either Exec form passes: the quoted program as the last of several quoted arguments, or
        // the quoted program alone. Quoting is required because the path contains a space.
        QVERIFY(texto.contains("\" \"/opt/app dir/quivarel\"\n") || texto.contains("Exec=\"/opt/app dir/quivarel\"\n"));
        // The working directory written is the system folder from TempPastaSistema, not the
        // desktop folder.
        QVERIFY(texto.contains("Path=" + pasta.path() + "\n"));
        QVERIFY(f.permissions() & QFileDevice::ExeOwner);
        // The only file written is the shortcut in the desktop folder.
        QCOMPARE(QDir(desktop).entryList(QDir::Files).size(), 1);
    }

    void atalhoSubstituiOAnterior()
    {
        TempPastaSistema pasta;
        const QString desktop = pasta.file("Desktop");
        Ferramentas::CriaAtalhoDesktop(desktop, "/a/quivarel", "quivarel", "X");
        // The second path carries "$(rm)", so the check below expects two backslashes before the
        // dollar sign in the file, and no trace of the first path.
        Ferramentas::CriaAtalhoDesktop(desktop, "/b/quivarel$(rm)", "quivarel", "X");
        QFile f(desktop + "/QUIVAREL X.desktop");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QVERIFY(texto.contains("\"/b/quivarel\\\\$(rm)\""));
        QVERIFY(!texto.contains("/a/quivarel"));
    }
};

QTEST_GUILESS_MAIN(TestFerramentas)
#include "tst_ferramentas.moc"
