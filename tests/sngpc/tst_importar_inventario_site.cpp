// The inventory import from ANVISA's site: the walk's steps and their failure texts over a scripted
// page; wrong credentials; the hand-over to the saved-file import; and the whole run in the real
// hidden page over a fake site on 127.0.0.1 with the fake ANVISA service, to the inventory register.

#include "frame/Configuracao.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/windows/uRel_100.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"
#include "sngpc/Importar_Inventario_Site.h"
#include "sngpc/Importar_inventario_xml.h"
#include "sngpc/windows/uImportar_Inventario_Site.h"
#include "sngpc/ws_anvisa.h"
#include "support/windows/NavegadorOcultoWeb.h"
#include "testsupport/FakeAnvisa.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/LoopbackServers.h"
#include "testsupport/Mutacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/Waits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using S = ImportarInventarioSite;
using Opcao = NavegadorOculto::Opcao;

namespace {

// The e-mail of the technical responsible in the register; init stores it on the fixture person,
// and the expected walk and the "not responsible" messages are built from it.
const QString Email = QStringLiteral("rt@farmacia.test");
const QString Senha = QStringLiteral("segredo");
// The establishment option the walk must pick. Its formatted CNPJ is the fixture establishment's,
// while the other option in each list belongs to another company, so taking the first option would
// be wrong.
const QString OpcaoModelo = QStringLiteral("FARMÁCIA MODELO - 11.222.333/0001-81");

// Returns the model inventory XML exactly as stored. It serves as the scripted XML page, as the
// fake site's reply, and as the reference that saved files are compared with byte for byte.
QByteArray inventarioAnvisa()
{
    QFile f(QStringLiteral(QUIVAREL_TEST_DATA "/sngpc/inventario_anvisa.xml"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// What a scripted page saw, outliving the page (the window makes and frees one per run).
struct Registro
{
    // Every address passed to carrega, in call order, including those refused as unreachable.
    QStringList carregados;
    // Fills and choices are recorded before the field is checked, so they appear even when they
    // fail; clicks are recorded only when the button exists.
    QStringList feitos; // "preenche email=...", "clica 1 Entrar", "escolhe 2 CBOTIPOS=..."
};

// The site as a script: the login page, the establishments, the user types, the page after the
// choices and the XML page, each step taken by clicking its button. One field can be left out,
// one address made unreachable, one wait made to run out.
class SiteRoteirizado : public NavegadorOculto
{
public:
    // The record is shared so that a test can still read it after the window has freed the page.
    explicit SiteRoteirizado(std::shared_ptr<Registro> registro) : m_registro(std::move(registro)) {}

    // A field name that temCampo reports as absent on every frame, which makes filling, clicking,
    // choosing or listing it fail; empty leaves every field present.
    QString semCampo;
    // An address suffix: carrega records such an address and then returns false for it; empty lets
    // every address load.
    QString inacessivel;
    // Counted over all waits of this page. With 4, the first three calls of aguardaCompleto
    // succeed and the fourth returns false; the counter already reads 1 on the first call, so 0
    // never matches.
    int esgotaNaEspera = 0; // 1-based; 0: none
    // The options of IDPESSOAREPRESENTADA as (text, value) pairs; the matching establishment comes
    // second, so the walk has to search the list.
    QList<Opcao> estabelecimentos{{QStringLiteral("OUTRA - 99.888.777/0001-66"), QStringLiteral("9")},
                                  {OpcaoModelo, QStringLiteral("7")}};
    // The options of CBOTIPOS; the walk chooses the one whose value is "1".
    QList<Opcao> tipos{{QStringLiteral("Farmacêutico"), QStringLiteral("2")},
                       {QStringLiteral("Responsável Técnico"), QStringLiteral("1")}};
    // What documento() returns once the XML page has loaded: the model bytes, labelled as XML.
    Documento xml{QStringLiteral("text/xml"), false, {}, inventarioAnvisa()};

    // Any address ending with PaginaXml makes the XML document current. Any other loaded address
    // shows the login form on frame 1, whatever its path, and the fields of the previous page are
    // dropped in either case.
    bool carrega(const QString &endereco) override
    {
        m_registro->carregados << endereco;
        if (!inacessivel.isEmpty() && endereco.endsWith(inacessivel))
            return false;
        m_campos.clear();
        if (endereco.endsWith(S::PaginaXml))
            m_documento = xml;
        else
            m_campos[1] = {
                {QStringLiteral("email"), {}}, {QStringLiteral("senha"), {}}, {QStringLiteral("Entrar"), {}}};
        return true;
    }
    // Pre-increments, so the call whose count equals esgotaNaEspera is the only one that fails.
    bool aguardaCompleto() override { return ++m_esperas != esgotaNaEspera; }
    // A field exists when the current page put it on that frame and it is not the hidden semCampo.
    bool temCampo(int frame, const QString &nome) override
    {
        return nome != semCampo && m_campos.value(frame).contains(nome);
    }
    // Fills report success only when the field exists; the value itself is not kept.
    bool preenche(int frame, const QString &nome, const QString &valor) override
    {
        m_registro->feitos << QStringLiteral("preenche %1=%2").arg(nome, valor);
        return temCampo(frame, nome);
    }
    // Each successful click moves the script to its next page. Entrar leads to the establishments
    // on frame 2. The first btnContinuar, while frame 2 has no CBOTIPOS, leads to the user types.
    // The next one leads to a frame-1 page holding tpAcao.
    bool clica(int frame, const QString &nome) override
    {
        if (!temCampo(frame, nome))
            return false;
        m_registro->feitos << QStringLiteral("clica %1 %2").arg(frame).arg(nome);
        // Read before the clear below, because the clear drops the fields that tell the first
        // Continuar from the second.
        const bool tipo = m_campos.value(2).contains(QStringLiteral("CBOTIPOS"));
        m_campos.clear();
        if (nome == u"Entrar")
            m_campos[2] = {{QStringLiteral("IDPESSOAREPRESENTADA"), estabelecimentos},
                           {QStringLiteral("btnContinuar"), {}}};
        else if (!tipo)
            m_campos[2] = {{QStringLiteral("CBOTIPOS"), tipos}, {QStringLiteral("btnContinuar"), {}}};
        else
            m_campos[1] = {{QStringLiteral("tpAcao"), {}}};
        return true;
    }
    // Returns an empty list when the field is hidden or absent, so "no field" and "no options"
    // look the same to the caller.
    QList<Opcao> opcoes(int frame, const QString &nome) override
    {
        return temCampo(frame, nome) ? m_campos.value(frame).value(nome) : QList<Opcao>();
    }
    // Accepts any text for an existing field without checking it against the options; the test
    // reads the chosen text back from feitos.
    bool escolhe(int frame, const QString &nome, const QString &texto) override
    {
        m_registro->feitos << QStringLiteral("escolhe %1 %2=%3").arg(frame).arg(nome, texto);
        return temCampo(frame, nome);
    }
    // The last XML document loaded, or a default Documento if the XML page was never loaded.
    Documento documento() override { return m_documento; }

private:
    std::shared_ptr<Registro> m_registro;
    // Maps a frame number to its field names, and each name to its options; inputs and buttons
    // have empty option lists.
    QMap<int, QMap<QString, QList<Opcao>>> m_campos;
    Documento m_documento;
    int m_esperas = 0;
};

// Closes the inconsistency list of the saved-file import as soon as it shows.
struct FechaLista
{
    // Polls every 20 ms for as long as this object lives; the QTimer stops when it is destroyed.
    QTimer timer;
    FechaLista()
    {
        // Stops the list's own auto-start timer before closing it, so the list does not go on to
        // act once it has been dismissed.
        QObject::connect(&timer, &QTimer::timeout, [] {
            for (QWidget *janela : QApplication::topLevelWidgets())
                if (auto *lista = qobject_cast<TfRel_100 *>(janela); lista && lista->isVisible()) {
                    lista->timerAutoStart->stop();
                    lista->close();
                }
        });
        timer.start(20);
    }
};

// ANVISA's SNGPC site on a FakeHttpServer: a frameset of three frames; the login form of frame 1
// sets the session cookie; frame 2 then lists the establishments and, after the choice, the user
// types; after the type the frameset comes again with the page holding `tpAcao` in frame 1; the
// XML page serves the inventory only inside the session.
class SiteFalso
{
public:
    // Served in order with values 7, 8 and so on by index: OpcaoModelo at index 1 gets value 8,
    // which is the value caminhoFelizNoSite expects to be posted.
    QStringList estabelecimentos{QStringLiteral("OUTRA - 99.888.777/0001-66"), OpcaoModelo};
    // Served only to requests that carry the session cookie, labelled ISO-8859-1.
    QByteArray xml = inventarioAnvisa();
    // Posts in arrival order: login with the decoded e-mail and password, then the chosen
    // establishment value, then the chosen type value.
    QStringList postados; // "login email senha", "estabelecimento <value>", "tipo <value>"
    // Counts XML page requests that arrived without the session cookie; these get an
    // expired-session page instead of the inventory.
    int xmlSemSessao = 0;

    SiteFalso()
    {
        // The handler captures this; the server is a member, so it is destroyed together with the
        // object it calls back into.
        m_servidor.setHandler([this](const FakeHttpServer::Request &r) { return atende(r); });
    }
    // The server's base URL with "sngpc/" appended; the empty path below answers it.
    QString base() const { return m_servidor.baseUrl() + QStringLiteral("sngpc/"); }

private:
    static FakeHttpServer::Reply html(const QByteArray &corpo)
    {
        return FakeHttpServer::ok("<html><head><meta charset=\"utf-8\"></head>" + corpo + "</html>",
                                  "text/html; charset=utf-8");
    }
    // Form posts encode spaces as '+', which QUrlQuery does not decode, so they are turned into
    // spaces first. A literal plus arrives as %2B and survives as '+' after FullyDecoded.
    static QUrlQuery formulario(const FakeHttpServer::Request &r)
    {
        return QUrlQuery(QString::fromUtf8(r.body).replace(u'+', u' '));
    }
    // The top frame is fixed; frame 1 (principal) and frame 2 (conteudo) change with the session
    // and the stage.
    static QByteArray frameset()
    {
        return "<frameset rows=\"30,*,*\"><frame src=\"topo.asp\"><frame src=\"principal.asp\">"
               "<frame src=\"conteudo.asp\"></frameset>";
    }

    // Dispatches on the last path segment and on the session cookie. A login is accepted with any
    // e-mail and password, since the fake ANVISA service does the credential check.
    FakeHttpServer::Reply atende(const FakeHttpServer::Request &r)
    {
        // For example, "/sngpc/login.asp" gives "login.asp", and "/sngpc/" gives an empty segment.
        const QByteArray caminho = r.path.mid(r.path.lastIndexOf('/') + 1);
        const bool sessao = r.header("cookie").contains("SESSAO=s1");
        // Sets stage 1 and the cookie with Path=/. Every later frame and the XML request therefore
        // carry the session, and the returned frameset reloads both frames in their logged-in
        // form.
        if (r.method == "POST" && caminho == "login.asp") {
            const QUrlQuery q = formulario(r);
            postados << QStringLiteral("login %1 %2")
                            .arg(q.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded),
                                 q.queryItemValue(QStringLiteral("senha"), QUrl::FullyDecoded));
            m_etapa = 1;
            FakeHttpServer::Reply resposta = html(frameset());
            resposta.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "SESSAO=s1; Path=/"));
            return resposta;
        }
        // The types form targets _top, so posting it replaces the whole frameset, as the real
        // site's flow does after the type is chosen.
        if (r.method == "POST" && caminho == "estabelecimento.asp" && sessao) {
            postados << QStringLiteral("estabelecimento ")
                            + formulario(r).queryItemValue(QStringLiteral("IDPESSOAREPRESENTADA"));
            return html("<body><form method=\"post\" action=\"tipo.asp\" target=\"_top\"><select name=\"CBOTIPOS\">"
                        "<option value=\"2\">Farmacêutico</option><option value=\"1\">Responsável Técnico</option>"
                        "</select><input type=\"submit\" name=\"btnContinuar\" value=\"Continuar\"></form></body>");
        }
        // Stage 2 makes the reloaded principal.asp show the tpAcao form, which signals the end of
        // the choices.
        if (r.method == "POST" && caminho == "tipo.asp" && sessao) {
            postados << QStringLiteral("tipo ") + formulario(r).queryItemValue(QStringLiteral("CBOTIPOS"));
            m_etapa = 2;
            return html(frameset());
        }
        if (caminho == "topo.asp")
            return html("<body>SNGPC</body>");
        // Gives three answers: the tpAcao form at stage 2 with a session, a welcome page with a
        // session otherwise, and the login form, targeting _top, without a session.
        if (caminho == "principal.asp") {
            if (sessao && m_etapa == 2)
                return html("<body><form><input type=\"hidden\" name=\"tpAcao\" value=\"\"></form></body>");
            if (sessao)
                return html("<body>Bem-vindo</body>");
            return html("<body><form method=\"post\" action=\"login.asp\" target=\"_top\">"
                        "<input name=\"email\"><input type=\"password\" name=\"senha\">"
                        "<input type=\"submit\" name=\"Entrar\" value=\"Entrar\"></form></body>");
        }
        // Lists the establishments only at stage 1 with a session; at any other time frame 2 is
        // empty.
        if (caminho == "conteudo.asp") {
            if (!sessao || m_etapa != 1)
                return html("<body></body>");
            QByteArray opcoes;
            for (int i = 0; i < estabelecimentos.size(); ++i)
                opcoes += "<option value=\"" + QByteArray::number(i + 7) + "\">" + estabelecimentos.at(i).toUtf8()
                          + "</option>";
            return html("<body><form method=\"post\" action=\"estabelecimento.asp\">"
                        "<select name=\"IDPESSOAREPRESENTADA\">"
                        + opcoes
                        + "</select>"
                          "<input type=\"submit\" name=\"btnContinuar\" value=\"Continuar\"></form></body>");
        }
        // Without a session the request is counted and gets an HTML page, so a walk that lost its
        // cookie could not save the inventory.
        if (caminho == "sngpc_frmGerarXML.asp") {
            if (!sessao) {
                ++xmlSemSessao;
                return html("<body>Sessão expirada</body>");
            }
            return FakeHttpServer::ok(xml, "text/xml; charset=ISO-8859-1");
        }
        // A visit to the base resets the stage to 0, so each fresh load of the site starts the
        // walk over.
        if (caminho.isEmpty()) {
            m_etapa = 0;
            return html(frameset());
        }
        // Any other path gets a 404 with an HTML body.
        FakeHttpServer::Reply nada = html("<body>404</body>");
        nada.status = 404;
        return nada;
    }

    FakeHttpServer m_servidor;
    // 0 before login, 1 after login, 2 after the user type has been posted.
    int m_etapa = 0;
};

} // namespace

