// Transmission periods: the guards of Nova, the proposed period, the checks of a save, deletion,
// the states of a TRANSMISSAO row, and the window's main path (Nova, Gravar with its file, the
// hand-over to the sending, the inconsistency list, an accepted period kept as it is), and the XML
// viewer.

#include "frame/CadastroModelo.h"
#include "frame/windows/uRel_100.h"
#include "frame/global.h"
#include "frame/windows/uForm_Modelo.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/Transmissao2.h"
#include "sngpc/windows/uCad_Transmissao2.h"
#include "sngpc/windows/uXML_View.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

using namespace Transmissao2;
using EstadoTransmissao::Estado;
using EstadoTransmissao::Linha;

// Tests the SNGPC transmission rules as plain functions first, then drives the TfCad_Transmissao2
// and TfXML_View windows against a FixtureDb. The function tests are data-driven: each *_data slot
// builds rows of dates, flags or prepared fixtures, and the matching slot fetches one row and
// compares the returned message, focus or state. The window tests share the helpers base() and
// abreJanela(), which build the database, pin the clock and open the window with its start-up
// already run. ScriptedDialogs records every message, question and file prompt and returns
// scripted answers, and the static envioXml() hook stands in for the sending step. cleanup()
// undoes the clock, the hook and the fixture after every slot so no state crosses between tests.
Q_DECLARE_METATYPE(Estado)

namespace {

// Parses a day/month/year literal into a QDate; a string that does not match the pattern yields an
// invalid QDate, not an error.
QDate d(const char *dma) { return QDate::fromString(QString::fromLatin1(dma), QStringLiteral("dd/MM/yyyy")); }

// Closes the inconsistency list as soon as it shows, keeping its lines.
struct FechaListaInconsistencias
{
    // Error text of each row of the last visible list seen; it is cleared at each catch, so only
    // the most recent list is kept.
    QStringList linhas;
    // Polls every 20 ms for as long as this object lives, so it must be created before the call
    // that opens the list and kept in scope until the list has been read.
    QTimer timer;
    FechaListaInconsistencias()
    {
        timer.setInterval(20);
        // Scans all top-level widgets on each tick, because the list opens as its own window and
        // no pointer to it is returned to the test.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *janela : QApplication::topLevelWidgets()) {
                auto *lista = qobject_cast<TfRel_100 *>(janela);
                if (!lista || !lista->isVisible())
                    continue;
                // Stops the list's own auto-start timer before reading its rows, so the list does
                // nothing further on its own while it is being read and closed.
                lista->timerAutoStart->stop();
                linhas.clear();
                for (int i = 0; i < lista->memDados.linhas(); ++i)
                    linhas << lista->memDados.valor(i, QStringLiteral("erros")).toString();
                lista->close();
            }
        });
        timer.start();
    }
};

} // namespace

class TstTransmissao2 : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Key of the valid medicine created by base(), used when window tests add note items.
    int m_produto = 0;

    // Inventory closed on 01/03/2026 and accepted by ANVISA; one medicine; today 20/03/2026.
    void base(bool inventarioAceito = true)
    {
        // Each call replaces the fixture, so any earlier database and folder are dropped before
        // the new one is built.
        m_fx = std::make_unique<FixtureDb>();
        DadosEstabelecimento e;
        e.datInventario = d("01/03/2026");
        m_fx->estabelecimento(e);
        // The inventory row spans a single day, the closing date, and carries a received result;
        // its acceptance flag follows the parameter.
        m_fx->transmissao(e.datInventario, e.datInventario, EstadoTransmissao::TipoInventario,
                          {{"DES_RESULTADO_TRANSMISSAO", "Arquivo recebido com sucesso"},
                           {"SIT_ACEITO", inventarioAceito ? "S" : "N"}});
        // The registration number has 13 digits between the separators, so the register check in
        // avaliaNovo passes for it.
        m_produto = m_fx->produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0235.0123.001-5"));
        // Fixes "today" at 20/03/2026 10:00, so proposals and transmission dates in the window
        // tests are predictable.
        Clock::set(QDateTime(d("20/03/2026"), QTime(10, 0)));
    }

    TfCad_Transmissao2 *abreJanela()
    {
        // Opens the window with no parent; each test that uses it deletes it at the end.
        auto *w = new TfCad_Transmissao2;
        w->Abrir(Titulo, QStringLiteral("TRANSMISSAO"), QStringLiteral("SEQ_TRANSMISSAO"), QStringLiteral("TRANSMISSAO"),
                 false);
        // QVERIFY returns void on failure, so it is wrapped in a void lambda here; a failure
        // records the test as failed but this function still goes on to return the window.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(w)); }();
        // Stops the start-up timer and calls its handler directly, so the window is fully
        // initialised before the test acts on it instead of after a delay.
        w->timerInit->stop();
        w->timerInitTimer();
        return w;
    }

