/*
 * Fetches the inventory ANVISA holds by driving a hidden browser (NavegadorOculto) through the
 * SNGPC site. validarUsuarioAnvisa must run first, because it fixes m_siteBase and the service
 * address. lerInventarioSite then walks the login, establishment and user-type pages through
 * navegarPagina, localizarElemento, preencherCampo and clica, each of which throws Error with its
 * step's message. extrairXmlSite saves the inventory page to a file and calls sairSite to log out.
 * m_tempoEsgotado records whether a page or a field timed out and is reset by navegarPagina.
 */
#include "sngpc/Importar_Inventario_Site.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/Importar_inventario_xml.h"
#include "sngpc/ws_anvisa.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

namespace {

QString comBarra(QString endereco)
{
    // The trailing slash lets PaginaXml be appended directly to the base address.
    if (!endereco.endsWith(u'/'))
        endereco += u'/';
    return endereco;
}

QString seguro(const QString &endereco)
{
    const QString host = QUrl(endereco).host().toLower();
    // Loopback addresses are returned unchanged, and every other host goes through
    // Configuracao::comHttps.
    if (host == u"127.0.0.1" || host == u"::1" || host == u"localhost")
        return endereco;
    return Configuracao::comHttps(endereco);
}

// The first character of `texto` that `codificacao` cannot write, with its line; empty when none.
struct Caractere
{
    QString texto;
    int linha = 0;
};
Caractere primeiroSemLugar(const QString &texto, const QByteArray &codificacao)
{
    int linha = 1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) == u'\n')
            ++linha;
        // A surrogate pair is encoded as one unit, so a character outside the BMP is tested and
        // reported whole.
        const qsizetype n = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        // A fresh encoder for each character keeps the error state of one character from carrying
        // over to the next.
        QStringEncoder codifica(codificacao.constData());
        (void)QByteArray(codifica.encode(QStringView(texto).mid(i, n)));
        if (codifica.hasError())
            return {texto.mid(i, n), linha};
        // Skips the low surrogate that was already encoded with its pair.
        i += n - 1;
    }
    return {};
}

} // namespace

QString ImportarInventarioSite::msgCnpjNaoRegistrado(const QString &cnpj)
{
    return QStringLiteral("O cnpj ") + FormataCPFCNPJ(cnpj)
           + QStringLiteral(" não registrado na anvisa para o responsável técnico selecionado.");
}

QString ImportarInventarioSite::msgCaractereSemLugar(const QString &caractere, int linha, const QString &codificacao)
{
    // The code point is printed in upper-case hex padded to four digits, so "é" gives U+00E9. Only
    // the first code point is used.
    return QStringLiteral("A página do inventário no site da Anvisa traz, na linha %1, o caractere \"%2\" (U+%3), que "
                          "a codificação %4 declarada pela página não comporta.\n\r\n\rNada foi importado.")
        .arg(linha)
        .arg(caractere)
        .arg(QString::number(caractere.toUcs4().value(0), 16).toUpper().rightJustified(4, u'0'))
        .arg(codificacao);
}

QString ImportarInventarioSite::msgNaoResponsavel(const QString &email)
{
    return QStringLiteral("E-mail ") + email + QStringLiteral(" não cadastrado como Responsável Técnico na Anvisa");
}

QString ImportarInventarioSite::siteProducao() { return comBarra(seguro(Configuracao::siteSngpc().trimmed())); }

QString ImportarInventarioSite::siteHomologacao()
{
    return comBarra(seguro(Configuracao::siteSngpcHomologacao().trimmed()));
}

int ImportarInventarioSite::tempoEspera()
{
    try {
        // A zero or negative setting, or a settings file that cannot be read, falls back to the
        // default wait.
        const int ms = Configuracao::abre().readInteger(Configuracao::SecAnvisa, Configuracao::KeyEsperaSite,
                                                        Configuracao::esperaSitePadrao());
        return ms > 0 ? ms : Configuracao::esperaSitePadrao();
    } catch (const SettingsError &) {
        return Configuracao::esperaSitePadrao();
    }
}

ImportarInventarioSite::ImportarInventarioSite(NavegadorOculto &navegador, Memo memo)
    : m_nav(navegador), m_memo(std::move(memo))
{
    // The wait and the tick go to the navigator once here, and they apply to every page and field
    // of the walk.
    m_nav.defineTempoEspera(tempoEspera());
    m_nav.defineTique(m_memo.tique);
}

