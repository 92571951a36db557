#pragma once
// One window's settings, under the keys of the window format, and where its web view points.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/url.hpp"

namespace quorvane {

// Where a window's web view points: an http(s) URL, another absolute URL, or an asset path.
struct ExternalUrl {
    Url url;
    bool operator==(const ExternalUrl&) const = default;
};
struct CustomSchemeUrl {
    Url url;
    bool operator==(const CustomSchemeUrl&) const = default;
};
struct AssetPath {
    std::string path = "index.html";
    bool operator==(const AssetPath&) const = default;
};
using WindowUrl = std::variant<AssetPath, ExternalUrl, CustomSchemeUrl>;

// An http/https URL is external, any other a custom scheme.
WindowUrl windowUrlFromAbsolute(Url parsed);
// An absolute http/https URL is external, any other absolute URL a custom scheme, and text that
// is not an absolute URL an asset path.
WindowUrl windowUrlFromText(std::string_view text);

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class BackgroundThrottlingPolicy { Disabled, Suspend, Throttle };

struct PreventOverflowMargin {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PreventOverflowMargin&) const = default;
};
// Either a flag or a margin.
using PreventOverflow = std::variant<bool, PreventOverflowMargin>;

struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    bool operator==(const Color&) const = default;
};

// Kept as written (the names packed, in their declared order).
// clang-format off
enum class WindowEffect {
    AppearanceBased, Light, Dark, MediumLight, UltraDark, Titlebar, Selection, Menu, Popover,
    Sidebar, HeaderView, Sheet, WindowBackground, HudWindow, FullScreenUi, Tooltip,
    ContentBackground, UnderWindowBackground, UnderPageBackground, Mica, MicaDark, MicaLight,
    Tabbed, TabbedDark, TabbedLight, Blur, Acrylic,
};
// clang-format on
enum class WindowEffectState { FollowsWindowActiveState, Active, Inactive };

struct WindowEffects {
    std::vector<WindowEffect> effects;
    std::optional<WindowEffectState> state;
    std::optional<double> radius;
    std::optional<Color> color;
    bool operator==(const WindowEffects&) const = default;
};

// The 61 settings of one window, in the order of the window format. Sizes and positions are
// logical pixels. A setting that is not given keeps the default written here.
struct WindowSettings {
    std::string label = "main";
    bool create = true;
    WindowUrl url;
    std::optional<std::string> userAgent;
    bool dragDropEnabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    std::optional<PreventOverflow> preventOverflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title{defaultTitle};
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool alwaysOnBottom = false;
    bool alwaysOnTop = false;
    bool visibleOnAllWorkspaces = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> windowClassname;
    std::optional<Theme> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
    std::optional<LogicalPosition> trafficLightPosition;
    bool hiddenTitle = false;
    bool acceptFirstMouse = false;
    std::optional<std::string> tabbingIdentifier;
    std::optional<std::string> additionalBrowserArgs;
    bool shadow = true;
    std::optional<WindowEffects> windowEffects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Url> proxyUrl;
    bool zoomHotkeysEnabled = false;
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    std::optional<bool> devtools;
    std::optional<Color> backgroundColor;
    std::optional<BackgroundThrottlingPolicy> backgroundThrottling;
    bool javascriptDisabled = false;
    bool allowLinkPreview = true;
    bool disableInputAccessoryView = false;
    std::optional<std::filesystem::path> dataDirectory;
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
    std::optional<std::string> activityName;
    std::optional<std::string> createdByActivityName;
    std::optional<std::string> requestedBySceneIdentifier;
    bool generalAutofillEnabled = true;

    // The shell's generic application title, used when a window names none.
    static constexpr std::string_view defaultTitle = "Vane View";

    bool operator==(const WindowSettings&) const = default;
};

}  // namespace quorvane
