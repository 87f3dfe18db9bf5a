// The movement file of a period: the file of a fixture month equals its golden file and validates
// against ANVISA's schema; the value rules at their edges; faults listed and left out.

#include "frame/global.h"
#include "platform/db/Database.h"
#include "platform/text/Latin1.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/MensagemSngpc.h"
#include "sngpc/MensagemSngpcRepositorio.h"
#include "sngpc/Transmissao2.h"
#include "sngpc/ValidadorSngpc.h"
#include "stock/LedgerDates.h"
#include "testsupport/EsquemaSngpc.h"
#include "testsupport/FixtureDb.h"

#include <QFile>
#include <QtTest>
#include <functional>

namespace {

// Inicio and Fim set the default week for gera. Neighbouring weeks are derived as
// Inicio.addDays(-7) and Fim.addDays(1), each spanning six more days: 22/02–28/02, 01/03–07/03 and
// 08/03–14/03 follow each other with no gap or overlap.
const QDate Inicio(2026, 3, 1);
const QDate Fim(2026, 3, 7);
// The golden path is built by string-literal concatenation with the compile-time
// QUIVAREL_TEST_DATA macro. The golden test compares against this file and rewrites it only when
// QUIVAREL_REGRAVA_GOLDEN is set.
const QString Golden = QStringLiteral(QUIVAREL_TEST_DATA "/sngpc/mensagem_2026-03-01_2026-03-07.xml");

// The keys of the fixture month's registers.
struct Mes
{
    // Each key defaults to 0, and montaMes fills it from the key the fixture returns. A person key
    // of 0 passed to f.nota stands for no person, as the "entrada sem fornecedor" and "venda sem
    // prescritor" rows use it.
    int fornecedor = 0, filial = 0, prescritor = 0, cliente = 0, amoxicilina = 0, clonazepam = 0;
};

// One week of a small pharmacy: a purchase received on the last day at 00:00, a transfer entry,
// sales with and without buyer and patient, a transfer exit and a loss, plus movements just outside.
Mes montaMes(FixtureDb &f, DadosEstabelecimento est = {})
{
    // The establishment is taken by value, so a caller's alphanumeric CNPJ or distributor flag is
    // kept. The inventory date is always overwritten to 27/02, two days before Inicio.
    est.datInventario = QDate(2026, 2, 27);
    f.estabelecimento(est);
    Mes m;
    // The supplier's name holds "&" and "<" to exercise escaping. Its punctuated CNPJ must come
    // out as the 14 digits 12345678000195 in cnpjOrigem.
    m.fornecedor = f.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Alfa & Cia <Ltda>"),
                            QStringLiteral("12.345.678/0001-95"));
    // The branch's CNPJ is already plain digits. regrasDeValor expects it as cnpjDestino of the
    // transfer exit, right after the establishment's cnpjOrigem.
    m.filial =
        f.pessoa(QStringLiteral("FIL"), QStringLiteral("Farmácia Modelo Filial"), QStringLiteral("11222333000262"));
    // The prescriber has no CPF/CNPJ. Its name must be written as "Dr. Jose e Filhos": "&" becomes
    // "e" and the accent is dropped in nomePrescritor.
    m.prescritor =
        f.pessoa(QStringLiteral("MED"), QStringLiteral("Dr. José & Filhos"), {},
                 {{"NUM_DOCUMENTO", "12.345-SP"}, {"DES_SIGLA_ORGAO_EMISSOR", "CRM"}, {"COD_UF_ORGAO_EMISSOR", 35}});
    // The buyer's curly quotes must come out as &quot;. Issuer SRF with document type 2 makes
    // numeroDocumento carry the CPF digits 12345678909 rather than NUM_DOCUMENTO.
    m.cliente = f.pessoa(QStringLiteral("CLI"), QStringLiteral("Maria “Souza” Lima"), QStringLiteral("123.456.789-09"),
                         {{"NUM_DOCUMENTO", "MG-12.345.678"},
                          {"DES_SIGLA_ORGAO_EMISSOR", "SRF"},
                          {"SEQ_TIPO_DOCUMENTO", 2},
                          {"COD_UF_ORGAO_EMISSOR", 31}});
    // The punctuated registration "1.0023.0081.002-0" must be written as the 13 digits
    // 1002300810020.
    m.amoxicilina = f.produto(QStringLiteral("AMOXICILINA"), QStringLiteral("1.0023.0081.002-0"), QStringLiteral("1"),
                              {{"DES_APRESENTACAO", "500 MG CAP X 21"}});
    m.clonazepam = f.produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0235.0123.001-5"), QStringLiteral("2"),
                             {{"DES_APRESENTACAO", "2 MG COM X 30"}});

    // Purchase: note number with dots and dash, received on the last day at 00:00.
    int n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 2, 26), {},
                   {{"NUM_NF", "12.345-6"}, {"DAT_OPERACAO", "2026-03-07 00:00:00"}});
    // A batch with surrounding blanks is written trimmed as "L001A". That is the batch the later
    // sale and transfer exit use.
    f.item(n, m.amoxicilina, QStringLiteral("  L001A  "), 100);
    // This batch has exactly 20 characters and must be written whole; the 21-character row in the
    // fault table is refused.
    f.item(n, m.clonazepam, QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 50);
    // Transfer entry from the branch.
    n = f.nota(QStringLiteral("EPT"), m.filial, QDate(2026, 3, 2), QDate(2026, 3, 2), {{"NUM_NF", "778"}});
    f.item(n, m.clonazepam, QStringLiteral("C2"), 10);
    // Received the day after the period: not in this file.
    n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 3, 7), QDate(2026, 3, 8), {{"NUM_NF", "999"}});
    // Receipt on 08/03 is one day after Fim, so regrasDeValor expects note 999 to be absent from
    // the week's file.
    f.item(n, m.amoxicilina, QStringLiteral("L009"), 5);

    // Sale without buyer; a patient name on a prescription that is not type 5; long use "N".
    n = f.nota(QStringLiteral("SPV"), m.prescritor, QDate(2026, 3, 3), QDate(2026, 3, 2),
               {{"NUM_NF", "4455"},
                {"SEQ_TIPO_RECEITUARIO", 2},
                {"SEQ_TIPO_USO_PRODUTO", 1},
                {"NOM_PACIENTE", "Fulano de Tal"}});
    // Prescription type 2 is not 5, so the patient name "Fulano de Tal" must not appear.
    // SIT_USO_PROLONGADO "N" is written as <usoProlongado>N</usoProlongado>.
    f.item(n, m.clonazepam, QStringLiteral("C2"), 1, {{"SIT_USO_PROLONGADO", "N"}});
    // Antimicrobial sale with an SRF buyer (the CPF is the document) and its patient; long use "Y".
    n = f.nota(QStringLiteral("SPV"), m.prescritor, QDate(2026, 3, 4), QDate(2026, 3, 4),
               {{"NUM_NF", "0"},
                {"SEQ_TIPO_RECEITUARIO", 5},
                {"SEQ_TIPO_USO_PRODUTO", 1},
                {"NUM_PESSOA_CLIENTE", m.cliente},
                {"NOM_PACIENTE", " João da Silva <Jr> & Filho "},
                {"NUM_IDADE_PACIENTE", 45},
                {"COD_UNIDADE_IDADE_PACIENTE", "1"},
                {"COD_SEXO_PACIENTE", "1"},
                {"NUM_CID_PACIENTE", "J01.0"}});
    // Long use "Y" yields an empty usoProlongado element. The patient's name is trimmed, and its
    // "<", ">" and "&" are escaped rather than replaced. CID "J01.0" loses its dot and becomes
    // J010.
    f.item(n, m.amoxicilina, QStringLiteral("L001A"), 21, {{"SIT_USO_PROLONGADO", "Y"}});
    // Prescribed inside the period, sold after it: not in this file.
    n = f.nota(QStringLiteral("SPV"), m.prescritor, QDate(2026, 3, 8), QDate(2026, 3, 6),
               {{"NUM_NF", "4460"}, {"SEQ_TIPO_RECEITUARIO", 2}, {"SEQ_TIPO_USO_PRODUTO", 1}});
    // The sale date 08/03 lies after Fim even though the prescription date 06/03 is inside, so
    // notification 4460 must be absent.
    f.item(n, m.clonazepam, QStringLiteral("C2"), 1);

    // Transfer exit to the branch.
    n = f.nota(QStringLiteral("SPT"), m.filial, QDate(2026, 3, 5), QDate(2026, 3, 5), {{"NUM_NF", "1.001"}});
    // Note number "1.001" must be reported as 1001, as the gate row for the destination of this
    // transfer expects.
    f.item(n, m.amoxicilina, QStringLiteral("L001A"), 10);
    // A loss recorded the day after it happened.
    f.perda(m.clonazepam, QStringLiteral("C2"), 2, QDate(2026, 3, 4), 3,
            {{"DAT_PERDA_PRODUTO", "2026-03-04"}, {"DAT_OPERACAO", "2026-03-05"}});
    // A loss recorded in the previous period.
    f.perda(m.clonazepam, QStringLiteral("C2"), 1, QDate(2026, 2, 28), 2, {{"DAT_PERDA_PRODUTO", "2026-02-28"}});
    // Only the keys are returned. The registers stay in f's database, so m is meaningful only
    // together with the same f.
    return m;
}

