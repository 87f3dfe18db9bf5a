// The inventory import through the maker's relay: a fake relay over TLS answering fixture JSON
// through the window (header, staging, refusals that leave the books and the password alone), the
// request as the relay receives it, and the conclusion on a small database with the ledger equal
// to a rebuild, all or nothing.

#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"
#include "sngpc/Importar_Inventario_atual.h"
#include "sngpc/windows/uImportar_Inventario_atual.h"
#include "stock/Estoque.h"
#include "stock/ImportGate.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/Mutacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrlQuery>
#include <QtTest>

namespace I = Importar_Inventario_atual;
namespace G = importgate;

namespace {

// CPF of the technical responsible person created in init; nothing else in these tests reads it.
const QString Cpf = QStringLiteral("11122233396");
// The three markers below are never sent as bodies: responde() compares a body against each of
// them and scripts a failing relay behaviour in its place.
const QByteArray Derrubada = "<derrubada>";
const QByteArray Lenta = "<lenta>";
const QByteArray Erro500 = "<500>";

// Reads the full fixture answer that every case starts from. The cases edit its text with troca()
// rather than build answers of their own.
QByteArray completa()
{
    QFile f(QStringLiteral(QUIVAREL_TEST_DATA "/sngpc/inventario_atual.json"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Asserts that the fragment occurs, so a case whose fragment no longer matches the fixture stops
// in debug builds instead of quietly sending the answer unchanged. replace() changes every
// occurrence: in conclusao, "15/03/2026" is swapped wherever the fixture holds it.
QByteArray troca(QByteArray texto, const QByteArray &de, const QByteArray &para)
{
    Q_ASSERT(texto.contains(de));
    return texto.replace(de, para);
}

// Flattens each row into its columns joined by '|', each read with toString(), so a NULL column
// becomes an empty field. A batch row reads, for example, "0|Z9|4".
QStringList linhas(Database &db, const QString &sql, const QVariantList &valores = {})
{
    QStringList l;
    QSqlQuery q = db.exec(sql, valores);
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i)
            c << q.value(i).toString();
        l << c.join(u'|');
    }
    return l;
}

} // namespace

// Each slot gets a fresh database, fake relay and scripted dialogs from init(), and cleanup()
// undoes the global settings init() changed.
class TstImportarInventarioAtual : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    // Fake relay that records each request and answers with the replies queued by responde(), one
    // reply per request.
    std::unique_ptr<FakeHttpServer> m_relay;
    // Answers confirmations and choices in the order they are queued, and records every dialog
    // shown.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Person key of the technical responsible; senhaGuardada() reads the sealed password from that
    // row.
    int m_rt = 0;
    // Product that already has an old inventory batch "VELHO"; the import must refresh this
    // product rather than create a new one.
    int m_clonazepam = 0;
    // Supplier for the invoices that conclusao and encenacaoRecusadaNaConclusao create.
    int m_fornecedor = 0;

    Database &db() { return m_fx->db(); }

    // Everything the books hold that an import may change.
    QStringList livros()
    {
        // One string list per table, in a fixed order. Comparing snapshots taken before and after
        // shows that a refused or failed import wrote nothing.
        QStringList l;
        for (const char *sql :
             {"SELECT * FROM INVENTARIO ORDER BY 1", "SELECT * FROM TRANSMISSAO ORDER BY 1",
              "SELECT * FROM PRODUTO ORDER BY 1", "SELECT * FROM NOTA_FISCAL ORDER BY 1",
              "SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE ORDER BY 1, 2, 3, 4",
              "SELECT NUM_PESSOA, DAT_INVENTARIO, DAT_INVENTARIO_ANTIGA FROM PESSOA ORDER BY 1"})
            l << linhas(db(), QString::fromLatin1(sql));
        return l;
    }
    // The ledger is ordered by product, batch, year and month, so the list after RecalculaEstoque
    // can be compared with the list before it.
    QStringList estoque()
    {
        return linhas(db(), QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE "
                                           "ORDER BY 1, 2, 3, 4"));
    }
    QVariant senhaGuardada()
    {
        // NULL means no password was kept for the responsible person; respostas and
        // semTlsNadaParte rely on that.
        return db().scalar(QStringLiteral("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?"), {m_rt});
    }

    // Queues exactly one reply for the next request. Bodies equal to a marker become a dropped
    // connection, a silent reply or a status 500 reply.
    void responde(const QByteArray &corpo)
    {
        if (corpo == Derrubada) {
            m_relay->enqueue(FakeHttpServer::dropped());
        } else if (corpo == Lenta) {
            // The relay wait is set to 300 so that a reply that never comes ends the call soon;
            // cleanup sets it back to 0.
            I::defineEsperaRelay(300);
            FakeHttpServer::Reply r = FakeHttpServer::ok(completa(), "application/json");
            r.silent = true;
            m_relay->enqueue(r);
        } else if (corpo == Erro500) {
            // The body is the valid fixture, so only the status can make this a communication
            // failure.
            FakeHttpServer::Reply r = FakeHttpServer::ok(completa(), "application/json");
            r.status = 500;
            m_relay->enqueue(r);
        } else {
            m_relay->enqueue(FakeHttpServer::ok(corpo, "application/json"));
        }
    }

    // The window shown, the technical responsible chosen and the password typed.
    QPointer<TfImportar_Inventario_atual> abre(const QString &senha = QStringLiteral(" segredo "))
    {
        // The window is allocated bare. Each test deletes it itself or waits until the window
        // deletes itself after concluding.
        auto *j = new TfImportar_Inventario_atual;
        j->show();
        // Stopped at once after show(), before the event loop can run it. reprocessaEmModoSuporte
        // leaves it running to get that offer.
        j->tmr3->stop(); // no offer to write an earlier import again
        j->fldResponsavelTecnico->setCurrentIndex(0);
        // The leading and trailing spaces check trimming: the request and the sealed password both
        // carry "segredo".
        QTest::keyClicks(j->fldSenha, senha);
        return j;
    }
    // "Iniciar Importação", confirmed.
    void importa(TfImportar_Inventario_atual *j, const QByteArray &corpo)
    {
        // The reply has to be queued before the click, because the tests read the dialogs and
        // fields right after it.
        responde(corpo);
        QVERIFY(j->btnImportar->isEnabled());
        // The confirmation is queued first, since it is asked while the click is being handled.
        m_dialogs->answerConfirm(true);
        QTest::mouseClick(j->btnImportar, Qt::LeftButton);
    }

