// Window settings read from JSON: keys and their spellings, defaults, letter-case rules, value
// shapes, and refusal of every input that is not exactly one valid settings object.

#include "settings_reader/window_settings_json.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/url.hpp"
#include "context/window_settings.hpp"

namespace quorvane {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Kind = WindowSettingsJsonError::Kind;

Url parsed(std::string_view text) {
    auto result = parseUrl(text);
    if (const auto* error = std::get_if<UrlParseError>(&result)) {
        ADD_FAILURE() << "test URL does not parse: " << error->debugForm();
        return {};
    }
    return std::get<Url>(std::move(result));
}

// Reads `json` and compares the whole record with `expected`.
void expectRecord(std::string_view json, const WindowSettings& expected) {
    const auto result = windowSettingsFromJson(json);
    if (const auto* error = std::get_if<WindowSettingsJsonError>(&result)) {
        ADD_FAILURE() << error->message;
        return;
    }
    EXPECT_TRUE(std::get<WindowSettings>(result) == expected);
}

// Every setting given, none at its default: once under the lowerCamelCase keys and once under
// the hyphenated ones (`windowClassname` has none).
constexpr std::string_view everySettingCamel = R"({
  "label": "panel", "create": false, "url": "https://painel.example.com/?desktop=1",
  "userAgent": "QuorvaneTest/1", "dragDropEnabled": false, "center": true,
  "x": 10.5, "y": -20, "width": 1440, "height": 900,
  "minWidth": 1024, "minHeight": 700, "maxWidth": 2000, "maxHeight": 1500.25,
  "preventOverflow": {"width": 4294967295, "height": 0},
  "resizable": false, "maximizable": false, "minimizable": false, "closable": false,
  "title": "Quorvane — painel", "fullscreen": true, "focus": false, "focusable": false,
  "transparent": true, "maximized": true, "visible": false, "decorations": false,
  "alwaysOnBottom": true, "alwaysOnTop": true, "visibleOnAllWorkspaces": true,
  "contentProtected": true, "skipTaskbar": true, "windowClassname": "QuorvaneWindow",
  "theme": "Dark", "titleBarStyle": "OVERLAY", "trafficLightPosition": {"x": 12, "y": 16.25},
  "hiddenTitle": true, "acceptFirstMouse": true, "tabbingIdentifier": "tabs",
  "additionalBrowserArgs": "--lang=pt-BR", "shadow": false,
  "windowEffects": {"effects": ["mica", "fullScreenUi", "acrylic"], "state": "inactive",
                    "radius": 8, "color": "#10203040"},
  "incognito": true, "parent": "owner", "proxyUrl": "http://127.0.0.1:3128",
  "zoomHotkeysEnabled": true, "browserExtensionsEnabled": true, "useHttpsScheme": true,
  "devtools": false, "backgroundColor": [1, 2, 255], "backgroundThrottling": "throttle",
  "javascriptDisabled": true, "allowLinkPreview": false, "disableInputAccessoryView": true,
  "dataDirectory": "/tmp/quorvane-data",
  "dataStoreIdentifier": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255],
  "scrollBarStyle": "fluentOverlay", "activityName": "main-activity",
  "createdByActivityName": "launcher", "requestedBySceneIdentifier": "scene-1",
  "generalAutofillEnabled": false
})";

constexpr std::string_view everySettingHyphenated = R"({
  "label": "panel", "create": false, "url": "https://painel.example.com/?desktop=1",
  "user-agent": "QuorvaneTest/1", "drag-drop-enabled": false, "center": true,
  "x": 10.5, "y": -20, "width": 1440, "height": 900,
  "min-width": 1024, "min-height": 700, "max-width": 2000, "max-height": 1500.25,
  "prevent-overflow": {"width": 4294967295, "height": 0},
  "resizable": false, "maximizable": false, "minimizable": false, "closable": false,
  "title": "Quorvane — painel", "fullscreen": true, "focus": false, "focusable": false,
  "transparent": true, "maximized": true, "visible": false, "decorations": false,
  "always-on-bottom": true, "always-on-top": true, "visible-on-all-workspaces": true,
  "content-protected": true, "skip-taskbar": true, "windowClassname": "QuorvaneWindow",
  "theme": "Dark", "title-bar-style": "OVERLAY", "traffic-light-position": {"x": 12, "y": 16.25},
  "hidden-title": true, "accept-first-mouse": true, "tabbing-identifier": "tabs",
  "additional-browser-args": "--lang=pt-BR", "shadow": false,
  "window-effects": {"effects": ["mica", "fullScreenUi", "acrylic"], "state": "inactive",
                     "radius": 8, "color": "#10203040"},
  "incognito": true, "parent": "owner", "proxy-url": "http://127.0.0.1:3128",
  "zoom-hotkeys-enabled": true, "browser-extensions-enabled": true, "use-https-scheme": true,
  "devtools": false, "background-color": [1, 2, 255], "background-throttling": "throttle",
  "javascript-disabled": true, "allow-link-preview": false,
  "disable-input-accessory-view": true, "data-directory": "/tmp/quorvane-data",
  "data-store-identifier": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255],
  "scroll-bar-style": "fluentOverlay", "activity-name": "main-activity",
  "created-by-activity-name": "launcher", "requested-by-scene-identifier": "scene-1",
  "general-autofill-enabled": false
})";