private slots:
    // Fixes the screen width each window lays out against, so layouts do not depend on the machine
    // running the tests.
    void init() { Tform_modelo::setLarguraTela(1280); }
    void cleanup()
    {
        Clock::reset();
        // Clears the sending hook, because a test's lambda captures that test's locals by
        // reference and must not be called after the test returns.
        TfCad_Transmissao2::envioXml() = {};
        m_fx.reset();
    }

    void proposta_data();
    void proposta();
    void verificaPeriodo_data();
    void verificaPeriodo();
    void guardasNovo_data();
    void guardasNovo();
    void registrosInvalidosSalvos();
    void exclusao_data();
    void exclusao();
    void estados_data();
    void estados();
    void estadoAceitoNaoSeRegrava();
    void janelaExcluiComUmaPergunta();
    void janelaNovaGravaEEntregaAoEnvio();
    void janelaInconsistenciasSemOfertaDeEnvio();
    void janelaPeriodoAceitoNaoSeRefaz();
    void visualizadorSalvaXml();
    void xmlDoPeriodoLegivel();
    void novaCedoEsperaAJanela();
};

void TstTransmissao2::proposta_data()
{
    QTest::addColumn<QDate>("inventario");
    QTest::addColumn<QDate>("ultimoFim");
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    // With no earlier period, the start is inventory + 1 (02/03) and the end is start + 6 (08/03),
    // seven days in all.
    QTest::newRow("sem linhas") << d("01/03/2026") << QDate() << d("20/03/2026") << d("02/03/2026") << d("08/03/2026");
    // Today 05/03: the end is pulled back to yesterday, 04/03, because the week 02/03–08/03 is not
    // yet over.
    QTest::newRow("sem linhas, fim puxado para ontem")
        << d("01/03/2026") << QDate() << d("05/03/2026") << d("02/03/2026") << d("04/03/2026");
    // The next period starts the day after the last end (11/03) and runs seven days to 17/03.
    QTest::newRow("último aceito 10/03") << d("01/03/2026") << d("10/03/2026") << d("20/03/2026") << d("11/03/2026")
                                         << d("17/03/2026");
    QTest::newRow("em 15/03") << d("01/03/2026") << d("10/03/2026") << d("15/03/2026") << d("11/03/2026")
                              << d("14/03/2026");
    // Today 11/03: yesterday (10/03) falls before the start, so the end becomes the start itself,
    // 11/03.
    QTest::newRow("em 11/03 o fim iguala o início")
        << d("01/03/2026") << d("10/03/2026") << d("11/03/2026") << d("11/03/2026") << d("11/03/2026");
    // A last end before the inventory date is disregarded and the period starts from the
    // inventory, as in the first row.
    QTest::newRow("último fim anterior ao inventário")
        << d("01/03/2026") << d("20/02/2026") << d("20/03/2026") << d("02/03/2026") << d("08/03/2026");
}

void TstTransmissao2::proposta()
{
    QFETCH(QDate, inventario);
    QFETCH(QDate, ultimoFim);
    QFETCH(QDate, hoje);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    // Arguments are the inventory date, the end of the last period (invalid when there is none)
    // and today.
    const Periodo p = propoePeriodo(inventario, ultimoFim, hoje);
    QCOMPARE(p.inicio, inicio);
    QCOMPARE(p.fim, fim);
}

void TstTransmissao2::verificaPeriodo_data()
{
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<QDate>("transmissao");
    QTest::addColumn<QDate>("anterior");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("foco");
    const QDate hoje = d("20/03/2026");
    Q_UNUSED(hoje)
    QTest::newRow("correto") << d("11/03/2026") << d("17/03/2026") << d("20/03/2026") << d("10/03/2026") << QString()
                             << int(Foco::Nenhum);
    // A start equal to today is refused, even when the end is not after it.
    QTest::newRow("início hoje") << d("20/03/2026") << d("20/03/2026") << d("20/03/2026") << d("10/03/2026")
                                 << MsgInicioNaoMenorQueHoje << int(Foco::Nenhum);
    // The start must be strictly later than the previous period's end; equal to it (10/03) is
    // refused, with the date quoted in the message.
    QTest::newRow("início não depois do anterior")
        << d("10/03/2026") << d("16/03/2026") << d("20/03/2026") << d("10/03/2026")
        << QStringLiteral("Período Inválido\n\r\n\rData inicial deve ser MAIOR que 10/03/2026.") << int(Foco::Nenhum);
    // A start later than the end sends the focus to the end field.
    QTest::newRow("início depois do fim") << d("11/03/2026") << d("10/03/2026") << d("20/03/2026") << d("01/03/2026")
                                          << MsgInicioDeveSerMenor << int(Foco::Fim);
    // From 11/03 the latest allowed end is 17/03 (start + 6); 18/03 makes an eight-day period and
    // is refused.
    QTest::newRow("mais de sete dias")
        << d("11/03/2026") << d("18/03/2026") << d("20/03/2026") << d("10/03/2026")
        << QStringLiteral("Período Inválido\n\r\n\rData final não pode ser maior que 17/03/2026") << int(Foco::Fim);
    // The transmission date must not fall before the period's end: 16/03 against an end of 17/03
    // is refused.
    QTest::newRow("transmissão antes do fim") << d("11/03/2026") << d("17/03/2026") << d("16/03/2026") << d("10/03/2026")
                                              << MsgDataTransmissaoInvalida << int(Foco::Transmissao);
    QTest::newRow("sem data de transmissão") << d("11/03/2026") << d("17/03/2026") << QDate() << d("10/03/2026")
                                             << MsgInformeDataTransmissao << int(Foco::Transmissao);
}

