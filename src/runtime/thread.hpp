#pragma once
// Threads with a chosen name and stack size, joinable, whose failure is reported to the joiner.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <pthread.h>

#include "base/located_error.hpp"
#include "runtime/failure.hpp"
#include "runtime/os_error.hpp"

namespace quorvane::runtime {

struct ThreadConfig {
    // The full name, used in the thread's failure reports; its first 15 bytes become the
    // thread's name in the operating system.
    std::string name;
    // Bytes of stack, reserved when the thread is created.
    std::size_t stackSize;
};

namespace detail {

class ThreadBody {
public:
    virtual ~ThreadBody() = default;
    virtual void run() = 0;
};

// Writes the running thread's failure report for the exception being handled (one that the
// standard library or a constructor raised; the program's own code returns its errors).
void reportCurrentException();

std::variant<pthread_t, OsError> startThread(std::string name, std::size_t stackSize,
                                             std::unique_ptr<ThreadBody> body);
std::optional<OsError> joinThread(pthread_t thread);

template <class T, class F>
class ThreadBodyOf final : public ThreadBody {
public:
    ThreadBodyOf(F function, std::shared_ptr<std::optional<T>> outcome)
        : function_(std::move(function)), outcome_(std::move(outcome)) {}

    void run() override {
        try {
            auto result = function_();
            if (const auto* error = std::get_if<LocatedError>(&result)) {
                writeFailureReport(error->message, error->location);
            } else {
                outcome_->emplace(std::get<T>(std::move(result)));
            }
        } catch (...) {
            reportCurrentException();
        }
    }

private:
    F function_;
    std::shared_ptr<std::optional<T>> outcome_;
};

}  // namespace detail

// A started thread, to be joined once.
template <class T>
class JoinHandle {
public:
    JoinHandle(pthread_t thread, std::shared_ptr<std::optional<T>> outcome)
        : thread_(thread), outcome_(std::move(outcome)) {}

    // Waits without a time limit. The result is the thread's return value, or nothing when the
    // thread failed (its failure report is already written); an error when the wait itself fails.
    std::variant<std::optional<T>, OsError> join() && {
        if (std::optional<OsError> error = detail::joinThread(thread_)) return *error;
        return std::move(*outcome_);
    }

private:
    pthread_t thread_;
    std::shared_ptr<std::optional<T>> outcome_;
};

// Starts a thread that runs `function` (which it owns and which returns a std::variant<T,
// LocatedError>) and keeps the value for the join. An error, or an exception that leaves
// `function`, is the thread's failure: the thread writes its failure report, at the place that
// the error names, and the join yields nothing.
template <class F, class T = std::variant_alternative_t<0, std::invoke_result_t<F&>>>
auto spawn(ThreadConfig config, F function) -> std::variant<JoinHandle<T>, OsError> {
    auto outcome = std::make_shared<std::optional<T>>();
    auto body = std::make_unique<detail::ThreadBodyOf<T, F>>(std::move(function), outcome);
    auto started = detail::startThread(std::move(config.name), config.stackSize, std::move(body));
    if (OsError* error = std::get_if<OsError>(&started)) return *error;
    return JoinHandle<T>(std::get<pthread_t>(started), std::move(outcome));
}

}  // namespace quorvane::runtime
