/*
 * Keeps, in a JSON file, the module table that says which side-bar commands an operator may use,
 * and checks commands against it. MontarTabelaPermissoes rebuilds the table from the side bar at
 * start and saves it. ResolvePermissoesPendentes settles, after a login, a table that had to be
 * started afresh. AplicarPermissoesUsuario turns the table into the session's denied set in
 * s_sessao, which ComandoPermitido and VerificaComandoPermitido consult. A missing or damaged file
 * leaves operators with nothing until a login settles it, and with nothing after that too if
 * operators already existed.
 */
#include "access/Permissoes.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {

// carrega refuses any file whose "formato" or "versao" differs from these, so such a file is
// treated as damaged.
const QString FormatoArquivo = QStringLiteral("quivarel-permissoes");
constexpr int VersaoArquivo = 1;

// The permissions of the session, applied at login for the user named here.
struct Sessao
{
    // cpf and categoria record whose permissions these are. ComandoPermitido refuses an operator
    // when Usuario no longer matches them.
    QString cpf;
    QString categoria;
    PermissoesNegadas negadas;
    bool redefinida = false;   // the table was lost and awaits the technical responsible
};
// Replaced as a whole by each AplicarPermissoesUsuario call, and empty until the first one.
Sessao s_sessao;

// Only tag 0 takes part, so TagSemPermissao or any other nonzero tag keeps a component out of the
// table. A header also needs a non-blank caption, and a button must be enabled.
bool participa(const GrupoMenuLateral &g) { return g.tag == 0 && !g.caption.trimmed().isEmpty(); }
bool participa(const BotaoMenuLateral &b) { return b.tag == 0 && b.habilitado; }

QString msgArquivoInvalido(const QString &arquivo)
{
    return QStringLiteral("O arquivo de permissões %1 está danificado.").arg(arquivo);
}

} // namespace

TModulo *TabelaModulos::localiza(const QString &nomBotao)
{
    // Linear search that returns the first row with that name. Rows hold lower-case names, so
    // callers pass the name lowered.
    for (TModulo &m : linhas)
        if (m.NomBotao == nomBotao)
            return &m;
    return nullptr;
}

const TModulo *TabelaModulos::localiza(const QString &nomBotao) const
{
    // Shares the non-const search; the cast only drops const, and nothing is modified.
    return const_cast<TabelaModulos *>(this)->localiza(nomBotao);
}

void TabelaModulos::ordena()
{
    // The sort is stable, so rows with the same NumOrdem keep the order they had.
    std::stable_sort(linhas.begin(), linhas.end(),
                     [](const TModulo &a, const TModulo &b) { return a.NumOrdem < b.NumOrdem; });
}

TabelaModulos TabelaModulos::carrega(const QString &arquivo)
{
    TabelaModulos tabela;
    QFile f(arquivo);
    // A missing file gives an empty table that is neither pending nor reset; each caller decides
    // what that means.
    if (!f.exists())
        return tabela;
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo de permissões %1.").arg(arquivo));
    QJsonParseError erro{};
    // doc.object() of a document that failed to parse is an empty object. The single test below
    // therefore catches parse errors, a wrong format or version and a missing module array alike.
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &erro);
    const QJsonObject raiz = doc.object();
    if (erro.error != QJsonParseError::NoError || raiz.value("formato").toString() != FormatoArquivo
        || raiz.value("versao").toInt() != VersaoArquivo || !raiz.value("modulos").isArray())
        throw Error(msgArquivoInvalido(arquivo));
    tabela.pendente = raiz.value("pendente").toBool();
    tabela.redefinida = raiz.value("redefinida").toBool();
    for (const QJsonValue &v : raiz.value("modulos").toArray()) {
        const QJsonObject o = v.toObject();
        // Every row needs a string NOM_BOTAO, its identity. An entry that is not an object also
        // fails here.
        if (!o.value("NOM_BOTAO").isString())
            throw Error(msgArquivoInvalido(arquivo));
        TModulo m;
        m.NomGrupo = o.value("NOM_GRUPO").toString();
        m.NomModulo = o.value("NOM_MODULO").toString();
        // Absent fields take defaults: allowed to operators and to responsibles, not excluded,
        // order 0.
        m.SitOperador = o.value("SIT_OPERADOR").toBool(true);
        m.SitResponsavelTecnico = o.value("SIT_RESPONSAVEL_TECNICO").toBool(true);
        m.NomBotao = o.value("NOM_BOTAO").toString();
        m.NumOrdem = o.value("NUM_ORDEM").toInt();
        m.SitExcluido = o.value("SIT_EXCLUIDO").toString(QStringLiteral("N"));
        tabela.linhas.append(m);
    }
    // Rows are sorted on read, so the order stored in the file does not matter.
    tabela.ordena();
    return tabela;
}

