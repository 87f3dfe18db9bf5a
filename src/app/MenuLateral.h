#pragma once

#include "access/Permissoes.h"

#include <QString>
#include <QStringList>
#include <vector>

// The side bar of the main window as data: its headers and buttons in the order shown after
// creation, their captions, when each is visible, and the checks each command makes before it
// acts. The window builds its widgets from this table and dispatches clicks through
// `MenuLateral::verificaGuardas`; the permission table reads the designed header numbers.
namespace MenuLateral {

// When a header or button is visible.
enum class Visibilidade {
    Sempre,             // always
    Oculto,             // never (kept for the permission table)
    SoEstabelecimento,  // pharmacies and drugstores only
    SoDistribuidor,     // distributors only
    SoSuporte,          // support mode only (the SQL console)
    SoCnpjConfigurado,  // the JSON movement import: establishments whose CNPJ has the configured root
    AposConexao,        // shown after the first connection or the transmission-status timer
    NaoOperador         // hidden while an operator is logged in (the permission window)
};

// A check made before a command acts, in the order listed for the command.
enum class Guarda {
    ResponsavelTecnico,   // "Acesso Restrito a Responsável Técnico!"
    AtivarJanela,         // an open window of the command is brought to the front and the command ends
    Inventario,           // "Inventário ainda não confirmado!"
    InventarioAberto,     // imports of the initial inventory: "Inventário já confirmado. ..."
    InventarioOuDistribuidor, // "Para realizar este cadastro, é necessário que o inventário ..."
    Online,               // "Sem conexão com internet."
    OnlineFaleConosco,    // "Sem Conexão Internet!!"
    Confirmacoes          // the command's questions (`Comando::confirmacoes`), all answered Sim
};

struct Comando
{
    QString nome;                 // component name (objectName)
    QString rotulo;               // caption as shown
    Visibilidade visibilidade = Visibilidade::Sempre;
    bool habilitado = true;       // designed enabled ("Enviar E-mail" is not)
    bool semAcao = false;         // the command does nothing by design
    bool permissao = true;        // takes part in the permission table
    QString janela;               // component name of its window for open-or-focus; empty: none
    std::vector<Guarda> guardas;
    QStringList confirmacoes;     // questions asked by Guarda::Confirmacoes, in order
};

struct Grupo
{
    QString nome;                 // component name of the header
    QString rotulo;               // caption as shown (a single "&")
    int ordemProjeto = 0;         // designed position (permission order numbers)
    Visibilidade visibilidade = Visibilidade::Sempre;
    bool ehComando = false;       // the header itself is a command (Manual, Fale Conosco, Sair)
    bool permissao = true;        // takes part in the permission table ("Sair" does not)
    Comando comandoGrupo;         // the command of a header that is one (nome = the header's)
    std::vector<Comando> botoes;
};

// Every header in display order, each with its buttons in display order.
const std::vector<Grupo> &grupos();

// The header or button named `nome` (component name, case-blind); nullptr when unknown.
const Comando *comando(const QString &nome);
const Grupo *grupo(const QString &nome);
// The header that holds the button `nome`; nullptr for a header or an unknown name.
const Grupo *grupoDoBotao(const QString &nome);

// The side bar in its designed order, as the permission table is built from it.
QVector<GrupoMenuLateral> paraPermissoes();

// The state that decides visibility.
struct Modo
{
    bool distribuidor = false;
    bool suporte = false;
    bool cnpjImportacao = false;  // the establishment's CNPJ has the configured root
    bool aposConexao = false;     // "Verificar Status Transmissão" was made visible
    bool operador = false;        // an operator is logged in
};
bool visivel(Visibilidade visibilidade, const Modo &modo);

// The CNPJ root (eight digits) of the firm for which the JSON movement import is offered.
QString raizCnpjImportacao();
bool cnpjTemRaizImportacao(const QString &cnpj);

// What the guards need to know and do; the main window implements it.
class Contexto
{
public:
    virtual ~Contexto() = default;
    virtual bool responsavelTecnico() = 0;            // the user is a technical responsible
    virtual bool ativarJanela(const QString &nome) = 0; // brings an open child window to the front
    virtual bool inventarioConfirmado() = 0;          // VerificaInventarioInicial
    virtual bool dataInventarioDefinida() = 0;        // Estabelecimento.DatInventario set
    virtual bool distribuidor() = 0;
    virtual bool online() = 0;
    virtual void informa(const QString &texto) = 0;   // information box "Informação"
    virtual bool confirma(const QString &texto) = 0;  // Sim/Não question, default Não
};

// Texts the guards show.
inline const QString MsgAcessoRestrito = QStringLiteral("Acesso Restrito a Responsável Técnico!");
inline const QString MsgInventarioNaoConfirmado = QStringLiteral("Inventário ainda não confirmado!");
inline const QString MsgInventarioJaConfirmado =
    QStringLiteral("Inventário já confirmado. Para fazer a importação, reabra o inventário!");
inline const QString MsgInventarioNecessario =
    QStringLiteral("Para realizar este cadastro, é necessário que o inventário esteja confirmado!");
inline const QString MsgSemConexao = QStringLiteral("Sem conexão com internet.");
inline const QString MsgSemConexaoFaleConosco = QStringLiteral("Sem Conexão Internet!!");

// Runs the command's guards in order; true when the command may act. An open window brought to
// the front by AtivarJanela ends the command too (false).
bool verificaGuardas(const Comando &comando, Contexto &contexto);

} // namespace MenuLateral