void TstTransmissao2::verificaPeriodo()
{
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(QDate, transmissao);
    QFETCH(QDate, anterior);
    QFETCH(QString, mensagem);
    QFETCH(int, foco);
    // Today is passed explicitly as 20/03/2026, so these checks do not read the clock.
    const RecusaPeriodo r = Transmissao2::verificaPeriodo(inicio, fim, transmissao, anterior, d("20/03/2026"));
    QCOMPARE(r.mensagem, mensagem);
    QCOMPARE(int(r.foco), foco);
}

using Preparo = std::function<void(FixtureDb &)>;
// Registers the setup callback type, so each data row can carry its own fixture preparation as a
// column.
Q_DECLARE_METATYPE(Preparo)

void TstTransmissao2::guardasNovo_data()
{
    QTest::addColumn<QDate>("inventario");
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<Preparo>("preparo");
    QTest::addColumn<QString>("mensagem");
    const QDate inv = d("01/03/2026");
    const Preparo nada = [](FixtureDb &) {};
    // Seeds an accepted inventory row; the rows below that need one capture it by value and call
    // it first.
    const Preparo invAceito = [](FixtureDb &f) {
        f.transmissao(d("01/03/2026"), d("01/03/2026"), QStringLiteral("I"),
                      {{"DES_RESULTADO_TRANSMISSAO", "ok"}, {"SIT_ACEITO", "S"}});
    };
    // An invalid inventory date means the inventory is not closed, checked before any table
    // content.
    QTest::newRow("inventário não encerrado") << QDate() << d("20/03/2026") << nada << MsgInventarioNaoEncerrado;
    // Inventory 01/03 allows transmissions from 03/03 (inventory + 2), so 02/03 is refused with
    // that date in the message.
    QTest::newRow("antes do inventário + 2") << inv << d("02/03/2026") << nada
                                             << QStringLiteral("Transmissão só poderá ser efetuada a partir de 03/03/2026");
    // With no transmission rows at all and today at inventory + 2, Nova is allowed.
    QTest::newRow("sem linhas") << inv << d("03/03/2026") << nada << QString();
    // An inventory row with no result counts as not sent.
    QTest::newRow("inventário não enviado") << inv << d("20/03/2026") << Preparo([](FixtureDb &f) {
        f.transmissao(d("01/03/2026"), d("01/03/2026"), QStringLiteral("I"));
    }) << MsgInventarioNaoEnviado;
    // A period whose XML exists but has no result blocks a new period until that XML is sent.
    QTest::newRow("último XML não enviado") << inv << d("20/03/2026") << Preparo([invAceito](FixtureDb &f) {
        invAceito(f);
        f.transmissao(d("02/03/2026"), d("08/03/2026"), QStringLiteral("M"), {{"XML_TRANSMITIDO", "<x/>"}});
    }) << MsgUltimoXmlNaoEnviado;
    // A period with a result but no acceptance blocks Nova until it is validated.
    QTest::newRow("último enviado, não validado") << inv << d("20/03/2026") << Preparo([invAceito](FixtureDb &f) {
        invAceito(f);
        f.transmissao(d("02/03/2026"), d("08/03/2026"), QStringLiteral("M"), {{"DES_RESULTADO_TRANSMISSAO", "ok"}});
    }) << MsgUltimaNaoAceita;
    // When the inventory is the newest row, its missing acceptance gives its own message rather
    // than the generic one for the last period.
    QTest::newRow("inventário é a última, não aceito") << inv << d("20/03/2026") << Preparo([](FixtureDb &f) {
        f.transmissao(d("01/03/2026"), d("01/03/2026"), QStringLiteral("I"), {{"DES_RESULTADO_TRANSMISSAO", "ok"}});
    }) << MsgInventarioNaoAceito;
    QTest::newRow("último aceito") << inv << d("20/03/2026") << Preparo([invAceito](FixtureDb &f) {
        invAceito(f);
        f.transmissao(d("02/03/2026"), d("08/03/2026"), QStringLiteral("M"),
                      {{"DES_RESULTADO_TRANSMISSAO", "ok"}, {"SIT_ACEITO", "S"}});
    }) << QString();
    // 1+4+4+3+1 = 13 digits, the length the register check requires, so this product does not
    // block Nova.
    QTest::newRow("registro com 13 dígitos entre pontos") << inv << d("20/03/2026") << Preparo([](FixtureDb &f) {
        f.produto(QStringLiteral("A"), QStringLiteral("1.0235.0123.001-5"));
    }) << QString();
}