WindowSettings everySettingExpected() {
    WindowSettings s;
    s.label = "panel";
    s.create = false;
    s.url = ExternalUrl{parsed("https://painel.example.com/?desktop=1")};
    s.userAgent = "QuorvaneTest/1";
    s.dragDropEnabled = false;
    s.center = true;
    s.x = 10.5;
    s.y = -20;
    s.width = 1440;
    s.height = 900;
    s.minWidth = 1024;
    s.minHeight = 700;
    s.maxWidth = 2000;
    s.maxHeight = 1500.25;
    s.preventOverflow = PreventOverflowMargin{4294967295U, 0};
    s.resizable = false;
    s.maximizable = false;
    s.minimizable = false;
    s.closable = false;
    s.title = "Quorvane — painel";
    s.fullscreen = true;
    s.focus = false;
    s.focusable = false;
    s.transparent = true;
    s.maximized = true;
    s.visible = false;
    s.decorations = false;
    s.alwaysOnBottom = true;
    s.alwaysOnTop = true;
    s.visibleOnAllWorkspaces = true;
    s.contentProtected = true;
    s.skipTaskbar = true;
    s.windowClassname = "QuorvaneWindow";
    s.theme = Theme::Dark;
    s.titleBarStyle = TitleBarStyle::Overlay;
    s.trafficLightPosition = LogicalPosition{12, 16.25};
    s.hiddenTitle = true;
    s.acceptFirstMouse = true;
    s.tabbingIdentifier = "tabs";
    s.additionalBrowserArgs = "--lang=pt-BR";
    s.shadow = false;
    s.windowEffects =
        WindowEffects{{WindowEffect::Mica, WindowEffect::FullScreenUi, WindowEffect::Acrylic},
                      WindowEffectState::Inactive,
                      8.0,
                      Color{0x10, 0x20, 0x30, 0x40}};
    s.incognito = true;
    s.parent = "owner";
    s.proxyUrl = parsed("http://127.0.0.1:3128");
    s.zoomHotkeysEnabled = true;
    s.browserExtensionsEnabled = true;
    s.useHttpsScheme = true;
    s.devtools = false;
    s.backgroundColor = Color{1, 2, 255, 255};
    s.backgroundThrottling = BackgroundThrottlingPolicy::Throttle;
    s.javascriptDisabled = true;
    s.allowLinkPreview = false;
    s.disableInputAccessoryView = true;
    s.dataDirectory = "/tmp/quorvane-data";
    s.dataStoreIdentifier =
        std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
    s.scrollBarStyle = ScrollBarStyle::FluentOverlay;
    s.activityName = "main-activity";
    s.createdByActivityName = "launcher";
    s.requestedBySceneIdentifier = "scene-1";
    s.generalAutofillEnabled = false;
    return s;
}

TEST(WindowSettingsJson, EverySettingUnderEitherSpelling) {
    const WindowSettings expected = everySettingExpected();
    for (const std::string_view json : {everySettingCamel, everySettingHyphenated}) {
        expectRecord(json, expected);
    }
}

// One row per setting of the window format, in its order: the spellings a document may name it
// by, a value other than its default, and the change that value makes to the default record.
struct SettingRow {
    std::vector<std::string_view> spellings;  // lowerCamelCase first
    std::string_view value;                   // JSON text
    std::function<void(WindowSettings&)> change;
};

