/*
 * Keeps the TLS policy's settings and the servers seen offering TLS in one mutex-guarded static
 * state, and wraps each connection attempt. run first tries with TLS required. Only on a
 * TlsNotOffered error does it consult the settings and that memory, to rethrow, rethrow with the
 * added sentence, or retry in clear text. Remembered servers are kept in the INI file's section
 * when a file is configured, otherwise in a set that lasts for the process, which configure
 * empties.
 */
#include "platform/net/TlsPolicy.h"

#include "platform/net/NetError.h"
#include "platform/settings/IniFile.h"

#include <QSet>
#include <curl/curl.h>
#include <mutex>

namespace net::TlsPolicy {

namespace {

const QString Secao = QStringLiteral("SERVIDORES_TLS");

// Every field is read and written only under `lock`; exigeSempre starts true, so before configure
// a server without TLS is refused.
struct Estado
{
    std::mutex lock;
    QString arquivo;
    bool exigeSempre = true;
    QString comoPermitir;
    QSet<QString> lembrados;   // this process's, when there is no file
};

Estado &estado()
{
    static Estado e;
    return e;
}

QString chave(const QString &server) { return server.trimmed().toLower(); }

} // namespace

void configure(const QString &memoryFile, bool requireAlways, const QString &howToAllow)
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    e.arquivo = memoryFile;
    e.exigeSempre = requireAlways;
    e.comoPermitir = howToAllow;
    e.lembrados.clear();
}

bool remembered(const QString &server)
{
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    if (e.arquivo.isEmpty())
        return e.lembrados.contains(chave(server));
    return IniFile(e.arquivo).readBool(Secao, chave(server));
}

void run(const QString &server, const std::function<void(long useSsl)> &attempt)
{
    try {
        attempt(long(CURLUSESSL_ALL));
    } catch (const NetError &erro) {
        // Any other error kind passes through unchanged; only a missing TLS offer may lead to
        // clear text.
        if (erro.kind() != NetError::Kind::TlsNotOffered)
            throw;
        bool exige = false;
        QString comoPermitir;
        {
            Estado &e = estado();
            std::lock_guard guard(e.lock);
            exige = e.exigeSempre;
            comoPermitir = e.comoPermitir;
        }
        if (exige) {
            if (comoPermitir.isEmpty())
                throw;
            throw NetError(NetError::Kind::TlsNotOffered, erro.message() + QStringLiteral("\n\r\n\r") + comoPermitir);
        }
        // A server remembered as having offered TLS, and now offering none, is refused instead of
        // served in clear text.
        if (remembered(server))
            throw;
        attempt(long(CURLUSESSL_NONE));
        return;
    }
    // Only a success with CURLUSESSL_ALL reaches here; the clear-text path returned above, so it
    // never marks a server.
    if (remembered(server))
        return;
    Estado &e = estado();
    std::lock_guard guard(e.lock);
    if (e.arquivo.isEmpty())
        e.lembrados.insert(chave(server));
    else
        IniFile(e.arquivo).writeBool(Secao, chave(server), true);
}

} // namespace net::TlsPolicy