class TstImportarInventarioSite : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCertificate> m_certs;
    // Recreated for each test in init and reset in cleanup, so each test starts from a fresh
    // fixture database.
    std::unique_ptr<FixtureDb> m_fx;
    std::unique_ptr<FakeAnvisa> m_anvisa;
    // The person number of the technical responsible; senhaGuardada reads that person's stored
    // password.
    int m_rt = 0;
    int m_clonazepam = 0;
    int m_amoxicilina = 0;

    // Empty while no password has been stored; after a successful walk it holds the sealed form,
    // not the typed text.
    QString senhaGuardada()
    {
        return m_fx->db()
            .scalar(QStringLiteral("SELECT DES_SENHA_ANVISA FROM PESSOA WHERE NUM_PESSOA = ?"), {m_rt})
            .toString();
    }
    // Where the walk saves the page; the failing cases check that no file is left there.
    QString arquivoSite() const { return Paths::join(Sistema.PastaSistema, S::NomeArquivo); }
    // Writes the SNGPC site base and the page wait in milliseconds into the configuration read by
    // the window.
    void defineSite(const QString &base, int esperaMs)
    {
        IniFile ini = Configuracao::abre();
        ini.writeString(Configuracao::SecAnvisa, Configuracao::KeySiteSngpc, base);
        ini.writeInteger(Configuracao::SecAnvisa, Configuracao::KeyEsperaSite, esperaMs);
    }
    // The window with the technical responsible chosen and the password typed.
    TfImportar_Inventario_Site *janela(const QString &senha)
    {
        auto *j = new TfImportar_Inventario_Site;
        j->show();
        j->fldResponsavelTecnico->setCurrentIndex(0);
        QTest::keyClicks(j->fldSenha, senha);
        return j;
    }

