#include "maintenance/CopiaSeguranca.h"
#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/TempPastaSistema.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <zip.h>

using namespace CopiaSeguranca;

namespace {

void grava(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The archive's entries: name -> (compression method, bytes).
struct Entrada
{
    QString nome;
    int metodo = -1;
    QByteArray bytes;
};

QList<Entrada> entradas(const QString &arquivoZip)
{
    QList<Entrada> out;
    int codigo = 0;
    zip_t *za = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &codigo);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        Entrada e{QString::fromUtf8(st.name), int(st.comp_method), QByteArray(qsizetype(st.size), '\0')};
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_fread(f, e.bytes.data(), st.size);
        zip_fclose(f);
        out << e;
    }
    zip_discard(za);
    return out;
}

QStringList sobras(const QString &pasta)
{
    return QDir(pasta).entryList({QStringLiteral("*.tmp"), QStringLiteral(".*-*"), QStringLiteral("_*")},
                                 QDir::Files | QDir::Hidden);
}

} // namespace

class TstCopiaSeguranca : public QObject
{
    Q_OBJECT

private slots:
    void compactaSnapshotDoBancoAberto();
    void compactaSubstituiArquivoDeMesmoNome();
    void compactaFalhaSemArquivo();
    void compactaArquivoComum();
};

// The archive holds the database as the open connection sees it, committed changes still in the
// WAL included, under its bare name, deflated, readable by the user only; nothing is left behind.
void TstCopiaSeguranca::compactaSnapshotDoBancoAberto()
{
    FixtureDb fx;
    fx.db().exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    const int seq = fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente Só no WAL"));
    QVERIFY(QFileInfo(fx.arquivoBanco() + QStringLiteral("-wal")).size() > 0);

    const QString zip = fx.pasta().file(QStringLiteral("bkp.bkp"));
    QString erro;
    QVERIFY2(CompactarArquivo(fx.arquivoBanco(), zip, &erro), qPrintable(erro));

    QVERIFY(TempPastaSistema::soDoUsuario(zip));
    const auto lista = entradas(zip);
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].nome, QStringLiteral("quivarel.dat"));
    QCOMPARE(lista[0].metodo, int(ZIP_CM_DEFLATE));

    const QString extraido = fx.pasta().file(QStringLiteral("extraido.dat"));
    grava(extraido, lista[0].bytes);
    auto copia = Database::open(extraido);
    QCOMPARE(copia->scalar(QStringLiteral("SELECT NOM_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?"), {seq}).toString(),
             QStringLiteral("Cliente Só no WAL"));
    copia.reset();
    QVERIFY(sobras(fx.pasta().path()).isEmpty());
    // The program's connection is still usable.
    QCOMPARE(fx.db().scalar(QStringLiteral("SELECT count(*) FROM PESSOA WHERE NUM_PESSOA = ?"), {seq}).toInt(), 1);
}

// Two backups in the same second share a name: the second replaces the first.
void TstCopiaSeguranca::compactaSubstituiArquivoDeMesmoNome()
{
    FixtureDb fx;
    const QString zip = fx.pasta().file(QStringLiteral("mesmo.bkp"));
    grava(zip, "arquivo antigo que não é zip");
    QVERIFY(CompactarArquivo(fx.arquivoBanco(), zip));
    QCOMPARE(entradas(zip).size(), 1);
    QVERIFY(TempPastaSistema::soDoUsuario(zip));
}

void TstCopiaSeguranca::compactaFalhaSemArquivo()
{
    TempPastaSistema pasta;
    QString erro;
    QVERIFY(!CompactarArquivo(pasta.file(QStringLiteral("nao-existe.dat")), pasta.file(QStringLiteral("a.bkp")), &erro));
    QVERIFY(erro.contains(QStringLiteral("a.bkp")));
    QVERIFY(!QFile::exists(pasta.file(QStringLiteral("a.bkp"))));

    // A folder that does not exist: no archive, the reason given.
    grava(pasta.file(QStringLiteral("x.txt")), "x");
    QVERIFY(!CompactarArquivo(pasta.file(QStringLiteral("x.txt")), pasta.file(QStringLiteral("sem/pasta.bkp")), &erro));
    QVERIFY(!erro.isEmpty());
}

// A file that is not a database is archived as it is.
void TstCopiaSeguranca::compactaArquivoComum()
{
    TempPastaSistema pasta;
    const QByteArray bytes = QByteArray("linha de log\n").repeated(500);
    grava(pasta.file(QStringLiteral("suporte.log")), bytes);
    QVERIFY(CompactarArquivo(pasta.file(QStringLiteral("suporte.log")), pasta.file(QStringLiteral("s.zip"))));
    const auto lista = entradas(pasta.file(QStringLiteral("s.zip")));
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].nome, QStringLiteral("suporte.log"));
    QCOMPARE(lista[0].bytes, bytes);
}

QTEST_GUILESS_MAIN(TstCopiaSeguranca)
#include "tst_copia_seguranca.moc"