private slots:
    // Builds, for each test, an establishment, one technical responsible, one supplier and one
    // cancelled product with one old batch of 50. It then points the services at the fake relay.
    void init()
    {
        Tform_modelo::setLarguraTela(1280);
        m_fx = std::make_unique<FixtureDb>();
        DadosEstabelecimento e;
        // Older than every date in the fixture, so any change to the establishment's date comes
        // from the import.
        e.datInventario = QDate(2025, 1, 1);
        m_fx->estabelecimento(e);
        // The email is mixed-case and the request sends it lower-cased. The document 9876 is the
        // CRF shown when the answer names no responsible ("9876/SP").
        m_rt = m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Ana Responsável"), Cpf,
                            {{"DES_EMAIL", "RT@farmacia.test"},
                             {"NUM_DOCUMENTO", "9876"},
                             {"NUM_CRF", "777"},
                             {"COD_MUNICIPIO", 3550308}});
        m_fornecedor =
            m_fx->pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora"), QStringLiteral("33444555000100"));
        // Cancelled ("S") and with SIT_ANVISA "P". After concluding, conclusao expects "N" and
        // "S", with the same key.
        m_clonazepam = m_fx->produto(QStringLiteral("clonazepam antigo"), QStringLiteral("1.0023.0081.002-0"),
                                     QStringLiteral("2"), {{"SIT_CANCELADO", "S"}, {"SIT_ANVISA", "P"}});
        m_fx->inventario(m_clonazepam, QStringLiteral("VELHO"), 50);
        m_relay = std::make_unique<FakeHttpServer>();
        // The service addresses are reloaded after pointing them at the relay, so the window calls
        // the fake relay.
        m_relay->apontaServicos();
        ReiniciaServicos();
        Configuracao::carregaServicos();
        // A reply cap of 1 MB, so that the bound on values it sets is met by small answers.
        net::ReplyLimits limites = net::replyLimits();
        limites.callMaxBytes = 1 << 20;
        net::setReplyLimits(limites);
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // The clock is fixed at 2026-04-02 10:00, so "03/04/2026" in the answer is tomorrow and is
        // refused as a future date.
        Clock::set(QDateTime(QDate(2026, 4, 2), QTime(10, 0)));
        // The ledger is rebuilt from the fixture and the dirty flag cleared. Later snapshots and
        // the DadosAlterados checks then show only the import's effect.
        RecalculaEstoque(0);
        Sistema.DadosAlterados = false;
    }
    void cleanup()
    {
        // The order matters: dialogs and relay go before the services and limits are reset, and
        // the fixture database goes before the default globals come back.
        Clock::reset();
        Sistema.ModoAdministrador = false;
        I::defineEsperaRelay(0);
        m_dialogs.reset();
        m_relay.reset();
        net::setReplyLimits({});
        ReiniciaServicos();
        m_fx.reset();
        RestauraGlobaisPadrao();
    }

    void respostas_data();
    void respostas();
    void pedidoEEncenacao();
    void semTlsNadaParte();
    void conclusao_data();
    void conclusao();
    void falhaNaConclusaoDesfazTudo();
    void reprocessaEmModoSuporte();
    void textosCortadosAoCabimento();
    void encenacaoRecusadaNaConclusao_data();
    void encenacaoRecusadaNaConclusao();
    void lotesPeloTextoGravado_data();
    void lotesPeloTextoGravado();
    void fuzz();
};

