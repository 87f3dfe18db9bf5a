/*
 * Drives the start-up sequence of Inicializacao (Sequencia) against temporary system folders and
 * real database files. PortasFalsas stands in for every window and service the sequence calls.
 * Each override appends a tag to chamadas and does what the test's flags script: writing the terms
 * file, inserting the establishment or a person, or failing the schema upgrade. Each test calls
 * criacao first, which sets the folder globals, then timerLogin. It checks the returned Desfecho,
 * the order of recorded calls, the texts kept by ScriptedDialogs and the files left on disk. Later
 * tests cover the clean-end record, backup leftovers, the folder lock, support mode and the tasks
 * run after connecting.
 */
#include "frame/Configuracao.h"
#include "app/Inicializacao.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/EstadoBanco.h"
#include "maintenance/Esquema.h"
#include "platform/db/Database.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Inicializacao;

namespace {

// The tables and views the start-up sequence reads, as the installed database has them.
void criaEsquemaMinimo(Database &db)
{
    // The view filters match what the tests insert: 'EST' for the establishment, 'RET' or 'RT?'
    // for responsible technicians, and 'OPE' or 'RET' for people who can log in. A 'RT?' person is
    // therefore responsible but absent from vw_login. Every statement uses "if not exists", so the
    // fake upgrade can run the script again on each start over a file that already has it.
    db.execScript(QStringLiteral(
        "create table if not exists PESSOA (NUM_PESSOA integer primary key, COD_CATEGORIA_PESSOA text,\n"
        "  NUM_CPF_CNPJ text, NOM_PESSOA text, NOM_SIGLA text, SIT_DISTRIBUIDOR text);\n"
        "create view if not exists vw_estabelecimento as select * from PESSOA where COD_CATEGORIA_PESSOA = 'EST';\n"
        "create view if not exists vw_responsavel_tecnico as select * from PESSOA\n"
        "  where COD_CATEGORIA_PESSOA in ('RET', 'RT?');\n"
        "create view if not exists vw_login as select * from PESSOA where COD_CATEGORIA_PESSOA in ('OPE', 'RET');\n"
        "create table if not exists INVENTARIO (SEQ_INVENTARIO integer primary key);\n"));
}

void criaBanco(const QString &caminho)
{
    // Creates the file when it is missing, then applies the minimal schema through the returned
    // connection.
    auto db = Database::open(caminho, Database::OpenMode::CreateIfMissing);
    criaEsquemaMinimo(*db);
}

// Inserts through Database::current(), so it works only while a current connection is set, either
// by the sequence inside a port call or by the operador setup in desfechos. By default it inserts
// a person with a fixed CPF who is not a distributor.
void inserePessoa(const QString &categoria, const QVariant &cpf = QStringLiteral("12345678909"),
                  const QString &distribuidor = QStringLiteral("N"))
{
    Database::current()->exec(
        QStringLiteral("insert into PESSOA (COD_CATEGORIA_PESSOA, NUM_CPF_CNPJ, NOM_PESSOA, NOM_SIGLA, "
                       "SIT_DISTRIBUIDOR) values (?, ?, 'Nome', 'SIGLA', ?)"),
        {categoria, cpf, distribuidor});
}

// Ports that record what the sequence asked for and do what each test scripts.
class PortasFalsas : public Portas
{
public:
    // Tags of every port call in the order made. desfechos matches expected tags in that order but
    // allows other calls between them.
    QStringList chamadas;
    // These flags script the fake windows: whether the terms are accepted and which registrations
    // are saved.
    bool aceitaTermo = true;
    bool gravaEstabelecimento = true;
    bool distribuidor = false;
    bool gravaResponsavel = true;
    QString categoriaResponsavel = QStringLiteral("RET");
    bool gravaOperador = true;
    bool loginEntra = true;
    QString categoriaLogin = QStringLiteral("RET");
    bool falhaEstrutura = false;
    bool atualizacaoReal = false;  // the program's own upgrade on an installed database
    // Each upgrade overwrites this field, so after several starts it holds only the last scope
    // asked for.
    AtualizacaoBanco::Alcance alcance = AtualizacaoBanco::Alcance::Completo; // of the last upgrade
    QString motivoReparo;
    // This counter is separate from segundoPlano, so a test can tell a check before the login from
    // one queued after it.
    int verificacoes = 0;          // quick checks made before the login
    QStringList segundoPlano;      // files given to the background check
    QString copiaRestaurada;   // a database file the restore copies into place; empty: restore fails

