#include "app/windows/Comandos.h"

#include "app/Funcoes.h"
#include "app/Permissoes.h"
#include "app/global.h"
#include "app/uThreadPing.h"
#include "app/windows/uAlterar_Senha_Backup.h"
#include "app/windows/uCad_Estabelecimento.h"
#include "app/windows/uCad_Operador.h"
#include "app/windows/uCad_Permissao.h"
#include "app/windows/uCad_Responsavel_Tecnico.h"
#include "app/windows/uMenu.h"
#include "app/windows/uRecuperarBkp.h"
#include "registers/windows/uCad_Cliente.h"
#include "registers/windows/uCad_DCB.h"
#include "registers/windows/uCad_Lista_Substancia.h"
#include "registers/windows/uCad_Produto.h"
#include "registers/windows/uCad_Laboratorio.h"
#include "registers/windows/uCad_Medico.h"
#include "registers/windows/uCad_Pessoa_Juridica.h"
#include "registers/windows/uCad_Cliente.h"
#include "registers/windows/uCad_Laboratorio.h"
#include "registers/windows/uCad_Medico.h"
#include "registers/windows/uCad_Pessoa_Juridica.h"
#include "platform/Dialogs.h"
#include "sngpc/windows/uCad_Transmissao2.h"

namespace Comandos {

namespace {

// The addresses of ANVISA's pages the side bar opens.
const QString PortalAnvisa = QStringLiteral("https://www.gov.br/");
const QString SiteAnvisa = QStringLiteral("https://www.anvisa.gov.br/");
const QString SiteSngpc = QStringLiteral("https://sngpc.anvisa.gov.br/");
const QString SiteConsultasAnvisa = QStringLiteral("https://consultas.anvisa.gov.br/");

// A register opened from the side bar, as a child of the work area, through its own opener.
template <typename Janela>
std::function<void()> registro(TfMenu &menu)
{
    return [&menu] { Janela::Abre(&menu, false); };
}

// A page shown in the main window's web panel.
std::function<void()> pagina(TfMenu &menu, const QString &endereco, const QString &titulo)
{
    return [&menu, endereco, titulo] { menu.AbrirPaginaWeb(endereco, titulo); };
}

// A page opened by the desktop's browser.
std::function<void()> externo(const QString &endereco)
{
    return [endereco] { Dialogs::instance().openExternally(endereco); };
}

} // namespace

Acoes acoes(TfMenu &menu)
{
    TfMenu *m = &menu;
    return {
        // Registers.
        {QStringLiteral("btnCadEstabelecimento"), registro<TfCad_Estabelecimento>(menu)},
        {QStringLiteral("btnCadResponsavelTecnico"), registro<TfCad_Responsavel_Tecnico>(menu)},
        {QStringLiteral("btnCadOperador"), registro<TfCad_Operador>(menu)},
        {QStringLiteral("btnCadMedico"), registro<TfCad_Medico>(menu)},
        {QStringLiteral("btnCadCliente"), registro<TfCad_Cliente>(menu)},
        {QStringLiteral("btnCadFornecedor_Filial"), registro<TfCad_Pessoa_Juridica>(menu)},
        {QStringLiteral("btnCadLaboratorio"), registro<TfCad_Laboratorio>(menu)},
        {QStringLiteral("btnFCad_Produto"), registro<TfCad_Produto>(menu)},
        {QStringLiteral("btnCad_DCB"), registro<TfCad_DCB>(menu)},
        {QStringLiteral("btnCad_Lista_Substancia"), registro<TfCad_Lista_Substancia>(menu)},
        {QStringLiteral("btnEnviarFormatoSngpc2"), [m] { TfCad_Transmissao2::Abre(m); }},
        {BotaoPermissaoAcesso,
         [m] {
             if (AcessoResponsavelTecnico(true))
                 (new TfCad_Permissao(m))->exec();
         }},

        // Tools.
        {QStringLiteral("bntSair"), [m] { m->close(); }},
        {QStringLiteral("btnCriarAtalho"), [m] { m->criarAtalho(); }},
        {QStringLiteral("btnVerificarConexaoWeb"), [m] { m->conectividade()->verificarInternet(); }},
        {QStringLiteral("btnRecalcularEstoque"), [m] { m->recalcularEstoque(); }},
        {QStringLiteral("btnApagarInventario"), [m] { m->apagarInventario(); }},
        {QStringLiteral("btnCompactarBd"), [m] { m->ComandoRepararBancoDados(); }},

        // Backups.
        {QStringLiteral("btnFazerBkp"), [m] { m->FazerCopiaLocal(); }},
        {QStringLiteral("btnRecuperarBkp"), [m] { m->RecuperarCopiaLocal(); }},
        {QStringLiteral("btnFazerCopiaRemota"), [m] { m->FazerCopiaSeguranca(); }},
        {QStringLiteral("btnAlterarSenhaBackupRemoto"), [m] { TfAlterar_Senha_Backup::Executa(m); }},
        {QStringLiteral("btnRecuperarBkpWeb"),
         [m] {
             TfRecuperarBkp::Executa(
                 m, {[m](const QString &arquivo) {
                         if (!m->RestaurarCopiaSeguranca(arquivo, Sistema.ArquivoBanco))
                             return false;
                         CarregaDadosEstabelecimento();
                         return true;
                     },
                     [m](const QString &arquivo) {
                         m->MostrarPaginaArquivo(arquivo, QStringLiteral("QUIVAREL - Backup Remoto"));
                     },
                     [m](const QString &assunto, const QString &mensagem) {
                         m->faleConoscoAssunto = assunto;
                         m->faleConoscoMensagem = mensagem;
                         m->executaComando(QStringLiteral("gpFaleConosco"));
                     },
                     [m] { m->AtualizarStatusEstabelecimento(); }});
         }},
        {QStringLiteral("btnTestarVelocidadeConexao"),
         [] {
             Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                         QStringLiteral("Opção desativada devido alguns clientes estarem utilizando "
                                                        "Internet Explorer 8."));
         }},

        // Pages.
        {QStringLiteral("gpManualSistema"),
         [m] {
             m->AbrirPaginaWeb(Sistema.UrlSite + QStringLiteral("site/"), QStringLiteral("QUIVAREL - Manual On-Line"));
         }},
        {QStringLiteral("btnAnvisaNoticias"),
         pagina(menu, PortalAnvisa + QStringLiteral("anvisa/pt-br"), QStringLiteral("QUIVAREL - Notícias Anvisa"))},
        {QStringLiteral("btnAnvisaSngpc"), externo(SiteSngpc)},
        {QStringLiteral("btnAnvisaCheckList"),
         pagina(menu, SiteAnvisa + QStringLiteral("hotsite/sngpc/checklist.htm"),
                QStringLiteral("QUIVAREL - Pré-Requisitos Para Acesso ao SNGCP"))},
        {QStringLiteral("btnAnvisaConsultarMedicamento"),
         pagina(menu, SiteSngpc + QStringLiteral("consultaMedicamento/index.asp"),
                QStringLiteral("QUIVAREL - Consulta de Medicamentos Aceitos"))},
        {QStringLiteral("OutlookButton3"),
         pagina(menu, SiteConsultasAnvisa + QStringLiteral("consulta-produtos-registrados"),
                QStringLiteral("QUIVAREL - Consulta Geral de Medicamentos"))},
        {QStringLiteral("btnAnvisaInformeTecnico"),
         pagina(menu, PortalAnvisa + QStringLiteral("anvisa/pt-br/assuntos/fiscalizacao-e-monitoramento/sngpc"),
                QStringLiteral("QUIVAREL - Consulta Informes Técnicos"))},
        {QStringLiteral("btnAnvisaSiteUploadXml"),
         externo(SiteSngpc + QStringLiteral("webservice/sngpc_consulta/upload.aspx"))},
    };
}

} // namespace Comandos