private slots:
    // Installs the test certificate authority, so that FakeAnvisa's https endpoint is accepted by
    // the transfer layer.
    void initTestCase()
    {
        m_certs = std::make_unique<TestCertificate>();
        QVERIFY(m_certs->ok());
        net::setCertificateAuthorities(m_certs->certificate());
    }
    void cleanupTestCase() { net::setCertificateAuthorities(QString()); }
    // Each test gets an establishment, one technical responsible with an e-mail, and two products.
    // The second product is given an extra argument. Administrator mode is off, so no homologation
    // question appears unless a test turns it on.
    void init()
    {
        Tform_modelo::setLarguraTela(1280);
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento();
        m_rt = m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Ana Responsável"), QStringLiteral("52998224725"),
                            {{"DES_EMAIL", Email}});
        m_clonazepam = m_fx->produto(QStringLiteral("CLONAZEPAM"), QStringLiteral("1.0023.0081.002-0"));
        m_amoxicilina =
            m_fx->produto(QStringLiteral("AMOXICILINA"), QStringLiteral("1.0235.0123.001-5"), QStringLiteral("1"));
        m_anvisa = std::make_unique<FakeAnvisa>(m_certs->certificate(), m_certs->key());
        m_anvisa->apontaConfiguracao();
        Sistema.ModoAdministrador = false;
    }
    // The browser factory is cleared first, so no window built later gets a scripted page from a
    // finished test. The fake service goes before the fixture, and the globals are restored last.
    void cleanup()
    {
        NavegadorOculto::fabrica() = nullptr;
        m_anvisa.reset();
        m_fx.reset();
        RestauraGlobaisPadrao();
    }

    void passosQueFalham_data();
    void passosQueFalham();
    void credenciaisErradas();
    void homologacaoNoModoSuporte();
    void vistaHtmlDoXml();
    void paginaPelaCodificacao_data();
    void paginaPelaCodificacao();
    void fuzzPaginas();
    void emailECombo();
    void entregaAoImportador_data();
    void entregaAoImportador();
    void caminhoFelizNoSite();
};

