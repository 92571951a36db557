#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "access/permission_catalogue.hpp"
#include "context/app_context.hpp"
#include "context/default_window_icon.hpp"
#include "support/catalogue_text.hpp"

namespace quorvane {
namespace {

void expectSameAssets(const AssetProvider& provider, const AssetTable& table) {
    const AssetList listed = provider.listAssets();
    ASSERT_EQ(listed.size(), table.assetMap.entries.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].path, table.assetMap.entries[i].path);
        EXPECT_EQ(listed[i].storedBytes.data(), table.assetMap.entries[i].storedBytes.data());
        EXPECT_EQ(listed[i].storedBytes.size(), table.assetMap.entries[i].storedBytes.size());
    }
}

TEST(AppContext, HoldsThisProgramsConfiguration) {
    const AppContext context =
        std::get<AppContext>(buildAppContext(compiledConstants(), embeddedAssetTable()));
    const AppSettings& settings = context.settings;

    EXPECT_EQ(settings.displayName, "Quorvane");
    EXPECT_EQ(settings.versionText, compiledConstants().versionText);
    EXPECT_EQ(settings.identifier, "com.quorvane.desktop");

    // The window "main": the defaults with the panel's address, title, size, minimum size and
    // centring changed.
    ASSERT_EQ(settings.windows.size(), 1u);
    const WindowSettings& window = settings.windows[0];
    ASSERT_TRUE(std::holds_alternative<ExternalUrl>(window.url));
    const Url& url = std::get<ExternalUrl>(window.url).url;
    EXPECT_EQ(url.text, compiledConstants().panelUrl);
    EXPECT_EQ(url.scheme, "https");
    EXPECT_FALSE(url.host.empty());
    EXPECT_EQ(url.userInfo, "");
    EXPECT_EQ(url.port, std::nullopt);
    EXPECT_EQ(url.path, "/");
    EXPECT_EQ(url.query, "desktop=1");
    EXPECT_EQ(url.fragment, std::nullopt);
    WindowSettings expected;
    expected.url = window.url;
    expected.title = "Quorvane";
    expected.width = 1440;
    expected.height = 900;
    expected.minWidth = 1024;
    expected.minHeight = 700;
    expected.center = true;
    EXPECT_EQ(window, expected);
    EXPECT_EQ(window.label, "main");
    EXPECT_NE(std::string_view(WindowSettings::defaultTitle), window.title);

    EXPECT_EQ(settings.security, SecuritySettings{});
    EXPECT_TRUE(std::holds_alternative<BrownfieldPattern>(settings.security.pattern));
    EXPECT_FALSE(settings.globalPageApi);
    EXPECT_FALSE(settings.trayIcon.has_value());
    EXPECT_EQ(settings.assetFolder, AssetFolder(std::filesystem::path("../dist")));
    EXPECT_FALSE(settings.devUrl.has_value());
    EXPECT_TRUE(settings.pluginSettings.empty());

    const PackagingSettings& packaging = settings.packaging;
    const std::vector<std::filesystem::path> icons{"icons/32x32.png", "icons/128x128.png",
                                                   "icons/128x128@2x.png", "icons/icon.icns",
                                                   "icons/icon.ico"};
    EXPECT_EQ(packaging.icons, icons);
    EXPECT_EQ(packaging.webRuntimeInstallMode,
              WebRuntimeInstallMode(EmbeddedSetupMode{.silent = true}));
    EXPECT_TRUE(packaging.resources.empty());
    EXPECT_TRUE(packaging.installerTexts.empty());
    EXPECT_EQ(packaging.linuxPackage.release, "1");
    EXPECT_TRUE(packaging.linuxPackage.files.empty());
    EXPECT_EQ(packaging.macBundle.minimumSystemVersion, "10.13");
    EXPECT_TRUE(packaging.macBundle.files.empty());
    EXPECT_TRUE(packaging.macBundle.hardenedRuntime);
    EXPECT_EQ(packaging.macBundle.diskImage, (DiskImageLayout{660, 400, {180, 170}, {480, 170}}));
    EXPECT_EQ(packaging.iosBundle.minimumSystemVersion, "14.0");
    EXPECT_EQ(packaging.androidPackage.minimumSdkVersion, 24u);

    const ProductInfo& product = context.productInfo;
    EXPECT_EQ(product.name, "Quorvane");
    EXPECT_EQ(product.authors, "Quorvane");
    EXPECT_EQ(product.version, (SemanticVersion{1, 0, 0, {}, {}}));
    EXPECT_EQ(product.description, "Aplicativo desktop oficial do painel Quorvane");
    EXPECT_EQ(product.packageName, "quorvane-panel-desktop");

    EXPECT_FALSE(context.appIcon.has_value());
    EXPECT_FALSE(context.globalApiScripts.has_value());
    ASSERT_TRUE(context.defaultWindowIcon.has_value());
    EXPECT_EQ(context.defaultWindowIcon->width, 32u);
    EXPECT_EQ(context.defaultWindowIcon->height, 32u);
    // Borrowed from the constant pixels, not copied.
    EXPECT_EQ(context.defaultWindowIcon->pixels().data(), defaultWindowIconRgba.data());
    EXPECT_EQ(context.defaultWindowIcon->pixels().size(), 4096u);

    test::expectSameList(test::catalogueText(context.commandAuthority.catalogue()),
                         test::catalogueText(buildPermissionCatalogue()));
    EXPECT_TRUE(context.commandAuthority.allowedByCommand().empty());
    EXPECT_FALSE(context.commandAuthority.checksAppCommands());
    ASSERT_NE(context.assets, nullptr);
    expectSameAssets(*context.assets, embeddedAssetTable());
}

