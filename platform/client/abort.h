#pragma once
// Error reporting: MensErro and the silent abort, and the guard at every entry
// point from Qt into screen code (no exception may cross Qt's event loop).
#include <QString>
#include <functional>
#include <stdexcept>

namespace eventos::client {

// Ends the running operation without a further message: the UI loop swallows it.
struct SilentAbort {};

// Shows the text as an error through the UI services, then throws SilentAbort.
[[noreturn]] void MensErro(const QString& text, bool abort = true);

// A programming error (for instance a message key that a table lacks); shown
// by the guard like any other unexpected error.
class ProgrammingError : public std::logic_error {
  public:
    explicit ProgrammingError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// Runs f; swallows SilentAbort, shows any other exception as an error box
// (its what() text, or a generic Portuguese text) and returns false in both cases.
bool guard(const std::function<void()>& f) noexcept;

} // namespace eventos::client
