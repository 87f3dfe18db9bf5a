#include "app/windows/uMenu.h"
#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "frame/uWebServices.h"
#include "maintenance/AtualizacaoBanco.h"
#include "maintenance/BackupRemoto.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/windows/uAlterar_Senha_Backup.h"
#include "maintenance/windows/uEnviarBkp.h"
#include "maintenance/windows/uRecuperarBkp.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"
#include "platform/settings/IniFile.h"
#include "stock/Estoque.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TempPastaSistema.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <zip.h>

namespace {

QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A ZIP with one entry stored as it is.
void criaZip(const QString &caminho, const QString &nome, const QByteArray &bytes)
{
    int codigo = 0;
    zip_t *za = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    QVERIFY(za);
    zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    QVERIFY(zip_file_add(za, nome.toUtf8().constData(), src, 0) >= 0);
    QCOMPARE(zip_close(za), 0);
}

// The bytes of a copy of the fixture's database changed by `sql` (run on the copy).
QByteArray bancoAlterado(FixtureDb &fx, const QString &sql)
{
    const QString copia = fx.pasta().file(QStringLiteral("alterado.tmpdb"));
    QFile::remove(copia);
    fx.db().exec(QStringLiteral("VACUUM INTO ?"), {copia});
    {
        auto db = Database::open(copia);
        for (const QString &s : sql.split(u';', Qt::SkipEmptyParts))
            db->exec(s);
    }
    const QByteArray bytes = conteudo(copia);
    QFile::remove(copia);
    return bytes;
}

// Books that span many pages of every table the repair is tried on: 600 clients, 600 medicines
// (registered "1.0001.NNNN.001-1"), `notas` purchase notes (numbers 1000 on, received 03/03/2026)
// of three units each of batch "L1", 400 losses of one unit of it (20/03/2026), an inventory row
// of each other medicine, and the ledger computed from them.
int livros(FixtureDb &fx, int notas = 500)
{
    DadosEstabelecimento dados;
    dados.datInventario = QDate(2026, 1, 31);
    {
        Transaction tx(fx.db());
        fx.estabelecimento(dados);
        const int fornecedor = fx.pessoa("FOR", "Fornecedor", "11444777000161");
        for (int i = 0; i < 600; ++i)
            fx.pessoa("CLI", QStringLiteral("Cliente %1 ").arg(i) + QString(60, u'x'));
        for (int i = 0; i < 600; ++i)
            fx.inventario(fx.produto(QStringLiteral("Medicamento %1").arg(i),
                                     QStringLiteral("1.0001.%1.001-1").arg(i, 4, 10, QChar(u'0'))),
                          "I" + QString::number(i), 5);
        const int produto = fx.produto("Clonazepam 2mg");
        for (int n = 0; n < notas; ++n) {
            const int nota = fx.nota("EPC", fornecedor, QDate(2026, 3, 2), QDate(2026, 3, 3),
                                     {{"NUM_NF", QString::number(1000 + n)}});
            for (int i = 0; i < 3; ++i)
                fx.item(nota, produto, "L1", 1);
        }
        for (int i = 0; i < 400; ++i)
            fx.perda(produto, "L1", 1, QDate(2026, 3, 20));
        tx.commit();
    }
    RecalculaEstoque(0);
    return fx.db().scalar("SELECT SEQ_PRODUTO FROM PRODUTO WHERE DES_PRODUTO = 'Clonazepam 2mg'").toInt();
}

// Every row of a table, as text, in key order.
QStringList linhasDe(Database &db, const QString &tabela)
{
    QStringList linhas;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 NOT INDEXED").arg(tabela));
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i)
            campos << q.value(i).toString();
        linhas << campos.join(u'|');
    }
    return linhas;
}

QStringList sobras(const QString &pasta)
{
    return QDir(pasta).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.ant"), QStringLiteral("_*")},
                                 QDir::Files | QDir::Hidden);
}

} // namespace

class TstCopiasMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TThreadPing::setFuncaoPing([](const net::Cancellation &) { return false; });
    }
    void cleanup() { Clock::reset(); }

    void restauracaoRecusadaMantemBanco_data();
    void restauracaoRecusadaMantemBanco();
    void restauracaoLocal();
    void restauracaoRecusadaComJanelasAbertas();
    void copiaAutomatica();
    void copiaAutomaticaModoSuporte();
    void copiaLocal();
    void copiaDeBancoDanificado_data();
    void copiaDeBancoDanificado();
    void reparoCompactaBancoSaudavel();
    void reparoFalhaMantemArquivo();
    void reparoRefazIndicesAutomaticos_data();
    void reparoRefazIndicesAutomaticos();
    void reparoResgataLinhasLegiveis_data();
    void reparoResgataLinhasLegiveis();
    void reparoSemConsertoNaoSegueNoArquivo_data();
    void reparoSemConsertoNaoSegueNoArquivo();
    void reparoCortadoDepoisDaTroca();
    void resgateMantidoNoProximoInicio_data();
    void resgateMantidoNoProximoInicio();
};

