#pragma once

#include <QSet>
#include <QString>
#include <QVector>

class Database;

// Who may use which side-bar command. Technical responsibles (and the support user) may use
// everything; an operator only what the module table allows. The table lists every side-bar header
// and button that takes part, is rebuilt from the side bar at every start and is kept in
// quivarel.seg in PastaSistema.

// One row of the module table (the main window's memModulos).
struct TModulo
{
    QString NomGrupo;                 // header: its caption; button: three blanks + the header caption
    QString NomModulo;                // header: empty; button: its caption
    bool SitOperador = true;          // operators may use the command
    bool SitResponsavelTecnico = true;// kept, never applied
    QString NomBotao;                 // component name in lower case: the row's identity
    int NumOrdem = 0;
    QString SitExcluido = QStringLiteral("N");

    bool cabecalho() const { return NomModulo.isEmpty(); }
    bool operator==(const TModulo &) const = default;
};

// The side bar as the permission build sees it, headers and their buttons in the designed order.
// The side bar hands this list over; the build needs nothing else from it.
struct BotaoMenuLateral
{
    QString nome;                     // component name
    QString caption;
    int tag = 0;
    bool habilitado = true;
};

struct GrupoMenuLateral
{
    QString nome;
    QString caption;
    int tag = 0;
    QVector<BotaoMenuLateral> botoes;
};

// Components with this tag never take part (the "Sair" header, the SQL console and the permission
// window's own button).
inline constexpr int TagSemPermissao = 9;
inline const QString NomeArquivoPermissao = QStringLiteral("quivarel.seg");
// The button that opens the permission window: for technical responsibles only.
inline const QString BotaoPermissaoAcesso = QStringLiteral("btnCad_Permissao_Acesso");

inline const QString MsgAcessoRestritoRT = QStringLiteral("Acesso Restrito a Responsável Técnico!");
inline const QString MsgAcessoNegado = QStringLiteral("Acesso não permitido para este usuário!");
inline const QString MsgPermissoesRedefinidas = QStringLiteral(
    "O arquivo de permissões de acesso foi perdido ou danificado e as permissões foram redefinidas: "
    "os operadores estão sem acesso a nenhuma opção.\n\rRevise agora as permissões de cada opção.");
inline const QString MsgPermissoesRedefinidasOperador = QStringLiteral(
    "Acesso não permitido: as permissões de acesso foram redefinidas e aguardam a revisão do "
    "Responsável Técnico.");

// memModulos: rows kept sorted by NUM_ORDEM.
class TabelaModulos
{
public:
    QVector<TModulo> linhas;
    // Set when the table was created without a saved file: whether operators already existed then
    // is decided at the next login (see ResolvePermissoesPendentes).
    bool pendente = false;
    // Set when a lost table was settled by denying everything to the operators who existed: the
    // technical responsible is told at the next login, and the permission window clears it.
    bool redefinida = false;

    TModulo *localiza(const QString &nomBotao);
    const TModulo *localiza(const QString &nomBotao) const;
    void ordena();

    // Reads the permission file. A missing file gives an empty table; a file that cannot be read or
    // is not ours raises Error.
    static TabelaModulos carrega(const QString &arquivo);
    // Writes the whole table (atomically, readable by the user only). Raises Error on failure.
    void grava(const QString &arquivo) const;
};

// NUM_ORDEM of a header (its designed position from 0) and of a button within it.
int NumOrdemCabecalho(int indiceCabecalho);
int NumOrdemBotao(int indiceCabecalho, int indiceBotao);

// Full path of quivarel.seg in PastaSistema; also stored in Sistema.ArquivoPermissao.
QString ArquivoPermissao();

// Rebuilds the module table from the side bar and saves it: rows of components that are gone or
// disabled are dropped, new components are allowed. A missing or unreadable file starts a new
// table marked pending.
TabelaModulos MontarTabelaPermissoes(const QVector<GrupoMenuLateral> &menu);

// After a login, with the database open: a pending table (created when the file was missing) is
// settled. When operators already exist the table was lost rather than new, so operators get no
// rights until a technical responsible grants them in the permission window.
void ResolvePermissoesPendentes(Database &db);

// After a technical responsible's login: when the table was reset, tells so and returns true (the
// caller opens the permission window).
bool AvisaPermissoesRedefinidas();

// True for a technical responsible; otherwise, when asked, tells the user and returns false.
bool AcessoResponsavelTecnico(bool mostraMensagem);

// What an operator may not use, computed at login from the module table and the side bar.
struct PermissoesNegadas
{
    QSet<QString> grupos;             // header component names, lower case
    QSet<QString> botoes;             // button component names, lower case (also those under a denied header)
    bool nega(const QString &nome) const { return grupos.contains(nome.toLower()) || botoes.contains(nome.toLower()); }
};

// Applies the logged-in user's permissions for this session: nothing is denied to a technical
// responsible; for an operator the denied headers and buttons come from the permission file (every
// command when the file is missing or unreadable) plus the permission window's button. The result
// is what the side bar must disable; ComandoPermitido checks the same set when a command runs.
PermissoesNegadas AplicarPermissoesUsuario(const QVector<GrupoMenuLateral> &menu);

// Checked when a side-bar command runs (its button or header component name). Without a login
// nothing is allowed; an operator whose permissions were not applied in this session neither.
bool ComandoPermitido(const QString &nomeComponente);
// Same check; a refusal is told to the user.
bool VerificaComandoPermitido(const QString &nomeComponente);
