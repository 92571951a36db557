#include "shell/gtk/app_window.hpp"

#include <cmath>
#include <string>

#include "shell/core/asset_origin.hpp"
#include "shell/core/bridge_decision.hpp"
#include "shell/core/page_bridge.hpp"
#include "shell/gtk/page_message.hpp"

namespace vane {
namespace {

int logicalPixels(double value) { return static_cast<int>(std::lround(value)); }

void applyGeometry(GtkWindow* window, const quorvane::WindowSettings& settings) {
    gtk_window_set_default_size(window, logicalPixels(settings.width),
                                logicalPixels(settings.height));
    GdkGeometry geometry{};
    int hints = 0;
    if (settings.minWidth || settings.minHeight) {
        geometry.min_width = logicalPixels(settings.minWidth.value_or(0));
        geometry.min_height = logicalPixels(settings.minHeight.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.maxWidth || settings.maxHeight) {
        geometry.max_width = settings.maxWidth ? logicalPixels(*settings.maxWidth) : G_MAXINT;
        geometry.max_height = settings.maxHeight ? logicalPixels(*settings.maxHeight) : G_MAXINT;
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    }
    if (settings.center) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    } else if (settings.x && settings.y) {
        gtk_window_move(window, logicalPixels(*settings.x), logicalPixels(*settings.y));
    }
}

void applyIcon(GtkWindow* window, const quorvane::RgbaIcon& icon) {
    const auto pixels = icon.pixels();
    const auto width = static_cast<int>(icon.width);
    const auto height = static_cast<int>(icon.height);
    if (pixels.size() != std::size_t{icon.width} * icon.height * 4) return;
    const GBytesPtr bytes(g_bytes_new(pixels.data(), pixels.size()));
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4));
    gtk_window_set_icon(window, pixbuf.get());
}

// The address that the web view loads first.
std::string firstAddress(const quorvane::WindowUrl& url) {
    if (const auto* web = std::get_if<quorvane::ExternalUrl>(&url)) return web->url.text;
    if (const auto* other = std::get_if<quorvane::CustomSchemeUrl>(&url)) return other->url.text;
    std::string_view path = std::get<quorvane::AssetPath>(url).path;
    if (path.starts_with('/')) path.remove_prefix(1);
    return std::string(assetScheme) + "://" + std::string(assetHost) + "/" + std::string(path);
}

using JsValue = GObjectPtr<JSCValue>;

JsValue jsString(JSCContext* context, std::string_view text) {
    const GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
    return JsValue::adopt(jsc_value_new_string_from_bytes(context, bytes.get()));
}

// {ok: true, value} or {error: "<text>"}, from which the page's script settles the call.
JsValue replyValue(JSCContext* context, const Answer& answer) {
    auto reply = JsValue::adopt(jsc_value_new_object(context, nullptr, nullptr));
    if (const auto* resolved = std::get_if<Resolved>(&answer)) {
        const auto ok = JsValue::adopt(jsc_value_new_boolean(context, TRUE));
        const std::string json =
            resolved->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const auto value = JsValue::adopt(jsc_value_new_from_json(context, json.c_str()));
        jsc_value_object_set_property(reply.get(), "ok", ok.get());
        jsc_value_object_set_property(reply.get(), "value", value.get());
    } else {
        const auto error = jsString(context, std::get<Rejected>(answer).text);
        jsc_value_object_set_property(reply.get(), "error", error.get());
    }
    return reply;
}

}  // namespace

AppWindow::AppWindow(const quorvane::WindowSettings& settings,
                     const std::optional<quorvane::RgbaIcon>& icon, WebKitWebContext* webContext,
                     const std::string& startupScript, const BridgeEndpoint& bridge,
                     std::function<void(AppWindow&)> onDestroyed)
    : label_(settings.label), bridge_(bridge), onDestroyed_(std::move(onDestroyed)) {
    // A new toplevel is not floating: its one reference is GTK's, dropped when the window is
    // destroyed, so window_ holds one of its own beside it.
    window_ = GObjectPtr<GtkWindow>::borrow(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    GtkWindow* window = window_.get();
    gtk_window_set_title(window, settings.title.c_str());
    applyGeometry(window, settings);
    gtk_window_set_resizable(window, settings.resizable);
    gtk_window_set_decorated(window, settings.decorations);
    if (icon) applyIcon(window, *icon);

    contentManager_ =
        GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const GHandle<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(startupScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(contentManager_.get(), script.get());
    const std::string handlerName(bridgeHandlerName);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        contentManager_.get(), handlerName.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handlerName;
    messageConnection_ = SignalConnection(contentManager_.get(), signal.c_str(),
                                          G_CALLBACK(&AppWindow::answerMessage), this);

    // A new web view is floating until it is packed: webView_ takes that reference over, and
    // the window adds one of its own when the view is packed into it.
    webView_ = GObjectPtr<WebKitWebView>::sink(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext,
                                     "user-content-manager", contentManager_.get(), nullptr)));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webView_.get()));
    destroyConnection_ =
        SignalConnection(window, "destroy", G_CALLBACK(&AppWindow::destroyed), this);

    webkit_web_view_load_uri(webView_.get(), firstAddress(settings.url).c_str());
    if (settings.visible) {
        gtk_widget_show_all(GTK_WIDGET(window));
        if (settings.focus) gtk_window_present(window);
    }
}

AppWindow::~AppWindow() {
    messageConnection_.disconnect();
    destroyConnection_.disconnect();
    if (open_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void AppWindow::close() {
    if (open_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void AppWindow::destroyed(GtkWidget*, gpointer window) {
    auto& self = *static_cast<AppWindow*>(window);
    self.open_ = false;
    // The page's web process goes first, while its window still exists: left to wind down on
    // its own it could still be loading when the profile's network process ends, and report
    // those loads as the engine's internal errors on standard error. What the page stored has
    // already reached the network process, which writes it out when the profile is released.
    webkit_web_view_terminate_web_process(self.webView_.get());
    self.destroyConnection_.disconnect();
    // The callback may destroy this window; it runs from a copy of its own.
    auto onDestroyed = std::move(self.onDestroyed_);
    onDestroyed(self);
}

// A message that is not a bridge message with the run's key gets no answer: the handler leaves
// the reply alone (WebKit settles it with undefined) and reports the mismatch to the shell's
// drop log, which keeps such lines to a few a second.
gboolean AppWindow::answerMessage(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer window) {
    const auto& self = *static_cast<const AppWindow*>(window);
    const char* uri = webkit_web_view_get_uri(self.webView_.get());
    const PageContext page{self.label_, self.label_, uri != nullptr ? uri : ""};
    DecidedMessage decided =
        decideMessage(PageMessage(message), self.bridge_.key, page, self.bridge_.authority);
    if (const auto* dropped = std::get_if<Dropped>(&decided.decision)) {
        self.bridge_.drops.dropped(dropped->reason);
        return FALSE;
    }
    std::optional<Answer> answer = answerFor(std::move(decided), self.bridge_.groups);
    if (!answer) return FALSE;
    const JsValue value = replyValue(jsc_value_get_context(message), *answer);
    webkit_script_message_reply_return_value(reply, value.get());
    return TRUE;
}

}  // namespace vane
