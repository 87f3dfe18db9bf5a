#include "frame/global.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/Esquema.h"
#include "maintenance/EstadoBanco.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/zip/Zip.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/Waits.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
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

QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rewrites the uncompressed size the archive declares for its only entry (local and central
// headers), leaving the data as it is: an archive made to expand beyond what it says.
void declaraTamanho(const QString &arquivoZip, quint32 tamanho)
{
    QByteArray bytes = conteudo(arquivoZip);
    const auto poe = [&](qsizetype pos) {
        for (int i = 0; i < 4; ++i)
            bytes[pos + i] = char((tamanho >> (8 * i)) & 0xff);
    };
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    poe(22);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02"));
    QVERIFY(central > 0);
    poe(central + 24);
    grava(arquivoZip, bytes);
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
    void compactaRecusaArquivosEmUso_data();
    void compactaRecusaArquivosEmUso();
    void extracaoNaoPassaDoTamanhoDeclarado();
    void restauracaoRecusadaSemEspaco();
    void trocaSempreDeixaUmBanco();
    void verificacaoEmSegundoPlano();
    void dialogoComecaNaCopiaDaRaiz();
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
    QVERIFY(
        !CompactarArquivo(pasta.file(QStringLiteral("nao-existe.dat")), pasta.file(QStringLiteral("a.bkp")), &erro));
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

// Neither the live database, one of its journals nor the file being archived can receive the
// archive, by whatever name they are reached; the database stays as it was.
void TstCopiaSeguranca::compactaRecusaArquivosEmUso_data()
{
    QTest::addColumn<QString>("alvo");
    QTest::newRow("o próprio banco") << "quivarel.dat";
    QTest::newRow("um link simbólico para ele") << "link.bkp";
    QTest::newRow("um segundo nome dele") << "outro-nome.bkp";
    QTest::newRow("o journal") << "quivarel.dat-wal";
    QTest::newRow("pela pasta de cima") << "bkp/../quivarel.dat";
}

void TstCopiaSeguranca::compactaRecusaArquivosEmUso()
{
    QFETCH(QString, alvo);
    FixtureDb fx;
    fx.db().exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente Mantido"));
    QVERIFY(QFile::link(fx.arquivoBanco(), fx.pasta().file(QStringLiteral("link.bkp"))));
    QCOMPARE(::link(QFile::encodeName(fx.arquivoBanco()).constData(),
                    QFile::encodeName(fx.pasta().file(QStringLiteral("outro-nome.bkp"))).constData()),
             0);
    QDir().mkpath(fx.pasta().file(QStringLiteral("bkp")));
    const QString destino = fx.pasta().file(alvo);
    const QByteArray antes = conteudo(fx.arquivoBanco());

    QString erro;
    QVERIFY(!CompactarArquivo(fx.arquivoBanco(), destino, &erro));
    QCOMPARE(erro, MsgDestinoEmUso.arg(destino));
    QCOMPARE(conteudo(fx.arquivoBanco()), antes);
    QCOMPARE(fx.db().scalar(QStringLiteral("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'Cliente Mantido'")).toInt(),
             1);
    // A support file cannot be archived over itself either.
    grava(fx.pasta().file(QStringLiteral("suporte.log")), "log");
    QVERIFY(!CompactarArquivo(fx.pasta().file(QStringLiteral("suporte.log")),
                              fx.pasta().file(QStringLiteral("suporte.log"))));
    QCOMPARE(conteudo(fx.pasta().file(QStringLiteral("suporte.log"))), QByteArray("log"));
}

// An entry whose data goes on past its declared size is refused once it gets there: never more
// than the declared size reaches the disk, and the restore leaves nothing behind.
void TstCopiaSeguranca::extracaoNaoPassaDoTamanhoDeclarado()
{
    TempPastaSistema pasta;
    const QString zip = pasta.file(QStringLiteral("bomba.bkp"));
    Zip::compactaDados(QStringLiteral("quivarel.dat"), QByteArray(8 * 1024 * 1024, '\0'), zip);
    declaraTamanho(zip, 1000);
    QCOMPARE(Zip::tamanhoDeclarado(zip, QStringLiteral("quivarel.dat")), qint64(1000));

    const QString destino = pasta.file(QStringLiteral("extraido.dat"));
    try {
        Zip::extraiEntrada(zip, QStringLiteral("quivarel.dat"), destino);
        QFAIL("the entry was extracted past its declared size");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("maior que o tamanho declarado")), qPrintable(e.message()));
    }
    QVERIFY(QFileInfo(destino).size() <= 1000);
    QFile::remove(destino);

    try {
        extraiCopiaVerificada(zip, QStringLiteral("quivarel.dat"), pasta.file(QStringLiteral("quivarel.dat")));
        QFAIL("the restore took the archive");
    } catch (const Error &e) {
        QVERIFY(e.message().startsWith(MsgArquivoDanificado.left(10)));
    }
    QVERIFY(sobras(pasta.path()).isEmpty());
}