// One row per relay answer. Each row gives the dialogs after the start confirmation, the header
// fields shown, the batches staged, whether the password is kept, and the import button's text
// afterwards.
void TstImportarInventarioAtual::respostas_data()
{
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QStringList>("mensagens");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("responsavel");
    QTest::addColumn<QString>("crf");
    QTest::addColumn<int>("lotes"); // staged batches; -1: the header is not shown
    // True only when the relay accepted the login and the answer was staged (7 or 0 batches).
    QTest::addColumn<bool>("guardaSenha");
    // "Tentar Novamente" after communication failures; otherwise the button keeps "Iniciar
    // Importação".
    QTest::addColumn<QString>("botao");

    const QString iniciar = QStringLiteral("Iniciar Importação");
    const QByteArray c = completa();
    // The fixture stages 7 batches across two medicines and fills the header from the answer's own
    // texts.
    QTest::newRow("completa") << c << QStringList() << "FARMACIA MODELO LTDA"
                              << "ANA RESPONSAVEL"
                              << "12345/SP" << 7 << true << iniciar;
    // A JSON false in place of a name is shown as the "not informed" text, and the import still
    // goes on.
    QTest::newRow("valores falsos") << troca(troca(c, "\"FARMACIA MODELO LTDA\"", "false"), "\"ANA RESPONSAVEL\"",
                                             "\"FALSE\"")
                                    << QStringList() << I::NaoInformadoEmpresa << I::NaoInformadoResponsavel
                                    << "12345/SP" << 7 << true << iniciar;
    // Without the member, the header falls back to the chosen person: name "Ana Responsável" and
    // CRF "9876/SP" from NUM_DOCUMENTO.
    QTest::newRow("sem responsavel_tecnico")
        << troca(c, "\"responsavel_tecnico\": \"ANA RESPONSAVEL\",", "") << QStringList() << "FARMACIA MODELO LTDA"
        << "Ana Responsável"
        << "9876/SP" << 7 << true << iniciar;
    // A non-empty "mensagem" is shown as a dialog, and staging still takes place.
    QTest::newRow("mensagem") << troca(c, "\"mensagem\": \"\"", "\"mensagem\": \"Inventário em revisão\"")
                              << QStringList{"Inventário em revisão"} << "FARMACIA MODELO LTDA"
                              << "ANA RESPONSAVEL"
                              << "12345/SP" << 7 << true << iniciar;
    // An empty medicine list is not a refusal. The header shows, 0 batches are staged, the panel
    // stays hidden and the password is kept.
    QTest::newRow("lista vazia") << QByteArray(R"({"dados": {"empresa": "FARMACIA", "medicamento": []}})")
                                 << QStringList{I::MsgSemMedicamento} << "FARMACIA"
                                 << "Ana Responsável"
                                 << "9876/SP" << 0 << true << iniciar;
    // Refused whole before anything is staged, naming the answer, the item and the rule; the password
    // is not kept.
    const auto recusada = [](const QString &onde, const QString &regra) {
        // The text of a refusal: where in the answer, the rule broken, and the closing "Nada foi
        // importado.".
        return QStringLiteral("Inventário recebido da Anvisa, ") + onde + QStringLiteral(": ") + regra
               + QStringLiteral("\n\r\n\rNada foi importado.");
    };
    const QString clonazepam = QStringLiteral("medicamento Clonazepam 2 mg com ct bl x 30 (1.0023.0081.002-0)");
    // Refusal rows: the header was read and filled, no batch is staged, the password is not kept
    // and the button still reads "Iniciar".
    const auto recusa = [&](const char *nome, const QByteArray &corpo, const QString &mensagem) {
        QTest::newRow(nome) << corpo << QStringList{mensagem} << "FARMACIA MODELO LTDA"
                            << "ANA RESPONSAVEL"
                            << "12345/SP" << 0 << false << iniciar;
    };
    // "5.5" is refused, not rounded to 5.
    recusa("quantidade fracionada", troca(c, "\"A1\": \"5\"", "\"A1\": \"5.5\""),
           recusada(clonazepam + QStringLiteral(", lote \"A1\""), G::MsgQuantidadeNaoInteira.arg("5.5")));
    // A bare number (-5 rather than "-5") is checked by the same rule and named as written.
    recusa("quantidade negativa", troca(c, "\"A1\": \"5\"", "\"A1\": -5"),
           recusada(clonazepam + QStringLiteral(", lote \"A1\""), G::MsgQuantidadeNaoInteira.arg("-5")));
    // "a1" and "A1" become "l1" and "L1", each 600000. They count as one batch, and 600000 +
    // 600000 = 1200000 exceeds 999999.
    recusa("gêmeos somam mais de 999999",
           troca(troca(c, "\"a1\": \"6\"", "\"l1\": \"600000\""), "\"A1\": \"5\"", "\"L1\": \"600000\""),
           recusada(clonazepam
                        + QStringLiteral(", lotes \"l1\" e \"L1\", que diferem só em maiúsculas e acentos e são "
                                         "somados"),
                    G::MsgQuantidadeFaixa.arg("1.200.000", "0")));
    // A member written twice: which value counts cannot be told.
    recusa("lote repetido", troca(c, "\"A1\": \"5\"", "\"A1\": \"5\", \"A1\": \"7\""),
           recusada(clonazepam + QStringLiteral(", lote \"A1\""), I::MsgMembroRepetido));
    // The second REGISTRO goes into Clonazepam's object, so the refusal names that medicine even
    // though the value repeats Diazepam's registration.
    recusa("registro repetido", troca(c, "\"QTD\": \"15\"", "\"QTD\": \"15\", \"REGISTRO\": \"1.0235.0123.001-5\""),
           recusada(clonazepam + QStringLiteral(", campo \"REGISTRO\""), I::MsgMembroRepetido));
    recusa("data repetida no cabeçalho",
           troca(c, "\"data_final_ultimo_periodo\": \"15/03/2026\"",
                 "\"data_final_ultimo_periodo\": \"15/03/2026\", \"data_final_ultimo_periodo\": \"01/03/2026\""),
           recusada(QStringLiteral("campo \"data_final_ultimo_periodo\""), I::MsgMembroRepetido));
    // An empty list and then another: refused as written twice, not taken for an empty inventory.
    recusa("lista vazia e depois outra", troca(c, "\"medicamento\": [", "\"medicamento\": [], \"medicamento\": ["),
           recusada(QStringLiteral("campo \"medicamento\""), I::MsgMembroRepetido));
    // A batch of a single space is refused as empty.
    recusa("lote vazio", troca(c, "\"Z9\"", "\" \""), recusada(clonazepam, G::MsgLoteVazio));
    // The refusal quotes the first 20 characters of the batch and then "...", not the whole 5000.
    recusa("lote de 5000 caracteres", troca(c, "\"Z9\"", '"' + QByteArray(5000, 'Z') + '"'),
           recusada(clonazepam, G::MsgLoteLongo.arg(QString(20, u'Z') + QStringLiteral("..."))));
    // The NUL inside the batch is shown as '?' in the message.
    recusa("lote com NUL", troca(c, "\"Z9\"", "\"Z\\u00009\""), recusada(clonazepam, G::MsgLoteControle.arg("Z?9")));
    // The medicine is named by its raw text ("<novo>", "&"), with no HTML escaping in this
    // message.
    recusa("registro sem sentido", troca(c, "\"1.0235.0123.001-5\"", "\"<script>\""),
           recusada(QStringLiteral("medicamento Diazepam <novo> 10 mg & cia (<script>)"),
                    QStringLiteral("o registro no Ministério da Saúde \"<script>\" não tem 13 dígitos.")));
    // With the clock at 2026-04-02, both 31/12/2099 and 03/04/2026 are future dates.
    recusa("validação em 2099", troca(c, "20/03/2026", "31/12/2099"),
           recusada(QStringLiteral("Data de Validação do Último Arquivo 31/12/2099"), G::MsgDataInventarioFutura));
    recusa("período final amanhã", troca(c, "15/03/2026", "03/04/2026"),
           recusada(QStringLiteral("Data Final do Último Período 03/04/2026"), G::MsgDataInventarioFutura));
    recusa("confirmação em 1900", troca(c, "05/02/2026", "01/01/1900"),
           recusada(QStringLiteral("Data da Confirmação do Inventário 01/01/1900"), G::MsgDataInventarioInvalida));
    // A relay error is not a communication failure: the header stays hidden and the button keeps
    // "Iniciar".
    QTest::newRow("erro") << QByteArray(R"({"mensagem": "", "erro": "Usuário ou senha inválidos."})")
                          << QStringList{"Usuário ou senha inválidos."} << ""
                          << ""
                          << "" << -1 << false << iniciar;
    // An object of more members than any inventory holds is not read on.
    QByteArray membros;
    // Writes k0 to k10000, 10001 members, into Clonazepam's LOTES object. That is one more than
    // the bound of 10000.
    for (int i = 0; i <= 10000; ++i)
        membros += "\"k" + QByteArray::number(i) + "\": 0, ";
    QTest::newRow("objeto de 10001 campos")
        << troca(c, "\"Z9\": \"4\", ", "\"Z9\": \"4\", " + membros)
        << QStringList{recusada(QStringLiteral("um objeto"), I::MsgMembrosDemais.arg(10000))} << ""
        << ""
        << "" << -1 << false << iniciar;
    // For every communication failure the same single message is shown, and the button becomes
    // "Tentar Novamente".
    const QStringList comunicacao{I::MsgComunicacao};
    const QString tentar = QStringLiteral("Tentar Novamente");
    QTest::newRow("não JSON") << QByteArray("<html>manutenção</html>") << comunicacao << ""
                              << ""
                              << "" << -1 << false << tentar;
    QTest::newRow("JSON que não é objeto") << QByteArray("[1, 2]") << comunicacao << ""
                                           << ""
                                           << "" << -1 << false << tentar;
    QTest::newRow("derrubada") << Derrubada << comunicacao << ""
                               << ""
                               << "" << -1 << false << tentar;
    QTest::newRow("lenta") << Lenta << comunicacao << ""
                           << ""
                           << "" << -1 << false << tentar;
    QTest::newRow("status 500") << Erro500 << comunicacao << ""
                                << ""
                                << "" << -1 << false << tentar;
    // An answer with no "dados" counts as a communication failure, like a body that is not JSON.
    QTest::newRow("sem dados") << QByteArray(R"({"mensagem": "", "erro": ""})") << comunicacao << ""
                               << ""
                               << "" << -1 << false << tentar;
    // Bounded before it is read: a member nested 50,000 deep (100 KB), more values in all than any
    // inventory holds (empty lists, one key written again and again), a NUL with more after it.
    const auto limite = [&](const char *nome, const QByteArray &corpo, const QString &regra) {
        QTest::newRow(nome) << corpo << QStringList{recusada(QStringLiteral("a resposta"), regra)} << ""
                            << ""
                            << "" << -1 << false << iniciar;
    };
    const QByteArray mensagem = "\"mensagem\": \"\"";
    // 50000 '[' and then 50000 ']' after "mensagem". The bound is 16 levels.
    limite("aninhado 50000 níveis",
           troca(c, mensagem, mensagem + ", \"x\": " + QByteArray(50000, '[') + QByteArray(50000, ']')),
           QStringLiteral("o texto traz objetos ou listas aninhados além de 16 níveis."));
    // The bound on values follows the reply cap (1 MB here): 1048576 / 6 bytes, the fewest a batch takes.
    limite("200000 listas vazias",
           troca(c, mensagem, mensagem + ", \"x\": [" + QByteArray("[],").repeated(200000) + "[]]"),
           I::MsgValoresDemais.arg(174762).arg(1));
    // A key written again and again cannot pass the bound on values under the cap: each time it is
    // written counts among its object's members.
    QTest::newRow("uma chave 120000 vezes")
        << troca(c, mensagem, mensagem + QByteArray(", \"x\": 0").repeated(120000))
        << QStringList{recusada(QStringLiteral("um objeto"), I::MsgMembrosDemais.arg(10000))} << ""
        << ""
        << "" << -1 << false << iniciar;
    // The byte position is the trimmed fixture's size plus one, the position of the NUL counted
    // from 1.
    limite("NUL e depois mais", c.trimmed() + QByteArray(1, '\0') + "{\"dados\": {}}",
           QStringLiteral("o texto traz um caractere nulo (byte %1), que não pertence a um texto JSON.")
               .arg(c.trimmed().size() + 1));
    // "dados" written twice at the top (null, then an inventory): which is the answer cannot be told.
    QTest::newRow("dados nulo e depois dados")
        << troca(c, "\"dados\":", "\"dados\": null, \"dados\":")
        << QStringList{recusada(QStringLiteral("campo \"dados\""), I::MsgMembroRepetido)} << ""
        << ""
        << "" << -1 << false << iniciar;
}

