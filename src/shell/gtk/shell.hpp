#pragma once
// The window shell: default settings, then a run with the application context that ends the
// process, or comes back with why the shell could not be built.

#include <string>

#include "context/app_context.hpp"

namespace vane {

// Why the shell could not be built.
struct BuildFailure {
    enum class Kind { EventLoopCreation };
    Kind kind;
    std::string message;

    // EventLoopCreation("cannot open display")
    std::string debugForm() const;
};

class Shell {
public:
    // The shell's defaults: no plug-in beyond the built-in command groups, the default command
    // handler (it takes no command), the default set-up step (it does nothing), no menu. Draws
    // this run's bridge key and prepares the bridge's start-up script; fails the process when
    // the key cannot be drawn.
    Shell();

    // Builds the shell and runs it with `context`. Returns only when the shell cannot be built;
    // otherwise the shell ends the process: status 0 when the last window has closed or on
    // SIGTERM or SIGINT (also one that the runtime recorded before the shell was built), 101
    // with "Failed to setup app: " and the error when its set-up fails, 101 with one line when
    // the connection to an X display is lost.
    [[nodiscard]] BuildFailure run(quorvane::AppContext context) &&;

private:
    std::string bridgeKey_;
    std::string startupScript_;
};

}  // namespace vane