// A copy the disk cannot hold (with its margin) is refused before anything is written.
void TstCopiaSeguranca::restauracaoRecusadaSemEspaco()
{
    FixtureDb fx;
    const QString zip = fx.pasta().file(QStringLiteral("boa.bkp"));
    QVERIFY(CompactarArquivo(fx.arquivoBanco(), zip));
    // A margin larger than any disk: the refusal must not depend on what the tests running beside
    // this one free or fill between two readings of the free space.
    const qint64 margemSemFim = std::numeric_limits<qint64>::max() / 2;
    try {
        extraiCopiaVerificada(zip, QStringLiteral("quivarel.dat"), fx.arquivoBanco(), margemSemFim);
        QFAIL("the restore went on without room");
    } catch (const Error &e) {
        QVERIFY2(e.message().startsWith(MsgSemEspacoRestauracao.left(40)), qPrintable(e.message()));
    }
    QVERIFY(sobras(fx.pasta().path()).isEmpty());
    // With room, the same archive restores.
    const QString copia = extraiCopiaVerificada(zip, QStringLiteral("quivarel.dat"), fx.arquivoBanco());
    QVERIFY(QFile::exists(copia));
    QFile::remove(copia);
}

// A process killed at any moment of the swap leaves a whole database under the name: the old one
// or the new one, never none. Only the swap's system calls change the folder, so a child that this
// process traces makes the swap, and round n kills it as it is about to make the swap's n-th call:
// the rounds meet every state the swap passes through, on any machine, until a swap ends untouched.
// Where this process may not trace its child (a seccomp filter refusing ptrace, Yama's ptrace_scope
// 2 or 3, or the test itself traced, as under strace -f), the test is skipped with the reason.
void TstCopiaSeguranca::trocaSempreDeixaUmBanco()
{
    // The child's exit status when it cannot be traced: this plus the errno of PTRACE_TRACEME.
    constexpr int SemRastreio = 100;
    TempPastaSistema pasta;
    const QString banco = pasta.file(QStringLiteral("quivarel.dat"));
    const QString modelos[2] = {pasta.file(QStringLiteral("a.modelo")), pasta.file(QStringLiteral("b.modelo"))};
    for (int i = 0; i < 2; ++i) {
        auto db = Database::open(modelos[i], Database::OpenMode::CreateIfMissing);
        db->exec(QStringLiteral("CREATE TABLE T (N INTEGER)"));
        db->exec(QStringLiteral("INSERT INTO T VALUES (?)"), {i});
    }
    const QByteArray bytes[2] = {conteudo(modelos[0]), conteudo(modelos[1])};
    QVERIFY(QFile::copy(modelos[0], banco));
    const QByteArray novo = QFile::encodeName(banco + QStringLiteral(".novo"));

    int atual = 0; // the model under the name
    bool inteira = false;
    for (int rodada = 1; !inteira; ++rodada) {
        const QString onde = QStringLiteral("call %1").arg(rodada);
        const QByteArray modelo = QFile::encodeName(modelos[1 - atual]);
        const pid_t filho = ::fork();
        QVERIFY(filho >= 0);
        if (filho == 0) {
            // Stops for the tracer, then once more where the swap begins (a second name of the
            // other model is the new file, so no copying hides the swap).
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(SemRastreio + (errno < 150 ? errno : 0));
            ::raise(SIGSTOP);
            ::unlink(novo.constData());
            if (::link(modelo.constData(), novo.constData()) != 0)
                ::_exit(3);
            ::raise(SIGSTOP);
            try {
                substituiBanco(QFile::decodeName(novo), banco);
            } catch (...) {
                ::_exit(4);
            }
            ::_exit(0);
        }
        int estado = 0;
        bool vivo = true;
        const auto espera = [&] {
            pid_t r;
            do
                r = ::waitpid(filho, &estado, 0);
            while (r < 0 && errno == EINTR);
            if (r == filho && (WIFEXITED(estado) || WIFSIGNALED(estado)))
                vivo = false;
            return r == filho;
        };
        const auto mata = [&] {
            if (vivo) {
                ::kill(filho, SIGKILL);
                espera();
            }
        };
        const auto semFilhoParado = qScopeGuard(mata); // whatever check fails
        const auto parado = [&](int sinal) { return espera() && WIFSTOPPED(estado) && WSTOPSIG(estado) == sinal; };
        const bool primeiraParada = parado(SIGSTOP);
        if (!primeiraParada && WIFEXITED(estado) && WEXITSTATUS(estado) >= SemRastreio) {
            const int erro = WEXITSTATUS(estado) - SemRastreio;
            const QByteArray motivo =
                "this process may not trace its child (PTRACE_TRACEME: " + QByteArray(std::strerror(erro))
                + "): a seccomp filter refusing ptrace, Yama's ptrace_scope 2 or 3, or a "
                  "tracer already attached (strace -f); the swap cannot be stopped at each of "
                  "its system calls here";
            QSKIP(motivo.constData());
        }
        QVERIFY2(primeiraParada, qPrintable(onde + QStringLiteral(": the child is not traced, status %1").arg(estado)));
        QVERIFY(::ptrace(PTRACE_SETOPTIONS, filho, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0);
        QVERIFY(::ptrace(PTRACE_CONT, filho, nullptr, nullptr) == 0);
        QVERIFY2(parado(SIGSTOP), qPrintable(onde + QStringLiteral(": the swap did not begin, status %1").arg(estado)));
        // Resumed from stop to stop (the SIGSTOP is not passed on) until it is about to make the
        // round's call.
        for (int chamadas = 0; chamadas < rodada;) {
            QVERIFY(::ptrace(PTRACE_SYSCALL, filho, nullptr, nullptr) == 0);
            QVERIFY(espera());
            if (WIFEXITED(estado)) {
                QVERIFY2(WEXITSTATUS(estado) == 0, qPrintable(onde + QStringLiteral(": the swap failed")));
                inteira = true;
                break;
            }
            QVERIFY2(WIFSTOPPED(estado) && WSTOPSIG(estado) == (SIGTRAP | 0x80), qPrintable(onde));
            __ptrace_syscall_info info{};
            QVERIFY(::ptrace(PTRACE_GET_SYSCALL_INFO, filho, reinterpret_cast<void *>(sizeof info), &info) > 0);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY)
                ++chamadas;
        }
        mata(); // before the round's call, unless the swap ended
        const QByteArray agora = conteudo(banco);
        QVERIFY2(agora == bytes[0] || agora == bytes[1], qPrintable(onde + QStringLiteral(": no whole database")));
        atual = agora == bytes[1] ? 1 : 0;
    }
    QVERIFY(!QFile::exists(QFile::decodeName(novo)));
    auto db = Database::open(banco);
    QCOMPARE(db->scalar(QStringLiteral("SELECT N FROM T")).toInt(), atual);
}