    // Accepting writes the terms file the sequence looks for. Refusing leaves it absent, which
    // desfechos expects to end in TermoRecusado.
    void mostraTermoUso() override
    {
        chamadas << "termo";
        if (aceitaTermo) {
            QFile f(Sistema.PastaSistema + ArquivoTermoUso);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("termo");
        }
    }
    // Records the backup's file name, then puts copiaRestaurada in place of the database. The
    // destination is removed first because QFile::copy does not overwrite an existing file.
    bool restauraCopiaSeguranca(const QString &arquivo) override
    {
        chamadas << "restaura:" + QFileInfo(arquivo).fileName();
        if (copiaRestaurada.isEmpty())
            return false;
        const QString destino = Sistema.PastaSistema + Sistema.ArquivoBanco;
        QFile::remove(destino);
        return QFile::copy(copiaRestaurada, destino);
    }
    // Always answers Reparado and keeps the reason, so tests can check that the sequence gave one.
    Reparo reparaBancoDados(const QString &, const QString &motivo) override
    {
        chamadas << "repara";
        motivoReparo = motivo;
        return Reparo::Reparado;
    }
    // Counts the quick check, then runs the real check from Portas, so a damaged file is still
    // reported as damaged.
    QString verificaBancoDados(Database &db) override
    {
        ++verificacoes;
        return Portas::verificaBancoDados(db);
    }
    // Only records the path; no check runs, so a test sees whether the full check was deferred
    // until after the login.
    void verificaBancoEmSegundoPlano(const QString &caminho) override { segundoPlano << caminho; }
    // Stores the scope asked for, which shows whether a clean end was believed. With
    // atualizacaoReal the real upgrade runs on the installed schema. Otherwise the minimal schema
    // is re-applied and an empty result returned. falhaEstrutura throws before either happens,
    // which the sequence must turn into EstruturaNaoAtualizada.
    AtualizacaoBanco::Resultado atualizaBancoDados(Database &db, AtualizacaoBanco::Alcance a) override
    {
        chamadas << "estrutura";
        alcance = a;
        if (falhaEstrutura)
            throw Error(QStringLiteral("falha na migração"));
        if (atualizacaoReal)
            return AtualizacaoBanco::executa(db, {}, a);
        criaEsquemaMinimo(db);
        return {};
    }
    void iniciaConectividade() override { chamadas << "conectividade"; }
    void suspendeConectividade(bool s) override { chamadas << (s ? "suspende" : "retoma"); }
    void habilitaMenu(bool h) override { chamadas << (h ? "menu:on" : "menu:off"); }
    // With gravaEstabelecimento false the register window is abandoned and no 'EST' row exists.
    // The distributor flag is stored as 'S'.
    void cadastraEstabelecimento() override
    {
        chamadas << "cadEstabelecimento";
        if (gravaEstabelecimento)
            inserePessoa("EST", "12345678000195", distribuidor ? "S" : "N");
    }
    // categoriaResponsavel decides whether the responsible person also appears in vw_login.
    void cadastraResponsavelTecnico() override
    {
        chamadas << "cadResponsavel";
        if (gravaResponsavel)
            inserePessoa(categoriaResponsavel, QStringLiteral("11144477735"));
    }
    void cadastraOperador() override
    {
        chamadas << "cadOperador";
        if (gravaOperador)
            inserePessoa("OPE");
    }
    // Without loginEntra the user globals stay as they were, which the sequence must read as a
    // closed login.
    void mostraLogin() override
    {
        chamadas << "login";
        if (loginEntra) {
            Usuario.NomPessoa = QStringLiteral("Farmacêutica");
            Usuario.CodCategoriaPessoa = categoriaLogin;
        }
    }
    // Reads back what cadastraEstabelecimento stored. An empty NomSigla for the distributor gives
    // a title with nothing after the separator, as the desfechos rows expect.
    void atualizarStatusEstabelecimento() override
    {
        chamadas << "status";
        const QVariant d = Database::current()->scalar(
            QStringLiteral("select SIT_DISTRIBUIDOR from vw_estabelecimento"));
        Estabelecimento.SitDistribuidor = d.toString() == QStringLiteral("S");
        Estabelecimento.NumCpfCnpj = Database::current()
                                         ->scalar(QStringLiteral("select NUM_CPF_CNPJ from vw_estabelecimento"))
                                         .toString();
        Estabelecimento.NomSigla = distribuidor ? QString() : QStringLiteral("SIGLA"); // the distributor has none
    }
    // Recorded as "app|suffix", so the pair of titles can be matched as one tag.
    void defineTitulos(const QString &app, const QString &sufixo) override { chamadas << app + "|" + sufixo; }
    void aplicaPermissoesOperador() override { chamadas << "permissoes"; }
    void importaListaProdutos() override { chamadas << "listaProdutos"; }
    void abreInventario() override { chamadas << "inventario"; }
    void mostraImportarMovimentacao(bool v) override { chamadas << (v ? "importarMov:on" : "importarMov:off"); }
    void armaTimerStatusTransmissao() override { chamadas << "timerStatus"; }
};

// A folder as an installation leaves it: database with the schema, terms accepted.
void instala(const TempPastaSistema &pasta, bool termo = true)
{
    // The database is always created here, but the terms file only when asked.
    criaBanco(pasta.file("quivarel.dat"));
    // Only the presence of the terms file matters: it is created empty.
    if (termo) {
        QFile f(pasta.file(ArquivoTermoUso));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

} // namespace

// Each test builds its own folder, dialogs, ports and Sequencia, so call records never carry over
// between tests.
class TestInicializacao : public QObject
{
    Q_OBJECT

private slots:
    void criacaoPreparaAsPastas()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        // criacao derives the bkp and nfe folders from the path, with a trailing slash, and
        // creates nfe/processadas and xml in a new folder without showing anything.
        seq.criacao(pasta.path());
        QCOMPARE(Sistema.PastaBkp, pasta.path() + "bkp/");
        QCOMPARE(Sistema.PastaNfe, pasta.path() + "nfe/");
        QVERIFY(QFileInfo(pasta.file("nfe/processadas")).isDir());
        QVERIFY(QFileInfo(pasta.file("xml")).isDir());
        QVERIFY(dialogs.shown().isEmpty());

        // An existing nfe folder without processadas is left as it is; a bkp that cannot be
        // created (a file is in the way) leaves PastaBkp empty and says why.
        TempPastaSistema outra;
        QDir().mkpath(outra.file("nfe"));
        // A plain file named bkp blocks the folder from being created.
        QFile(outra.file("bkp")).open(QIODevice::WriteOnly);
        Sequencia seq2(portas);
        seq2.criacao(outra.path());
        QVERIFY(!QFileInfo(outra.file("nfe/processadas")).exists());
        QCOMPARE(Sistema.PastaNfe, outra.path() + "nfe/");
        QVERIFY(Sistema.PastaBkp.isEmpty());
        QCOMPARE(dialogs.shown().size(), 1);
        // The message names the full path of the folder that failed, then "\n\r", then the reason
        // the folder is needed.
        QVERIFY(dialogs.lastText().startsWith("Não foi possível criar a pasta " + outra.path() + "bkp/\n\r"));
        QVERIFY(dialogs.lastText().endsWith("arquivar as cópias de segurança diárias."));
    }

    void exibicaoTestaAsGravacoes_data()
    {
        // This column has an existing comment; an empty value means nothing blocks the writes.
        QTest::addColumn<QString>("obstaculo");   // a folder where a file must be written
        QTest::addColumn<int>("desfecho");
        QTest::addColumn<QString>("inicio");
        // With no obstacle, exibicao returns Pronto and shows no dialog.
        QTest::newRow("livre") << QString() << int(Desfecho::Pronto) << QString();
        // A folder at the name of the write-test file makes that write fail, so the whole folder
        // is reported as not writable.
        QTest::newRow("pasta sem gravação") << ArquivoTesteGravacao << int(Desfecho::PastaSemGravacao)
                                            << QStringLiteral("Atenção.\n\rA pasta ");
        // A folder named like the configuration file stops it being written, which is reported as
        // a read-only configuration.
        QTest::newRow("ini somente leitura") << QStringLiteral("quivarel.ini")
                                             << int(Desfecho::ConfiguracaoSomenteLeitura)
                                             << QStringLiteral("Atenção.\n\rO arquivo quivarel.ini está com acesso "
                                                               "somente leitura.\n\r");
    }

    void exibicaoTestaAsGravacoes()
    {
        QFETCH(QString, obstaculo);
        QFETCH(int, desfecho);
        QFETCH(QString, inicio);
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        // The obstacle is made after criacao, so it sits exactly where exibicao expects to write a
        // file.
        if (!obstaculo.isEmpty())
            QDir().mkpath(pasta.file(obstaculo));
        QCOMPARE(int(seq.exibicao()), desfecho);
        if (inicio.isEmpty()) {
            QVERIFY(dialogs.shown().isEmpty());
            // A successful run leaves READONLY set to "0" in the configuration.
            QCOMPARE(IniFile(pasta.file("quivarel.ini")).readString("SISTEMA", "READONLY"), QString("0"));
        } else {
            QVERIFY2(dialogs.lastText().startsWith(inicio), qPrintable(dialogs.lastText()));
        }
    }

    void bancoAusente()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        const QString caminho = pasta.file("quivarel.dat");

        // "Não": the program ends.
        QCOMPARE(seq.timerLogin(), Desfecho::BancoAusenteRestauracaoRecusada);
        QCOMPARE(dialogs.lastText(), "Banco de Dados " + caminho + " não encontrado\n\r\n\rDeseja restaurar alguma "
                                     "cópia de segurança ?");
        // Refusing the restore creates nothing at the database path.
        QVERIFY(!QFile::exists(caminho));

        // "Sim" and the dialog cancelled: the error box, and the program ends.
        dialogs.clear();
        dialogs.answerConfirm(true);
        QCOMPARE(seq.timerLogin(), Desfecho::BancoAusenteRestauracaoFalhou);
        // Record 1 is the file-open dialog, which has no scripted answer, so it counts as
        // cancelled.
        QCOMPARE(dialogs.shown().at(1).kind, QString("open"));
        QVERIFY(dialogs.lastText().startsWith("Banco de Dados " + caminho + " não encontrado!\n\r"));
        QVERIFY(dialogs.lastText().endsWith(Sistema.UrlSite));

        // "Sim" with the last backup of the settings: restored, and start-up goes on.
        TempPastaSistema origem;
        criaBanco(origem.file("copia.dat"));
        QFile arquivo(pasta.file("bkp/ultimo.bkp"));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        // The settings name the last backup, so the sequence offers it through a choice instead of
        // a file dialog. The restore port then copies copiaRestaurada into place.
        Configuracao::abre().writeString("ULTIMO_BKP", "ARQUIVO", arquivo.fileName());
        portas.copiaRestaurada = origem.file("copia.dat");
        dialogs.clear();
        dialogs.answerConfirm(true);
        // The restored copy has no establishment and no books, so the empty-database dialog
        // follows. Answer 1 continues the start-up.
        dialogs.answerChoose(1);
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        QVERIFY(portas.chamadas.contains("restaura:ultimo.bkp"));
        QVERIFY(dialogs.texts().contains(MsgCopiaRecuperada));
    }