void TstCopiasMenu::restauracaoRecusadaMantemBanco_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem entrada") << "sem entrada"
                                 << "não contém o banco de dados (quivarel.dat)";
    QTest::newRow("truncado") << "truncado"
                              << "não é uma cópia de segurança válida";
    QTest::newRow("não é zip") << "nao zip"
                               << "não é uma cópia de segurança válida";
    QTest::newRow("dados corrompidos") << "corrompido"
                                       << "não é uma cópia de segurança válida";
    QTest::newRow("não é SQLite") << "nao sqlite"
                                  << "não contém um banco de dados do QUIVAREL";
    QTest::newRow("outro banco") << "outro banco"
                                 << "não contém um banco de dados do QUIVAREL";
    QTest::newRow("falha de integridade") << "integridade"
                                          << "está danificado";
    QTest::newRow("estrutura mais nova") << "versao nova"
                                         << "versão mais nova do QUIVAREL";
}

// Every bad archive is reported and leaves the live database byte for byte, with nothing beside it.
void TstCopiasMenu::restauracaoRecusadaMantemBanco()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    FixtureDb fx;
    ScriptedDialogs dialogs;
    fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente"));
    const QString boa = fx.pasta().file(QStringLiteral("boa.bkp"));
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), boa));
    const QString zip = fx.pasta().file(QStringLiteral("ruim.bkp"));
    const QByteArray bytesBoa = conteudo(boa);
    if (caso == "sem entrada") {
        criaZip(zip, QStringLiteral("outro.dat"), bancoAlterado(fx, {}));
    } else if (caso == "truncado") {
        grava(zip, bytesBoa.left(bytesBoa.size() / 2));
    } else if (caso == "nao zip") {
        grava(zip, "isto não é um arquivo zip");
    } else if (caso == "corrompido") {
        QByteArray b = bytesBoa;
        for (qsizetype i = 100; i < 400; ++i)
            b[i] = char(b[i] ^ 0x5a);
        grava(zip, b);
    } else if (caso == "nao sqlite") {
        criaZip(zip, QStringLiteral("quivarel.dat"), QByteArray("texto qualquer\n").repeated(300));
    } else if (caso == "outro banco") {
        const QString outro = fx.pasta().file(QStringLiteral("outro.sqlite"));
        Database::open(outro, Database::OpenMode::CreateIfMissing)->exec(QStringLiteral("CREATE TABLE T (A)"));
        criaZip(zip, QStringLiteral("quivarel.dat"), conteudo(outro));
        QFile::remove(outro);
    } else if (caso == "integridade") {
        // The header and the schema page intact, pages of the tables overwritten.
        QByteArray b = bancoAlterado(fx, {});
        const int pagina = int(quint8(b[16])) << 8 | quint8(b[17]);
        for (qsizetype p = 2; (p + 1) * pagina <= b.size(); p += 3)
            for (qsizetype i = p * pagina; i < p * pagina + 64; ++i)
                b[i] = char(0xa5);
        criaZip(zip, QStringLiteral("quivarel.dat"), b);
    } else if (caso == "versao nova") {
        criaZip(zip, QStringLiteral("quivarel.dat"), bancoAlterado(fx, QStringLiteral("PRAGMA user_version = 999")));
    }
    QFile::remove(boa);

    fx.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QByteArray antes = conteudo(fx.arquivoBanco());
    TfMenu menu;
    QVERIFY(!menu.RestaurarCopiaSeguranca(zip, QStringLiteral("quivarel.dat")));
    QVERIFY2(dialogs.lastText().contains(mensagem), qPrintable(dialogs.lastText()));
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(conteudo(fx.arquivoBanco()) == antes);
    QCOMPARE(sobras(fx.pasta().path()), QStringList());
}

// The local restore: the copy takes the database's place, the old file kept as ".ant", the ledger
// marked for a rebuild, the establishment reloaded and success said only then.
void TstCopiasMenu::restauracaoLocal()
{
    FixtureDb fx;
    ScriptedDialogs dialogs;
    fx.estabelecimento();
    fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente Antes"));
    const QString zip = fx.pasta().file(QStringLiteral("copia.bkp"));
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), zip));
    fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente Depois"));

    TfMenu menu;
    // Cancelled: nothing happens.
    menu.RecuperarCopiaLocal();
    QCOMPARE(dialogs.texts(), QStringList{QString()});
    dialogs.clear();

    // One question, naming the copy, is the whole confirmation.
    dialogs.answerFile(zip);
    dialogs.answerConfirm(true);
    menu.RecuperarCopiaLocal();
    const QStringList textos = dialogs.texts();
    QVERIFY(textos.value(1).startsWith("Ao restaurar a cópia de segurança (backup), todos os dados"));
    QVERIFY(textos.value(1).contains("SERÃO SUBSTITUÍDOS pelos dados da cópia."));
    QVERIFY(textos.value(1).endsWith(zip + " ?"));
    QCOMPARE(textos.value(2), QString("Cópia restaurada com sucesso!"));
    QVERIFY(Database::current() && Database::current() != &fx.db());
    QCOMPARE(Database::current()->scalar("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA LIKE 'Cliente%'").toInt(), 1);
    QCOMPARE(Database::current()->scalar("SELECT NOM_PESSOA FROM PESSOA WHERE NOM_PESSOA LIKE 'Cliente%'").toString(),
             QString("Cliente Antes"));
    QVERIFY(QFile::exists(fx.arquivoBanco() + ".ant"));
    QVERIFY(TempPastaSistema::soDoUsuario(fx.arquivoBanco()));
    QVERIFY(QDir(fx.pasta().path()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

void TstCopiasMenu::restauracaoRecusadaComJanelasAbertas()
{
    FixtureDb fx;
    ScriptedDialogs dialogs;
    const QString zip = fx.pasta().file(QStringLiteral("copia.bkp"));
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), zip));
    TfMenu menu;
    menu.abreFilha(new QWidget);
    QVERIFY(!menu.RestaurarCopiaSeguranca(zip, "quivarel.dat"));
    menu.ComandoRepararBancoDados();
    // Each says what it needs (not the exit's "Para encerrar com segurança...").
    QCOMPARE(dialogs.texts(),
             QStringList({"Para restaurar a cópia de segurança, feche todas as telas abertas e tente novamente.",
                          "Para reparar o banco de dados, feche todas as telas abertas e tente novamente."}));
    QVERIFY(!QFile::exists(fx.arquivoBanco() + ".ant"));
}