// The check after the login: a sound file reports nothing wrong, a file with zeroed pages reports
// what is wrong, and a check that is stopped reports nothing at all.
void TstCopiaSeguranca::verificacaoEmSegundoPlano()
{
    TempPastaSistema pasta;
    const QString banco = pasta.file(QStringLiteral("quivarel.dat"));
    {
        auto db = Database::open(banco, Database::OpenMode::CreateIfMissing);
        db->exec(QStringLiteral("CREATE TABLE DADOS (ID INTEGER PRIMARY KEY, TEXTO TEXT COLLATE PTBR)"));
        db->exec(QStringLiteral("CREATE INDEX IX_DADOS ON DADOS (TEXTO)"));
        for (int i = 0; i < 400; ++i)
            db->exec(QStringLiteral("INSERT INTO DADOS (TEXTO) VALUES (?)"), {QString(120, QChar(u'a' + i % 26))});
    }
    EstadoBanco::VerificacaoFundo verificacao;
    SignalWaiter resultados(&verificacao, &EstadoBanco::VerificacaoFundo::concluida);
    verificacao.inicia(banco);
    resultados.waitUntil(1); // the check's result delivered
    QCOMPARE(resultados.count(), 1);
    QCOMPARE(resultados.takeFirst().at(0).toString(), QString());

    QFile arquivo(banco);
    QVERIFY(arquivo.open(QIODevice::ReadWrite));
    QVERIFY(arquivo.seek(arquivo.size() - 3 * 4096));
    arquivo.write(QByteArray(4096, '\0'));
    arquivo.close();
    verificacao.inicia(banco);
    resultados.waitUntil(1);
    QCOMPARE(resultados.count(), 1);
    QVERIFY(!resultados.takeFirst().at(0).toString().isEmpty());

    verificacao.inicia(banco);
    verificacao.para();
    // The thread has ended: whatever it would deliver is already queued.
    QCoreApplication::processEvents();
    QCOMPARE(resultados.count(), 0);
}