void TstTransmissao2::guardasNovo()
{
    QFETCH(QDate, inventario);
    QFETCH(QDate, hoje);
    QFETCH(Preparo, preparo);
    QFETCH(QString, mensagem);
    FixtureDb f;
    // The fixture is built fresh for each row, so every preparation starts from an empty database.
    preparo(f);
    // The folder is passed in because the refusals for invalid registers also write a report file
    // there.
    QCOMPARE(avaliaNovo(f.db(), inventario, hoje, f.pasta().path()).mensagem, mensagem);
}

void TstTransmissao2::registrosInvalidosSalvos()
{
    FixtureDb f;
    // Only 12 digits, one short of the 13 required, so this product is reported as invalid.
    f.produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0235.0123.001"), QStringLiteral("2"),
              {{"DES_APRESENTACAO", "2 MG"}});
    const QString pasta = f.pasta().path();
    RecusaNovo r = avaliaNovo(f.db(), d("01/03/2026"), d("20/03/2026"), pasta);
    // With a single bad product the message uses the singular wording, numbers the line, quotes
    // the wrong code and ends with the report file's path.
    QCOMPARE(r.mensagem, QStringLiteral("O produto abaixo está com o nº de registro Min. Saúde inválido:\n\r\n\r"
                                        "1) CLONAZEPAM 2 MG     Código Errado:1.0235.0123.001\n\r\n\r"
                                        "Acesse a opção do Menu \"Cadastro de Medicamento → Medicamento\" e faça a correção antes de fazer "
                                        "a transmissão.\n\rTodos os códigos devem ter 13 dígitos.\n\r"
                                        "Esta relação foi salva no arquivo: ")
                             + pasta + QStringLiteral("produtos_invalidos.txt"));

    // Fourteen digits, one too many; the product right after it has no register at all, and both
    // are invalid too.
    f.produto(QStringLiteral("ALPRAZOLAM"), QStringLiteral("1.0235.0123.001-55"), QStringLiteral("2"),
              {{"DES_APRESENTACAO", "1 MG"}});
    f.produto(QStringLiteral("ZOLPIDEM"), {}, QStringLiteral("2"), {{"DES_APRESENTACAO", "10 MG"}});
    r = avaliaNovo(f.db(), d("01/03/2026"), d("20/03/2026"), pasta);
    // With more than one bad product the heading switches to the plural wording.
    QVERIFY(r.mensagem.startsWith(QStringLiteral("Os produtos abaixo estão com os nº de registro Min. Saúde inválidos:")));
    QFile arquivo(pasta + ArquivoProdutosInvalidos);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    // The report holds one numbered line per product, ordered by name rather than by the order the
    // products were added, and an empty register shows as nothing after the colon.
    QCOMPARE(QString::fromUtf8(arquivo.readAll()),
             QStringLiteral("1) ALPRAZOLAM 1 MG     Código Errado:1.0235.0123.001-55\n"
                            "2) CLONAZEPAM 2 MG     Código Errado:1.0235.0123.001\n"
                            "3) ZOLPIDEM 10 MG     Código Errado:\n"));
}

void TstTransmissao2::exclusao_data()
{
    QTest::addColumn<QString>("aceito");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("mensagem");
    // An accepted period cannot be deleted, whatever its other fields.
    QTest::newRow("aceita") << "S" << "ok" << "h" << MsgExclusaoAceita;
    // Not accepted but with a result: refused as already transmitted.
    QTest::newRow("enviada e rejeitada") << "N" << "ok" << "h" << MsgExclusaoTransmitida;
    // A result of only blanks counts as no result; the hash alone still marks the period as sent
    // and blocks deletion.
    QTest::newRow("só com hash") << "" << "  " << "h" << MsgExclusaoEnviada;
    // With no flag, result or hash, deletion is allowed and the message is empty.
    QTest::newRow("apenas gerada") << "" << "" << "" << QString();
}

void TstTransmissao2::exclusao()
{
    QFETCH(QString, aceito);
    QFETCH(QString, resultado);
    QFETCH(QString, hash);
    QFETCH(QString, mensagem);
    QCOMPARE(recusaExclusao(aceito, resultado, hash), mensagem);
}