// The automatic backup: its name, ULTIMO_BKP/ARQUIVO, the monthly compaction and the question.
void TstCopiasMenu::copiaAutomatica()
{
    FixtureDb fx;
    ScriptedDialogs dialogs;
    DadosEstabelecimento dados;
    fx.estabelecimento(dados);
    Estabelecimento.NumCpfCnpj = "12.345.678/0001-90";
    Sistema.PastaBkp = fx.pasta().path() + "bkp/";
    QDir().mkpath(Sistema.PastaBkp);
    Clock::set(QDateTime(QDate(2026, 12, 12), QTime(10, 15, 30)));
    TfMenu menu;

    // Off line the local copy is made and the remote copy is not offered.
    Sistema.Online = false;
    menu.FazerCopiaSeguranca();
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(menu.pnlInicializando->isHidden());
    QCOMPARE(QDir(Sistema.PastaBkp).entryList(QDir::Files).size(), 1);

    Sistema.Online = true;
    menu.FazerCopiaSeguranca();
    const QString arquivo = Sistema.PastaBkp + "BD12345678000190 2026-12-12 101530.bkp";
    QVERIFY(QFile::exists(arquivo));
    QVERIFY(TempPastaSistema::soDoUsuario(arquivo));
    IniFile ini = Configuracao::abre();
    QCOMPARE(ini.readString("ULTIMO_BKP", "ARQUIVO"), arquivo);
    QCOMPARE(ini.readDate("MANUTENCAO", "DATA_COMPACTACAO"), QDate(2026, 12, 12));
    const QString pergunta = "Deseja gravar sua cópia de segurança remotamente, no servidor do QUIVAREL ?\n\r\n\r";
    QCOMPARE(dialogs.texts(), QStringList{pergunta + "Nenhuma cópia foi enviada ainda."});
    QVERIFY(menu.pnlInicializando->isHidden());
    QVERIFY(QDir(fx.pasta().path()).entryList({"_*", "*.ant", "*.tmp"}, QDir::Files).isEmpty());

    // DATA is the time of a local copy, not a sending; only DATA_ENVIO is; the same second gives the same
    // name again.
    dialogs.clear();
    ini.writeString("ULTIMO_BKP", "DATA", "01/12/2026 08:00:00");
    menu.FazerCopiaSeguranca();
    QCOMPARE(dialogs.lastText(), pergunta + "Nenhuma cópia foi enviada ainda.");
    ini.writeString("ULTIMO_BKP", "DATA_ENVIO", "02/12/2026 09:00:00");
    menu.FazerCopiaSeguranca();
    QCOMPARE(dialogs.lastText(), pergunta + "Último envio foi em: 02/12/2026 09:00:00");
    QCOMPARE(QDir(Sistema.PastaBkp).entryList(QDir::Files).size(), 1);
    Sistema.Online = false;
}

void TstCopiasMenu::copiaAutomaticaModoSuporte()
{
    FixtureDb fx;
    ScriptedDialogs dialogs;
    Sistema.PastaBkp = fx.pasta().path() + "bkp/";
    QDir().mkpath(Sistema.PastaBkp);
    Sistema.ModoAdministrador = true;
    TfMenu menu;
    menu.FazerCopiaSeguranca();
    Sistema.ModoAdministrador = false;
    QVERIFY(dialogs.texts().isEmpty());
    QVERIFY(QDir(Sistema.PastaBkp).entryList(QDir::Files).isEmpty());
}

void TstCopiasMenu::copiaLocal()
{
    FixtureDb fx;
    ScriptedDialogs dialogs;
    TfMenu menu;
    menu.FazerCopiaLocal(); // cancelled
    QCOMPARE(dialogs.texts().size(), 1);
    dialogs.clear();
    dialogs.answerFile(fx.pasta().file("minha copia"));
    menu.FazerCopiaLocal();
    QCOMPARE(dialogs.lastText(), QString("Cópia salva com sucesso!!!"));
    const QString arquivo = fx.pasta().file("minha copia.bkp");
    QVERIFY(QFile::exists(arquivo));
    QCOMPARE(Configuracao::abre().readString("ULTIMO_BKP", "ARQUIVO"), arquivo);
    QVERIFY(Configuracao::abre().readDateTime("ULTIMO_BKP", "DATA").isValid());
}

