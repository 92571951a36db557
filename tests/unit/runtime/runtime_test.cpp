#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "base/located_error.hpp"
#include "base/source_location.hpp"
#include "runtime/failure.hpp"
#include "runtime/os_error.hpp"
#include "runtime/signals.hpp"
#include "runtime/thread.hpp"

namespace quorvane::runtime {
namespace {

class Runtime : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Every code that has a kind of its own, the other codes the client meets on files (EXDEV), and
// codes that neither the kinds nor the C library know.
TEST_F(Runtime, OsErrorDebugForm) {
    struct Case {
        int code;
        std::string_view form;
    };
    const std::vector<Case> cases = {
        {EPERM, R"(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" })"},
        {ENOENT, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        {EINTR, R"(Os { code: 4, kind: Interrupted, message: "Interrupted system call" })"},
        {EAGAIN,
         R"(Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" })"},
        {ENOMEM, R"(Os { code: 12, kind: OutOfMemory, message: "Cannot allocate memory" })"},
        {EACCES, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
        {EEXIST, R"(Os { code: 17, kind: AlreadyExists, message: "File exists" })"},
        {EXDEV, R"(Os { code: 18, kind: Uncategorized, message: "Invalid cross-device link" })"},
        {ENOTDIR, R"(Os { code: 20, kind: NotADirectory, message: "Not a directory" })"},
        {EISDIR, R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
        {EINVAL, R"(Os { code: 22, kind: InvalidInput, message: "Invalid argument" })"},
        {ENOSPC, R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
        {EROFS, R"(Os { code: 30, kind: ReadOnlyFilesystem, message: "Read-only file system" })"},
        {EDEADLK, R"(Os { code: 35, kind: Deadlock, message: "Resource deadlock avoided" })"},
        {ENAMETOOLONG, R"(Os { code: 36, kind: InvalidFilename, message: "File name too long" })"},
        {ENOSYS, R"(Os { code: 38, kind: Unsupported, message: "Function not implemented" })"},
        {ELOOP,
         R"(Os { code: 40, kind: FilesystemLoop, message: "Too many levels of symbolic links" })"},
        {0, R"(Os { code: 0, kind: Uncategorized, message: "Success" })"},
        {4242, R"(Os { code: 4242, kind: Uncategorized, message: "Unknown error 4242" })"},
        {-1, R"(Os { code: -1, kind: Uncategorized, message: "Unknown error -1" })"},
    };
    for (const Case& c : cases) EXPECT_EQ(OsError{c.code}.debugForm(), c.form) << c.code;
}

TEST_F(Runtime, FailWritesTheReportAndEndsWith101) {
    EXPECT_EXIT(
        fail("something broke"), testing::ExitedWithCode(101),
        "^thread 'main' \\([0-9]+\\) failed at tests/unit/runtime/runtime_test\\.cpp:[0-9]+:[0-9]+:\n"
        "something broke\n"
        "note: run the client under gdb \\(gdb -ex run <client>\\) for a backtrace\n$");
}

TEST_F(Runtime, ExpectFailsWithTheTextAndTheDebugForm) {
    using Result = std::variant<int, OsError>;
    EXPECT_EQ(expect(Result{7}, "never"), 7);
    EXPECT_EXIT(expect(Result{OsError{EAGAIN}}, "unable to create thread with 8MiB stack"),
                testing::ExitedWithCode(101),
                "failed at tests/unit/runtime/runtime_test\\.cpp:[0-9]+:[0-9]+:\n"
                "unable to create thread with 8MiB stack: Os \\{ code: 11, kind: WouldBlock, "
                "message: \"Resource temporarily unavailable\" \\}\n");

    // An error that carries its place fails there, whoever asks for the value.
    using Located = std::variant<int, LocatedError>;
    EXPECT_EQ(expect(Located{7}), 7);
    const SourceLocation source = SourceLocation::current();
    EXPECT_EXIT(expect(Located{LocatedError{"Failed to setup app: broken", source}}),
                testing::ExitedWithCode(101),
                "^thread 'main' \\([0-9]+\\) failed at tests/unit/runtime/runtime_test\\.cpp:" +
                    std::to_string(source.line()) + ":" + std::to_string(source.column()) +
                    ":\nFailed to setup app: broken\n");
}

TEST_F(Runtime, ExitWithLineWritesOnlyTheLine) {
    EXPECT_EXIT(exitWithLine("uma linha\n"), testing::ExitedWithCode(101), "^uma linha\n$");
}

// What the thread sees of itself: its OS name and the stack that it was given.
struct ThreadView {
    std::string osName;
    std::size_t stackSize;
};

ThreadView viewOfThisThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t stackSize = 0;
    pthread_attr_getstacksize(&attributes, &stackSize);
    pthread_attr_destroy(&attributes);
    return {name, stackSize};
}

TEST_F(Runtime, ThreadGetsItsNameAndStackAndReturnsItsValue) {
    auto spawned =
        spawn(ThreadConfig{"criando o contexto gerado do app", 8'388'608},
              []() -> std::variant<ThreadView, LocatedError> { return viewOfThisThread(); });
    ASSERT_TRUE(std::holds_alternative<JoinHandle<ThreadView>>(spawned));
    auto joined = std::move(std::get<JoinHandle<ThreadView>>(spawned)).join();
    auto& outcome = std::get<std::optional<ThreadView>>(joined);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->osName, "criando o conte");
    EXPECT_EQ(outcome->stackSize, 8'388'608u);
}

TEST_F(Runtime, ThreadThatCannotStartGivesTheSystemError) {
    // A stack smaller than the system's minimum is refused at once.
    auto spawned =
        spawn(ThreadConfig{"tiny", 1}, []() -> std::variant<int, LocatedError> { return 0; });
    ASSERT_TRUE(std::holds_alternative<OsError>(spawned));
    EXPECT_EQ(std::get<OsError>(spawned).code, EINVAL);
}

// The joiner learns that the thread failed; the thread's report, with its full name and the
// error's own location, is on standard error. An exception that the thread's function lets out
// is reported too, at the thread's own place.
void joinFailingThread(bool throws) {
    auto spawned = spawn(ThreadConfig{"criando o contexto gerado do app", 8'388'608},
                         [throws]() -> std::variant<int, LocatedError> {
                             if (throws) throw std::runtime_error("getrandom: failed");
                             return LocatedError{"called unwrap on an error value: Broken",
                                                 SourceLocation::current()};
                         });
    auto joined = std::move(std::get<JoinHandle<int>>(spawned)).join();
    std::exit(std::get<std::optional<int>>(joined).has_value() ? 1 : 3);
}

TEST_F(Runtime, FailedThreadIsReportedAndJoinSaysSo) {
    EXPECT_EXIT(joinFailingThread(false), testing::ExitedWithCode(3),
                "^thread 'criando o contexto gerado do app' \\([0-9]+\\) failed at "
                "tests/unit/runtime/runtime_test\\.cpp:[0-9]+:[0-9]+:\n"
                "called unwrap on an error value: Broken\n"
                "note: [^\n]*\n$");
    EXPECT_EXIT(joinFailingThread(true), testing::ExitedWithCode(3),
                "^thread 'criando o contexto gerado do app' \\([0-9]+\\) failed at "
                "src/runtime/thread\\.cpp:[0-9]+:[0-9]+:\n"
                "getrandom: failed\n"
                "note: [^\n]*\n$");
}

TEST_F(Runtime, AllocationFailureAbortsWithItsMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process itself on such a request";
#endif
    const std::size_t huge = std::size_t{1} << 62;
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::align_val_t{64}, std::nothrow), nullptr);
    EXPECT_EXIT(static_cast<void>(::operator new(huge)), testing::KilledBySignal(SIGABRT),
                "^memory allocation of 4611686018427387904 bytes failed\n$");
    EXPECT_EXIT(static_cast<void>(::operator new[](huge, std::align_val_t{64})),
                testing::KilledBySignal(SIGABRT),
                "^memory allocation of 4611686018427387904 bytes failed\n$");
}

