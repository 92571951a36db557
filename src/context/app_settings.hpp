#pragma once
// The built-in configuration that the window shell runs with.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/seeded_hash_map.hpp"
#include "base/url.hpp"
#include "context/window_settings.hpp"

namespace quorvane {

// How pages reach the shell: directly, or through an isolation frame served from a folder.
struct BrownfieldPattern {
    static constexpr std::string_view name = "brownfield";
    bool operator==(const BrownfieldPattern&) const = default;
};
struct IsolationPattern {
    static constexpr std::string_view name = "isolation";
    std::filesystem::path folder;
    bool operator==(const IsolationPattern&) const = default;
};
using PagePattern = std::variant<BrownfieldPattern, IsolationPattern>;

struct HeaderField {
    std::string name;
    std::string value;
    bool operator==(const HeaderField&) const = default;
};

struct SecuritySettings {
    std::optional<std::string> contentSecurityPolicy;
    std::optional<std::string> devContentSecurityPolicy;
    bool freezePrototype = false;
    bool disableAssetCspRewrite = false;
    bool assetProtocolEnabled = false;
    std::vector<std::string> assetProtocolScope;
    std::vector<std::string> capabilities;
    std::optional<std::vector<HeaderField>> headers;
    PagePattern pattern = BrownfieldPattern{};

    bool operator==(const SecuritySettings&) const = default;
};

struct TrayIconSettings {
    std::filesystem::path iconPath;
    std::optional<std::string> tooltip;
    bool operator==(const TrayIconSettings&) const = default;
};

// Where the embedded assets come from: a folder, a URL, or a list of files.
using AssetFolder = std::variant<std::filesystem::path, Url, std::vector<std::filesystem::path>>;

// How the packaged installer provides the web runtime. Only the fixed runtime acts at run time:
// the shell then points the web runtime to that folder.
struct FixedRuntimeMode {
    std::filesystem::path folder;
    bool operator==(const FixedRuntimeMode&) const = default;
};
// The installer fetches the runtime's setup program when the runtime is missing.
struct OnlineSetupMode {
    bool silent = true;
    bool operator==(const OnlineSetupMode&) const = default;
};
// The installer carries the runtime's small setup program, which fetches the runtime.
struct EmbeddedSetupMode {
    bool silent = true;
    bool operator==(const EmbeddedSetupMode&) const = default;
};
// The installer carries the whole runtime setup and needs no network.
struct StandaloneSetupMode {
    bool silent = true;
    bool operator==(const StandaloneSetupMode&) const = default;
};
// The installer leaves the runtime to the user.
struct SkipSetupMode {
    bool operator==(const SkipSetupMode&) const = default;
};
using WebRuntimeInstallMode = std::variant<FixedRuntimeMode, OnlineSetupMode, EmbeddedSetupMode,
                                           StandaloneSetupMode, SkipSetupMode>;

// Sections that only a packaging tool reads; the running program reads none of them.

struct LinuxPackageSection {
    std::string release;
    // Extra files: place in the package -> source file.
    SeededHashMap<std::filesystem::path> files;
    bool operator==(const LinuxPackageSection&) const = default;

    static LinuxPackageSection defaults() { return {"1", {}}; }
};

struct DiskImagePosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool operator==(const DiskImagePosition&) const = default;
};
struct DiskImageLayout {
    std::uint32_t windowWidth = 0;
    std::uint32_t windowHeight = 0;
    DiskImagePosition appPosition;
    DiskImagePosition applicationFolderPosition;
    bool operator==(const DiskImageLayout&) const = default;
};

struct MacBundleSection {
    std::string minimumSystemVersion;
    // Extra files: place in the bundle -> source file.
    SeededHashMap<std::filesystem::path> files;
    bool hardenedRuntime = true;
    DiskImageLayout diskImage;
    bool operator==(const MacBundleSection&) const = default;

    static MacBundleSection defaults() {
        return {"10.13", {}, true, DiskImageLayout{660, 400, {180, 170}, {480, 170}}};
    }
};

struct IosBundleSection {
    std::string minimumSystemVersion;
    bool operator==(const IosBundleSection&) const = default;

    static IosBundleSection defaults() { return {"14.0"}; }
};

struct AndroidPackageSection {
    std::uint32_t minimumSdkVersion = 24;
    bool operator==(const AndroidPackageSection&) const = default;
};

struct PackagingSettings {
    std::vector<std::filesystem::path> icons;
    // Extra resources: source -> place in the package.
    SeededHashMap<std::filesystem::path> resources;
    // Texts of the installer's pages that replace its own, by key.
    SeededHashMap<std::string> installerTexts;
    WebRuntimeInstallMode webRuntimeInstallMode = EmbeddedSetupMode{true};
    LinuxPackageSection linuxPackage;
    MacBundleSection macBundle;
    IosBundleSection iosBundle;
    AndroidPackageSection androidPackage;

    bool operator==(const PackagingSettings&) const = default;
};

struct AppSettings {
    // Identity.
    std::optional<std::string> displayName;
    std::optional<std::string> versionText;
    std::string identifier;
    // Application.
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    bool globalPageApi = false;
    std::optional<TrayIconSettings> trayIcon;
    // Build.
    AssetFolder assetFolder;
    std::optional<Url> devUrl;
    PackagingSettings packaging;
    // Plug-ins: plug-in name -> its settings.
    SeededHashMap<nlohmann::json> pluginSettings;

    bool operator==(const AppSettings&) const = default;
};

}  // namespace quorvane