void TstImportarInventarioSite::paginaPelaCodificacao_data()
{
    QTest::addColumn<bool>("vistaHtml");
    QTest::addColumn<QString>("codificacao");
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QString>("erro"); // empty: saved and read back with the batch as the page shows it
    // Builds the refusal for a character the declared encoding cannot hold, from the character,
    // its code point in hex and the encoding name.
    const auto sem = [](const QString &c, const QString &u, const QString &codificacao) {
        return QStringLiteral(
                   "A página do inventário no site da Anvisa traz, na linha 14, o caractere \"%1\" (U+%2), que "
                   "a codificação %3 declarada pela página não comporta.\n\r\n\rNada foi importado.")
            .arg(c, u, codificacao);
    };
    // XML rows serve bytes encoded in the declared encoding; view rows serve text, so only a view
    // can carry a character its declared encoding lacks.
    QTest::newRow("XML ISO-8859-1 com Ç") << false << "ISO-8859-1"
                                          << "LOTEÇ1"
                                          << "";
    QTest::newRow("XML windows-1252 com €") << false << "windows-1252"
                                            << "LOTE€1"
                                            << "";
    QTest::newRow("XML UTF-8 com €") << false << "UTF-8"
                                     << "LOTE€1"
                                     << "";
    QTest::newRow("vista ISO-8859-1 com Ç") << true << "ISO-8859-1"
                                            << "LOTEÇ1"
                                            << "";
    QTest::newRow("vista UTF-8 com €") << true << "UTF-8"
                                       << "LOTE€1"
                                       << "";
    // The euro sign has no ISO-8859-1 code, so the view declaring ISO-8859-1 is refused; the XML
    // rows with € declare windows-1252 or UTF-8, which can hold it.
    QTest::newRow("vista ISO-8859-1 com €") << true << "ISO-8859-1"
                                            << "LOTE€1" << sem("€", "20AC", "ISO-8859-1");
    QTest::newRow("vista ISO-8859-1 com emoji") << true << "ISO-8859-1" << QStringLiteral("LOTE\U0001F600")
                                                << sem(QStringLiteral("\U0001F600"), "1F600", "ISO-8859-1");
    // A page beyond the size any inventory has is not taken in; a large one is saved whole, and the
    // window shows its beginning.
    QTest::newRow("XML de 33 MB") << false << "ISO-8859-1" << QString(33 << 20, u'L') << S::MsgPaginaGrande;
    // 33 << 20 is 34,603,008 characters, over the size limit, which gives MsgPaginaGrande; the 1
    // << 20 row (1,048,576 characters) is saved.
    QTest::newRow("vista de 33 MB") << true << "ISO-8859-1" << QString(33 << 20, u'L') << S::MsgPaginaGrande;
    QTest::newRow("XML de 1 MB") << false << "ISO-8859-1" << QString(1 << 20, u'L') << "";
}

void TstImportarInventarioSite::paginaPelaCodificacao()
{
    QFETCH(bool, vistaHtml);
    QFETCH(QString, codificacao);
    QFETCH(QString, lote);
    QFETCH(QString, erro);
    // The model file with its first batch replaced, declared in `codificacao`.
    const QString texto = QString::fromLatin1(inventarioAnvisa())
                              .replace(QStringLiteral("ISO-8859-1"), codificacao)
                              .replace(QStringLiteral(">L1<"), u'>' + lote + u'<');
    SiteRoteirizado pagina(std::make_shared<Registro>());
    if (vistaHtml) {
        // Puts "- " before each '<', as a browser's folding view of XML shows it.
        pagina.xml = {QStringLiteral("text/html"), true, QString(texto).replace(u'<', QStringLiteral("- <")), {}};
    } else {
        // Encodes the text by the encoding's name, so the bytes match what the page declares.
        QStringEncoder codifica(codificacao.toLatin1().constData());
        pagina.xml = {QStringLiteral("text/xml"), false, {}, codifica.encode(texto)};
    }
    QStringList memo;
    S site(pagina, {[&](const QString &l) { memo << l; }, [] {}, [&] { memo.clear(); }});
    // Goes straight to the XML page without the login walk, so extrairXmlSite reads this scripted
    // document.
    site.navegarPagina(QStringLiteral("https://sngpc.anvisa.gov.br/") + S::PaginaXml, S::MsgAcessandoXml);
    try {
        const QString arquivo = site.extrairXmlSite();
        // An expected error that did not happen fails here, because the page was saved.
        QVERIFY2(erro.isEmpty(), "a page the file cannot hold was saved");
        const Importar_inventario_xml::Leitura l = Importar_inventario_xml::le(arquivo);
        QCOMPARE(l.erro, QString());
        QCOMPARE(l.arquivo.itens.first().lote, lote);
    } catch (const Error &e) {
        QCOMPARE(e.message(), erro);
        QVERIFY(!QFile::exists(arquivoSite()));
    }
    // Left the site either way.
    QVERIFY(memo.contains(S::MsgLogout));
    // Bounds each memo line by the display limit, the cut marker and 20 characters of slack, so
    // the 33 MB page cannot flood the memo.
    for (const QString &linha : std::as_const(memo))
        QVERIFY2(linha.size() <= S::TextoMaximoMemo + S::MsgTextoCortado.size() + 20, qPrintable(linha.left(80)));
}

