#include "access/windows/uLogin.h"
#include "app/Inicializacao.h"
#include "app/windows/Programa.h"
#include "app/windows/uMenu.h"
#include "frame/Configuracao.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "maintenance/AtualizacaoBanco.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/Esquema.h"
#include "maintenance/EstadoBanco.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/TestFiles.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <cstdio>

// The program started as its entry point starts it, on data folders in trouble: a database damaged
// in place after a clean end, and folders that do or do not hold an installation.
namespace {

const QString CpfResponsavel = QStringLiteral("52998224725");

// Starts the program on the data folder of the environment, logs in as the technical responsible,
// prints the start's outcome and runs until it is killed: the other program of a test.
const char *const ArgProgramaNaPasta = "--programa-na-pasta";

// Every file under `pasta` with its bytes' digest and its time (the journal's index, which readers
// write, left out).
QStringList conteudoDaPasta(const QString &pasta)
{
    QStringList linhas;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString arquivo = it.next();
        if (!arquivo.endsWith("-shm"))
            linhas << QDir(pasta).relativeFilePath(arquivo) + ' '
                          + QCryptographicHash::hash(readFile(arquivo), QCryptographicHash::Sha256).toHex() + ' '
                          + QFileInfo(arquivo).lastModified().toString(Qt::ISODateWithMs);
    }
    linhas.sort();
    return linhas;
}

// The login window, filled in as the technical responsible does.
void entraComoResponsavel(ModalDriver &janelas)
{
    janelas.on<TfLogin>("fLogin", [](TfLogin *login) {
        login->edtCpf->setText(CpfResponsavel);
        login->edtSenha->setText("rt");
        login->btnEntrar->click();
    });
}

} // namespace

class TestInicioComProblemas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    QString m_banco;
    qint64 m_tamanhoPagina = 0;

    // An installation in use, as a clean end leaves it: a distributor (no inventory question after
    // the login) with an inventory date, its technical responsible (password "rt"), enough clients
    // for PESSOA to span many pages, a product in stock and the terms accepted; the connection
    // closed and the clean end recorded.
    void instalacaoEmUso()
    {
        m_fx = std::make_unique<FixtureDb>();
        DadosEstabelecimento dados;
        dados.distribuidor = true;
        dados.datInventario = QDate(2026, 1, 31);
        m_fx->estabelecimento(dados);
        m_fx->pessoa("RET", "Farmacêutica", CpfResponsavel, {{"DES_SENHA_OPERADOR", PasswordHash::hash("rt")}});
        for (int i = 0; i < 300; ++i)
            m_fx->pessoa("CLI", QStringLiteral("Cliente %1 ").arg(i, 4, 10, QChar(u'0')) + QString(80, u'x'));
        const int produto = m_fx->produto("Clonazepam 2mg");
        m_fx->inventario(produto, "L1", 10);
        m_fx->estoque(produto, "L1", 2026, 1, 10);
        QFile termo(m_fx->pasta().file(Inicializacao::ArquivoTermoUso));
        QVERIFY(termo.open(QIODevice::WriteOnly));
        termo.close();
        Configuracao::gravaEstoqueRecalculado();
        m_banco = m_fx->arquivoBanco();
        m_tamanhoPagina = m_fx->db().scalar("PRAGMA page_size").toLongLong();
        Database::setCurrent(nullptr);
        m_fx->db().close();
        EstadoBanco::registraFimLimpo(m_banco);
    }

    // The program's own upgrade has run on the installation (a start that meets nothing to do then
    // writes nothing), and a backup of it was made at `copia`, recorded as the last one when `ultima`.
    void atualizadaComCopia(const QString &copia, bool ultima)
    {
        auto db = Database::open(m_banco);
        AtualizacaoBanco::executa(*db);
        db->close();
        QVERIFY(CopiaSeguranca::CompactarArquivo(m_banco, copia));
        if (ultima)
            Configuracao::abre().writeString(Configuracao::SecUltimoBkp, Configuracao::KeyArquivo, copia);
    }

    qint64 raiz(const QString &nome)
    {
        auto db = Database::open(m_banco);
        const qint64 pagina = db->scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {nome}).toLongLong();
        db->close();
        // Opening and closing left the file as it was: the clean end still holds.
        EstadoBanco::registraFimLimpo(m_banco);
        return pagina;
    }

    // The pages a row's damage names: a table's or an index's root, its last leaf, the file's last.
    QList<qint64> paginasDanificadas(const QString &dano)
    {
        if (dano == "ultima pagina")
            return {QFileInfo(m_banco).size() / m_tamanhoPagina};
        const QStringList partes = dano.split(u' ');
        const qint64 pagina = raiz(partes.at(1));
        return {partes.at(0) == "raiz" ? pagina : leafPages(m_banco, pagina, m_tamanhoPagina).last()};
    }

    // The program started as its entry point starts it, once its start-up has ended.
    static Programa inicia()
    {
        Programa programa = IniciaPrograma();
        SignalWaiter fim(programa.menu.get(), &TfMenu::inicializacaoConcluida);
        fim.waitUntil(1, QStringLiteral("the end of the start-up"));
        return programa;
    }

    // The program started and gone into as the technical responsible, the login its only window;
    // what it showed on the way.
    static QStringList entraSemPergunta(Programa &programa)
    {
        ScriptedDialogs dialogs;
        ModalDriver janelas;
        entraComoResponsavel(janelas);
        programa = inicia();
        janelas.stop();
        [&] {
            QVERIFY2(programa.menu->desfecho() == Inicializacao::Desfecho::Pronto,
                     qPrintable(dialogs.texts().join("\n---\n")));
            QCOMPARE(janelas.seen(), QStringList{"fLogin"});
        }();
        return dialogs.texts();
    }

    // A start after an unclean end (the file is read whole), through the login; what it showed.
    QStringList textosDoInicioDepoisDeFimSujo()
    {
        QFile::remove(EstadoBanco::caminhoRegistro(m_banco));
        Programa programa;
        return entraSemPergunta(programa);
    }

    // A start that ends the program calls QCoreApplication::exit(), after which every event loop
    // (a modal window's included) returns at once until the application's own loop runs again.
    static void retomaLaco()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

