#include "app/Inicializacao.h"

#include "app/MenuLateral.h"
#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "frame/uDmQuivarel.h"
#include "maintenance/CopiaSeguranca.h"
#include "maintenance/EstadoBanco.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/FileErrors.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace Inicializacao {

namespace {

const QString NL = QStringLiteral("\n\r");

// Far longer than a write of another copy takes, short enough not to leave the start on a window
// that is not painted yet.
constexpr int EsperaTravaConfiguracaoMs = 2000;

void informa(const QString &texto) { Informa(texto, QStringLiteral("Informação")); }

QString arquivoNaPasta(const QString &nome) { return Paths::join(Sistema.PastaSistema, nome); }

// Creates `nome` under the program folder when missing; its path with a trailing "/", or empty
// (with a message) when it cannot be created. `criada` tells whether it was created now.
QString preparaPasta(const QString &nome, const QString &finalidade, bool *criada = nullptr)
{
    const QString pasta = arquivoNaPasta(nome) + u'/';
    if (criada)
        *criada = false;
    if (QFileInfo(pasta).isDir())
        return pasta;
    if (Paths::criaPastaPrivada(pasta)) {
        if (criada)
            *criada = true;
        return pasta;
    }
    informa(MsgNaoCriouPasta + pasta + NL + MsgContacteAdministrador + NL + finalidade);
    return {};
}

// The program folder and its files are the user's only (they hold personal data and the support
// password's hash); read-only files get their write permission back. Errors are ignored.
void liberaAtributos()
{
    QFile::setPermissions(Sistema.PastaSistema,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList nomes{Sistema.ArquivoBanco, Sistema.NomeExe + QStringLiteral(".ini"), ArquivoTermoUso,
                            Sistema.NomeExe + QStringLiteral(".seg")};
    for (const QString &nome : nomes) {
        QFile f(arquivoNaPasta(nome));
        if (f.exists())
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A name beside the database for a file set aside: "quivarel yyyy-MM-dd HHmmss.err" (a number is
// added when that name exists, so nothing is ever overwritten).
QString nomeAfastado()
{
    const QString base = arquivoNaPasta(QFileInfo(Sistema.ArquivoBanco).completeBaseName() + u' '
                                        + Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss")));
    QString nome = base + QStringLiteral(".err");
    for (int i = 2; QFile::exists(nome); ++i)
        nome = base + QStringLiteral(" (%1).err").arg(i);
    return nome;
}

// Renames a database file together with its journal files (a journal left beside another file
// would be replayed into it).
bool renomeiaBanco(const QString &de, const QString &para)
{
    if (!QFile::rename(de, para))
        return false;
    for (const QString &sufixo : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile::remove(para + sufixo);
        if (QFile::exists(de + sufixo))
            QFile::rename(de + sufixo, para + sufixo);
    }
    return true;
}

// Notes written twice for one NF-e key before the database refused it: each counts its items in
// the ledger. Named, so that the user deletes the repeated one.
void avisaChavesNfeRepetidas(Database &db)
{
    QStringList linhas;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT ID_NFE, NUM_NF, COD_TIPO_OPERACAO_NF, DAT_OPERACAO, SEQ_NOTA_FISCAL FROM NOTA_FISCAL "
                       "WHERE ID_NFE IN (SELECT ID_NFE FROM NOTA_FISCAL WHERE ifnull(ID_NFE, '') <> '' GROUP BY ID_NFE "
                       "HAVING count(*) > 1) ORDER BY ID_NFE, SEQ_NOTA_FISCAL"));
    while (q.next())
        linhas << QStringLiteral("Chave %1: nota nº %2 (%3) de %4, código interno %5")
                      .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           QDate::fromString(q.value(3).toString().left(10), Qt::ISODate)
                               .toString(QStringLiteral("dd/MM/yyyy")),
                           q.value(4).toString());
    if (!linhas.isEmpty())
        informa(MsgChavesNfeRepetidas + NL + NL + linhas.join(NL));
}

// Notes with items that the ledger cannot date (without any date): they count in no month, book,
// report or file. Named, so that the user gives each its date.
void avisaNotasSemData(Database &db)
{
    QStringList linhas;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT n.NUM_NF, n.COD_TIPO_OPERACAO_NF, n.SEQ_NOTA_FISCAL FROM NOTA_FISCAL n "
                               "WHERE %1 ORDER BY n.SEQ_NOTA_FISCAL")
                    .arg(ledger::undatedNote(QStringLiteral("n"))));
    while (q.next())
        linhas << QStringLiteral("Nota nº %1 (%2), código interno %3")
                      .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    if (!linhas.isEmpty())
        informa(MsgNotasSemData + NL + NL + linhas.join(NL));
}

bool abreComoBanco(const QString &caminho)
{
    try {
        auto db = Database::open(caminho, Database::OpenMode::ExistingOnly);
        return db->scalar(QStringLiteral("select count(*) from sqlite_master")).isValid();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QString livrosGuardados(Database &db)
{
    QStringList partes;
    for (const auto &[tabela, texto] :
         {std::pair{QStringLiteral("NOTA_FISCAL"), QStringLiteral("%1 nota(s) fiscal(is)")},
          std::pair{QStringLiteral("NOTA_FISCAL_ITEM"), QStringLiteral("%1 item(ns) de nota fiscal")},
          std::pair{QStringLiteral("SAIDA_PRODUTO_PERDA"), QStringLiteral("%1 perda(s)")},
          std::pair{QStringLiteral("INVENTARIO"), QStringLiteral("%1 linha(s) de inventário")}}) {
        const qint64 linhas =
            db.tableExists(tabela) ? db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)).toLongLong() : 0;
        if (linhas > 0)
            partes << texto.arg(linhas);
    }
    if (partes.size() < 2)
        return partes.join(QString());
    const QString ultima = partes.takeLast();
    return partes.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultima;
}

QString htmlSemEstabelecimento(const QString &livros)
{
    return QStringLiteral("<p>O banco de dados não tem o cadastro do estabelecimento, mas não está vazio: guarda %1. "
                          "O cadastro do estabelecimento se perdeu (por exemplo, numa reparação do banco de dados "
                          "danificado).</p>"
                          "<p>Clique na opção \"<b>Restaurar</b>\" para recuperar uma cópia de segurança que tenha o "
                          "cadastro do estabelecimento (o que foi lançado depois dela se perde).</p>"
                          "<p>Clique na opção \"<b>Prosseguir</b>\" para cadastrar o estabelecimento de novo, com o "
                          "mesmo CNPJ; as movimentações gravadas são mantidas.</p>")
        .arg(livros.toHtmlEscaped());
}

const QString HtmlBancoVazio =
    QStringLiteral("<p>Você está inicializando o QUIVAREL com uma base de dados vazia.</p>"
                   "<p>Clique na opção \"<b>Restaurar</b>\", caso você já seja usuário do QUIVAREL e queira recuperar "
                   "alguma cópia de segurança após a reinstalação.</p>"
                   "<p>Clique na opção \"<b>Prosseguir</b>\", caso pretenda continuar com o cadastramento dos dados do "
                   "estabelecimento, do responsável técnico e do inventário, com a opção de importar estes dados do "
                   "site da ANVISA.</p>");

QString msgPastaSemGravacao(const QString &pasta)
{
    return QStringLiteral("Atenção.\n\rA pasta ") + pasta
           + QStringLiteral(" onde o QUIVAREL está instalado está SEM acesso") + NL
           + QStringLiteral("de leitura e gravação para o usuário: ") + UsuarioWindows() + QStringLiteral(" Estação: ")
           + NomeComputador() + NL + NL
           + QStringLiteral("Contacte o administrador de rede ou o técnico responsável pela segurança ou manutenção")
           + NL
           + QStringLiteral("dos computadores do seu estabelecimento para que sejam alterados os direitos de acesso "
                            "a esta pasta.");
}

QString msgConfiguracaoSomenteLeitura()
{
    return QStringLiteral("Atenção.\n\rO arquivo ") + Sistema.NomeExe
           + QStringLiteral(".ini está com acesso somente leitura.\n\r"
                            "Devido à política de segurança do seu computador, o QUIVAREL tentou remover a "
                            "restrição mas não obteve sucesso.\n\r\n\r"
                            "Contacte o administrador de rede ou o técnico responsável pela segurança ou "
                            "manutenção\n\rdos computadores do seu estabelecimento para que sejam alterados os "
                            "direitos de acesso a esta pasta.");
}

QString msgBancoNaoEncontradoPergunta(const QString &caminho)
{
    return QStringLiteral("Banco de Dados ") + caminho + QStringLiteral(" não encontrado") + NL + NL
           + QStringLiteral("Deseja restaurar alguma cópia de segurança ?");
}

QString msgBancoNaoEncontrado(const QString &caminho)
{
    return QStringLiteral("Banco de Dados ") + caminho + QStringLiteral(" não encontrado!") + NL
           + QStringLiteral("Execute o programa de instalação novamente ou ") + NL
           + QStringLiteral("faça novo download pelo site ") + Sistema.UrlSite;
}

QString msgBancoInacessivel(const QString &caminho, const QString &detalhe)
{
    return QStringLiteral("Não foi possível abrir o banco de dados ") + caminho + u'.' + NL + NL + detalhe + NL + NL
           + MsgVerifiqueAcessoPasta;
}

QString msgPastaEmUso(const QString &pasta)
{
    return QStringLiteral("Outra cópia do QUIVAREL já está aberta com os dados da pasta ") + QDir::cleanPath(pasta)
           + u'.' + NL + NL
           + QStringLiteral("Use a cópia que já está aberta, ou feche-a antes de abrir o QUIVAREL novamente.");
}

QString msgEstruturaNaoAtualizada(const QString &detalhe)
{
    return QStringLiteral("Não foi possível atualizar a estrutura do banco de dados.") + NL + NL + detalhe;
}

QString msgBancoDanificadoPergunta(const QString &caminho)
{
    return QStringLiteral("O banco de dados ") + caminho + QStringLiteral(" está danificado e não pôde ser reparado.")
           + NL + NL + QStringLiteral("Deseja restaurar alguma cópia de segurança ?");
}

QString msgBancoEncolhidoPergunta(const QString &caminho, qint64 antes, qint64 agora, const QString &afastado)
{
    return QStringLiteral("O banco de dados ") + caminho
           + QStringLiteral(" tinha %1 bytes no último encerramento do "
                            "QUIVAREL e agora tem %2: o arquivo foi "
                            "danificado fora do programa.")
                 .arg(antes)
                 .arg(agora)
           + NL + msgBancoAfastado(afastado) + NL + NL + QStringLiteral("Deseja restaurar alguma cópia de segurança ?");
}

QString msgBancoEsvaziadoPergunta(const QString &caminho, const QString &afastado)
{
    return QStringLiteral("O banco de dados ") + caminho
           + QStringLiteral(" está vazio (0 bytes): o arquivo foi danificado fora do programa.") + NL
           + msgBancoAfastado(afastado) + NL + NL + QStringLiteral("Deseja restaurar alguma cópia de segurança ?");
}

QString msgBancoAfastado(const QString &afastado)
{
    return QStringLiteral("O banco de dados danificado foi guardado em ") + afastado + u'.';
}

bool marcadorSuportePresente()
{
    const IniFile ini = Configuracao::abre();
    // The marker alone never opens the support mode: a support password must be configured.
    if (ini.readString(Configuracao::SecServicos, Configuracao::KeySenhaSuporte).trimmed().isEmpty())
        return false;
    const QString marcador = ini.readString(Configuracao::SecServicos, Configuracao::KeyMarcadorSuporte,
                                            Configuracao::marcadorSuportePadrao())
                                 .trimmed();
    // A bare file name of the program folder, nothing else.
    if (marcador.isEmpty() || marcador.contains(u'/') || marcador.contains(u'\\') || marcador == QStringLiteral("..")
        || marcador == QStringLiteral("."))
        return false;
    return QFileInfo(arquivoNaPasta(marcador)).isFile();
}

bool senhaSuporteConfere()
{
    const QString hash =
        Configuracao::abre().readString(Configuracao::SecServicos, Configuracao::KeySenhaSuporte).trimmed();
    const std::optional<QString> senha =
        Dialogs::instance().inputText(TituloModoSuporte, QStringLiteral("Senha de suporte:"), {}, true);
    if (!senha)
        return false;
    if (!hash.isEmpty() && PasswordHash::verify(*senha, hash))
        return true;
    informa(MsgSenhaSuporteInvalida);
    return false;
}

QString Portas::verificaBancoDados(Database &db) { return db.quickCheck(); }

Sequencia::Sequencia(Portas &portas) : m_portas(portas) {}

Sequencia::~Sequencia() { fechaBanco(); }

void Sequencia::fechaBanco()
{
    if (Database::current() == m_banco.get())
        Database::setCurrent(nullptr);
    m_banco.reset();
}

void Sequencia::adotaBanco(std::unique_ptr<Database> banco)
{
    fechaBanco();
    m_banco = std::move(banco);
    Database::setCurrent(m_banco.get());
}

void Sequencia::criacao(const QString &pastaSistema)
{
    QString pasta = QDir::cleanPath(pastaSistema);
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    Sistema.PastaSistema = pasta;
    Sistema.PastaBkp.clear();
    QDir::setCurrent(pasta);
    // The folder is held before anything in it is written: a second copy writes nothing, not even
    // its folders or settings (it is told at the first showing, see seguraPasta).
    m_pastaDeOutro = tomaPasta(nullptr) == FolderLock::Result::InUse;
    if (m_pastaDeOutro)
        return;

    Sistema.PastaBkp = preparaPasta(
        QStringLiteral("bkp"), QStringLiteral("Esta pasta é necessária para arquivar as cópias de segurança diárias."));
    bool nfeCriada = false;
    Sistema.PastaNfe =
        preparaPasta(QStringLiteral("nfe"),
                     QStringLiteral("Esta pasta é necessária para importação da nota fiscal eletrônica."), &nfeCriada);
    if (nfeCriada)
        Paths::criaPastaPrivada(Sistema.PastaNfe + QStringLiteral("processadas"));
    preparaPasta(QStringLiteral("xml"), QStringLiteral("Esta pasta é necessária para arquivar os arquivos XML das "
                                                       "transmissões realizadas."));
}

Desfecho Sequencia::exibicao()
{
    if (const Desfecho d = seguraPasta(); d != Desfecho::Pronto)
        return d;
    if (!PastaTrabalhoGravavel()) {
        informa(msgPastaSemGravacao(Sistema.PastaSistema));
        return Desfecho::PastaSemGravacao;
    }
    liberaAtributos();
    for (;;) {
        try {
            IniFile ini = Configuracao::abre();
            ini.setLockWait(EsperaTravaConfiguracaoMs);
            ini.writeBool(Configuracao::SecSistema, Configuracao::KeyReadOnly, false);
            return Desfecho::Pronto;
        } catch (const SettingsBusyError &e) {
            if (ExibeMensagem(e.message().toHtmlEscaped(), QStringLiteral("Informação"), 0, 0, BotaoTentarNovamente,
                              BotaoSair)
                != 1)
                return Desfecho::ConfiguracaoEmUso;
        } catch (const std::exception &) {
            informa(msgConfiguracaoSomenteLeitura());
            return Desfecho::ConfiguracaoSomenteLeitura;
        }
    }
}

void Sequencia::trataCopiaAnterior(const QString &caminho)
{
    // The roll-back copy a restore leaves behind: when the database went missing it is the last
    // copy, and it is put back. Beside a database it stays until a start has gone through (a
    // restored file whose upgrade fails must not take the copy from before it along).
    const QString anterior = CopiaSeguranca::caminhoAnterior(caminho);
    if (QFile::exists(anterior) && !QFile::exists(caminho))
        renomeiaBanco(anterior, caminho);
}

void Sequencia::registraFimLimpo()
{
    if (m_bancoVerificado && !m_banco)
        EstadoBanco::registraFimLimpo(arquivoNaPasta(Sistema.ArquivoBanco));
}

bool Sequencia::restauraCopia(const QString &arquivo)
{
    m_restaurou = true;
    try {
        return m_portas.restauraCopiaSeguranca(arquivo);
    } catch (const std::exception &) {
        return false;
    }
}

bool Sequencia::restauraDaConfiguracao()
{
    // The last backup recorded first. When it is missing or cannot be restored (the port said why),
    // the user picks another in the dialog, as often as needed, until one is restored or the dialog
    // is cancelled: a damaged last backup must not leave the user without a way in.
    const QString ultimo = Configuracao::abre().readString(Configuracao::SecUltimoBkp, Configuracao::KeyArquivo);
    if (!ultimo.isEmpty() && QFileInfo(ultimo).isFile() && restauraCopia(ultimo))
        return true;
    for (;;) {
        const QString arquivo = Dialogs::instance().openFileName(
            QStringLiteral("Recuperar Cópia de Segurança"),
            CopiaSeguranca::pastaDoDialogo(Sistema.PastaBkp, Sistema.PastaSistema),
            QStringLiteral("Arquivos de segurança do Quivarel (*.bkp);;Todos os Arquivos (*)"));
        if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
            return false;
        if (restauraCopia(arquivo))
            return true;
    }
}

Desfecho Sequencia::restauraBancoAusente(const QString &caminho, const QString &pergunta)
{
    if (!Confirma(pergunta))
        return Desfecho::BancoAusenteRestauracaoRecusada;
    if (!restauraDaConfiguracao() || !QFile::exists(caminho)) {
        MostraErro(msgBancoNaoEncontrado(caminho));
        return Desfecho::BancoAusenteRestauracaoFalhou;
    }
    informa(MsgCopiaRecuperada);
    return Desfecho::Pronto;
}

Desfecho Sequencia::verificaBanco(const QString &caminho)
{
    const QString problema = m_portas.verificaBancoDados(*m_banco);
    if (problema.isEmpty())
        return Desfecho::Pronto;
    return reparaOuRestaura(caminho, problema);
}

Desfecho Sequencia::danoEncontrado(const QString &caminho, const QString &erro)
{
    m_bancoVerificado = false;
    QString problema = m_banco ? m_portas.verificaBancoDados(*m_banco) : QString();
    // The quick check does not compare indexes with their tables; what SQLite refused is reason
    // enough, and the repair rebuilds them.
    if (problema.isEmpty())
        problema = erro;
    return reparaOuRestaura(caminho, problema);
}

Desfecho Sequencia::reparaOuRestaura(const QString &caminho, const QString &motivo)
{
    fechaBanco();
    const Reparo reparo = m_portas.reparaBancoDados(caminho, motivo);
    if (reparo == Reparo::Reparado || (reparo == Reparo::NaoReparado && !Confirma(msgBancoDanificadoPergunta(caminho))))
        return Desfecho::BancoNaoReconhecido;
    // The restore is the one of a missing database: the damaged file is set aside first, under a
    // name of its own, and kept for the support.
    const QString afastado = nomeAfastado();
    if (!renomeiaBanco(caminho, afastado)) {
        MostraErro(MsgNenhumaCopiaRestaurada + NL + QStringLiteral("Não foi possível renomear o banco de dados ")
                   + caminho + u'.');
        return Desfecho::BancoNaoReconhecido;
    }
    if (restauraDaConfiguracao() && QFile::exists(caminho)) {
        informa(msgBancoAfastado(afastado) + NL + NL + MsgCopiaRecuperada);
        // These steps stop here; timerLogin runs them again on the restored file.
        m_recomeca = true;
        return Desfecho::BancoNaoReconhecido;
    }
    // Nothing took its place: the damaged file goes back under its name, as it was.
    if (!QFile::exists(caminho) && renomeiaBanco(afastado, caminho))
        MostraErro(MsgNenhumaCopiaRestaurada);
    else
        MostraErro(MsgNenhumaCopiaRestaurada + NL + NL + msgBancoAfastado(afastado));
    return Desfecho::BancoNaoReconhecido;
}

Desfecho Sequencia::abreBanco(const QString &caminho)
{
    fechaBanco();
    try {
        m_banco = Database::open(caminho, Database::OpenMode::ExistingOnly);
        Database::setCurrent(m_banco.get());
        // Said now rather than at the first save.
        m_banco->checkWritable();
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::NotADatabase) {
            fechaBanco();
            // A lock held by another copy, a permission or an I/O error: the file is fine, so
            // nothing is repaired or replaced, and the program does not go on without a database.
            MostraErro(msgBancoInacessivel(caminho, e.message()));
            return Desfecho::BancoInacessivel;
        }
        // It opened as a database but is damaged inside.
        if (m_banco)
            return danoEncontrado(caminho, e.message());
    }
    if (m_banco) {
        // A file that opens may still have lost or zeroed pages: found now, not in the books.
        if (m_verificaAntesDoLogin)
            return verificaBanco(caminho);
        return Desfecho::Pronto;
    }
    // The file is not a database. An interrupted repair leaves the good file as "_" + name: when
    // that one opens, it takes the place of the broken file, which is set aside.
    const QString trabalho = arquivoNaPasta(u'_' + Sistema.ArquivoBanco);
    if (QFile::exists(trabalho) && abreComoBanco(trabalho) && renomeiaBanco(caminho, nomeAfastado())
        && renomeiaBanco(trabalho, caminho)) {
        m_restaurou = true;
        try {
            m_banco = Database::open(caminho, Database::OpenMode::ExistingOnly);
            Database::setCurrent(m_banco.get());
            return Desfecho::Pronto;
        } catch (const DbError &) {
            fechaBanco();
        }
    }
    return reparaOuRestaura(caminho, QStringLiteral("O arquivo não é um banco de dados reconhecido."));
}

