/*
 * Turns an exception that escapes a callback into a false return, after handing it to one
 * process-wide handler or, while none is set, printing it to stderr.
 */
#include "Guarded.h"

#include <cstdio>

namespace {
std::function<void(std::exception_ptr)>& ErrorHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
}  // namespace

void SetGuardedErrorHandler(std::function<void(std::exception_ptr)> Handler) { ErrorHandler() = std::move(Handler); }

bool CallGuarded(const std::function<void()>& Handler)
{
    try {
        Handler();
        return true;
    } catch (...) {
        if (ErrorHandler()) {
            ErrorHandler()(std::current_exception());
        } else {
            try {
                // Rethrowing the exception in flight lets the clauses below sort it by type and
                // reach its text.
                throw;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "Unknown error\n");
            }
        }
        return false;
    }
}