// Runs one answer through the window and checks the dialogs, the header, the staged rows, the
// inputs and the kept password. Lastly it checks that the books did not change.
void TstImportarInventarioAtual::respostas()
{
    QFETCH(QByteArray, corpo);
    QFETCH(QStringList, mensagens);
    QFETCH(QString, empresa);
    QFETCH(QString, responsavel);
    QFETCH(QString, crf);
    QFETCH(int, lotes);
    QFETCH(bool, guardaSenha);
    QFETCH(QString, botao);

    const QStringList antes = livros();
    QPointer<TfImportar_Inventario_atual> j = abre();
    importa(j, corpo);
    // The first text is the start confirmation, which is left out of the comparison.
    QCOMPARE(m_dialogs->texts().mid(1), mensagens);
    QCOMPARE(j->grpDadosInventario->isHidden(), lotes < 0);
    QCOMPARE(j->fldEmpresa->text(), empresa);
    QCOMPARE(j->fldResponsavel->text(), responsavel);
    QCOMPARE(j->fldCRF->text(), crf);
    // -1 rows (header hidden) expect no staged batch, as 0 rows do.
    QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM IMP_INV_MED_LOTE")).toInt(), qMax(lotes, 0));
    // Only a staged import may be concluded; a refused one gives the inputs back.
    QCOMPARE(j->pnlFinalizacao->isHidden(), lotes <= 0);
    // The inputs come back when the header is hidden or the first message ends in "Nada foi
    // importado.". For "lista vazia" neither holds, so the inputs stay disabled.
    const bool refeito = lotes < 0 || (!mensagens.isEmpty() && mensagens.first().endsWith(u"Nada foi importado."));
    QCOMPARE(j->fldSenha->isEnabled(), refeito);
    QCOMPARE(j->btnImportar->isEnabled(), refeito);
    QCOMPARE(j->btnImportar->text(), botao);
    // The field shows the count of staged batches, 7 for the fixture.
    if (lotes > 0)
        QCOMPARE(j->fldQtdMedicamento->text(), QString::number(lotes));

    // The password is kept only once ANVISA took it, and then only sealed.
    const QVariant guardada = senhaGuardada();
    // The stored value must not hold the plain text, and SecretBox::open must give back the
    // trimmed password.
    QCOMPARE(!guardada.isNull(), guardaSenha);
    if (guardaSenha) {
        QVERIFY(!guardada.toString().contains(QStringLiteral("segredo")));
        QCOMPARE(SecretBox::open(guardada.toString()).value_or(QString()), QStringLiteral("segredo"));
    }
    // Staging touches only the IMP_INV tables, so every table in livros() is unchanged even after
    // a successful read.
    QCOMPARE(livros(), antes);
    delete j;
}

// In administrator mode the homologation question follows the start confirmation. Both answers are
// tried, each with its own window and request.
void TstImportarInventarioAtual::pedidoEEncenacao()
{
    Sistema.ModoAdministrador = true;
    for (const bool homologacao : {false, true}) {
        m_relay->clearRequests();
        m_dialogs->clear();
        QPointer<TfImportar_Inventario_atual> j = abre();
        // The answers are taken in the order the questions come: start, then homologation.
        m_dialogs->answerConfirm(true);
        m_dialogs->answerConfirm(homologacao);
        importa(j, completa());
        QCOMPARE(m_dialogs->texts().mid(0, 2), (QStringList{I::PerguntaIniciar, I::PerguntaHomologacao}));

        // One call per import, over TLS, to the relay's script path.
        QCOMPARE(m_relay->requestCount(), 1);
        const FakeHttpServer::Request &r = m_relay->requests().first();
        QVERIFY(r.tls);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/quivarelweb/curlAnvisa/ler_inventario_atual.php"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // The relay receives these fixed header values exactly.
        QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)"));
        QCOMPARE(r.header("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(r.header("Connection").toLower(), QByteArray("keep-alive"));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache"));
        const QUrlQuery campos(QString::fromUtf8(r.body));
        QStringList nomes;
        for (const auto &[nome, valor] : campos.queryItems())
            nomes << nome;
        // Form fields in this order; "s" carries the password.
        QCOMPARE(nomes, (QStringList{"email", "s", "cnpj", "hash", "url"}));
        const auto valor = [&](const char *nome) { return campos.queryItemValue(nome, QUrl::FullyDecoded); };
        QCOMPARE(valor("email"), QStringLiteral("rt@farmacia.test"));
        QCOMPARE(valor("s"), QStringLiteral("segredo"));
        QCOMPARE(valor("cnpj"), Estabelecimento.NumCpfCnpj);
        // MD5 of the establishment's CNPJ followed by its hash key.
        QCOMPARE(valor("hash"), MD5Texto(Estabelecimento.NumCpfCnpj + Estabelecimento.ChaveHash));
        // The homologation answer picks which SNGPC site the relay is told to use.
        QCOMPARE(valor("url"), homologacao ? Configuracao::siteSngpcHomologacao() : Configuracao::siteSngpc());
        // Support mode keeps the answer beside the program.
        QFile copia(Sistema.PastaSistema + I::ArquivoResposta);
        QVERIFY(copia.open(QIODevice::ReadOnly));
        QCOMPARE(copia.readAll(), completa());
        delete j;
    }

    // Staged in the answer's order (not sorted), with the header's dates read as day/month/year.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT ID, NOM_EMPRESA, NOM_RT, NUM_CRF, NUM_CNPJ, DAT_RT_DESDE, "
                                         "DAT_CONFIRMACAO, DAT_VISUALIZACAO, DAT_VALIDACAO, DAT_FINAL_PERIODO, "
                                         "QTD_MEDICAMENTOS, SIT_PROCESSADO FROM IMP_INV")),
             QStringList{"0|FARMACIA MODELO LTDA|ANA RESPONSAVEL|12345/SP|11.222.333/0001-81|2020-01-10|2026-02-05|"
                         "2026-02-06|2026-03-20|2026-03-15||N"});
    // Medicines are kept in the answer's order with their raw texts; "<novo>" and "&" are stored
    // unescaped.
    QCOMPARE(
        linhas(db(), QStringLiteral("SELECT ID, NUM_REG_MIN_SAUDE, NOM_MEDICAMENTO, DES_APRESENTACAO, DES_FORMA_FARM, "
                                    "TIP_VISUALIZACAO, TIP_MP, COD_APRESENTACAO, COD_INVENTARIO FROM IMP_INV_MED "
                                    "ORDER BY rowid")),
        (QStringList{"0|1.0023.0081.002-0|Clonazepam|2 mg com ct bl x 30|Comprimido|1|N|123|456",
                     "1|1.0235.0123.001-5|Diazepam <novo>|10 mg & cia|Comprimido|2|S|789|456"}));
    // Batches are kept in the answer's order, not sorted. "B0" with quantity 0 and batches
    // differing only in case or accent are all staged as given.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT ID, NUM_LOTE, QTD_ATUAL FROM IMP_INV_MED_LOTE ORDER BY rowid")),
             (QStringList{"0|Z9|4", "1|a1|6", "2|A1|5", "3|B0|0", "4|ÁB1|7", "5|ab1|1", "6|D2|3"}));
}

