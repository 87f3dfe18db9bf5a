// The ISO-8859-1 text of the SNGPC files: escaping, Windows punctuation, what cannot be written.

#include "platform/text/Latin1.h"

#include <QTemporaryDir>
#include <QtTest>

// Two table-driven checks of the Latin1 helpers plus one file write, with every row giving the
// input, the expected escaped text, the expected bytes and the characters that have no ISO-8859-1
// form.
class TstLatin1 : public QObject
{
    Q_OBJECT

private slots:
    void converte_data();
    void converte();
    void gravaArquivo();
};

void TstLatin1::converte_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("escapado");      // escapeXml(mapPunctuation(texto))
    QTest::addColumn<QByteArray>("bytes");      // encode(texto)
    // Each character that cannot be written appears once, in order of first appearance: in "Ωmega
    // 😀 Ω" the two omegas give one "Ω" entry.
    QTest::addColumn<QStringList>("fora");

    QTest::newRow("acentos ficam") << QStringLiteral("Ação São João") << QStringLiteral("Ação São João")
                                   << QByteArray("A\xe7\xe3o S\xe3o Jo\xe3o") << QStringList();
    QTest::newRow("marcas do XML") << QStringLiteral("A & B <C> \"D\" 'E'")
                                   << QStringLiteral("A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos;")
                                   << QByteArray("A & B <C> \"D\" 'E'") << QStringList();
    // The Windows punctuation row shows the mapping comes before escaping: curly quotes become
    // plain quotes and then &quot; and &apos;, dashes become "-", "…" becomes "...", "€" becomes
    // "EUR" and "•" becomes "*".
    QTest::newRow("pontuação do Windows") << QStringLiteral("“x” ‘y’ a–b—c … 5€ •")
                                          << QStringLiteral("&quot;x&quot; &apos;y&apos; a-b-c ... 5EUR *")
                                          << QByteArray("\"x\" 'y' a-b-c ... 5EUR *") << QStringList();
    // The emoji is two UTF-16 units but becomes a single "?", so the expected bytes are "?mega ?
    // ?".
    QTest::newRow("sem forma em ISO-8859-1") << QStringLiteral("Ωmega 😀 Ω") << QStringLiteral("Ωmega 😀 Ω")
                                             << QByteArray("?mega ? ?")
                                             << QStringList{QStringLiteral("Ω"), QStringLiteral("😀")};
    // U+0085 has a Latin-1 code value, yet as a C1 control it is written "?" and listed as
    // unwritable.
    QTest::newRow("controle C1") << QString(QChar(0x85)) << QString(QChar(0x85)) << QByteArray("?")
                                 << QStringList{QString(QChar(0x85))};
}

void TstLatin1::converte()
{
    QFETCH(QString, texto);
    QFETCH(QString, escapado);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, fora);
    QCOMPARE(Latin1::escapeXml(Latin1::mapPunctuation(texto)), escapado);
    const Latin1::Encoded e = Latin1::encode(texto);
    QCOMPARE(e.bytes, bytes);
    QCOMPARE(e.unmappable, fora);
    // The standalone check must name the same characters that encode reports.
    QCOMPARE(Latin1::unmappable(texto), fora);
}

void TstLatin1::gravaArquivo()
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("a.xml"));
    // The CRLF pair passes through unchanged, and "á" is written as the single byte 0xE1.
    Latin1::writeFile(caminho, QStringLiteral("Olá\r\n"));
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Ol\xe1\r\n"));
    // A folder that does not exist: a Portuguese error, nothing written.
    QVERIFY_THROWS_EXCEPTION(std::exception, Latin1::writeFile(dir.filePath(QStringLiteral("x/a.xml")), QStringLiteral("a")));
}

QTEST_GUILESS_MAIN(TstLatin1)
#include "tst_latin1.moc"
