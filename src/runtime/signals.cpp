#include "runtime/signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <pthread.h>

namespace quorvane::runtime {
namespace {

std::atomic<bool> quitRecorded{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void recordQuit(int signal) {
    const int savedErrno = errno;
    quitRecorded.store(true);
    // On a thread other than the shell's, this handler may still be on its way when the shell
    // puts its own handling in place and reads the record, and so store too late to be seen.
    // The signal then goes on to the handling in place now (after this handler returns, as the
    // signal is blocked while it runs): a quit cannot fall between the two.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != &recordQuit) {
        raise(signal);
    }
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int)) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // What the process is doing when the signal comes (the join, opening the display) goes on.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void ignoreBrokenPipe() noexcept { setHandler(SIGPIPE, SIG_IGN); }

void recordQuitSignals() noexcept {
    setHandler(SIGTERM, recordQuit);
    setHandler(SIGINT, recordQuit);
    // A process started with both blocked may hold one pending now: it is delivered to the
    // handler above as they are unblocked.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

bool quitSignalRecorded() noexcept { return quitRecorded.load(); }

}  // namespace quorvane::runtime