// The relay address is written with http to a plain server that answers the fixture. The call must
// fail as a communication failure without the password ever reaching that server.
void TstImportarInventarioAtual::semTlsNadaParte()
{
    // A relay written with http is called over https; a server that does not speak TLS gets nothing.
    FakeHttpServer semTls;
    // A short wait, so the failed handshake ends the call quickly.
    I::defineEsperaRelay(500);
    IniFile ini = Configuracao::abre();
    ini.writeString(Configuracao::SecServicos, Configuracao::KeyUrlRelay, semTls.baseUrl());
    // The services are reloaded so the new relay address takes effect before the window opens.
    CarregaConfiguracaoServicos();
    semTls.setDefaultReply(FakeHttpServer::ok(completa(), "application/json"));
    QPointer<TfImportar_Inventario_atual> j = abre();
    m_dialogs->answerConfirm(true);
    QTest::mouseClick(j->btnImportar, Qt::LeftButton);
    QCOMPARE(m_dialogs->lastText(), I::MsgComunicacao);
    // Any request the plain server did see carries no password text.
    for (const FakeHttpServer::Request &r : semTls.requests())
        QVERIFY(!r.body.contains("segredo"));
    QVERIFY(senhaGuardada().isNull());
    delete j;
}

// Expected transmissions are "type|start|end|accepted|validated" in insertion order. notas counts
// the invoices left after concluding.
void TstImportarInventarioAtual::conclusao_data()
{
    QTest::addColumn<QByteArray>("final");
    QTest::addColumn<QByteArray>("validacao");
    QTest::addColumn<QByteArray>("confirmacao");
    QTest::addColumn<QDate>("inventario");
    QTest::addColumn<QStringList>("transmissoes");
    QTest::addColumn<int>("notas");

    // The inventory transmission is dated by the confirmation 05/02/2026. Its last field,
    // validated, is added per row.
    const QString i = QStringLiteral("I|2026-02-05|2026-02-05|S|");
    const QString fev = QStringLiteral("M|2026-02-01|2026-02-28||"), mar = QStringLiteral("M|2026-03-16|2026-03-31||");
    // The inventory is dated 2026-03-15. January and February go, March 16 to 31 remains, and of
    // the two invoices only the 25/03 one remains.
    QTest::newRow("período final") << QByteArray("15/03/2026") << QByteArray("20/03/2026") << QByteArray("05/02/2026")
                                   << QDate(2026, 3, 15) << QStringList{mar, i + "S"} << 1;
    // With no final period, the validation date 2026-03-20 dates the inventory. The March
    // transmission goes too, and the 25/03 invoice remains.
    QTest::newRow("só a validação") << QByteArray() << QByteArray("20/03/2026") << QByteArray("05/02/2026")
                                    << QDate(2026, 3, 20) << QStringList{i + "S"} << 1;
    // With neither date, no inventory date is set and the inventory transmission is not validated.
    // February and March remain, as do both invoices.
    QTest::newRow("sem validação") << QByteArray() << QByteArray() << QByteArray("05/02/2026") << QDate()
                                   << QStringList{fev, mar, i + "N"} << 2;
    // An unreadable confirmation writes no inventory transmission and sets no inventory date, and
    // the existing transmissions and invoices all remain.
    QTest::newRow("sem confirmação") << QByteArray("15/03/2026") << QByteArray("20/03/2026") << QByteArray("xx")
                                     << QDate() << QStringList{"M|2026-01-01|2026-01-31||", fev, mar} << 2;
}

