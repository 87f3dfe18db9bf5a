#include "support/windows/NavegadorOcultoWeb.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// A page that counts the navigations any of its frames asks for (a click may start one in a frame
// the top page's load signals never mention).
class PaginaContada : public QWebEnginePage
{
public:
    PaginaContada(QWebEngineProfile *perfil, int &pedidos) : QWebEnginePage(perfil), m_pedidos(pedidos) {}

protected:
    bool acceptNavigationRequest(const QUrl &, NavigationType, bool) override
    {
        ++m_pedidos;
        return true;
    }
    // The site's own script messages are of no use here.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    int &m_pedidos;
};

// A text as a script literal (quotes, backslashes and line breaks escaped).
QString literal(const QString &texto)
{
    const QByteArray json = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Walks the top document and every frame's (frames of another origin are skipped).
const QString Percorre = QStringLiteral(
    "function percorre(w, f) { var d; try { d = w.document; } catch (x) { return; } if (!d) return; f(d);"
    " for (var i = 0; i < w.frames.length; ++i) percorre(w.frames[i], f); }");

const int IntervaloTique = 500;

} // namespace

NavegadorOcultoWeb::NavegadorOcultoWeb() : m_perfil(std::make_unique<QWebEngineProfile>())
{
    m_pagina = new PaginaContada(m_perfil.get(), m_pedidos);
    QObject::connect(m_pagina, &QWebEnginePage::loadStarted, m_pagina, [this] { ++m_inicios; });
    QObject::connect(m_pagina, &QWebEnginePage::loadFinished, m_pagina, [this](bool ok) {
        m_terminadoDe = m_inicios;
        m_ultimaOk = ok;
    });
}

NavegadorOcultoWeb::~NavegadorOcultoWeb()
{
    // The page goes before its profile.
    delete m_pagina;
}

bool NavegadorOcultoWeb::espera(const std::function<bool()> &pronto)
{
    QElapsedTimer relogio;
    relogio.start();
    qint64 proximoTique = IntervaloTique;
    while (!pronto()) {
        if (relogio.elapsed() >= tempoEspera())
            return false;
        QEventLoop laco;
        QTimer::singleShot(50, &laco, &QEventLoop::quit);
        laco.exec();
        if (relogio.elapsed() >= proximoTique) {
            tique();
            proximoTique += IntervaloTique;
        }
    }
    return true;
}

QVariant NavegadorOcultoWeb::js(const QString &script)
{
    // The answer may come after the wait gave up: it then lands in the shared state, not on the stack.
    struct Resposta
    {
        bool chegou = false;
        QVariant valor;
    };
    auto resposta = std::make_shared<Resposta>();
    m_pagina->runJavaScript(script, [resposta](const QVariant &v) {
        resposta->chegou = true;
        resposta->valor = v;
    });
    QElapsedTimer relogio;
    relogio.start();
    while (!resposta->chegou && relogio.elapsed() < tempoEspera()) {
        QEventLoop laco;
        QTimer::singleShot(20, &laco, &QEventLoop::quit);
        laco.exec();
    }
    return resposta->valor;
}

QVariant NavegadorOcultoWeb::noCampo(int frame, const QString &nome, const QString &corpo)
{
    return js(QStringLiteral("(function() { var w = window.frames[%1]; var d; try { d = w && w.document; } catch (x) {}"
                             " var e = d && d.forms && d.forms.length ? d.forms[0].elements[%2] : null;"
                             " if (e && !e.tagName && e.length) e = e[0];"
                             " if (!e) return null; %3 })()")
                  .arg(frame)
                  .arg(literal(nome), corpo));
}

std::pair<bool, bool> NavegadorOcultoWeb::estado()
{
    const QVariantList r = js(QStringLiteral("(function() { %1 var completo = true, novo = false;"
                                             " percorre(window, function(d) { if (d.readyState !== 'complete')"
                                             " completo = false; if (!d.__quivarel) novo = true; });"
                                             " return [completo, novo]; })()")
                                  .arg(Percorre))
                               .toList();
    if (r.size() != 2)
        return {false, false};
    return {r.at(0).toBool(), r.at(1).toBool()};
}

bool NavegadorOcultoWeb::carrega(const QString &endereco)
{
    m_pagina->triggerAction(QWebEnginePage::Stop);
    m_aguardaNavegacao = false;
    m_pedidosNoClique = -1;
    const int antes = m_inicios;
    m_pagina->load(QUrl(endereco));
    if (!espera([&] { return m_inicios > antes && m_terminadoDe == m_inicios; }) || !m_ultimaOk)
        return false;
    return espera([&] { return estado().first; });
}