void TstTransmissao2::estados_data()
{
    QTest::addColumn<Linha>("linha");
    QTest::addColumn<Estado>("estado");
    // The rows below are built by mutating one Linha step by step; copies branch off for the
    // recusal and rejection states, so each later row keeps every earlier change.
    Linha l;
    QTest::newRow("sem XML") << l << Estado::SemXml;
    l.xml = QStringLiteral("<x/>");
    QTest::newRow("gerado") << l << Estado::Gerado;
    Linha recusado = l;
    // A refusal at sending stores the remote text in erros with a fixed prefix, checked right
    // after.
    EstadoTransmissao::aplicaRecusaEnvio(recusado, QStringLiteral("CPF inválido"));
    QCOMPARE(recusado.erros, QStringLiteral("Mensagem da ANVISA:\n\rCPF inválido"));
    QTest::newRow("recusado no envio") << recusado << Estado::RecusadoNoEnvio;
    EstadoTransmissao::aplicaEnvio(l, QStringLiteral("Arquivo recebido com sucesso"), QStringLiteral("abc"),
                                   QDateTime(d("20/03/2026"), QTime(10, 0)), QDateTime(d("20/03/2026"), QTime(10, 1)));
    QTest::newRow("enviado") << l << Estado::Enviado;
    // Moves the sent row on to waiting for validation; the next two validations start from this
    // point.
    EstadoTransmissao::aplicaAguardandoValidacao(l);
    QTest::newRow("aguardando validação") << l << Estado::AguardandoValidacao;
    Linha rejeitado = l;
    EstadoTransmissao::aplicaValidacao(rejeitado, false, QDateTime(d("21/03/2026"), QTime()), QStringLiteral("Lote"));
    QTest::newRow("rejeitado") << rejeitado << Estado::Rejeitado;
    // An accepted validation clears erros and discards the text passed in, unlike the rejection
    // above.
    EstadoTransmissao::aplicaValidacao(l, true, QDateTime(d("21/03/2026"), QTime()), QStringLiteral("ignorado"));
    QVERIFY(l.erros.isEmpty());
    QTest::newRow("aceito") << l << Estado::Aceito;
}

void TstTransmissao2::estados()
{
    QFETCH(Linha, linha);
    QFETCH(Estado, estado);
    QCOMPARE(EstadoTransmissao::estadoDe(linha), estado);
}

void TstTransmissao2::estadoAceitoNaoSeRegrava()
{
    FixtureDb f;
    // The seeded row has an XML but no result, so it starts as a generated period.
    const int seq = f.transmissao(d("02/03/2026"), d("08/03/2026"), QStringLiteral("M"), {{"XML_TRANSMITIDO", "<a/>"}});
    std::optional<Linha> l = EstadoTransmissao::le(f.db(), seq);
    QVERIFY(l);
    EstadoTransmissao::aplicaEnvio(*l, QStringLiteral("Arquivo recebido com sucesso"), QStringLiteral("h"),
                                   QDateTime(d("09/03/2026"), QTime(8, 0)), QDateTime(d("09/03/2026"), QTime(8, 1)));
    // Acceptance is applied in memory before the single write, so the row reaches the table
    // already accepted.
    EstadoTransmissao::aplicaValidacao(*l, true, QDateTime(d("10/03/2026"), QTime(9, 0)), {});
    EstadoTransmissao::gravaEstado(f.db(), *l);
    const std::optional<Linha> lido = EstadoTransmissao::le(f.db(), seq);
    QCOMPARE(EstadoTransmissao::estadoDe(*lido), Estado::Aceito);
    // The reception time stored is the second timestamp given to aplicaEnvio (08:01), not the
    // first.
    QCOMPARE(lido->recebimento, QDateTime(d("09/03/2026"), QTime(8, 1)));
    Linha outra = *lido;
    outra.xml = QStringLiteral("<b/>");
    // Once the stored row is accepted, writing it again with a different XML throws, and the
    // read-back below proves the table kept the original XML.
    QVERIFY_THROWS_EXCEPTION(std::exception, EstadoTransmissao::gravaEstado(f.db(), outra));
    QCOMPARE(EstadoTransmissao::le(f.db(), seq)->xml, QStringLiteral("<a/>"));
}

// A period built but never sent is deleted after one question.
void TstTransmissao2::janelaExcluiComUmaPergunta()
{
    base();
    // Seeded with dates only: no XML, result or hash, so deletion is allowed.
    const int seq = m_fx->transmissao(d("02/03/2026"), d("08/03/2026"));
    ScriptedDialogs dialogs;
    QPointer<TfCad_Transmissao2> w = abreJanela();
    w->EditarRegistro(seq);
    // Leaves the edit state, so the delete button goes through the normal deletion path.
    w->actCancelarExecute();
    dialogs.answerConfirm(true);
    QTest::mouseClick(w->btnExcluir, Qt::LeftButton);
    // Only the generic confirmation is shown; no transmission message precedes it.
    QCOMPARE(dialogs.texts(), QStringList{CadastroModelo::MsgConfirmaExclusao});
    QCOMPARE(m_fx->db().scalar("SELECT count(*) FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?", {seq}).toInt(), 0);
}

