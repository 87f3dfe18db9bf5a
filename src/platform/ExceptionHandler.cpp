/*
 * Sends exceptions caught by guarded() to the handler installed with setHandler, or, while none is
 * set, to a default that reports them through Dialogs.
 */
#include "platform/ExceptionHandler.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QString>

namespace {
ExceptionHandler::Handler g_handler;

void defaultHandler(std::exception_ptr error)
{
    try {
        // Rethrows to dispatch by type. Abort and Error come before std::exception because both
        // derive from it. Abort shows nothing, Error shows its own message, other exceptions show
        // a generic text with what(), and anything else shows the generic text alone.
        std::rethrow_exception(error);
    } catch (const Abort &) {
    } catch (const Error &e) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"), e.message());
    } catch (const std::exception &e) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"),
                                    QStringLiteral("Ocorreu um problema no QUIVAREL.\n\r\n\r")
                                        + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"),
                                    QStringLiteral("Ocorreu um problema no QUIVAREL."));
    }
}
} // namespace

namespace ExceptionHandler {
void setHandler(Handler handler) { g_handler = std::move(handler); }

void handle(std::exception_ptr error)
{
    if (g_handler)
        g_handler(error);
    else
        defaultHandler(error);
}
} // namespace ExceptionHandler
