#pragma once

#include "sngpc/NavegadorOculto.h"

#include <QString>
#include <functional>

// The inventory ANVISA holds for the establishment, fetched from ANVISA's SNGPC site with the
// technical responsible's credentials: the credentials are checked with ANVISA's service, then a
// hidden page walks the site's login, establishment and user-type pages and opens the page that
// serves the inventory XML, which is saved as "xml_site.xml" in the program folder for the import
// from a saved file.
class ImportarInventarioSite
{
public:
    inline static const QString NomeArquivo = QStringLiteral("xml_site.xml");
    inline static const QString PaginaXml = QStringLiteral("sngpc_frmGerarXML.asp");

    inline static const QString MsgValidando = QStringLiteral("Validando E-mail e Senha...");
    inline static const QString MsgIniciando = QStringLiteral("Iniciando conexão com SNGPC na Anvisa");
    inline static const QString MsgSemAcesso = QStringLiteral("Não foi possível acessar o endereço ");
    inline static const QString MsgCampoEmail = QStringLiteral("Campo email não encontrado");
    inline static const QString MsgCampoSenha = QStringLiteral("Campo senha não encontrado");
    inline static const QString MsgBotaoEntrar = QStringLiteral("Botão Entrar não encontrado");
    inline static const QString MsgErro500 =
        QStringLiteral("ERRO[500]. Não foi possível acessar o site do sngpc na Anvisa. Tente mais tarde.");
    inline static const QString MsgSemEstabelecimento =
        QStringLiteral("Nenhum estabelecimento cadastrado para o responsável técnico selecionado.");
    inline static const QString MsgErro501 =
        QStringLiteral("ERRO[501]. Tempo de resposta da Anvisa excedido. Tente mais tarde.");
    inline static const QString MsgSelecionandoTipo = QStringLiteral("Selecionando tipo do usuário");
    inline static const QString MsgErro502 =
        QStringLiteral("ERRO[502]. Tempo de resposta da Anvisa excedido. Tente mais tarde.");
    inline static const QString MsgRtEncontrado = QStringLiteral("Responsável Técnico Encontrado");
    inline static const QString MsgErro503 =
        QStringLiteral("ERRO[503]. Tempo de resposta da Anvisa excedido. Tente mais tarde.");
    inline static const QString MsgErro504 =
        QStringLiteral("ERRO[504]. Tempo de resposta da Anvisa excedido. Tente mais tarde.");
    inline static const QString MsgAcessandoXml = QStringLiteral("Acessando XML do Inventário.");
    inline static const QString MsgSemBody = QStringLiteral("Tag <body> não foi encontrada.");
    inline static const QString MsgPaginaGrande =
        QStringLiteral("A página do inventário no site da Anvisa passa de %1 MB, o que nenhum inventário tem.\n\r\n\r"
                       "Nada foi importado.")
            .arg(NavegadorOculto::TamanhoMaximo >> 20);
    // The page's text shown in the window: its beginning, up to this many characters (the file
    // saved holds it whole).
    static constexpr qsizetype TextoMaximoMemo = 64 * 1024;
    inline static const QString MsgTextoCortado =
        QStringLiteral("[... mais %1 caracteres, que estão no arquivo salvo]");
    inline static const QString MsgLogout = QStringLiteral("Logout");
    inline static const QString MsgCancelada = QStringLiteral("Importação cancelada!");
    inline static const QString MsgFinalizada = QStringLiteral("Leitura do XML do site da Anvisa finalizada.");
    inline static const QString MsgSemArquivo = QStringLiteral("Não foi possível criar o arquivo temporário ");

    // "O cnpj <CNPJ formatted> não registrado na anvisa para o responsável técnico selecionado."
    static QString msgCnpjNaoRegistrado(const QString &cnpj);
    // The page's text holds a character its declared encoding cannot write (at `linha`).
    static QString msgCaractereSemLugar(const QString &caractere, int linha, const QString &codificacao);
    // "Email <e-mail> não cadastrado como Responsável Técnico na Anvisa"
    static QString msgNaoResponsavel(const QString &email);

    // The site's base addresses from the settings ([ANVISA] SITE_SNGPC and SITE_SNGPC_HOMOLOGACAO),
    // ending in "/". An http address is taken over https (the site receives the password), unless
    // it names this computer (127.0.0.1, ::1, localhost), where nothing crosses a network.
    static QString siteProducao();
    static QString siteHomologacao();
    // [ANVISA] ESPERA_SITE_MS: the longest wait for a page or a field of the site.
    static int tempoEspera();

    // How the walk talks to its window: a memo line, a tick (" >" after the last line), emptying it.
    struct Memo
    {
        std::function<void(const QString &)> linha;
        std::function<void()> tique;
        std::function<void()> limpa;
    };

    ImportarInventarioSite(NavegadorOculto &navegador, Memo memo);

    // Checks the credentials with ANVISA's service (in support mode, on the homologation service and
    // site when the user says so) and fixes the site of this run. True on ANVISA's "ok"; any other
    // answer, or the failure of the call, goes into the memo.
    bool validarUsuarioAnvisa(const QString &email, const QString &senha);

    // A memo line and the page loaded; raises Error "Não foi possível acessar o endereço <address>"
    // when it does not complete within the wait.
    void navegarPagina(const QString &endereco, const QString &mensagem);
    // Waits for the page to complete, then for the field in the first form of frame `frame`;
    // raises Error(`falha`) when either is not there.
    void localizarElemento(const QString &nome, const QString &falha, int frame);
    void preencherCampo(const QString &nome, const QString &valor, int frame, const QString &falha);

    // The walk through the site with the checked credentials, for the establishment `cnpj`, up to
    // the saved file; raises Error with the failing step's message. Returns the saved file's path.
    QString lerInventarioSite(const QString &email, const QString &senha, const QString &cnpj);
    // Saves the inventory page's body as "xml_site.xml" in the program folder (as served; an HTML
    // view of it is taken back from its text, in the encoding the text declares) and leaves the
    // site. The file's path, empty when it could not be written. Raises Error naming the character
    // when the view holds one that encoding cannot write (nothing is saved).
    QString extrairXmlSite();
    void sairSite();

    const QString &siteBase() const { return m_siteBase; }
    const QString &servico() const { return m_servico; }
    bool tempoEsgotado() const { return m_tempoEsgotado; }

private:
    void clica(const QString &nome, const QString &falha, int frame);

    NavegadorOculto &m_nav;
    Memo m_memo;
    QString m_siteBase;
    QString m_servico;
    bool m_tempoEsgotado = false;
};