void TstCopiasMenu::copiaDeBancoDanificado_data()
{
    QTest::addColumn<bool>("automatica");
    QTest::newRow("automática") << true;
    QTest::newRow("local") << false;
}

// The program's own backup of a file whose index was zeroed in place: no archive is made and the
// last backup stays the good one; the user is told and offered the repair, which rebuilds the
// index and keeps every row.
void TstCopiasMenu::copiaDeBancoDanificado()
{
    QFETCH(bool, automatica);
    FixtureDb fx;
    DadosEstabelecimento dados;
    fx.estabelecimento(dados);
    for (int i = 0; i < 300; ++i)
        fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente %1 ").arg(i) + QString(80, u'x'));
    Estabelecimento.NumCpfCnpj = "12.345.678/0001-90";
    Sistema.PastaBkp = fx.pasta().path() + "bkp/";
    QVERIFY(QDir().mkpath(Sistema.PastaBkp));
    Sistema.Online = false;
    const QString anterior = Sistema.PastaBkp + "anterior.bkp";
    QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), anterior));
    Configuracao::abre().writeString("ULTIMO_BKP", "ARQUIVO", anterior);
    const qint64 raiz =
        fx.db().scalar("SELECT rootpage FROM sqlite_master WHERE name = 'IX_PESSOA_CATEGORIA'").toLongLong();
    const qint64 tamanhoPagina = fx.db().scalar("PRAGMA page_size").toLongLong();
    Database::setCurrent(nullptr);
    fx.db().close();
    zeroPages(fx.arquivoBanco(), {raiz}, tamanhoPagina);

    ScriptedDialogs dialogs;
    dialogs.answerConfirm(true); // "Deseja fazer a reparação do banco de dados agora?"
    TfMenu menu;
    if (automatica) {
        menu.FazerCopiaSeguranca();
    } else {
        dialogs.answerFile(Sistema.PastaBkp + "minha copia");
        menu.FazerCopiaLocal();
    }
    QStringList textos = dialogs.texts();
    if (!automatica)
        QCOMPARE(textos.takeFirst(), QString()); // the save dialog
    QCOMPARE(textos.size(), 2);
    QVERIFY2(textos.at(0).startsWith(CopiaSeguranca::MsgCopiaBancoDanificado.section("Motivo:", 0, 0))
                 && textos.at(0).endsWith("Deseja fazer a reparação do banco de dados agora?"),
             qPrintable(textos.at(0)));
    QCOMPARE(textos.at(1), QString("Fim do procedimento de reparo"));
    QCOMPARE(QDir(Sistema.PastaBkp).entryList(QDir::Files | QDir::Hidden), QStringList{"anterior.bkp"});
    QCOMPARE(Configuracao::abre().readString("ULTIMO_BKP", "ARQUIVO"), anterior);
    QVERIFY(Database::current());
    QCOMPARE(Database::current()->scalar("PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(Database::current()->scalar("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI'").toInt(),
             300);
}

// A healthy file is compacted into a checked copy that takes its name; the rows stay.
void TstCopiasMenu::reparoCompactaBancoSaudavel()
{
    FixtureDb fx;
    ScriptedDialogs dialogs;
    fx.pessoa(QStringLiteral("CLI"), QStringLiteral("Cliente Reparado"));
    fx.db().exec("DELETE FROM MUNICIPIO");
    fx.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const qint64 antes = QFileInfo(fx.arquivoBanco()).size();
    TfMenu menu;
    menu.ComandoRepararBancoDados();
    QCOMPARE(dialogs.texts(), QStringList{"Fim do procedimento de reparo"});
    QVERIFY(QFileInfo(fx.arquivoBanco()).size() < antes);
    QVERIFY(Database::current() && Database::current() != &fx.db());
    QCOMPARE(Database::current()->scalar("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'Cliente Reparado'").toInt(),
             1);
    QCOMPARE(sobras(fx.pasta().path()), QStringList());
    QVERIFY(TempPastaSistema::soDoUsuario(fx.arquivoBanco()));
}

// A file that is not a database cannot be compacted: one message, the file under its name.
void TstCopiasMenu::reparoFalhaMantemArquivo()
{
    TempPastaSistema pasta;
    ScriptedDialogs dialogs;
    const QByteArray lixo(4096, 'x');
    grava(pasta.file("quivarel.dat"), lixo);
    TfMenu menu;
    QVERIFY(!menu.RepararBancoDados());
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.lastText().startsWith("Não foi possível fazer a manutenção da base de dados."));
    // The damaged file is the one in use, not a backup's.
    QVERIFY2(!dialogs.lastText().contains("cópia de segurança"), qPrintable(dialogs.lastText()));
    QCOMPARE(conteudo(pasta.file("quivarel.dat")), lixo);
    QCOMPARE(sobras(pasta.path()), QStringList());
}