// Seeded pages of every kind the site might serve: never a crash or a hang; a page is either saved
// and then read (or refused) by the saved-file import, or refused with one of the walk's messages
// and nothing saved. QUIVAREL_FUZZ_ITERACOES sets the count for long runs by hand.
void TstImportarInventarioSite::fuzzPaginas()
{
    // 400 iterations unless QUIVAREL_FUZZ_ITERACOES sets another count.
    const int iteracoes = iteracoesFuzz(400);
    // The fixed seed makes every run draw the same pages, so a failure can be repeated.
    QRandomGenerator rng(45);
    const QByteArray base = inventarioAnvisa();
    // Includes an unknown encoding name and an empty one, alongside those the page may really
    // declare.
    const QStringList codificacoes{"ISO-8859-1", "UTF-8", "windows-1252", "UTF-16", "x-nenhuma", ""};
    const QStringList trechos{"€",
                              "\U0001F600",
                              QString(QChar(0)),
                              "\x01",
                              "<",
                              "- <",
                              "&#0;",
                              "&amp;",
                              QString(3000, u'L'),
                              "</corpo>",
                              "<numeroLoteMedicamento>",
                              "\xFF",
                              "]]>"};
    int salvas = 0;
    for (int i = 0; i < iteracoes; ++i) {
        QByteArray bytes = base;
        const QString codificacao = codificacoes.at(rng.bounded(codificacoes.size()));
        bytes.replace("ISO-8859-1", codificacao.toLatin1());
        QString texto = QString::fromLatin1(bytes);
        // Makes one to four mutations per page: delete 1 to 30 characters, insert a snippet, or
        // overwrite one character with a code below 0x3000.
        for (int n = 1 + rng.bounded(4); n > 0; --n) {
            const int pos = rng.bounded(texto.size());
            switch (rng.bounded(3)) {
            case 0: texto.remove(pos, 1 + rng.bounded(30)); break;
            case 1: texto.insert(pos, trechos.at(rng.bounded(trechos.size()))); break;
            default: texto[pos] = QChar(char16_t(rng.bounded(0x3000)));
            }
        }
        SiteRoteirizado pagina(std::make_shared<Registro>());
        switch (rng.bounded(3)) {
        // Three page shapes: raw XML bytes (toLatin1 turns characters above U+00FF into '?'), the
        // folding view, or unaltered text served as HTML with a random flag.
        case 0: pagina.xml = {QStringLiteral("text/xml"), false, {}, texto.toLatin1()}; break;
        case 1:
            pagina.xml = {QStringLiteral("text/html"), true, QString(texto).replace(u'<', QStringLiteral("- <")), {}};
            break;
        default: pagina.xml = {QStringLiteral("text/html"), rng.bounded(2) == 0, texto, {}};
        }
        S site(pagina, {[](const QString &) {}, [] {}, [] {}});
        site.navegarPagina(QStringLiteral("https://sngpc.anvisa.gov.br/") + S::PaginaXml, S::MsgAcessandoXml);
        try {
            const QString arquivo = site.extrairXmlSite();
            ++salvas;
            const Importar_inventario_xml::Leitura l = Importar_inventario_xml::le(arquivo);
            // The saved-file import may refuse a mangled file; only accepted files are checked
            // further.
            if (!l.erro.isEmpty())
                continue;
            QVERIFY(!l.arquivo.cnpj.isEmpty());
            // Every tenth iteration (i = 0, 10, …; 40 times at 400) imports the file into the same
            // database and checks that no stored batch or quantity is out of range.
            if (i % 10 == 0) {
                const Importar_inventario_xml::Resultado r = Importar_inventario_xml::importa(
                    m_fx->db(), l.arquivo, QDateTime::currentDateTime(), QStringLiteral("127.0.0.1"));
                if (r.erros.isEmpty())
                    QVERIFY(m_fx->db()
                                .scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO WHERE "
                                                       "length(NUM_LOTE) NOT BETWEEN 1 AND 20 OR "
                                                       "QTD_PRODUTO NOT BETWEEN 0 AND 999999"))
                                .toInt()
                            == 0);
            }
        } catch (const Error &e) {
            // A refusal must be the missing-body message or one of the page messages beginning "A
            // página do inventário", and it must leave no file.
            QVERIFY2(e.message() == S::MsgSemBody || e.message().startsWith(QStringLiteral("A página do inventário")),
                     qPrintable(e.message()));
            QVERIFY(!QFile::exists(arquivoSite()));
        }
    }
    // At least one saved page, so the run really exercises the saved-file import.
    QVERIFY(salvas > 0);
}