    void bancoAntigoEDeRestauracaoRemota()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        // The older extension takes the current name; a roll-back copy beside a database goes.
        QVERIFY(QFile::rename(pasta.file("quivarel.dat"), pasta.file("quivarel.mdb")));
        QFile(pasta.file("quivarel.dat.ant")).open(QIODevice::WriteOnly);
        // Answer 1 continues past the empty-database dialog of the freshly installed file.
        dialogs.answerChoose(1);
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        QVERIFY(!QFile::exists(pasta.file("quivarel.mdb")));
        QVERIFY(!QFile::exists(pasta.file("quivarel.dat.ant")));
        // fechaBanco releases the file so the test can rename it.
        seq.fechaBanco();

        // With the database gone, the roll-back copy is the database again.
        QVERIFY(QFile::rename(pasta.file("quivarel.dat"), pasta.file("quivarel.dat.ant")));
        // The globals left by a completed start are reset, and PastaSistema is set again because
        // the sequence reads it. criacao is not run a second time.
        RestauraGlobaisPadrao();
        Sistema.PastaSistema = pasta.path();
        dialogs.answerChoose(1);
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        QVERIFY(QFile::exists(pasta.file("quivarel.dat")));
    }

    // The file opens, but pages inside it were lost: caught at the start, sent to the repair with
    // the reason, and left as it was.
    void bancoDanificadoPorDentro()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        {
            auto db = Database::open(pasta.file("quivarel.dat"), Database::OpenMode::CreateIfMissing);
            criaEsquemaMinimo(*db);
            db->exec("create table DADOS (ID integer primary key, TEXTO text)");
            // 400 rows of 120 letters, cycling from 'a' to 'z', make the file larger than ten
            // 4096-byte blocks, as checked next. A block near the end can then be zeroed without
            // touching the start of the file.
            for (int i = 0; i < 400; ++i)
                db->exec("insert into DADOS (TEXTO) values (?)", {QString(120, QChar(u'a' + i % 26))});
        }
        QFile arquivo(pasta.file("quivarel.dat"));
        QVERIFY(arquivo.size() > 10 * 4096);
        QVERIFY(arquivo.open(QIODevice::ReadWrite));
        // Zeroes the third block from the end. The file still opens, so only a check of its
        // contents can find the damage.
        QVERIFY(arquivo.seek(arquivo.size() - 3 * 4096));
        arquivo.write(QByteArray(4096, '\0'));
        arquivo.close();
        // A snapshot of the damaged bytes, used to prove that the sequence left the file exactly
        // as it was.
        const QByteArray danificado = [&] { arquivo.open(QIODevice::ReadOnly); return arquivo.readAll(); }();
        arquivo.close();

        QCOMPARE(seq.timerLogin(), Desfecho::BancoNaoReconhecido);
        // The repair is the only port call: no terms window, no upgrade and no login.
        QCOMPARE(portas.chamadas, QStringList{"repara"});
        QVERIFY(!portas.motivoReparo.isEmpty());
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QCOMPARE(arquivo.readAll(), danificado);
    }

    // After a clean end the start trusts the file it left, but pages zeroed in place (size and time
    // as they were) make an upgrade step fail on a damaged file: the whole file is then read before
    // the login, as after an unclean end, and goes to the repair; the login is not shown.
    void danoAchadoNaAtualizacaoVerificadoAntesDoLogin()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        dialogs.answerChoose(1);
        PortasFalsas portas;
        // The real upgrade must run here, because only its steps read the damaged tables.
        portas.atualizacaoReal = true;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        const QString banco = pasta.file("quivarel.dat");
        // Uses the full installed schema, which holds the tables whose pages are zeroed below.
        Esquema::criaBancoInstalado(banco);
        QFile(pasta.file(ArquivoTermoUso)).open(QIODevice::WriteOnly);
        QList<qint64> raizes;
        qint64 tamanhoPagina = 0;
        {
            auto db = Database::open(banco);
            // An establishment: a file without one would meet the damage in the count of its books.
            db->exec("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA) VALUES ('EST', 'Farmácia')");
            tamanhoPagina = db->scalar("PRAGMA page_size").toLongLong();
            // Keeps the root pages of two tables. Zeroing them damages those tables while the file
            // size stays the same.
            QSqlQuery q = db->exec("SELECT rootpage FROM sqlite_master WHERE tbl_name IN ('TRANSMISSAO', "
                                   "'SAIDA_PRODUTO_PERDA') AND rootpage > 0");
            while (q.next())
                raizes << q.value(0).toLongLong();
        }
        // At least two root pages are needed, or nothing would be damaged below.
        QVERIFY(raizes.size() >= 2);
        // The clean end is recorded before the damage, so the sequence starts out trusting the
        // file.
        EstadoBanco::registraFimLimpo(banco);

        // Size and times are taken before writing, so they can be restored and the record still
        // matches.
        struct stat antes{};
        QCOMPARE(::stat(QFile::encodeName(banco).constData(), &antes), 0);
        QFile arquivo(banco);
        QVERIFY(arquivo.open(QIODevice::ReadWrite));
        for (const qint64 raiz : raizes) {
            // Database pages are numbered from 1, so page n starts at (n - 1) times the page size.
            QVERIFY(arquivo.seek((raiz - 1) * tamanhoPagina));
            arquivo.write(QByteArray(tamanhoPagina, '\0'));
        }
        arquivo.close();
        // Puts the access and modification times back as they were before the write.
        const timespec tempos[2] = {antes.st_atim, antes.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(banco).constData(), tempos, 0), 0);
        QCOMPARE(QFileInfo(banco).size(), qint64(antes.st_size));

        QCOMPARE(seq.timerLogin(), Desfecho::BancoNaoReconhecido);
        QCOMPARE(portas.alcance, AtualizacaoBanco::Alcance::SoEscritoPeloPrograma); // the clean end was believed
        // Exactly one quick check, made after the upgrade met the damage and before any login.
        QCOMPARE(portas.verificacoes, 1);
        QCOMPARE(portas.chamadas, (QStringList{"estrutura", "repara"}));
        QVERIFY(!portas.motivoReparo.isEmpty());
        // Nothing is queued for the background check, because the login was never reached.
        QVERIFY(portas.segundoPlano.isEmpty());
        // A step that met damage does not promise to try again: the file goes to the repair.
        QVERIFY(!dialogs.texts().join('\n').contains(AtualizacaoBanco::MsgPassosComFalha.left(40)));
        // Nothing recorded as a clean end: the next start reads the file whole too.
        seq.registraFimLimpo();
        // registraFimLimpo writes nothing after a damaged start, so no record file exists.
        QVERIFY(!QFile::exists(EstadoBanco::caminhoRegistro(banco)));
    }

    void arquivoQueNaoEhBanco()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        QFile lixo(pasta.file("quivarel.dat"));
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' have no database header, so the file is not recognised as a database
        // at all.
        lixo.write(QByteArray(8192, 'x'));
        lixo.close();

        // Not a database: the repair runs and the program ends.
        QCOMPARE(seq.timerLogin(), Desfecho::BancoNaoReconhecido);
        // The repair is the only call, and the result ends the program.
        QCOMPARE(portas.chamadas, QStringList{"repara"});

        // The good file of an interrupted repair takes the place of the broken one, which is kept.
        criaBanco(pasta.file("_quivarel.dat"));
        QFile(pasta.file(ArquivoTermoUso)).open(QIODevice::WriteOnly);
        portas.chamadas.clear();
        dialogs.answerChoose(1);
        // This start returns Pronto without the repair, so the good file was used in place of the
        // broken one.
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        QVERIFY(!portas.chamadas.contains("repara"));
        QVERIFY(!QFile::exists(pasta.file("_quivarel.dat")));
        // The broken file is set aside under a name ending in ".err", with its 8192 bytes intact.
        const QStringList afastados = QDir(pasta.path()).entryList({"quivarel *.err"});
        QCOMPARE(afastados.size(), 1);
        QCOMPARE(QFileInfo(pasta.path() + afastados.first()).size(), qint64(8192));
    }

    // The whole file is read before the login only after an unclean end or a change made outside
    // the program; otherwise after the login, in the background. Each start takes the record away.
    void verificacaoAntesOuDepoisDoLogin_data()
    {
        QTest::addColumn<QString>("fim");
        QTest::addColumn<bool>("antes");
        // A clean end that is still valid is the one case where the check waits until after the
        // login.
        QTest::newRow("fim limpo") << "limpo" << false;
        QTest::newRow("fim interrompido (sem registro)") << "interrompido" << true;
        QTest::newRow("alterado fora do programa") << "alterado" << true;
        QTest::newRow("substituído fora do programa") << "substituido" << true;
        // The file is replaced at start-up by a restore the program itself did, so that change
        // does not count as one made outside.
        QTest::newRow("fim limpo, cópia restaurada no início") << "restaurado" << false;
    }

    void verificacaoAntesOuDepoisDoLogin()
    {
        QFETCH(QString, fim);
        QFETCH(bool, antes);
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        const QString banco = pasta.file("quivarel.dat");
        // Every row except "interrompido" records a clean end before anything else happens.
        if (fim != "interrompido")
            EstadoBanco::registraFimLimpo(banco);
        if (fim == "alterado") {
            // A write through another connection changes the file after the record was taken.
            auto db = Database::open(banco);
            db->exec("insert into INVENTARIO (SEQ_INVENTARIO) values (7)");
        } else if (fim == "substituido") {
            // A rename followed by a copy leaves the same contents in a different file, which must
            // count as a replacement.
            QVERIFY(QFile::rename(banco, banco + ".x"));
            QVERIFY(QFile::copy(banco + ".x", banco));
        }
        QTemporaryDir origem;
        if (fim == "restaurado") {
            // The empty database's "Restaurar": another file takes the database's place.
            criaBanco(origem.filePath("copia.dat"));
            const QString copia = pasta.file("bkp/ultimo.bkp");
            QFile(copia).open(QIODevice::WriteOnly);
            Configuracao::abre().writeString("ULTIMO_BKP", "ARQUIVO", copia);
            portas.copiaRestaurada = origem.filePath("copia.dat");
            // Answer 2 chooses "Restaurar" in the empty-database dialog, and answer 1 in the other
            // rows chooses "Prosseguir".
            dialogs.answerChoose(2);
        } else {
            dialogs.answerChoose(1);
        }
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        // verificacoes counts only the quick check before the login.
        QCOMPARE(portas.verificacoes, antes ? 1 : 0);
        // The full check, which a clean end needs, always follows the login.
        QCOMPARE(portas.segundoPlano, QStringList{banco});
        // The start consumes the clean-end record in every row.
        QVERIFY(!QFile::exists(EstadoBanco::caminhoRegistro(banco)));
        QCOMPARE(portas.chamadas.contains("restaura:ultimo.bkp"), fim == "restaurado");
        // The clean-ups read the whole books unless the file is as the program left it.
        QCOMPARE(portas.alcance, fim == "limpo" ? AtualizacaoBanco::Alcance::SoEscritoPeloPrograma
                                                : AtualizacaoBanco::Alcance::Completo);

        // An orderly end records the file as the run left it, once the full check passed; the next
        // start finds it unchanged.
        seq.marcaBancoVerificado();
        seq.registraFimLimpo();
        // A clean end is not recorded while the connection stays open.
        QVERIFY(!QFile::exists(EstadoBanco::caminhoRegistro(banco))); // the connection is still open
        seq.fechaBanco();
        seq.registraFimLimpo();
        // With the file closed and its check passed, the record now exists and consomeFimLimpo
        // accepts it.
        QVERIFY(EstadoBanco::consomeFimLimpo(banco));
        // A run that found the file damaged (and was not repaired) records nothing.
        seq.marcaBancoSuspeito();
        seq.registraFimLimpo();
        QVERIFY(!QFile::exists(EstadoBanco::caminhoRegistro(banco)));
    }

    // What an interrupted backup or restore left is gone after a start; everything else stays.
    void sobrasRemovidasNoInicio()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        // Leftovers carry the random suffixes of interrupted copies, restores and partial backups.
        // Some have a WAL companion file, and some are hidden files in bkp.
        const QStringList sobras{"copia-a1B2c3.tmp", "restaurar-Zz9Yy8.tmp", "restaurar-Zz9Yy8.tmp-wal",
                                 CopiaSeguranca::ArquivoRestauracaoRemota,
                                 "bkp/.BD12345678000195 2026-12-01 101010.bkp-q1W2e3.parcial",
                                 "bkp/.BD12345678000195 2026-12-01 101010.bkp-q1W2e3.parcial.R4t5Y6",
                                 "bkp/.antiga.bkp-AbCdEf"};
        // Names close to the leftovers that must stay: finished backups, .tmp files without the
        // prefix pattern, and the database itself.
        const QStringList mantidos{"bkp/BD12345678000195 2026-12-01 101010.bkp", "bkp/copia.bkp", "notas.tmp",
                                   "copia-de-hoje.tmp", "quivarel.dat"};
        // The existence check skips files already there, since instala has already created
        // quivarel.dat.
        for (const QString &nome : sobras + mantidos) {
            QFile f(pasta.file(nome));
            if (!f.exists())
                QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(nome));
        }
        dialogs.answerChoose(1);
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        for (const QString &nome : sobras)
            QVERIFY2(!QFile::exists(pasta.file(nome)), qPrintable(nome));
        for (const QString &nome : mantidos)
            QVERIFY2(QFile::exists(pasta.file(nome)), qPrintable(nome));
    }

    // The copy from before a restore stays while a start has not gone through (the restored file's
    // upgrade failed), and goes once one has.
    void copiaAnteriorAteUmInicioCompleto()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        // The path of the copy kept from before a restore, derived from the database's path.
        const QString anterior = CopiaSeguranca::caminhoAnterior(pasta.file("quivarel.dat"));
        criaBanco(anterior);
        portas.falhaEstrutura = true;
        dialogs.answerChoose(1);
        // A failed upgrade counts as a start that did not go through, so the copy must still exist
        // afterwards.
        QCOMPARE(seq.timerLogin(), Desfecho::EstruturaNaoAtualizada);
        QVERIFY(QFile::exists(anterior));
        seq.fechaBanco();

        RestauraGlobaisPadrao();
        Sistema.PastaSistema = pasta.path();
        portas.falhaEstrutura = false;
        dialogs.answerChoose(1);
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        // After a complete start, the copy from before the restore is removed.
        QVERIFY(!QFile::exists(anterior));
    }

    // A database that cannot be written is said at the start, before any window opens.
    void bancoSomenteLeituraDitoNoInicio_data()
    {
        QTest::addColumn<QString>("imutavel");
        QTest::newRow("o arquivo") << "quivarel.dat";
        QTest::newRow("o journal ao lado") << "quivarel.dat-wal";
    }

    void bancoSomenteLeituraDitoNoInicio()
    {
        QFETCH(QString, imutavel);
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        // Another connection keeps the journal beside the file (the test runs as root: only the
        // immutable attribute makes a file read-only for it).
        auto outra = Database::open(pasta.file("quivarel.dat"));
        // The write makes the second connection hold the journal beside the file while the
        // sequence starts.
        outra->exec("insert into INVENTARIO (SEQ_INVENTARIO) values (1)");
        const QString alvo = pasta.file(imutavel);
        // The test is skipped where the immutable attribute cannot be set.
        if (QProcess::execute("chattr", {"+i", alvo}) != 0)
            QSKIP("chattr +i is not available here");
        // The guard removes the attribute when the test leaves by any path, so the temporary
        // folder can be deleted.
        const auto libera = qScopeGuard([&] { QProcess::execute("chattr", {"-i", alvo}); });
        QCOMPARE(seq.timerLogin(), Desfecho::BancoInacessivel);
        // No port was called: the read-only state is found before the terms window or the upgrade.
        QVERIFY(portas.chamadas.isEmpty());
        QVERIFY2(dialogs.lastText().contains("somente para leitura"), qPrintable(dialogs.lastText()));
        // The message is in Portuguese and must not include the database driver's English word.
        QVERIFY(!dialogs.lastText().contains("readonly"));
    }

    // A data folder that cannot be locked is named with the reason, in Portuguese (a path that is a
    // file, not a folder; a folder that is not there), and nothing is held.
    void travaNaoTomadaDitaEmPortugues_data()
    {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("a pasta é um arquivo") << "arquivo" << "uma parte do caminho não é uma pasta";
        QTest::newRow("a pasta não existe") << "sumida" << "o caminho não existe";
    }

    void travaNaoTomadaDitaEmPortugues()
    {
        QFETCH(QString, pasta);
        QFETCH(QString, motivo);
        TempPastaSistema raiz;
        QFile(raiz.file("arquivo")).open(QIODevice::WriteOnly);
        // After a failed take the lock pointer must stay empty, so nothing is held.
        std::unique_ptr<FolderLock> trava;
        QString erro;
        // The lock file sits beside the folder, named after it with ".trava" added.
        QCOMPARE(FolderLock::take(raiz.file(pasta), raiz.file(pasta + ".trava"), trava, &erro),
                 FolderLock::Result::Failed);
        QVERIFY(!trava);
        // The reason is appended after a colon, and the message ends with a full stop.
        QCOMPARE(erro, "Não foi possível travar " + raiz.file(pasta) + " para uso exclusivo desta cópia do QUIVAREL: "
                           + motivo + ".");
    }

    void bancoInacessivelNaoEhReparado()
    {
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        // Something that exists under the database's name but cannot be opened.
        QDir().mkpath(pasta.file("quivarel.dat"));
        criaBanco(pasta.file("_quivarel.dat"));
        QCOMPARE(seq.timerLogin(), Desfecho::BancoInacessivel);
        QVERIFY(portas.chamadas.isEmpty());
        QVERIFY(dialogs.lastText().startsWith("Não foi possível abrir o banco de dados "));
        QVERIFY(QFileInfo(pasta.file("quivarel.dat")).isDir());
        // Unlike a broken file, a path that cannot be opened is neither repaired nor replaced by
        // the leftover good copy. Both stay where they are.
        QVERIFY(QFile::exists(pasta.file("_quivarel.dat")));
    }

    // Each run starts from an installed folder; the row says what the user does and where
    // the sequence stops.
    void desfechos_data()
    {
        QTest::addColumn<QString>("cenario");
        QTest::addColumn<int>("desfecho");
        QTest::addColumn<QStringList>("esperadas");   // calls that must have happened, in order
        QTest::addColumn<QStringList>("ausentes");    // calls that must not have happened

        QTest::newRow("termo recusado") << "termo-recusado" << int(Desfecho::TermoRecusado)
                                        << QStringList{"termo"} << QStringList{"estrutura"};
        // The terms file is missing here, so the terms window is shown. The empty-database dialog
        // is then closed and the file dialog cancelled, so the start ends before the upgrade.
        QTest::newRow("banco vazio, janela fechada, restauração falha")
            << "vazio-fechado" << int(Desfecho::BancoVazioRestauracaoFalhou) << QStringList{"termo"}
            << QStringList{"estrutura"};
        QTest::newRow("estrutura falha") << "estrutura" << int(Desfecho::EstruturaNaoAtualizada)
                                         << QStringList{"estrutura"} << QStringList{"conectividade"};
        QTest::newRow("estabelecimento abandonado")
            << "sem-estabelecimento" << int(Desfecho::SemEstabelecimento)
            << QStringList{"estrutura", "conectividade", "menu:off", "cadEstabelecimento"}
            << QStringList{"cadResponsavel"};
        QTest::newRow("responsável abandonado")
            << "sem-responsavel" << int(Desfecho::SemResponsavelTecnico)
            << QStringList{"cadEstabelecimento", "status", "menu:off", "cadResponsavel"} << QStringList{"login"};
        QTest::newRow("ninguém entra")
            << "sem-usuario" << int(Desfecho::SemUsuario) << QStringList{"cadResponsavel", "menu:off", "cadOperador"}
            << QStringList{"login"};
        QTest::newRow("login fechado") << "login-fechado" << int(Desfecho::LoginFechado)
                                       << QStringList{"suspende", "login", "retoma"} << QStringList{"menu:on"};
        // A pharmacy with no books: the title pair with the sigla, the login, the menu, then the
        // inventory and the status timer. No operator permissions are applied for a 'RET' login.
        QTest::newRow("farmácia sem inventário")
            << "farmacia" << int(Desfecho::Pronto)
            << QStringList{"QUIVAREL em SIGLA| - SIGLA", "login", "menu:on", "status", "inventario",
                           "importarMov:off", "timerStatus"}
            << QStringList{"permissoes", "cadOperador"};
        // A distributor has no sigla after the separator and is not sent to the inventory.
        QTest::newRow("distribuidor sem inventário")
            << "distribuidor" << int(Desfecho::Pronto) << QStringList{"QUIVAREL em |", "login", "menu:on", "timerStatus"}
            << QStringList{"inventario"};
        // The database already holds an establishment, an operator and an inventory row. A login
        // as 'OPE' then applies the operator permissions.
        QTest::newRow("operador") << "operador" << int(Desfecho::Pronto) << QStringList{"login", "permissoes"}
                                  << QStringList{};
        // When the product list file is present, it is imported between the status read and the
        // inventory.
        QTest::newRow("lista de produtos") << "lista" << int(Desfecho::Pronto)
                                           << QStringList{"status", "listaProdutos", "inventario"} << QStringList{};
    }

    void desfechos()
    {
        QFETCH(QString, cenario);
        QFETCH(int, desfecho);
        QFETCH(QStringList, esperadas);
        QFETCH(QStringList, ausentes);

        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        // The terms file is installed except for scenarios starting with "termo" or "vazio", which
        // must see the terms window.
        instala(pasta, !cenario.startsWith("termo") && !cenario.startsWith("vazio"));
        portas.aceitaTermo = cenario != "termo-recusado";
        portas.falhaEstrutura = cenario == "estrutura";
        portas.gravaEstabelecimento = cenario != "sem-estabelecimento";
        portas.distribuidor = cenario == "distribuidor";
        portas.gravaResponsavel = cenario != "sem-responsavel";
        if (cenario == "sem-usuario") {
            // A 'RT?' person is absent from vw_login, so with no operator saved nobody can log in.
            portas.categoriaResponsavel = QStringLiteral("RT?");   // a responsible who cannot log in
            portas.gravaOperador = false;
        }
        portas.loginEntra = cenario != "login-fechado";
        if (cenario == "operador") {
            // The current connection is set only while inserePessoa runs, then cleared before the
            // sequence opens its own.
            auto db = Database::open(pasta.file("quivarel.dat"));
            Database::setCurrent(db.get());
            inserePessoa("EST", "12345678000195");
            inserePessoa("OPE");
            db->exec("insert into INVENTARIO (SEQ_INVENTARIO) values (1)");
            Database::setCurrent(nullptr);
        }
        if (cenario == "lista")
            QFile(pasta.file(ArquivoListaProdutos)).open(QIODevice::WriteOnly);
        // "vazio-fechado" leaves the choice unanswered, so the empty-database dialog counts as
        // closed.
        if (cenario != "vazio-fechado")
            dialogs.answerChoose(1);   // "Prosseguir"

        // The scenario decides which category is copied into Usuario when the login succeeds.
        if (cenario == "operador")
            portas.categoriaLogin = QStringLiteral("OPE");

        QCOMPARE(int(seq.timerLogin()), desfecho);
        // Each expected call is searched for from just after the previous match, so the list must
        // appear in this order. Other calls may fall in between.
        qsizetype desde = 0;
        for (const QString &chamada : esperadas) {
            const qsizetype i = portas.chamadas.indexOf(chamada, desde);
            QVERIFY2(i >= 0, qPrintable(chamada + " em " + portas.chamadas.join(", ")));
            desde = i + 1;
        }
        for (const QString &chamada : ausentes)
            QVERIFY2(!portas.chamadas.contains(chamada), qPrintable(chamada));
        if (cenario == "farmacia")
            QVERIFY(dialogs.texts().contains(MsgInventarioNecessario));
        if (cenario == "vazio-fechado") {
            // The first dialog is the empty-database dialog, and the second is the file dialog of
            // the failed restore.
            QCOMPARE(dialogs.shown().first().caption, TituloBancoVazio);
            QCOMPARE(dialogs.shown().at(1).kind, QString("open"));
        }
    }

    // A file without the establishment is called empty only when it holds no books: one holding
    // them lost its register (damage, a repair) and says so, asking for it again ("Prosseguir") or
    // offering a backup.
    void semEstabelecimento_data()
    {
        QTest::addColumn<int>("inventario");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem livros") << 0 << TituloBancoVazio << HtmlBancoVazio;
        QTest::newRow("com inventário") << 2 << TituloSemEstabelecimento
                                        << htmlSemEstabelecimento("2 linha(s) de inventário");
    }

    void semEstabelecimento()
    {
        QFETCH(int, inventario);
        QFETCH(QString, titulo);
        QFETCH(QString, texto);
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        {
            auto db = Database::open(pasta.file("quivarel.dat"));
            // Inserts the given number of inventory rows. Zero rows leaves a file with no books.
            for (int i = 1; i <= inventario; ++i)
                db->exec("insert into INVENTARIO (SEQ_INVENTARIO) values (?)", {i});
        }
        dialogs.answerChoose(1); // "Prosseguir"
        // The result is not checked here: only the first dialog and the register call matter.
        seq.timerLogin();
        QCOMPARE(dialogs.shown().value(0).caption, titulo);
        QCOMPARE(dialogs.texts().value(0), texto);
        // Both variants of the dialog offer "Restaurar" and "Prosseguir".
        QVERIFY(texto.contains("Restaurar") && texto.contains("Prosseguir"));
        QVERIFY2(portas.chamadas.contains("cadEstabelecimento"), qPrintable(portas.chamadas.join(", ")));
    }

    void modoSuporte_data()
    {
        QTest::addColumn<bool>("marcador");
        QTest::addColumn<bool>("senhaConfigurada");
        // This column has an existing comment; each row pairs a marker file and a configured hash
        // with what is typed.
        QTest::addColumn<QString>("digitada");   // empty: the question is cancelled
        QTest::addColumn<bool>("suporte");
        // The hash is made from "suporte", and " Suporte " is still accepted, so surrounding
        // spaces and letter case do not matter.
        QTest::newRow("marcador e senha certa") << true << true << " Suporte " << true;
        QTest::newRow("marcador e senha errada") << true << true << "outra" << false;
        QTest::newRow("marcador, pergunta cancelada") << true << true << "" << false;
        QTest::newRow("marcador sem senha configurada") << true << false << "suporte" << false;
        QTest::newRow("sem marcador") << false << true << "suporte" << false;
    }

    void modoSuporte()
    {
        QFETCH(bool, marcador);
        QFETCH(bool, senhaConfigurada);
        QFETCH(QString, digitada);
        QFETCH(bool, suporte);
        TempPastaSistema pasta;
        ScriptedDialogs dialogs;
        PortasFalsas portas;
        portas.loginEntra = true;
        Sequencia seq(portas);
        seq.criacao(pasta.path());
        instala(pasta);
        if (marcador)
            QFile(pasta.file(Configuracao::marcadorSuportePadrao())).open(QIODevice::WriteOnly);
        if (senhaConfigurada)
            Configuracao::abre().writeString("SERVICOS", "SENHA_SUPORTE_HASH", PasswordHash::hash("suporte"));
        // std::nullopt makes the password question count as cancelled.
        dialogs.answerInput(digitada.isEmpty() ? std::nullopt : std::optional<QString>(digitada));
        dialogs.answerChoose(1);
        QCOMPARE(seq.timerLogin(), Desfecho::Pronto);
        QCOMPARE(Sistema.ModoAdministrador, suporte);
        // Support mode replaces the login window, so the login port is called only when support
        // mode is off.
        QCOMPARE(portas.chamadas.contains("login"), !suporte);
        // The password is asked for only when both the marker file and the stored hash exist.
        const bool perguntou = marcador && senhaConfigurada;
        QCOMPARE(std::any_of(dialogs.shown().cbegin(), dialogs.shown().cend(),
                             [](const ScriptedDialogs::Shown &s) { return s.kind == "input"; }),
                 perguntou);
        // A wrong password is told to the user, and a cancelled question is not.
        QCOMPARE(dialogs.texts().contains(MsgSenhaSuporteInvalida), perguntou && digitada == "outra");
        if (suporte) {
            // Support mode fills in a fixed user with 'RET' category instead of asking for a
            // login.
            QCOMPARE(Usuario.NomPessoa, QString("Administrador"));
            QCOMPARE(Usuario.NumCpfCnpj, QString("00000000000"));
            QCOMPARE(Usuario.CodCategoriaPessoa, QString("RET"));
        }
    }

    void tarefasAposConexao()
    {
        TempPastaSistema pasta;
        // verificaVersao returns instalando, and haJanelasAbertas returns janelas, which stays
        // false here.
        struct Falsas : PortasConexao {
            QStringList chamadas;
            bool instalando = false;
            bool janelas = false;
            bool verificaVersao() override { chamadas << "versao"; return instalando; }
            void mostraEnquete(const QString &e) override { chamadas << e; }
            void mostraNovidades() override { chamadas << "novidades"; }
            bool haJanelasAbertas() override { return janelas; }
            void abreInformesTecnicos() override { chamadas << "informes"; }
            void mostraVerificarStatusTransmissao() override { chamadas << "status"; }
            void executaSqlRemoto() override { chamadas << "sql"; }
        } portas;
        Sistema.ModoAdministrador = true;
        Estabelecimento.NumCpfCnpj = QStringLiteral("12345678000195");
        Sistema.SeqEnquete = 7;
        TarefasAposConexao tarefas;
        QCOMPARE(tarefas.executa(portas), Desfecho::Pronto);
        // The survey URL is built from SeqEnquete and the establishment's CNPJ. On the first run
        // the news and the technical notes also appear.
        QCOMPARE(portas.chamadas,
                 (QStringList{"versao", Sistema.UrlSite + "quivarelweb/enquete/form_enquete.php?seq_enquete=7&cnpj="
                                            "12345678000195",
                              "novidades", "informes", "status", "sql"}));
        // The version is stored in the settings, which is what keeps the news from showing again
        // for the same version.
        QCOMPARE(Configuracao::abre().readString("ULTIMA_VEZ", "VERSAO"), VersaoSistema);

        // The news once per version, the technical notes once per run.
        portas.chamadas.clear();
        // A SeqEnquete of 0 means no survey is shown.
        Sistema.SeqEnquete = 0;
        QCOMPARE(tarefas.executa(portas), Desfecho::Pronto);
        QCOMPARE(portas.chamadas, (QStringList{"versao", "status", "sql"}));

        portas.instalando = true;
        // When the version check reports an update being installed, executa stops with
        // AtualizacaoInstalando.
        QCOMPARE(tarefas.executa(portas), Desfecho::AtualizacaoInstalando);
    }
};

QTEST_GUILESS_MAIN(TestInicializacao)
#include "tst_inicializacao.moc"