// A buyer whose document is its CPF or CNPJ (issuer SRF).
int compradorSrf(FixtureDb &f, const QString &nome, const QString &cpfCnpj)
{
    // The CPF/CNPJ argument is what the file carries as the buyer's document. The fault rows use
    // it with a 10-digit CPF and with an alphanumeric CNPJ to get "inválido" and "alfanumérico"
    // lines.
    return f.pessoa(QStringLiteral("CLI"), nome, cpfCnpj,
                    {{"DES_SIGLA_ORGAO_EMISSOR", "SRF"}, {"SEQ_TIPO_DOCUMENTO", 2}, {"COD_UF_ORGAO_EMISSOR", 35}});
}

// A sale on prescription of 02/03/2026, note `numNf`, to buyer `comprador`: one clonazepam of batch "C2".
void vendaAoComprador(FixtureDb &f, const Mes &m, const char *numNf, int comprador)
{
    // The fourth date is left empty. Every fault row built on this helper expects
    // "Data:02/03/2026" in its listed line, the date given as the third argument.
    const int n = f.nota(QStringLiteral("SPV"), m.prescritor, QDate(2026, 3, 2), {},
                         {{"NUM_NF", numNf},
                          {"SEQ_TIPO_RECEITUARIO", 2},
                          {"SEQ_TIPO_USO_PRODUTO", 1},
                          {"NUM_PESSOA_CLIENTE", comprador}});
    f.item(n, m.clonazepam, QStringLiteral("C2"), 1);
}

// This CNPJ is passed as the emitter's CNPJ to every generation. It is also used as cnpjOrigem in
// the accepted XML that semDataNoPeriodoAceitoListadaNoSeguinte stores.
QString cnpj() { return Estabelecimento.NumCpfCnpj; }

// The last argument is false here. rastrosDoModoSuporte passes true and then expects sql1.sql to
// sql3.sql in the folder. The inconsistency list goes to the same folder, and the golden test
// expects no list file when nothing is inconsistent.
Transmissao2::Geracao gera(FixtureDb &f, const QDate &inicio = Inicio, const QDate &fim = Fim)
{
    return Transmissao2::geraXml(f.db(), inicio, fim, cnpj(), f.pasta().path(), false);
}

// The file as the sending writes it: the transmitting CPF filled in, ISO-8859-1.
QByteArray comoEnviado(const QString &xml)
{
    // The input is const, so a copy is taken before the marker is replaced.
    QString t = xml;
    // The header keeps the marker (shown as "%NUM_CPF_CNPJ%" in regrasDeValor) until sending. It
    // must become a real 11-digit CPF before validation, because the gate row "cpf curto" shows
    // that a three-digit value fails the format.
    t.replace(EstadoTransmissao::MarcadorCpf, QStringLiteral("12345678909"));
    // The bytes are encoded in ISO-8859-1, the encoding the file's first line declares. Both
    // validators are given these bytes rather than the QString.
    return Latin1::encode(t).bytes;
}

// The file valid for the schema the tests read from ../shared and for the program's own gate.
void confereValido(const QString &xml)
{
    const QByteArray bytes = comoEnviado(xml);
    // The schema check comes from the test support; the program's own gate (ValidadorSngpc) is
    // checked next. Both must return nothing.
    const QStringList erros = validaEsquemaSngpc(bytes);
    // A failing QVERIFY2 returns only from confereValido. The calling test still records the
    // failure but goes on with its next lines.
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
    const QStringList doPrograma = ValidadorSngpc::linhas(ValidadorSngpc::valida(bytes));
    QVERIFY2(doPrograma.isEmpty(), qPrintable(doPrograma.join(u'\n')));
}

// With its punctuation removed this CNPJ becomes the 14 characters 12ABC34501DE35, as
// cnpjAlfanumericoDoEstabelecimentoDitoUmaVez expects in cnpjEmissor.
const QString CnpjAlfanumerico = QStringLiteral("12.ABC.345/01DE-35");

} // namespace

// Each slot builds its own FixtureDb, so no database state passes between slots or between data
// rows.
class TstMensagemSngpc : public QObject
{
    Q_OBJECT

private slots:
    void arquivoDoMesIgualAoGoldenEValido();
    void regrasDeValor_data();
    void regrasDeValor();
    void periodoSemMovimento();
    void datasComoOsDias_data();
    void datasComoOsDias();
    void falhasListadasEDeixadasDeFora_data();
    void falhasListadasEDeixadasDeFora();
    void rastrosDoModoSuporte();
    void controleEmNomeViraBranco();
    void cnpjAlfanumericoDoEstabelecimentoDitoUmaVez();
    void vendasDeDistribuidorSaoVendasEntreEstabelecimentos();
    void saidaNoPeriodoDaSaida_data();
    void saidaNoPeriodoDaSaida();
    void semDataNoPeriodoAceitoListadaNoSeguinte_data();
    void semDataNoPeriodoAceitoListadaNoSeguinte();
    void vendaSemDataDaVendaOuNotaSemNenhuma_data();
    void vendaSemDataDaVendaOuNotaSemNenhuma();
    void nomesCortadosDepoisDaTroca_data();
    void nomesCortadosDepoisDaTroca();
    void portaoFinalApontaOMovimento_data();
    void portaoFinalApontaOMovimento();
};

void TstMensagemSngpc::arquivoDoMesIgualAoGoldenEValido()
{
    FixtureDb f;
    montaMes(f);
    const Transmissao2::Geracao g = gera(f);
    // The fixture month must produce no inconsistency at all. Every fault row in
    // falhasListadasEDeixadasDeFora relies on this when it expects exactly one line.
    QVERIFY2(g.inconsistencias.isEmpty(), qPrintable(g.inconsistencias.join(u'\n')));
    // With an empty list, no inconsistency file may be written into the folder.
    QVERIFY(!QFile::exists(f.pasta().file(Transmissao2::ArquivoInconsistencias)));

    // The golden holds the Latin-1 bytes with the marker still in place, not the text as sent.
    const QByteArray bytes = Latin1::encode(g.xml).bytes;
    QFile golden(Golden);
    // When the variable is set, the current bytes overwrite the golden before the comparison, so
    // that comparison then passes by construction. The comma operator writes first and closes
    // second.
    if (qEnvironmentVariableIsSet("QUIVAREL_REGRAVA_GOLDEN") && golden.open(QIODevice::WriteOnly))
        golden.write(bytes), golden.close();
    // Without the variable, a missing golden fails here rather than at the comparison.
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(bytes, golden.readAll());
    // Every line of the file ends in CRLF, including the last one.
    QVERIFY(g.xml.endsWith(QStringLiteral("</mensagemSNGPC>\r\n")));

    // Here only the schema is checked. The program's gate is run over the full month in
    // portaoFinalApontaOMovimento's "arquivo do mês" row.
    const QStringList erros = validaEsquemaSngpc(comoEnviado(g.xml));
    QVERIFY2(erros.isEmpty(), qPrintable(erros.join(u'\n')));
}

