#include "context/app_context.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include "access/permission_catalogue.hpp"
#include "context/default_window_icon.hpp"

namespace quorvane {
namespace {

constexpr std::string_view productName = "Quorvane";
constexpr std::string_view applicationIdentifier = QUORVANE_IDENTIFIER;
constexpr std::string_view productAuthors = "Quorvane";
constexpr std::string_view productDescription = "Aplicativo desktop oficial do painel Quorvane";
constexpr std::string_view productPackageName = "quorvane-panel-desktop";
constexpr std::uint32_t defaultWindowIconSize = 32;

static_assert(defaultWindowIconRgba.size() == 4ull * defaultWindowIconSize * defaultWindowIconSize);

// The build's failure when the constant's `result` holds an error, at the place of the call;
// nothing when it holds a value.
template <class Value, class Error>
std::optional<LocatedError> failureOf(const std::variant<Value, Error>& result,
                                      SourceLocation location = SourceLocation::current()) {
    const auto* error = std::get_if<Error>(&result);
    if (error == nullptr) return std::nullopt;
    return LocatedError{"called unwrap on an error value: " + error->debugForm(), location};
}

// The window "main": the shell's defaults except for address, title, size, minimum size and
// centring.
WindowSettings mainWindow(WindowUrl url) {
    WindowSettings window;
    window.label = "main";
    window.url = std::move(url);
    window.title = std::string(productName);
    window.center = true;
    window.width = 1440;
    window.height = 900;
    window.minWidth = 1024;
    window.minHeight = 700;
    return window;
}

PackagingSettings packagingSettings() {
    std::vector<std::filesystem::path> icons;
    icons.reserve(5);
    for (const char* path : {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                             "icons/icon.icns", "icons/icon.ico"}) {
        icons.emplace_back(path);
    }
    return PackagingSettings{
        .icons = std::move(icons),
        .resources = {},
        .installerTexts = {},
        .webRuntimeInstallMode = EmbeddedSetupMode{.silent = true},
        .linuxPackage = LinuxPackageSection::defaults(),
        .macBundle = MacBundleSection::defaults(),
        .iosBundle = IosBundleSection::defaults(),
        .androidPackage = {},
    };
}

}  // namespace

std::variant<AppContext, LocatedError> buildAppContext(const ContextConstants& constants,
                                                       AssetTable table) {
    // The constants that must parse, in this order.
    auto panelUrl = parseUrl(constants.panelUrl);
    if (auto failure = failureOf(panelUrl)) return *std::move(failure);
    auto version = parseSemanticVersion(constants.versionText);
    if (auto failure = failureOf(version)) return *std::move(failure);

    // Identity.
    std::string displayName(productName);
    std::string versionText(constants.versionText);
    std::string identifier(applicationIdentifier);

    // The window list: the window "main" on the panel's address.
    std::vector<WindowSettings> windows;
    windows.reserve(1);
    windows.push_back(mainWindow(windowUrlFromAbsolute(std::get<Url>(std::move(panelUrl)))));

    AppSettings settings{
        .displayName = std::move(displayName),
        .versionText = std::move(versionText),
        .identifier = std::move(identifier),
        .windows = std::move(windows),
        .security = {},
        .globalPageApi = false,
        .trayIcon = std::nullopt,
        .assetFolder = std::filesystem::path("../dist"),
        .devUrl = std::nullopt,
        .packaging = packagingSettings(),
        .pluginSettings = {},
    };

    std::unique_ptr<const AssetProvider> assets = makeEmbeddedAssets(std::move(table));

    ProductInfo productInfo{
        .name = std::string(productName),
        .version = std::get<SemanticVersion>(std::move(version)),
        .authors = productAuthors,
        .description = productDescription,
        .packageName = productPackageName,
    };

    CommandAuthority commandAuthority(buildPermissionCatalogue(), ResolvedAccessTable{});

    return AppContext{
        .settings = std::move(settings),
        .productInfo = std::move(productInfo),
        .appIcon = std::nullopt,
        .defaultWindowIcon =
            RgbaIcon::borrowed(defaultWindowIconRgba, defaultWindowIconSize, defaultWindowIconSize),
        .commandAuthority = std::move(commandAuthority),
        .assets = std::move(assets),
        .globalApiScripts = std::nullopt,
    };
}

}  // namespace quorvane