private slots:
    void initTestCase()
    {
        // The connectivity thread never leaves this machine in tests.
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
    }

    void cleanup()
    {
        m_fx.reset();
        retomaLaco();
    }

    // After a clean end, pages of a table met during the start (by the upgrade, by the ledger's
    // rebuild, by the reads before the login) were zeroed in place. Every such start reads the file
    // whole and goes to the repair, before the login; the repair cannot read the table whole and
    // says what it lost of it, offering the rescued file or a backup (the box closed: neither);
    // none says a failed step will be tried again, none records a clean end, and the next start does
    // the same.
    void danoNoInicioLevaAoReparo_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<bool>("recalculoPendente");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("raiz de PESSOA") << "raiz PESSOA" << false << "PESSOA";
        QTest::newRow("raiz de ESTOQUE, recálculo pendente") << "raiz ESTOQUE" << true << "ESTOQUE";
    }

    void danoNoInicioLevaAoReparo()
    {
        QFETCH(QString, dano);
        QFETCH(bool, recalculoPendente);
        QFETCH(QString, tabela);
        instalacaoEmUso();
        if (recalculoPendente)
            AtualizacaoBanco::marcaRecalculo();
        zeroPages(m_banco, paginasDanificadas(dano), m_tamanhoPagina);
        const qint64 tamanho = QFileInfo(m_banco).size();

        for (int inicio = 1; inicio <= 2; ++inicio) {
            if (inicio > 1)
                retomaLaco();
            ScriptedDialogs dialogs;
            ModalDriver janelas; // no window is expected: the login above all
            Programa programa = inicia();
            janelas.stop();

            QVERIFY2(janelas.seen().isEmpty(), qPrintable(janelas.seen().join(", ")));
            QVERIFY2(programa.menu->desfecho() == Inicializacao::Desfecho::BancoNaoReconhecido,
                     qPrintable(QString::number(inicio) + ": " + dialogs.texts().join("\n---\n")));
            const QString textos = dialogs.texts().join("\n---\n");
            QVERIFY2(!textos.contains("tentará novamente"), qPrintable(textos));
            QVERIFY2(!textos.contains("Não foi possível atualizar a estrutura"), qPrintable(textos));
            QVERIFY2(!textos.contains("Erro ao recalcuar"), qPrintable(textos));
            // The repair read the file, said which table it could not read whole; the file stays
            // under its name. A backup is offered and refused.
            QCOMPARE(dialogs.texts().size(), 2);
            QVERIFY2(dialogs.texts().at(0).contains("<li>" + tabela + ": 0 linha(s) recuperada(s)"),
                     qPrintable(textos));
            QCOMPARE(dialogs.lastText(), Inicializacao::msgBancoDanificadoPergunta(m_banco));
            QVERIFY(!QFile::exists(EstadoBanco::caminhoRegistro(m_banco)));
            QCOMPARE(QFileInfo(m_banco).size(), tamanho);
        }
    }

    // After a clean end, the root page of an index the start reads was zeroed in place. Every table
    // still reads whole: the repair rebuilds the file from them, its indexes built anew, without a
    // word of a backup; the program ends as after any repair, and the next start goes to the login
    // on the same rows.
    void danoEmIndiceReparado()
    {
        instalacaoEmUso();
        const auto contagens = [this] {
            auto db = Database::open(m_banco);
            QStringList n;
            for (const char *tabela : {"PESSOA", "PRODUTO", "ESTOQUE", "INVENTARIO"})
                n << QString::number(
                    db->scalar(QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(QLatin1String(tabela)))
                        .toInt());
            return n.join(u' ');
        };
        const QString antes = contagens();
        EstadoBanco::registraFimLimpo(m_banco);
        zeroPages(m_banco, paginasDanificadas("raiz IX_PESSOA_CATEGORIA"), m_tamanhoPagina);
        {
            ScriptedDialogs dialogs;
            ModalDriver janelas;
            Programa programa = inicia();
            janelas.stop();
            QVERIFY2(janelas.seen().isEmpty(), qPrintable(janelas.seen().join(", ")));
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::BancoNaoReconhecido);
            QCOMPARE(dialogs.texts(), QStringList{"Fim do procedimento de reparo"});
        }
        retomaLaco();
        {
            auto db = Database::open(m_banco);
            QCOMPARE(db->scalar("PRAGMA integrity_check").toString(), QString("ok"));
        }
        QCOMPARE(contagens(), antes);
        QVERIFY(QDir(m_fx->pasta().path()).entryList({"*.err", "*.ant", "_*"}, QDir::Files).isEmpty());

        Programa programa;
        entraSemPergunta(programa);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Database::current()->scalar("select count(*) from PESSOA where COD_CATEGORIA_PESSOA = 'CLI'").toInt(),
                 300);
    }

    // The repair cannot copy a file whose pages met on the way are zeroed, and a backup restored
    // from the menu needs a login: the start offers the backup a missing database gets, the last
    // one recorded or one picked in the dialog. The damaged file is kept aside, byte for byte, and
    // the start goes on to the login on the restored data. "Não", or no backup picked, ends the
    // program and leaves the folder as it was.
    void reparoImpossivelOfereceCopia_data()
    {
        QTest::addColumn<bool>("sim");
        QTest::addColumn<bool>("ultimaCopiaGravada");
        QTest::addColumn<bool>("escolheNoDialogo");
        QTest::addColumn<bool>("ultimaCopiaDanificada");
        QTest::newRow("Sim, a última cópia") << true << true << false << false;
        QTest::newRow("Sim, cópia escolhida no diálogo") << true << false << true << false;
        QTest::newRow("Sim, diálogo cancelado") << true << false << false << false;
        QTest::newRow("Sim, última cópia danificada, outra escolhida no diálogo") << true << true << true << true;
        QTest::newRow("Sim, última cópia danificada, diálogo cancelado") << true << true << false << true;
        QTest::newRow("Não") << false << true << false << false;
    }

    void reparoImpossivelOfereceCopia()
    {
        QFETCH(bool, sim);
        QFETCH(bool, ultimaCopiaGravada);
        QFETCH(bool, escolheNoDialogo);
        QFETCH(bool, ultimaCopiaDanificada);
        instalacaoEmUso();
        const QString copia = m_fx->pasta().file("copia.bkp");
        atualizadaComCopia(copia, ultimaCopiaGravada);
        zeroPages(m_banco, paginasDanificadas("raiz PESSOA"), m_tamanhoPagina);
        const QByteArray danificado = readFile(m_banco);
        if (ultimaCopiaDanificada) {
            // The last backup recorded was made of the damaged file.
            const QString copiaDanificada = m_fx->pasta().file("copia danificada.bkp");
            QVERIFY(CopiaSeguranca::CompactarArquivo(m_banco, copiaDanificada));
            Configuracao::abre().writeString(Configuracao::SecUltimoBkp, Configuracao::KeyArquivo, copiaDanificada);
        }

        const bool restaura = sim && ((ultimaCopiaGravada && !ultimaCopiaDanificada) || escolheNoDialogo);
        ScriptedDialogs dialogs;
        dialogs.answerConfirm(sim); // "Deseja restaurar alguma cópia de segurança ?"
        if (escolheNoDialogo)
            dialogs.answerFile(copia);
        ModalDriver janelas;
        entraComoResponsavel(janelas);
        Programa programa = inicia();
        janelas.stop();

        const QDir pasta(m_fx->pasta().path());
        const QStringList afastados = pasta.entryList({"quivarel *.err"}, QDir::Files);
        QStringList esperados{Inicializacao::msgBancoDanificadoPergunta(m_banco)};
        if (sim && ultimaCopiaDanificada)
            esperados << CopiaSeguranca::MsgBancoDanificado.arg("?");
        if (sim && (!ultimaCopiaGravada || ultimaCopiaDanificada))
            esperados << QString(); // the open dialog
        if (restaura)
            esperados << "Fim da atualização do estoque."
                      << Inicializacao::msgBancoAfastado(pasta.filePath(afastados.value(0))) + "\n\r\n\r"
                             + Inicializacao::MsgCopiaRecuperada;
        else if (sim)
            esperados << Inicializacao::MsgNenhumaCopiaRestaurada;
        QStringList textos = dialogs.texts();
        // The repair said what it could not read, and its rescued file was not taken.
        QVERIFY2(textos.value(0).contains("<li>PESSOA: 0 linha(s) recuperada(s)"), qPrintable(textos.join("\n---\n")));
        textos.removeFirst();
        // What the check of the damaged backup found varies with the pages: only its first line is
        // compared.
        for (QString &texto : textos)
            if (texto.startsWith(CopiaSeguranca::MsgBancoDanificado.arg(QString())))
                texto = CopiaSeguranca::MsgBancoDanificado.arg("?");
        QCOMPARE(textos, esperados);

        // Beside the database, no copy of it but the damaged file a restore set aside.
        const QStringList arquivos = pasta.entryList({"quivarel*.dat", "*.err", "*.ant", "_*"}, QDir::Files);
        if (restaura) {
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::Pronto);
            QCOMPARE(janelas.seen(), QStringList{"fLogin"});
            QCOMPARE(Database::current()->path(), m_banco);
            QCOMPARE(Database::current()->quickCheck(), QString());
            QCOMPARE(
                Database::current()->scalar("select count(*) from PESSOA where COD_CATEGORIA_PESSOA = 'CLI'").toInt(),
                300);
            QCOMPARE(afastados.size(), 1);
            QVERIFY(readFile(pasta.filePath(afastados.at(0))) == danificado);
            QCOMPARE(arquivos, (QStringList{afastados.at(0), "quivarel.dat"}));
        } else {
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::BancoNaoReconhecido);
            QVERIFY(janelas.seen().isEmpty());
            QVERIFY(readFile(m_banco) == danificado);
            QCOMPARE(arquivos, QStringList{"quivarel.dat"});
        }
    }

    // Damage only the whole-file check finds (the start itself never reads those pages) lets the
    // user log in; the check after the login then says what it found and, on "Sim", runs the
    // repair: an index is rebuilt; of a table that cannot be read whole every readable row is kept
    // and the user takes the rescued file; the program goes on.
    void danoAchadoDepoisDoLogin_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("tabelaIlegivel");
        QTest::newRow("folha de PESSOA") << "folha PESSOA"
                                         << "PESSOA";
        QTest::newRow("folha do índice por nome") << "folha IX_PESSOA_NOM_PESSOA"
                                                  << "";
        QTest::newRow("última página (de PESSOA)") << "ultima pagina"
                                                   << "PESSOA";
    }

    void danoAchadoDepoisDoLogin()
    {
        QFETCH(QString, dano);
        QFETCH(QString, tabelaIlegivel);
        instalacaoEmUso();
        zeroPages(m_banco, paginasDanificadas(dano), m_tamanhoPagina);

        ScriptedDialogs dialogs;
        dialogs.answerConfirm(true); // "Deseja fazer a reparação do banco de dados agora?"
        dialogs.answerChoose(1);     // "Usar o arquivo recuperado"
        ModalDriver janelas;
        entraComoResponsavel(janelas);
        Programa programa = IniciaPrograma();
        TfMenu *menu = programa.menu.get();
        auto *verificacao = menu->findChild<EstadoBanco::VerificacaoFundo *>();
        QVERIFY(verificacao);
        SignalWaiter fim(menu, &TfMenu::inicializacaoConcluida);
        SignalWaiter verificada(verificacao, &EstadoBanco::VerificacaoFundo::concluida);
        fim.waitUntil(1, QStringLiteral("the end of the start-up"));
        QVERIFY2(menu->desfecho() == Inicializacao::Desfecho::Pronto, qPrintable(dialogs.texts().join("\n---\n")));
        QCOMPARE(janelas.seen(), QStringList{"fLogin"});
        verificada.waitUntil(1, QStringLiteral("the whole-file check after the login"));
        janelas.stop();

        const QStringList textos = dialogs.texts();
        QVERIFY2(textos.value(0).startsWith("A verificação do banco de dados encontrou problemas:\n\r*** in database "
                                            "main ***\n")
                     && textos.value(0).endsWith("Deseja fazer a reparação do banco de dados agora?"),
                 qPrintable(textos.value(0)));
        if (tabelaIlegivel.isEmpty()) {
            QCOMPARE(textos.mid(1), QStringList{"Fim do procedimento de reparo"});
        } else {
            QVERIFY2(textos.value(1).contains("<li>" + tabelaIlegivel + ": "), qPrintable(textos.value(1)));
            QCOMPARE(textos.value(2), QString("Fim do procedimento de reparo"));
        }
        // The mended file under its name, open again for the user.
        QVERIFY(Database::current());
        QCOMPARE(Database::current()->path(), m_banco);
        QCOMPARE(Database::current()->scalar("PRAGMA integrity_check").toString(), QString("ok"));
        const int clientes =
            Database::current()->scalar("select count(*) from PESSOA where COD_CATEGORIA_PESSOA = 'CLI'").toInt();
        if (tabelaIlegivel.isEmpty())
            QCOMPARE(clientes, 300);
        else
            QVERIFY2(clientes > 0 && clientes < 300, qPrintable(QString::number(clientes)));
    }

    // The database emptied or cut short outside the program. Emptied, after whatever end, it is not
    // taken for a new database: it is set aside, byte for byte, and the restore is offered; "Sim"
    // restores the last backup and goes to the login; "Não" ends the program, and the next start,
    // finding no database, asks again. Cut short after a clean end, it is a suspect file: read whole
    // before the login and repaired when damaged; one still sound goes on to the login.
    void bancoEncolhido_data()
    {
        QTest::addColumn<QString>("corte");
        QTest::addColumn<bool>("fimLimpo");
        QTest::addColumn<bool>("sim");
        QTest::newRow("esvaziado após fim limpo, Sim") << "esvaziado" << true << true;
        QTest::newRow("esvaziado após fim limpo, Não") << "esvaziado" << true << false;
        QTest::newRow("esvaziado sem fim limpo, Sim") << "esvaziado" << false << true;
        QTest::newRow("cortado ao meio, Sim") << "meio" << true << true;
        QTest::newRow("cortado 1000 bytes dentro da última página, livre") << "pagina livre" << true << true;
    }

    void bancoEncolhido()
    {
        QFETCH(QString, corte);
        QFETCH(bool, fimLimpo);
        QFETCH(bool, sim);
        instalacaoEmUso();
        QVERIFY(QDir().mkpath(m_fx->pasta().file("bkp")));
        if (corte == "pagina livre") {
            // Free pages at the end of the file: a table written and dropped.
            auto db = Database::open(m_banco);
            db->exec("CREATE TABLE RASCUNHO (X BLOB)");
            db->exec("INSERT INTO RASCUNHO VALUES (zeroblob(200000))");
            db->exec("DROP TABLE RASCUNHO");
        }
        atualizadaComCopia(m_fx->pasta().file("bkp/BD12345678000190 2026-12-01 101530.bkp"), true);
        if (fimLimpo)
            EstadoBanco::registraFimLimpo(m_banco);
        else
            QFile::remove(EstadoBanco::caminhoRegistro(m_banco));
        const qint64 antes = QFileInfo(m_banco).size();
        const qint64 agora = corte == "esvaziado" ? 0 : corte == "meio" ? antes / 2 : antes - 1000;
        QVERIFY(QFile::resize(m_banco, agora));
        const QByteArray encolhido = readFile(m_banco);

        ScriptedDialogs dialogs;
        dialogs.answerConfirm(sim); // "Deseja restaurar alguma cópia de segurança ?"
        ModalDriver janelas;
        entraComoResponsavel(janelas);
        Programa programa = inicia();
        janelas.stop();

        const QDir pasta(m_fx->pasta().path());
        const QStringList afastados = pasta.entryList({"quivarel *.err"}, QDir::Files);
        const auto naLogin = [&] {
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::Pronto);
            QCOMPARE(janelas.seen(), QStringList{"fLogin"});
            QCOMPARE(
                Database::current()->scalar("select count(*) from PESSOA where COD_CATEGORIA_PESSOA = 'CLI'").toInt(),
                300);
        };
        if (corte == "pagina livre") {
            // Sound: nothing set aside, nothing asked.
            QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("\n---\n")));
            QVERIFY(afastados.isEmpty());
            naLogin();
            return;
        }
        QCOMPARE(afastados.size(), 1);
        const QString afastado = pasta.filePath(afastados.at(0));
        QVERIFY(readFile(afastado) == encolhido);
        QStringList esperados;
        if (corte == "meio") {
            // Read whole before the login: the repair cannot even list its tables, and says so.
            QVERIFY2(dialogs.texts().value(0).startsWith("Não foi possível fazer a manutenção da base de dados."),
                     qPrintable(dialogs.texts().value(0)));
            esperados << dialogs.texts().value(0) << Inicializacao::msgBancoDanificadoPergunta(m_banco)
                      << "Fim da atualização do estoque."
                      << Inicializacao::msgBancoAfastado(afastado) + "\n\r\n\r" + Inicializacao::MsgCopiaRecuperada;
            QCOMPARE(dialogs.texts(), esperados);
            naLogin();
            return;
        }
        esperados << (fimLimpo ? Inicializacao::msgBancoEncolhidoPergunta(m_banco, antes, agora, afastado)
                               : Inicializacao::msgBancoEsvaziadoPergunta(m_banco, afastado));
        if (sim) {
            esperados << "Fim da atualização do estoque." << Inicializacao::MsgCopiaRecuperada;
            QCOMPARE(dialogs.texts(), esperados);
            naLogin();
            return;
        }
        QCOMPARE(dialogs.texts(), esperados);
        QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::BancoAusenteRestauracaoRecusada);
        QVERIFY(janelas.seen().isEmpty());
        QVERIFY(!QFile::exists(m_banco));
        retomaLaco();

        ScriptedDialogs outraVez;
        Programa seguinte = inicia();
        QCOMPARE(outraVez.texts(), QStringList{Inicializacao::msgBancoNaoEncontradoPergunta(m_banco)});
        QCOMPARE(seguinte.menu->desfecho(), Inicializacao::Desfecho::BancoAusenteRestauracaoRecusada);
        QVERIFY(!QFile::exists(m_banco));
    }

    // A clean end is recorded only for a file that passed the full check during the run. Closing
    // the login window (before the check that follows the login) records none, whatever the file
    // holds, so that the next start reads it whole before the login; a run whose check after the
    // login passed records it when the user ends it.
    void fimLimpoSoDepoisDaVerificacaoCompleta_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<bool>("entra");
        QTest::newRow("sem dano, login fechado") << "" << false;
        QTest::newRow("folha de PESSOA, login fechado") << "folha PESSOA" << false;
        QTest::newRow("folha do índice por nome, login fechado") << "folha IX_PESSOA_NOM_PESSOA" << false;
        QTest::newRow("sem dano, verificado depois do login") << "" << true;
    }

    void fimLimpoSoDepoisDaVerificacaoCompleta()
    {
        QFETCH(QString, dano);
        QFETCH(bool, entra);
        instalacaoEmUso();
        if (!dano.isEmpty())
            zeroPages(m_banco, paginasDanificadas(dano), m_tamanhoPagina);

        ScriptedDialogs dialogs;
        ModalDriver janelas;
        if (entra)
            entraComoResponsavel(janelas);
        else
            janelas.on("fLogin", ModalDriver::reject());
        Programa programa = IniciaPrograma();
        TfMenu *menu = programa.menu.get();
        SignalWaiter fim(menu, &TfMenu::inicializacaoConcluida);
        SignalWaiter verificada(menu->findChild<EstadoBanco::VerificacaoFundo *>(),
                                &EstadoBanco::VerificacaoFundo::concluida);
        fim.waitUntil(1, QStringLiteral("the end of the start-up"));
        janelas.stop();
        if (entra) {
            QCOMPARE(menu->desfecho(), Inicializacao::Desfecho::Pronto);
            verificada.waitUntil(1, QStringLiteral("the whole-file check after the login"));
            dialogs.answerChoose(1); // "Deseja Encerrar o QUIVAREL ?": Sim
            QVERIFY(menu->close());
        } else {
            QCOMPARE(menu->desfecho(), Inicializacao::Desfecho::LoginFechado);
        }
        QCOMPARE(QFile::exists(EstadoBanco::caminhoRegistro(m_banco)), entra);
    }

    // Two notes of one NF-e key written before the database refused them: the start still goes to
    // the login, and names both (after an unclean end, when the file is read whole).
    void chaveNfeRepetidaNomeadaNoInicio()
    {
        instalacaoEmUso();
        {
            auto db = Database::open(m_banco);
            // As a file written before the database refused them.
            db->exec("DROP TRIGGER IF EXISTS TR_NOTA_FISCAL_ID_NFE_INSERE");
            const QVariant produto = db->scalar("SELECT min(SEQ_PRODUTO) FROM PRODUTO");
            for (const char *numero : {"123", "124"}) {
                const qint64 nota = db->insert(
                    "INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, NUM_NF, ID_NFE, DAT_NF, DAT_OPERACAO) "
                    "VALUES ('EPC', ?, 'NFe35260311444777000161550010000001231000001230', '2026-03-02', '2026-03-03')",
                    {QString::fromLatin1(numero)});
                db->exec("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) "
                         "VALUES (?, ?, 'L1', 1)",
                         {nota, produto});
            }
        }
        const QString chave = "Chave NFe35260311444777000161550010000001231000001230: nota nº %1 (EPC) de 03/03/2026";
        const QStringList textos = textosDoInicioDepoisDeFimSujo().filter(Inicializacao::MsgChavesNfeRepetidas);
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos.at(0).contains(chave.arg(123)) && textos.at(0).contains(chave.arg(124)),
                 qPrintable(textos.at(0)));
    }

    // A note the ledger cannot date (without any date) counts in no month, book or file: the start
    // names it for the user to date it. A sale on prescription without its sale date counts on its
    // prescription date, where the movement file lists it.
    void notaSemDataNomeadaNoInicio_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QVariant>("datNf");
        QTest::addColumn<QVariant>("datOperacao");
        QTest::newRow("venda sem nenhuma data") << "SPV" << QVariant() << QVariant();
        QTest::newRow("compra sem nenhuma data") << "EPC" << QVariant() << QVariant();
    }
    void notaSemDataNomeadaNoInicio()
    {
        QFETCH(QString, tipo);
        QFETCH(QVariant, datNf);
        QFETCH(QVariant, datOperacao);
        instalacaoEmUso();
        qint64 nota = 0;
        {
            auto db = Database::open(m_banco);
            nota = db->insert("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, NUM_NF, DAT_NF, DAT_OPERACAO) "
                              "VALUES (?, '321', ?, ?)",
                              {tipo, datNf, datOperacao});
            db->exec("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, QTD_PRODUTO) "
                     "VALUES (?, (SELECT min(SEQ_PRODUTO) FROM PRODUTO), 'L1', 1)",
                     {nota});
        }
        const QStringList textos = textosDoInicioDepoisDeFimSujo().filter(Inicializacao::MsgNotasSemData);
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos.at(0).contains(QStringLiteral("Nota nº 321 (%1), código interno %2").arg(tipo).arg(nota)),
                 qPrintable(textos.at(0)));
    }

    // Two programs on one data folder, each a process of its own. While the first runs, a second
    // start says so and ends before it reads or writes anything of the folder (not a file's time),
    // whatever became of a file in the folder meanwhile (the folder itself is held); once the first
    // was killed, the next start goes in.
    void segundoProgramaNaMesmaPasta_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("o primeiro aberto") << "aberto";
        QTest::newRow("o primeiro morto") << "morto";
        QTest::newRow("a trava apagada") << "trava apagada";
        QTest::newRow("outro arquivo renomeado sobre a trava") << "trava trocada";
    }

    void segundoProgramaNaMesmaPasta()
    {
        QFETCH(QString, caso);
        const bool primeiroMorto = caso == "morto";
        instalacaoEmUso();
        QProcess primeiro;
        primeiro.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        primeiro.start(QCoreApplication::applicationFilePath(), {ArgProgramaNaPasta});
        const auto encerra = qScopeGuard([&] {
            primeiro.kill();
            primeiro.waitForFinished(-1);
        });
        {
            const WaitingFor esperando(QStringLiteral("the first program's login"));
            QVERIFY(primeiro.waitForStarted(-1) && primeiro.waitForReadyRead(-1));
        }
        QCOMPARE(primeiro.readLine().trimmed(), QByteArray::number(int(Inicializacao::Desfecho::Pronto)));
        if (primeiroMorto) {
            primeiro.kill(); // as the system ends a program: no clean end of any kind
            QVERIFY(primeiro.waitForFinished(-1));
        }
        const QString trava = m_banco + Inicializacao::SufixoTrava;
        if (caso == "trava apagada") {
            QFile::remove(trava);
        } else if (caso == "trava trocada") {
            writeFile(m_fx->pasta().file("outro"), "x");
            QCOMPARE(std::rename(QFile::encodeName(m_fx->pasta().file("outro")).constData(),
                                 QFile::encodeName(trava).constData()),
                     0);
        }
        const QStringList antes = conteudoDaPasta(m_fx->pasta().path());

        ScriptedDialogs dialogs;
        ModalDriver janelas;
        if (primeiroMorto)
            entraComoResponsavel(janelas);
        Programa programa = inicia();
        janelas.stop();
        if (primeiroMorto) {
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::Pronto);
            QCOMPARE(janelas.seen(), QStringList{"fLogin"});
            return;
        }
        QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::PastaEmUso);
        QCOMPARE(dialogs.texts(), QStringList{Inicializacao::msgPastaEmUso(Sistema.PastaSistema)});
        QVERIFY(janelas.seen().isEmpty());
        QCOMPARE(conteudoDaPasta(m_fx->pasta().path()), antes);
    }

    // Something that is not a file under the name of the lock file of an earlier version (a folder)
    // does not keep the program out: the data folder itself is what is held.
    void travaQueEPasta()
    {
        instalacaoEmUso();
        QVERIFY(QDir().mkpath(m_banco + Inicializacao::SufixoTrava));
        Programa programa;
        entraSemPergunta(programa);
    }

    // A data folder that exists but holds none of the program's files is a first start: a new
    // database, and the terms of use come first. A folder with the program's files but no database
    // asks whether to restore a backup; "Não" ends the program and nothing is made.
    void pastaSemBanco_data()
    {
        QTest::addColumn<QString>("conteudo");
        QTest::addColumn<bool>("primeiroInicio");
        QTest::newRow("vazia") << "" << true;
        QTest::newRow("só um arquivo alheio") << "leia-me.txt" << true;
        QTest::newRow("configurações") << "quivarel.ini" << false;
        QTest::newRow("pasta de cópias") << "bkp/" << false;
        QTest::newRow("termo aceito") << "sngpc_termo_uso.dat" << false;
        QTest::newRow("só uma cópia automática") << "BD12345678000190 2026-12-01 101530.bkp" << false;
    }

    void pastaSemBanco()
    {
        QFETCH(QString, conteudo);
        QFETCH(bool, primeiroInicio);
        TempPastaSistema pasta;
        const QString banco = Paths::join(Paths::pastaSistema(), "quivarel.dat");
        QVERIFY(QDir(Paths::pastaSistema()).isEmpty());
        if (conteudo.endsWith('/')) {
            QVERIFY(QDir().mkpath(pasta.file(conteudo)));
        } else if (!conteudo.isEmpty()) {
            QFile f(pasta.file(conteudo));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ScriptedDialogs dialogs;
        dialogs.answerConfirm(false); // "Deseja restaurar alguma cópia de segurança ?": Não
        ModalDriver janelas;
        janelas.on("fTermo_Uso", ModalDriver::reject());

        Programa programa = IniciaPrograma();
        QCOMPARE(QFile::exists(banco), primeiroInicio);
        SignalWaiter fim(programa.menu.get(), &TfMenu::inicializacaoConcluida);
        fim.waitUntil(1, QStringLiteral("the end of the start-up"));
        janelas.stop();

        if (primeiroInicio) {
            QCOMPARE(janelas.seen(), QStringList{"fTermo_Uso"});
            QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join("\n")));
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::TermoRecusado);
            QCOMPARE(Database::open(banco)->scalar("PRAGMA user_version").toInt(), Esquema::versaoMaisRecente());
        } else {
            QVERIFY(janelas.seen().isEmpty());
            QCOMPARE(dialogs.texts(), QStringList{Inicializacao::msgBancoNaoEncontradoPergunta(banco)});
            QCOMPARE(programa.menu->desfecho(), Inicializacao::Desfecho::BancoAusenteRestauracaoRecusada);
            QVERIFY(!QFile::exists(banco));
        }
    }
};

namespace {

int programaNaPasta(int argc, char **argv)
{
    QApplication app(argc, argv);
    TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
    ScriptedDialogs dialogs;
    ModalDriver janelas;
    entraComoResponsavel(janelas);
    Programa programa = IniciaPrograma();
    SignalWaiter fim(programa.menu.get(), &TfMenu::inicializacaoConcluida);
    fim.waitUntil(1, QStringLiteral("the end of the start-up"));
    janelas.stop();
    std::printf("%d\n", int(programa.menu->desfecho()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], ArgProgramaNaPasta) == 0)
        return programaNaPasta(argc, argv);
    QApplication app(argc, argv);
    TestInicioComProblemas teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}
#include "tst_inicio_com_problemas.moc"
