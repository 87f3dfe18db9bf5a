/*
 * Support tools working on the globals Estabelecimento and Sistema. ApagarInventario clears the
 * inventory in one transaction and runs the caller's stock rebuild inside it, so the rebuild's
 * statements commit with the deletion. nomeArquivoSeguro and the two escaping helpers feed
 * CriaAtalhoDesktop, which writes a desktop entry that launches the executable.
 * PerguntasImportarInventario walks the user through message boxes to one of three destinations.
 * VerificarTransmissaoAutomatica gates a validation callback on the inventory date, a stored
 * timestamp and connectivity.
 */
#include "support/Ferramentas.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Ferramentas {

void ApagarInventario(Database &db, const std::function<void()> &recalculaEstoque)
{
    {
        // The inner scope ends the Transaction before the function returns; an exception before
        // commit leaves it uncommitted when unidade is destroyed.
        Transaction unidade(db);
        db.exec(QStringLiteral("delete from inventario"));
        // The current inventory date moves to dat_inventario_antiga, only in the establishment's
        // own row (category EST and its CNPJ).
        db.exec(QStringLiteral("update pessoa set dat_inventario_antiga = dat_inventario, dat_inventario = null "
                               "where cod_categoria_pessoa = ? and num_cpf_cnpj = ?"),
                {QStringLiteral("EST"), Estabelecimento.NumCpfCnpj});
        // The ledger is rebuilt from the inventory date; it is already cleared in memory for the
        // rebuild and put back if anything fails.
        const TEstabelecimento antes = Estabelecimento;
        Estabelecimento.DatInventarioAntiga = Estabelecimento.DatInventario;
        Estabelecimento.DatInventario = QDateTime();
        try {
            // Without a callback the deletion still commits.
            if (recalculaEstoque)
                recalculaEstoque();
            unidade.commit();
        } catch (...) {
            // The in-memory copy is restored and the exception rethrown, so memory agrees with the
            // uncommitted database.
            Estabelecimento = antes;
            throw;
        }
    }
}

QString nomeArquivoSeguro(const QString &nome)
{
    QString limpo;
    for (const QChar c : nome) {
        // Path separators, control characters and NUL become spaces; for example, "A/B\tC" ends as
        // "A B C" once simplified collapses the runs.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0))
            limpo += u' ';
        else
            limpo += c;
    }
    limpo = limpo.simplified();
    // Leading dots are stripped, so the result is never "." or ".." and never starts with a dot:
    // "..x" becomes "x", and "..." becomes empty.
    while (limpo.startsWith(u'.'))
        limpo.remove(0, 1);
    return limpo.trimmed();
}

namespace {

// A value of a .desktop key: backslash escapes for the characters the format reserves.
QString valorDesktop(const QString &texto)
{
    QString v = texto;
    // The backslash is doubled first, so the backslashes added for newline, CR and tab are not
    // doubled again.
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'\n', QStringLiteral("\\n"));
    v.replace(u'\r', QStringLiteral("\\r"));
    v.replace(u'\t', QStringLiteral("\\t"));
    return v;
}

// One argument of the Exec key: quoted, with the characters that the quoting reserves escaped;
// a "%" is doubled so it is not taken for a field code.
QString argumentoExec(const QString &arg)
{
    QString q;
    for (const QChar c : arg) {
        // Two levels of escaping: a$b becomes a\$b inside quotes, and valorDesktop then doubles
        // that backslash, giving "a\\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    // Done after the quoting escapes, since % is not among them: 50% becomes 50%%.
    q.replace(u'%', QStringLiteral("%%"));
    return valorDesktop(u'"' + q + u'"');
}

} // namespace

QString CriaAtalhoDesktop(const QString &pastaDesktop, const QString &executavel, const QString &nomeExe,
                          const QString &nomSigla)
{
    const QString sigla = nomSigla.trimmed();
    // The upper-cased base name plus the trimmed acronym: app.exe with " AB " gives "APP AB".
    QString nome = QFileInfo(nomeExe).completeBaseName().toUpper();
    if (!sigla.isEmpty())
        nome += u' ' + sigla;
    nome = nomeArquivoSeguro(nome);
    if (nome.isEmpty())
        nome = QStringLiteral("QUIVAREL");

    QStringList exec;
    // When the home variable is set, the entry launches through env so the program gets the same
    // value; each part is quoted on its own.
    const QString home = qEnvironmentVariable("QUIVAREL_HOME");
    if (!home.isEmpty())
        exec << QStringLiteral("env") << argumentoExec(QStringLiteral("QUIVAREL_HOME=") + home);
    exec << argumentoExec(executavel);

    // Name and Comment share one value built from the acronym, even when the file name fell back
    // to the fixed name. Path is the system folder with native separators.
    const QString conteudo = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Version=1.0\n"
                                            "Name=%1\n"
                                            "Comment=%1\n"
                                            "Exec=%2\n"
                                            "Path=%3\n"
                                            "Terminal=false\n")
                                 .arg(valorDesktop(QStringLiteral("QUIVAREL / ") + sigla), exec.join(u' '),
                                      valorDesktop(QDir::toNativeSeparators(Sistema.PastaSistema)));

    // A folder that still does not exist makes the save fail, which is reported as an Error.
    QDir().mkpath(pastaDesktop);
    const QString caminho = Paths::join(pastaDesktop, nome + QStringLiteral(".desktop"));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier shortcut intact.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo.toUtf8()) < 0 || !arquivo.commit())
        throw Error(QStringLiteral("Não foi possível criar o atalho ") + caminho + u'.');
    QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The name without the .desktop extension.
    return nome;
}