const std::vector<SettingRow>& settingRows() {
    using S = WindowSettings;
    // Kept as written (one row per setting).
    // clang-format off
    static const std::vector<SettingRow> rows = {
        {{"label"}, R"("panel")", [](S& s) { s.label = "panel"; }},
        {{"create"}, "false", [](S& s) { s.create = false; }},
        {{"url"}, R"("https://painel.example.com/?desktop=1")",
         [](S& s) { s.url = ExternalUrl{parsed("https://painel.example.com/?desktop=1")}; }},
        {{"userAgent", "user-agent"}, R"("QuorvaneTest/1")", [](S& s) { s.userAgent = "QuorvaneTest/1"; }},
        {{"dragDropEnabled", "drag-drop-enabled"}, "false", [](S& s) { s.dragDropEnabled = false; }},
        {{"center"}, "true", [](S& s) { s.center = true; }},
        {{"x"}, "10.5", [](S& s) { s.x = 10.5; }},
        {{"y"}, "-20", [](S& s) { s.y = -20; }},
        {{"width"}, "1440", [](S& s) { s.width = 1440; }},
        {{"height"}, "900", [](S& s) { s.height = 900; }},
        {{"minWidth", "min-width"}, "1024", [](S& s) { s.minWidth = 1024; }},
        {{"minHeight", "min-height"}, "700", [](S& s) { s.minHeight = 700; }},
        {{"maxWidth", "max-width"}, "2000", [](S& s) { s.maxWidth = 2000; }},
        {{"maxHeight", "max-height"}, "1500.25", [](S& s) { s.maxHeight = 1500.25; }},
        {{"preventOverflow", "prevent-overflow"}, R"({"width": 4294967295, "height": 3})",
         [](S& s) { s.preventOverflow = PreventOverflowMargin{4294967295U, 3}; }},
        {{"resizable"}, "false", [](S& s) { s.resizable = false; }},
        {{"maximizable"}, "false", [](S& s) { s.maximizable = false; }},
        {{"minimizable"}, "false", [](S& s) { s.minimizable = false; }},
        {{"closable"}, "false", [](S& s) { s.closable = false; }},
        {{"title"}, R"("Quorvane")", [](S& s) { s.title = "Quorvane"; }},
        {{"fullscreen"}, "true", [](S& s) { s.fullscreen = true; }},
        {{"focus"}, "false", [](S& s) { s.focus = false; }},
        {{"focusable"}, "false", [](S& s) { s.focusable = false; }},
        {{"transparent"}, "true", [](S& s) { s.transparent = true; }},
        {{"maximized"}, "true", [](S& s) { s.maximized = true; }},
        {{"visible"}, "false", [](S& s) { s.visible = false; }},
        {{"decorations"}, "false", [](S& s) { s.decorations = false; }},
        {{"alwaysOnBottom", "always-on-bottom"}, "true", [](S& s) { s.alwaysOnBottom = true; }},
        {{"alwaysOnTop", "always-on-top"}, "true", [](S& s) { s.alwaysOnTop = true; }},
        {{"visibleOnAllWorkspaces", "visible-on-all-workspaces"}, "true",
         [](S& s) { s.visibleOnAllWorkspaces = true; }},
        {{"contentProtected", "content-protected"}, "true", [](S& s) { s.contentProtected = true; }},
        {{"skipTaskbar", "skip-taskbar"}, "true", [](S& s) { s.skipTaskbar = true; }},
        {{"windowClassname"}, R"("QuorvaneWindow")", [](S& s) { s.windowClassname = "QuorvaneWindow"; }},
        {{"theme"}, R"("Dark")", [](S& s) { s.theme = Theme::Dark; }},
        {{"titleBarStyle", "title-bar-style"}, R"("OVERLAY")",
         [](S& s) { s.titleBarStyle = TitleBarStyle::Overlay; }},
        {{"trafficLightPosition", "traffic-light-position"}, R"({"x": 12, "y": 16.25})",
         [](S& s) { s.trafficLightPosition = LogicalPosition{12, 16.25}; }},
        {{"hiddenTitle", "hidden-title"}, "true", [](S& s) { s.hiddenTitle = true; }},
        {{"acceptFirstMouse", "accept-first-mouse"}, "true", [](S& s) { s.acceptFirstMouse = true; }},
        {{"tabbingIdentifier", "tabbing-identifier"}, R"("tabs")", [](S& s) { s.tabbingIdentifier = "tabs"; }},
        {{"additionalBrowserArgs", "additional-browser-args"}, R"("--lang=pt-BR")",
         [](S& s) { s.additionalBrowserArgs = "--lang=pt-BR"; }},
        {{"shadow"}, "false", [](S& s) { s.shadow = false; }},
        {{"windowEffects", "window-effects"},
         R"({"effects": ["mica", "fullScreenUi"], "state": "inactive", "radius": 8, "color": "#10203040"})",
         [](S& s) {
             s.windowEffects = WindowEffects{{WindowEffect::Mica, WindowEffect::FullScreenUi},
                                             WindowEffectState::Inactive, 8.0, Color{0x10, 0x20, 0x30, 0x40}};
         }},
        {{"incognito"}, "true", [](S& s) { s.incognito = true; }},
        {{"parent"}, R"("owner")", [](S& s) { s.parent = "owner"; }},
        {{"proxyUrl", "proxy-url"}, R"("http://127.0.0.1:3128")",
         [](S& s) { s.proxyUrl = parsed("http://127.0.0.1:3128"); }},
        {{"zoomHotkeysEnabled", "zoom-hotkeys-enabled"}, "true", [](S& s) { s.zoomHotkeysEnabled = true; }},
        {{"browserExtensionsEnabled", "browser-extensions-enabled"}, "true",
         [](S& s) { s.browserExtensionsEnabled = true; }},
        {{"useHttpsScheme", "use-https-scheme"}, "true", [](S& s) { s.useHttpsScheme = true; }},
        {{"devtools"}, "false", [](S& s) { s.devtools = false; }},
        {{"backgroundColor", "background-color"}, "[1, 2, 255]",
         [](S& s) { s.backgroundColor = Color{1, 2, 255, 255}; }},
        {{"backgroundThrottling", "background-throttling"}, R"("throttle")",
         [](S& s) { s.backgroundThrottling = BackgroundThrottlingPolicy::Throttle; }},
        {{"javascriptDisabled", "javascript-disabled"}, "true", [](S& s) { s.javascriptDisabled = true; }},
        {{"allowLinkPreview", "allow-link-preview"}, "false", [](S& s) { s.allowLinkPreview = false; }},
        {{"disableInputAccessoryView", "disable-input-accessory-view", "disable_input_accessory_view"},
         "true", [](S& s) { s.disableInputAccessoryView = true; }},
        {{"dataDirectory", "data-directory"}, R"("/tmp/quorvane-data")",
         [](S& s) { s.dataDirectory = "/tmp/quorvane-data"; }},
        {{"dataStoreIdentifier", "data-store-identifier"},
         "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255]",
         [](S& s) {
             s.dataStoreIdentifier =
                 std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
         }},
        {{"scrollBarStyle", "scroll-bar-style"}, R"("fluentOverlay")",
         [](S& s) { s.scrollBarStyle = ScrollBarStyle::FluentOverlay; }},
        {{"activityName", "activity-name"}, R"("main-activity")", [](S& s) { s.activityName = "main-activity"; }},
        {{"createdByActivityName", "created-by-activity-name"}, R"("launcher")",
         [](S& s) { s.createdByActivityName = "launcher"; }},
        {{"requestedBySceneIdentifier", "requested-by-scene-identifier"}, R"("scene-1")",
         [](S& s) { s.requestedBySceneIdentifier = "scene-1"; }},
        {{"generalAutofillEnabled", "general-autofill-enabled"}, "false",
         [](S& s) { s.generalAutofillEnabled = false; }},
    };
    // clang-format on
    return rows;
}

// Each setting under each of its spellings changes exactly its own field: a document that gives
// only that key yields the default record with that one field changed.
TEST(WindowSettingsJson, EachSettingAloneChangesOnlyItsField) {
    for (const SettingRow& row : settingRows()) {
        WindowSettings expected;
        row.change(expected);
        EXPECT_FALSE(expected == WindowSettings{})
            << row.spellings.front() << ": value is the default";
        for (const std::string_view key : row.spellings) {
            const std::string json =
                "{\"" + std::string(key) + "\": " + std::string(row.value) + "}";
            SCOPED_TRACE(json);
            expectRecord(json, expected);
        }
    }
}

// The table holds the format's 61 settings, and its spellings are exactly the keys the reader
// takes, each once and in the same order, so a key the table lacks is noticed.
TEST(WindowSettingsJson, TableCoversEveryAcceptedKey) {
    EXPECT_EQ(settingRows().size(), 61U);
    std::vector<std::string> tableKeys;
    for (const SettingRow& row : settingRows()) {
        for (const std::string_view key : row.spellings) tableKeys.emplace_back(key);
    }
    EXPECT_EQ(windowSettingsJsonKeys(), tableKeys);
}