void TstTransmissao2::janelaNovaGravaEEntregaAoEnvio()
{
    base();
    // The note dated 03/03 falls inside the proposed period 02/03–08/03, so its item must appear
    // in the built XML.
    const int n = m_fx->nota(QStringLiteral("EPC"), m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Fornecedor"),
                                                                 QStringLiteral("12345678000195")),
                             d("03/03/2026"), {}, {{"NUM_NF", "10"}});
    m_fx->item(n, m_produto, QStringLiteral("L1"), 5);
    ScriptedDialogs dialogs;
    QPointer<TfCad_Transmissao2> w = abreJanela();
    QCOMPARE(w->actNovo->text(), QStringLiteral("Nova"));

    w->actNovo->trigger();
    // Nova puts the dataset in insert mode with the proposed dates filled in and the start field
    // locked.
    QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
    QVERIFY(!w->grpResultado->isVisible());
    QCOMPARE(w->fldDAT_INICIO_PERIODO->text(), QStringLiteral("02/03/2026"));
    QCOMPARE(w->fldDAT_FIM_PERIODO->text(), QStringLiteral("08/03/2026"));
    QVERIFY(!w->fldDAT_INICIO_PERIODO->isEnabled());

    // Off-line: saved, with no offer to send.
    Sistema.Online = false;
    // Saving builds the XML and writes the row; off-line, the success message is followed only by
    // the no-internet notice.
    QVERIFY(w->actGravarExecute());
    QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("Dados Gravados com Sucesso!!"), MsgSemInternet}));
    QSqlQuery q = m_fx->db().exec(QStringLiteral("SELECT XML_TRANSMITIDO, NUM_IP_CLIENTE, DAT_TRANSMISSAO, SEQ_TRANSMISSAO "
                                                 "FROM TRANSMISSAO WHERE TIP_TRANSMISSAO = 'M'"));
    QVERIFY(q.next());
    const QString xml = q.value(0).toString();
    // The stored XML must match a fresh geraXml call for the same period and establishment, so
    // saving adds nothing beyond what geraXml builds.
    QCOMPARE(xml, geraXml(m_fx->db(), d("02/03/2026"), d("08/03/2026"), Estabelecimento.NumCpfCnpj,
                          m_fx->pasta().path(), false)
                      .xml);
    QVERIFY(xml.contains(QStringLiteral("<numeroNotaFiscal>10</numeroNotaFiscal>")));
    QVERIFY(!q.value(1).toString().isEmpty());
    // The transmission date is taken from the pinned clock, 20/03/2026.
    QVERIFY(q.value(2).toString().startsWith(QStringLiteral("2026-03-20")));
    const qint64 seq = q.value(3).toLongLong();

    // On-line, edited again and saved: rebuilt, the advice, then the row goes to the sending.
    Sistema.Online = true;
    qint64 entregue = 0;
    // The hook replaces the real sending; it records the key it is given and checks that the
    // window's marker is MarcadorTransmitir at the moment of the hand-over.
    TfCad_Transmissao2::envioXml() = [&](QWidget *, qint64 s) {
        entregue = s;
        QCOMPARE(w->Marcador, MarcadorTransmitir);
    };
    dialogs.clear();
    w->actAlterarExecute();
    dialogs.answerConfirm(true);
    // Saving again on-line rebuilds the row, asks whether to transmit (the scripted answer is
    // yes), shows the recommendation, then hands the row to the hook.
    QVERIFY(w->actGravarExecute());
    QCOMPARE(entregue, seq);
    QCOMPARE(dialogs.shown().at(1).text, PerguntaTransmitir);
    QVERIFY(dialogs.shown().at(2).text.startsWith(QStringLiteral("RECOMENDAÇÃO IMPORTANTE!!!")));
    QVERIFY(dialogs.shown().at(2).text.contains(QStringLiteral("https://sngpc.anvisa.gov.br/ e em seguida")));
    // After the hand-over the marker is cleared and the dataset is back in browse mode.
    QVERIFY(w->Marcador.isEmpty());
    QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);

    // A result pasted after sending through ANVISA's site: its hash is kept; deleting is refused.
    w->actAlterarExecute();
    const QString colado = QStringLiteral("Arquivo recebido com sucesso, em 20/03/2026, ás 10:00:00. O Hash calculado "
                                          "foi 0123456789abcdef0123456789abcdef");
    w->fldDES_RESULTADO->setText(colado);
    // setText does not emit textEdited, so the signal is emitted by hand to run the window's
    // handling of a pasted result.
    emit w->fldDES_RESULTADO->textEdited(colado);
    dialogs.clear();
    QVERIFY(w->actGravarExecute());
    // A row that already has a result is offered for retransmission instead of the first
    // transmission question.
    QCOMPARE(dialogs.shown().at(1).text, PerguntaRetransmitir);
    // The hash is taken from the pasted text, the characters after "foi".
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT DES_HASH FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?"), {seq}).toString(),
             QStringLiteral("0123456789abcdef0123456789abcdef"));
    w->actAlterarExecute();
    // Editing a transmitted period shows a warning before allowing changes.
    QCOMPARE(dialogs.lastText(), MsgAvisoAlteracao);
    w->qryEdicao->cancel();
    w->actExcluirExecute();
    // Deletion is refused because the row now has a result and is not accepted.
    QCOMPARE(dialogs.lastText(), MsgExclusaoTransmitida);
    delete w;
}