void TstMensagemSngpc::regrasDeValor_data()
{
    // Each row is a substring of the generated XML and whether it must be present. Multi-line rows
    // carry their CRLFs, so they also pin the order of adjacent elements.
    QTest::addColumn<QString>("linha");
    QTest::addColumn<bool>("presente");
    // presente defaults to true, so only the rows that must be absent pass false.
    auto linha = [](const char *nome, const char *texto, bool presente = true) {
        QTest::newRow(nome) << QString::fromUtf8(texto) << presente;
    };
    linha("duas primeiras linhas",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<mensagemSNGPC xmlns=\"urn:sngpc-schema\">\r\n");
    linha("cnpj do emissor", "<cnpjEmissor>11222333000181</cnpjEmissor>");
    linha("cpf a preencher no envio", "<cpfTransmissor>%NUM_CPF_CNPJ%</cpfTransmissor>");
    // The note number "12.345-6" is written as the digits 123456. falhasListadasEDeixadasDeFora
    // also uses this line as its sign that the rest of the month survived.
    linha("nota com pontos vira dígitos", "<numeroNotaFiscal>123456</numeroNotaFiscal>");
    linha("cnpj do fornecedor em dígitos", "<cnpjOrigem>12345678000195</cnpjOrigem>");
    linha("lote sem brancos", "<numeroLoteMedicamento>L001A</numeroLoteMedicamento>");
    linha("lote de 20 inteiro", "<numeroLoteMedicamento>ABCDEFGHIJKLMNOPQRST</numeroLoteMedicamento>");
    linha("registro em dígitos", "<registroMSMedicamento>1002300810020</registroMSMedicamento>");
    // A receipt at 00:00 on Fim falls inside the period, and only its date is written.
    linha("recebida no último dia à 00:00", "<dataRecebimentoMedicamento>2026-03-07</dataRecebimentoMedicamento>");
    linha("entrada fora do período", "<numeroNotaFiscal>999</numeroNotaFiscal>", false);
    linha("venda após o fim", "<numeroNotificacaoMedicamento>4460</numeroNotificacaoMedicamento>", false);
    // Prescriber names replace "&" with "e" and drop accents, while patient names keep "ã" and
    // escape "&" and "<". The rule differs by field.
    linha("& vira e no nome do prescritor", "<nomePrescritor>Dr. Jose e Filhos</nomePrescritor>");
    linha("& e < escapados onde o nome fica", "<nome>João da Silva &lt;Jr&gt; &amp; Filho</nome>");
    linha("comprador SRF leva o CPF", "<numeroDocumento>12345678909</numeroDocumento>");
    linha("aspas curvas trocadas e escapadas", "<nomeComprador>Maria &quot;Souza&quot; Lima</nomeComprador>");
    linha("paciente só no tipo 5", "<nome>Fulano de Tal</nome>", false);
    linha("CID sem ponto", "<cid>J010</cid>");
    linha("uso prolongado N", "<usoProlongado>N</usoProlongado>");
    // "Y" is written as an empty element, not as "Y".
    linha("uso prolongado Y vazio", "<usoProlongado></usoProlongado>");
    linha("transferência: origem é o estabelecimento",
          "<cnpjOrigem>11222333000181</cnpjOrigem>\r\n<cnpjDestino>11222333000262</cnpjDestino>");
    linha("perda pela data da perda", "<dataPerdaMedicamento>2026-03-04</dataPerdaMedicamento>");
    // The loss dated 28/02 belongs to the previous week and must be absent.
    linha("perda de outro período", "<dataPerdaMedicamento>2026-02-28</dataPerdaMedicamento>", false);
    // The body always closes with an empty insumos element after medicamentos.
    linha("fechamento", "</medicamentos>\r\n<insumos></insumos>\r\n</corpo>\r\n</mensagemSNGPC>\r\n");
}

// A fresh month is generated for every row, so rows cannot affect one another.
void TstMensagemSngpc::regrasDeValor()
{
    QFETCH(QString, linha);
    QFETCH(bool, presente);
    FixtureDb f;
    montaMes(f);
    const QString xml = gera(f).xml;
    QVERIFY2(xml.contains(linha) == presente, qPrintable(linha));
}

void TstMensagemSngpc::periodoSemMovimento()
{
    FixtureDb f;
    montaMes(f);
    // The April week lies after every fixture movement (the latest is 08/03). The expected file is
    // the header with the requested dates and an empty medicamentos block.
    const Transmissao2::Geracao g = gera(f, QDate(2026, 4, 1), QDate(2026, 4, 7));
    QCOMPARE(g.xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                                   "<mensagemSNGPC xmlns=\"urn:sngpc-schema\">\r\n<cabecalho>\r\n"
                                   "<cnpjEmissor>11222333000181</cnpjEmissor>\r\n"
                                   "<cpfTransmissor>%NUM_CPF_CNPJ%</cpfTransmissor>\r\n"
                                   "<dataInicio>2026-04-01</dataInicio>\r\n<dataFim>2026-04-07</dataFim>\r\n"
                                   "</cabecalho>\r\n<corpo>\r\n<medicamentos>\r\n</medicamentos>\r\n"
                                   "<insumos></insumos>\r\n</corpo>\r\n</mensagemSNGPC>\r\n"));
    // The empty file must still pass the schema once the CPF is filled in.
    QVERIFY(validaEsquemaSngpc(comoEnviado(g.xml)).isEmpty());
}

// Dates are written as QDate writes "yyyy-MM-dd" in the file and "dd/MM/yyyy" in the list of
// inconsistencies: padded, and for any year.
void TstMensagemSngpc::datasComoOsDias_data()
{
    QTest::addColumn<QDate>("dia");
    QTest::newRow("do mes") << QDate(2026, 3, 1);
    QTest::newRow("fim de ano") << QDate(2026, 12, 31);
    QTest::newRow("ano de tres algarismos") << QDate(987, 6, 5);
    QTest::newRow("ano 1") << QDate(1, 1, 9);
    QTest::newRow("ano 9999") << QDate(9999, 10, 10);
    QTest::newRow("ano 10000") << QDate(10000, 2, 3);
    QTest::newRow("antes de Cristo") << QDate(-44, 3, 15);
}

void TstMensagemSngpc::datasComoOsDias()
{
    QFETCH(QDate, dia);
    // monta is run on a hand-built Movimento, with no database, so years a database date column
    // might not hold can be tested.
    MensagemSngpc::Movimento m;
    m.cnpjEmissor = QStringLiteral("11222333000181");
    m.inicio = dia;
    m.fim = dia;
    MensagemSngpc::Perda perda;
    perda.motivo = QStringLiteral("99"); // refused, so the loss is listed with its date
    perda.datPerda = dia;
    m.perdas << perda;
    // The single loss with motivo "99" is refused, so it lands in the inconsistencies with its
    // date.
    const MensagemSngpc::Resultado r = MensagemSngpc::monta(m);
    // The expected text uses QDate's own formatting. Whatever QDate writes for years below 1000,
    // above 9999 or before year 1 is what monta must write.
    QVERIFY(r.linhas.contains("<dataInicio>" + dia.toString("yyyy-MM-dd") + "</dataInicio>"));
    QVERIFY(!r.inconsistencias.isEmpty());
    // The two spaces after "Perda" are part of the expected prefix.
    QVERIFY2(r.inconsistencias.first().startsWith("Perda  Data:" + dia.toString("dd/MM/yyyy") + ". "),
             qPrintable(r.inconsistencias.first()));
}

using Falha = std::function<void(FixtureDb &, const Mes &)>;
// Registering the std::function type lets it be a QTest data column. Each fault row carries the
// code that adds its faulty movement.
Q_DECLARE_METATYPE(Falha)