TEST(WindowSettingsJson, DefaultsWhenNothingIsGiven) {
    const auto result = windowSettingsFromJson(" \n\t{ }\r\n");
    ASSERT_TRUE(std::holds_alternative<WindowSettings>(result));
    const auto& s = std::get<WindowSettings>(result);
    EXPECT_TRUE(s == WindowSettings{});
    // The format's defaults, as the record holds them.
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.label, "main");
    EXPECT_EQ(s.title, WindowSettings::defaultTitle);
    ASSERT_TRUE(std::holds_alternative<AssetPath>(s.url));
    EXPECT_EQ(std::get<AssetPath>(s.url).path, "index.html");
    EXPECT_TRUE(s.create && s.resizable && s.visible && s.focus && s.decorations && s.shadow);
    EXPECT_FALSE(s.center || s.fullscreen || s.transparent || s.alwaysOnTop);
    EXPECT_FALSE(s.minWidth || s.theme || s.preventOverflow || s.devtools || s.proxyUrl);
    EXPECT_EQ(s.titleBarStyle, TitleBarStyle::Visible);
    EXPECT_EQ(s.scrollBarStyle, ScrollBarStyle::Default);
}

struct Accepted {
    std::string_view json;
    std::function<void(WindowSettings&)> change;  // from the defaults to the expected record
};

TEST(WindowSettingsJson, AcceptedInputs) {
    const Accepted cases[] = {
        // Each setting not given keeps its default.
        {R"({"width": 1440})", [](auto& s) { s.width = 1440; }},
        {R"({"height": 900})", [](auto& s) { s.height = 900; }},
        {R"({"width": 1e308, "height": -0})",
         [](auto& s) {
             s.width = 1e308;
             s.height = 0;
         }},
        {R"({"width": 18446744073709551615})", [](auto& s) { s.width = 18446744073709551615.0; }},
        {R"({"x": -5, "y": 2.5})",
         [](auto& s) {
             s.x = -5;
             s.y = 2.5;
         }},
        // Spellings.
        {R"({"min-width": 1024, "minHeight": 700})",
         [](auto& s) {
             s.minWidth = 1024;
             s.minHeight = 700;
         }},
        {R"({"drag-drop-enabled": false})", [](auto& s) { s.dragDropEnabled = false; }},
        {R"({"disable_input_accessory_view": true})",
         [](auto& s) { s.disableInputAccessoryView = true; }},
        // Theme: "dark" in any letter case, anything else light.
        {R"({"theme": "dark"})", [](auto& s) { s.theme = Theme::Dark; }},
        {R"({"theme": "DARK"})", [](auto& s) { s.theme = Theme::Dark; }},
        {R"({"theme": "dArK"})", [](auto& s) { s.theme = Theme::Dark; }},
        {R"({"theme": "light"})", [](auto& s) { s.theme = Theme::Light; }},
        {R"({"theme": "darker"})", [](auto& s) { s.theme = Theme::Light; }},
        {R"({"theme": ""})", [](auto& s) { s.theme = Theme::Light; }},
        {R"({"theme": null})", [](auto&) {}},
        // Title-bar style: "transparent" / "overlay" in any letter case, anything else visible.
        {R"({"titleBarStyle": "OVERLAY"})",
         [](auto& s) { s.titleBarStyle = TitleBarStyle::Overlay; }},
        {R"({"title-bar-style": "Transparent"})",
         [](auto& s) { s.titleBarStyle = TitleBarStyle::Transparent; }},
        {R"({"titleBarStyle": "hidden"})", [](auto&) {}},
        // The window URL by its text.
        {R"({"url": "https://painel.example.com/?desktop=1"})",
         [](auto& s) { s.url = ExternalUrl{parsed("https://painel.example.com/?desktop=1")}; }},
        {R"({"url": "vane://localhost/"})",
         [](auto& s) { s.url = CustomSchemeUrl{parsed("vane://localhost/")}; }},
        {R"({"url": "pages/start.html"})", [](auto& s) { s.url = AssetPath{"pages/start.html"}; }},
        // Shapes of the compound settings.
        {R"({"preventOverflow": true})", [](auto& s) { s.preventOverflow = true; }},
        {R"({"prevent-overflow": false})", [](auto& s) { s.preventOverflow = false; }},
        {R"({"preventOverflow": {"height": 7, "width": 0}})",
         [](auto& s) {
             s.preventOverflow = PreventOverflowMargin{0, 7};
         }},
        {R"({"backgroundColor": [0, 128, 255, 0]})",
         [](auto& s) {
             s.backgroundColor = Color{0, 128, 255, 0};
         }},
        {R"({"backgroundColor": "#0a0B0c"})",
         [](auto& s) {
             s.backgroundColor = Color{10, 11, 12, 255};
         }},
        {R"({"backgroundColor": "#FFfF0080"})",
         [](auto& s) {
             s.backgroundColor = Color{255, 255, 0, 128};
         }},
        {R"({"windowEffects": {"effects": []}})",
         [](auto& s) { s.windowEffects = WindowEffects{}; }},
        {R"({"windowEffects": {"effects": ["hudWindow", "appearanceBased"], "state": null,
                               "color": [1, 2, 3]}})",
         [](auto& s) {
             s.windowEffects =
                 WindowEffects{{WindowEffect::HudWindow, WindowEffect::AppearanceBased},
                               {},
                               {},
                               Color{1, 2, 3, 255}};
         }},
        // Integer settings take any number whose value is an exact integer in range.
        {R"({"preventOverflow": {"width": 1e2, "height": 100.0}})",
         [](auto& s) {
             s.preventOverflow = PreventOverflowMargin{100, 100};
         }},
        {R"({"preventOverflow": {"width": 4.294967295e9, "height": -0}})",
         [](auto& s) {
             s.preventOverflow = PreventOverflowMargin{4294967295U, 0};
         }},
        {R"({"backgroundColor": [2.55e2, -0.0, 1E0, 0.5e1]})",
         [](auto& s) {
             s.backgroundColor = Color{255, 0, 1, 5};
         }},
        {R"({"dataStoreIdentifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,25500e-2]})",
         [](auto& s) {
             s.dataStoreIdentifier =
                 std::array<std::uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
         }},
        // A colour text may be written with escapes and surrounded by white space.
        {R"({"backgroundColor" :
              "#1a2b3c4d" })",
         [](auto& s) {
             s.backgroundColor = Color{0x1a, 0x2b, 0x3c, 0x4d};
         }},
        {R"({"windowEffects": {"effects": [], "color":"#1a2b3c"}})",
         [](auto& s) {
             s.windowEffects = WindowEffects{{}, {}, {}, Color{0x1a, 0x2b, 0x3c, 255}};
         }},
        {R"({"dataStoreIdentifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})",
         [](auto& s) { s.dataStoreIdentifier = std::array<std::uint8_t, 16>{}; }},
        {R"({"backgroundThrottling": "suspend", "scroll-bar-style": "default"})",
         [](auto& s) { s.backgroundThrottling = BackgroundThrottlingPolicy::Suspend; }},
        {R"({"proxyUrl": "socks5://127.0.0.1:1080"})",
         [](auto& s) { s.proxyUrl = parsed("socks5://127.0.0.1:1080"); }},
        // Optional settings given as null are absent; texts keep every character.
        {R"({"devtools": null, "userAgent": null, "backgroundColor": null})", [](auto&) {}},
        {R"({"devtools": true})", [](auto& s) { s.devtools = true; }},
        {R"({"title": "a\u0000b\n\"c\" \u00e7"})",
         [](auto& s) { s.title = "a\0b\n\"c\" \xc3\xa7"s; }},
    };
    for (const auto& [json, change] : cases) {
        SCOPED_TRACE(json);
        WindowSettings expected;
        change(expected);
        expectRecord(json, expected);
    }
}

