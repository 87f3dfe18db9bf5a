#pragma once

#include <exception>
#include <functional>
#include <utility>

// The application-wide exception handler. No exception may leave a slot through Qt: every handler
// runs through guarded(), which passes what it catches here (the main window installs its
// exception filter; until then errors are shown through Dialogs).
namespace ExceptionHandler {
using Handler = std::function<void(std::exception_ptr)>;
void setHandler(Handler handler);
void handle(std::exception_ptr error);
} // namespace ExceptionHandler

// Wraps a callable so that any exception it throws goes to the application handler.
template <typename F>
auto guarded(F &&f)
{
    return [f = std::forward<F>(f)](auto &&...args) {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (...) {
            ExceptionHandler::handle(std::current_exception());
        }
    };
}
