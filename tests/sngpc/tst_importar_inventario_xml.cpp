// The inventory import from a file saved from ANVISA's site: the happy path through the window to
// the confirmed inventory, the ledger and the accepted transmission row; files refused before
// anything is written; items refused all-or-nothing; batches added up; the silent run.

#include "frame/Criptografia.h"
#include "frame/global.h"
#include "frame/windows/uRel_100.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/text/EntradaXml.h"
#include "sngpc/Importar_inventario_xml.h"
#include "sngpc/windows/uImportar_inventario_xml.h"
#include "stock/ImportGate.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTimer>
#include <QtTest>

namespace I = Importar_inventario_xml;
namespace G = importgate;

namespace {

const QString Modelo = QStringLiteral(QUIVAREL_TEST_DATA "/sngpc/inventario_anvisa.xml");

QByteArray modelo()
{
    QFile f(Modelo);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QStringList linhas(Database &db, const QString &sql)
{
    QStringList l;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList c;
        for (int i = 0; i < q.record().count(); ++i)
            c << q.value(i).toString();
        l << c.join(u'|');
    }
    return l;
}

// Closes the inconsistency list as soon as it shows, keeping its rows.
struct FechaLista
{
    QStringList linhas;
    QTimer timer;
    FechaLista()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *janela : QApplication::topLevelWidgets())
                if (auto *lista = qobject_cast<TfRel_100 *>(janela); lista && lista->isVisible()) {
                    lista->timerAutoStart->stop();
                    for (int i = 0; i < lista->memDados.linhas(); ++i)
                        linhas << lista->memDados.valor(i, QStringLiteral("erros")).toString();
                    lista->close();
                }
        });
        timer.start(20);
    }
};

} // namespace

class TstImportarInventarioXml : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    int m_clonazepam = 0;
    int m_amoxicilina = 0;
    qint64 m_l1 = 0;

    // Inventory open holding clonazepam L1 (kept by the file) and a batch the file does not name.
    void base()
    {
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento();
        m_clonazepam = m_fx->produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0023.0081.002-0"));
        m_amoxicilina =
            m_fx->produto(QStringLiteral("AMOXICILINA"), QStringLiteral("1.0235.0123.001-5"), QStringLiteral("1"));
        m_l1 = m_fx->inventario(m_clonazepam, QStringLiteral("L1"), 99);
        m_fx->inventario(m_amoxicilina, QStringLiteral("VELHO"), 3);
        Clock::set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
    }

    QString grava(const QByteArray &conteudo, const QString &nome = QStringLiteral("inventario.xml"))
    {
        const QString caminho = m_fx->pasta().path() + u'/' + nome;
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return caminho;
    }

    // The file loaded in the window and refused: one message, whose text is returned, and nothing
    // changed (the window's header of an earlier file included).
    QString recusa(const QByteArray &conteudo)
    {
        base();
        const QByteArray tabelas = m_fx->impressao();
        ScriptedDialogs dialogs;
        TfImportar_inventario_xml janela;
        janela.fldData->setText(QStringLiteral("01/01/2020"));
        janela.carregarXml(grava(conteudo));
        [&] {
            QCOMPARE(m_fx->impressao(), tabelas);
            QCOMPARE(dialogs.shown().size(), 1);
            QVERIFY(janela.btnSelecionarArquivo->isEnabled());
            QVERIFY(!janela.importado());
            QVERIFY(janela.fldData->text() != QStringLiteral("01/01/2020"));
            QCOMPARE(inventario().size(), 2);
            QVERIFY(transmissoes().isEmpty());
            QVERIFY(Estabelecimento.DatInventario.isNull());
        }();
        return dialogs.shown().isEmpty() ? QString() : dialogs.lastText();
    }

    Database &db() { return m_fx->db(); }
    QStringList inventario()
    {
        return linhas(db(), QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO FROM INVENTARIO ORDER BY 1, 2"));
    }
    QStringList transmissoes()
    {
        return linhas(db(), QStringLiteral("SELECT TIP_TRANSMISSAO, substr(DAT_INICIO_PERIODO, 1, 10), "
                                           "SIT_ACEITO, SIT_VALIDADO, DES_RESULTADO_TRANSMISSAO, DES_HASH "
                                           "FROM TRANSMISSAO ORDER BY SEQ_TRANSMISSAO"));
    }

private slots:
    void init() { Tform_modelo::setLarguraTela(1280); }
    void cleanup()
    {
        Clock::reset();
        m_fx.reset();
        RestauraGlobaisPadrao();
    }

    void importaPelaJanela();
    void arquivoRecusado_data();
    void arquivoRecusado();
    void leituraRecusada_data();
    void leituraRecusada();
    void itens_data();
    void itens();
    void loteRepetidoSomado_data();
    void loteRepetidoSomado();
    void semCorpoEsvaziaESilencioso();
    void guardaOQueFoiLido_data();
    void guardaOQueFoiLido();
};

