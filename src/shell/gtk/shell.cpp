#include "shell/gtk/shell.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include "base/debug_text.hpp"
#include "runtime/failure.hpp"
#include "runtime/signals.hpp"
#include "shell/core/command_groups.hpp"
#include "shell/core/page_bridge.hpp"
#include "shell/gtk/app_window.hpp"
#include "shell/gtk/browsing_profile.hpp"
#include "shell/gtk/display_loss.hpp"
#include "shell/gtk/drop_log.hpp"

namespace vane {
namespace {

// The folder of the program's own executable, where the resources live.
std::filesystem::path resourceFolder() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

// Only a fixed runtime folder acts at run time: the web runtime is looked for there.
void applyWebRuntimeInstallMode(const quorvane::WebRuntimeInstallMode& mode) {
    if (const auto* fixed = std::get_if<quorvane::FixedRuntimeMode>(&mode)) {
        const std::filesystem::path folder = resourceFolder() / fixed->folder;
        setenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str(), 1);
    }
}

// The running shell: owns the context for the rest of the process.
class RunningShell {
public:
    RunningShell(quorvane::AppContext context, CommandGroups groups, std::string key,
                 std::string startupScript)
        : context_(std::move(context)),
          groups_(std::move(groups)),
          key_(std::move(key)),
          startupScript_(std::move(startupScript)) {}

    [[noreturn]] void run() {
        // The event loop takes SIGTERM and SIGINT over from the record that main set up first
        // (g_unix_signal_add replaces a signal's handler). A quit recorded before that, while
        // the context was built or the display opened, ends the run here, before any window,
        // profile or engine process exists.
        g_unix_signal_add(SIGTERM, &RunningShell::quitSignal, this);
        g_unix_signal_add(SIGINT, &RunningShell::quitSignal, this);
        if (!quorvane::runtime::quitSignalRecorded()) {
            setUpSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, &RunningShell::setUp, this, nullptr);
            gtk_main();
        }
        // The last window is gone: the web views are destroyed; releasing the profile lets the
        // engine write out cookies and storage before the process ends.
        windows_.clear();
        if (profile_) profile_->close();
        drops_.flush();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }

private:
    // Inside the event loop: the windows of the list whose `create` is true, in list order,
    // then the asset table's set-up, then the shell's set-up step (the default one does
    // nothing).
    static gboolean setUp(gpointer shell) {
        auto& self = *static_cast<RunningShell*>(shell);
        self.setUpSource_ = 0;
        self.profile_ = quorvane::runtime::expect(
            BrowsingProfile::open(self.context_.settings.identifier, *self.context_.assets));
        const BridgeEndpoint bridge{self.key_, self.context_.commandAuthority, self.groups_,
                                    self.drops_};
        for (const quorvane::WindowSettings& settings : self.context_.settings.windows) {
            if (!settings.create) continue;
            self.windows_.push_back(std::make_unique<AppWindow>(
                settings, self.context_.defaultWindowIcon, self.profile_->webContext(),
                self.startupScript_, bridge,
                [&self](AppWindow& window) { self.windowDestroyed(window); }));
        }
        self.context_.assets->setupAssets();
        return G_SOURCE_REMOVE;
    }

    void windowDestroyed(AppWindow& window) {
        std::erase_if(windows_, [&](const auto& open) { return open.get() == &window; });
        if (windows_.empty()) gtk_main_quit();
    }

    // SIGTERM and SIGINT close every window, as closing the last window does. Before the
    // set-up has run, it no longer runs: the loop ends with nothing made.
    static gboolean quitSignal(gpointer shell) {
        auto& self = *static_cast<RunningShell*>(shell);
        if (self.windows_.empty()) {
            if (self.setUpSource_ != 0) {
                g_source_remove(self.setUpSource_);
                self.setUpSource_ = 0;
            }
            gtk_main_quit();
        } else {
            std::vector<AppWindow*> open;
            for (const auto& window : self.windows_) open.push_back(window.get());
            for (AppWindow* window : open) window->close();
        }
        return G_SOURCE_CONTINUE;
    }

    quorvane::AppContext context_;
    CommandGroups groups_;
    std::string key_;
    std::string startupScript_;
    DropLog drops_;  // before the windows, whose bridges report to it
    std::unique_ptr<BrowsingProfile> profile_;
    std::vector<std::unique_ptr<AppWindow>> windows_;
    guint setUpSource_ = 0;  // while the set-up waits for the loop
};

}  // namespace

std::string BuildFailure::debugForm() const {
    switch (kind) {
    case Kind::EventLoopCreation:
        return "EventLoopCreation(" + quorvane::debugQuoted(message) + ")";
    }
    return quorvane::debugQuoted(message);
}

Shell::Shell()
    : bridgeKey_(quorvane::runtime::expect(drawBridgeKey())),
      startupScript_(bridgeStartupScript(bridgeKey_)) {}

BuildFailure Shell::run(quorvane::AppContext context) && {
    applyWebRuntimeInstallMode(context.settings.packaging.webRuntimeInstallMode);
    // The client reads no command-line argument, GTK's own included.
    if (!gtk_init_check(nullptr, nullptr)) {
        return BuildFailure{BuildFailure::Kind::EventLoopCreation, "cannot open display"};
    }
    reportLostDisplay(gdk_display_get_default());
    CommandGroups groups = CommandGroups::builtIn(context.settings.pluginSettings);
    RunningShell running(std::move(context), std::move(groups), std::move(bridgeKey_),
                         std::move(startupScript_));
    running.run();
}

}  // namespace vane
