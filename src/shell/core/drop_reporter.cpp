#include "shell/core/drop_reporter.hpp"

namespace vane {

std::string DropReporter::dropped(std::string_view line, Clock::time_point now) {
    std::string out;
    if (windowStart_ && now - *windowStart_ >= window) {
        out = summary();
        windowStart_.reset();
    }
    if (!windowStart_) {
        windowStart_ = now;
        lines_ = 0;
    }
    if (lines_ < linesPerWindow) {
        ++lines_;
        out.append(line);
        out += '\n';
    } else {
        ++held_;
    }
    return out;
}

std::optional<DropReporter::Clock::time_point> DropReporter::nextSummaryAt() const {
    if (held_ == 0) return std::nullopt;
    return *windowStart_ + window;
}

std::string DropReporter::dueSummary(Clock::time_point now) {
    if (held_ == 0 || now - *windowStart_ < window) return {};
    windowStart_.reset();
    return summary();
}

std::string DropReporter::summary() {
    if (held_ == 0) return {};
    std::string out = "vane: dropped " + std::to_string(held_) + " more page messages\n";
    held_ = 0;
    return out;
}

}  // namespace vane
