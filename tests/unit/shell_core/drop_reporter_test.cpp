#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/drop_reporter.hpp"

namespace vane {
namespace {

using std::chrono::milliseconds;
using Clock = DropReporter::Clock;

const Clock::time_point start{std::chrono::hours(1)};
Clock::time_point at(std::int64_t ms) { return start + milliseconds(ms); }

constexpr std::string_view line =
    "vane: dropped a page message whose bridge key does not match "
    "this run's";

// One thing that happens to the reporter: a message dropped at `ms`, the shell's timer checking
// back at `ms`, or the end of the process.
struct Event {
    enum Kind { Drop, Timer, Flush } kind;
    std::int64_t ms;
};

std::vector<Event> drops(std::int64_t from, std::int64_t step, int count) {
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) events.push_back({Event::Drop, from + step * i});
    return events;
}

std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Event> timer(std::int64_t ms) { return {{Event::Timer, ms}}; }
std::vector<Event> flush() { return {{Event::Flush, 0}}; }

// The N of a summary line "vane: dropped N more page messages" (no newline), or nothing. Read by
// hand: <regex> trips a false maybe-uninitialized warning of g++ 12 in the sanitizer build.
std::optional<std::uint64_t> summaryCount(std::string_view text) {
    constexpr std::string_view head = "vane: dropped ";
    constexpr std::string_view tail = " more page messages";
    if (!text.starts_with(head) || !text.ends_with(tail)) return std::nullopt;
    const std::string_view digits =
        text.substr(head.size(), text.size() - head.size() - tail.size());
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// What the reporter writes, with each dropped message's own line as "x" and each summary as
// "[N]"; anything else is kept as written, so that a wrong text shows.
std::string replay(DropReporter& reporter, const std::vector<Event>& events) {
    std::string written;
    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Drop: written += reporter.dropped(line, at(event.ms)); break;
        case Event::Timer: written += reporter.dueSummary(at(event.ms)); break;
        case Event::Flush: written += reporter.summary(); break;
        }
    }
    std::string shown;
    for (std::size_t from = 0; from < written.size();) {
        std::size_t end = written.find('\n', from);
        end = end == std::string::npos ? written.size() : end + 1;
        const std::string_view piece = std::string_view(written).substr(from, end - from);
        const auto n =
            piece.ends_with('\n') ? summaryCount(piece.substr(0, piece.size() - 1)) : std::nullopt;
        if (n) {
            shown += '[';
            shown += std::to_string(*n);
            shown += ']';
        } else {
            shown += piece;
        }
        from = end;
    }
    std::string out;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown.compare(at, line.size() + 1, std::string(line) + "\n") == 0) {
            out += 'x';
            at += line.size() + 1;
        } else {
            out += shown[at++];
        }
    }
    return out;
}

TEST(DropReporter, ArrivalPatterns) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a few, below the limit", drops(0, 10, 3) + timer(1000), "xxx"},
        {"exactly the limit", drops(0, 1, 5) + timer(1000) + flush(), "xxxxx"},
        {"one over the limit", drops(0, 1, 6) + timer(1000), "xxxxx[1]"},
        {"a burst, summed by the timer", drops(0, 1, 100) + timer(1000), "xxxxx[95]"},
        {"the timer before the window is over", drops(0, 1, 8) + timer(999) + timer(1000),
         "xxxxx[3]"},
        {"a late timer", drops(0, 1, 8) + timer(5000), "xxxxx[3]"},
        {"the next drop comes before the timer: summary first, then its own line",
         drops(0, 1, 8) + drops(1000, 1, 1) + timer(2000), "xxxxx[3]x"},
        {"a steady flood of 100 a second for 3 seconds",
         drops(0, 10, 100) + timer(1000) + drops(1000, 10, 100) + timer(2000) +
             drops(2000, 10, 100) + timer(3000),
         "xxxxx[95]xxxxx[95]xxxxx[95]"},
        {"the window opens with the first drop after the last one ended",
         drops(0, 1, 6) + timer(1000) + drops(1500, 1, 5) + drops(2200, 1, 2) + timer(2499) +
             timer(2500),
         "xxxxx[1]xxxxx[2]"},
        {"slow drops, one a second: every one gets its line", drops(0, 1000, 10) + timer(11000),
         "xxxxxxxxxx"},
        {"the end of the process writes what is held back", drops(0, 1, 7) + flush() + flush(),
         "xxxxx[2]"},
        {"nothing to flush", drops(0, 1, 2) + flush(), "xx"},
    };
    for (const Case& c : cases) {
        DropReporter reporter;
        EXPECT_EQ(replay(reporter, c.events), c.expected) << c.name;
        EXPECT_FALSE(reporter.nextSummaryAt()) << c.name;
    }
}

