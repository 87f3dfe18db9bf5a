// The door of outside XML and JSON read as its readers read them: where markup ends, what is refused
// before any reader (a document type declaration, a text the JSON pass cannot read to its end, a
// member written twice where asked), the encodings read and where a refusal points.

#include "platform/text/EntradaXml.h"
#include "platform/text/Invisivel.h"
#include "platform/text/JsonLimitado.h"

#include <QXmlStreamReader>
#include <QtTest>

class TstEntradaExterna : public QObject
{
    Q_OBJECT

private slots:
    void xml_data();
    void xml();
    void json_data();
    void json();
    void invisiveis();
};

void TstEntradaExterna::xml_data()
{
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<QString>("motivo"); // the refusal starts with it; empty: accepted
    QTest::addColumn<int>("linha");      // of the refusal (0: not checked)
    QTest::addColumn<int>("coluna");
    QTest::addColumn<QString>("texto"); // accepted: the text decoded holds it

    // Bounds of these rows: 64 levels, 16 declarations in scope, 100 characters of one text or name.
    const QByteArray aninhados = "<r>" + QByteArray("<n><?x > </n> ?>").repeated(70) + "</r>";
    QTest::newRow("instrução termina em ?>")
        << aninhados << "o documento traz elementos aninhados além de 64 níveis" << 1 << 1012 << "";
    QByteArray declaracoes = "<r>";
    for (int i = 0; i < 20; ++i)
        declaracoes += "<n xmlns:p" + QByteArray::number(i) + "=\"u\"><?x > </n> ?>";
    QTest::newRow("instrução esconde o fechamento das declarações")
        << declaracoes << "o documento traz mais de 16 declarações de namespace" << 0 << 0 << "";
    QTest::newRow("instrução fechada") << QByteArray("<r><?x a > b?><n/></r>") << "" << 0 << 0 << "<n/>";
    QTest::newRow("DOCTYPE") << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ATTLIST r a CDATA \"x\">]><r/>")
                             << "o documento traz uma declaração de tipo (DOCTYPE), que não é aceita" << 2 << 1 << "";
    QTest::newRow("nome longo") << "<r a" + QByteArray(120, 'x') + "=\"1\"/>"
                                << "um nome do documento passa de 100 caracteres" << 1 << 0 << "";
    QTest::newRow("comentário longo") << "<r><!--" + QByteArray(120, 'x') + "--></r>"
                                      << "um texto do documento passa de 100 caracteres" << 0 << 0 << "";
    QTest::newRow("instrução longa") << "<r><?x " + QByteArray(120, 'x') + "?></r>"
                                     << "um texto do documento passa de 100 caracteres" << 0 << 0 << "";
    // The names are found as the pass goes: each "xmlns" counts, whatever is around it.
    QByteArray contadas = "<r";
    for (int i = 0; i < 17; ++i)
        contadas += (i % 2 ? " xmlns:p" : "\nxmlns:q") + QByteArray::number(i) + (i % 3 ? " = 'u'" : "=\"u\"");
    QTest::newRow("declarações contadas") << contadas + "/>"
                                          << "o documento traz mais de 16 declarações" << 0 << 0 << "";
    QTest::newRow("xmlnsx não é declaração") << "<r" + QByteArray(" xmlnsx=\"u\"").repeated(17) + "/>"
                                             << "" << 0 << 0 << "xmlnsx";
    // Encodings: ASCII read as UTF-8, ISO-8859-15 with its euro; a bad byte's place.
    QTest::newRow("US-ASCII") << QByteArray("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>a</r>") << "" << 0 << 0
                              << "<r>a</r>";
    QTest::newRow("ISO-8859-15") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><r>\xa4\xe9</r>") << ""
                                 << 0 << 0 << QString::fromUtf8("<r>\u20ac\u00e9</r>");
    QTest::newRow("byte que não é UTF-8 na linha 3")
        << QByteArray("<r>\n<a>\xc3\xa9</a>\n  <b>\xe9</b></r>")
        << "o texto não está em UTF-8 válido (byte 20); declare a codificação em que foi escrito" << 3 << 6 << "";
    QTest::newRow("codificação com caractere de controle")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF\x01-8\"?><r/>")
        << "o texto declara a codificação \"UTF<U+0001>-8\", que não é aceita" << 0 << 0 << "";
    QTest::newRow("marca UTF-16 e texto UTF-8")
        << QByteArray("\xff\xfe<?xml version=\"1.0\"?><r/>")
        << "o texto não começa por \"<\" na codificação UTF-16LE que a sua marca de ordem de bytes (BOM) indica" << 1
        << 1 << "";
}

