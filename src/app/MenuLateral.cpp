/*
 * Builds the side bar's command table once and answers questions about it. The table is a list of
 * groups, each holding buttons, made by the small builders below. Lookups by group or button name
 * ignore case. The table can be flattened into the permission tree, sorted by each group's design
 * order. Visibility of a group or button is judged against a Modo. A command's guards run in order
 * against a Contexto, and any guard can stop the command before it acts.
 */
#include "app/MenuLateral.h"

#include <QtGlobal>
#include <algorithm>

namespace MenuLateral {

namespace {

using V = Visibilidade;
using G = Guarda;

// Prefix of the confirmation texts for the destructive tools (clearing the inventory, clearing the
// movements, the data repair), so each of them first asks for a backup.
const QString MsgAntesCopia = QStringLiteral(
    "Antes de realizar este procedimento, faça uma cópia de segurança. \n\r\n\r");

// An empty `janela` gives an empty QString, which the AtivarJanela guard treats as no window to
// bring forward. The guards are kept in the order given, because verificaGuardas runs them in that
// order.
Comando botao(const char *nome, const QString &rotulo, V visibilidade = V::Sempre,
              std::vector<Guarda> guardas = {}, const char *janela = "")
{
    Comando c;
    c.nome = QString::fromLatin1(nome);
    c.rotulo = rotulo;
    c.visibilidade = visibilidade;
    c.guardas = std::move(guardas);
    c.janela = QString::fromLatin1(janela);
    return c;
}

// A button that opens a window only once: the open one comes to the front.
Comando unico(const char *nome, const QString &rotulo, const char *janela, V visibilidade = V::Sempre,
              std::vector<Guarda> depois = {})
{
    // AtivarJanela goes first. A window already open is brought to the front and the command stops
    // before any later guard (such as the inventory check of "Consultar/Enviar XML") can show a
    // message.
    std::vector<Guarda> guardas{G::AtivarJanela};
    guardas.insert(guardas.end(), depois.begin(), depois.end());
    return botao(nome, rotulo, visibilidade, std::move(guardas), janela);
}

// Only sets the flag on the copy passed in; the table builders use it on buttons that have no
// handler of their own.
Comando semAcao(Comando c)
{
    c.semAcao = true;
    return c;
}

// Confirmations are appended after the existing guards, so the questions come only once the
// earlier checks pass. For "Apagar o Inventário" the technical-responsible check runs first, then
// two questions, and the first "no" stops it.
Comando pergunta(Comando c, QStringList perguntas)
{
    c.guardas.push_back(G::Confirmacoes);
    c.confirmacoes = std::move(perguntas);
    return c;
}

// `ordem` becomes ordemProjeto, the order paraPermissoes sorts by. It is independent of the order
// in which montaGrupos pushes the groups.
Grupo grupo(const char *nome, const QString &rotulo, int ordem, std::vector<Comando> botoes,
            V visibilidade = V::Sempre)
{
    Grupo g;
    g.nome = QString::fromLatin1(nome);
    g.rotulo = rotulo;
    g.ordemProjeto = ordem;
    g.visibilidade = visibilidade;
    g.botoes = std::move(botoes);
    return g;
}

// The group is itself a command: comandoGrupo carries the group's own name and guards, always
// visible and with no window. This is how comando() finds it through grupo().
Grupo grupoComando(const char *nome, const QString &rotulo, int ordem, std::vector<Guarda> guardas,
                   std::vector<Comando> botoes = {})
{
    Grupo g = grupo(nome, rotulo, ordem, std::move(botoes));
    g.ehComando = true;
    g.comandoGrupo = botao(nome, rotulo, V::Sempre, std::move(guardas));
    return g;
}

// Groups are pushed in side-bar order. Their design numbers run from 0 to 13, each used once, and
// differ from the push order (for example, the Anvisa sending group is fifth but has 9).
std::vector<Grupo> montaGrupos()
{
    // Shared guard lists. `inv` needs the inventory confirmed. `invAberto` allows the initial
    // inventory imports only while no inventory date is set.
    const std::vector<Guarda> inv{G::Inventario};
    const std::vector<Guarda> invAberto{G::InventarioAberto};
    std::vector<Grupo> g;

    {
        // Hidden from operators. With permissao false, the permission tree tags it
        // TagSemPermissao.
        Comando permissao = botao("btnCad_Permissao_Acesso", QStringLiteral("Permissão de Acesso"), V::NaoOperador);
        permissao.permissao = false;
        g.push_back(grupo("gpCadastroPessoa", QStringLiteral("Cadastro de Pessoas"), 0, {
            botao("btnCadResponsavelTecnico", QStringLiteral("Responsável Técnico"), V::Sempre,
                  {G::ResponsavelTecnico, G::AtivarJanela}, "fCad_Responsavel_Tecnico"),
            unico("btnCadCliente", QStringLiteral("Cliente"), "fCad_Cliente"),
            unico("btnCadMedico", QStringLiteral("Prescritor"), "fCad_Medico"),
            unico("btnCadOperador", QStringLiteral("Operador"), "fCad_Operador"),
            botao("btnCadEstabelecimento", QStringLiteral("Estabelecimento")),
            unico("btnCadFornecedor_Filial", QStringLiteral("Fornecedor/Filial"), "fCad_Pessoa_Juridica"),
            botao("btnCadLaboratorio", QStringLiteral("Laboratório")),
            permissao,
        }));
    }
    g.push_back(grupo("gpCadastroProduto", QStringLiteral("Cadastro de Medicamento"), 1, {
        unico("btnFCad_Produto", QStringLiteral("Medicamento"), "fCad_Produto"),
        unico("btnCad_DCB", QStringLiteral("DCB"), "fCad_DCB"),
        unico("btnCad_Lista_Substancia", QStringLiteral("Lista Substância"), "fCad_Lista_Substancia", V::Oculto),
    }));
    g.push_back(grupo("gpInventario", QStringLiteral("Inventário"), 2, {
        unico("btnCadInventario", QStringLiteral("Cadastrar / Enviar"), "fCad_Inventario"),
        botao("btn_importar_inventario_atual", QStringLiteral("Importar Inventário (Anvisa)")),
        botao("btnImportar_xml_site_anvisa", QStringLiteral("Importar Inventário Inicial"), V::Oculto, invAberto),
        botao("btn_importar_inventario_xml", QStringLiteral("Importar do Arquivo XML"), V::Oculto, invAberto),
        botao("OutlookButton2", QStringLiteral("Importar do Site Anvisa"), V::Oculto, invAberto),
    }));
    g.push_back(grupo("gpMovimentacao", QStringLiteral("Entradas & Saídas"), 3, {
        botao("btnCadSaidaVenda", QStringLiteral("Saída por Venda")),
        unico("btnImportar_Nfe", QStringLiteral("Importar Nota Fiscal"), "FImportar_nfe"),
        unico("bntCadEntradaCompra", QStringLiteral("Entrada por Compra"), "fCad_Entrada_Compra"),
        unico("btnCadEntradaTranferencia", QStringLiteral("Entrada por Transferência"),
              "fCad_Entrada_Transferencia"),
        unico("btnCadSaidaTransferencia", QStringLiteral("Saída por Transferência"), "fCad_Saida_Transferencia"),
        unico("btnCadDevolucao", QStringLiteral("Saída por Devolução"), "fCad_Saida_Devolucao", V::SoDistribuidor),
        unico("btnCadPerda", QStringLiteral("Saída por Perda"), "fCad_Perda"),
        botao("btnImportarMovimentacao", QStringLiteral("Importar Movimentação"), V::SoCnpjConfigurado,
              {G::InventarioOuDistribuidor}),
    }));
    // The group-level SoEstabelecimento hides the whole group in distributor mode, whatever each
    // button's own visibility says.
    g.push_back(grupo("btnEnviarDadosAvisa", QStringLiteral("Enviar Dados p/ Anvisa"), 9, {
        unico("btnEnviarFormatoSngpc2", QStringLiteral("Consultar/Enviar XML"), "fCad_Transmissao2", V::Sempre, inv),
        botao("btnVerificarStatusTransmissao", QStringLiteral("Verificar Status Transmissão"), V::AposConexao),
        semAcao(botao("btnEnviarFormatoSngpc1", QStringLiteral("Consultar/Enviar XML 1.0"), V::Oculto)),
        botao("btnTestarVelocidadeConexao", QStringLiteral("Teste sua Conexão"), V::Oculto),
    }, V::SoEstabelecimento));
    g.push_back(grupo("gpRelatoriosObrigatorios", QStringLiteral("Relatórios Obrigatórios"), 4, {
        botao("btnRelRMNRA", QStringLiteral("RMNRA"), V::SoEstabelecimento, inv),
        botao("btnRelRMNRB", QStringLiteral("RMNRB2"), V::SoEstabelecimento, inv),
        botao("btnRelBMPO", QStringLiteral("BMPO"), V::SoEstabelecimento, inv),
        botao("btnRelFolhaRegistro", QStringLiteral("Livro de Registro Esp."), V::SoDistribuidor, inv),
        botao("btnRelRMV", QStringLiteral("RMV"), V::SoDistribuidor, inv),
    }));
    {
        // Shown only in support mode and tagged TagSemPermissao in the permission tree.
        Comando console = botao("btnQryAnalyzer", QStringLiteral("QryAnalyzer"), V::SoSuporte);
        console.permissao = false;
        g.push_back(grupo("gpOutrosRelatorios", QStringLiteral("Outros Relatórios"), 5, {
            botao("btnRelExtratoProdutoLote", QStringLiteral("Extrato Medicamento (Lote)"), V::Oculto, inv),
            botao("btnRelExtratoProdutoData", QStringLiteral("Extrato Medicamento"), V::Sempre, inv),
            botao("btnRelPerda", QStringLiteral("Saídas Perdas"), V::Sempre, inv),
            botao("btnRelSaidaVenda", QStringLiteral("Saídas Vendas")),
            console,
            botao("btnRelBalancete", QStringLiteral("Balancete"), V::Sempre, inv),
            botao("OutlookButton1", QStringLiteral("Balancete por Lote"), V::Sempre, inv),
            botao("btnRelnventario", QStringLiteral("Inventário")),
            botao("btnRelCompras", QStringLiteral("Compras"), V::Sempre, inv),
            botao("btnRelTransferencias", QStringLiteral("Transferências"), V::Sempre, inv),
            botao("btnRelDatValidade", QStringLiteral("Data Validade")),
            botao("btnRelDevolucao", QStringLiteral("Devolução"), V::SoDistribuidor, inv),
            botao("btnRelEstoqueAtual", QStringLiteral("Estoque Atual"), V::Sempre, inv),
        }));
    }
    // A group that is a command with no guards and no buttons.
    g.push_back(grupoComando("gpManualSistema", QStringLiteral("Manual do Sistema"), 6, {}));
    g.push_back(grupo("gpCopiaSeguranca", QStringLiteral("Cópia de Segurança"), 7, {
        botao("btnRecuperarBkpWeb", QStringLiteral("Recuperar do Servidor")),
        botao("btnFazerCopiaRemota", QStringLiteral("Fazer Cópia Remota"), V::Sempre, {G::Online}),
        botao("btnRecuperarBkp", QStringLiteral("Recuperar Cópia Local")),
        botao("btnFazerBkp", QStringLiteral("Fazer Cópia Local")),
        botao("btnAlterarSenhaBackupRemoto", QStringLiteral("Alterar Senha Bkp Remoto"), V::Sempre, {G::Online}),
    }));
    {
        // Both without an action and disabled. `habilitado` is what paraPermissoes carries into
        // the tree for this button.
        Comando email = semAcao(botao("btnFaleConosco", QStringLiteral("Enviar E-mail")));
        email.habilitado = false;
        g.push_back(grupoComando("gpFaleConosco", QStringLiteral("Fale Conosco"), 8, {G::OnlineFaleConosco},
                                 {email}));
    }
    g.push_back(grupo("gpQuivarel", QStringLiteral("Quivarel"), 10, {
        botao("btnInformativos", QStringLiteral("Informativos")),
        botao("btnCriarAtalho", QStringLiteral("Criar Atalho no Desktop")),
        botao("btnVerificarConexaoWeb", QStringLiteral("Verificar Internet")),
    }));
    g.push_back(grupo("gpFerramentas", QStringLiteral("Ferramentas"), 12, {
        pergunta(botao("btnRecalcularEstoque", QStringLiteral("Recalcular Estoque"), V::Sempre, inv),
                 {QStringLiteral("Confirma o recálculo do estoque?")}),
        pergunta(botao("btnApagarInventario", QStringLiteral("Apagar o Inventário"), V::Sempre,
                       {G::ResponsavelTecnico}),
                 {MsgAntesCopia + QStringLiteral("Deseja prosseguir com a LIMPEZA do INVENTÁRIO ?"),
                  QStringLiteral("Tem certeza ?")}),
        semAcao(botao("bntAdicionarPortaFirewall", QStringLiteral("Verificar Porta 21"), V::Oculto)),
        pergunta(botao("btnApagarMovimentacoes", QStringLiteral("Apagar (Entrada/Saídas)")),
                 {MsgAntesCopia + QStringLiteral("Deseja prosseguir com a LIMPEZA das MOVIMENTAÇÕES ?")}),
        pergunta(botao("btnCompactarBd", QStringLiteral("Reparação de Dados")),
                 {MsgAntesCopia + QStringLiteral("Deseja prosseguir com o reparo do banco de dados ?"),
                  QStringLiteral("Tem certeza ?")}),
        semAcao(botao("OutlookButton4", QStringLiteral("Adicionar Exceção Firewall"), V::Oculto)),
    }));
    g.push_back(grupo("gpNoticias", QStringLiteral("Anvisa"), 11, {
        botao("btnAnvisaNoticias", QStringLiteral("Notícias")),
        botao("btnAnvisaSngpc", QStringLiteral("S.N.G.P.C"), V::SoEstabelecimento),
        botao("btnAnvisaCheckList", QStringLiteral("Pré-Requisitos"), V::Oculto),
        botao("btnAnvisaConsultarMedicamento", QStringLiteral("Consultar Medicamento")),
        botao("OutlookButton3", QStringLiteral("Consulta Medicamento Geral"), V::Oculto),
        botao("btnAnvisaInformeTecnico", QStringLiteral("Informes Técnicos")),
        botao("btnAnvisaSiteUploadXml", QStringLiteral("Site para Enviar o XML")),
    }));
    {
        // The exit is a command group with no guards, tagged TagSemPermissao in the permission
        // tree.
        Grupo sair = grupoComando("bntSair", QStringLiteral("Sair"), 13, {});
        sair.permissao = false;
        g.push_back(sair);
    }
    return g;
}

} // namespace

// The function-local static is built on the first call only, and its initialization is thread-safe
// under C++11. The vector is never changed afterwards, so the pointers returned by the lookups
// below stay valid for the rest of the run.
const std::vector<Grupo> &grupos()
{
    static const std::vector<Grupo> tabela = montaGrupos();
    return tabela;
}

// Linear search with a case-insensitive comparison; the first group whose name matches wins, and
// nullptr comes back when none does.
const Grupo *grupo(const QString &nome)
{
    for (const Grupo &g : grupos())
        if (g.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

// Returns the group holding the first button with that name (case-insensitive), or nullptr.
const Grupo *grupoDoBotao(const QString &nome)
{
    for (const Grupo &g : grupos())
        for (const Comando &c : g.botoes)
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                return &g;
    return nullptr;
}

// Group names are tried first. A group that is not a command gives nullptr even if some button had
// the same name. Otherwise the button is searched again inside the group grupoDoBotao found.
const Comando *comando(const QString &nome)
{
    if (const Grupo *g = grupo(nome))
        return g->ehComando ? &g->comandoGrupo : nullptr;
    if (const Grupo *g = grupoDoBotao(nome))
        for (const Comando &c : g->botoes)
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

// stable_sort keeps the push order among equal design numbers. With the numbers used here, the
// Anvisa sending group (9) lands between Fale Conosco (8) and Quivarel (10), and Ferramentas (12)
// after Anvisa (11). Buttons keep their table order.
QVector<GrupoMenuLateral> paraPermissoes()
{
    std::vector<const Grupo *> projeto;
    for (const Grupo &g : grupos())
        projeto.push_back(&g);
    std::stable_sort(projeto.begin(), projeto.end(),
                     [](const Grupo *a, const Grupo *b) { return a->ordemProjeto < b->ordemProjeto; });
    QVector<GrupoMenuLateral> menu;
    for (const Grupo *g : projeto) {
        // Tag 0 marks an entry under permission control; TagSemPermissao marks one outside it.
        GrupoMenuLateral grupo{g->nome, g->rotulo, g->permissao ? 0 : TagSemPermissao, {}};
        for (const Comando &c : g->botoes)
            grupo.botoes.push_back({c.nome, c.rotulo, c.permissao ? 0 : TagSemPermissao, c.habilitado});
        menu.push_back(grupo);
    }
    return menu;
}

// Each mode flag decides one kind of visibility. SoEstabelecimento and SoDistribuidor are exact
// opposites on `modo.distribuidor`.
bool visivel(Visibilidade visibilidade, const Modo &modo)
{
    switch (visibilidade) {
    case V::Sempre: return true;
    case V::Oculto: return false;
    case V::SoEstabelecimento: return !modo.distribuidor;
    case V::SoDistribuidor: return modo.distribuidor;
    case V::SoSuporte: return modo.suporte;
    case V::SoCnpjConfigurado: return modo.cnpjImportacao;
    case V::AposConexao: return modo.aposConexao;
    case V::NaoOperador: return !modo.operador;
    }
    // Reached only for a value outside the enumerators; such an entry is hidden.
    return false;
}

// A build-time macro replaces the built-in root. It must expand to a string literal, because
// QStringLiteral needs one.
QString raizCnpjImportacao()
{
#ifdef QUIVAREL_RAIZ_CNPJ_IMPORTACAO
    return QStringLiteral(QUIVAREL_RAIZ_CNPJ_IMPORTACAO);
#else
    return QStringLiteral("07846350");
#endif
}

// The root must be exactly 8 characters, otherwise no CNPJ matches. The comparison is on the raw
// text, so a CNPJ given with dots or a slash does not match a digits-only root.
bool cnpjTemRaizImportacao(const QString &cnpj)
{
    const QString raiz = raizCnpjImportacao();
    return raiz.size() == 8 && cnpj.startsWith(raiz);
}

// Guards run in the command's order and the first that fails returns false. Most failures tell the
// user why through contexto.informa. Two stop silently: the window brought forward and a refused
// confirmation.
bool verificaGuardas(const Comando &comando, Contexto &contexto)
{
    for (Guarda guarda : comando.guardas) {
        switch (guarda) {
        case G::ResponsavelTecnico:
            if (!contexto.responsavelTecnico()) {
                contexto.informa(MsgAcessoRestrito);
                return false;
            }
            break;
        case G::AtivarJanela:
            // A command without a window passes this guard. When ativarJanela reports it brought
            // an open window forward, the command does not run again.
            if (!comando.janela.isEmpty() && contexto.ativarJanela(comando.janela))
                return false;
            break;
        case G::Inventario:
            if (!contexto.inventarioConfirmado()) {
                contexto.informa(MsgInventarioNaoConfirmado);
                return false;
            }
            break;
        case G::InventarioAberto:
            // The opposite of Inventario: the initial inventory imports are refused once an
            // inventory date exists.
            if (contexto.dataInventarioDefinida()) {
                contexto.informa(MsgInventarioJaConfirmado);
                return false;
            }
            break;
        case G::InventarioOuDistribuidor:
            // A distributor passes even without an inventory date; anyone else needs the date set.
            if (!contexto.dataInventarioDefinida() && !contexto.distribuidor()) {
                contexto.informa(MsgInventarioNecessario);
                return false;
            }
            break;
        case G::Online:
            if (!contexto.online()) {
                contexto.informa(MsgSemConexao);
                return false;
            }
            break;
        case G::OnlineFaleConosco:
            if (!contexto.online()) {
                contexto.informa(MsgSemConexaoFaleConosco);
                return false;
            }
            break;
        case G::Confirmacoes:
            // Each text is asked in turn, and the first one the user refuses stops the command.
            for (const QString &texto : comando.confirmacoes)
                if (!contexto.confirma(texto))
                    return false;
            break;
        }
    }
    return true;
}

} // namespace MenuLateral