void TstImportarInventarioXml::importaPelaJanela()
{
    base();
    const QString arquivo = grava(modelo());
    for (int vez = 0; vez < 2; ++vez) {
        ScriptedDialogs dialogs;
        dialogs.answerFile(arquivo);
        dialogs.answerConfirm(true);
        auto *janela = new TfImportar_inventario_xml;
        QPointer<TfImportar_inventario_xml> vigia(janela);
        janela->show();
        QTest::mouseClick(janela->btnSelecionarArquivo, Qt::LeftButton);
        QCOMPARE(dialogs.shown().first().kind, QStringLiteral("open"));
        QCOMPARE(dialogs.texts().mid(1), QStringList({I::PerguntaImportar, I::MsgSucesso}));
        QVERIFY(janela->importado());
        QCOMPARE(janela->getQtdErros(), 0);
        QCOMPARE(janela->fldCnpj->text(), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(janela->fldData->text(), QStringLiteral("01/03/2026"));
        waitForDeletion(vigia); // it closes itself after an import
    }

    // The file's items; the kept batch keeps its key; the unnamed batch is gone.
    QCOMPARE(inventario(),
             QStringList({QStringLiteral("%1|L1|10").arg(m_clonazepam), QStringLiteral("%1|L2|5").arg(m_clonazepam),
                          QStringLiteral("%1|A1|7").arg(m_amoxicilina)}));
    QCOMPARE(db().scalar(QStringLiteral("SELECT SEQ_INVENTARIO FROM INVENTARIO WHERE NUM_LOTE = 'L1'")).toLongLong(),
             m_l1);
    // Confirmed on the file's date, accepted, one transmission row however often it is imported.
    QCOMPARE(Estabelecimento.DatInventario.date(), QDate(2026, 3, 1));
    QVERIFY(Estabelecimento.SitInventarioAceito);
    QCOMPARE(db().scalar(QStringLiteral("SELECT substr(DAT_INVENTARIO, 1, 10) FROM PESSOA "
                                        "WHERE COD_CATEGORIA_PESSOA = 'EST'"))
                 .toString(),
             QStringLiteral("2026-03-01"));
    QCOMPARE(transmissoes(),
             QStringList({QStringLiteral("I|2026-03-01|S|S|") + I::ResultadoTransmissao + u'|' + MD5Arquivo(arquivo)}));
    QVERIFY(db().scalar(QStringLiteral("SELECT XML_TRANSMITIDO FROM TRANSMISSAO"))
                .toString()
                .contains(QStringLiteral("<numeroLoteMedicamento>L2</numeroLoteMedicamento>")));
    // The ledger holds the new inventory (booked in the month before its date) and nothing else.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE "
                                         "ORDER BY 1, 2")),
             QStringList({QStringLiteral("%1|L1|2026|2|10").arg(m_clonazepam),
                          QStringLiteral("%1|L2|2026|2|5").arg(m_clonazepam),
                          QStringLiteral("%1|A1|2026|2|7").arg(m_amoxicilina)}));
}

