/* The floor of what the client can reach: GTK 3 and one WebKitGTK web view loading one address,
 * nothing else. The address is compiled in (FLOOR_URL), as the client's is. The window has the
 * client's default size, and the web view keeps a persistent browsing profile (website data and
 * cookies) below the XDG data and cache folders, as the client's does, so that both pay for the
 * same things.
 *
 * Built with FLOOR_BRIDGE it is the floor of the bridge's round trip as well: the page gets a
 * window.__vaneBridge.invoke that posts to a script message handler "vane", which answers every
 * message at once with a fixed refusal, without reading it. Built with FLOOR_BRIDGE_SIZED as well,
 * it answers each message with a text as long as the client's refusal ("Command ", the command, "
 * not allowed by ACL"), read straight off the message, so that under a flood both carry the same
 * bytes. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#ifndef FLOOR_URL
#error "FLOOR_URL must name the address to load"
#endif
#ifndef FLOOR_PROFILE
#error "FLOOR_PROFILE must name the browsing profile's folder"
#endif

#ifdef FLOOR_BRIDGE
static const char bridge_script[] =
    "window.__vaneBridge = Object.freeze({invoke: function (command, args) {"
    "  return window.webkit.messageHandlers.vane.postMessage({command: command, args: args})"
    "      .then(function (reply) { throw reply.error; });"
    "}});";

#ifdef FLOOR_BRIDGE_SIZED
static JSCValue* sized_refusal(JSCValue* message) {
    JSCContext* context = jsc_value_get_context(message);
    JSCValue* command = jsc_value_object_get_property(message, "command");
    GBytes* text = jsc_value_to_string_as_bytes(command);
    g_object_unref(command);
    gsize size = 0;
    const guint8* bytes = g_bytes_get_data(text, &size);
    static const char before[] = "Command ";
    static const char after[] = " not allowed by ACL";
    GByteArray* refusal = g_byte_array_sized_new((guint)(size + sizeof before + sizeof after));
    g_byte_array_append(refusal, (const guint8*)before, sizeof before - 1);
    if (size > 0) g_byte_array_append(refusal, bytes, (guint)size);
    g_byte_array_append(refusal, (const guint8*)after, sizeof after - 1);
    g_bytes_unref(text);
    GBytes* joined = g_byte_array_free_to_bytes(refusal);
    JSCValue* error = jsc_value_new_string_from_bytes(context, joined);
    g_bytes_unref(joined);
    JSCValue* value = jsc_value_new_object(context, NULL, NULL);
    jsc_value_object_set_property(value, "error", error);
    g_object_unref(error);
    return value;
}
#endif

static gboolean answer(WebKitUserContentManager* manager, JSCValue* message,
                       WebKitScriptMessageReply* reply, gpointer data) {
    (void)manager;
    (void)data;
#ifdef FLOOR_BRIDGE_SIZED
    JSCValue* value = sized_refusal(message);
#else
    JSCValue* value =
        jsc_value_new_from_json(jsc_value_get_context(message), "{\"error\":\"refused\"}");
#endif
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

static WebKitUserContentManager* bridge_content(void) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "vane", NULL);
    g_signal_connect(content, "script-message-with-reply-received::vane", G_CALLBACK(answer), NULL);
    return content;
}
#endif

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);

    char* data_dir = g_build_filename(g_get_user_data_dir(), FLOOR_PROFILE, NULL);
    char* cache_dir = g_build_filename(g_get_user_cache_dir(), FLOOR_PROFILE, NULL);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
    char* cookies = g_build_filename(data_dir, "cookies.sqlite", NULL);
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    g_free(data_dir);
    g_free(cache_dir);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

#ifdef FLOOR_BRIDGE
    WebKitUserContentManager* content = bridge_content();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, NULL));
    g_object_unref(content);
#else
    GtkWidget* view = webkit_web_view_new_with_context(context);
#endif
    g_object_unref(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), FLOOR_URL);
    gtk_widget_show_all(window);

    gtk_main();
    return 0;
}