void TstTransmissao2::janelaInconsistenciasSemOfertaDeEnvio()
{
    base();
    // The unit of measure is cleared, so building the XML must report this item as an
    // inconsistency.
    const int p = m_fx->produto(QStringLiteral("SEM UNIDADE"), QStringLiteral("1.0043.0021.001-1"), QStringLiteral("2"),
                                {{"COD_UNIDADE_MEDIDA", QVariant()}});
    const int n = m_fx->nota(QStringLiteral("EPC"), m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Fornecedor"),
                                                                 QStringLiteral("12345678000195")),
                             d("03/03/2026"), {}, {{"NUM_NF", "11"}});
    m_fx->item(n, p, QStringLiteral("L1"), 5);
    ScriptedDialogs dialogs;
    Sistema.Online = true;
    QPointer<TfCad_Transmissao2> w = abreJanela();
    w->actNovo->trigger();
    // Created after Nova and before Gravar, so its timer is already polling when the list opens
    // during the save.
    FechaListaInconsistencias lista;
    QVERIFY(w->actGravarExecute());
    // The first message counts the inconsistencies; the last is the save notice, and no
    // transmission question is asked in between.
    QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("Encontrada(s) 1 inconsistência(s) nos lançamentos.\n\r")));
    QCOMPARE(dialogs.texts().last(), QStringLiteral("Dados Gravados com Sucesso!!"));
    QCOMPARE(lista.linhas.size(), 1);
    QVERIFY(lista.linhas.first().endsWith(QStringLiteral("está sem unidade de medida!")));
    // The inconsistency list is also written as a file in the fixture folder.
    QVERIFY(QFile::exists(m_fx->pasta().file(ArquivoInconsistencias)));
    delete w;
}

void TstTransmissao2::janelaPeriodoAceitoNaoSeRefaz()
{
    base();
    // Seeded as accepted and validated with a stored XML, the state in which the window refuses to
    // rebuild the period.
    const int seq = m_fx->transmissao(d("02/03/2026"), d("08/03/2026"), QStringLiteral("M"),
                                      {{"XML_TRANSMITIDO", "<aceito/>"}, {"DES_RESULTADO_TRANSMISSAO", "ok"},
                                       {"SIT_ACEITO", "S"}, {"SIT_VALIDADO", "S"}, {"DAT_TRANSMISSAO", "2026-03-09"}});
    ScriptedDialogs dialogs;
    QPointer<TfCad_Transmissao2> w = abreJanela();
    w->EditarRegistro(seq);
    // Saving an accepted period returns false, shows MsgJaAceitaNaoAlterar and leaves the stored
    // XML as it was.
    QVERIFY(!w->actGravarExecute());
    QCOMPARE(dialogs.lastText(), MsgJaAceitaNaoAlterar);
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT XML_TRANSMITIDO FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO = ?"), {seq})
                 .toString(),
             QStringLiteral("<aceito/>"));
    w->qryEdicao->cancel();
    w->actExcluirExecute();
    QCOMPARE(dialogs.lastText(), MsgExclusaoAceita);

    // The history hides the inventory row; "XML" shows on the list. "Transmitido Em" shows only for
    // a period that reached ANVISA.
    m_fx->transmissao(d("09/03/2026"), d("15/03/2026"), QStringLiteral("M"),
                      {{"XML_TRANSMITIDO", "<gerado/>"}, {"DAT_TRANSMISSAO", "2026-03-16"}});
    w->udDAT_INICIO_PERIODO->setCurrentText(QStringLiteral("Todos"));
    w->actPesquisarExecute();
    QCOMPARE(w->qryPesquisa->recordCount(), 2);
    QVERIFY(w->btnVerXml->isVisible());
    QStringList transmitidoEm;
    // Column 0 is the period's start and column 2 its "Transmitido Em" value; each pair is joined
    // and sorted so the checks do not depend on row order.
    for (int i = 0; i < 2; ++i)
        transmitidoEm << w->modeloPesquisa->index(i, 0).data().toString() + u'=' + w->modeloPesquisa->index(i, 2).data().toString();
    transmitidoEm.sort();
    QCOMPARE(transmitidoEm.size(), 2);
    QVERIFY2(transmitidoEm.at(0).startsWith(QStringLiteral("02/03/2026=09/03/2026")), qPrintable(transmitidoEm.join(u' ')));
    // The generated period has a transmission date in the table but was never sent, so its column
    // is empty.
    QCOMPARE(transmitidoEm.at(1), QStringLiteral("09/03/2026="));
    delete w;
}