TEST(DropReporter, SummaryIsDueOnlyWhileSomethingIsHeldBack) {
    DropReporter reporter;
    for (int i = 0; i < 5; ++i) {
        reporter.dropped(line, at(100 + i));
        EXPECT_FALSE(reporter.nextSummaryAt()) << "after line " << i + 1;
    }
    EXPECT_EQ(reporter.dropped(line, at(400)), "");
    EXPECT_EQ(reporter.nextSummaryAt(), at(1100));
    EXPECT_EQ(reporter.dueSummary(at(1099)), "");
    EXPECT_EQ(reporter.nextSummaryAt(), at(1100));
    EXPECT_EQ(reporter.dueSummary(at(1100)), "vane: dropped 1 more page messages\n");
    EXPECT_FALSE(reporter.nextSummaryAt());
    EXPECT_EQ(reporter.dueSummary(at(5000)), "");
}

// However the messages come, every one is either a line of its own or counted in a summary; a
// window lets only its few lines through, so no second holds more than two windows' worth.
TEST(DropReporter, AFloodAddsUpAndStaysBounded) {
    struct Flood {
        std::int64_t stepMicroseconds;
        int count;
        std::int64_t timerEveryMs;  // 0: the timer never comes before the next drop
    };
    for (const Flood flood : {Flood{37, 300000, 1000}, Flood{3, 300000, 0}, Flood{999, 20000, 250},
                              Flood{1000000, 12, 1000}}) {
        DropReporter reporter;
        std::vector<Clock::time_point> lineTimes;
        std::uint64_t counted = 0;
        std::uint64_t summaries = 0;
        const auto take = [&](const std::string& text, Clock::time_point now) {
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t end = text.find('\n', from);
                ASSERT_NE(end, std::string::npos);
                const std::string written = text.substr(from, end - from);
                if (written == line) {
                    lineTimes.push_back(now);
                } else {
                    const auto n = summaryCount(written);
                    ASSERT_TRUE(n) << written;
                    counted += *n;
                    ++summaries;
                }
                from = end + 1;
            }
        };
        Clock::time_point now = start;
        std::int64_t nextTimer = flood.timerEveryMs;
        for (int i = 0; i < flood.count; ++i) {
            now = start + std::chrono::microseconds(flood.stepMicroseconds * i);
            while (flood.timerEveryMs != 0 && now >= at(nextTimer)) {
                take(reporter.dueSummary(at(nextTimer)), at(nextTimer));
                nextTimer += flood.timerEveryMs;
            }
            take(reporter.dropped(line, now), now);
        }
        take(reporter.summary(), now);
        const auto seconds = static_cast<std::uint64_t>((now - start) / std::chrono::seconds(1));
        SCOPED_TRACE(testing::Message() << flood.count << " drops over " << seconds << " s");
        EXPECT_EQ(lineTimes.size() + counted, static_cast<std::uint64_t>(flood.count));
        EXPECT_LE(lineTimes.size(), DropReporter::linesPerWindow * (seconds + 1));
        EXPECT_LE(summaries, seconds + 1);
        constexpr std::size_t most = 2 * DropReporter::linesPerWindow;
        for (std::size_t i = 0; i + most < lineTimes.size(); ++i) {
            ASSERT_GE(lineTimes[i + most] - lineTimes[i], DropReporter::window)
                << "more than " << most << " lines within a second, from line " << i;
        }
    }
}

}  // namespace
}  // namespace vane
