#pragma once
// Keeps what the shell writes about dropped page messages within a few lines a second. GTK-free.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vane {

// Any frame of a page can post messages without the run's key as fast as it likes, and each one
// is dropped with a line on standard error. The reporter lets the first few lines of each
// one-second window through and counts the rest; once the window is over it gives one summary
// line, "vane: dropped N more page messages", with the number held back since the last line or
// summary. The window opens with the first dropped message after the last one ended. Time is
// passed in, so the reporter is the same whatever clock drives it.
class DropReporter {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t linesPerWindow = 5;
    static constexpr Clock::duration window = std::chrono::seconds(1);

    // A message was dropped at `now`, with `line` (no newline) to tell why. Returns what to
    // write: the summary of a window that is over, if something was held back in it, then
    // `line` when the window still lets lines through; each line ends with a newline. Returns
    // nothing when the message is only counted.
    std::string dropped(std::string_view line, Clock::time_point now);

    // When the summary of what is held back is due: present only while something is held back.
    // The caller checks back with `dueSummary` then, so the last window's summary also comes when
    // no message follows it.
    std::optional<Clock::time_point> nextSummaryAt() const;

    // The summary line (with its newline) if it is due at `now`, or nothing.
    std::string dueSummary(Clock::time_point now);

    // The summary line of what is held back, due or not (for the end of the process), or nothing
    // when nothing is.
    std::string summary();

private:
    std::optional<Clock::time_point> windowStart_;
    std::size_t lines_ = 0;   // lines written in the current window
    std::uint64_t held_ = 0;  // messages counted since the last line or summary
};

}  // namespace vane