// Damage in the index SQLite keeps for a PRIMARY KEY or UNIQUE column, at its root or a leaf: every
// row is still readable, and the repair mends the file from its rows, asking nothing.
void TstCopiasMenu::reparoRefazIndicesAutomaticos_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<bool>("raiz");
    QTest::newRow("CID10, raiz") << "CID10" << true;
    QTest::newRow("CID10, folha") << "CID10" << false;
    QTest::newRow("CATEGORIA_PESSOA") << "CATEGORIA_PESSOA" << true;
    QTest::newRow("LISTA_SUBSTANCIA") << "LISTA_SUBSTANCIA" << true;
    QTest::newRow("DCB, raiz") << "DCB" << true;
    QTest::newRow("DCB, folha") << "DCB" << false;
    QTest::newRow("TIPO_OPERACAO_NF") << "TIPO_OPERACAO_NF" << true;
}

void TstCopiasMenu::reparoRefazIndicesAutomaticos()
{
    QFETCH(QString, tabela);
    QFETCH(bool, raiz);
    FixtureDb fx;
    const QStringList antes = linhasDe(fx.db(), tabela);
    QVERIFY(!antes.isEmpty());
    const qint64 pagina =
        fx.db()
            .scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {"sqlite_autoindex_" + tabela + "_1"})
            .toLongLong();
    const qint64 tamanhoPagina = fx.db().scalar("PRAGMA page_size").toLongLong();
    Database::setCurrent(nullptr);
    fx.db().close();
    const QList<qint64> folhas = leafPages(fx.arquivoBanco(), pagina, tamanhoPagina);
    QVERIFY(raiz || folhas.size() > 1);
    zeroPages(fx.arquivoBanco(), {raiz ? pagina : folhas.last()}, tamanhoPagina);

    ScriptedDialogs dialogs;
    TfMenu menu;
    menu.ComandoRepararBancoDados();
    QCOMPARE(dialogs.texts(), QStringList{"Fim do procedimento de reparo"});
    QVERIFY(Database::current());
    QCOMPARE(Database::current()->scalar("PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(linhasDe(*Database::current(), tabela), antes);
}

// One zeroed leaf page in the middle of a table: the repair keeps every other row, says how many
// rows each table lost and which movements (note, number, date; loss; in a list beside the
// database too), and on "Usar o arquivo recuperado" puts the rescued file in place with the ledger
// rebuilt from the movements kept.
void TstCopiasMenu::reparoResgataLinhasLegiveis_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::newRow("NOTA_FISCAL_ITEM") << "NOTA_FISCAL_ITEM";
    QTest::newRow("NOTA_FISCAL") << "NOTA_FISCAL";
    QTest::newRow("SAIDA_PRODUTO_PERDA") << "SAIDA_PRODUTO_PERDA";
    QTest::newRow("PESSOA") << "PESSOA";
    QTest::newRow("PRODUTO") << "PRODUTO";
    QTest::newRow("ESTOQUE") << "ESTOQUE";
}

