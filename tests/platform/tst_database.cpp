#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced in init and released in cleanup, so each test function has its own connection to
    // the same file name.
    std::unique_ptr<Database> m_db;

private slots:
    void init()
    {
        // Deleting the previous test's file makes CreateIfMissing build an empty database instead
        // of reopening one that still has tables and rows.
        QFile::remove(m_dir.filePath("t.dat"));
        m_db = Database::open(m_dir.filePath("t.dat"), Database::OpenMode::CreateIfMissing);
        m_db->execScript(
            "CREATE TABLE P (ID INTEGER PRIMARY KEY, NOME TEXT COLLATE PTBR UNIQUE, LOTE TEXT COLLATE PTBR);"
            "CREATE TABLE F (ID INTEGER PRIMARY KEY, P INTEGER REFERENCES P(ID));");
    }
    // Closing the connection here releases the file before the next init deletes it.
    void cleanup() { m_db.reset(); }

    void newFileIsPrivateAndPragmasSet()
    {
        const auto perms = QFile::permissions(m_dir.filePath("t.dat"));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther)));
        QCOMPARE(m_db->scalar("PRAGMA foreign_keys").toInt(), 1);
        QCOMPARE(m_db->scalar("PRAGMA journal_mode").toString(), QString("wal"));
        QCOMPARE(m_db->scalar("PRAGMA synchronous").toInt(), 2);
    }

    void caseAndAccentBlindComparison_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("found");
        QTest::newRow("equal, case") << "Ácido" << "ÁCIDO" << "=" << true;
        QTest::newRow("equal, accents") << "Ácido" << "acido" << "=" << true;
        QTest::newRow("equal, different") << "Ácido" << "acida" << "=" << false;
        QTest::newRow("like prefix") << "São Paulo" << "SAO%" << "LIKE" << true;
        QTest::newRow("like contains") << "São Paulo" << "%paulo%" << "LIKE" << true;
        // An underscore matches exactly one character, so "lote_" matches "Lote1", while "lote"
        // without a wildcard must match the whole value and does not.
        QTest::newRow("like underscore") << "Lote1" << "lote_" << "LIKE" << true;
        QTest::newRow("like no match") << "Lote1" << "lote" << "LIKE" << false;
        QTest::newRow("apostrophe is data") << "D'Ávila" << "d'avila" << "=" << true;
    }
    void caseAndAccentBlindComparison()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sought);
        QFETCH(QString, op);
        QFETCH(bool, found);
        m_db->exec("INSERT INTO P (NOME) VALUES (?)", {stored});
        // Only the operator is spliced into the SQL. The sought value is bound, so an apostrophe
        // in it is compared as text.
        const int n = m_db->scalar("SELECT count(*) FROM P WHERE NOME " + op + " ?", {sought}).toInt();
        QCOMPARE(n == 1, found);
    }

    void uniqueIndexIsCaseBlindAndTyped()
    {
        m_db->exec("INSERT INTO P (NOME) VALUES (?)", {QString("Lote-ÀB")});
        try {
            m_db->exec("INSERT INTO P (NOME) VALUES (?)", {QString("lote-ab")});
            QFAIL("duplicate accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::DuplicateKey);
        }
    }

    void foreignKeyRefusalIsTyped()
    {
        try {
            // No P row has ID 42. The refusal depends on foreign_keys being on, which the first
            // test shows open does.
            m_db->exec("INSERT INTO F (P) VALUES (?)", {42});
            QFAIL("orphan accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::ForeignKey);
        }
    }

    void upperFoldsAccentedLetters()
    {
        // The upper() function folds accented letters too, turning ç and ã into Ç and Ã.
        QCOMPARE(m_db->scalar("SELECT upper(?)", {QString("ação")}).toString(), QString("AÇÃO"));
        QVERIFY(m_db->scalar("SELECT upper(NULL)").isNull());
    }

    void orderByFollowsFoldedText()
    {
        for (const char *n : {"beta", "Álamo", "alfa", "Zeta"})
            m_db->exec("INSERT INTO P (NOME) VALUES (?)", {QString::fromUtf8(n)});
        QStringList order;
        QSqlQuery q = m_db->exec("SELECT NOME FROM P ORDER BY NOME");
        while (q.next())
            order << q.value(0).toString();
        // Sorting folds case and accents, so "Álamo" compares as "alamo" and comes before "alfa"
        // because its third letter a precedes f. "Zeta" sorts last despite its capital.
        QCOMPARE(order, QStringList({"Álamo", "alfa", "beta", "Zeta"}));
    }

    void transactionRollsBackUnlessCommitted()
    {
        {
            Transaction t(*m_db);
            m_db->exec("INSERT INTO P (NOME) VALUES ('a')");
            {
                Transaction inner(*m_db);
                m_db->exec("INSERT INTO P (NOME) VALUES ('b')");
            } // inner rolled back
            // Only the outer commit persists, so the table ends with 'a' alone.
            t.commit();
        }
        QCOMPARE(m_db->scalar("SELECT group_concat(NOME) FROM P").toString(), QString("a"));
        try {
            Transaction t(*m_db);
            m_db->exec("INSERT INTO P (NOME) VALUES ('c')");
            // Under PTBR, 'A' equals 'a', so this insert throws. t is then destroyed uncommitted,
            // and its rollback also removes 'c'.
            m_db->exec("INSERT INTO P (NOME) VALUES ('A')"); // duplicate
            t.commit();
        } catch (const DbError &) {
        }
        QCOMPARE(m_db->scalar("SELECT count(*) FROM P").toInt(), 1);
        QVERIFY(!m_db->inTransaction());
    }

    void datesAreBoundAsIsoText()
    {
        m_db->exec("CREATE TABLE D (A TEXT, B TEXT)");
        m_db->exec("INSERT INTO D VALUES (?, ?)",
                   {QDate(2026, 3, 5), QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9))});
        QCOMPARE(m_db->scalar("SELECT A || '|' || B FROM D").toString(),
                 QString("2026-03-05|2026-03-05 07:08:09"));
        // Default-constructed, invalid QDate and QDateTime bind as NULL, not as empty text.
        m_db->exec("INSERT INTO D VALUES (?, ?)", {QDate(), QDateTime()});
        QCOMPARE(m_db->scalar("SELECT count(*) FROM D WHERE A IS NULL AND B IS NULL").toInt(), 1);
    }

    void missingFileIsNeverCreated()
    {
        const QString path = m_dir.filePath("missing.dat");
        try {
            // Without CreateIfMissing, open fails with NotFound and leaves no empty file behind.
            Database::open(path);
            QFAIL("opened a missing file");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::NotFound);
        }
        QVERIFY(!QFile::exists(path));
    }

    void fileThatIsNotADatabaseIsLeftAlone()
    {
        const QString path = m_dir.filePath("garbage.dat");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray garbage(8192, 'x');
        f.write(garbage);
        f.close();
        try {
            Database::open(path);
            QFAIL("opened garbage");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::NotADatabase);
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The byte-for-byte comparison shows open neither truncated nor initialised the file.
        QCOMPARE(f.readAll(), garbage);
    }

    // A full disk, a failing disk, a read-only or damaged file reach the user in Portuguese (what
    // failed, what to do), never in SQLite's English.
    void diskFailuresAreTypedAndInPortuguese_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        // Each row pairs a driver code and its English text with the expected kind and a phrase
        // the Portuguese message must contain.
        QTest::newRow("full") << 13 << "database or disk is full" << int(DbError::Kind::DiskFull) << "espaço livre";
        QTest::newRow("write I/O") << 778 << "disk I/O error" << int(DbError::Kind::IoError) << "Erro de leitura ou gravação";
        QTest::newRow("read-only") << 8 << "attempt to write a readonly database" << int(DbError::Kind::ReadOnly)
                                   << "somente para leitura";
        QTest::newRow("not a database") << 26 << "file is not a database" << int(DbError::Kind::NotADatabase)
                                        << "danificado";
    }
    void diskFailuresAreTypedAndInPortuguese()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, says);
        // fromDriver builds the error straight from a code and text, so each kind is checked
        // without provoking the failure.
        const DbError e = DbError::fromDriver(code, text);
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(text), qPrintable(e.message()));
    }

    // The real thing: a file that cannot grow refuses the row with the full-disk message and keeps
    // what it had.
    void fullFileRefusesTheRowInPortuguese()
    {
        m_db->exec("INSERT INTO P (NOME) VALUES ('antes')");
        // Capping max_page_count at the current page count stops the file from growing, and SQLite
        // reports that as a full database.
        m_db->exec("PRAGMA max_page_count = " + m_db->scalar("PRAGMA page_count").toString());
        try {
            // A 64K-character row needs new pages, so this insert hits the cap while the earlier
            // row stays untouched.
            m_db->exec("INSERT INTO P (NOME) VALUES (?)", {QString(64 * 1024, u'x')});
            QFAIL("the row went in");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::DiskFull);
            QVERIFY(e.message().startsWith(DbError::MsgDiscoCheio));
        }
        QCOMPARE(m_db->scalar("SELECT count(*) FROM P").toInt(), 1);
    }

    void queryLocatesAndReadsFieldsCaseBlind()
    {
        m_db->exec("INSERT INTO P (NOME, LOTE) VALUES ('x', 'L1'), ('y', 'L2')");
        // The SELECT names its columns in lower case while the lookups use upper case, so locate
        // and fieldByName must match names regardless of case.
        Query q("SELECT nome, lote FROM P ORDER BY NOME");
        q.open(*m_db);
        QCOMPARE(q.recordCount(), 2);
        QVERIFY(q.locate("NOME", [](const QVariant &v) { return v.toString() == "y"; }));
        QCOMPARE(q.fieldByName("LOTE").toString(), QString("L2"));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
