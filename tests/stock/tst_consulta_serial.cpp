/*
 * Tests serial::Consulta, which sends a serial to a SOAP service and turns the reply into a
 * product of the database, a batch and a quantity, or into a message. Each reply row runs on a
 * fresh fixture database with one product whose bar code is the EAN most replies carry, against a
 * FakeHttpServer whose default reply wraps the row's body in the operation's SOAP envelope. An
 * empty message marks success; a non-empty one leaves the product, batch and quantity unchecked.
 * activeOnlyForTheChainsRoot covers serial::Ativo, and aFailedCallIsReported the dropped
 * connection.
 */
#include "platform/net/Soap.h"
#include "stock/ConsultaSerial.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"

#include <QtTest>

// The serial look-up against a fake of the chain's service answering the six replies that matter.
class TestConsultaSerial : public QObject
{
    Q_OBJECT

    static QByteArray resposta(const QByteArray &dentro)
    {
        // Wraps `dentro` as the operation's Result element in a document-literal SOAP envelope of
        // the service's namespace; the body goes in as raw XML, not escaped, so rows can supply
        // elements.
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<retornaDadosMedicamentoPeloSerialResponse xmlns=\"http://rede.exemplo/\">"
               "<retornaDadosMedicamentoPeloSerialResult>"
               + dentro + "</retornaDadosMedicamentoPeloSerialResult></retornaDadosMedicamentoPeloSerialResponse>"
               "</soap:Body></soap:Envelope>";
    }

private slots:
    void activeOnlyForTheChainsRoot()
    {
        // Active when the CNPJ starts with the given eight-digit root: 11222333000181 starts with
        // 11222333, while 11222334000181 does not.
        QVERIFY(serial::Ativo(QStringLiteral("11222333000181"), QStringLiteral("11222333")));
        QVERIFY(!serial::Ativo(QStringLiteral("11222334000181"), QStringLiteral("11222333")));
        QVERIFY(!serial::Ativo(QStringLiteral("11222333000181"), QString())); // nothing built in
    }

    void replies_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<int>("quantidade");
        // The EAN, quantity and batch are found even when nested inside other elements.
        QTest::newRow("deep ean") << "12345678901234567890"
                                  << QByteArray("<dados><item><ean>7891234567895</ean><qtde>2</qtde><lote>L1</lote>"
                                                "</item></dados>")
                                  << "" << "L1" << 2;
        // Tags in capitals are read alike, and the batch " B9 " comes back trimmed as "B9".
        QTest::newRow("EAN in capitals") << "1" << QByteArray("<EAN>7891234567895</EAN><QTDE>1</QTDE><LOTE> B9 </LOTE>")
                                         << "" << "B9" << 1;
        QTest::newRow("no ean") << "1" << QByteArray("<erro>nada</erro>") << "Serial não encontrado!" << "" << 0;
        // An EAN element that is present but empty has its own message, distinct from the absent
        // EAN of the row above.
        QTest::newRow("empty ean") << "1" << QByteArray("<ean/><qtde>1</qtde>") << "EAN não retornado pelo webservice"
                                   << "" << 0;
        // An EAN that matches no product's bar code; the message quotes it.
        QTest::newRow("not registered") << "1" << QByteArray("<ean>999</ean><qtde>1</qtde><lote>X</lote>")
                                        << "EAN 999 não encontrado nos medicamentos cadastrados!" << "" << 0;
        // The quantity must be a positive integer: a decimal, a negative and a zero are each
        // refused, with the text as received quoted.
        QTest::newRow("qtde not an integer") << "1" << QByteArray("<ean>7891234567895</ean><qtde>2,5</qtde>")
                                             << "Quantidade inválida retornada pelo webservice: 2,5" << "" << 0;
        QTest::newRow("negative qtde") << "1" << QByteArray("<ean>7891234567895</ean><qtde>-3</qtde><lote>L1</lote>")
                                       << "Quantidade inválida retornada pelo webservice: -3" << "" << 0;
        QTest::newRow("zero qtde") << "1" << QByteArray("<ean>7891234567895</ean><qtde>0</qtde><lote>L1</lote>")
                                   << "Quantidade inválida retornada pelo webservice: 0" << "" << 0;
        // A serial with a letter is refused before any call, so its body is empty.
        QTest::newRow("letters") << "12A" << QByteArray() << "12A não é um número válido" << "" << 0;
    }
    void replies()
    {
        QFETCH(QString, serial);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, mensagem);
        FixtureDb fx;
        // The bar code is the EAN the good replies return, so the look-up finds this product.
        const int produto = fx.produto(QStringLiteral("AMOXICILINA"), {}, QStringLiteral("1"),
                                       {{"COD_BARRA", "7891234567895"}});
        FakeHttpServer servidor;
        // Every request gets this same reply, the row's body in its envelope.
        servidor.setDefaultReply(FakeHttpServer::ok(resposta(corpo), "text/xml; charset=utf-8"));
        soap::Service servico(servidor.baseUrl() + QStringLiteral("wsTolvan.asmx"), QStringLiteral("http://rede.exemplo/"),
                              soap::Style::DocumentLiteral);
        const serial::Resposta r = serial::Consulta(fx.db(), servico, serial);
        QCOMPARE(r.mensagem, mensagem);
        if (mensagem.isEmpty()) {
            QCOMPARE(r.seqProduto, qint64(produto));
            QTEST(r.lote, "lote");
            QTEST(r.quantidade, "quantidade");
            // The serial travels as typed, digits only, in the operation's element.
            QCOMPARE(servidor.requests().size(), 1);
            QCOMPARE(servidor.requests().first().soapOperation(), serial::Operacao);
            QVERIFY(servidor.requests().first().body.contains("<pSerial>" + serial.toUtf8() + "</pSerial>"));
        }
        // The letters row: its refusal must come before any request reaches the server.
        if (serial.contains(u'A'))
            QCOMPARE(servidor.requestCount(), 0);
    }

    void aFailedCallIsReported()
    {
        FixtureDb fx;
        FakeHttpServer servidor;
        // The server drops the connection, and Consulta reports it as a message instead of
        // raising.
        servidor.setDefaultReply(FakeHttpServer::dropped());
        soap::Service servico(servidor.baseUrl() + QStringLiteral("wsTolvan.asmx"), QStringLiteral("http://rede.exemplo/"),
                              soap::Style::DocumentLiteral);
        QCOMPARE(serial::Consulta(fx.db(), servico, QStringLiteral("123")).mensagem,
                 QStringLiteral("Erro consultando webservice"));
    }
};

QTEST_MAIN(TestConsultaSerial)
#include "tst_consulta_serial.moc"