void TstImportarInventarioSite::emailECombo()
{
    // A second technical responsible with a different e-mail, so choosing in the list must change
    // the e-mail shown.
    m_fx->pessoa(QStringLiteral("RET"), QStringLiteral("Bruno Responsável"), QStringLiteral("11144477735"),
                 {{"DES_EMAIL", "bruno@farmacia.test"}});
    std::unique_ptr<TfImportar_Inventario_Site> j(new TfImportar_Inventario_Site);
    j->show();
    QVERIFY(QTest::qWaitForWindowActive(j.get()));
    // The e-mail is the register's: grey, read-only, never focused.
    QVERIFY(j->fldEmail->isReadOnly());
    QCOMPARE(j->fldEmail->focusPolicy(), Qt::NoFocus);
    QVERIFY(j->fldEmail->styleSheet().contains(QStringLiteral("background")));

    // A key on the focused list, then leaving it for the password, must leave the first
    // responsible's e-mail in the field.
    j->fldResponsavelTecnico->setFocus();
    QTRY_VERIFY(j->fldResponsavelTecnico->hasFocus());
    QTest::keyClick(j->fldResponsavelTecnico, Qt::Key_Down);
    j->fldSenha->setFocus();
    QTRY_VERIFY(j->fldSenha->hasFocus());
    QCOMPARE(j->fldEmail->text(), Email);
    // Entering the list empties the e-mail; choosing from the list and closing it moves on to the password.
    j->fldResponsavelTecnico->setFocus();
    QTRY_VERIFY(j->fldResponsavelTecnico->hasFocus());
    QCOMPARE(j->fldEmail->text(), QString());
    // Opens the list, moves down one entry and presses Return to choose the second person.
    j->fldResponsavelTecnico->showPopup();
    QTRY_VERIFY(j->fldResponsavelTecnico->view()->isVisible());
    QTest::keyClick(j->fldResponsavelTecnico->view(), Qt::Key_Down);
    QTest::keyClick(j->fldResponsavelTecnico->view(), Qt::Key_Return);
    // The window's focus (the offscreen platform gives the window no activation back from the list).
    QTRY_COMPARE(j->focusWidget(), j->fldSenha);
    QCOMPARE(j->fldResponsavelTecnico->currentText(), QStringLiteral("Bruno Responsável"));
    QCOMPARE(j->fldEmail->text(), QStringLiteral("bruno@farmacia.test"));
}

void TstImportarInventarioSite::passosQueFalham_data()
{
    QTest::addColumn<QString>("semCampo");
    QTest::addColumn<QString>("inacessivel");
    QTest::addColumn<int>("esgota");
    QTest::addColumn<QStringList>("estabelecimentos");
    QTest::addColumn<QStringList>("tipos");
    QTest::addColumn<QString>("erro");
    // The production site base, which validarUsuarioAnvisa sets when not testing in homologation.
    const QString base = QStringLiteral("https://sngpc.anvisa.gov.br/");
    const QStringList estab{OpcaoModelo};
    const QStringList tipos{QStringLiteral("2"), QStringLiteral("1")};
    // A row in which only one field is hidden and everything else is as the site serves it.
    const auto linha = [&](const char *nome, const QString &semCampo, const QString &erro) {
        QTest::newRow(nome) << semCampo << QString() << 0 << estab << tipos << erro;
    };
    // inacessivel is the base itself, so the very first load fails, and the message names the
    // address it tried.
    QTest::newRow("site inacessível") << QString() << base << 0 << estab << tipos << S::MsgSemAcesso + base;
    linha("sem email", QStringLiteral("email"), S::MsgCampoEmail);
    linha("sem senha", QStringLiteral("senha"), S::MsgCampoSenha);
    linha("sem Entrar", QStringLiteral("Entrar"), S::MsgBotaoEntrar);
    linha("sem estabelecimentos", QStringLiteral("IDPESSOAREPRESENTADA"), S::MsgErro500);
    // The fourth wait runs out after Entrar, giving the same message as a missing establishments
    // field.
    QTest::newRow("tempo esgotado após Entrar") << QString() << QString() << 4 << estab << tipos << S::MsgErro500;
    QTest::newRow("nenhum estabelecimento")
        << QString() << QString() << 0 << QStringList() << tipos << S::MsgSemEstabelecimento;
    // An option holding only digits of another CNPJ does not match, and the message names the
    // establishment's own CNPJ.
    QTest::newRow("cnpj de outro") << QString() << QString() << 0
                                   << QStringList{QStringLiteral("OUTRA - 99888777000166")} << tipos
                                   << S::msgCnpjNaoRegistrado(QStringLiteral("11222333000181"));
    linha("sem Continuar", QStringLiteral("btnContinuar"), S::MsgErro501);
    linha("sem tipos", QStringLiteral("CBOTIPOS"), S::MsgErro502);
    // A types list without value "1" and an empty types list both mean the e-mail is not a
    // technical responsible.
    QTest::newRow("tipos sem 1") << QString() << QString() << 0 << estab << QStringList{QStringLiteral("2")}
                                 << S::msgNaoResponsavel(Email);
    QTest::newRow("tipos vazios") << QString() << QString() << 0 << estab << QStringList()
                                  << S::msgNaoResponsavel(Email);
    // The seventh wait runs out after the second Continuar.
    QTest::newRow("tempo esgotado no segundo Continuar")
        << QString() << QString() << 7 << estab << tipos << S::MsgErro503;
    linha("sem tpAcao", QStringLiteral("tpAcao"), S::MsgErro504);
    // No hidden field; the test body serves an XML page with neither text nor bytes for this
    // message.
    linha("página do XML sem corpo", QString(), S::MsgSemBody);
    // Only the XML address is unreachable, so the walk gets through the choices and fails at the
    // last load.
    QTest::newRow("XML inacessível") << QString() << S::PaginaXml << 0 << estab << tipos
                                     << S::MsgSemAcesso + base + S::PaginaXml;
}