void TstMensagemSngpc::falhasListadasEDeixadasDeFora_data()
{
    // The columns are: the code that adds one fault, a substring of its listed line, and a
    // substring that must not appear in the file.
    QTest::addColumn<Falha>("falha");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("foraDoArquivo");

    auto linha = [](const char *nome, Falha falha, const char *texto, const char *fora) {
        QTest::newRow(nome) << falha << QString::fromUtf8(texto) << QString::fromUtf8(fora);
    };
    linha(
        "entrada sem unidade",
        [](FixtureDb &f, const Mes &m) {
            // The null COD_UNIDADE_MEDIDA leaves the product without a unit. The listed line names
            // it by registration and by name plus presentation: "DIAZEPAM 10 MG".
            const int p =
                f.produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0043.0021.001-1"), QStringLiteral("2"),
                          {{"COD_UNIDADE_MEDIDA", QVariant()}, {"DES_APRESENTACAO", "10 MG"}});
            // The fourth date is empty for this purchase; the listed line shows "Data:02/03/2026".
            const int n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 3, 2), {}, {{"NUM_NF", "31"}});
            f.item(n, p, QStringLiteral("D1"), 5);
        },
        "Entrada por Compra Nota Fiscal:31 Data:02/03/2026 Fornecedor:Distribuidora Alfa & Cia <Ltda>. "
        "O medicamento 1.0043.0021.001-1 / DIAZEPAM 10 MG, está sem unidade de medida!",
        "<registroMSMedicamento>1004300210011</registroMSMedicamento>");
    linha(
        "venda sem unidade",
        [](FixtureDb &f, const Mes &m) {
            const int p = f.produto(QStringLiteral("DIAZEPAM"), QStringLiteral("1.0043.0021.001-1"),
                                    QStringLiteral("2"), {{"COD_UNIDADE_MEDIDA", QVariant()}});
            const int n = f.nota(QStringLiteral("SPV"), m.prescritor, QDate(2026, 3, 2), {},
                                 {{"NUM_NF", "32"}, {"SEQ_TIPO_RECEITUARIO", 2}, {"SEQ_TIPO_USO_PRODUTO", 1}});
            f.item(n, p, QStringLiteral("D1"), 5);
        },
        "está sem unidade de medida!", "<registroMSMedicamento>1004300210011</registroMSMedicamento>");
    linha(
        "quantidade acima de 999.999",
        [](FixtureDb &f, const Mes &m) {
            const int n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 3, 2), {}, {{"NUM_NF", "33"}});
            // 1000000 is one above the upper bound 999,999. The row for a loss of quantity 0
            // checks the lower bound 1.
            f.item(n, m.amoxicilina, QStringLiteral("Q1"), 1000000);
        },
        "está com a quantidade 1000000 fora do intervalo de 1 a 999.999!", "<numeroLoteMedicamento>Q1<");
    linha(
        "registro de 12 dígitos",
        [](FixtureDb &f, const Mes &m) {
            // "1.0043.0021.001" has 1+4+4+3 = 12 digits, one short of the 13 the registration
            // needs.
            const int p = f.produto(QStringLiteral("FENOBARBITAL"), QStringLiteral("1.0043.0021.001"));
            const int n = f.nota(QStringLiteral("SPT"), m.filial, QDate(2026, 3, 2), {}, {{"NUM_NF", "34"}});
            f.item(n, p, QStringLiteral("R1"), 5);
        },
        "está com o nº de registro Min. Saúde inválido!", "<numeroLoteMedicamento>R1<");
    linha(
        "entrada sem fornecedor",
        [](FixtureDb &f, const Mes &m) {
            // Supplier key 0 gives no person, so the listed line ends "Fornecedor:," with an empty
            // name.
            const int n = f.nota(QStringLiteral("EPC"), 0, QDate(2026, 3, 2), {}, {{"NUM_NF", "35"}});
            f.item(n, m.amoxicilina, QStringLiteral("S1"), 5);
        },
        "Entrada por Compra Nota Fiscal:35 Data:02/03/2026 Fornecedor:, está sem fornecedor!", "<numeroNotaFiscal>35<");
    linha(
        "venda sem prescritor",
        [](FixtureDb &f, const Mes &m) {
            const int n = f.nota(QStringLiteral("SPV"), 0, QDate(2026, 3, 2), {},
                                 {{"NUM_NF", "39"}, {"SEQ_TIPO_RECEITUARIO", 2}, {"SEQ_TIPO_USO_PRODUTO", 1}});
            f.item(n, m.clonazepam, QStringLiteral("V9"), 1);
        },
        "Saída por Venda Nota Fiscal:39 Data:02/03/2026 Prescritor:, está sem prescritor!",
        "<numeroLoteMedicamento>V9<");
    linha(
        "entrada sem data da nota",
        [](FixtureDb &f, const Mes &m) {
            // An invalid QDate is given as the note date, with a receipt date of 03/03. The note
            // is listed for lacking its invoice date and not written.
            const int n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(), QDate(2026, 3, 3), {{"NUM_NF", "36"}});
            f.item(n, m.amoxicilina, QStringLiteral("S2"), 5);
        },
        "está sem data da nota fiscal!", "<numeroNotaFiscal>36<");
    linha(
        "perda registrada antes da data da perda",
        [](FixtureDb &f, const Mes &m) {
            // The operation on 05/03 comes before the loss date 06/03, so the loss is refused.
            f.perda(m.clonazepam, QStringLiteral("P9"), 1, QDate(2026, 3, 6), 2,
                    {{"DAT_PERDA_PRODUTO", "2026-03-06"}, {"DAT_OPERACAO", "2026-03-05"}});
        },
        "foi registrada antes da data da perda!", "<numeroLoteMedicamento>P9<");
    linha(
        "perda com quantidade 0",
        [](FixtureDb &f, const Mes &m) {
            // A quantity of 0 is below the range of 1 to 999,999 and is listed like the over-range
            // purchase.
            f.perda(m.clonazepam, QStringLiteral("P0"), 0, QDate(2026, 3, 6), 1, {{"DAT_PERDA_PRODUTO", "2026-03-06"}});
        },
        "está com a quantidade 0 fora do intervalo", "<numeroLoteMedicamento>P0<");
    linha(
        "comprador SRF com CPF curto",
        [](FixtureDb &f, const Mes &m) {
            // "1234567890" has 10 digits, one short of a CPF.
            vendaAoComprador(f, m, "37", compradorSrf(f, QStringLiteral("Pedro"), QStringLiteral("1234567890")));
        },
        "está com o CPF/CNPJ do comprador inválido!", "<nomeComprador>Pedro<");
    linha(
        "lote de 21 caracteres",
        [](FixtureDb &f, const Mes &m) {
            const int n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 3, 2), {}, {{"NUM_NF", "40"}});
            // 21 characters is one over the 20 kept whole for the purchase batch.
            f.item(n, m.amoxicilina, QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), 5);
        },
        "está com o lote ABCDEFGHIJKLMNOPQRSTU maior que 20 caracteres!", "ABCDEFGHIJKLMNOPQRSTU");
    linha(
        "caractere de controle no lote",
        [](FixtureDb &f, const Mes &m) {
            const int n = f.nota(QStringLiteral("SPT"), m.filial, QDate(2026, 3, 2), {}, {{"NUM_NF", "41"}});
            // A control character in a batch is refused and listed. In names, by contrast, such a
            // character becomes a blank (controleEmNomeViraBranco). The blanked form "L X" must
            // not be written.
            f.item(n, m.amoxicilina, QStringLiteral("L\x01X"), 5);
        },
        "o campo numeroLoteMedicamento tem caracteres de controle!", "<numeroLoteMedicamento>L X<");
    linha(
        "fornecedor com CNPJ alfanumérico",
        [](FixtureDb &f, const Mes &m) {
            // The alphanumeric CNPJ of a supplier is listed with the supplier's name, and its
            // purchase is left out.
            const int p = f.pessoa(QStringLiteral("FOR"), QStringLiteral("Distribuidora Nova"), CnpjAlfanumerico);
            const int n = f.nota(QStringLiteral("EPC"), p, QDate(2026, 3, 2), {}, {{"NUM_NF", "42"}});
            f.item(n, m.amoxicilina, QStringLiteral("N1"), 5);
        },
        "Fornecedor:Distribuidora Nova, o CNPJ 12.ABC.345/01DE-35 é alfanumérico: o formato de arquivo do SNGPC",
        "<numeroNotaFiscal>42<");
    linha(
        "comprador SRF com CNPJ alfanumérico",
        [](FixtureDb &f, const Mes &m) {
            vendaAoComprador(f, m, "43", compradorSrf(f, QStringLiteral("Clinica Nova"), CnpjAlfanumerico));
        },
        "Saída por Venda Nota Fiscal:43 Data:02/03/2026 Prescritor:Dr. José & Filhos, o CNPJ 12.ABC.345/01DE-35 é "
        "alfanumérico: o formato",
        "<nomeComprador>Clinica Nova<");
    linha(
        "caractere fora do ISO-8859-1",
        [](FixtureDb &f, const Mes &m) {
            // "Ω" lies outside ISO-8859-1 and is named literally. The expected absence of
            // "mega</nomeComprador>" shows that the sale is not written even with that character
            // removed.
            vendaAoComprador(f, m, "38", compradorSrf(f, QStringLiteral("Ωmega"), QStringLiteral("52998224725")));
        },
        "o campo nomeComprador do comprador Ωmega tem caracteres não aceitos pela Anvisa (Ω)!", "mega</nomeComprador>");
    // An invisible character is named by its code, with the person whose name holds it (the sale's
    // description names the prescriber).
    linha(
        "caractere invisível no nome do comprador",
        [](FixtureDb &f, const Mes &m) {
            // U+0085 is named by its code. The description shows the name with a blank in its
            // place, "Maria Lima".
            vendaAoComprador(f, m, "44",
                             compradorSrf(f, QStringLiteral("Maria\u0085Lima"), QStringLiteral("52998224725")));
        },
        "Saída por Venda Nota Fiscal:44 Data:02/03/2026 Prescritor:Dr. José & Filhos, o campo nomeComprador do "
        "comprador Maria Lima tem caracteres não aceitos pela Anvisa (U+0085)!",
        "<numeroNotificacaoMedicamento>44<");
    // Lengths are those of what the file holds: "…" is written "...".
    linha(
        "lote de 19 que a troca leva a 21",
        [](FixtureDb &f, const Mes &m) {
            const int n = f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 3, 2), {}, {{"NUM_NF", "45"}});
            // 18 characters plus "…" make 19. The file writes "…" as "...", giving 21, so the
            // limit is applied to the written form and the batch is refused.
            f.item(n, m.amoxicilina, QStringLiteral("LOTE-ABCDEFGHIJKLM\u2026"), 5);
        },
        "está com o lote LOTE-ABCDEFGHIJKLM\u2026 maior que 20 caracteres!", "LOTE-ABCDEFGHIJKLM");
    linha(
        "documento de 30 que a troca leva a 32",
        [](FixtureDb &f, const Mes &m) {
            // 29 sevens plus "…" make 30 characters, which become 32 once "…" is written as "...".
            // The document is refused.
            const int c = f.pessoa(QStringLiteral("CLI"), QStringLiteral("Pedro"), {},
                                   {{"NUM_DOCUMENTO", QString(29, u'7') + QChar(0x2026)},
                                    {"DES_SIGLA_ORGAO_EMISSOR", "SSP"},
                                    {"SEQ_TIPO_DOCUMENTO", 2},
                                    {"COD_UF_ORGAO_EMISSOR", 35}});
            vendaAoComprador(f, m, "46", c);
        },
        "está com o documento do comprador inválido!", "<nomeComprador>Pedro<");
    // A note saved without any medicine is no movement: named in the list, never written.
    linha(
        "entrada sem medicamentos",
        [](FixtureDb &f, const Mes &m) {
            // The note is saved without any item, so it must be listed and its number must never
            // be written.
            f.nota(QStringLiteral("EPC"), m.fornecedor, QDate(2026, 3, 2), QDate(2026, 3, 3), {{"NUM_NF", "3333"}});
        },
        "Entrada por Compra Nota Fiscal:3333 Data:02/03/2026 Fornecedor:Distribuidora Alfa & Cia <Ltda>, não tem "
        "nenhum medicamento; inclua os medicamentos ou exclua a nota!",
        "<numeroNotaFiscal>3333<");
    linha(
        "venda sem medicamentos",
        [](FixtureDb &f, const Mes &m) {
            f.nota(QStringLiteral("SPV"), m.prescritor, QDate(2026, 3, 2), {},
                   {{"NUM_NF", "7654321"}, {"SEQ_TIPO_RECEITUARIO", 2}, {"SEQ_TIPO_USO_PRODUTO", 1}});
        },
        "Nota Fiscal:7654321 Data:02/03/2026 Prescritor:Dr. José & Filhos, não tem nenhum medicamento",
        "<numeroNotificacaoMedicamento>7654321<");
    linha(
        "transferência sem medicamentos",
        [](FixtureDb &f, const Mes &m) {
            f.nota(QStringLiteral("SPT"), m.filial, QDate(2026, 3, 2), QDate(2026, 3, 2), {{"NUM_NF", "7001"}});
        },
        "Nota Fiscal:7001 Data:02/03/2026 Destino:Farmácia Modelo Filial, não tem nenhum medicamento",
        "<numeroNotaFiscal>7001<");
}

