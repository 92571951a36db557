#pragma once
// One window of the application with its web view, made from its window settings.

#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "context/product_info.hpp"
#include "context/window_settings.hpp"
#include "shell/core/command_groups.hpp"
#include "shell/gtk/drop_log.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace vane {

// What every window's bridge answers with: the run's key, the authority and the groups; and
// where it reports the messages that it drops.
struct BridgeEndpoint {
    const std::string& key;
    const quorvane::CommandAuthority& authority;
    const CommandGroups& groups;
    DropLog& drops;
};

class AppWindow {
public:
    // Creates the window, shows it and starts loading its web view. `onDestroyed` is called
    // once, when the window has been destroyed (closed by the user or by the shell).
    AppWindow(const quorvane::WindowSettings& settings,
              const std::optional<quorvane::RgbaIcon>& icon, WebKitWebContext* webContext,
              const std::string& startupScript, const BridgeEndpoint& bridge,
              std::function<void(AppWindow&)> onDestroyed);
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
    ~AppWindow();

    // Destroys the window and its web view, as closing it does.
    void close();

private:
    static gboolean answerMessage(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer window);
    static void destroyed(GtkWidget* widget, gpointer window);

    std::string label_;
    bool open_ = true;
    BridgeEndpoint bridge_;
    std::function<void(AppWindow&)> onDestroyed_;
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<WebKitUserContentManager> contentManager_;
    GObjectPtr<WebKitWebView> webView_;
    SignalConnection messageConnection_;
    SignalConnection destroyConnection_;
};

}  // namespace vane
