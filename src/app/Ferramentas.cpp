/*
 * Maintenance helpers. They clear the inventory inside one transaction while keeping the in-memory
 * establishment in step, and turn arbitrary text into a usable file name. They also write a
 * desktop launcher file for the program, with its values escaped for the desktop entry format and
 * the file written through QSaveFile.
 */
#include "app/Ferramentas.h"

#include "app/global.h"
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
        // Deleting the rows, moving the date and rebuilding the stock are committed together, and
        // only after the rebuild returns.
        Transaction unidade(db);
        db.exec(QStringLiteral("delete from inventario"));
        // Only the establishment's own row (category EST with its CPF/CNPJ) keeps the previous
        // inventory date in dat_inventario_antiga.
        db.exec(QStringLiteral("update pessoa set dat_inventario_antiga = dat_inventario, dat_inventario = null "
                               "where cod_categoria_pessoa = ? and num_cpf_cnpj = ?"),
                {QStringLiteral("EST"), Estabelecimento.NumCpfCnpj});
        // The ledger is rebuilt from the inventory date; it is already cleared in memory for the
        // rebuild and put back if anything fails.
        const TEstabelecimento antes = Estabelecimento;
        Estabelecimento.DatInventarioAntiga = Estabelecimento.DatInventario;
        Estabelecimento.DatInventario = QDateTime();
        try {
            // The callback is optional; without it only the rows and the date change.
            if (recalculaEstoque)
                recalculaEstoque();
            unidade.commit();
        } catch (...) {
            // The whole record is restored from the copy, so a failed rebuild leaves the in-memory
            // dates as they were before the call.
            Estabelecimento = antes;
            throw;
        }
    }
}

QString nomeArquivoSeguro(const QString &nome)
{
    QString limpo;
    for (const QChar c : nome) {
        // Path separators, control characters and NUL become spaces, runs of whitespace then
        // collapse and leading dots go: "../a/b" → ".. a b" → "a b".
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0))
            limpo += u' ';
        else
            limpo += c;
    }
    limpo = limpo.simplified();
    while (limpo.startsWith(u'.'))
        limpo.remove(0, 1);
    return limpo.trimmed();
}

namespace {

// A value of a .desktop key: backslash escapes for the characters the format reserves.
QString valorDesktop(const QString &texto)
{
    QString v = texto;
    // Backslash is escaped first, so the backslashes added for the other characters are not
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
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    // Percent signs are doubled after quoting: a"b% becomes "a\"b%%", and valorDesktop then
    // doubles the backslash for the key value, giving "a\\"b%%".
    q.replace(u'%', QStringLiteral("%%"));
    return valorDesktop(u'"' + q + u'"');
}

} // namespace

QString CriaAtalhoDesktop(const QString &pastaDesktop, const QString &executavel, const QString &nomeExe,
                          const QString &nomSigla)
{
    const QString sigla = nomSigla.trimmed();
    // The file name is the executable's base name in upper case plus the acronym, so quivarel.bin
    // with ABC gives QUIVAREL ABC; a name left empty after cleaning falls back to QUIVAREL.
    QString nome = QFileInfo(nomeExe).completeBaseName().toUpper();
    if (!sigla.isEmpty())
        nome += u' ' + sigla;
    nome = nomeArquivoSeguro(nome);
    if (nome.isEmpty())
        nome = QStringLiteral("QUIVAREL");

    QStringList exec;
    const QString home = qEnvironmentVariable("QUIVAREL_HOME");
    // A set QUIVAREL_HOME is passed through env, so the launched program gets the same value as
    // this one.
    if (!home.isEmpty())
        exec << QStringLiteral("env") << argumentoExec(QStringLiteral("QUIVAREL_HOME=") + home);
    exec << argumentoExec(executavel);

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

    // The mkpath result is not checked; if the folder cannot be made, the open below fails and
    // throws.
    QDir().mkpath(pastaDesktop);
    const QString caminho = Paths::join(pastaDesktop, nome + QStringLiteral(".desktop"));
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo.toUtf8()) < 0 || !arquivo.commit())
        throw Error(QStringLiteral("Não foi possível criar o atalho ") + caminho + u'.');
    // Owner read, write and execute, and read for group and others; the result of setPermissions
    // is not checked.
    QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                       | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Returns the cleaned name without the .desktop extension.
    return nome;
}

} // namespace Ferramentas
