/*
 * Builds the side bar's table from command name to action for the main window. Each entry opens a
 * window through its own opener, shows a page in the window's web panel or the desktop browser, or
 * calls a main-window method; a few ask questions or check the connection first. Building the
 * table also installs the hooks through which the transmission windows call back into the main
 * window, so it runs with the window that will dispatch the commands. The closures hold that
 * window by address, so it must outlive the table.
 */
#include "app/windows/Comandos.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "access/Permissoes.h"
#include "frame/global.h"
#include "frame/uThreadPing.h"
#include "maintenance/windows/uAlterar_Senha_Backup.h"
#include "access/windows/uCad_Estabelecimento.h"
#include "access/windows/uCad_Operador.h"
#include "access/windows/uCad_Permissao.h"
#include "access/windows/uCad_Responsavel_Tecnico.h"
#include "support/Ferramentas.h"
#include "support/windows/uDica.h"
#include "support/windows/uEnviar_Banco_Dados.h"
#include "app/windows/uMenu.h"
#include "support/windows/uQryAnalyzer.h"
#include "maintenance/windows/uRecuperarBkp.h"
#include "platform/Dialogs.h"
#include "registers/windows/uCad_Cliente.h"
#include "registers/windows/uCad_DCB.h"
#include "registers/windows/uCad_Laboratorio.h"
#include "registers/windows/uCad_Lista_Substancia.h"
#include "registers/windows/uCad_Medico.h"
#include "registers/windows/uCad_Pessoa_Juridica.h"
#include "registers/windows/uCad_Produto.h"
#include "reports/windows/uRel_001.h"
#include "reports/windows/uRel_002.h"
#include "reports/windows/uRel_006.h"
#include "reports/windows/uRel_007.h"
#include "reports/windows/uRel_004.h"
#include "reports/windows/uRel_005.h"
#include "reports/windows/uRel_019.h"
#include "reports/windows/uRel_020.h"
#include "reports/windows/uRel_021.h"
#include "reports/windows/uRel_003.h"
#include "reports/windows/uRel_009.h"
#include "reports/windows/uRel_010.h"
#include "sngpc/windows/uCad_Inventario.h"
#include "sngpc/windows/uCad_Transmissao2.h"
#include "sngpc/windows/uEnviar_xml2.h"
#include "sngpc/windows/uImportar_Inventario_Site.h"
#include "sngpc/windows/uImportar_inventario_xml.h"
#include "sngpc/windows/uImportar_Inventario_atual.h"
#include "sngpc/windows/uValidar_Transmissao_ws.h"
#include "stock/windows/uCad_Entrada_Transferencia.h"
#include "stock/windows/uCad_Perda.h"
#include "stock/windows/uCad_Saida.h"
#include "stock/windows/uCad_Saida_Venda.h"
#include "stock/windows/uImportarJsonSaida.h"
#include "stock/windows/uImportar_nfe.h"

#include <QFrame>
#include <QTimer>