TEST(AppContext, ConstantThatDoesNotParseFailsTheBuildWithTheParserError) {
    struct Case {
        ContextConstants constants;
        std::string debugForm;
    };
    const Case cases[] = {
        {{"ht tp://painel", "1.0.0"},
         std::get<UrlParseError>(parseUrl("ht tp://painel")).debugForm()},
        {{"index.html", "1.0.0"}, std::get<UrlParseError>(parseUrl("index.html")).debugForm()},
        {{"https://painel.quorvane.com/?desktop=1", "1.0"},
         std::get<SemverParseError>(parseSemanticVersion("1.0")).debugForm()},
    };
    unsigned lastLine = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debugForm);
        const auto built = buildAppContext(c.constants, embeddedAssetTable());
        const auto* error = std::get_if<LocatedError>(&built);
        if (error == nullptr) {
            ADD_FAILURE() << "the build did not fail";
            continue;
        }
        EXPECT_EQ(error->message, "called unwrap on an error value: " + c.debugForm);
        // The place inside the builder where the constant's error was met.
        EXPECT_TRUE(std::string_view(error->location.file_name()).ends_with("app_context.cpp"));
        EXPECT_NE(std::string_view(error->location.function_name()).find("buildAppContext"),
                  std::string_view::npos);
        EXPECT_GE(error->location.line(), lastLine);
        lastLine = error->location.line();
    }
}

TEST(AppContext, BuildingTwiceGivesEqualContexts) {
    const AppContext first =
        std::get<AppContext>(buildAppContext(compiledConstants(), embeddedAssetTable()));
    const AppContext second =
        std::get<AppContext>(buildAppContext(compiledConstants(), embeddedAssetTable()));
    EXPECT_EQ(first.settings, second.settings);
    // Only the seeds of the empty maps differ.
    EXPECT_NE(first.settings.pluginSettings.hash_function().seed(),
              second.settings.pluginSettings.hash_function().seed());
    EXPECT_EQ(first.productInfo, second.productInfo);
    // The three static texts are the program's constant data, the same bytes in every context.
    EXPECT_EQ(first.productInfo.authors.data(), second.productInfo.authors.data());
    EXPECT_EQ(first.productInfo.description.data(), second.productInfo.description.data());
    EXPECT_EQ(first.productInfo.packageName.data(), second.productInfo.packageName.data());
    EXPECT_EQ(first.appIcon, second.appIcon);
    EXPECT_EQ(first.defaultWindowIcon, second.defaultWindowIcon);
    EXPECT_EQ(first.globalApiScripts, second.globalApiScripts);
    test::expectSameList(test::catalogueText(second.commandAuthority.catalogue()),
                         test::catalogueText(first.commandAuthority.catalogue()));
    expectSameAssets(*second.assets, embeddedAssetTable());
}

TEST(RgbaIcon, EqualityComparesPixelsHoweverTheyAreHeld) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    EXPECT_EQ(RgbaIcon::borrowed(bytes, 1, 1), RgbaIcon::owned(bytes, 1, 1));
    EXPECT_NE(RgbaIcon::borrowed(bytes, 1, 1), RgbaIcon::owned({1, 2, 3, 5}, 1, 1));
    EXPECT_NE(RgbaIcon::borrowed(bytes, 1, 1), RgbaIcon::borrowed(bytes, 2, 1));
}

}  // namespace
}  // namespace quorvane
