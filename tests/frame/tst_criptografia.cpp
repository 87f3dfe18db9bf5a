/*
 * Tests the byte cipher, the MD5 helpers, hash extraction from a server reply, salted password
 * hashing and the key-file secret box. Data-driven slots pair a _data function that fills QTest
 * rows with a body that fetches them. The cipher tests trace round trips over every length and
 * both keys, and store one ciphertext as a database blob. The secret-box test runs its steps in
 * order against one key file under the folder TempPastaSistema provides. Each step there depends
 * on the file the previous step left behind.
 */
#include "frame/Criptografia.h"
#include "frame/Segredos.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "testsupport/TempPastaSistema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Fills length bytes with (i * 37 + seed) mod 256. Because 37 is odd, any 256 consecutive indices
// give each byte value exactly once. With seed 2, index 1 gives 39.
QByteArray bytes0a255(int length, int seed)
{
    QByteArray b(length, '\0');
    for (int i = 0; i < length; ++i)
        b[i] = char((i * 37 + seed) & 0xFF);
    return b;
}
} // namespace

class TestCriptografia : public QObject
{
    Q_OBJECT

private slots:
    void cipherKnownValues_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("cipherHex");
        QTest::newRow("password key") << QByteArray("senha123") << ChaveSenha << QByteArray("083d43c43ec02db2");
        QTest::newRow("product-list key") << QByteArray("senha123") << ChaveListaProdutos
                                          << QByteArray("04b966eb9a1880d4");
        QTest::newRow("NUL and quotes") << QByteArray("a'b\0c\"d", 7) << ChaveSenha
                                        << QByteArray("1a844efd4128ec");
        // Bits set above the low 16 must leave the cipher unchanged, so the same hex as the first
        // row is expected.
        QTest::newRow("only the low 16 bits of the key") << QByteArray("senha123") << (ChaveSenha | 0x30000)
                                                         << QByteArray("083d43c43ec02db2");
        // Empty input gives empty output in both directions.
        QTest::newRow("empty") << QByteArray() << ChaveSenha << QByteArray();
    }
    void cipherKnownValues()
    {
        QFETCH(QByteArray, plain);
        QFETCH(int, key);
        QFETCH(QByteArray, cipherHex);
        // Each row checks both directions: the cipher's hex, and the decoded hex decrypting back
        // to the plain bytes.
        QCOMPARE(Criptografa(plain, key).toHex(), cipherHex);
        QCOMPARE(Descriptografa(QByteArray::fromHex(cipherHex), key), plain);
    }

    void cipherRoundTripsEveryLength()
    {
        // For every length from 0 to 255 under both keys, the cipher keeps the size and inverts
        // exactly. The QString overload matches it, one Latin-1 character per byte, and any
        // non-empty input differs between the two keys.
        for (const int key : {ChaveSenha, ChaveListaProdutos}) {
            for (int length = 0; length <= 255; ++length) {
                const QByteArray plain = bytes0a255(length, length);
                const QByteArray cipher = Criptografa(plain, key);
                QCOMPARE(cipher.size(), plain.size());
                QCOMPARE(Descriptografa(cipher, key), plain);
                // The Latin-1 text form is the same cipher, character for byte.
                const QString text = QString::fromLatin1(plain);
                QCOMPARE(Criptografa(text, key), QString::fromLatin1(cipher));
                QCOMPARE(Descriptografa(Criptografa(text, key), key), text);
                // Length 0 is excluded because an empty cipher is the same under any key.
                if (length > 0)
                    QVERIFY(cipher != Criptografa(plain, key == ChaveSenha ? ChaveListaProdutos : ChaveSenha));
            }
        }
        // Only the first (length mod 256) bytes take part.
        const QByteArray exact256 = bytes0a255(256, 1);
        // 256 mod 256 is 0, so a 256-byte input comes back unchanged.
        QCOMPARE(Criptografa(exact256, ChaveSenha), exact256);
        const QByteArray long300 = bytes0a255(300, 2);
        const QByteArray c300 = Criptografa(long300, ChaveSenha);
        // 300 mod 256 is 44, so bytes from index 44 on are untouched and the first 44 change.
        // Decryption still restores all 300.
        QCOMPARE(c300.mid(44), long300.mid(44));
        QVERIFY(c300.left(44) != long300.left(44));
        QCOMPARE(Descriptografa(c300, ChaveSenha), long300);
    }

    void ciphertextWithNulAndQuotesSurvivesTheDatabase()
    {
        // A plaintext whose ciphertext holds NUL, apostrophe and double quote.
        const QByteArray wanted("\0'\"x\0", 5);
        // Decrypting the wanted ciphertext gives a plaintext that encrypts back to it, which the
        // next comparison confirms.
        const QByteArray plain = Descriptografa(wanted, ChaveSenha);
        const QByteArray cipher = Criptografa(plain, ChaveSenha);
        QCOMPARE(cipher, wanted);

        QTemporaryDir dir;
        auto db = Database::open(dir.filePath("c.dat"), Database::OpenMode::CreateIfMissing);
        db->exec("create table T (V blob)");
        // The ciphertext is bound as a parameter into a blob column, so the NUL and both quotes
        // are stored as data, not as SQL text. Both reads must return the exact bytes.
        db->exec("insert into T (V) values (?)", {cipher});
        QCOMPARE(db->scalar("select V from T").toByteArray(), cipher);
        QCOMPARE(Descriptografa(db->scalar("select V from T").toByteArray(), ChaveSenha), plain);
    }

    void md5Texto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        // Blanks around the text are trimmed before hashing, so this row matches plain abc. Text
        // digests are lowercase hex.
        QTest::newRow("surrounding blanks") << "  abc \t" << "900150983cd24fb0d6963f7d28e17f72";
        // Empty or blank-only text yields an empty string, not a digest.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("latin-1 bytes") << QString::fromUtf8("ç") << "9d5a273e0fb6aebca825009ee2363e2c";
    }
    void md5Texto()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(MD5Texto(text), digest);
    }

    void md5Arquivo()
    {
        QTemporaryDir dir;
        // A missing path and a directory both give an empty string.
        QCOMPARE(MD5Arquivo(dir.filePath("missing.xml")), QString());
        QCOMPARE(MD5Arquivo(dir.path()), QString());

        QFile empty(dir.filePath("empty.xml"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // File digests are uppercase hex. An empty file gets the standard MD5 of zero bytes.
        QCOMPARE(MD5Arquivo(empty.fileName()), QString("D41D8CD98F00B204E9800998ECF8427E"));

        QFile abc(dir.filePath("abc.zip"));
        QVERIFY(abc.open(QIODevice::WriteOnly));
        abc.write("abc");
        abc.close();
        QCOMPARE(MD5Arquivo(abc.fileName()), QString("900150983CD24FB0D6963F7D28E17F72"));

        // Skipped when running as root, since root can read the file whatever its permission bits
        // say.
        if (geteuid() != 0) {
            // Unreadable: no digest, never the digest of an empty message.
            QVERIFY(QFile::setPermissions(abc.fileName(), QFileDevice::WriteOwner));
            QCOMPARE(MD5Arquivo(abc.fileName()), QString());
        }
    }

    void extraiHash_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("hash");
        const QString h = "0123456789abcdef0123456789ABCDEF";
        const QString guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        // The first whitespace-separated word of exactly 32 characters wins, even when a GUID
        // follows it.
        QTest::newRow("first 32-character word") << "Arquivo " + h + " recebido" << h;
        QTest::newRow("32-character word before a GUID") << h + " {" + guid + "}" << h;
        // A braced GUID comes back without its braces, and a bare one gains them.
        QTest::newRow("GUID in braces") << "{" + guid + "}" << guid;
        QTest::newRow("GUID in braces inside a text") << "Protocolo:{" + guid + "} ok" << guid + " ok";
        QTest::newRow("bare GUID") << "  " + guid + "\r\n" << "{" + guid + "}";
        QTest::newRow("32 characters with line breaks") << "\r\n" + h + "\r\n" << h;
        // After ' foi ' the next 32 characters are taken as they stand. Here 20 characters, a tab
        // and 11 more make 32, so the trailing x is dropped.
        QTest::newRow("after ' foi '") << "O arquivo foi " + h.left(20) + "\t" + h.left(11) + "x"
                                       << h.left(20) + "\t" + h.left(11);
        const QString anvisa = "Arquivo recebido com sucesso, em 02/04/2026, ás 09:05:07. O Hash calculado foi ";
        // Straight, typographic and double quotes around the hash are stripped, and so is a
        // following full stop or line break.
        QTest::newRow("ANVISA's quoted hash") << anvisa + "'" + h + "'" << h;
        QTest::newRow("typographic quotes and a full stop") << anvisa + "\u2018" + h + "\u2019." << h;
        QTest::newRow("double quotes") << anvisa + "\"" + h + "\"" << h;
        QTest::newRow("after ' foi ' with a quote and a line break") << "O hash foi '" + h + "'\r\nFim" << h;
        // A reply with no recognisable hash gives an empty string.
        QTest::newRow("nothing") << "Erro de validação" << "";
        QTest::newRow("empty") << "" << "";
    }
    void extraiHash()
    {
        QFETCH(QString, reply);
        QFETCH(QString, hash);
        QCOMPARE(ExtraiHash(reply), hash);
    }

    void passwordHashIsBlindToCaseAndBlanks()
    {
        // Stored hashes are salted, so two hashes of the same password differ. Verification
        // ignores case and surrounding blanks but keeps inner blanks and accents.
        const QString stored = PasswordHash::hash(" Senha Çá ");
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(!stored.contains("senha", Qt::CaseInsensitive));
        QVERIFY(stored != PasswordHash::hash(" Senha Çá "));  // salted
        QVERIFY(PasswordHash::verify("senha çá", stored));
        QVERIFY(PasswordHash::verify("\tSENHA ÇÁ  ", stored));
        QVERIFY(!PasswordHash::verify("senha ca", stored));
        QVERIFY(!PasswordHash::verify("senhaçá", stored));
        // A Criptografa ciphertext is not accepted as a hash, and empty input never verifies.
        QVERIFY(!PasswordHash::verify("senha çá", Criptografa(QString("senha çá"), ChaveSenha)));
        QVERIFY(!PasswordHash::verify("", ""));
    }

    void secretNeedsItsKeyFile()
    {
        TempPastaSistema home;
        const QString keyFile = home.file(SecretBox::KeyFileName);
        // The key file path follows the folder TempPastaSistema sets up. Nothing exists there
        // until the first seal.
        QCOMPARE(SecretBox::keyFilePath(), keyFile);
        QVERIFY(!QFile::exists(keyFile));

        const QString sealed = SecretBox::seal("anvisa'\"Ç123");
        // Sealing creates the key file with owner-only read and write, mode 0600.
        QVERIFY(QFile::exists(keyFile));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QVERIFY(!sealed.contains("anvisa"));
        QVERIFY(sealed != SecretBox::seal("anvisa'\"Ç123"));  // fresh nonce each time
        QCOMPARE(SecretBox::open(sealed), std::optional<QString>("anvisa'\"Ç123"));

        // Altered text, garbage and another installation's key all fail without an exception.
        QString altered = sealed;
        // Swapping A and B guarantees that the middle character really changes.
        altered[altered.size() / 2] = altered.at(altered.size() / 2) == u'A' ? u'B' : u'A';
        QCOMPARE(SecretBox::open(altered), std::nullopt);
        QCOMPARE(SecretBox::open("not base64 !!"), std::nullopt);
        QCOMPARE(SecretBox::open(""), std::nullopt);

        // Once the key is removed, text sealed earlier can no longer be opened. The next seal
        // makes a new key, under which the old sealed text still fails.
        QVERIFY(QFile::remove(keyFile));
        QCOMPARE(SecretBox::open(sealed), std::nullopt);
        QVERIFY(!QFile::exists(keyFile));  // opening never makes a key
        const QString other = SecretBox::seal("x");  // a new key
        QCOMPARE(SecretBox::open(sealed), std::nullopt);
        QCOMPARE(SecretBox::open(other), std::optional<QString>("x"));

        // A damaged key file is reported, never replaced.
        QFile key(keyFile);
        // A 5-byte key file makes seal throw Error, and the file is left at 5 bytes rather than
        // overwritten.
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("short");
        key.close();
        QVERIFY_THROWS_EXCEPTION(Error, SecretBox::seal("y"));
        QCOMPARE(QFileInfo(keyFile).size(), 5);
    }
};

QTEST_MAIN(TestCriptografia)
#include "tst_criptografia.moc"