void TstImportarInventarioXml::arquivoRecusado_data()
{
    QTest::addColumn<QByteArray>("de");
    QTest::addColumn<QByteArray>("para");
    QTest::addColumn<QString>("inicio");
    const QString leitura = I::MsgLeitura + QStringLiteral("\n\r\n\rinventario.xml (linha ");
    QTest::newRow("cortado") << QByteArray("</corpo>") << QByteArray("</corp") << leitura;
    QTest::newRow("vazio") << QByteArray() << QByteArray() << leitura;
    QTest::newRow("DOCTYPE") << QByteArray("<mensagemSNGPCInventario ")
                             << QByteArray("<!DOCTYPE x [<!ENTITY e \"e\">]><mensagemSNGPCInventario ") << leitura;
    QTest::newRow("arquivo de movimentação")
        << QByteArray("mensagemSNGPCInventario") << QByteArray("mensagemSNGPC") << I::MsgFormato;
    QTest::newRow("outro espaço de nomes")
        << QByteArray("urn:sngpc-schema") << QByteArray("urn:outro") << I::MsgFormato;
    QTest::newRow("sem cabeçalho") << QByteArray("cabecalho>") << QByteArray("cabeca>") << I::MsgFormato;
    QTest::newRow("cnpj vazio") << QByteArray("11222333000181") << QByteArray("") << I::MsgFormato;
    QTest::newRow("data inválida") << QByteArray("2026-03-01") << QByteArray("2026-02-30") << I::MsgFormato;
    QTest::newRow("sem data") << QByteArray("<data>2026-03-01</data>") << QByteArray() << I::MsgFormato;
    const auto data = [](const char *d, const QString &regra) {
        return QStringLiteral("Arquivo inventario.xml, data do inventário %1: ").arg(QLatin1String(d)) + regra;
    };
    QTest::newRow("data depois de hoje") << QByteArray("2026-03-01") << QByteArray("2099-12-31")
                                         << data("31/12/2099", G::MsgDataInventarioFutura);
    QTest::newRow("amanhã") << QByteArray("2026-03-01") << QByteArray("2026-03-21")
                            << data("21/03/2026", G::MsgDataInventarioFutura);
    QTest::newRow("data antes de 2000") << QByteArray("2026-03-01") << QByteArray("1900-01-01")
                                        << data("01/01/1900", G::MsgDataInventarioInvalida);
    QTest::newRow("outro cnpj") << QByteArray("11222333000181") << QByteArray("33444555000100")
                                << I::MsgOutroCnpj + QStringLiteral("11.222.333/0001-81 - Farmácia Modelo");
}

void TstImportarInventarioXml::arquivoRecusado()
{
    QFETCH(QByteArray, de);
    QFETCH(QByteArray, para);
    QFETCH(QString, inicio);
    const QString texto = recusa(de.isEmpty() ? QByteArray() : modelo().replace(de, para));
    QVERIFY2(texto.startsWith(inicio), qPrintable(texto));
}