// The dialog that picks a backup to restore starts in the backup folder; when that holds none and
// the program folder holds archives of the automatic backup (a folder brought back with them),
// on the newest of those. Other files at the root are not taken for backups.
void TstCopiaSeguranca::dialogoComecaNaCopiaDaRaiz()
{
    TempPastaSistema pasta;
    const QString raiz = pasta.path();
    const QString bkp = pasta.file(QStringLiteral("bkp/"));
    QVERIFY(QDir().mkpath(bkp));
    QCOMPARE(pastaDoDialogo(bkp, raiz), bkp);
    grava(pasta.file(QStringLiteral("copia.bkp")), "x");
    grava(pasta.file(QStringLiteral("BD12345678000190 2026-11-30 090000.bkp")), "x");
    grava(pasta.file(QStringLiteral("BD12345678000190 2026-12-01 101530.bkp")), "x");
    QFile antiga(pasta.file(QStringLiteral("BD12345678000190 2026-11-30 090000.bkp")));
    QVERIFY(antiga.open(QIODevice::ReadWrite));
    QVERIFY(antiga.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    antiga.close();
    QCOMPARE(pastaDoDialogo(bkp, raiz), pasta.file(QStringLiteral("BD12345678000190 2026-12-01 101530.bkp")));
    QCOMPARE(pastaDoDialogo(QString(), raiz), pasta.file(QStringLiteral("BD12345678000190 2026-12-01 101530.bkp")));
    grava(bkp + QStringLiteral("outra.bkp"), "x");
    QCOMPARE(pastaDoDialogo(bkp, raiz), bkp);
}

QTEST_GUILESS_MAIN(TstCopiaSeguranca)
#include "tst_copia_seguranca.moc"