// Every message stays within this many bytes, whatever the input's size: the longest fixed text
// (the list of window effects) and a few short excerpts.
constexpr std::size_t messageBound = 1024;

// Reads `json`, which must be refused as `kind` at `key`, with a short message that holds `part`
// and, for a syntax error, only ASCII.
void expectRefused(std::string_view json, Kind kind, std::string_view key, std::string_view part) {
    const auto result = windowSettingsFromJson(json);
    const auto* error = std::get_if<WindowSettingsJsonError>(&result);
    if (error == nullptr) {
        ADD_FAILURE() << "accepted";
        return;
    }
    const std::string shown = error->message.substr(0, messageBound);
    EXPECT_EQ(error->kind, kind) << shown;
    EXPECT_EQ(error->key, key);
    EXPECT_NE(error->message.find(part), std::string::npos) << shown;
    EXPECT_LE(error->message.size(), messageBound) << shown;
    for (const char c : error->message) {
        EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80U || kind != Kind::Syntax)
            << "raw byte in " << shown;
    }
}

struct Refused {
    std::string_view json;
    Kind kind;
    std::string_view key;      // WindowSettingsJsonError::key
    std::string_view message;  // a part of the message
};

TEST(WindowSettingsJson, RefusedInputs) {
    const Refused cases[] = {
        // A setting named twice, under any spelling, also with the same value or null.
        {R"({"width": 1, "width": 2})", Kind::DuplicateKey, "width", "duplicate field `width`"},
        {R"({"title": "a", "label": "b", "title": "a"})", Kind::DuplicateKey, "title",
         "duplicate field `title`"},
        {R"({"minWidth": 1, "min-width": 2})", Kind::DuplicateKey, "min-width",
         "duplicate field `min-width`: `minWidth` names the same setting"},
        {R"({"disable_input_accessory_view": true, "disable-input-accessory-view": true})",
         Kind::DuplicateKey, "disable-input-accessory-view",
         "`disable_input_accessory_view` names the same setting"},
        {R"({"devtools": null, "devtools": null})", Kind::DuplicateKey, "devtools",
         "duplicate field `devtools`"},
        {R"({"preventOverflow": {"width": 1, "height": 2, "width": 3}})", Kind::DuplicateKey,
         "preventOverflow.width", "duplicate field `width` in `preventOverflow`"},
        // Keys that name no setting.
        {R"({"window-classname": "x"})", Kind::UnknownKey, "window-classname",
         "unknown field `window-classname`, expected a window setting"},
        {R"({"Width": 1})", Kind::UnknownKey, "Width", "unknown field `Width`"},
        {R"({"minwidth": 1})", Kind::UnknownKey, "minwidth", "unknown field"},
        {R"({"min_width": 1})", Kind::UnknownKey, "min_width", "unknown field"},
        {R"({"min-Width": 1})", Kind::UnknownKey, "min-Width", "unknown field"},
        {R"({"dragDrop-enabled": true})", Kind::UnknownKey, "dragDrop-enabled", "unknown field"},
        {R"({"": 1})", Kind::UnknownKey, "", "unknown field ``"},
        {R"({"width": 1, "plugins": [1, 2]})", Kind::UnknownKey, "plugins",
         "unknown field `plugins`"},
        {R"({"trafficLightPosition": {"x": 1, "y": 2, "z": 3}})", Kind::UnknownKey,
         "trafficLightPosition.z",
         "unknown field `z` in `trafficLightPosition`, expected `x` or `y`"},
        // Members that a nested value needs.
        {R"({"trafficLightPosition": {"x": 1}})", Kind::MissingKey, "trafficLightPosition.y",
         "missing field `y` in `trafficLightPosition`"},
        {R"({"preventOverflow": {"height": 1}})", Kind::MissingKey, "preventOverflow.width",
         "missing field `width`"},
        {R"({"windowEffects": {"radius": 2}})", Kind::MissingKey, "windowEffects.effects",
         "missing field `effects`"},
        // Wrong types.
        {R"({"width": "800"})", Kind::InvalidType, "width",
         "invalid type for `width`: expected a number, found the text \"800\""},
        {R"({"height": null})", Kind::InvalidType, "height", "expected a number, found null"},
        {R"({"center": 1})", Kind::InvalidType, "center", "expected a boolean, found the number 1"},
        {R"({"resizable": "true"})", Kind::InvalidType, "resizable", "expected a boolean"},
        {R"({"title": ["Quorvane"]})", Kind::InvalidType, "title",
         "expected a text, found an array"},
        {R"({"label": null})", Kind::InvalidType, "label", "found null"},
        {R"({"theme": true})", Kind::InvalidType, "theme", "found true"},
        {R"({"titleBarStyle": 0})", Kind::InvalidType, "titleBarStyle", "found the number 0"},
        {R"({"url": {}})", Kind::InvalidType, "url", "found an object"},
        {R"({"proxy-url": 8080})", Kind::InvalidType, "proxy-url", "expected an absolute URL"},
        {R"({"preventOverflow": "yes"})", Kind::InvalidType, "preventOverflow",
         "expected a boolean or an object"},
        {R"({"preventOverflow": {"width": 1.5, "height": 0}})", Kind::InvalidType,
         "preventOverflow.width", "expected an integer from 0 to 4294967295, found the number 1.5"},
        {R"({"backgroundColor": [1.5, 2, 3]})", Kind::InvalidType, "backgroundColor[0]",
         "expected an integer from 0 to 255, found the number 1.5"},
        {R"({"backgroundColor": [0, 2.5e-1, 3]})", Kind::InvalidType, "backgroundColor[1]",
         "expected an integer from 0 to 255"},
        {R"({"backgroundColor": [0, 0, 254.999]})", Kind::InvalidType, "backgroundColor[2]",
         "expected an integer from 0 to 255"},
        {R"({"preventOverflow": {"width": -0.5, "height": 0}})", Kind::InvalidType,
         "preventOverflow.width", "expected an integer from 0 to 4294967295"},
        {R"({"backgroundColor": {"red": 1}})", Kind::InvalidType, "backgroundColor",
         "expected a colour"},
        {R"({"windowEffects": []})", Kind::InvalidType, "windowEffects", "found an array"},
        {R"({"windowEffects": {"effects": "mica"}})", Kind::InvalidType, "windowEffects.effects",
         "expected an array of window effect names"},
        {R"({"trafficLightPosition": {"x": "1", "y": 2}})", Kind::InvalidType,
         "trafficLightPosition.x", "expected a number"},
        {R"({"dataStoreIdentifier": "00112233445566778899aabbccddeeff"})", Kind::InvalidType,
         "dataStoreIdentifier", "expected an array of 16 integers from 0 to 255"},
        {R"({"backgroundThrottling": 1})", Kind::InvalidType, "backgroundThrottling",
         R"(expected one of "disabled", "suspend" or "throttle")"},
        {R"({"title": [[[[[[[[[[[[]]]]]]]]]]]]})", Kind::InvalidType, "title", "nested deeper"},
        // Numbers out of range for their type.
        {R"({"backgroundColor": [256, 0, 0]})", Kind::OutOfRange, "backgroundColor[0]",
         "number out of range for `backgroundColor[0]`: expected an integer from 0 to 255, found "
         "the number 256"},
        {R"({"backgroundColor": [0, 0, 0, -1]})", Kind::OutOfRange, "backgroundColor[3]",
         "found the number -1"},
        {R"({"windowEffects": {"effects": [], "color": [0, 0, 999]}})", Kind::OutOfRange,
         "windowEffects.color[2]", "expected an integer from 0 to 255"},
        {R"({"preventOverflow": {"width": 0, "height": 4294967296}})", Kind::OutOfRange,
         "preventOverflow.height", "expected an integer from 0 to 4294967295"},
        {R"({"preventOverflow": {"width": -1, "height": 0}})", Kind::OutOfRange,
         "preventOverflow.width", "found the number -1"},
        {R"({"preventOverflow": {"width": 1e10, "height": 0}})", Kind::OutOfRange,
         "preventOverflow.width", "out of range"},
        {R"({"preventOverflow": {"width": 99999999999999999999, "height": 0}})", Kind::OutOfRange,
         "preventOverflow.width", "out of range"},
        {R"({"dataStoreIdentifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,300]})", Kind::OutOfRange,
         "dataStoreIdentifier[15]", "found the number 300"},
        {R"({"backgroundColor": [0, 2.56e2, 0]})", Kind::OutOfRange, "backgroundColor[1]",
         "expected an integer from 0 to 255, found the number 256.0"},
        {R"({"backgroundColor": [0, 0, -1.0]})", Kind::OutOfRange, "backgroundColor[2]",
         "found the number -1.0"},
        {R"({"preventOverflow": {"width": 0, "height": 4294967296.0}})", Kind::OutOfRange,
         "preventOverflow.height", "expected an integer from 0 to 4294967295"},
        // A number beyond a double, inside a nested value, is named by its member path.
        {R"({"preventOverflow": {"width": 1e400, "height": 0}})", Kind::OutOfRange,
         "preventOverflow.width",
         "number out of range for `preventOverflow.width`: 1e400 does not fit a 64-bit "
         "floating-point number"},
        {R"({"backgroundColor": [1e400, 0, 0]})", Kind::OutOfRange, "backgroundColor[0]",
         "number out of range for `backgroundColor[0]`: 1e400"},
        {R"({"windowEffects": {"effects": [], "color": [0, 0, -1e999]}})", Kind::OutOfRange,
         "windowEffects.color[2]", "`windowEffects.color[2]`: -1e999 does not fit"},
        {R"({"windowEffects": {"radius": 1e400, "effects": []}})", Kind::OutOfRange,
         "windowEffects.radius", "`windowEffects.radius`"},
        {R"({"trafficLightPosition": {"x": 1, "y": 1e400}})", Kind::OutOfRange,
         "trafficLightPosition.y", "`trafficLightPosition.y`"},
        {R"({"title": [[1], {"a": [2, 1e400]}]})", Kind::OutOfRange, "title[1].a[1]",
         "`title[1].a[1]`"},
        {R"({"width": 1e400})", Kind::OutOfRange, "width",
         "number out of range for `width`: 1e400 does not fit a 64-bit floating-point number"},
        {R"({"y": -1e999})", Kind::OutOfRange, "y", "out of range"},
        // Right type, but not an accepted value.
        {R"({"backgroundThrottling": "Suspend"})", Kind::InvalidValue, "backgroundThrottling",
         R"(invalid value for `backgroundThrottling`: expected one of "disabled", "suspend" or "throttle", found the text "Suspend")"},
        {R"({"scrollBarStyle": "fluent-overlay"})", Kind::InvalidValue, "scrollBarStyle",
         R"(expected one of "default" or "fluentOverlay")"},
        {R"({"backgroundColor": "#12345"})", Kind::InvalidValue, "backgroundColor", "#rrggbb"},
        {R"({"backgroundColor": "#1234567"})", Kind::InvalidValue, "backgroundColor", "#rrggbbaa"},
        {R"({"backgroundColor": "#gg0000"})", Kind::InvalidValue, "backgroundColor", "#gg0000"},
        {R"({"backgroundColor": "red"})", Kind::InvalidValue, "backgroundColor", "red"},
        {R"({"backgroundColor": "#0000000000"})", Kind::InvalidValue, "backgroundColor",
         R"(invalid value for `backgroundColor`: expected a colour "#rrggbb" or "#rrggbbaa" in hexadecimal, found a longer text)"},
        {R"({"background-color": "#000000000"})", Kind::InvalidValue, "background-color",
         "found a longer text"},
        {R"({"windowEffects": {"color": "#00000000000000000000", "effects": []}})",
         Kind::InvalidValue, "windowEffects.color", "found a longer text"},
        {R"({"windowEffects": {"effects": ["mica", "glass"]}})", Kind::InvalidValue,
         "windowEffects.effects[1]", R"(found the text "glass")"},
        {R"({"windowEffects": {"effects": [], "state": "Active"}})", Kind::InvalidValue,
         "windowEffects.state", R"(one of "followsWindowActiveState", "active" or "inactive")"},
        {R"({"proxyUrl": "/relative/path"})", Kind::InvalidValue, "proxyUrl",
         "expected an absolute URL, found the text \"/relative/path\""},
        {R"({"proxyUrl": ""})", Kind::InvalidValue, "proxyUrl", "expected an absolute URL"},
        // Arrays of the wrong length.
        {R"({"backgroundColor": [1, 2]})", Kind::InvalidLength, "backgroundColor",
         "invalid length for `backgroundColor`: expected 3 or 4 elements, found 2"},
        {R"({"backgroundColor": [1, 2, 3, 4, 5]})", Kind::InvalidLength, "backgroundColor",
         "invalid length for `backgroundColor`: expected 3 or 4 elements, found more than 4"},
        {R"({"windowEffects": {"effects": [], "color": [1, 2, 3, 4, [5]]}})", Kind::InvalidLength,
         "windowEffects.color", "expected 3 or 4 elements, found more than 4"},
        {R"({"data-store-identifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", Kind::InvalidLength,
         "data-store-identifier", "expected 16 elements, found more than 16"},
        {R"({"dataStoreIdentifier": []})", Kind::InvalidLength, "dataStoreIdentifier",
         "expected 16 elements, found 0"},
        {R"({"dataStoreIdentifier": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})", Kind::InvalidLength,
         "dataStoreIdentifier", "found 15"},
        // Not one JSON object.
        {"[]", Kind::NotAnObject, "", "expected a JSON object of window settings, found an array"},
        {"[{}]", Kind::NotAnObject, "", "found an array"},
        {"42", Kind::NotAnObject, "", "found the number 42"},
        {R"("{}")", Kind::NotAnObject, "", "found the text \"{}\""},
        {"null", Kind::NotAnObject, "", "found null"},
        {"true", Kind::NotAnObject, "", "found true"},
        {"", Kind::Syntax, "", "invalid JSON: parse error at line 1, column 1"},
        {"  \n ", Kind::Syntax, "", "unexpected end of input"},
        {"{", Kind::Syntax, "", "unexpected end of input"},
        {"}", Kind::Syntax, "", "invalid JSON"},
        {"{}{}", Kind::Syntax, "", "expected end of input"},
        {"{} x", Kind::Syntax, "", "expected end of input"},
        {"{}\n}", Kind::Syntax, "", "line 2"},
        {"{}\0"sv, Kind::Syntax, "", "line 1, column 3: a NUL byte"},
        {"{}\n\0{\"x\""sv, Kind::Syntax, "", "line 2, column 1: a NUL byte"},
        {"{\"width\": 1\0}"sv, Kind::Syntax, "", "a NUL byte"},
        {"// note\n{}", Kind::Syntax, "", "invalid JSON"},
        {R"({"width": 1,})", Kind::Syntax, "", "invalid JSON"},
        {R"({"width" 1})", Kind::Syntax, "", "invalid JSON"},
        {"{'width': 1}", Kind::Syntax, "", "invalid JSON"},
        {"{width: 1}", Kind::Syntax, "", "invalid JSON"},
        {R"({"width": 01})", Kind::Syntax, "", "invalid JSON"},
        {R"({"width": NaN})", Kind::Syntax, "", "invalid JSON"},
        {R"({"width": Infinity})", Kind::Syntax, "", "invalid JSON"},
        {"{\"title\": \"a\nb\"}", Kind::Syntax, "", "invalid JSON"},
        {R"({"title": "\x41"})", Kind::Syntax, "", "invalid JSON"},
        {R"({"title": "\ud800"})", Kind::Syntax, "", "invalid JSON"},
        {"{\"title\": \"\xff\"}", Kind::Syntax, "", "ill-formed UTF-8 byte; last read: '\"\\xff'"},
    };
    for (const auto& [json, kind, key, message] : cases) {
        SCOPED_TRACE(json);
        expectRefused(json, kind, key, message);
    }
}

// However long the offending token, a message quotes only a short excerpt of it: here every
// token is 1 MB, and each message stays within `messageBound`.
TEST(WindowSettingsJson, MessagesQuoteOnlyShortExcerptsOfHugeTokens) {
    const std::string huge(1'000'000, 'a');
    const std::string digits(1'000'000, '9');
    struct Case {
        std::string json;
        Kind kind;
        std::string key;
        std::string_view message;  // a part of the message
    };
    const Case cases[] = {
        // The parser's own messages quote the token they stopped in: only its end is shown.
        {R"({"title": ")" + huge, Kind::Syntax, "",
         "missing closing quote; last read: '...aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'"},
        {R"({"title": ")" + huge + R"(\q"})", Kind::Syntax, "", "aaaaaaaa\\q'"},
        {R"({"title": ")" + huge + "\xff\"}", Kind::Syntax, "", "aaaaaaaa\\xff'"},
        {"{\"" + huge, Kind::Syntax, "", "last read: '...aaaa"},
        {"{\"" + huge + "\n", Kind::Syntax, "", "'; expected string literal"},
        {digits + "e999", Kind::Syntax, "", "number overflow parsing '...9999"},
        {R"({"width": )" + digits + ".x}", Kind::Syntax, "",
         "expected digit after '.'; last read: '...9999"},
        // Our own messages quote the start of the token.
        {R"({"width": )" + digits + "e999}", Kind::OutOfRange, "width",
         "number out of range for `width`: 9999999999999999999999999999999999999999999999999999999999999999... does not fit"},
        {R"({"preventOverflow": {"width": -)" + digits + "e999", Kind::OutOfRange,
         "preventOverflow.width", "`preventOverflow.width`: -999"},
        {R"({"width": 1, ")" + huge + R"(": 1})", Kind::UnknownKey, huge, "unknown field `aaaa"},
        {R"({"trafficLightPosition": {"x": 1, "y": 2, ")" + huge + R"(": 1e999}})",
         Kind::OutOfRange, R"(trafficLightPosition.)" + huge,
         "number out of range for `trafficLightPosition.aaa"},
        {R"({"width": ")" + huge + R"("})", Kind::InvalidType, "width", R"(found the text "aaaa)"},
        {R"({"proxyUrl": ")" + huge + R"("})", Kind::InvalidValue, "proxyUrl", R"(aaaa"... }))"},
    };
    for (const auto& [json, kind, key, message] : cases) {
        SCOPED_TRACE(json.substr(0, 40));
        expectRefused(json, kind, key, message);
    }
}