// Files the reader stops at, with the reason at the end of the message: an element written twice
// where one value is read (which one counts cannot be told), an element of too many attributes.
void TstImportarInventarioXml::leituraRecusada_data()
{
    QTest::addColumn<QByteArray>("de");
    QTest::addColumn<QByteArray>("para");
    QTest::addColumn<QString>("fim");
    const auto repetido = [](const char *elemento) { return I::MsgElementoRepetido.arg(QLatin1String(elemento)); };
    QTest::newRow("quantidade 1 e depois 25")
        << QByteArray("<quantidadeMedicamento>10</quantidadeMedicamento>")
        << QByteArray(
               "<quantidadeMedicamento>1</quantidadeMedicamento><quantidadeMedicamento>25</quantidadeMedicamento>")
        << repetido("quantidadeMedicamento");
    QTest::newRow("dois lotes") << QByteArray(">L1</numeroLoteMedicamento>")
                                << QByteArray(
                                       ">L1</numeroLoteMedicamento><numeroLoteMedicamento>L9</numeroLoteMedicamento>")
                                << repetido("numeroLoteMedicamento");
    QTest::newRow("dois registros") << QByteArray("<registroMSMedicamento>1023501230015</registroMSMedicamento>")
                                    << QByteArray("<registroMSMedicamento>1023501230015</registroMSMedicamento>"
                                                  "<registroMSMedicamento>1002300810020</registroMSMedicamento>")
                                    << repetido("registroMSMedicamento");
    QTest::newRow("duas datas") << QByteArray("<data>2026-03-01</data>")
                                << QByteArray("<data>2026-03-01</data><data>2026-02-01</data>") << repetido("data");
    QTest::newRow("cnpj de outro e depois o nosso")
        << QByteArray("<cnpjEmissor>11222333000181</cnpjEmissor>")
        << QByteArray("<cnpjEmissor>33444555000100</cnpjEmissor><cnpjEmissor>11222333000181</cnpjEmissor>")
        << repetido("cnpjEmissor");
    QTest::newRow("dois cabeçalhos") << QByteArray(
        "</cabecalho>") << QByteArray("</cabecalho><cabecalho><cnpjEmissor>33444555000100</cnpjEmissor></cabecalho>")
                                     << repetido("cabecalho");
    QByteArray atributos;
    for (int i = 0; i <= entradaxml::MaximoAtributos; ++i)
        atributos += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("257 atributos") << QByteArray("<medicamentoEntrada>") << "<medicamentoEntrada" + atributos + ">"
                                   << entradaxml::motivoAtributos() + u'.';
    // The door: an encoding outside the accepted list, named; a second byte order mark; nesting,
    // declarations in scope and one text beyond their bounds.
    const QByteArray declaracao = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const QString naoAceita = "o texto declara a codificação \"%1\", que não é aceita (são aceitas UTF-8, UTF-16, "
                              "UTF-32, US-ASCII, ISO-8859-1, ISO-8859-15 e Windows-1252).";
    for (const char *nome : {"UTF-7", "utf-7", "UTF7", "UNICODE-1-1-UTF-7", "IBM037"})
        QTest::newRow(nome) << declaracao << "<?xml version=\"1.0\" encoding=\"" + QByteArray(nome) + "\"?>"
                            << naoAceita.arg(QLatin1String(nome));
    QTest::newRow("EBCDIC") << declaracao
                            << QByteArray("\x4c\x6f\xa7\x94\x93\x40\xa5\x85\x99\xa2\x89\x96\x95\x7e\x7f\xf1\x4b"
                                          "\xf0\x7f\x40\x85\x95\x83\x96\x84\x89\x95\x87\x7e\x7f\xc9\xc2\xd4"
                                          "\xf0\xf3\xf7\x7f\x6f\x6e")
                            << QStringLiteral("o texto está em EBCDIC, codificação que não é aceita (são aceitas "
                                              "UTF-8, UTF-16, UTF-32, US-ASCII, ISO-8859-1, ISO-8859-15 e "
                                              "Windows-1252).");
    QTest::newRow("duas marcas") << declaracao << "\xef\xbb\xbf\xef\xbb\xbf" + declaracao
                                 << QStringLiteral("o texto começa com mais de uma marca de ordem de bytes (BOM).");
    QTest::newRow("aninhado 100000 níveis")
        << QByteArray("<corpo>") << "<corpo>" + QByteArray("<a>").repeated(100000)
        << QStringLiteral("o documento traz elementos aninhados além de 64 níveis.");
    QByteArray prefixos;
    for (int i = 0; i < 250; ++i)
        prefixos += " xmlns:p" + QByteArray::number(i) + "=\"urn:p\"";
    QTest::newRow("declarações em escopo")
        << QByteArray("<corpo>") << "<corpo><a" + prefixos + "><b" + prefixos + "/></a>"
        << QStringLiteral("o documento traz mais de 256 declarações de namespace em vigor ao mesmo tempo.");
    QTest::newRow("lote de 10 MB") << QByteArray(">L2<") << ">" + QByteArray(10 << 20, 'L') + "<"
                                   << QStringLiteral("um texto do documento passa de 1048576 caracteres.");
    // The reader's own reasons, in Portuguese.
    QTest::newRow("texto antes da raiz")
        << QByteArray("<mensagemSNGPCInventario") << QByteArray("x<mensagemSNGPCInventario")
        << QStringLiteral("era esperado um elemento (uma marca de abertura).");
    QTest::newRow("referência inválida") << QByteArray("<data>") << QByteArray("<data>&#1;")
                                         << QStringLiteral("há uma referência de caractere inválida.");
    QTest::newRow("marcas trocadas") << QByteArray("</data>") << QByteArray("</dados>")
                                     << QStringLiteral("a marca de fechamento não corresponde à de abertura.");
    QTest::newRow("declaração com sinal") << declaracao << QByteArray("<?xml version=\"1.0\"%?>")
                                          << QStringLiteral("era esperado '?', mas veio '%'.");
}

