#include "runtime/thread.hpp"

#include <exception>

#include "runtime/failure.hpp"

namespace quorvane::runtime::detail {
namespace {

// Linux keeps 15 bytes of a thread's name (16 with the terminator).
constexpr std::size_t osThreadNameBytes = 15;

struct ThreadStart {
    std::string name;
    std::unique_ptr<ThreadBody> body;
};

void* runThread(void* argument) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    setCurrentThreadName(start->name);
    std::string osName = start->name.substr(0, osThreadNameBytes);
    pthread_setname_np(pthread_self(), osName.c_str());
    start->body->run();
    return nullptr;
}

}  // namespace

void reportCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        writeFailureReport(error.what(), SourceLocation::current());
    } catch (...) {
        writeFailureReport("the thread ended with an exception that is not a std::exception",
                           SourceLocation::current());
    }
}

std::variant<pthread_t, OsError> startThread(std::string name, std::size_t stackSize,
                                             std::unique_ptr<ThreadBody> body) {
    pthread_attr_t attributes;
    if (int code = pthread_attr_init(&attributes); code != 0) return OsError{code};
    // glibc maps the stack with this size when the thread is created; the pages are committed
    // only as the thread touches them.
    if (int code = pthread_attr_setstacksize(&attributes, stackSize); code != 0) {
        pthread_attr_destroy(&attributes);
        return OsError{code};
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});
    pthread_t thread;
    int code = pthread_create(&thread, &attributes, runThread, start.get());
    pthread_attr_destroy(&attributes);
    if (code != 0) return OsError{code};
    start.release();  // the thread owns it now
    return thread;
}

std::optional<OsError> joinThread(pthread_t thread) {
    if (int code = pthread_join(thread, nullptr); code != 0) return OsError{code};
    return std::nullopt;
}

}  // namespace quorvane::runtime::detail
