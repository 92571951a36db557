// The desktop client's entry point: builds the application context on a thread of its own, then
// runs the window shell with it. Every failure that comes back here ends the process with
// status 101 and a message on standard error.

#include <string_view>
#include <utility>

#include "context/app_context.hpp"
#include "runtime/failure.hpp"
#include "runtime/signals.hpp"
#include "runtime/thread.hpp"
#include "shell/gtk/shell.hpp"

namespace {

// The fixed texts of this file are the client's own, and the client's own texts are in
// Brazilian Portuguese (the shell's, such as "Failed to setup app: ", are in English).
//
// The client builds its generated application context, before the shell exists, on a thread of
// its own with a fixed 8 MiB stack: the build then has the same stack whatever the main
// thread's stack or the environment's default thread stack size (ulimit -s) is. The stack is
// reserved, not committed, so only the pages that the build touches cost memory. A build that
// fails is that thread's failure, reported under the thread's name; main sees it at the join
// and ends the run with one line and status 101.
//
// 32 characters: the thread that creates the generated application context.
constexpr std::string_view contextBuilderThreadName = "criando o contexto gerado do app";
static_assert(contextBuilderThreadName.size() == 32);
constexpr std::size_t contextBuilderStackSize = 8 * 1024 * 1024;

}  // namespace

int main() {
    using namespace quorvane;

    // Before anything else: a quit asked for before the shell's event loop exists is kept for
    // the shell, which ends the run with status 0.
    runtime::recordQuitSignals();

    vane::Shell shell;

    runtime::ThreadConfig config{std::string(contextBuilderThreadName), contextBuilderStackSize};
    AssetTable assets = embeddedAssetTable();
    auto thread = runtime::expect(runtime::spawn(std::move(config),
                                                 [assets = std::move(assets)]() mutable {
                                                     return buildAppContext(compiledConstants(),
                                                                            std::move(assets));
                                                 }),
                                  "unable to create thread with 8MiB stack");

    auto joined = runtime::expect(std::move(thread).join(), "failed to join on thread");
    if (!joined) {
        runtime::exitWithLine("o contexto gerado da aplicação falhou durante a sua criação\n");
    }
    AppContext context = std::move(*joined);

    // Comes back only when the shell cannot be built; otherwise the shell ends the process.
    vane::BuildFailure failure = std::move(shell).run(std::move(context));
    runtime::fail("erro ao executar o Quorvane Desktop: " + failure.debugForm());
}