void TstImportarInventarioXml::leituraRecusada()
{
    QFETCH(QByteArray, de);
    QFETCH(QByteArray, para);
    QFETCH(QString, fim);
    const QByteArray conteudo = modelo();
    QVERIFY(conteudo.contains(de));
    const QString texto = recusa(QByteArray(conteudo).replace(de, para));
    QVERIFY2(texto.startsWith(I::MsgLeitura + QStringLiteral("\n\r\n\rinventario.xml (linha ")), qPrintable(texto));
    QVERIFY2(texto.endsWith(fim), qPrintable(texto));
}

// One item changed in the model file: refused (listed, nothing changes) or, without `erro`, imported.
void TstImportarInventarioXml::itens_data()
{
    QTest::addColumn<QByteArray>("de");
    QTest::addColumn<QByteArray>("para");
    QTest::addColumn<QString>("erro");
    const QString l2 = QStringLiteral(" Lote: L2  Quantidade:%1  não cadastrado no quivarel!");
    const QString qtd = QStringLiteral("Erro no cadastro do produto 1.0023.0081.002-0") + l2 + QStringLiteral("\n\r");
    QTest::newRow("produto desconhecido") << QByteArray("<registroMSMedicamento>1002300810020</registroMSMedicamento>\n"
                                                        "               <numeroLoteMedicamento>L2")
                                          << QByteArray("<registroMSMedicamento>1999999999999</registroMSMedicamento>\n"
                                                        "               <numeroLoteMedicamento>L2")
                                          << QStringLiteral("Produto: 1.9999.9999.999-9") + l2.arg(5);
    QTest::newRow("quantidade fracionada") << QByteArray(">5<") << QByteArray(">1.5<")
                                           << qtd.arg(QStringLiteral("1.5")) + G::MsgQuantidadeNaoInteira.arg("1.5");
    // An inventory row may hold nothing, up to 999,999.
    QTest::newRow("quantidade zero") << QByteArray(">5<") << QByteArray(">0<") << QString();
    QTest::newRow("quantidade 999999") << QByteArray(">5<") << QByteArray(">999999<") << QString();
    QTest::newRow("quantidade 1000000") << QByteArray(">5<") << QByteArray(">1000000<")
                                        << qtd.arg(1000000) + G::MsgQuantidadeFaixa.arg("1.000.000", "0");
    QTest::newRow("quantidade vazia") << QByteArray(">5<") << QByteArray("><")
                                      << qtd.arg(QString()) + G::MsgQuantidadeNaoInteira.arg(QString());
    const auto lote = [](const QString &l, const QString &regra) {
        return QStringLiteral("Erro no cadastro do produto 1.0023.0081.002-0 Lote: %1  Quantidade:5  não cadastrado no "
                              "quivarel!\n\r")
                   .arg(l)
               + regra;
    };
    QTest::newRow("lote vazio") << QByteArray(">L2<") << QByteArray("><") << lote({}, G::MsgLoteVazio);
    QTest::newRow("lote de 21 caracteres") << QByteArray(">L2<") << QByteArray(">" + QByteArray(21, 'L') + "<")
                                           << lote(QString(21, u'L'), G::MsgLoteLongo.arg(QString(20, u'L') + "..."));
    QTest::newRow("lote de 5000 caracteres")
        << QByteArray(">L2<") << QByteArray(">" + QByteArray(5000, 'L') + "<")
        << lote(QString(40, u'L') + "...", G::MsgLoteLongo.arg(QString(20, u'L') + "..."));
    QTest::newRow("lote com tabulação") << QByteArray(">L2<") << QByteArray(">L\t2<")
                                        << lote(QStringLiteral("L\t2"), G::MsgLoteControle.arg("L?2"));
    QTest::newRow("lotes gêmeos somam mais de 999999")
        << QByteArray(">L2</numeroLoteMedicamento>\n               <quantidadeMedicamento>5<")
        << QByteArray(">l1</numeroLoteMedicamento>\n               <quantidadeMedicamento>999991<")
        << QStringLiteral("Erro no cadastro do produto 1.0023.0081.002-0 Lote: l1  Quantidade:999991  não cadastrado "
                          "no quivarel!\n\rSomada à do lote L1, que difere só em maiúsculas e acentos: ")
               + G::MsgQuantidadeFaixa.arg("1.000.001", "0");
}