int Sequencia::conta(const QString &sql) { return m_banco->scalar(sql).toInt(); }

bool Sequencia::forcaCadastro(const QString &sqlConta, bool fechaMenu, void (Portas::*cadastra)())
{
    if (conta(sqlConta) > 0)
        return true;
    if (fechaMenu)
        m_portas.habilitaMenu(false);
    (m_portas.*cadastra)();
    return conta(sqlConta) > 0;
}

FolderLock::Result Sequencia::tomaPasta(QString *erro)
{
    return FolderLock::take(Sistema.PastaSistema, arquivoNaPasta(Sistema.ArquivoBanco) + SufixoTrava, m_trava, erro);
}

Desfecho Sequencia::seguraPasta()
{
    if (m_trava)
        return Desfecho::Pronto;
    QString erro;
    switch (tomaPasta(&erro)) {
    case FolderLock::Result::Held: return Desfecho::Pronto;
    case FolderLock::Result::InUse: informa(msgPastaEmUso(Sistema.PastaSistema)); return Desfecho::PastaEmUso;
    case FolderLock::Result::Failed: break;
    }
    MostraErro(erro + NL + NL + MsgVerifiqueAcessoPasta);
    return Desfecho::BancoInacessivel;
}

Desfecho Sequencia::timerLogin()
{
    const QString caminho = arquivoNaPasta(Sistema.ArquivoBanco);
    // Before the database is read or written: two copies on one folder would each swap the file
    // under the other (repair, compaction, restore) or write the same document twice.
    if (const Desfecho d = seguraPasta(); d != Desfecho::Pronto)
        return d;
    Desfecho d;
    do {
        m_recomeca = false;
        try {
            d = passosDoTimer(caminho);
        } catch (const std::exception &e) {
            m_bancoVerificado = false;
            // Damage met anywhere on the way (the upgrade, the reads before the login): the file is
            // read whole and goes to the repair, instead of ending the program with the bare error.
            if (!DbError::damaged(e) || !m_banco)
                throw;
            d = danoEncontrado(caminho, static_cast<const DbError &>(e).message());
        } catch (...) {
            m_bancoVerificado = false;
            throw;
        }
    } while (m_recomeca);
    // A start that ended on a fault of the database leaves no record of a clean end behind.
    if (d == Desfecho::BancoNaoReconhecido || d == Desfecho::BancoInacessivel || d == Desfecho::EstruturaNaoAtualizada)
        m_bancoVerificado = false;
    return d;
}