// Standard output and standard error become a pipe whose reader has gone, with output pending
// for the writers' flush: a write there fails with EPIPE, or ends the process by SIGPIPE.
void onClosedPipe() {
    int ends[2];
    if (pipe(ends) != 0) std::_Exit(90);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
    std::fputs("pending output\n", stdout);
}

TEST_F(Runtime, FailureWritersKeepTheirEndingWhenStandardErrorIsAClosedPipe) {
    EXPECT_EXIT((onClosedPipe(), fail("something broke")), testing::ExitedWithCode(101), "");
    EXPECT_EXIT((onClosedPipe(), exitWithLine("uma linha\n")), testing::ExitedWithCode(101), "");
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EXIT((onClosedPipe(), static_cast<void>(::operator new (std::size_t{1} << 62))),
                testing::KilledBySignal(SIGABRT), "");
#endif
}

// A quit signal before the shell takes them over is kept, not the end of the process.
void raiseQuitSignals() {
    recordQuitSignals();
    if (quitSignalRecorded()) std::_Exit(2);
    raise(SIGTERM);
    const bool afterTerm = quitSignalRecorded();
    raise(SIGINT);
    std::_Exit(afterTerm && quitSignalRecorded() ? 0 : 1);
}

// As when the process is started with SIGTERM and SIGINT blocked (the mask outlives exec) and
// one of them is already pending when main begins: the record takes it, and both are unblocked
// afterwards.
void recordPendingQuit(int signal) {
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    raise(signal);
    recordQuitSignals();
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGTERM) || sigismember(&blocked, SIGINT)) std::_Exit(3);
    std::_Exit(quitSignalRecorded() ? 0 : 1);
}

TEST_F(Runtime, QuitSignalsAreRecordedAndDoNotEndTheProcess) {
    EXPECT_EXIT(raiseQuitSignals(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(recordPendingQuit(SIGTERM), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(recordPendingQuit(SIGINT), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::runtime