// A value that can only be short is refused where it runs past its longest form: what follows
// is never read, so a document cut off after that point gives the same refusal, not a syntax
// error.
TEST(WindowSettingsJson, ShortValuesAreRefusedWhereTheyRunPastTheirLength) {
    const std::string rest(1'000'000, '0');
    const Refused cases[] = {
        {"{\"backgroundColor\": \"#0000000000", Kind::InvalidValue, "backgroundColor",
         "found a longer text"},
        {"{\"backgroundColor\": \"\\u0023\\u0030\\u0030\\u0030\\u0030\\u0030\\u0030\\u0030\\u0030\\u0030",
         Kind::InvalidValue, "backgroundColor", "found a longer text"},
        {"{\"windowEffects\": {\"effects\": [], \"color\": \"#0000000000", Kind::InvalidValue,
         "windowEffects.color", "found a longer text"},
        {"{\"backgroundColor\": [0, 0, 0, 0, 0", Kind::InvalidLength, "backgroundColor",
         "found more than 4"},
        {"{\"backgroundColor\": [0, 0, 0, 0, \"", Kind::InvalidLength, "backgroundColor",
         "found more than 4"},
        {"{\"backgroundColor\": [0, 0, 0, [0] , [", Kind::InvalidLength, "backgroundColor",
         "found more than 4"},
        {"{\"backgroundColor\": [0, 0, 0, \"\"\n,\"", Kind::InvalidLength, "backgroundColor",
         "found more than 4"},
        {"{\"dataStoreIdentifier\": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,{", Kind::InvalidLength,
         "dataStoreIdentifier", "found more than 16"},
    };
    for (const auto& [json, kind, key, message] : cases) {
        SCOPED_TRACE(json);
        expectRefused(std::string(json) + rest, kind, key, message);
    }
}