void TstMensagemSngpc::falhasListadasEDeixadasDeFora()
{
    QFETCH(Falha, falha);
    QFETCH(QString, texto);
    QFETCH(QString, foraDoArquivo);
    FixtureDb f;
    // The fault is added on top of the full fixture month, which alone lists nothing.
    const Mes m = montaMes(f);
    falha(f, m);
    const Transmissao2::Geracao g = gera(f);
    // Exactly one line means the fault was listed once and nothing else was disturbed.
    QCOMPARE(g.inconsistencias.size(), 1);
    QVERIFY2(g.inconsistencias.first().contains(texto), qPrintable(g.inconsistencias.first()));
    // The faulty movement is left out of the file, not written with a bad value.
    QVERIFY(!g.xml.contains(foraDoArquivo));
    // The rest of the month is still there, and the file stays valid.
    QVERIFY(g.xml.contains(QStringLiteral("<numeroNotaFiscal>123456</numeroNotaFiscal>")));
    // Leaving the movement out must still yield a file both validators accept.
    confereValido(g.xml);
    QFile lista(f.pasta().file(Transmissao2::ArquivoInconsistencias));
    QVERIFY(lista.open(QIODevice::ReadOnly));
    // The list file holds exactly the one line plus a newline. It is read as UTF-8 so that lines
    // holding "Ω" compare equal.
    QCOMPARE(QString::fromUtf8(lista.readAll()), g.inconsistencias.first() + u'\n');
}

void TstMensagemSngpc::rastrosDoModoSuporte()
{
    FixtureDb f;
    montaMes(f);
    // true is the support-mode argument that gera always passes as false. Each trace file must
    // name the period's start date.
    Transmissao2::geraXml(f.db(), Inicio, Fim, cnpj(), f.pasta().path(), true);
    for (const char *nome : {"sql1.sql", "sql2.sql", "sql3.sql"}) {
        QFile t(f.pasta().file(QLatin1String(nome)));
        QVERIFY2(t.open(QIODevice::ReadOnly), nome);
        QVERIFY(t.readAll().contains("2026-03-01"));
    }
}

// Names may hold any character a user pastes: a control character becomes a blank and the file stays
// well-formed and valid, without listing the sale.
void TstMensagemSngpc::controleEmNomeViraBranco()
{
    FixtureDb f;
    const Mes m = montaMes(f);
    // The prescriber's name gets a unit separator (\x1F) and a tab. Both must become single
    // blanks, and "é" becomes "e" in nomePrescritor.
    f.db().exec(QStringLiteral("UPDATE PESSOA SET NOM_PESSOA = ? WHERE NUM_PESSOA = ?"),
                {QStringLiteral("Dr.\x1FJos\u00e9\tSantos"), m.prescritor});
    // Note "0" is the type-5 sale, the only one whose patient is written. \x01 and \n in the name
    // must become blanks.
    f.db().exec(QStringLiteral("UPDATE NOTA_FISCAL SET NOM_PACIENTE = ? WHERE NUM_NF = '0'"),
                {QStringLiteral("Ana\x01Maria\nda Silva")});
    const Transmissao2::Geracao g = gera(f);
    QVERIFY2(g.inconsistencias.isEmpty(), qPrintable(g.inconsistencias.join(u'\n')));
    QVERIFY(g.xml.contains(QStringLiteral("<nome>Ana Maria da Silva</nome>")));
    QVERIFY(g.xml.contains(QStringLiteral("<nomePrescritor>Dr. Jose Santos</nomePrescritor>")));
    confereValido(g.xml);
}

