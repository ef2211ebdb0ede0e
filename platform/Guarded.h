#pragma once
// The one guard around every call from the platform into the program's
// handlers: a tick, a paint, a click, a form's event, the message hook.

#include <exception>
#include <functional>

// Runs Handler; an error that escapes it goes to the error handler (the
// application's error box) and the loop goes on. Returns false after an error.
bool CallGuarded(const std::function<void()>& Handler);
// Where escaped errors go; with none, their message goes to standard error.
void SetGuardedErrorHandler(std::function<void(std::exception_ptr)> Handler);