bool ImportarInventarioSite::validarUsuarioAnvisa(const QString &email, const QString &senha)
{
    // Production is the default, and only a support-mode user who confirms the prompt switches
    // both the site and the service to homologation.
    m_siteBase.clear();
    m_servico = Anvisa::enderecoProducao();
    m_memo.linha(MsgValidando);
    QString site = siteProducao();
    if (Sistema.ModoAdministrador
        && Confirma(Usuario.NomPessoa + QStringLiteral("\n\r\n\r") + QStringLiteral("Validar Transmissão.")
                    + QStringLiteral("\n\r\n\r") + QStringLiteral("Testar em Homologação ?"))) {
        site = siteHomologacao();
        m_servico = Anvisa::enderecoHomologacao();
    }
    // The site is fixed before the call, so it is set even when the credentials are refused.
    m_siteBase = site;
    try {
        const QString resposta = GetsngpcSoap(false, m_servico)->ValidarUsuario(email, senha);
        if (EnvioAnvisa::respostaOk(resposta))
            return true;
        m_memo.linha(resposta);
    } catch (const Error &e) {
        // Not the user's fault: the service did not answer, and the memo says so.
        m_memo.linha(e.message());
    }
    return false;
}

void ImportarInventarioSite::navegarPagina(const QString &endereco, const QString &mensagem)
{
    // Each load starts with the flag cleared, and only a failed load sets it again.
    m_tempoEsgotado = false;
    m_memo.linha(mensagem);
    if (!m_nav.carrega(endereco)) {
        m_tempoEsgotado = true;
        throw Error(MsgSemAcesso + endereco);
    }
}

void ImportarInventarioSite::localizarElemento(const QString &nome, const QString &falha, int frame)
{
    // An incomplete page counts as a timeout, but a completed page without the field throws the
    // same message without setting the flag.
    if (!m_nav.aguardaCompleto()) {
        m_tempoEsgotado = true;
        throw Error(falha);
    }
    // A page that completed without the field will not grow it: no use waiting.
    if (!m_nav.temCampo(frame, nome))
        throw Error(falha);
}

void ImportarInventarioSite::preencherCampo(const QString &nome, const QString &valor, int frame, const QString &falha)
{
    localizarElemento(nome, falha, frame);
    if (!m_nav.preenche(frame, nome, valor))
        throw Error(falha);
}

void ImportarInventarioSite::clica(const QString &nome, const QString &falha, int frame)
{
    localizarElemento(nome, falha, frame);
    if (!m_nav.clica(frame, nome))
        throw Error(falha);
}

QString ImportarInventarioSite::lerInventarioSite(const QString &email, const QString &senha, const QString &cnpj)
{
    static const QString Estabelecimentos = QStringLiteral("IDPESSOAREPRESENTADA");
    static const QString Tipos = QStringLiteral("CBOTIPOS");
    static const QString Continuar = QStringLiteral("btnContinuar");
    m_tempoEsgotado = false;

    // Frame 1 holds the login form, and frame 2 holds the establishment and user-type selections.
    navegarPagina(m_siteBase, MsgIniciando);
    preencherCampo(QStringLiteral("email"), email, 1, MsgCampoEmail);
    preencherCampo(QStringLiteral("senha"), senha, 1, MsgCampoSenha);
    clica(QStringLiteral("Entrar"), MsgBotaoEntrar, 1);

    localizarElemento(Estabelecimentos, MsgErro500, 2);
    const QList<NavegadorOculto::Opcao> estabelecimentos = m_nav.opcoes(2, Estabelecimentos);
    if (estabelecimentos.isEmpty())
        throw Error(MsgSemEstabelecimento);
    // The option's text carries the CNPJ in whatever form the site writes it (with or without its
    // punctuation, numeric or alphanumeric).
    const QString procurado = normalizeCpfCnpj(cnpj);
    const auto estabelecimento =
        std::find_if(estabelecimentos.begin(), estabelecimentos.end(), [&](const NavegadorOculto::Opcao &o) {
            return !procurado.isEmpty() && normalizeCpfCnpj(o.texto).contains(procurado);
        });
    if (estabelecimento == estabelecimentos.end() || !m_nav.escolhe(2, Estabelecimentos, estabelecimento->texto))
        throw Error(msgCnpjNaoRegistrado(cnpj));
    clica(Continuar, MsgErro501, 2);

    m_memo.linha(MsgSelecionandoTipo);
    localizarElemento(Tipos, MsgErro502, 2);
    const QList<NavegadorOculto::Opcao> tipos = m_nav.opcoes(2, Tipos);
    // The user type whose option value is "1" is taken as the technical responsible, and the
    // option is chosen by its text.
    const auto responsavel = std::find_if(tipos.begin(), tipos.end(),
                                          [](const NavegadorOculto::Opcao &o) { return o.valor.trimmed() == u"1"; });
    if (responsavel == tipos.end() || !m_nav.escolhe(2, Tipos, responsavel->texto))
        throw Error(msgNaoResponsavel(email));
    m_memo.linha(MsgRtEncontrado);
    clica(Continuar, MsgErro503, 2);

    // The "tpAcao" field in frame 1 shows that the site reached its menu before the XML page is
    // requested directly.
    localizarElemento(QStringLiteral("tpAcao"), MsgErro504, 1);
    navegarPagina(m_siteBase + PaginaXml, MsgAcessandoXml);
    return extrairXmlSite();
}