DestinoImportacaoInventario PerguntasImportarInventario()
{
    const QString titulo = QStringLiteral("Importação Inventário");
    const QString tituloAviso = QStringLiteral("Importação do Inventário");
    const QString atencao = QStringLiteral("<p style=\"color:#ff0000\">Atenção!</p>");
    // Buttons are counted from 1, and 0 ends with Nada. "Sim" (1) leads to the pending-movement
    // question; the already-a-client answer (2) gets the pending-acceptance warning.
    const int migrando = ExibeMensagem(
        QStringLiteral("O seu estabelecimento está trocando de software e migrando para o QUIVAREL ?"), titulo, 680,
        0, QStringLiteral("Sim"), QStringLiteral("Não, já sou cliente QUIVAREL"));
    if (migrando == 0)
        return DestinoImportacaoInventario::Nada;
    if (migrando == 2) {
        const int r = ExibeMensagem(
            atencao
                + QStringLiteral("<p>Caso você <b>POSSUA</b> alguma transmissão pendente de aceitação na Anvisa, "
                                 "aguarde a conclusão dessa aceitação e faça posteriormente a importação do "
                                 "inventário.</p><p>Caso você <b>NÃO POSSUA</b> movimentação pendente de aceitação, "
                                 "prossiga agora com a importação do inventário no QUIVAREL.</p>"),
            titulo, 680, 0, QStringLiteral("Prosseguir"), QStringLiteral("Aguardar o Aceite Anvisa"));
        // Only Prosseguir (1) imports; any other result sends the user to the manual.
        return r == 1 ? DestinoImportacaoInventario::Importar : DestinoImportacaoInventario::Manual;
    }
    const int pendente = ExibeMensagem(
        QStringLiteral("Possui alguma movimentação pendente de transmissão ou aceitação, realizada no software "
                       "anterior?"),
        titulo, 730, 0,
        QStringLiteral("Não, todas as movimentações foram transmitidas e aceitas. Quero importar agora."),
        QStringLiteral("Sim, possuo movimentação pendente de TRANSMISSÃO para Anvisa."),
        QStringLiteral("Sim, possuo movimentação pendente de ACEITAÇÃO da Anvisa"));
    // 1 means nothing is pending, so import now; 2 means a transmission is pending and offers a
    // further choice; 3 means acceptance is pending and always sends to the manual; anything else
    // gives Nada.
    switch (pendente) {
    case 1:
        return DestinoImportacaoInventario::Importar;
    case 2:
        // Only the first option imports; otherwise the wait notice is shown and Manual is
        // returned.
        if (ExibeMensagem(
                QStringLiteral("<p><b>Você tem DUAS opções:</b></p><p><ol><li><p>Importar o inventário agora e em "
                               "seguida cadastrar no QUIVAREL as movimentações pendentes de transmissão existentes "
                               "no software anterior;</p></li><li><p>Transmitir as movimentações pendentes no "
                               "software anterior e <b>aguardar</b> a aceitação por parte da Anvisa.</p></li></ol>"
                               "</p>"),
                titulo, 730, 0, QStringLiteral("Selecionar a 1ª Opção"), QStringLiteral("Selecionar a 2ª Opção"))
            == 1)
            return DestinoImportacaoInventario::Importar;
        ExibeMensagem(atencao
                          + QStringLiteral("<p>Após a transmissão aguarde a aceitação por parte da Anvisa. <b>Somente "
                                           "após essa aceitação</b>, faça a importação do inventário no "
                                           "QUIVAREL.</p>"),
                      tituloAviso, 0, 0, QStringLiteral("Ok, entendi!"), QString());
        return DestinoImportacaoInventario::Manual;
    case 3:
        ExibeMensagem(atencao
                          + QStringLiteral("<p>É necessário que a última transmissão esteja aceita.</p><p>Aguarde a "
                                           "aceitação da Anvisa e faça a importação posteriormente.</p>"),
                      tituloAviso, 0, 0, QStringLiteral("Ok, entendi! "), QString());
        return DestinoImportacaoInventario::Manual;
    default:
        return DestinoImportacaoInventario::Nada;
    }
}

QString enderecoManualImportacaoInventario()
{
    return Sistema.UrlSite + QStringLiteral("manual/doku.php?id=05-inventario:importar_inventario");
}

bool VerificarTransmissaoAutomatica(const std::function<void()> &validar)
{
    // Runs only for an establishment that has an inventory date or is marked as a distributor.
    if (!Estabelecimento.DatInventario.isValid() && !Estabelecimento.SitDistribuidor)
        return false;
    const QDateTime agora = Clock::now();
    IniFile ini = Configuracao::abre();
    const QDateTime ultima = ini.readDateTime(Configuracao::SecTransmissao, Configuracao::KeyUltimaVerificacao);
    // When MilissegundosEntre, from the stored time to now, is not positive, the check is skipped;
    // a clock set back behind the last check skips until it passes it.
    if (ultima.isValid() && MilissegundosEntre(ultima, agora) <= 0)
        return false;
    // Written before the connectivity tests, so an offline or failed attempt still counts as this
    // check.
    ini.writeDateTime(Configuracao::SecTransmissao, Configuracao::KeyUltimaVerificacao, agora);
    if (!Sistema.Online) {
        Informa(QStringLiteral("Sem conexão com internet."), QStringLiteral("Informação"));
        return false;
    }
    if (!VerificaConexaoWeb(Configuracao::siteSngpc()) || !validar)
        return false;
    // Exceptions from the validation are swallowed; true means it was attempted, not that it
    // succeeded.
    try {
        validar();
    } catch (...) {
    }
    return true;
}

} // namespace Ferramentas