namespace Comandos {

namespace {

// The addresses of ANVISA's pages the side bar opens.
const QString PortalAnvisa = QStringLiteral("https://www.gov.br/");
const QString SiteAnvisa = QStringLiteral("https://www.anvisa.gov.br/");
const QString SiteConsultasAnvisa = QStringLiteral("https://consultas.anvisa.gov.br/");

// A register opened from the side bar, as a child of the work area, through its own opener.
template <typename Janela>
std::function<void()> registro(TfMenu &menu)
{
    // The type picks the window at compile time, so a new register needs only its header and one
    // table line; the closure holds the menu by reference.
    return [&menu] { Janela::Abre(&menu, false); };
}

// A page shown in the main window's web panel.
std::function<void()> pagina(TfMenu &menu, const QString &endereco, const QString &titulo)
{
    // The address and title are copied into the closure when the table is built, so an address
    // taken from settings is fixed at that moment.
    return [&menu, endereco, titulo] { menu.AbrirPaginaWeb(endereco, titulo); };
}

// A page opened by the desktop's browser; without one the user is given the address.
std::function<void()> externo(const QString &endereco)
{
    // The address is captured when the table is built, as in pagina; falling back to telling the
    // user the address is left to the dialog service.
    return [endereco] { Dialogs::instance().openExternallyOrTell(endereco); };
}

// The monthly relations of notifications: the warning first, then an establishment's relation.
void relacaoNotificacoes(TfMenu *m, int tipoRelacao)
{
    // Both kinds of establishment see a warning; only a non-distributor then gets the relation
    // window, with tipoRelacao passed through unchanged (1 or 2 from the table).
    Informa(Estabelecimento.SitDistribuidor ? AvisoRelatorioDistribuidor : AvisoRelatorioEstabelecimento);
    if (!Estabelecimento.SitDistribuidor)
        TfRel_006::Abre(m, tipoRelacao);
}

} // namespace

Acoes acoes(TfMenu &menu)
{
    // A pointer copy lets each closure capture by value, while registro and pagina keep the
    // reference itself; both rely on the menu outliving the table.
    TfMenu *m = &menu;
    // Sets the shared hook the transmission window uses to open the XML sending window; it is
    // global, so the last call of acoes decides it.
    TfCad_Transmissao2::envioXml() = &TfEnviar_xml2::Abre;
    // The automatic check builds a validation window with true as its second argument and calls
    // validarAutomatico on it directly.
    menu.verificarTransmissaoAutomatica = [m] { (new TfValidar_Transmissao_ws(m, true))->validarAutomatico(); };
    // Routes the validation window's alerts to the main window's popup. A positive fechaEmMs hides
    // the popup after that many milliseconds; zero or less leaves it shown. Passing popAlert as
    // the timer's context drops the hide if that widget is gone first.
    TfValidar_Transmissao_ws::alerta() = [m](const QString &titulo, const QString &mensagem, int fechaEmMs) {
        m->mostraAlerta(mensagem, titulo);
        if (fechaEmMs > 0)
            QTimer::singleShot(fechaEmMs, m->popAlert, [m] { m->popAlert->hide(); });
    };
    // Both side-bar buttons of the import from ANVISA's site open the same window.
    const auto importarSite = [m] {
        // The inventory register opens only when the import reports success, and it is opened by
        // its command name through the main window rather than by its opener.
        if (TfImportar_Inventario_Site::Mostrar(m))
            m->executaComando(QStringLiteral("btnCadInventario"));
    };
    // Each key is a component name from the side bar; btnImportar_xml_site_anvisa and
    // OutlookButton2 share one closure.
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
        {QStringLiteral("bntCadEntradaCompra"), registro<TfCad_Entrada_Compra>(menu)},
        {QStringLiteral("btnCadEntradaTranferencia"), registro<TfCad_Entrada_Transferencia>(menu)},
        {QStringLiteral("btnCadInventario"), registro<TfCad_Inventario>(menu)},
        {QStringLiteral("btn_importar_inventario_xml"),
         [m] {
             // As with the site import, a successful XML import is followed by opening the
             // inventory register by command name.
             if (TfImportar_inventario_xml::Mostrar(m))
                 m->executaComando(QStringLiteral("btnCadInventario"));
         }},
        {QStringLiteral("btnImportar_xml_site_anvisa"), importarSite},
        {QStringLiteral("OutlookButton2"), importarSite},
        {QStringLiteral("btn_importar_inventario_atual"),
         [m] {
             // Any open inventory window is closed and the web panel hidden before the questions
             // are asked. The answer then opens the import, shows the import manual in the web
             // panel, or does nothing.
             TfCad_Inventario::FechaAberto();
             m->OcultarPainelNavegador();
             switch (Ferramentas::PerguntasImportarInventario()) {
             case Ferramentas::DestinoImportacaoInventario::Importar:
                 TfImportar_Inventario_atual::Mostrar(m);
                 break;
             case Ferramentas::DestinoImportacaoInventario::Manual:
                 m->AbrirPaginaWeb(Ferramentas::enderecoManualImportacaoInventario(),
                                   Ferramentas::TituloManualImportacaoInventario);
                 break;
             case Ferramentas::DestinoImportacaoInventario::Nada:
                 break;
             }
         }},
        {QStringLiteral("btnCadPerda"), registro<TfCad_Perda>(menu)},
        {QStringLiteral("btnCadSaidaTransferencia"), registro<TfCad_Saida_Transferencia>(menu)},
        {QStringLiteral("btnCadDevolucao"), registro<TfCad_Saida_Devolucao>(menu)},
        {QStringLiteral("btnImportarMovimentacao"), [m] { TfImportarJsonSaida::Abre(m); }},
        {QStringLiteral("btnImportar_Nfe"), [m] { TfImportar_nfe::Abre(m); }},
        // A distributor's sale opens a new window at every click; a pharmacy's is the prescription sale.
        {QStringLiteral("btnCadSaidaVenda"),
         [m] {
             // The branch reads the global establishment record at each click, so a change of
             // establishment type takes effect without rebuilding the table.
             if (Estabelecimento.SitDistribuidor)
                 TfCad_Saida_Venda_Distribuidor::Abre(m);
             else
                 TfCad_Saida_Venda::Abre(m, false);
         }},
        {QStringLiteral("btnEnviarFormatoSngpc2"), [m] { TfCad_Transmissao2::Abre(m); }},
        {QStringLiteral("btnVerificarStatusTransmissao"),
         [m] {
             // This command checks the connection itself and returns before touching the timer
             // when offline; when online, the periodic status timer is stopped before the window
             // opens.
             if (!EstaOnline()) {
                 Informa(QStringLiteral("Sem conexão com internet."));
                 return;
             }
             m->timerStatusTransmissao->stop();
             TfValidar_Transmissao_ws::Abre(m);
         }},
        // Reports (the side bar checks the confirmed inventory first).
        {QStringLiteral("btnRelBalancete"), [m] { TfRel_001::Abre(m, false); }},
        {QStringLiteral("OutlookButton1"), [m] { TfRel_001::Abre(m, true); }},
        {QStringLiteral("btnRelExtratoProdutoLote"), [m] { TfRel_007::Abre(m, true); }},
        {QStringLiteral("btnRelExtratoProdutoData"), [m] { TfRel_007::Abre(m, false); }},
        {QStringLiteral("btnRelFolhaRegistro"), [m] { TfRel_019::Abre(m); }},
        {QStringLiteral("btnRelBMPO"),
         [m] {
             // Same pattern as relacaoNotificacoes: the warning is always shown, and the window
             // opens only for a non-distributor.
             Informa(Estabelecimento.SitDistribuidor ? AvisoRelatorioDistribuidor : AvisoRelatorioEstabelecimento);
             if (!Estabelecimento.SitDistribuidor)
                 TfRel_004::Abre(m);
         }},
        {QStringLiteral("btnRelCompras"), [m] { TfRel_005::Abre(m); }},
        {QStringLiteral("btnRelTransferencias"), [m] { TfRel_011::Abre(m); }},
        {QStringLiteral("btnRelDevolucao"), [m] { TfRel_012::Abre(m); }},
        {QStringLiteral("btnRelRMNRA"), [m] { relacaoNotificacoes(m, 1); }},
        {QStringLiteral("btnRelRMNRB"), [m] { relacaoNotificacoes(m, 2); }},
        {QStringLiteral("btnRelRMV"), [m] { TfRel_020::Abre(m); }},
        {QStringLiteral("btnRelEstoqueAtual"), [m] { TfRel_021::Abre(m); }},
        {QStringLiteral("btnRelnventario"), [m] { TfRel_003::Abre(m); }},
        {QStringLiteral("btnRelPerda"), [m] { TfRel_009::Abre(m); }},
        {QStringLiteral("btnRelDatValidade"), [m] { TfRel_010::Abre(m); }},
        {QStringLiteral("btnRelSaidaVenda"), [m] { TfRel_002::Abre(m); }},
        {BotaoPermissaoAcesso,
         [m] {
             // The permission window opens only after the technical-responsible check passes, and
             // exec shows it as a modal window.
             if (AcessoResponsavelTecnico(true))
                 (new TfCad_Permissao(m))->exec();
         }},

        // Tools.
        {QStringLiteral("bntSair"), [m] { m->close(); }},
        {QStringLiteral("btnCriarAtalho"), [m] { m->criarAtalho(); }},
        {QStringLiteral("gpFaleConosco"), [m] { TfEnviar_Banco_Dados::Abre(m); }},
        {QStringLiteral("btnInformativos"), [m] { TfDica::Mostrar(m); }},
        {QStringLiteral("btnQryAnalyzer"), [m] { TfQryAnalyzer::Abre(m); }},
        {QStringLiteral("btnVerificarConexaoWeb"), [m] { m->conectividade()->verificarInternet(); }},
        {QStringLiteral("btnRecalcularEstoque"), [m] { m->recalcularEstoque(); }},
        {QStringLiteral("btnApagarInventario"), [m] { m->apagarInventario(); }},
        {QStringLiteral("btnApagarMovimentacoes"), [m] { m->apagarMovimentacoes(); }},
        {QStringLiteral("btnCompactarBd"), [m] { m->ComandoRepararBancoDados(); }},

        // Backups.
        {QStringLiteral("btnFazerBkp"), [m] { m->FazerCopiaLocal(); }},
        {QStringLiteral("btnRecuperarBkp"), [m] { m->RecuperarCopiaLocal(); }},
        {QStringLiteral("btnFazerCopiaRemota"), [m] { m->FazerCopiaSeguranca(); }},
        {QStringLiteral("btnAlterarSenhaBackupRemoto"), [m] { TfAlterar_Senha_Backup::Executa(m); }},
        {QStringLiteral("btnRecuperarBkpWeb"),
         [m] {
             // The recovery window gets four callbacks: restore a file into the database, show a
             // file as a page, hand a problem to the contact form, and refresh the establishment's
             // status.
             TfRecuperarBkp::Executa(
                 m, {[m](const QString &arquivo) {
                         // The establishment data is reloaded only after a successful restore, so
                         // the globals follow the restored database; a failed restore returns
                         // false and leaves them unchanged.
                         if (!m->RestaurarCopiaSeguranca(arquivo, Sistema.ArquivoBanco))
                             return false;
                         CarregaDadosEstabelecimento();
                         return true;
                     },
                     [m](const QString &arquivo) {
                         m->MostrarPaginaArquivo(arquivo, QStringLiteral("QUIVAREL - Backup Remoto"));
                     },
                     [m](const QString &assunto, const QString &mensagem) {
                         // The subject and message are stored for the contact window before its
                         // command runs, so the window opens already filled in.
                         TfEnviar_Banco_Dados::preenchimento() = {assunto, mensagem};
                         m->executaComando(QStringLiteral("gpFaleConosco"));
                     },
                     [m] { m->AtualizarStatusEstabelecimento(); }});
         }},
        {QStringLiteral("btnTestarVelocidadeConexao"),
         [] {
             // The connection speed test only shows a notice that the option is disabled.
             Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                         QStringLiteral("Opção desativada devido alguns clientes estarem utilizando "
                                                        "Internet Explorer 8."));
         }},