// ANVISA's format takes 14 digits: an establishment with an alphanumeric CNPJ gets one plain line
// (not "CNPJ inválido" for it and every purchase), and its CNPJ is never written cut.
void TstMensagemSngpc::cnpjAlfanumericoDoEstabelecimentoDitoUmaVez()
{
    FixtureDb f;
    DadosEstabelecimento est;
    // Only the CNPJ is changed; montaMes still sets the inventory date.
    est.cnpj = CnpjAlfanumerico;
    montaMes(f, est);
    const Transmissao2::Geracao g = gera(f);
    // The whole list is the single establishment line, built with
    // MensagemSngpc::MsgCnpjAlfanumerico. It is not one line per movement.
    QCOMPARE(g.inconsistencias,
             QStringList{QStringLiteral("Estabelecimento, o CNPJ 12.ABC.345/01DE-35 é alfanumérico: ")
                         + MensagemSngpc::MsgCnpjAlfanumerico + u'!'});
    // The emitter is written with only its punctuation removed, keeping all 14 characters.
    QVERIFY(g.xml.contains(QStringLiteral("<cnpjEmissor>12ABC34501DE35</cnpjEmissor>")));
    // The digits-only form "123450135" would be the CNPJ with its letters cut out, and it must not
    // appear.
    QVERIFY(!g.xml.contains(QStringLiteral(">123450135<")));
    // The gate refuses the file all the same.
    QVERIFY(!ValidadorSngpc::valida(comoEnviado(g.xml)).isEmpty());
}

// A distributor sells to branches and suppliers, with no prescription: its sales go as sales
// between establishments (a transfer block of operation 3, "Venda"), which ANVISA's schema accepts.
void TstMensagemSngpc::vendasDeDistribuidorSaoVendasEntreEstabelecimentos()
{
    FixtureDb f;
    DadosEstabelecimento est;
    // With the distributor flag set, a sale with no prescription fields is written as a
    // transfer-style block.
    est.distribuidor = true;
    const Mes m = montaMes(f, est);
    // The buyer is registered in category FOR with a 14-digit CNPJ, and that CNPJ becomes
    // cnpjDestino.
    const int farmacia =
        f.pessoa(QStringLiteral("FOR"), QStringLiteral("Farmácia Cliente"), QStringLiteral("11444777000161"));
    // The note is dated 03/03 and leaves on 04/03. The expected block writes dataNotaFiscal
    // 2026-03-03 and dataTransferenciaMedicamento 2026-03-04.
    int n = f.nota(QStringLiteral("SPV"), farmacia, QDate(2026, 3, 3), QDate(2026, 3, 4),
                   {{"NUM_NF", "5001"}, {"NUM_PESSOA_CLIENTE", farmacia}});
    f.item(n, m.amoxicilina, QStringLiteral("L001A"), 30);
    f.item(n, m.clonazepam, QStringLiteral("C2"), 2);
    // A sale to the branch must take the same transfer form with operation 3.
    n = f.nota(QStringLiteral("SPV"), m.filial, QDate(2026, 3, 5), QDate(2026, 3, 5),
               {{"NUM_NF", "5002"}, {"NUM_PESSOA_CLIENTE", m.filial}});
    f.item(n, m.clonazepam, QStringLiteral("C2"), 1);

    const Transmissao2::Geracao g = gera(f);
    QVERIFY2(g.inconsistencias.isEmpty(), qPrintable(g.inconsistencias.join(u'\n')));
    // This fixes the element order inside the block: number, operation 3, date, then the
    // establishment as origin and the buyer as destination.
    QVERIFY(g.xml.contains(QStringLiteral(
        "<saidaMedicamentoTransferencia>\r\n<notaFiscalTransferenciaMedicamento>\r\n<numeroNotaFiscal>5001</"
        "numeroNotaFiscal>\r\n"
        "<tipoOperacaoNotaFiscal>3</tipoOperacaoNotaFiscal>\r\n<dataNotaFiscal>2026-03-03</dataNotaFiscal>\r\n"
        "<cnpjOrigem>11222333000181</cnpjOrigem>\r\n<cnpjDestino>11444777000161</cnpjDestino>\r\n"
        "</notaFiscalTransferenciaMedicamento>\r\n<medicamentoTransferencia>\r\n")));
    QVERIFY(g.xml.contains(QStringLiteral("<dataTransferenciaMedicamento>2026-03-04</dataTransferenciaMedicamento>")));
    QVERIFY(g.xml.contains(QStringLiteral("<numeroNotaFiscal>5002</numeroNotaFiscal>\r\n<tipoOperacaoNotaFiscal>3<")));
    // The prescription sales of the month are still sales to the consumer.
    QCOMPARE(g.xml.count(QStringLiteral("<saidaMedicamentoVendaAoConsumidor>")), 2);
    confereValido(g.xml);
}

// A transfer exit and a distributor's sale go into the period of their exit, the date their block
// writes and the ledger books them on, even when they left before their invoice; one without an exit
// date (none, or an empty text from an older file) stays in the period of its invoice, where it is listed.
void TstMensagemSngpc::saidaNoPeriodoDaSaida_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QDate>("nota");
    QTest::addColumn<QVariant>("saida");
    // Each row names exactly one week among those the test generates, the one that must write or
    // list the note.
    QTest::addColumn<QDate>("periodo"); // start of the week whose file holds it
    // Every date case is run for the distributor's sale (SPV), the transfer exit (SPT), the
    // purchase (EPC) and the transfer entry (EPT).
    for (const QString &codigo :
         {QStringLiteral("SPV"), QStringLiteral("SPT"), QStringLiteral("EPC"), QStringLiteral("EPT")}) {
        const QByteArray c = codigo.toLatin1();
        // Invoiced 28/02 and leaving 01/03, the note belongs to the week of Inicio.
        QTest::addRow("%s faturada antes, saiu no período", c.constData())
            << codigo << QDate(2026, 2, 28) << QVariant(QDate(2026, 3, 1)) << Inicio;
        // Invoiced on Fim and leaving 08/03, the note belongs to the following week.
        QTest::addRow("%s faturada no fim, saiu depois", c.constData())
            << codigo << QDate(2026, 3, 7) << QVariant(QDate(2026, 3, 8)) << Fim.addDays(1);
        // A null, empty or blank exit text falls back to the invoice date 07/03, in the week of
        // Inicio.
        QTest::addRow("%s sem data de saída", c.constData()) << codigo << QDate(2026, 3, 7) << QVariant() << Inicio;
        QTest::addRow("%s data de saída vazia", c.constData())
            << codigo << QDate(2026, 3, 7) << QVariant(QStringLiteral("")) << Inicio;
        QTest::addRow("%s data de saída em branco", c.constData())
            << codigo << QDate(2026, 3, 7) << QVariant(QStringLiteral("  ")) << Inicio;
        // A leaving date of 06/03 before the invoice of 08/03 still places the note by its leaving
        // date, in the week of Inicio.
        QTest::addRow("%s saída anterior à nota", c.constData())
            << codigo << QDate(2026, 3, 8) << QVariant(QDate(2026, 3, 6)) << Inicio;
    }
}

void TstMensagemSngpc::saidaNoPeriodoDaSaida()
{
    QFETCH(QString, codigo);
    QFETCH(QDate, nota);
    QFETCH(QVariant, saida);
    QFETCH(QDate, periodo);
    FixtureDb f;
    DadosEstabelecimento est;
    // Only the SPV rows run as a distributor, so their sale takes the transfer form.
    est.distribuidor = codigo == u"SPV";
    const Mes m = montaMes(f, est);
    // A distributor sells to a supplier; a transfer goes to the branch, and comes from it; a purchase
    // comes from the supplier. An entry's date is its receipt, where an exit's is its exit.
    const bool entrada = codigo.startsWith(u'E');
    // The other party is a new FOR pharmacy for the distributor's sale, the supplier for a
    // purchase, and otherwise the branch.
    const int destino = est.distribuidor   ? f.pessoa(QStringLiteral("FOR"), QStringLiteral("Farmácia Cliente"),
                                                      QStringLiteral("11444777000161"))
                        : codigo == u"EPC" ? m.fornecedor
                                           : m.filial;
    // DAT_OPERACAO receives the row's QVariant unchanged: a date, a null value or a text.
    QVariantMap campos{{"NUM_NF", "6001"}, {"DAT_OPERACAO", saida}};
    if (est.distribuidor)
        campos.insert("NUM_PESSOA_CLIENTE", destino);
    // The invoice date is the third argument and the fourth is left empty.
    const int n = f.nota(codigo, destino, nota, {}, campos);
    f.item(n, m.amoxicilina, QStringLiteral("L001A"), 30);
    // The week before, the week of Inicio and the week after are each generated. The note must
    // appear, written or listed, in exactly the row's week.
    for (const QDate &inicio : {Inicio.addDays(-7), Inicio, Fim.addDays(1)}) {
        const Transmissao2::Geracao g = gera(f, inicio, inicio.addDays(6));
        const bool escrita = g.xml.contains(QStringLiteral("<numeroNotaFiscal>6001</numeroNotaFiscal>"));
        const bool listada = g.inconsistencias.join(u'\n').contains(QStringLiteral("Nota Fiscal:6001 "));
        QCOMPARE(escrita || listada, inicio == periodo);
        // A listed note has no exit date to check, and saida.toDate() would be invalid for it.
        if (!escrita)
            continue;
        // The date it writes lies inside the file's own period, and the file passes the gate.
        const QDate escrito = saida.toDate();
        // For a written note, the date the row gave must fall inside the file's own seven days.
        QVERIFY(escrito >= inicio && escrito <= inicio.addDays(6));
        // Entries write the date as a receipt and exits as a transfer date, both in ISO form.
        QVERIFY(g.xml.contains((entrada ? QStringLiteral("<dataRecebimentoMedicamento>")
                                        : QStringLiteral("<dataTransferenciaMedicamento>"))
                               + escrito.toString(Qt::ISODate)));
        confereValido(g.xml);
    }
}