void TstCopiasMenu::reparoResgataLinhasLegiveis()
{
    QFETCH(QString, tabela);
    FixtureDb fx;
    const int produto = livros(fx);
    const QStringList antes = linhasDe(fx.db(), tabela);
    const QStringList estoqueAntes = linhasDe(fx.db(), "ESTOQUE");
    // What each row of the table would be named as, were it lost.
    QHash<QString, QString> movimento;
    if (tabela == "NOTA_FISCAL_ITEM") {
        QSqlQuery q = fx.db().exec("SELECT i.SEQ_NOTA_FISCAL_ITEM, n.NUM_NF FROM NOTA_FISCAL_ITEM i "
                                   "JOIN NOTA_FISCAL n ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL");
        while (q.next())
            movimento.insert(q.value(0).toString(), "Nota fiscal nº " + q.value(1).toString() + " (EPC) de 03/03/2026");
    } else if (tabela == "NOTA_FISCAL") {
        QSqlQuery q = fx.db().exec("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL");
        while (q.next())
            movimento.insert(q.value(0).toString(), "Nota fiscal de código interno " + q.value(0).toString()
                                                        + " (EPC) de 03/03/2026: cabeçalho perdido");
    } else if (tabela == "SAIDA_PRODUTO_PERDA") {
        QSqlQuery q = fx.db().exec("SELECT SEQ_SAIDA_PRODUTO_PERDA FROM SAIDA_PRODUTO_PERDA");
        while (q.next())
            movimento.insert(q.value(0).toString(),
                             "Perda de código interno " + q.value(0).toString() + " de 20/03/2026: Clonazepam 2mg");
    }
    const qint64 tamanhoPagina = fx.db().scalar("PRAGMA page_size").toLongLong();
    const qint64 raiz = fx.db().scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {tabela}).toLongLong();
    Database::setCurrent(nullptr);
    fx.db().close();
    const QList<qint64> folhas = leafPages(fx.arquivoBanco(), raiz, tamanhoPagina);
    QVERIFY(folhas.size() >= 3);
    const qint64 pagina = folhas.at(folhas.size() / 2);
    const int perdidas = cellCount(fx.arquivoBanco(), pagina, tamanhoPagina);
    QVERIFY(perdidas > 0);
    zeroPages(fx.arquivoBanco(), {pagina}, tamanhoPagina);

    ScriptedDialogs dialogs;
    dialogs.answerChoose(1); // "Usar o arquivo recuperado"
    TfMenu menu;
    menu.ComandoRepararBancoDados();
    const QStringList textos = dialogs.texts();
    QVERIFY2(textos.contains("Fim do procedimento de reparo"), qPrintable(textos.join("\n---\n")));
    const QString escolha = textos.value(0);
    QVERIFY(Database::current());
    Database &db = *Database::current();
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    const QStringList depois = linhasDe(db, tabela);
    if (tabela == "ESTOQUE") {
        // The ledger (keyed by batch and month, no row number to step over a page by) keeps what
        // is read before the damage; the rest is computed again from the movements.
        QVERIFY2(escolha.contains(QRegularExpression("ESTOQUE: \\d+ linha\\(s\\) recuperada\\(s\\); não se sabe "
                                                     "quantas foram perdidas")),
                 qPrintable(escolha));
        QCOMPARE(depois, estoqueAntes);
        return;
    }
    QVERIFY2(escolha.contains(tabela + ": " + QString::number(antes.size() - perdidas) + " linha(s) recuperada(s), "
                              + QString::number(perdidas) + " perdida(s)"),
             qPrintable(escolha));
    QCOMPARE(depois.size(), antes.size() - perdidas);
    QStringList perdidos = antes;
    for (const QString &linha : depois)
        QVERIFY(perdidos.removeOne(linha));

    // The movements lost, each named in the list the repair wrote beside the database.
    const QStringList listas = QDir(fx.pasta().path()).entryList({"reparo *.txt"}, QDir::Files);
    QCOMPARE(listas.size(), 1);
    const QString lista = QString::fromUtf8(readFile(fx.pasta().file(listas.at(0))));
    QHash<QString, int> porMovimento;
    for (const QString &linha : std::as_const(perdidos))
        if (const QString m = movimento.value(linha.section(u'|', 0, 0)); !m.isEmpty())
            ++porMovimento[m];
    QCOMPARE(porMovimento.isEmpty(), movimento.isEmpty());
    for (auto it = porMovimento.cbegin(); it != porMovimento.cend(); ++it) {
        const QString esperado = tabela == "NOTA_FISCAL_ITEM"
                                     ? it.key() + ": " + QString::number(it.value()) + " item(ns) perdido(s)"
                                     : it.key();
        QVERIFY2(lista.contains("  " + esperado + "\n"), qPrintable(esperado + "\n" + lista));
    }

    // The ledger of the batch: the purchases kept less the losses kept.
    const int compras = db.scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM i JOIN NOTA_FISCAL n "
                                  "ON n.SEQ_NOTA_FISCAL = i.SEQ_NOTA_FISCAL WHERE i.SEQ_PRODUTO = ?",
                                  {produto})
                            .toInt();
    const int perdas = db.scalar("SELECT count(*) FROM SAIDA_PRODUTO_PERDA WHERE SEQ_PRODUTO = ?", {produto}).toInt();
    QCOMPARE(db.scalar("SELECT QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? AND NUM_LOTE = 'L1' "
                       "ORDER BY NUM_ANO DESC, NUM_MES DESC LIMIT 1",
                       {produto})
                 .toInt(),
             compras - perdas);
}

// The repair's steps up to the swap (a zeroed page of items: rows lost), then the program killed
// before the ledger's rebuild: the next start rebuilds it from the movements kept, though the
// ledger's marker still named this version's rebuild.
void TstCopiasMenu::reparoCortadoDepoisDaTroca()
{
    FixtureDb fx;
    const int produto = livros(fx);
    Configuracao::gravaEstoqueRecalculado();
    const qint64 tamanhoPagina = fx.db().scalar("PRAGMA page_size").toLongLong();
    const qint64 raiz =
        fx.db().scalar("SELECT rootpage FROM sqlite_master WHERE name = 'NOTA_FISCAL_ITEM'").toLongLong();
    Database::setCurrent(nullptr);
    fx.db().close();
    const QList<qint64> folhas = leafPages(fx.arquivoBanco(), raiz, tamanhoPagina);
    QVERIFY(folhas.size() >= 3);
    zeroPages(fx.arquivoBanco(), {folhas.at(folhas.size() / 2)}, tamanhoPagina);

    CopiaSeguranca::Perdas perdas;
    const QString copia = CopiaSeguranca::copiaCompactada(fx.arquivoBanco(), &perdas);
    QVERIFY(!perdas.vazias());
    CopiaSeguranca::substituiBanco(copia, fx.arquivoBanco());

    ScriptedDialogs dialogs;
    auto banco = Database::open(fx.arquivoBanco());
    Database::setCurrent(banco.get());
    QCOMPARE(AtualizacaoBanco::executa(*banco).recalculo, AtualizacaoBanco::Recalculo::Recalculado);
    const int compras = banco->scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM WHERE SEQ_PRODUTO = ?", {produto}).toInt();
    const int perdidas =
        banco->scalar("SELECT count(*) FROM SAIDA_PRODUTO_PERDA WHERE SEQ_PRODUTO = ?", {produto}).toInt();
    QVERIFY(compras < 1500);
    QCOMPARE(banco
                 ->scalar("SELECT QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? AND NUM_LOTE = 'L1' "
                          "ORDER BY NUM_ANO DESC, NUM_MES DESC LIMIT 1",
                          {produto})
                 .toInt(),
             compras - perdidas);
    Database::setCurrent(nullptr);
}