void TabelaModulos::grava(const QString &arquivo) const
{
    QJsonArray modulos;
    for (const TModulo &m : linhas)
        modulos.append(QJsonObject{{"NOM_GRUPO", m.NomGrupo},
                                   {"NOM_MODULO", m.NomModulo},
                                   {"SIT_OPERADOR", m.SitOperador},
                                   {"SIT_RESPONSAVEL_TECNICO", m.SitResponsavelTecnico},
                                   {"NOM_BOTAO", m.NomBotao},
                                   {"NUM_ORDEM", m.NumOrdem},
                                   {"SIT_EXCLUIDO", m.SitExcluido}});
    const QJsonObject raiz{{"formato", FormatoArquivo},
                           {"versao", VersaoArquivo},
                           {"pendente", pendente},
                           {"redefinida", redefinida},
                           {"modulos", modulos}};
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure
    // leaves the old file in place.
    QSaveFile f(arquivo);
    // The chain stops at the first step that fails, commit is then skipped, and errorString
    // describes that failure.
    const bool ok = f.open(QIODevice::WriteOnly)
                    && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && f.write(QJsonDocument(raiz).toJson()) >= 0 && f.commit();
    if (!ok)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo de permissões %1.\n\r%2")
                        .arg(arquivo, f.errorString()));
}

// Header g gets (g+1)*100 and its button b gets (g+1)*100+b+1. For example, the third header (g=2)
// is 300 and its buttons are 301, 302 and so on, so a header sorts just above its own buttons.
int NumOrdemCabecalho(int indiceCabecalho) { return indiceCabecalho * 100 + 100; }
int NumOrdemBotao(int indiceCabecalho, int indiceBotao) { return (indiceCabecalho + 1) * 100 + indiceBotao + 1; }

QString ArquivoPermissao()
{
    // Also sets Sistema.ArquivoPermissao, which AplicarPermissoesUsuario reads right after calling
    // this.
    Sistema.ArquivoPermissao = Paths::join(Sistema.PastaSistema, NomeArquivoPermissao);
    return Sistema.ArquivoPermissao;
}

TabelaModulos MontarTabelaPermissoes(const QVector<GrupoMenuLateral> &menu)
{
    const QString arquivo = ArquivoPermissao();
    TabelaModulos tabela;
    // Covers both a missing file and one carrega refused. Either way the rebuild starts from an
    // empty table marked pending.
    bool semArquivo = !QFile::exists(arquivo);
    if (!semArquivo) {
        try {
            tabela = TabelaModulos::carrega(arquivo);
        } catch (const Error &) {
            // An unreadable table is rebuilt like a missing one (and settled the same way).
            semArquivo = true;
        }
    }
    // A table that loaded with pendente still set keeps it.
    if (semArquivo)
        tabela.pendente = true;

    // Every loaded row is marked excluded first, and rows matched to a current component are
    // unmarked below. Whatever stays marked belongs to a component that is gone or no longer takes
    // part.
    for (TModulo &m : tabela.linhas)
        m.SitExcluido = QStringLiteral("S");

    for (int g = 0; g < menu.size(); ++g) {
        const GrupoMenuLateral &grupo = menu[g];
        // A matched header keeps its saved NomGrupo and SitOperador; only its order is refreshed.
        // A new header row has an empty NomModulo, which makes cabecalho() true for it.
        if (participa(grupo)) {
            const QString nome = grupo.nome.toLower();
            if (TModulo *m = tabela.localiza(nome)) {
                m->NumOrdem = NumOrdemCabecalho(g);
                m->SitExcluido = QStringLiteral("N");
            } else {
                TModulo novo;
                novo.NomGrupo = grupo.caption;
                novo.NomBotao = nome;
                novo.NumOrdem = NumOrdemCabecalho(g);
                tabela.linhas.append(novo);
            }
        }
        // Buttons are scanned even under a header that does not take part; each button is judged
        // by its own tag and state.
        for (int b = 0; b < grupo.botoes.size(); ++b) {
            const BotaoMenuLateral &botao = grupo.botoes[b];
            if (!participa(botao))
                continue;
            // Button names are trimmed and lowered, header names only lowered. localiza must
            // receive the same form the rows hold.
            const QString nome = botao.nome.trimmed().toLower();
            const QString nomGrupo = QStringLiteral("   ") + grupo.caption.trimmed();
            if (TModulo *m = tabela.localiza(nome)) {
                m->NomGrupo = nomGrupo;
                // The caption as the side bar writes it now (one mended since the file was written).
                m->NomModulo = botao.caption.trimmed();
                m->NumOrdem = NumOrdemBotao(g, b);
                m->SitExcluido = QStringLiteral("N");
            } else {
                // New rows take the TModulo defaults, so a newly added command starts allowed to
                // operators.
                TModulo novo;
                novo.NomGrupo = nomGrupo;
                novo.NomModulo = botao.caption.trimmed();
                novo.NomBotao = nome;
                novo.NumOrdem = NumOrdemBotao(g, b);
                tabela.linhas.append(novo);
            }
        }
    }

    // A matched header row loaded without NOM_GRUPO is dropped here too. It comes back as a new,
    // allowed row at the next rebuild.
    tabela.linhas.removeIf([](const TModulo &m) {
        return m.NomGrupo.isEmpty() || m.SitExcluido == QLatin1String("S");
    });
    tabela.ordena();
    // The table is saved at every start, changed or not. A failed save raises Error to the caller.
    tabela.grava(arquivo);
    return tabela;
}