// A note without its receipt or exit date (older or converted files) counts on its invoice date,
// here inside the accepted week before: unless the accepted file carries it, it was never sent, and
// the first file after names it as lacking its date instead of no file ever reporting it.
void TstMensagemSngpc::semDataNoPeriodoAceitoListadaNoSeguinte_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("noArquivoAceito");
    QTest::addColumn<QString>("falta");
    QTest::addColumn<bool>("receita"); // a sale on prescription without its sale date
    QTest::newRow("compra sem recebimento") << "EPC" << false << "está sem data de recebimento" << false;
    QTest::newRow("transferência sem saída") << "SPT" << false << "está sem data da transferência" << false;
    QTest::newRow("venda de distribuidor sem saída") << "SPV" << false << "está sem data da transferência" << false;
    QTest::newRow("venda com receita sem data da venda") << "SPV" << false << "está sem data da venda" << true;
    // Passes before the change too: what an accepted file carries is never reported again.
    QTest::newRow("transferência sem saída que o arquivo aceito levou") << "SPT" << true << QString() << false;
}

void TstMensagemSngpc::semDataNoPeriodoAceitoListadaNoSeguinte()
{
    QFETCH(QString, codigo);
    QFETCH(bool, noArquivoAceito);
    QFETCH(QString, falta);
    QFETCH(bool, receita);
    FixtureDb f;
    DadosEstabelecimento est;
    // Only the SPV sale without a prescription runs as a distributor. The prescription row keeps a
    // pharmacy sale.
    est.distribuidor = codigo == u"SPV" && !receita;
    const Mes m = montaMes(f, est);
    const int destino = receita            ? m.prescritor
                        : est.distribuidor ? f.pessoa(QStringLiteral("FOR"), QStringLiteral("Farmácia Cliente"),
                                                      QStringLiteral("11444777000161"))
                        : codigo == u"EPC" ? m.fornecedor
                                           : m.filial;
    // The destination's stored CPF/CNPJ is read back so the accepted XML names the same
    // destination the generator would compare.
    const QString cnpjDestino =
        f.db().scalar("SELECT NUM_CPF_CNPJ FROM PESSOA WHERE NUM_PESSOA = ?", {destino}).toString();
    // 27/02 lies inside the accepted week 22/02–28/02.
    const QVariant dia(Inicio.addDays(-2));
    // The prescription row gets only DAT_OPERACAO (no sale date); the others get only DAT_NF (no
    // receipt or exit date).
    const int n = f.nota(codigo, destino, {}, {},
                         {{"NUM_NF", "6001"},
                          {"DAT_NF", receita ? QVariant() : dia},
                          {"DAT_OPERACAO", receita ? dia : QVariant()},
                          {"SEQ_TIPO_RECEITUARIO", 2},
                          {"SEQ_TIPO_USO_PRODUTO", 1},
                          {"NUM_PESSOA_CLIENTE", receita ? QVariant() : destino}});
    f.item(n, m.amoxicilina, QStringLiteral("L001A"), 30);
    // A minimal accepted XML carries note 6001 as a transfer exit. %1 fills both the note date and
    // the transfer date.
    const QString levada =
        QStringLiteral(
            "<mensagemSNGPC><corpo><medicamentos><saidaMedicamentoTransferencia><notaFiscalTransferenciaMedicamento>"
            "<numeroNotaFiscal>6001</numeroNotaFiscal><dataNotaFiscal>%1</dataNotaFiscal><cnpjOrigem>%2</cnpjOrigem>"
            "<cnpjDestino>%3</cnpjDestino></notaFiscalTransferenciaMedicamento>"
            "<dataTransferenciaMedicamento>%1</dataTransferenciaMedicamento></saidaMedicamentoTransferencia>"
            "</medicamentos></corpo></mensagemSNGPC>")
            .arg(Inicio.addDays(-2).toString(Qt::ISODate), cnpj(), cnpjDestino);
    // The week before is recorded as accepted. Its transmitted XML either carries note 6001 or is
    // an empty root.
    f.transmissao(
        Inicio.addDays(-7), Inicio.addDays(-1), QStringLiteral("M"),
        {{"SIT_ACEITO", "S"}, {"XML_TRANSMITIDO", noArquivoAceito ? levada : QStringLiteral("<mensagemSNGPC/>")}});
    // Never sent: no lock holds it, so its date may be given.
    QCOMPARE(ledger::unsentForWantOfItsDate(f.db(), n), !falta.isEmpty());
    // The file of Inicio's week is generated after the accepted week has been recorded.
    const Transmissao2::Geracao g = gera(f);
    // The note is never written in the later file, whether or not it is listed.
    QVERIFY(!g.xml.contains(QStringLiteral("<numeroNotaFiscal>6001</numeroNotaFiscal>")));
    const QString lista = g.inconsistencias.join(u'\n');
    // The note is listed exactly when the row expects a missing-date text.
    QCOMPARE(lista.contains(QStringLiteral("Nota Fiscal:6001 ")), !falta.isEmpty());
    if (!falta.isEmpty())
        QVERIFY2(lista.contains(falta), qPrintable(lista));
}

// A sale on prescription without its sale date (older or converted files) counts on its prescription
// date: the file of that week lists it as lacking the sale date, and writes it nowhere. A note with
// neither date counts in no week: the first file not yet accepted lists it, a later one does not.
void TstMensagemSngpc::vendaSemDataDaVendaOuNotaSemNenhuma_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QVariant>("datNf");
    QTest::addColumn<QVariant>("datOperacao");
    QTest::addColumn<QString>("falta");
    // 03/03 is the prescription date, inside the week of Inicio.
    const QVariant receita(QDate(2026, 3, 3));
    QTest::newRow("venda sem data da venda") << "SPV" << QVariant() << receita << "está sem data da venda";
    // Empty and tab-only sale dates must count the same as a missing one.
    QTest::newRow("venda com data da venda vazia")
        << "SPV" << QVariant(QString("")) << receita << "está sem data da venda";
    QTest::newRow("venda com data da venda em tabulação")
        << "SPV" << QVariant(QString("\t")) << receita << "está sem data da venda";
    // With neither date, a sale is listed for lacking the prescription date instead.
    QTest::newRow("venda sem nenhuma data") << "SPV" << QVariant() << QVariant() << "está sem data da prescrição";
    QTest::newRow("compra sem nenhuma data") << "EPC" << QVariant() << QVariant() << "está sem data de recebimento";
    QTest::newRow("transferência sem nenhuma data")
        << "SPT" << QVariant(QString(" ")) << QVariant() << "está sem data da transferência";
}

