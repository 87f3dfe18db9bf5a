#include "platform/Paths.h"
#include "platform/settings/IniFile.h"
#include "platform/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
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
            ini.writeString("X", "commas", "a, \"b\", c;d");
            ini.writeDate("X", "D", QDate(2026, 1, 31));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("ReadOnly=0"));
        QVERIFY(text.contains("commas=a, \"b\", c;d"));
        IniFile again(path);
        QCOMPARE(again.readBool("SISTEMA", "READONLY", true), false);
        QCOMPARE(again.readInteger("FCAD_PRODUTO", "des_produto_largura"), 120);
        QCOMPARE(again.readString("x", "COMMAS"), QString("a, \"b\", c;d"));
        QCOMPARE(again.readDate("X", "D"), QDate(2026, 1, 31));
        again.writeString("SISTEMA", "readonly", "1"); // same key, other case: replaced
        QCOMPARE(IniFile(path).keys("SISTEMA"), QStringList{"ReadOnly"});
        again.eraseSection("x");
        QVERIFY(!IniFile(path).sectionExists("X"));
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
        QFile::setPermissions(path, QFile::ReadOwner);
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        IniFile ini(path);
        QVERIFY_THROWS_EXCEPTION(SettingsError, ini.writeString("A", "B", "D"));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::WriteOwner);
        QVERIFY_THROWS_EXCEPTION(SettingsError, IniFile{path});
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void pathsFollowTheEnvironment()
    {
        qputenv("QUIVAREL_HOME", "/tmp/qv//home/");
        QCOMPARE(Paths::pastaSistema(), QString("/tmp/qv/home/"));
        qunsetenv("QUIVAREL_HOME");
        qputenv("XDG_DATA_HOME", "/tmp/xdg");
        QCOMPARE(Paths::pastaSistema(), QString("/tmp/xdg/quivarel/"));
        qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
        QCOMPARE(Paths::loginSettingsFile(), QString("/tmp/cfg/QUIVAREL.INI"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