// A period only shown (its tab disabled) keeps its file readable: the values between the tags are
// painted dark, not in the pale colour of a disabled control.
void TstTransmissao2::xmlDoPeriodoLegivel()
{
    base();
    const int seq = m_fx->transmissao(d("02/03/2026"), d("08/03/2026"), QStringLiteral("M"),
                                      {{"XML_TRANSMITIDO", "<cnpj>11222333000181</cnpj>"}});
    ScriptedDialogs dialogs;
    QPointer<TfCad_Transmissao2> w = abreJanela();
    w->EditarRegistro(seq);
    // Escape leaves the edit state; in browse mode the XML field stays visible but disabled.
    QTest::keyClick(w->fldXML_TRANSMITIDO, Qt::Key_Escape);
    QCOMPARE(w->qryEdicao->state(), Dataset::State::Browse);
    QPlainTextEdit *xml = w->fldXML_TRANSMITIDO;
    QVERIFY(xml->isVisible() && !xml->isEnabled());
    QCOMPARE(xml->toPlainText(), QStringLiteral("<cnpj>11222333000181</cnpj>"));
    // The darkest point painted over the value's digits.
    QTextCursor cursor(xml->document());
    // "<cnpj>" is six characters, so position 6 is the first digit and position 20 is just past
    // the fourteenth, where the closing tag begins.
    cursor.setPosition(6);
    const QRect inicio = xml->cursorRect(cursor);
    cursor.setPosition(20);
    const QRect fim = xml->cursorRect(cursor);
    // Grabs the viewport as drawn and scans every pixel between the two cursor rectangles, on the
    // first line's height, for the lowest lightness.
    const QImage imagem = xml->viewport()->grab().toImage();
    int maisEscuro = 255;
    for (int x = inicio.left(); x < fim.left(); ++x)
        for (int y = inicio.top(); y <= inicio.bottom(); ++y)
            maisEscuro = qMin(maisEscuro, QColor(imagem.pixel(x, y)).lightness());
    // Lightness runs from 0 to 255; a darkest point under 80 means the digits are drawn in a dark
    // colour even though the control is disabled.
    QVERIFY2(maisEscuro < 80, qPrintable(QString::number(maisEscuro)));
    delete w;
}

void TstTransmissao2::visualizadorSalvaXml()
{
    TempPastaSistema pasta;
    ScriptedDialogs dialogs;
    // The title and file name are built from the period's dates; the text passed in ends with a CR
    // LF.
    auto *v = new TfXML_View(nullptr, tituloXml(d("02/03/2026"), d("08/03/2026")), QStringLiteral("<a>Ação</a>\r\n"),
                             nomeArquivoXml(d("02/03/2026"), d("08/03/2026")));
    QCOMPARE(v->lblTitulo->text(), QStringLiteral("XML Movimentação 02/03/2026 a 08/03/2026"));
    QCOMPARE(v->NomeArquivo, QStringLiteral("XML MOV 02-03-2026 a 08-03-2026.xml"));
    // The text is edited before saving, so the file must hold the edited text, not the text the
    // viewer was opened with.
    v->memXml->setPlainText(QStringLiteral("<a>Ação editada</a>"));
    // The scripted file answer has no extension; the viewer saves to "saida.xml".
    dialogs.answerFile(pasta.file(QStringLiteral("saida")));
    v->btnSalvarClick();
    QCOMPARE(dialogs.shown().last().caption, QStringLiteral("Salvar XML como:"));
    QFile f(pasta.file(QStringLiteral("saida.xml")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The saved bytes must match this array exactly, with CR LF at the end of the edited line.
    QCOMPARE(f.readAll(), QByteArray("<a>A\xe7\xe3o editada</a>\r\n"));
    delete v;
}

// "Nova" pressed while the window is still starting is not lost: it runs once the window is ready.
void TstTransmissao2::novaCedoEsperaAJanela()
{
    base();
    ScriptedDialogs dialogs;
    auto *w = new TfCad_Transmissao2;
    w->Abrir(Titulo, QStringLiteral("TRANSMISSAO"), QStringLiteral("SEQ_TRANSMISSAO"), QStringLiteral("TRANSMISSAO"),
             false);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The start-up timer is left running here, unlike in abreJanela, so F9 arrives before the
    // window is initialised.
    QVERIFY(w->timerInit->isActive());
    SignalWaiter inicio(w->timerInit, &QTimer::timeout);
    // F9 while starting does not insert at once; the request is held until the timer has fired.
    QTest::keyClick(w, Qt::Key_F9);
    QVERIFY(w->qryEdicao->state() != Dataset::State::Insert);
    inicio.waitUntil(1);
    // After one timeout the held Nova has run: insert mode with the proposed start of 02/03/2026.
    QCOMPARE(w->qryEdicao->state(), Dataset::State::Insert);
    QCOMPARE(w->fldDAT_INICIO_PERIODO->text(), QStringLiteral("02/03/2026"));
    // Cancels the pending insert before deleting the window, so nothing is left in the edit state.
    w->qryEdicao->cancel();
    delete w;
}

QTEST_MAIN(TstTransmissao2)
#include "tst_transmissao2.moc"