        // Pages.
        {QStringLiteral("gpManualSistema"),
         [m] {
             // Unlike pagina, this reads the site address from Sistema at each click, so a later
             // change of it is seen.
             m->AbrirPaginaWeb(Sistema.UrlSite + QStringLiteral("site/"), QStringLiteral("QUIVAREL - Manual On-Line"));
         }},
        {QStringLiteral("btnAnvisaNoticias"),
         pagina(menu, PortalAnvisa + QStringLiteral("anvisa/pt-br"), QStringLiteral("QUIVAREL - Notícias Anvisa"))},
        {QStringLiteral("btnAnvisaSngpc"), externo(Configuracao::siteSngpc())},
        {QStringLiteral("btnAnvisaCheckList"),
         pagina(menu, SiteAnvisa + QStringLiteral("hotsite/sngpc/checklist.htm"),
                QStringLiteral("QUIVAREL - Pré-Requisitos Para Acesso ao SNGPC"))},
        {QStringLiteral("btnAnvisaConsultarMedicamento"),
         pagina(menu, Configuracao::siteSngpc() + QStringLiteral("consultaMedicamento/index.asp"),
                QStringLiteral("QUIVAREL - Consulta de Medicamentos Aceitos"))},
        {QStringLiteral("OutlookButton3"),
         pagina(menu, SiteConsultasAnvisa + QStringLiteral("consulta-produtos-registrados"),
                QStringLiteral("QUIVAREL - Consulta Geral de Medicamentos"))},
        {QStringLiteral("btnAnvisaInformeTecnico"),
         pagina(menu, PortalAnvisa + QStringLiteral("anvisa/pt-br/assuntos/fiscalizacao-e-monitoramento/sngpc"),
                QStringLiteral("QUIVAREL - Consulta Informes Técnicos"))},
        {QStringLiteral("btnAnvisaSiteUploadXml"),
         externo(Configuracao::siteSngpc() + QStringLiteral("webservice/sngpc_consulta/upload.aspx"))},
    };
}

} // namespace Comandos