Desfecho Sequencia::passosDoTimer(const QString &caminho)
{
    // A database of an older installation under the old extension takes the current name.
    const QString antigo = arquivoNaPasta(QFileInfo(Sistema.ArquivoBanco).completeBaseName() + QStringLiteral(".mdb"));
    if (QFile::exists(antigo) && !QFile::exists(caminho))
        renomeiaBanco(antigo, caminho);
    trataCopiaAnterior(caminho);
    // What an interrupted backup or restore left behind.
    CopiaSeguranca::removeSobras(Sistema.PastaSistema, Sistema.PastaBkp);
    const qint64 tamanhoConhecido = EstadoBanco::tamanhoRegistrado(caminho);
    // Read whole before the login only after an unclean end or a change made outside the program.
    m_verificaAntesDoLogin = !EstadoBanco::consomeFimLimpo(caminho);
    m_bancoVerificado = false;
    m_restaurou = false;

    const qint64 tamanho = QFileInfo(caminho).size();
    if (QFile::exists(caminho) && tamanho == 0) {
        // The program never leaves an empty database (an installation and every swap put a whole,
        // checked file in place): emptied outside the program, after whatever end, it would pass
        // for a new database. It is set aside, so that the next start does not take it for one
        // either, and a backup is the way back.
        const QString afastado = nomeAfastado();
        if (!renomeiaBanco(caminho, afastado)) {
            MostraErro(msgBancoInacessivel(caminho, FileErrors::descreveUltimo()));
            return Desfecho::BancoInacessivel;
        }
        const QString pergunta = tamanhoConhecido > 0
                                     ? msgBancoEncolhidoPergunta(caminho, tamanhoConhecido, tamanho, afastado)
                                     : msgBancoEsvaziadoPergunta(caminho, afastado);
        if (const Desfecho d = restauraBancoAusente(caminho, pergunta); d != Desfecho::Pronto)
            return d;
    } else if (QFile::exists(caminho) && tamanho < tamanhoConhecido) {
        // Cut short since the last clean end: suspect, so read whole before the login and repaired
        // when damaged, as after an unclean end; a file still sound goes on.
        m_verificaAntesDoLogin = true;
    } else if (!QFile::exists(caminho)) {
        if (const Desfecho d = restauraBancoAusente(caminho, msgBancoNaoEncontradoPergunta(caminho));
            d != Desfecho::Pronto)
            return d;
    }

    if (const Desfecho d = abreBanco(caminho); d != Desfecho::Pronto)
        return d;

    if (!QFile::exists(arquivoNaPasta(ArquivoTermoUso))) {
        m_portas.mostraTermoUso();
        if (!QFile::exists(arquivoNaPasta(ArquivoTermoUso)))
            return Desfecho::TermoRecusado;
    }

    if (marcadorSuportePresente())
        Sistema.ModoAdministrador = senhaSuporteConfere();

    const bool temPessoa = m_banco->tableExists(QStringLiteral("PESSOA"));
    if (!temPessoa
        || conta(QStringLiteral("select count(*) as NUM_REGISTRO from PESSOA where COD_CATEGORIA_PESSOA = 'EST'"))
               == 0) {
        // A file that holds books lost its establishment (damage, a repair): it is never called empty.
        const QString livros = livrosGuardados(*m_banco);
        const int escolha = livros.isEmpty()
                                ? ExibeMensagem(HtmlBancoVazio, TituloBancoVazio, 620, 200,
                                                QStringLiteral("Prosseguir"), QStringLiteral("Restaurar"))
                                : ExibeMensagem(htmlSemEstabelecimento(livros), TituloSemEstabelecimento, 620, 240,
                                                QStringLiteral("Prosseguir"), QStringLiteral("Restaurar"));
        if (escolha != 1) {
            fechaBanco();
            const bool restaurada = restauraDaConfiguracao();
            if (const Desfecho d = abreBanco(caminho); d != Desfecho::Pronto)
                return d;
            if (!restaurada) {
                MostraErro(msgBancoNaoEncontrado(caminho));
                return Desfecho::BancoVazioRestauracaoFalhou;
            }
            informa(MsgCopiaRecuperadaBancoVazio);
        }
    }

    AtualizacaoBanco::Resultado atualizacao;
    try {
        // Only a file as the program left it at a clean end, and not replaced by a restore since.
        atualizacao = m_portas.atualizaBancoDados(*m_banco, m_verificaAntesDoLogin || m_restaurou
                                                                ? AtualizacaoBanco::Alcance::Completo
                                                                : AtualizacaoBanco::Alcance::SoEscritoPeloPrograma);
    } catch (const Abort &) {
        return Desfecho::EstruturaNaoAtualizada;
    } catch (const std::exception &e) {
        if (DbError::damaged(e))
            throw;
        const auto *erro = dynamic_cast<const Error *>(&e);
        MostraErro(msgEstruturaNaoAtualizada(erro ? erro->message() : QString::fromLocal8Bit(e.what())));
        return Desfecho::EstruturaNaoAtualizada;
    }
    // A step found the file damaged, even after a clean end (pages lost in place leave its size and
    // time as they were): it is read whole now, before the login, and goes to the repair instead
    // of into the books.
    if (atualizacao.danificado)
        return danoEncontrado(caminho, atualizacao.falhas.isEmpty() ? QString() : atualizacao.falhas.last().erro);
    // New notes of a key the file holds are refused since its structure says so; older ones are
    // looked for when the file was brought up to date or is read whole anyway.
    if ((atualizacao.migracoes > 0 || m_verificaAntesDoLogin || m_restaurou)
        && m_banco->tableExists(QStringLiteral("NOTA_FISCAL"))) {
        avisaChavesNfeRepetidas(*m_banco);
        avisaNotasSemData(*m_banco);
    }

    m_portas.iniciaConectividade();

    if (!forcaCadastro(QStringLiteral("select count(*) from vw_estabelecimento"), true,
                       &Portas::cadastraEstabelecimento))
        return Desfecho::SemEstabelecimento;

    if (Sistema.ModoAdministrador)
        AtivaUsuarioAdministrador();
    m_portas.atualizarStatusEstabelecimento();

    if (!forcaCadastro(QStringLiteral("select count(*) from vw_responsavel_tecnico"), true,
                       &Portas::cadastraResponsavelTecnico))
        return Desfecho::SemResponsavelTecnico;

    m_portas.habilitaMenu(false);
    // The persons of vw_login: those who can log in.
    if (!forcaCadastro(TDmQuivarel::SqlContaLogin, false, &Portas::cadastraOperador))
        return Desfecho::SemUsuario;

    if (!Estabelecimento.NumCpfCnpj.isEmpty())
        // Without a short name the caption keeps its end, instead of ending in " - ".
        m_portas.defineTitulos(QStringLiteral("QUIVAREL em ") + Estabelecimento.NomSigla,
                               Estabelecimento.NomSigla.trimmed().isEmpty()
                                   ? QString()
                                   : QStringLiteral(" - ") + Estabelecimento.NomSigla);

    if (!Sistema.ModoAdministrador) {
        m_portas.suspendeConectividade(true);
        m_portas.mostraLogin();
        m_portas.suspendeConectividade(false);
    }
    if (Usuario.NomPessoa.isEmpty())
        return Desfecho::LoginFechado;

    m_portas.habilitaMenu(true);
    if (Usuario.CodCategoriaPessoa == QStringLiteral("OPE"))
        m_portas.aplicaPermissoesOperador();
    m_portas.atualizarStatusEstabelecimento();
    if (QFile::exists(arquivoNaPasta(ArquivoListaProdutos)))
        m_portas.importaListaProdutos();
    if (!Estabelecimento.SitDistribuidor && m_banco->tableExists(QStringLiteral("INVENTARIO"))
        && conta(QStringLiteral("SELECT COUNT(SEQ_INVENTARIO) AS QTD FROM INVENTARIO")) == 0) {
        informa(MsgInventarioNecessario);
        m_portas.abreInventario();
    }
    m_portas.mostraImportarMovimentacao(MenuLateral::cnpjTemRaizImportacao(Estabelecimento.NumCpfCnpj));
    m_portas.armaTimerStatusTransmissao();
    // The start went through: the copy from before a restore is no longer needed.
    CopiaSeguranca::removeAnterior(caminho);
    // The full check, which a clean end needs: the one before the login (if any) is only quick.
    m_portas.verificaBancoEmSegundoPlano(caminho);
    return Desfecho::Pronto;
}

