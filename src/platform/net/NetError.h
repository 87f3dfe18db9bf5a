#pragma once

#include "platform/Errors.h"

// A failed network transfer. The message is the Portuguese text shown to the user; the kind lets
// callers tell a time-out, a cancellation or a refused certificate from other failures.
class NetError : public Error
{
public:
    enum class Kind {
        Connect,    // host not found, connection refused or dropped
        Timeout,    // no answer within the time allowed
        Cancelled,  // the user (or the program) cancelled the transfer
        Tls,        // the server's certificate was refused or TLS failed
        TlsNotOffered, // the server offers no TLS where it is required
        Login,      // the server refused the user name or password
        Http,       // the server answered with an error status
        Protocol,   // the server answered something we cannot use
        Fault,      // a SOAP service answered with a fault (soap::Fault)
        TooLarge,   // the answer was larger than the call accepts
        File,       // a local file could not be read or written
        Other,
    };

    NetError(Kind kind, const QString &message, int status = 0)
        : Error(message), m_kind(kind), m_status(status) {}

    Kind kind() const { return m_kind; }
    // The HTTP status (Kind::Http) or the server's reply code; 0 when none.
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};