TEST(WindowSettingsJson, DeepNestingIsRefusedWithoutExhaustingAnything) {
    const std::string deep(1'000'000, '[');
    const std::string deepObjects = [] {
        std::string text;
        for (int i = 0; i < 200'000; ++i) text += R"({"a":)";
        return text;
    }();
    for (const std::string& json :
         {deep, R"({"title": )" + deep, R"({"windowEffects": )" + deepObjects}) {
        const auto result = windowSettingsFromJson(json);
        ASSERT_TRUE(std::holds_alternative<WindowSettingsJsonError>(result));
        EXPECT_NE(std::get<WindowSettingsJsonError>(result).kind, Kind::Syntax);
    }
}

// Every cut of a valid document is incomplete JSON, and must be refused as such.
TEST(WindowSettingsJson, EveryPrefixOfAValidDocumentIsRefused) {
    for (const std::string_view json : {everySettingCamel, everySettingHyphenated}) {
        for (std::size_t length = 0; length < json.size(); ++length) {
            const auto result = windowSettingsFromJson(json.substr(0, length));
            const auto* error = std::get_if<WindowSettingsJsonError>(&result);
            ASSERT_NE(error, nullptr) << "prefix of " << length << " bytes accepted";
            EXPECT_EQ(error->kind, Kind::Syntax) << length << ": " << error->message;
            EXPECT_FALSE(error->message.empty());
        }
    }
}

// Damaged documents: one byte removed or replaced, anywhere. Each gives the record or an error
// with a message, never a crash.
TEST(WindowSettingsJson, DamagedDocumentsNeverCrash) {
    const std::string valid(everySettingCamel);
    const std::string_view replacements = "\0\"}],:\\{[x9-\xff \x01"sv;
    std::size_t refused = 0;
    auto check = [&](const std::string& json) {
        const auto result = windowSettingsFromJson(json);
        if (const auto* error = std::get_if<WindowSettingsJsonError>(&result)) {
            ++refused;
            EXPECT_FALSE(error->message.empty());
        }
    };
    for (std::size_t at = 0; at < valid.size(); ++at) {
        std::string damaged = valid;
        damaged.erase(at, 1);
        check(damaged);
        for (const char c : replacements) {
            damaged = valid;
            damaged[at] = c;
            check(damaged);
        }
    }
    EXPECT_GT(refused, valid.size() * replacements.size() / 2);
}

}  // namespace
}  // namespace quorvane