void TstImportarInventarioAtual::conclusao()
{
    QFETCH(QByteArray, final);
    QFETCH(QByteArray, validacao);
    QFETCH(QByteArray, confirmacao);
    QFETCH(QDate, inventario);
    QFETCH(QStringList, transmissoes);
    QFETCH(int, notas);

    // Monthly transmissions for January, February and 16 to 31 March, each ending on its month's
    // last day.
    for (const QDate &d : {QDate(2026, 1, 1), QDate(2026, 2, 1), QDate(2026, 3, 16)})
        m_fx->transmissao(d, QDate(d.year(), d.month(), d.daysInMonth()));
    // Entry invoices for Clonazepam batch A1: 2 units on 10/03 and 3 units on 25/03, on either
    // side of the 15/03 period end.
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2026, 3, 10), QDate(2026, 3, 10)), m_clonazepam,
               QStringLiteral("A1"), 2);
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2026, 3, 25), QDate(2026, 3, 25)), m_clonazepam,
               QStringLiteral("A1"), 3);

    // An empty QByteArray replaces the date with "", leaving the member present but blank.
    QByteArray corpo = troca(completa(), "15/03/2026", final);
    corpo = troca(corpo, "20/03/2026", validacao);
    corpo = troca(corpo, "05/02/2026", confirmacao);
    QPointer<TfImportar_Inventario_atual> j = abre();
    importa(j, corpo);
    QVERIFY(!j->pnlFinalizacao->isHidden());
    m_dialogs->clear();
    // Diazepam is new and has no unit, so exactly one unit question is asked. Choice 2 becomes its
    // COD_UNIDADE_MEDIDA.
    m_dialogs->answerChoose(2); // "2-Frasco" (Esc) for the new medicine
    QTest::mouseClick(j->btnFinalizar, Qt::LeftButton);
    waitForDeletion(j); // it closes itself

    // One unit question, for the medicine without a unit, with the answer's texts escaped; the
    // batches that differ only in case or accents merged, each named; then the end.
    const QString duplicado = QStringLiteral(
        "Atenção!\n\r\n\rO medicamento CLONAZEPAM 2 MG COM CT BL X 30 / Lote: A1 está em duplicidade com o lote \"a1\" "
        "no inventário atual na Anvisa.\n\r\n\rO processo de importação reconhecerá como mesmo medicamento do lote "
        "\"a1\" e somará suas quantidades.\n\r\n\rPara evitar problemas de saldo nas transmissões é necessário fazer "
        "o mesmo ajuste no inventário da Anvisa na opção \"Finalizar Inventário\" e selecionando o \"Motivo da "
        "Finalização: Ajuste de Inventário\".");
    // Four dialogs: the unit question, one notice for each merged pair (a1 with A1, ÁB1 with ab1),
    // and the end message.
    const QStringList textos = m_dialogs->texts();
    QCOMPARE(textos.size(), 4);
    // This dialog is HTML, so "<" and "&" arrive escaped.
    QCOMPARE(textos.at(0), QStringLiteral("Qual a unidade de medida do medicamento ?<br>DIAZEPAM &lt;NOVO&gt; 10 MG "
                                          "&amp; CIA<br>1.0235.0123.001-5"));
    QCOMPARE(m_dialogs->shown().at(0).caption, I::TituloUnidade);
    QCOMPARE(textos.at(1), duplicado);
    QVERIFY(textos.at(2).contains(QStringLiteral("Lote: ab1 está em duplicidade com o lote \"ÁB1\"")));
    QCOMPARE(textos.at(3), I::MsgFim);

    // Products refreshed (key and unit kept) or created; the inventory is the answer's.
    const int diazepam = db().scalar(QStringLiteral("SELECT SEQ_PRODUTO FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = "
                                                    "'1.0235.0123.001-5'"))
                             .toInt();
    // Clonazepam keeps its key and is no longer cancelled. Both products carry upper-cased texts
    // from the answer and SIT_ANVISA "S".
    QCOMPARE(linhas(db(), QStringLiteral("SELECT SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, COD_UNIDADE_MEDIDA, "
                                         "SIT_CANCELADO, SIT_ANVISA FROM PRODUTO ORDER BY 1")),
             (QStringList{QStringLiteral("%1|CLONAZEPAM|2 MG COM CT BL X 30|1|N|S").arg(m_clonazepam),
                          QStringLiteral("%1|DIAZEPAM <NOVO>|10 MG & CIA|2|N|S").arg(diazepam)}));
    // Merged quantities: A1 = 6 + 5 = 11 and ÁB1 = 7 + 1 = 8. B0 with 0 and the old batch VELHO
    // are gone.
    QCOMPARE(linhas(db(), QStringLiteral(
                              "SELECT SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO FROM INVENTARIO ORDER BY SEQ_INVENTARIO")),
             (QStringList{QStringLiteral("%1|Z9|4").arg(m_clonazepam), QStringLiteral("%1|A1|11").arg(m_clonazepam),
                          QStringLiteral("%1|ÁB1|8").arg(diazepam), QStringLiteral("%1|D2|3").arg(diazepam)}));

    // The establishment dated by ANVISA's last validated period, the periods and movements up to it gone.
    QCOMPARE(Estabelecimento.DatInventario.date(), inventario);
    QCOMPARE(Estabelecimento.SitInventarioAceito, inventario.isValid());
    // The old inventory date column is left empty.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT substr(DAT_INVENTARIO, 1, 10), DAT_INVENTARIO_ANTIGA FROM PESSOA "
                                         "WHERE COD_CATEGORIA_PESSOA = 'EST'")),
             QStringList{inventario.toString(Qt::ISODate) + u'|'});
    QCOMPARE(linhas(db(), QStringLiteral("SELECT TIP_TRANSMISSAO, substr(DAT_INICIO_PERIODO, 1, 10), "
                                         "substr(DAT_FIM_PERIODO, 1, 10), SIT_ACEITO, SIT_VALIDADO FROM TRANSMISSAO "
                                         "ORDER BY SEQ_TRANSMISSAO")),
             transmissoes);
    // The result text is built from the confirmation date, at midnight.
    if (confirmacao != "xx")
        QCOMPARE(db().scalar(QStringLiteral("SELECT DES_RESULTADO_TRANSMISSAO FROM TRANSMISSAO "
                                            "WHERE TIP_TRANSMISSAO = 'I'"))
                     .toString(),
                 QStringLiteral("Arquivo recebido com sucesso, em 05/02/2026, as 00:00:00"));
    QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM NOTA_FISCAL")).toInt(), notas);
    QCOMPARE(db().scalar(QStringLiteral("SELECT SIT_PROCESSADO FROM IMP_INV")).toString(), QStringLiteral("S"));

    // The closing backup will run.
    QVERIFY(Sistema.DadosAlterados);
    // The ledger is what a rebuild gives; the merged batch reaches it whole.
    const QStringList ledger = estoque();
    RecalculaEstoque(0);
    QCOMPARE(ledger, estoque());
    // With a dated inventory, the merged A1 holds 11 under 2026, month 2.
    if (inventario.isValid())
        QCOMPARE(db().scalar(QStringLiteral("SELECT QTD_ESTOQUE FROM ESTOQUE WHERE SEQ_PRODUTO = ? AND NUM_LOTE = 'A1' "
                                            "AND NUM_ANO = 2026 AND NUM_MES = 2"),
                             {m_clonazepam})
                     .toInt(),
                 11);
}

// A trigger aborts every insert into TRANSMISSAO part-way through the conclusion. Every write must
// be undone, the in-memory establishment restored, and the same staging concluded once the trigger
// is gone.
void TstImportarInventarioAtual::falhaNaConclusaoDesfazTudo()
{
    m_fx->transmissao(QDate(2026, 1, 1), QDate(2026, 1, 31));
    QPointer<TfImportar_Inventario_atual> j = abre();
    importa(j, completa());
    const QStringList antes = livros();
    const TEstabelecimento estabelecimento = Estabelecimento;
    db().exec(QStringLiteral("CREATE TRIGGER FALHA BEFORE INSERT ON TRANSMISSAO BEGIN "
                             "SELECT RAISE(ABORT, 'disco cheio'); END"));
    m_dialogs->clear();
    // Answer for the unit question that comes before the failing write.
    m_dialogs->answerChoose(1);
    QTest::mouseClick(j->btnFinalizar, Qt::LeftButton);
    // Shown once; nothing written, the establishment in memory as it was; the import may be written again.
    QCOMPARE(m_dialogs->shown().size(), 2);
    QCOMPARE(m_dialogs->shown().at(1).icon, Dialogs::Icon::Error);
    QVERIFY(m_dialogs->lastText().contains(QStringLiteral("disco cheio")));
    QCOMPARE(livros(), antes);
    QCOMPARE(Estabelecimento.DatInventario, estabelecimento.DatInventario);
    // The staging stays unprocessed, so the button remains usable for a second attempt.
    QCOMPARE(db().scalar(QStringLiteral("SELECT SIT_PROCESSADO FROM IMP_INV")).toString(), QStringLiteral("N"));
    QVERIFY(j->btnFinalizar->isEnabled());

    // With the trigger dropped, the same window concludes, dates the inventory 2026-03-15 and
    // writes the 4 merged rows.
    db().exec(QStringLiteral("DROP TRIGGER FALHA"));
    m_dialogs->answerChoose(1);
    QTest::mouseClick(j->btnFinalizar, Qt::LeftButton);
    waitForDeletion(j);
    QCOMPARE(Estabelecimento.DatInventario.date(), QDate(2026, 3, 15));
    QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO")).toInt(), 4);
}