Desfecho TarefasAposConexao::executa(PortasConexao &portas)
{
    if (portas.verificaVersao())
        return Desfecho::AtualizacaoInstalando;

    if (Sistema.SeqEnquete > 0)
        portas.mostraEnquete(Sistema.UrlSite + QStringLiteral("quivarelweb/enquete/form_enquete.php?seq_enquete=")
                             + QString::number(Sistema.SeqEnquete) + QStringLiteral("&cnpj=")
                             + Estabelecimento.NumCpfCnpj);

    IniFile ini = Configuracao::abre();
    if (ini.readString(Configuracao::SecUltimaVez, Configuracao::KeyVersao, QStringLiteral("0")) != VersaoSistema) {
        ini.writeDate(Configuracao::SecUltimaVez, Configuracao::KeyDicaDia, Clock::today());
        ini.writeString(Configuracao::SecUltimaVez, Configuracao::KeyVersao, VersaoSistema);
        portas.mostraNovidades();
    }

    if (m_primeiraConexao && !portas.haJanelasAbertas()) {
        m_primeiraConexao = false;
        if (Sistema.ModoAdministrador)
            portas.abreInformesTecnicos();
    }
    portas.mostraVerificarStatusTransmissao();
    if (!Estabelecimento.NumCpfCnpj.isEmpty())
        portas.executaSqlRemoto();
    return Desfecho::Pronto;
}

} // namespace Inicializacao
