#pragma once
// Where the shell reports the page messages that it drops: standard error, a few lines a second.

#include <string_view>

#include <glib.h>

#include "shell/core/drop_reporter.hpp"

namespace vane {

// One for the whole process, shared by the bridges of every window, so that all frames of all
// pages together stay within the reporter's bound. While the reporter holds messages back, a
// timeout of the main loop is armed for the moment their summary is due, so that the summary of
// the last second also comes when the messages have stopped; otherwise there is no timer.
class DropLog {
public:
    DropLog() = default;
    DropLog(const DropLog&) = delete;
    DropLog& operator=(const DropLog&) = delete;
    ~DropLog();

    // A message was dropped; `line` tells why (one line, without a newline).
    void dropped(std::string_view line);

    // Writes the summary of what is still held back, for the end of the process.
    void flush();

private:
    static gboolean writeDueSummary(gpointer log);
    void arm();

    DropReporter reporter_;
    guint timer_ = 0;
};

}  // namespace vane