QString ImportarInventarioSite::extrairXmlSite()
{
    const QString caminho = Paths::join(programFolder(), NomeArquivo);
    // A file of an earlier run must not be taken for this one's.
    QFile::remove(caminho);

    const NavegadorOculto::Documento documento = m_nav.documento();
    // The page is refused as too large whether the browser flagged it or either its bytes or its
    // text pass the limit.
    if (documento.grandeDemais || documento.bytes.size() > NavegadorOculto::TamanhoMaximo
        || documento.textoCorpo.size() > NavegadorOculto::TamanhoMaximo) {
        sairSite();
        throw Error(MsgPaginaGrande);
    }
    // A content type naming xml but not html is served XML. Anything else is treated as the
    // browser's HTML view.
    const bool xml = documento.tipo.contains(QStringLiteral("xml"), Qt::CaseInsensitive)
                     && !documento.tipo.contains(QStringLiteral("html"), Qt::CaseInsensitive);
    if (!xml && !documento.temCorpo)
        throw Error(MsgSemBody);

    QByteArray bytes;
    QString texto;
    if (xml) {
        // The page as ANVISA served it, byte for byte, read by the encoding it declares.
        bytes = documento.bytes;
        texto = Importar_inventario_xml::textoDeclarado(bytes);
    } else {
        // An HTML view of the XML: its text, with the "- " the view puts before every element that
        // can be folded taken away, written in the encoding the text declares. A character that
        // encoding cannot hold refuses the page: written as "?" it would be another batch or name.
        texto = documento.textoCorpo;
        texto.replace(QStringLiteral("- <"), QStringLiteral("<"));
        // The declared encoding is read from the text up to the end of its first "?>".
        QByteArray codificacao =
            Importar_inventario_xml::codificacaoDeclarada(texto.left(texto.indexOf(u"?>") + 2).toUtf8());
        QStringEncoder codifica(codificacao.constData());
        // An encoding name Qt does not know falls back to UTF-8, and that name is used in any
        // later message.
        if (!codifica.isValid()) {
            codificacao = "UTF-8";
            codifica = QStringEncoder(QStringConverter::Utf8);
        }
        bytes = codifica.encode(texto);
        // On an encoding error a second pass finds the offending character and its line, because
        // the bulk encoder does not tell where it failed.
        if (codifica.hasError()) {
            const Caractere c = primeiroSemLugar(texto, codificacao);
            sairSite();
            throw Error(msgCaractereSemLugar(c.texto, c.linha, QString::fromLatin1(codificacao)));
        }
    }
    m_memo.limpa();
    // For a 70,000-character page, the memo shows the first 65,536 characters and then "[... mais
    // 4.464 caracteres, ...]", with the count formatted in Brazilian Portuguese.
    if (texto.size() > TextoMaximoMemo)
        m_memo.linha(
            texto.left(TextoMaximoMemo) + u'\n'
            + MsgTextoCortado.arg(
                QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qlonglong(texto.size() - TextoMaximoMemo))));
    else
        m_memo.linha(texto);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial file.
    QSaveFile arquivo(caminho);
    if (arquivo.open(QIODevice::WriteOnly)) {
        arquivo.write(bytes);
        arquivo.commit(); // a failed write leaves no file, which the caller reports
    }
    sairSite();
    return caminho;
}

void ImportarInventarioSite::sairSite()
{
    // Logging out reloads the base address with the "Logout" memo line. A load that fails there
    // throws like any other page.
    navegarPagina(m_siteBase, MsgLogout);
    m_memo.linha(m_tempoEsgotado ? MsgCancelada : MsgFinalizada);
}