void TstImportarInventarioSite::passosQueFalham()
{
    QFETCH(QString, semCampo);
    QFETCH(QString, inacessivel);
    QFETCH(int, esgota);
    QFETCH(QStringList, estabelecimentos);
    QFETCH(QStringList, tipos);
    QFETCH(QString, erro);
    const bool semCorpo = erro == S::MsgSemBody;
    auto registro = std::make_shared<Registro>();
    SiteRoteirizado pagina(registro);
    pagina.semCampo = semCampo;
    pagina.inacessivel = inacessivel;
    pagina.esgotaNaEspera = esgota;
    pagina.estabelecimentos.clear();
    // Every establishment gets value 7, and every type shows "Tipo " and its value, so only the
    // value decides the type.
    for (const QString &e : estabelecimentos)
        pagina.estabelecimentos.append({e, QStringLiteral("7")});
    pagina.tipos.clear();
    for (const QString &t : tipos)
        pagina.tipos.append({QStringLiteral("Tipo ") + t, t});
    if (semCorpo)
        pagina.xml = {QStringLiteral("text/html"), false, {}, {}};

    QStringList memo;
    S site(pagina, {[&](const QString &l) { memo << l; }, [] {}, [&] { memo.clear(); }});
    // Validation must pass first: the fake service accepts these credentials, and the base stays
    // the production site.
    QVERIFY(site.validarUsuarioAnvisa(Email, Senha));
    QCOMPARE(site.siteBase(), QStringLiteral("https://sngpc.anvisa.gov.br/"));
    try {
        site.lerInventarioSite(Email, Senha, Estabelecimento.NumCpfCnpj);
        QFAIL("a walk that should fail went through");
    } catch (const Error &e) {
        QCOMPARE(e.message(), erro);
    }
    // Nothing saved, no logout: the walk ends at its failing step.
    QVERIFY(!QFile::exists(arquivoSite()));
    QVERIFY(!memo.contains(S::MsgLogout));
}

void TstImportarInventarioSite::credenciaisErradas()
{
    auto registro = std::make_shared<Registro>();
    // Each window builds its browser through this factory; the record is shared so the test can
    // see that nothing was loaded.
    NavegadorOculto::fabrica() = [registro] { return std::make_unique<SiteRoteirizado>(registro); };
    ScriptedDialogs dialogs;
    std::unique_ptr<TfImportar_Inventario_Site> j(janela(QStringLiteral("errada")));
    QVERIFY(j->btnEnviar->isEnabled());
    QTest::mouseClick(j->btnEnviar, Qt::LeftButton);
    // The memo shows the validation line, then the fake service's wrong-password message, and
    // nothing else.
    QCOMPARE(j->memoMensagem->toPlainText(), S::MsgValidando + u'\n' + FakeAnvisa::MsgSenhaIncorreta);
    QCOMPARE(m_anvisa->chamadas(Anvisa::OperacaoValidarUsuario).size(), 1);
    // When ANVISA refuses the credentials, the site is never loaded, no password is stored and no
    // dialog appears.
    QVERIFY(registro->carregados.isEmpty());
    QVERIFY(senhaGuardada().isEmpty());
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(!j->concluido());
}

void TstImportarInventarioSite::homologacaoNoModoSuporte()
{
    // The test site as configured with http: it receives the password, so it is reached over https.
    Configuracao::abre().writeString(Configuracao::SecAnvisa, Configuracao::KeySiteSngpcHomologacao,
                                     QStringLiteral("http://homologacao.exemplo.test/sngpc"));
    // Administrator mode makes validation ask about homologation, and the user's name opens that
    // question.
    Sistema.ModoAdministrador = true;
    Usuario.NomPessoa = QStringLiteral("Suporte");
    ScriptedDialogs dialogs;
    dialogs.answerConfirm(true);
    SiteRoteirizado pagina(std::make_shared<Registro>());
    S site(pagina, {[](const QString &) {}, [] {}, [] {}});
    QVERIFY(site.validarUsuarioAnvisa(Email, Senha));
    QCOMPARE(dialogs.texts(),
             QStringList({QStringLiteral("Suporte\n\r\n\rValidar Transmissão.\n\r\n\rTestar em Homologação ?")}));
    // The confirmed answer sends the validation to the homologation service.
    QVERIFY(m_anvisa->chamadas().last().homologacao);
    QCOMPARE(site.siteBase(), QStringLiteral("https://homologacao.exemplo.test/sngpc/"));
}

void TstImportarInventarioSite::vistaHtmlDoXml()
{
    // A browser's folding view of the XML instead of the XML itself: its text, with the "- " before
    // every element taken away, is the file again (in the encoding it declares).
    SiteRoteirizado pagina(std::make_shared<Registro>());
    // The whole model folded as a browser view; the walk must undo the "- " prefixes and save the
    // original bytes.
    pagina.xml = {QStringLiteral("text/html"),
                  true,
                  QString::fromLatin1(inventarioAnvisa()).replace(u'<', QStringLiteral("- <")),
                  {}};
    QStringList memo;
    S site(pagina, {[&](const QString &l) { memo << l; }, [] {}, [&] { memo.clear(); }});
    QVERIFY(site.validarUsuarioAnvisa(Email, Senha));
    const QString arquivo = site.lerInventarioSite(Email, Senha, Estabelecimento.NumCpfCnpj);
    QFile salvo(arquivo);
    QVERIFY(salvo.open(QIODevice::ReadOnly));
    QCOMPARE(salvo.readAll(), inventarioAnvisa());
    // After the first memo line, the memo must show logout and then the end message.
    QCOMPARE(memo.mid(1), QStringList({S::MsgLogout, S::MsgFinalizada}));
}

