#include "shell/gtk/drop_log.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace vane {
namespace {

void write(const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

DropLog::~DropLog() {
    if (timer_ != 0) g_source_remove(timer_);
}

void DropLog::dropped(std::string_view line) {
    write(reporter_.dropped(line, DropReporter::Clock::now()));
    arm();
}

void DropLog::flush() { write(reporter_.summary()); }

void DropLog::arm() {
    const auto due = reporter_.nextSummaryAt();
    if (timer_ != 0 || !due) return;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - DropReporter::Clock::now());
    const auto ms = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
    timer_ = g_timeout_add(ms, &DropLog::writeDueSummary, this);
}

gboolean DropLog::writeDueSummary(gpointer log) {
    auto& self = *static_cast<DropLog*>(log);
    self.timer_ = 0;
    write(self.reporter_.dueSummary(DropReporter::Clock::now()));
    self.arm();  // still held back if the main loop woke a little early
    return G_SOURCE_REMOVE;
}

}  // namespace vane