void ResolvePermissoesPendentes(Database &db)
{
    const QString arquivo = ArquivoPermissao();
    TabelaModulos tabela;
    try {
        // On any read error the file is left as it is, and AplicarPermissoesUsuario then treats
        // the operator as having no table.
        tabela = TabelaModulos::carrega(arquivo);
    } catch (const Error &) {
        return;   // applied as "no rights" for operators at their login
    }
    // An empty table stays pending, so it is settled at a later login.
    if (!tabela.pendente || tabela.linhas.isEmpty())
        return;
    // If operators already exist, the missing file counts as lost: every row is denied to
    // operators and the table is marked reset for the technical responsible. If none exist, the
    // rows keep their defaults, so operators added later are allowed.
    const bool existemOperadores =
        db.scalar(QStringLiteral("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'OPE'")).toInt() > 0;
    if (existemOperadores) {
        for (TModulo &m : tabela.linhas)
            m.SitOperador = false;
        tabela.redefinida = true;
    }
    tabela.pendente = false;
    // Can raise Error; EfetuaLogin catches it, and the file then stays pending.
    tabela.grava(arquivo);
}

bool AvisaPermissoesRedefinidas()
{
    if (Usuario.CodCategoriaPessoa != QLatin1String("RET"))
        return false;
    try {
        // A table that cannot be read is not reported here.
        if (!TabelaModulos::carrega(ArquivoPermissao()).redefinida)
            return false;
    } catch (const Error &) {
        return false;
    }
    Informa(MsgPermissoesRedefinidas, QStringLiteral("Informação"));
    return true;
}

bool AcessoResponsavelTecnico(bool mostraMensagem)
{
    if (Usuario.CodCategoriaPessoa == QLatin1String("RET"))
        return true;
    if (mostraMensagem)
        Informa(MsgAcessoRestritoRT, QStringLiteral("Informação"));
    return false;
}

PermissoesNegadas AplicarPermissoesUsuario(const QVector<GrupoMenuLateral> &menu)
{
    // The session is replaced first, so it is tied to this user even if reading the table fails.
    // redefinida starts false.
    s_sessao = Sessao{Usuario.NumCpfCnpj, Usuario.CodCategoriaPessoa, {}};
    PermissoesNegadas &negadas = s_sessao.negadas;
    if (Usuario.CodCategoriaPessoa != QLatin1String("OPE"))
        return negadas;

    TabelaModulos tabela;
    // A missing, unreadable or still-pending table counts as no table, and the operator is then
    // denied every participating header and button below.
    bool semTabela = !QFile::exists(ArquivoPermissao());
    if (!semTabela) {
        try {
            tabela = TabelaModulos::carrega(Sistema.ArquivoPermissao);
            semTabela = tabela.pendente;
        } catch (const Error &) {
            semTabela = true;
        }
    }
    s_sessao.redefinida = semTabela || tabela.redefinida;
    // Rows read from the file are applied even when the table is pending; the menu loop only adds
    // to them.
    for (const TModulo &m : tabela.linhas)
        if (!m.SitOperador)
            (m.cabecalho() ? negadas.grupos : negadas.botoes).insert(m.NomBotao);

    for (const GrupoMenuLateral &grupo : menu) {
        const QString nomeGrupo = grupo.nome.toLower();
        if (semTabela && participa(grupo))
            negadas.grupos.insert(nomeGrupo);
        // Buttons under a denied header are denied whatever their own rows say, including buttons
        // that do not take part.
        const bool grupoNegado = negadas.grupos.contains(nomeGrupo);
        for (const BotaoMenuLateral &botao : grupo.botoes)
            if (grupoNegado || (semTabela && participa(botao)))
                negadas.botoes.insert(botao.nome.trimmed().toLower());
    }
    // The permission window's button is always denied to operators, whether or not it has a row.
    negadas.botoes.insert(BotaoPermissaoAcesso.toLower());
    return negadas;
}

bool ComandoPermitido(const QString &nomeComponente)
{
    const QString &categoria = Usuario.CodCategoriaPessoa;
    if (categoria == QLatin1String("RET"))
        return true;
    // Anyone but RET or OPE, including no login, is refused. So is an operator whose session was
    // applied for another CPF or category.
    if (categoria != QLatin1String("OPE") || s_sessao.categoria != categoria || s_sessao.cpf != Usuario.NumCpfCnpj)
        return false;
    return !s_sessao.negadas.nega(nomeComponente.trimmed());
}

bool VerificaComandoPermitido(const QString &nomeComponente)
{
    if (ComandoPermitido(nomeComponente))
        return true;
    // The reset message needs an operator session marked reset; every other refusal gets the plain
    // message.
    const bool redefinida = s_sessao.redefinida && s_sessao.categoria == Usuario.CodCategoriaPessoa
                            && Usuario.CodCategoriaPessoa == QLatin1String("OPE");
    Informa(redefinida ? MsgPermissoesRedefinidasOperador : MsgAcessoNegado, QStringLiteral("Informação"));
    return false;
}
