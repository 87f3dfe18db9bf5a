/*
 * Tests IniFile, the profile-style settings reader and writer, and Paths as one QtTest suite whose
 * slots share a single temporary directory. Each slot writes a file, either through IniFile or as
 * raw bytes. It then checks the result through a fresh IniFile or by comparing bytes. The slots
 * cover case-insensitive lookups, byte-exact keeping of hand-edited content and line endings, two
 * holders of one file, private permissions, error reporting and two processes writing at once. For
 * that last case the test program relaunches itself with ArgGravaChaves, and main sends such a
 * launch to gravaChaves instead of running the tests.
 */
#include "platform/Paths.h"
#include "platform/settings/IniFile.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// The child of the race below: this same program, started with these arguments, writes its keys.
const char *const ArgGravaChaves = "--grava-chaves";
// The children and the parent's final check both loop over this count, so it must be the same for
// both.
const int ChavesPorProcesso = 300;

// Child side of the race: writes keys CHAVE_0 to CHAVE_299 of section PROCESSO_<processo>, each
// with its own index as value and each through its own writeInteger call. It returns 0 on success,
// or prints the Error message to stderr and returns 1; the parent shows that stderr when a child
// fails.
int gravaChaves(const QString &path, const QString &processo)
{
    try {
        // The IniFile is built inside the try, so an Error thrown by its constructor is also
        // caught and reported.
        IniFile ini(path);
        for (int i = 0; i < ChavesPorProcesso; ++i)
            ini.writeInteger(QStringLiteral("PROCESSO_") + processo, QStringLiteral("CHAVE_%1").arg(i), i);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

// m_dir is removed with the test object; every slot uses its own file name in it, so the slots do
// not see each other's files.
class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // A missing file gives every reader the caller's default and an invalid date, and reading
    // never creates the file.
    void missingFileGivesDefaults()
    {
        IniFile ini(m_dir.filePath("none.ini"));
        QCOMPARE(ini.readString("SISTEMA", "X", "def"), QString("def"));
        QCOMPARE(ini.readInteger("SISTEMA", "X", 7), 7);
        QCOMPARE(ini.readBool("SISTEMA", "X", true), true);
        QVERIFY(!ini.readDate("SISTEMA", "X").isValid());
        QVERIFY(!QFile::exists(m_dir.filePath("none.ini")));
    }

    void profileSemantics()
    {
        const QString path = m_dir.filePath("a.ini");
        {
            IniFile ini(path);
            ini.writeBool("Sistema", "ReadOnly", false);
            ini.writeString("fCad_Produto", "DES_PRODUTO_LARGURA", "120");
            // A value with commas, quotes and a semicolon must be stored verbatim, without added
            // quoting, as the check on the raw text shows.
            ini.writeString("X", "commas", "a, \"b\", c;d");
            ini.writeDate("X", "D", QDate(2026, 1, 31));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Bools are stored as 0 and 1.
        QVERIFY(text.contains("ReadOnly=0"));
        QVERIFY(text.contains("commas=a, \"b\", c;d"));
        IniFile again(path);
        QCOMPARE(again.readBool("SISTEMA", "READONLY", true), false);
        QCOMPARE(again.readInteger("FCAD_PRODUTO", "des_produto_largura"), 120);
        QCOMPARE(again.readString("x", "COMMAS"), QString("a, \"b\", c;d"));
        QCOMPARE(again.readDate("X", "D"), QDate(2026, 1, 31));
        again.writeString("SISTEMA", "readonly", "1"); // same key, other case: replaced
        // keys still lists the stored spelling ReadOnly once, so the write in another case
        // replaced the value instead of adding a key.
        QCOMPARE(IniFile(path).keys("SISTEMA"), QStringList{"ReadOnly"});
        again.eraseSection("x");
        QVERIFY(!IniFile(path).sectionExists("X"));
    }

    // A write changes its key's line only: comments, unknown lines, repeated keys and bytes that are
    // not text stay as they were.
    void handEditedFileKeepsEverythingElse()
    {
        const QString path = m_dir.filePath("hand.ini");
        const QByteArray original = "; ajustado pelo t\xc3\xa9""cnico\r\n[SISTEMA]\r\nREADONLY=1\r\n"
                                    "linha sem sentido\r\n"
                                    "readonly=2\r\n\r\n[Outra]\r\nA=1\r\n\xff\xfe lixo\r\n[sistema]\r\nB=3\r\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        IniFile ini(path);
        // Of the two READONLY lines that differ only in case, the first is read, giving 1, not 2.
        QCOMPARE(ini.readInteger("Sistema", "ReadOnly"), 1);   // the first one
        QCOMPARE(ini.readInteger("SISTEMA", "B"), 3);          // a repeated section adds its keys
        ini.writeBool("Sistema", "READONLY", false);
        QByteArray esperado = original;
        // Only the first key's line may change; every other byte, including the non-UTF-8 line and
        // the junk line, must come back unchanged.
        esperado.replace("READONLY=1", "READONLY=0");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), esperado);
        f.close();
        ini.writeString("SISTEMA", "NOVA", "x");
        // A new key goes after the last line of the first SISTEMA block, before its blank line,
        // not into the later [sistema] block.
        esperado.replace("readonly=2\r\n", "readonly=2\r\nNOVA=x\r\n");
        ini.writeString("Nova Secao", "C", "1");
        // A new section is appended at the end after a blank line, using the file's CR LF endings.
        esperado += "\r\n[Nova Secao]\r\nC=1\r\n";
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), esperado);
        QCOMPARE(IniFile(path).readString("sistema", "nova"), QString("x"));
    }

    // Two windows hold the same file: what one writes while the other is open survives the other's
    // writes, and each reads what the other wrote.
    void holdersShareTheFile()
    {
        const QString path = m_dir.filePath("partilhado.ini");
        IniFile registro(path);   // opened first, like a register window
        registro.writeInteger("fCad_Produto", "DES_PRODUTO_LARGURA", 100);
        IniFile copia(path);      // then the local backup records itself
        copia.writeString("ULTIMO_BKP", "ARQUIVO", "/tmp/bkp/BD1.bkp");
        registro.writeInteger("fCad_Produto", "COD_PRODUTO_LARGURA", 60);
        copia.writeBool("MANUTENCAO", "PENDENTE", true);
        registro.writeInteger("fCad_Produto", "DES_PRODUTO_LARGURA", 180);
        // copia deletes a key that registro wrote after copia was opened, so each holder must see
        // the file as it is on disk, not as it was when it opened it.
        copia.deleteKey("fCad_Produto", "COD_PRODUTO_LARGURA");
        registro.writeString("SISTEMA", "X", "1");

        QCOMPARE(registro.readString("ULTIMO_BKP", "ARQUIVO"), QString("/tmp/bkp/BD1.bkp"));
        QCOMPARE(copia.readInteger("fCad_Produto", "DES_PRODUTO_LARGURA"), 180);
        const IniFile disco(path);
        QCOMPARE(disco.readString("ULTIMO_BKP", "ARQUIVO"), QString("/tmp/bkp/BD1.bkp"));
        QCOMPARE(disco.readBool("MANUTENCAO", "PENDENTE"), true);
        QCOMPARE(disco.readInteger("fCad_Produto", "DES_PRODUTO_LARGURA"), 180);
        QVERIFY(!disco.valueExists("fCad_Produto", "COD_PRODUTO_LARGURA"));
        QCOMPARE(disco.readString("SISTEMA", "X"), QString("1"));
        // Sections keep the order of their first write across both holders.
        QCOMPARE(disco.sections(), (QStringList{"fCad_Produto", "ULTIMO_BKP", "MANUTENCAO", "SISTEMA"}));
    }

    // Files written by hand or by other programs end their lines in LF, CR LF or a lone CR, even
    // mixed: every key is read, and a write gives each line back its own ending.
    void lineEndings_data()
    {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("LF") << QByteArray("[S]\nA=1\nB=2\n") << QByteArray("[S]\nA=9\nB=2\nC=3\n");
        QTest::newRow("CR LF") << QByteArray("[S]\r\nA=1\r\nB=2\r\n")
                               << QByteArray("[S]\r\nA=9\r\nB=2\r\nC=3\r\n");
        QTest::newRow("CR") << QByteArray("[S]\rA=1\rB=2\r") << QByteArray("[S]\rA=9\rB=2\rC=3\r");
        // In the mixed row, C=3 takes the lone CR of the line it follows. D=4 had no ending and
        // gets CR LF, the ending of the file's first line.
        QTest::newRow("mixed") << QByteArray("[S]\r\nA=1\nB=2\r[T]\nD=4")
                               << QByteArray("[S]\r\nA=9\nB=2\rC=3\r[T]\nD=4\r\n");
        // With no ending on the last line, B=2 and the new C=3 both get LF, the only ending in the
        // file.
        QTest::newRow("no last ending") << QByteArray("[S]\nA=1\nB=2") << QByteArray("[S]\nA=9\nB=2\nC=3\n");
    }

    void lineEndings()
    {
        QFETCH(QByteArray, original);
        QFETCH(QByteArray, esperado);
        // The data tag in the name gives each row its own file.
        const QString path = m_dir.filePath(QStringLiteral("fins_%1.ini").arg(QTest::currentDataTag()));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        IniFile ini(path);
        QCOMPARE(ini.readInteger("S", "A"), 1);
        QCOMPARE(ini.readInteger("S", "B"), 2);
        ini.writeInteger("S", "A", 9);
        ini.writeInteger("S", "C", 3);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), esperado);
        // Only the mixed row has [T]; its header follows a lone CR, which must still end B's line.
        if (original.contains("[T]"))
            QCOMPARE(ini.readInteger("T", "D"), 4);
    }

    // Settings hold the support password's hash: private file, missing folders created private.
    void writtenPrivatelyIntoMissingFolders()
    {
        const QString path = m_dir.filePath("novo/config/a.ini");
        IniFile ini(path);
        ini.writeString("A", "B", "C");
        // None of these group or other bits may be set on the file or on either folder that the
        // write created.
        const auto outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        for (const QString &p : {path, m_dir.filePath("novo/config"), m_dir.filePath("novo")}) {
            QVERIFY2(QFileInfo::exists(p), qPrintable(p));
            QVERIFY2(!(QFile::permissions(p) & outros), qPrintable(p));
        }
    }

    void unreadableOrReadOnlyFileIsReported()
    {
        if (geteuid() == 0)
            QSKIP("root reads and writes any file");
        const QString path = m_dir.filePath("ro.ini");
        {
            IniFile ini(path);
            ini.writeString("A", "B", "C");
        }
        // The file is read-only and its folder is not writable, so the write must throw a
        // SettingsError.
        QFile::setPermissions(path, QFile::ReadOwner);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        IniFile ini(path);
        QVERIFY_THROWS_EXCEPTION(SettingsError, ini.writeString("A", "B", "D"));
        // The folder is made writable again so that later slots and QTemporaryDir cleanup can
        // work.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The file is write-only, so building an IniFile, which reads it, must throw.
        QFile::setPermissions(path, QFile::WriteOwner);
        QVERIFY_THROWS_EXCEPTION(SettingsError, IniFile{path});
        // Owner read and write are restored so the file can be removed later.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Two programs (the main window and a tool, or two copies) write the same file at once: each keeps
    // every key the other wrote and nothing already in the file is lost. Raced a few times, since a
    // lost write shows only when the two interleave.
    void twoProcessesWritingAtOnceLoseNothing()
    {
        // Each run uses a new subfolder, which the first write creates.
        for (int corrida = 1; corrida <= 3; ++corrida) {
            const QString path = m_dir.filePath(QStringLiteral("corrida%1/quivarel.ini").arg(corrida));
            {
                IniFile ini(path);
                ini.writeString("SISTEMA", "VERSAO", "2026.12.1");
                ini.writeString("ULTIMO_BKP", "ARQUIVO", "/home/farmacia/bkp/BD1.zip");
                // These keys exist before the race; losing them would mean a child wrote from a
                // stale copy of the file.
                ini.writeString("SUPORTE", "SENHA", "9f86d081884c7d659a2feaa0c55ad015");
            }
            // Forwarding stdout leaves stderr unforwarded, so readAllStandardError can show a
            // failing child's message.
            QProcess a, b;
            for (QProcess *p : {&a, &b})
                p->setProcessChannelMode(QProcess::ForwardedOutputChannel);
            // Both children are started before either is waited on, so their writes can
            // interleave.
            a.start(QCoreApplication::applicationFilePath(), {ArgGravaChaves, path, "A"});
            b.start(QCoreApplication::applicationFilePath(), {ArgGravaChaves, path, "B"});
            for (QProcess *p : {&a, &b}) {
                // A timeout of -1 waits as long as the child needs.
                QVERIFY(p->waitForFinished(-1));
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            }
            const IniFile disco(path);
            QCOMPARE(disco.readString("SISTEMA", "VERSAO"), QString("2026.12.1"));
            QCOMPARE(disco.readString("ULTIMO_BKP", "ARQUIVO"), QString("/home/farmacia/bkp/BD1.zip"));
            QCOMPARE(disco.readString("SUPORTE", "SENHA"), QString("9f86d081884c7d659a2feaa0c55ad015"));
            QStringList faltam;
            // Every key is checked by value, with -1 as the default that marks a key as missing.
            // The first 20 missing keys are named in the failure message.
            for (const QString processo : {"A", "B"})
                for (int i = 0; i < ChavesPorProcesso; ++i)
                    if (disco.readInteger("PROCESSO_" + processo, QStringLiteral("CHAVE_%1").arg(i), -1) != i)
                        faltam << processo + QString::number(i);
            QVERIFY2(faltam.isEmpty(), qPrintable(QStringLiteral("corrida %1: faltam %2 chaves: %3")
                                                      .arg(corrida)
                                                      .arg(faltam.size())
                                                      .arg(faltam.mid(0, 20).join(u' '))));
            // No lock file may remain once both children have exited.
            QVERIFY(!QFile::exists(path + ".lock"));
        }
    }

    void pathsFollowTheEnvironment()
    {
        // The doubled slash is collapsed and the trailing slash is kept.
        qputenv("QUIVAREL_HOME", "/tmp/qv//home/");
        QCOMPARE(Paths::pastaSistema(), QString("/tmp/qv/home/"));
        qunsetenv("QUIVAREL_HOME");
        qputenv("XDG_DATA_HOME", "/tmp/xdg");
        // Without QUIVAREL_HOME the folder becomes XDG_DATA_HOME/quivarel/.
        QCOMPARE(Paths::pastaSistema(), QString("/tmp/xdg/quivarel/"));
        qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
        // The login settings file lives directly under XDG_CONFIG_HOME, in uppercase. These
        // variables stay set after the slot ends.
        QCOMPARE(Paths::loginSettingsFile(), QString("/tmp/cfg/QUIVAREL.INI"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Child mode needs exactly the program name, the flag, a path and a process name; any other
    // command line runs the tests.
    if (argc == 4 && qstrcmp(argv[1], ArgGravaChaves) == 0)
        return gravaChaves(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSettings teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_settings.moc"