// The staging left unprocessed from a direct encena() call. Unlike abre(), the window's tmr3 is
// left running, so opening it in administrator mode brings the offer to write that staging.
void TstImportarInventarioAtual::reprocessaEmModoSuporte()
{
    // The last import staged and never written: support mode offers to write it as the window opens.
    I::limparTabelasImportacao(db());
    I::encena(db(), I::lerInventarioJson(completa()), Clock::now());
    Sistema.ModoAdministrador = true;
    // Yes to the offer, then unit 1 for Diazepam; the window concludes and deletes itself.
    m_dialogs->answerConfirm(true);
    m_dialogs->answerChoose(1);
    QPointer<TfImportar_Inventario_atual> j = new TfImportar_Inventario_atual;
    j->show();
    waitForDeletion(j);
    QCOMPARE(m_dialogs->texts().first(), I::PerguntaReprocessar);
    QCOMPARE(m_dialogs->lastText(), I::MsgFim);
    QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO")).toInt(), 4);
    QCOMPARE(Estabelecimento.DatInventario.date(), QDate(2026, 3, 15));
}

// Texts are cut at staging. "Clo" + U+0001 + "na" + 300 'z' becomes "Clo na" plus 94 'z', 100
// characters. 1000 'F' become 255, and "123" becomes "1".
void TstImportarInventarioAtual::textosCortadosAoCabimento()
{
    // Texts from the relay are cut to their columns, control characters made blanks.
    QByteArray corpo = troca(completa(), "\"Clonazepam\"", "\"Clo\\u0001na" + QByteArray(300, 'z') + "\"");
    corpo = troca(corpo, "\"FARMACIA MODELO LTDA\"", '"' + QByteArray(1000, 'F') + '"');
    corpo = troca(corpo, "\"tpVisualizacao\": \"1\"", "\"tpVisualizacao\": \"123\"");
    I::encena(db(), I::lerInventarioJson(corpo), Clock::now());
    QCOMPARE(linhas(db(),
                    QStringLiteral("SELECT NOM_MEDICAMENTO, TIP_VISUALIZACAO FROM IMP_INV_MED ORDER BY rowid LIMIT 1")),
             QStringList{QStringLiteral("Clo na") + QString(94, u'z') + QStringLiteral("|1")});
    QCOMPARE(db().scalar(QStringLiteral("SELECT NOM_EMPRESA FROM IMP_INV")).toString(), QString(255, u'F'));
    // Staging alone sets the dirty flag.
    QVERIFY(Sistema.DadosAlterados);
}

// Staged rows are edited by SQL to break one rule. The conclusion must then refuse, with the same
// wording as at reading time.
void TstImportarInventarioAtual::encenacaoRecusadaNaConclusao_data()
{
    // An earlier staging written again (support mode) passes the same checks: refused whole.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mensagem");
    const auto recusada = [](const QString &onde, const QString &regra) {
        return QStringLiteral("Inventário recebido da Anvisa, ") + onde + QStringLiteral(": ") + regra
               + QStringLiteral("\n\r\n\rNada foi importado.");
    };
    QTest::newRow("período final em 2099")
        << "UPDATE IMP_INV SET DAT_FINAL_PERIODO = '2099-12-31'"
        << recusada(QStringLiteral("Data Final do Último Período 31/12/2099"), G::MsgDataInventarioFutura);
    // hex(zeroblob(2500)) gives 5000 '0' characters; replace turns them into 5000 'x'.
    QTest::newRow("lote de 5000 caracteres")
        << "UPDATE IMP_INV_MED_LOTE SET NUM_LOTE = replace(hex(zeroblob(2500)), '0', 'x') WHERE NUM_LOTE = 'D2'"
        << recusada(QStringLiteral("medicamento DIAZEPAM <NOVO> 10 MG & CIA (1.0235.0123.001-5)"),
                    G::MsgLoteLongo.arg(QString(20, u'x') + QStringLiteral("...")));
    // The batch's registration no longer matches a staged medicine, and the message names only
    // "(lixo)".
    QTest::newRow("registro sem sentido")
        << "UPDATE IMP_INV_MED_LOTE SET NUM_REG_MIN_SAUDE = 'lixo' WHERE NUM_LOTE = 'D2'"
        << recusada(QStringLiteral("medicamento (lixo)"),
                    QStringLiteral("o registro no Ministério da Saúde \"lixo\" não tem 13 dígitos."));
}

// Calls the conclusion directly with no unit answers and expects an Error. Books, the in-memory
// establishment and the dirty flag must stay as they were.
void TstImportarInventarioAtual::encenacaoRecusadaNaConclusao()
{
    QFETCH(QString, sql);
    QFETCH(QString, mensagem);
    m_fx->transmissao(QDate(2026, 1, 1), QDate(2026, 1, 31));
    m_fx->item(m_fx->nota(QStringLiteral("EPC"), m_fornecedor, QDate(2026, 3, 25), QDate(2026, 3, 25)), m_clonazepam,
               QStringLiteral("A1"), 3);
    // Rebuilt after adding the invoice, so the snapshot holds a ledger that matches the books.
    RecalculaEstoque(0);
    I::encena(db(), I::lerInventarioJson(completa()), Clock::now());
    db().exec(sql);
    const QStringList antes = livros();
    const TEstabelecimento estabelecimento = Estabelecimento;
    // Cleared after staging, which sets it, so the check at the end sees only the conclusion.
    Sistema.DadosAlterados = false;
    try {
        I::gravarInventarioImportado(db(), {}, Clock::now(), QStringLiteral("127.0.0.1"));
        QFAIL("a staging the books cannot hold was written");
    } catch (const Error &e) {
        QCOMPARE(e.message(), mensagem);
    }
    QCOMPARE(livros(), antes);
    QCOMPARE(Estabelecimento.DatInventario, estabelecimento.DatInventario);
    QVERIFY(!Sistema.DadosAlterados);
}

// Batches are grouped by the text the inventory stores: one the gate trims to another's text is summed
// with it and named in the duplicate notice (its invisible character by its code); one with an
// invisible character inside is refused before anything is staged.
void TstImportarInventarioAtual::lotesPeloTextoGravado_data()
{
    QTest::addColumn<QByteArray>("lotes");       // Clonazepam's LOTES
    QTest::addColumn<QString>("recusa");         // empty: written
    QTest::addColumn<QStringList>("inventario"); // Clonazepam's rows: batch|quantity
    QTest::addColumn<QString>("duplicado");      // "Lote: X está em duplicidade com o lote \"Y\""
    const auto invisivel = [](const char *lote, const char *codigo) {
        return QStringLiteral("Inventário recebido da Anvisa, medicamento Clonazepam 2 mg com ct bl x 30 "
                              "(1.0023.0081.002-0): ")
               + G::MsgLoteInvisivel.arg(QString::fromUtf8(lote), QString::fromUtf8(codigo))
               + QStringLiteral("\n\r\n\rNada foi importado.");
    };
    QTest::newRow("largura zero no fim") << QByteArray(R"("L1": "4", "L1\u200b": "2")") << "" << QStringList{"L1|6"}
                                         << "Lote: L1<U+200B> está em duplicidade com o lote \"L1\"";
    QTest::newRow("maiúscula e minúscula") << QByteArray(R"("L1": "4", "l1": "2")") << "" << QStringList{"L1|6"}
                                           << "Lote: l1 está em duplicidade com o lote \"L1\"";
    // A zero-width character or no-break space inside a batch is refused by its code, and nothing
    // is staged.
    QTest::newRow("largura zero dentro") << QByteArray(R"("SE26\u200bIN": "2")")
                                         << invisivel("SE26<U+200B>IN", "U+200B") << QStringList() << "";
    QTest::newRow("espaço sem quebra dentro")
        << QByteArray(R"("SE26\u00a0IN": "2")") << invisivel("SE26<U+00A0>IN", "U+00A0") << QStringList() << "";
}