void TstMensagemSngpc::vendaSemDataDaVendaOuNotaSemNenhuma()
{
    QFETCH(QString, codigo);
    QFETCH(QVariant, datNf);
    QFETCH(QVariant, datOperacao);
    QFETCH(QString, falta);
    FixtureDb f;
    const Mes m = montaMes(f);
    // The party is the prescriber for a sale, the supplier for a purchase, and otherwise the
    // branch.
    const int pessoa = codigo == u"SPV" ? m.prescritor : codigo == u"EPC" ? m.fornecedor : m.filial;
    // Both date arguments are empty, so DAT_NF and DAT_OPERACAO from the row are the only dates
    // the note has.
    const int n = f.nota(codigo, pessoa, {}, {},
                         {{"NUM_NF", "6001"},
                          {"DAT_NF", datNf},
                          {"DAT_OPERACAO", datOperacao},
                          {"SEQ_TIPO_RECEITUARIO", 2},
                          {"SEQ_TIPO_USO_PRODUTO", 1}});
    f.item(n, m.clonazepam, QStringLiteral("C2"), 1);
    // The week before was accepted; once this week's file is built it is sent, and the next week's is
    // no longer the first not yet accepted.
    f.transmissao(Inicio.addDays(-7), Inicio.addDays(-1), QStringLiteral("M"),
                  {{"SIT_ACEITO", "S"}, {"XML_TRANSMITIDO", QStringLiteral("<mensagemSNGPC/>")}});
    // The order matters. The transmission recorded during Inicio's iteration is what keeps the
    // following week from listing the note.
    for (const QDate &inicio : {Inicio.addDays(-7), Inicio, Fim.addDays(1)}) {
        const Transmissao2::Geracao g = gera(f, inicio, inicio.addDays(6));
        const QString lista = g.inconsistencias.join(u'\n');
        QVERIFY(!g.xml.contains(QStringLiteral("<numeroNotificacaoMedicamento>6001<"))
                && !g.xml.contains(QStringLiteral("<numeroNotaFiscal>6001<")));
        // The note is listed only in Inicio's week. The week before is accepted, Inicio's is the
        // first not yet accepted, and after it is recorded the next week is no longer first.
        QCOMPARE(lista.contains(QStringLiteral("Nota Fiscal:6001 ")), inicio == Inicio);
        if (inicio == Inicio)
            QVERIFY2(lista.contains(falta), qPrintable(lista));
        if (inicio == Inicio)
            f.transmissao(Inicio, Fim);
    }
}

// Names are cut to 100 characters of what the file holds, after "…" became "...", so the file that
// lists nothing passes ANVISA's schema.
void TstMensagemSngpc::nomesCortadosDepoisDaTroca_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("linha");
    // 98 "A", then "…", then "Z" make 100 characters. Writing "…" as "..." gives 102, and the cut
    // to 100 leaves 98 "A" followed by "..".
    QTest::newRow("prescritor") << "UPDATE PESSOA SET NOM_PESSOA = ? WHERE COD_CATEGORIA_PESSOA = 'MED'"
                                << "<nomePrescritor>" + QString(98, u'A') + "..</nomePrescritor>";
    QTest::newRow("comprador") << "UPDATE PESSOA SET NOM_PESSOA = ? WHERE COD_CATEGORIA_PESSOA = 'CLI'"
                               << "<nomeComprador>" + QString(98, u'A') + "..</nomeComprador>";
    QTest::newRow("paciente") << "UPDATE NOTA_FISCAL SET NOM_PACIENTE = ? WHERE NUM_NF = '0'"
                              << "<nome>" + QString(98, u'A') + "..</nome>";
}

void TstMensagemSngpc::nomesCortadosDepoisDaTroca()
{
    QFETCH(QString, sql);
    QFETCH(QString, linha);
    FixtureDb f;
    montaMes(f);
    // The same 100-character value is stored in whichever name the row's SQL updates.
    f.db().exec(sql, {QString(98, u'A') + QChar(0x2026) + QStringLiteral("Z")});
    const Transmissao2::Geracao g = gera(f);
    QVERIFY2(g.inconsistencias.isEmpty(), qPrintable(g.inconsistencias.join(u'\n')));
    QVERIFY2(g.xml.contains(linha), qPrintable(linha));
    confereValido(g.xml);
}

using Adultera = std::function<QString(QString)>;
// Registering the type lets each row carry a function that alters the text as sent before
// validation.
Q_DECLARE_METATYPE(Adultera)

// The program's own gate over the bytes about to go out (one line, as sent): each fault in
// Portuguese with the movement it sits in, and it agrees with the schema the tests read.
void TstMensagemSngpc::portaoFinalApontaOMovimento_data()
{
    QTest::addColumn<Adultera>("adultera");
    QTest::addColumn<QString>("esperado");
    // Each change replaces every occurrence of `de` with `para`. Both are copied into QStrings by
    // the init-capture, so the char literals need not outlive the lambda.
    auto troca = [](const char *de, const char *para) {
        return Adultera(
            [de = QString::fromUtf8(de), para = QString::fromUtf8(para)](QString t) { return t.replace(de, para); });
    };
    // The unchanged month must pass both validators with no error.
    QTest::newRow("arquivo do mês") << Adultera([](QString t) { return t; }) << QString();
    // This relies on textoEnvio having put the CPF 12345678909 into cpfTransmissor.
    QTest::newRow("cpf curto") << troca("<cpfTransmissor>12345678909<", "<cpfTransmissor>123<")
                               << "Cabeçalho do arquivo: o campo cpfTransmissor (\"123\") não está no formato exigido";
    // The batch grows from 2 to 21 characters. The error names the sale by notification 4455 and
    // its date.
    QTest::newRow("lote longo numa venda")
        << troca("<usoProlongado>N</usoProlongado><registroMSMedicamento>1023501230015</registroMSMedicamento>"
                 "<numeroLoteMedicamento>C2<",
                 "<usoProlongado>N</usoProlongado><registroMSMedicamento>1023501230015</registroMSMedicamento>"
                 "<numeroLoteMedicamento>C2345678901234567890X<")
        << "Venda, notificação nº 4455 de 03/03/2026: o campo numeroLoteMedicamento (\"C2345678901234567890X\") é "
           "mais longo que o permitido";
    // The transfer exit's destination is made alphanumeric. The error names it as nota fiscal nº
    // 1001 of 05/03/2026.
    QTest::newRow("destino alfanumérico numa transferência")
        << troca("<cnpjDestino>11222333000262<", "<cnpjDestino>12ABC34501DE35<")
        << "Transferência, nota fiscal nº 1001 de 05/03/2026: o campo cnpjDestino (\"12ABC34501DE35\") não está no "
           "formato exigido";
    // Deleting the loss date leaves a required element missing. The error names the loss by
    // registration and batch.
    QTest::newRow("perda sem data")
        << troca("<dataPerdaMedicamento>2026-03-04</dataPerdaMedicamento>", "")
        << "Perda do medicamento 1023501230015, lote C2: falta um campo obrigatório dentro de saidaMedicamentoPerda";
    // A raw \x01 makes the XML not well-formed, so the error is about the whole file rather than a
    // movement.
    QTest::newRow("caractere de controle cru") << troca("<nomePrescritor>Dr. Jose", "<nomePrescritor>Dr.\x01Jose")
                                               << "Arquivo: o arquivo não é um XML bem formado";
}

void TstMensagemSngpc::portaoFinalApontaOMovimento()
{
    QFETCH(Adultera, adultera);
    QFETCH(QString, esperado);
    FixtureDb f;
    montaMes(f);
    // The text is built as sent, with the CPF filled in by EnvioAnvisa::textoEnvio, before the
    // row's change is applied.
    const QString enviado = adultera(EnvioAnvisa::textoEnvio(gera(f).xml, QStringLiteral("12345678909")));
    const QByteArray bytes = Latin1::encode(enviado).bytes;
    const QVector<ValidadorSngpc::Erro> erros = ValidadorSngpc::valida(bytes);
    // Both validators must agree on whether the bytes pass.
    QCOMPARE(erros.isEmpty(), validaEsquemaSngpc(bytes).isEmpty());
    if (esperado.isEmpty()) {
        QVERIFY2(erros.isEmpty(), qPrintable(ValidadorSngpc::linhas(erros).join(u'\n')));
        return;
    }
    // Each changed row must produce exactly one error, matched by its prefix.
    QCOMPARE(erros.size(), 1);
    QVERIFY2(erros.first().texto().startsWith(esperado), qPrintable(erros.first().texto()));
    // The summary of a failing file must open with ValidadorSngpc::MsgArquivoInvalido.
    QVERIFY(ValidadorSngpc::mensagem(erros).startsWith(ValidadorSngpc::MsgArquivoInvalido));
}

// The test runs without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstMensagemSngpc)
#include "tst_mensagem_sngpc.moc"
