#pragma once
// The process's own handling of three signals before the window shell exists: SIGPIPE, which
// must not end the process while it writes why it ends, and the quit signals SIGTERM and SIGINT,
// which must not end it by the signal while the shell's event loop is not there to take them.

namespace quorvane::runtime {

// From now on a write to a pipe without a reader fails with EPIPE instead of ending the process
// by SIGPIPE. Every writer of a failure line calls it first, so that the process ends with the
// status it chose (101, or the abort of a failed allocation) also when standard error (or
// standard output, which is flushed) is such a pipe. Async-signal-safe, allocates nothing.
void ignoreBrokenPipe() noexcept;

// Installs a handler for SIGTERM and SIGINT that only records that one of them arrived, then
// unblocks both on the calling thread: a process that was started with them blocked (the mask
// is inherited across exec) gets the one that is pending recorded here, and takes later ones.
// It is the first thing that main does; the shell replaces the handler with its event loop's
// own handling and then asks whether a quit came in the meantime. A quit that comes before
// main, while the libraries load, ends the process by the signal: nothing has started then.
void recordQuitSignals() noexcept;

// Whether SIGTERM or SIGINT arrived since recordQuitSignals.
[[nodiscard]] bool quitSignalRecorded() noexcept;

}  // namespace quorvane::runtime