// Replaces Clonazepam's four batches with the row's batches, stages, and concludes with Diazepam's
// unit given as 1 so no dialog is needed.
void TstImportarInventarioAtual::lotesPeloTextoGravado()
{
    QFETCH(QByteArray, lotes);
    QFETCH(QString, recusa);
    QFETCH(QStringList, inventario);
    QFETCH(QString, duplicado);
    m_fx->transmissao(QDate(2026, 1, 1), QDate(2026, 1, 31));
    RecalculaEstoque(0);
    const QByteArray corpo =
        troca(completa(), R"("LOTES": {"Z9": "4", "a1": "6", "A1": "5", "B0": "0"})", "\"LOTES\": {" + lotes + '}');
    const QStringList antes = livros();
    const QStringList encenadoAntes = linhas(db(), QStringLiteral("SELECT * FROM IMP_INV_MED_LOTE"));
    QStringList duplicados;
    try {
        I::encena(db(), I::lerInventarioJson(corpo), Clock::now());
        duplicados = I::gravarInventarioImportado(db(), {{QStringLiteral("1.0235.0123.001-5"), 1}}, Clock::now(),
                                                  QStringLiteral("127.0.0.1"));
        // Reached only when nothing was thrown, so a row that expects a refusal fails here.
        QVERIFY2(recusa.isEmpty(), "written");
    } catch (const Error &e) {
        QCOMPARE(e.message(), recusa);
        QCOMPARE(livros(), antes);
        // A refusal leaves the staged batch table as it was before this call.
        QCOMPARE(linhas(db(), QStringLiteral("SELECT * FROM IMP_INV_MED_LOTE")), encenadoAntes);
        return;
    }
    QCOMPARE(linhas(db(),
                    QStringLiteral("SELECT NUM_LOTE, QTD_PRODUTO FROM INVENTARIO WHERE SEQ_PRODUTO = ? "
                                   "ORDER BY SEQ_INVENTARIO"),
                    {m_clonazepam}),
             inventario);
    // Some notice returned by the conclusion must contain the expected text; on failure all
    // notices are printed.
    QVERIFY2(
        std::any_of(duplicados.cbegin(), duplicados.cend(), [&](const QString &d) { return d.contains(duplicado); }),
        qPrintable(duplicados.join(u'\n')));
}

// Seeded mutations of the relay's answer: never a crash or a hang; an answer is either refused
// whole (nothing staged or written) or staged with every text within its column, and a staged
// answer written now and then leaves the inventory within the books' rules and the ledger equal to
// a rebuild. QUIVAREL_FUZZ_ITERACOES sets the count for long runs by hand.
void TstImportarInventarioAtual::fuzz()
{
    // 600 mutations unless set otherwise.
    const int iteracoes = iteracoesFuzz(600);
    // The fixed seed makes each run repeat the same mutations.
    QRandomGenerator gerador(44);
    const QByteArray base = completa();
    // Fragments spliced into the fixture: JSON punctuation, overlong numbers, NUL, long texts,
    // deep nesting, out-of-range dates, twin batches, empty and bogus keys.
    const QList<QByteArray> trechos = {"{",
                                       "}",
                                       "[",
                                       "]",
                                       ",",
                                       ":",
                                       "\"",
                                       "null",
                                       "-1e400",
                                       "99999999999999999999",
                                       "\"\\u0000\"",
                                       QByteArray(5000, 'a'),
                                       QByteArray(600, '['),
                                       "\"31/12/2099\"",
                                       "\"01/01/1900\"",
                                       "\"l1\": \"999999\", \"L1\": \"1\"",
                                       "\"\": \"1\"",
                                       "\"REGISTRO\": \"x\"",
                                       "\"MEDICAMENTO\": \"" + QByteArray(500, 'M') + '"',
                                       "true"};
    int encenadas = 0;
    int gravadas = 0;
    for (int i = 0; i < iteracoes; ++i) {
        const QByteArray m = mutacao(base, trechos, gerador);
        const I::Resposta r = I::lerInventarioJson(m);
        // Answers that cannot be read are skipped; they never reach staging.
        if (!r.valida)
            continue;
        const QStringList antes = livros();
        try {
            I::encena(db(), r, Clock::now());
        } catch (const Error &e) {
            // A staging refusal ends with "Nada foi importado." and changes no table in livros().
            QVERIFY2(e.message().endsWith(QStringLiteral("Nada foi importado.")), qPrintable(e.message()));
            QCOMPARE(livros(), antes);
            continue;
        }
        ++encenadas;
        // Column widths: medicine name and presentation 100, form 50, registration 17, company
        // 255, CRF 50, CNPJ 20.
        QCOMPARE(
            db().scalar(QStringLiteral("SELECT (SELECT count(*) FROM IMP_INV_MED WHERE length(NOM_MEDICAMENTO) > 100 "
                                       "OR length(DES_APRESENTACAO) > 100 OR length(DES_FORMA_FARM) > 50 "
                                       "OR length(NUM_REG_MIN_SAUDE) > 17) + (SELECT count(*) FROM IMP_INV WHERE "
                                       "length(NOM_EMPRESA) > 255 OR length(NUM_CRF) > 50 OR length(NUM_CNPJ) > 20)"))
                .toInt(),
            0);
        // One staged answer in ten is concluded.
        if (encenadas % 10 != 0)
            continue;
        // No unit answers are given.
        I::gravarInventarioImportado(db(), {}, Clock::now(), QStringLiteral("127.0.0.1"));
        ++gravadas;
        // Every written row has a batch of 1 to 20 characters and a quantity of 1 to 999999.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO WHERE length(NUM_LOTE) NOT BETWEEN 1 "
                                            "AND 20 OR QTD_PRODUTO NOT BETWEEN 1 AND 999999"))
                     .toInt(),
                 0);
        // An inventory date, when set, is never after the fixed today.
        QVERIFY(!Estabelecimento.DatInventario.isValid() || Estabelecimento.DatInventario.date() <= Clock::today());
    }
    // Both counters must move, or the loop checked nothing.
    QVERIFY(encenadas > 0);
    QVERIFY(gravadas > 0);
    // After all the conclusions, the ledger must still equal a full rebuild.
    const QStringList ledger = estoque();
    RecalculaEstoque(0);
    QCOMPARE(estoque(), ledger);
}

// Creates the application and runs every private slot.
QTEST_MAIN(TstImportarInventarioAtual)
#include "tst_importar_inventario_atual.moc"