// A repair that cannot mend the file never goes on over it nor says it ended: the restore is
// offered; a backup restored carries on, otherwise the program ends with the file as it was.
void TstCopiasMenu::reparoSemConsertoNaoSegueNoArquivo_data()
{
    QTest::addColumn<bool>("restaura");
    QTest::newRow("cópia restaurada") << true;
    QTest::newRow("nenhuma cópia") << false;
}

void TstCopiasMenu::reparoSemConsertoNaoSegueNoArquivo()
{
    QFETCH(bool, restaura);
    QTemporaryDir outraPasta;
    const QString copia = outraPasta.filePath("copia.bkp");
    {
        FixtureDb fx;
        fx.pessoa("CLI", "Cliente da Cópia");
        QVERIFY(CopiaSeguranca::CompactarArquivo(fx.arquivoBanco(), copia));
    }
    TempPastaSistema pasta;
    const QByteArray lixo(8192, 'x');
    grava(pasta.file("quivarel.dat"), lixo);
    ScriptedDialogs dialogs;
    dialogs.answerConfirm(restaura); // "Deseja restaurar alguma cópia de segurança ?"
    if (restaura)
        dialogs.answerFile(copia);
    TfMenu menu;
    menu.ComandoRepararBancoDados();
    const QString textos = dialogs.texts().join("\n---\n");
    QVERIFY2(!textos.contains("Fim do procedimento de reparo"), qPrintable(textos));
    QVERIFY2(dialogs.texts().value(0).startsWith("Não foi possível fazer a manutenção da base de dados."),
             qPrintable(textos));
    QVERIFY(dialogs.texts().contains(Inicializacao::msgBancoDanificadoPergunta(pasta.file("quivarel.dat"))));
    if (restaura) {
        QCOMPARE(dialogs.lastText(), QString("Cópia restaurada com sucesso!"));
        QVERIFY(Database::current());
        QCOMPARE(
            Database::current()->scalar("SELECT count(*) FROM PESSOA WHERE NOM_PESSOA = 'Cliente da Cópia'").toInt(),
            1);
        return;
    }
    QVERIFY2(dialogs.lastText().contains("será encerrado"), qPrintable(textos));
    QCOMPARE(menu.desfecho(), Inicializacao::Desfecho::BancoNaoReconhecido);
    QVERIFY(!Database::current());
    QCOMPARE(conteudo(pasta.file("quivarel.dat")), lixo);
    // The program's end asked the application to quit: the loop is let run again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Damage as disks and users leave it, in a file of 2000 notes: the repair rescues every readable
// row and names what was lost (the items kept of a lost note by medicine, batch and quantity; the
// establishment and a medicine lost by what their intact indexes tell); the file cut short or with
// an unreadable schema page is rescued too, with the program's own views. The next start's upgrade
// then keeps every row the user chose to keep.
void TstCopiasMenu::resgateMantidoNoProximoInicio_data()
{
    QTest::addColumn<QString>("dano");
    QTest::addColumn<QStringList>("nomeados"); // in the repair's list ("*": a number)
    QTest::newRow("raiz de NOTA_FISCAL_ITEM") << "raiz NOTA_FISCAL_ITEM"
                                              << QStringList{"NOTA_FISCAL_ITEM: 0 linha(s) recuperada(s)",
                                                             "Nota fiscal nº 1000 (EPC) de 03/03/2026: 3 item(ns) "
                                                             "perdido(s)"};
    QTest::newRow("folha de NOTA_FISCAL")
        << "folha NOTA_FISCAL"
        << QStringList{"(EPC) de 03/03/2026: cabeçalho perdido",
                       ": item mantido sem a nota: Clonazepam 2mg, lote L1, quantidade 1"};
    QTest::newRow("primeira folha de PESSOA")
        << "primeira PESSOA"
        << QStringList{"Estabelecimento Farmácia", "cadastro perdido; cadastre-o de novo, com o mesmo CNPJ",
                       "Pessoa Fornecedor (código interno *): cadastro perdido; 2000 nota(s) fiscal(is) mantida(s) "
                       "ficam sem essa pessoa"};
    QTest::newRow("folha de PRODUTO") << "folha PRODUTO"
                                      << QStringList{", registro 1.0001.0", ".001-1: cadastro perdido; 1 "
                                                                            "movimentação(ões) e linha(s) de "
                                                                            "inventário mantida(s) ficam sem ele"};
    QTest::newRow("uma página livre a menos") << "pagina livre" << QStringList{};
    QTest::newRow("cortado ao meio") << "metade" << QStringList{"NOTA_FISCAL_ITEM: "};
    QTest::newRow("página do esquema com consultas") << "esquema" << QStringList{CopiaSeguranca::MsgEsquemaRefeito};
}

void TstCopiasMenu::resgateMantidoNoProximoInicio()
{
    QFETCH(QString, dano);
    QFETCH(QStringList, nomeados);
    FixtureDb fx;
    livros(fx, 2000);
    const QStringList tabelas{"NOTA_FISCAL", "NOTA_FISCAL_ITEM",    "PESSOA",
                              "PRODUTO",     "SAIDA_PRODUTO_PERDA", "INVENTARIO"};
    QMap<QString, QStringList> antes;
    for (const QString &t : tabelas)
        antes[t] = linhasDe(fx.db(), t);
    const auto consultasDe = [](Database &db) {
        QStringList linhas;
        QSqlQuery q = db.exec("SELECT name || ': ' || sql FROM sqlite_master WHERE type IN ('view', 'trigger') "
                              "ORDER BY name");
        while (q.next())
            linhas << q.value(0).toString();
        return linhas;
    };
    const QStringList consultas = consultasDe(fx.db());
    QVERIFY(!consultas.isEmpty());
    if (dano == "pagina livre") {
        // Pages freed at the end of the file, the last of them then cut off.
        fx.db().exec("CREATE TABLE LIXO (X)");
        fx.db().exec("INSERT INTO LIXO SELECT zeroblob(3000) FROM NOTA_FISCAL LIMIT 50");
        fx.db().exec("DROP TABLE LIXO");
    }
    const qint64 tamanhoPagina = fx.db().scalar("PRAGMA page_size").toLongLong();
    const auto raiz = [&](const QString &nome) {
        return fx.db().scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {nome}).toLongLong();
    };
    const QStringList partes = dano.split(u' ');
    const qint64 pagina = partes.size() == 2 ? raiz(partes.at(1)) : 0;
    Database::setCurrent(nullptr);
    fx.db().close();
    const QString arquivo = fx.arquivoBanco();
    if (partes.at(0) == "raiz") {
        zeroPages(arquivo, {pagina}, tamanhoPagina);
    } else if (partes.at(0) == "folha" || partes.at(0) == "primeira") {
        const QList<qint64> folhas = leafPages(arquivo, pagina, tamanhoPagina);
        QVERIFY(folhas.size() >= 3);
        zeroPages(arquivo, {partes.at(0) == "primeira" ? folhas.first() : folhas.at(folhas.size() / 2)}, tamanhoPagina);
    } else if (dano == "pagina livre" || dano == "metade") {
        QFile f(arquivo);
        const qint64 paginas = f.size() / tamanhoPagina;
        QVERIFY(f.resize((dano == "metade" ? paginas / 2 : paginas - 1) * tamanhoPagina));
    } else {
        // A page of the schema that holds view definitions only.
        qint64 soConsultas = 0;
        for (const qint64 folha : leafPages(arquivo, 1, tamanhoPagina)) {
            const QByteArray bytes = readFile(arquivo).mid((folha - 1) * tamanhoPagina, tamanhoPagina).toUpper();
            if (bytes.contains("CREATE VIEW") && !bytes.contains("CREATE TABLE") && !bytes.contains("CREATE INDEX")
                && !bytes.contains("CREATE UNIQUE") && !bytes.contains("CREATE TRIGGER"))
                soConsultas = folha;
        }
        QVERIFY(soConsultas > 1);
        zeroPages(arquivo, {soConsultas}, tamanhoPagina);
    }

    ScriptedDialogs dialogs;
    dialogs.answerChoose(1); // "Usar o arquivo recuperado"
    TfMenu menu;
    menu.ComandoRepararBancoDados();
    const QString textos = dialogs.texts().join("\n---\n");
    QVERIFY2(dialogs.texts().contains("Fim do procedimento de reparo"), qPrintable(textos));
    const QStringList listas = QDir(fx.pasta().path()).entryList({"reparo *.txt"}, QDir::Files);
    const QString lista = listas.isEmpty() ? QString() : QString::fromUtf8(readFile(fx.pasta().file(listas.at(0))));
    QCOMPARE(listas.isEmpty(), nomeados.isEmpty());
    for (const QString &nome : nomeados) {
        const QString padrao = QRegularExpression::escape(nome).replace("\\*", "\\d+");
        QVERIFY2(lista.contains(QRegularExpression(padrao)), qPrintable(nome + "\n" + lista));
    }

    QVERIFY(Database::current());
    Database &db = *Database::current();
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    // The program's own views and triggers, whatever the schema lost.
    QCOMPARE(consultasDe(db), consultas);
    QMap<QString, QStringList> resgatadas;
    for (const QString &t : tabelas) {
        resgatadas[t] = linhasDe(db, t);
        // What was cut off the end of the file is lost; a free page holds no row.
        if (dano != "metade")
            for (const QString &linha : std::as_const(resgatadas[t]))
                QVERIFY2(antes[t].contains(linha), qPrintable(t + ": " + linha));
    }
    if (nomeados.isEmpty() || dano == "esquema")
        QCOMPARE(resgatadas, antes);

    // The next start's upgrade, reading the whole file (it was repaired): every rescued row stays.
    const AtualizacaoBanco::Resultado r = AtualizacaoBanco::executa(db);
    QVERIFY(r.falhas.isEmpty() && !r.danificado);
    for (const QString &t : tabelas)
        QCOMPARE(linhasDe(db, t), resgatadas[t]);
}

QTEST_MAIN(TstCopiasMenu)
#include "tst_copias_menu.moc"
