#include "runtime/failure.hpp"

#include <cstdio>
#include <string>

#include <unistd.h>

#include "runtime/signals.hpp"

namespace quorvane::runtime {
namespace {

thread_local std::string_view currentThreadName;

std::string_view threadNameForReport() {
    if (!currentThreadName.empty()) return currentThreadName;
    return gettid() == getpid() ? std::string_view("main") : std::string_view("<unnamed>");
}

}  // namespace

void setCurrentThreadName(std::string_view name) { currentThreadName = name; }

void writeFailureReport(std::string_view message, const SourceLocation& location) {
    std::string report = "thread '";
    report += threadNameForReport();
    report += "' (" + std::to_string(gettid()) + ") failed at ";
    report += location.file_name();
    report +=
        ':' + std::to_string(location.line()) + ':' + std::to_string(location.column()) + ":\n";
    report += message;
    report += "\nnote: run the client under gdb (gdb -ex run <client>) for a backtrace\n";
    ignoreBrokenPipe();
    std::fflush(stdout);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
}

void fail(std::string_view message, SourceLocation location) {
    writeFailureReport(message, location);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(failureExitStatus);
}

void exitWithLine(std::string_view line) {
    ignoreBrokenPipe();
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(failureExitStatus);
}

}  // namespace quorvane::runtime