void TstImportarInventarioXml::itens()
{
    QFETCH(QByteArray, de);
    QFETCH(QByteArray, para);
    QFETCH(QString, erro);
    base();
    const QStringList antes = inventario();
    Sistema.DadosAlterados = false;
    ScriptedDialogs dialogs;
    dialogs.answerConfirm(true);
    FechaLista lista;
    auto *janela = new TfImportar_inventario_xml;
    janela->importarArquivo(grava(modelo().replace(de, para)));
    if (erro.isEmpty()) {
        QVERIFY(janela->importado());
        QCOMPARE(janela->getQtdErros(), 0);
        const QByteArray quantidade = para.mid(1, para.size() - 2);
        QCOMPARE(inventario(), QStringList({QStringLiteral("%1|L1|10").arg(m_clonazepam),
                                            QStringLiteral("%1|L2|%2").arg(m_clonazepam).arg(quantidade),
                                            QStringLiteral("%1|A1|7").arg(m_amoxicilina)}));
        delete janela;
        return;
    }
    QCOMPARE(lista.linhas, QStringList({QString(erro).replace(QStringLiteral("\n\r"), QStringLiteral("\n"))}));
    QCOMPARE(janela->getQtdErros(), 1);
    QCOMPARE(janela->getErros(), erro);
    QVERIFY(!janela->importado());
    // All or nothing.
    QCOMPARE(inventario(), antes);
    QVERIFY(transmissoes().isEmpty());
    QVERIFY(Estabelecimento.DatInventario.isNull());
    QVERIFY(!Sistema.DadosAlterados);
    delete janela;
}

// Two spellings of one batch are one row: case and accents, and the blanks the gate trims (a no-break
// space, a next-line or a line separator at the end) are no other batch.
void TstImportarInventarioXml::loteRepetidoSomado_data()
{
    QTest::addColumn<QByteArray>("l2");
    QTest::newRow("maiúsculas") << QByteArray(">l1<");
    QTest::newRow("espaço sem quebra no fim") << QByteArray(">L1&#xA0;<");
    QTest::newRow("próxima linha no fim") << QByteArray(">L1&#x85;<");
    QTest::newRow("separador de linha no fim") << QByteArray(">L1&#x2028;<");
    QTest::newRow("espaço de largura zero no fim") << QByteArray(">L1&#x200B;<");
    QTest::newRow("marca de direção no início") << QByteArray(">&#x200E;L1<");
}

