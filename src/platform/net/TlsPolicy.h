#pragma once

#include <QString>
#include <functional>

// When FTP and SMTP may speak in clear text. TLS is always asked for first, and required unless the
// program's settings allow otherwise (they carry the database and passwords). A server that does
// not offer it (no AUTH TLS or STARTTLS) is served in clear text only when the setting allows it
// and that server never offered TLS before: a server that once did is remembered and TLS is
// required from it from then on, so a TLS offer stripped on the way is refused instead of
// followed. A server is its protocol, host and port.
namespace net::TlsPolicy {

// `memoryFile`: the settings file that keeps the servers that offered TLS (empty: this process
// only); `requireAlways`: never speak in clear text (the default before any configuration);
// `howToAllow`: the sentence added to the refusal of a server without TLS, saying how to allow it.
void configure(const QString &memoryFile, bool requireAlways, const QString &howToAllow = {});

// Runs `attempt` with the libcurl TLS level to use (CURLUSESSL_ALL, then CURLUSESSL_NONE when
// clear text is allowed and the server offered no TLS); remembers a server whose TLS attempt
// succeeded. Throws the attempt's NetError otherwise.
void run(const QString &server, const std::function<void(long useSsl)> &attempt);

// Whether `server` offered TLS before (tests, and the support's look at the settings).
bool remembered(const QString &server);

} // namespace net::TlsPolicy
