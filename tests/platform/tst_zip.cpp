// The archive of one file whose deflate stream is made in blocks on every core: unzip and the
// program's own reader take it back byte for byte, at every size around the block boundaries.

#include "platform/Errors.h"
#include "platform/zip/Zip.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstZip : public QObject
{
    Q_OBJECT

private slots:
    void compactaEmBlocos_data();
    void compactaEmBlocos();
    void blocosUsamAJanelaAnterior();
    void destinoInvalidoMantemNada();
};

namespace {

constexpr int Bloco = 256 * 1024;

QByteArray aleatorio(int tamanho, quint32 semente)
{
    QByteArray b(tamanho, Qt::Uninitialized);
    QRandomGenerator gerador(semente);
    for (char &c : b)
        c = char(gerador.bounded(256));
    return b;
}

// Text that compresses (lines of a ledger) with stretches of noise that do not.
QByteArray misturado(int tamanho)
{
    QByteArray b;
    int linha = 0;
    while (b.size() < tamanho) {
        b += QByteArray("MOVIMENTO;") + QByteArray::number(linha) + ";LOTE" + QByteArray::number(linha % 97) + ";\n";
        if (++linha % 5000 == 0)
            b += aleatorio(40000, quint32(linha));
    }
    b.truncate(tamanho);
    return b;
}

QByteArray leArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dados), dados.size());
}

} // namespace

void TstZip::compactaEmBlocos_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::addColumn<QString>("nome");

    QTest::newRow("vazio") << QByteArray() << QStringLiteral("quivarel.dat");
    QTest::newRow("um byte") << QByteArray("x") << QStringLiteral("quivarel.dat");
    QTest::newRow("um bloco exato") << misturado(Bloco) << QStringLiteral("quivarel.dat");
    QTest::newRow("um bloco e um byte") << misturado(Bloco + 1) << QStringLiteral("quivarel.dat");
    QTest::newRow("muitos blocos misturados") << misturado(40 * Bloco + 12345) << QStringLiteral("quivarel.dat");
    QTest::newRow("ruído, sem compressão") << aleatorio(3 * Bloco + 7, 42) << QStringLiteral("quivarel.dat");
    QTest::newRow("nome acentuado") << misturado(2 * Bloco) << QStringLiteral("cópia farmácia.dat");
}

void TstZip::compactaEmBlocos()
{
    QFETCH(QByteArray, dados);
    QFETCH(QString, nome);
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(QStringLiteral("origem.dat"));
    const QString arquivo = pasta.filePath(QStringLiteral("copia.bkp"));
    grava(origem, dados);
    grava(arquivo, "um arquivo antigo, substituído");

    Zip::compactaArquivoComo(origem, nome, arquivo);

    // unzip tests the stream and its CRC-32 against the headers, as any other reader would.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-t"), arquivo});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
        QProcess lista;
        lista.start(unzip, {QStringLiteral("-Z1"), arquivo});
        QVERIFY(lista.waitForFinished(-1));
        QCOMPARE(QString::fromUtf8(lista.readAllStandardOutput()).trimmed(), nome);
    }

    const QList<Zip::Entrada> entradas = Zip::leEntradasArquivo(arquivo);
    QCOMPARE(entradas.size(), 1);
    QCOMPARE(entradas.first().nome, nome);
    QVERIFY(entradas.first().dados == dados);
    const QString extraido = pasta.filePath(QStringLiteral("extraido.dat"));
    QVERIFY(Zip::extraiEntrada(arquivo, nome, extraido));
    QVERIFY(leArquivo(extraido) == dados);
}

// Each block is primed with the window before it: data that repeats across the block boundaries
// compresses as one stream would, not block by block (without the window each of the 16 blocks
// would cost at least the pattern's 20000 bytes).
void TstZip::blocosUsamAJanelaAnterior()
{
    const QByteArray padrao = aleatorio(20000, 7);
    QByteArray dados;
    while (dados.size() < 16 * Bloco)
        dados += padrao;
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(QStringLiteral("origem.dat"));
    const QString arquivo = pasta.filePath(QStringLiteral("copia.zip"));
    grava(origem, dados);
    Zip::compactaArquivoComo(origem, QStringLiteral("origem.dat"), arquivo);
    QVERIFY2(QFileInfo(arquivo).size() < 4 * padrao.size(), qPrintable(QString::number(QFileInfo(arquivo).size())));
    QVERIFY(Zip::leEntradasArquivo(arquivo).first().dados == dados);
}

void TstZip::destinoInvalidoMantemNada()
{
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(QStringLiteral("origem.dat"));
    grava(origem, misturado(3 * Bloco));
    QVERIFY_THROWS_EXCEPTION(Error, Zip::compactaArquivoComo(origem, QStringLiteral("origem.dat"),
                                                             pasta.filePath(QStringLiteral("nao/existe.zip"))));
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("origem.dat")});
}

QTEST_GUILESS_MAIN(TstZip)
#include "tst_zip.moc"