void TstImportarInventarioXml::loteRepetidoSomado()
{
    QFETCH(QByteArray, l2);
    base();
    ScriptedDialogs dialogs;
    dialogs.answerConfirm(true);
    auto *janela = new TfImportar_inventario_xml;
    Sistema.DadosAlterados = false;
    janela->importarArquivo(grava(modelo().replace(">L2<", l2).replace(">A1<", ">a1<")));
    QVERIFY2(dialogs.texts().size() == 2 && dialogs.lastText() == I::MsgSucesso,
             qPrintable(dialogs.texts().join('\n')));
    QVERIFY(janela->importado());
    // One row per batch of the books, written as the ledger keeps it; the closing backup will run.
    QCOMPARE(inventario(),
             QStringList({QStringLiteral("%1|L1|15").arg(m_clonazepam), QStringLiteral("%1|A1|7").arg(m_amoxicilina)}));
    QVERIFY(Sistema.DadosAlterados);
    delete janela;
}

void TstImportarInventarioXml::semCorpoEsvaziaESilencioso()
{
    base();
    QByteArray conteudo = modelo();
    conteudo = conteudo.left(conteudo.indexOf("<corpo>")) + "</mensagemSNGPCInventario>\n";
    ScriptedDialogs dialogs;
    dialogs.answerConfirm(true);
    auto *janela = new TfImportar_inventario_xml;
    QPointer<TfImportar_inventario_xml> vigia(janela);
    janela->importarArquivo(grava(conteudo));
    // The question is asked in a silent run too; the window stays for its caller to read.
    QCOMPARE(dialogs.texts(), QStringList({I::PerguntaImportar, I::MsgSucesso}));
    QVERIFY(janela->importado());
    // What the window queued for itself (a close, its deletion) has run.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!vigia.isNull());
    QVERIFY(inventario().isEmpty());
    QCOMPARE(Estabelecimento.DatInventario.date(), QDate(2026, 3, 1));
    QCOMPARE(transmissoes().size(), 1);
    delete janela;
}

// The file changed on disk between its reading and the import (the question between them waits
// for the user): the transmission row keeps the text and MD5 of what was read and imported.
void TstImportarInventarioXml::guardaOQueFoiLido_data()
{
    QTest::addColumn<QByteArray>("lido");
    QTest::addColumn<QString>("texto"); // the text the file holds
    const QString latin1 = QString::fromLatin1(modelo());
    QTest::newRow("ISO-8859-1") << modelo() << latin1;
    // The site's own save: UTF-16 with its byte order mark.
    const QString utf16 = QString(latin1).replace(QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-16"));
    QStringEncoder codifica(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16") << QByteArray(codifica.encode(utf16)) << utf16;
    // The declaration's encoding after its 200th byte still says how "Ç" is written.
    const QString longa = QString(latin1)
                              .replace(QStringLiteral("version=\"1.0\""), "version=\"1.0\"" + QString(200, u' '))
                              .replace(QStringLiteral("<cabecalho>"), QStringLiteral("<cabecalho><!-- AÇÃO -->"));
    QTest::newRow("codificação declarada depois do byte 200") << longa.toLatin1() << longa;
}

void TstImportarInventarioXml::guardaOQueFoiLido()
{
    QFETCH(QByteArray, lido);
    QFETCH(QString, texto);
    base();
    const QString arquivo = grava(lido);
    const I::Leitura leitura = I::le(arquivo);
    QVERIFY2(leitura.erro.isEmpty(), qPrintable(leitura.erro));
    grava(modelo().replace(">L2<", ">OUTRO<"));
    QVERIFY(I::importa(db(), leitura.arquivo, Clock::now(), QString()).erros.isEmpty());
    QCOMPARE(transmissoes(),
             QStringList(
                 {QStringLiteral("I|2026-03-01|S|S|") + I::ResultadoTransmissao + u'|'
                  + QString::fromLatin1(QCryptographicHash::hash(lido, QCryptographicHash::Md5).toHex().toUpper())}));
    QCOMPARE(db().scalar(QStringLiteral("SELECT XML_TRANSMITIDO FROM TRANSMISSAO")).toString(), texto);
}

QTEST_MAIN(TstImportarInventarioXml)
#include "tst_importar_inventario_xml.moc"