void TstImportarInventarioSite::entregaAoImportador_data()
{
    QTest::addColumn<bool>("importar");
    QTest::addColumn<bool>("desconhecido");
    QTest::newRow("importado") << true << false;
    QTest::newRow("importação recusada pelo usuário") << false << false;
    QTest::newRow("medicamento desconhecido") << true << true;
}

void TstImportarInventarioSite::entregaAoImportador()
{
    QFETCH(bool, importar);
    QFETCH(bool, desconhecido);
    // Deleting one imported product leaves one medicine of the file unregistered.
    if (desconhecido)
        m_fx->db().exec(QStringLiteral("DELETE FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {m_amoxicilina});
    auto registro = std::make_shared<Registro>();
    NavegadorOculto::fabrica() = [registro] { return std::make_unique<SiteRoteirizado>(registro); };
    ScriptedDialogs dialogs;
    // The answer to the import question; the row refusing import answers no.
    dialogs.answerConfirm(importar);
    // Closes the saved-file import's inconsistency list, which would otherwise stay open.
    FechaLista lista;
    // A QPointer, because the window may delete itself once it is done.
    QPointer<TfImportar_Inventario_Site> j = janela(Senha);
    QTest::mouseClick(j->btnEnviar, Qt::LeftButton);

    // The walk as the site asked for it, with the CNPJ found in its formatted option.
    QCOMPARE(
        registro->feitos,
        QStringList({QStringLiteral("preenche email=") + Email, QStringLiteral("preenche senha=") + Senha,
                     QStringLiteral("clica 1 Entrar"), QStringLiteral("escolhe 2 IDPESSOAREPRESENTADA=") + OpcaoModelo,
                     QStringLiteral("clica 2 btnContinuar"), QStringLiteral("escolhe 2 CBOTIPOS=Responsável Técnico"),
                     QStringLiteral("clica 2 btnContinuar")}));
    // The file saved from the scripted page has the model's size.
    QCOMPARE(QFile(arquivoSite()).size(), inventarioAnvisa().size());
    // The password ANVISA accepted is kept sealed.
    QVERIFY(senhaGuardada() != Senha);
    QCOMPARE(SecretBox::open(senhaGuardada()).value_or(QString()), Senha);
    QCOMPARE(dialogs.shown().first().text, Importar_inventario_xml::PerguntaImportar);
    if (desconhecido) {
        QCOMPARE(dialogs.lastText(), TfImportar_Inventario_Site::msgMedicamentosNaoCadastrados(1));
        QVERIFY(dialogs.lastText().startsWith(QStringLiteral("Existe(m) 1 medicamento(s) cadastrado(s)")));
        QVERIFY(j->memoMensagem->toPlainText().startsWith(QStringLiteral("Produto: 1.0235.0123.001-5 Lote: A1")));
        QVERIFY(j->memoMensagem->toHtml().contains(QStringLiteral("#ff0000")));
        QVERIFY(j->memoMensagem->toPlainText().endsWith(u'\n' + TfImportar_Inventario_Site::MsgFim));
        // What the window queued for itself (a close, its deletion) has run.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With an unknown medicine, the window stays open and unfinished, the inventory date stays
        // unset, and the test deletes the window itself.
        QVERIFY(!j.isNull());
        QVERIFY(!j->concluido());
        QVERIFY(Estabelecimento.DatInventario.isNull());
        delete j;
        return;
    }
    // Imported or not, the window closes and the register opens.
    QVERIFY(j->concluido());
    waitForDeletion(j);
    QCOMPARE(Estabelecimento.DatInventario.date(), importar ? QDate(2026, 3, 1) : QDate());
}

void TstImportarInventarioSite::caminhoFelizNoSite()
{
    SiteFalso siteFalso;
    // Points the window at the fake site with an 8000 ms page wait.
    defineSite(siteFalso.base(), 8000);
    // The real hidden web page replaces the script, so the walk runs over HTTP against SiteFalso.
    NavegadorOculto::fabrica() = [] { return std::make_unique<NavegadorOcultoWeb>(); };
    ScriptedDialogs dialogs;
    dialogs.answerConfirm(true);
    QPointer<TfImportar_Inventario_Site> j = janela(Senha);
    QTest::mouseClick(j->btnEnviar, Qt::LeftButton);

    // On failure, the message joins the dialog texts and the memo to show where the walk stopped.
    QVERIFY2(j.isNull() || j->concluido(),
             qPrintable(dialogs.texts().join(u'|') + u'|' + j->memoMensagem->toPlainText()));
    waitForDeletion(j);
    // Establishment 8 is OpcaoModelo's value (index 1 plus 7), and type 1 is the technical
    // responsible.
    QCOMPARE(siteFalso.postados, QStringList({QStringLiteral("login %1 %2").arg(Email, Senha),
                                              QStringLiteral("estabelecimento 8"), QStringLiteral("tipo 1")}));
    // Every XML request carried the session cookie.
    QCOMPARE(siteFalso.xmlSemSessao, 0);
    // The page's body as served, byte for byte.
    QFile salvo(arquivoSite());
    QVERIFY(salvo.open(QIODevice::ReadOnly));
    QCOMPARE(salvo.readAll(), siteFalso.xml);
    // The import question, then the success message, and no other dialog.
    QCOMPARE(dialogs.texts(),
             QStringList({Importar_inventario_xml::PerguntaImportar, Importar_inventario_xml::MsgSucesso}));
    QCOMPARE(Estabelecimento.DatInventario.date(), QDate(2026, 3, 1));
    // The model inventory stores three rows.
    QCOMPARE(m_fx->db().scalar(QStringLiteral("SELECT COUNT(*) FROM INVENTARIO")).toInt(), 3);
    QCOMPARE(SecretBox::open(senhaGuardada()).value_or(QString()), Senha);
}

// Runs every private slot, with init and cleanup around each test.
QTEST_MAIN(TstImportarInventarioSite)
#include "tst_importar_inventario_site.moc"