void TstEntradaExterna::xml()
{
    QFETCH(QByteArray, entrada);
    QFETCH(QString, motivo);
    QFETCH(int, linha);
    QFETCH(int, coluna);
    QFETCH(QString, texto);
    entradaxml::Entrada e = entradaxml::le(entrada, {64, 100000, 16, 100});
    QVERIFY2(motivo.isEmpty() ? e.aceita() : e.motivo.startsWith(motivo), qPrintable(e.motivo));
    if (!motivo.isEmpty()) {
        if (linha > 0)
            QCOMPARE(e.linha, linha);
        if (coluna > 0)
            QCOMPARE(e.coluna, coluna);
        return;
    }
    QVERIFY2(e.texto.contains(texto), qPrintable(e.texto));
}

void TstEntradaExterna::json_data()
{
    QTest::addColumn<QByteArray>("entrada");
    QTest::addColumn<bool>("membrosUnicos");
    QTest::addColumn<QString>("motivo"); // empty: accepted
    QTest::addColumn<int>("byte");       // where a text that is not JSON stops (1-based); 0: another refusal

    // A value the pass cannot read, then more than its bound of empty lists: refused where it stops.
    const QByteArray listas = ", \"b\": [" + QByteArray("[],").repeated(2000) + "[]]}";
    QTest::newRow("TAB dentro de um texto")
        << "{\"a\": \"x\ty\"" + listas << false << "caractere de controle dentro de um texto" << 9;
    QTest::newRow("surrogate sozinho") << "{\"a\": \"\\ud800\"" + listas << false << "sequência de escape inválida"
                                       << 14;
    QTest::newRow("\\'") << "{\"a\": \"\\'\"" + listas << false << "sequência de escape inválida" << 9;
    QTest::newRow(".5") << "{\"a\": .5" + listas << false << "valor inválido" << 7;
    QTest::newRow("membro repetido") << QByteArray(R"({"NOME": "A", "x": {"NOME": 1}, "NOME": "B\u0000"})") << true
                                     << "o membro \"NOME\" aparece duas vezes no mesmo objeto" << 0;
    QTest::newRow("membro repetido, invisível") << QByteArray(R"({"a\u200b": 1, "a\u200b": 2})") << true
                                                << "o membro \"a<U+200B>\" aparece duas vezes no mesmo objeto" << 0;
    QTest::newRow("mesmo nome em objetos diferentes")
        << QByteArray(R"({"NOME": "A", "x": [{"NOME": 1}, {"NOME": 2}]})") << true << "" << 0;
    QTest::newRow("repetido, sem pedir") << QByteArray(R"({"a": 1, "a": 2})") << false << "" << 0;
    QTest::newRow("valores demais") << "{\"b\": [" + QByteArray("[],").repeated(2000) + "[]]}" << false
                                    << "o texto traz mais de 1000 valores" << 0;
}

void TstEntradaExterna::json()
{
    QFETCH(QByteArray, entrada);
    QFETCH(bool, membrosUnicos);
    QFETCH(QString, motivo);
    QFETCH(int, byte);
    const jsonlimitado::Verificacao v = jsonlimitado::verifica(entrada, {1000, 8, membrosUnicos});
    QCOMPARE(v.motivo, motivo);
    QCOMPARE(v.byte + 1, byte);
    QCOMPARE(v.valoresDemais, motivo.startsWith(u"o texto traz mais de"));
}

// An invisible character is shown by its code wherever a message quotes outside text.
void TstEntradaExterna::invisiveis()
{
    QCOMPARE(invisivel::mostra(QStringLiteral("SE26\u200bIN \u00a0\u00ad\U000E0041")),
             QStringLiteral("SE26<U+200B>IN <U+00A0><U+00AD><U+E0041>"));
    QCOMPARE(invisivel::primeiro(QStringLiteral("A B")), char32_t(0));
    // The reader quotes nothing for a control character in the declaration: the reason says what it is.
    QXmlStreamReader leitor(QByteArray("<?xml version=\"1.0\"\x01?><r/>"));
    while (!leitor.atEnd())
        leitor.readNext();
    QCOMPARE(entradaxml::motivoLeitor(leitor),
             QStringLiteral("era esperado '?', mas veio um caractere de controle (que não se vê)"));
}

QTEST_GUILESS_MAIN(TstEntradaExterna)
#include "tst_entrada_externa.moc"