bool NavegadorOcultoWeb::aguardaCompleto()
{
    // A click whose navigation did not show at once (a link, a script setting the address) gets a
    // moment to ask for it.
    if (m_pedidosNoClique >= 0 && !m_aguardaNavegacao) {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 300 && m_pedidos == m_pedidosNoClique) {
            QEventLoop laco;
            QTimer::singleShot(50, &laco, &QEventLoop::quit);
            laco.exec();
        }
        m_aguardaNavegacao = m_pedidos != m_pedidosNoClique;
    }
    const bool navegando = m_aguardaNavegacao;
    m_aguardaNavegacao = false;
    m_pedidosNoClique = -1;
    return espera([&] {
        const auto [completo, novo] = estado();
        return completo && (novo || !navegando);
    });
}

bool NavegadorOcultoWeb::temCampo(int frame, const QString &nome)
{
    return noCampo(frame, nome, QStringLiteral("return true;")).toBool();
}

bool NavegadorOcultoWeb::preenche(int frame, const QString &nome, const QString &valor)
{
    return noCampo(frame, nome, QStringLiteral("e.value = %1; return true;").arg(literal(valor))).toBool();
}

bool NavegadorOcultoWeb::clica(int frame, const QString &nome)
{
    // Every document is marked first: the page or frame that the click brings is the one unmarked.
    // The click tells whether it submitted its form (a submit event nobody cancelled, or a script
    // calling the form's submit).
    js(QStringLiteral("(function() { %1 percorre(window, function(d) { d.__quivarel = true; }); })()").arg(Percorre));
    m_pedidosNoClique = m_pedidos;
    const QVariant r =
        noCampo(frame, nome,
                QStringLiteral("var janela = d.defaultView, envio = null, chamou = false;"
                               " var ouve = function(ev) { envio = ev; };"
                               " var original = janela.HTMLFormElement.prototype.submit;"
                               " janela.HTMLFormElement.prototype.submit = function() { chamou = true;"
                               " return original.apply(this, arguments); };"
                               " d.addEventListener('submit', ouve, true);"
                               " try { e.click(); } finally { d.removeEventListener('submit', ouve, true);"
                               " janela.HTMLFormElement.prototype.submit = original; }"
                               " return chamou || (envio !== null && !envio.defaultPrevented) ? 2 : 1;"));
    m_aguardaNavegacao = r.toInt() == 2;
    return r.toInt() > 0;
}

QList<NavegadorOculto::Opcao> NavegadorOcultoWeb::opcoes(int frame, const QString &nome)
{
    QList<Opcao> lista;
    const QVariantList r =
        noCampo(frame, nome,
                QStringLiteral("var r = []; if (e.options) for (var i = 0; i < e.options.length; ++i)"
                               " r.push([e.options[i].text, e.options[i].value]); return r;"))
            .toList();
    for (const QVariant &o : r) {
        const QVariantList par = o.toList();
        if (par.size() == 2)
            lista.append({par.at(0).toString(), par.at(1).toString()});
    }
    return lista;
}

bool NavegadorOcultoWeb::escolhe(int frame, const QString &nome, const QString &texto)
{
    return noCampo(frame, nome,
                   QStringLiteral("if (!e.options) return false; var achou = false;"
                                  " for (var i = 0; i < e.options.length; ++i) e.options[i].selected = false;"
                                  " for (var i = 0; i < e.options.length && !achou; ++i)"
                                  " if (e.options[i].text === %1) { e.options[i].selected = true; achou = true; }"
                                  " return achou;")
                       .arg(literal(texto)))
        .toBool();
}

NavegadorOculto::Documento NavegadorOcultoWeb::documento()
{
    Documento d;
    // A text beyond TamanhoMaximo stays in the page: only its length comes out (-1 for the text).
    const QVariantList r = js(QStringLiteral("(function() { var d = document; var t = d.body ? d.body.innerText : '';"
                                             " return [d.contentType || '', !!d.body, t.length > %1 ? -1 : t]; })()")
                                  .arg(TamanhoMaximo))
                               .toList();
    if (r.size() != 3)
        return d;
    d.tipo = r.at(0).toString();
    d.temCorpo = r.at(1).toBool();
    // The script's -1 (a number) for a text too long; nothing (a wait given up) is no text.
    const auto longo = [](const QVariant &v) { return v.isValid() && v.typeId() != QMetaType::QString; };
    d.grandeDemais = longo(r.at(2));
    d.textoCorpo = d.grandeDemais ? QString() : r.at(2).toString();
    if (!d.grandeDemais && d.tipo.contains(QStringLiteral("xml"), Qt::CaseInsensitive)) {
        // The document as the server sent it: read again through the page's own session, each byte
        // kept as one character.
        const QVariant bruto =
            js(QStringLiteral("(function() { var x = new XMLHttpRequest(); x.open('GET', document.URL, false);"
                              " x.overrideMimeType('text/plain; charset=x-user-defined'); x.send();"
                              " if (x.status !== 200) return ''; var t = x.responseText;"
                              " return t.length > %1 ? -1 : t; })()")
                   .arg(TamanhoMaximo));
        d.grandeDemais = longo(bruto);
        const QString texto = d.grandeDemais ? QString() : bruto.toString();
        d.bytes.reserve(texto.size());
        for (const QChar c : texto)
            d.bytes.append(char(c.unicode() & 0xFF));
    }
    return d;
}
