// Micro-benchmarks of the code that the client runs per start-up, per asset request and per
// page command. Timings are reported, never asserted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "access/command_authority.hpp"
#include "access/permission_catalogue.hpp"
#include "bridge_test_views.hpp"
#include "context/app_context.hpp"
#include "context/asset_table.hpp"
#include "shell/core/bridge_decision.hpp"

namespace quorvane {
namespace {

// The whole context, as the context-building thread makes it at start-up. The client keeps its
// context for the life of the process, so its release is left out of the time.
void buildWholeAppContext(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<AppContext> context{
            std::get<AppContext>(buildAppContext(compiledConstants(), embeddedAssetTable()))};
        benchmark::DoNotOptimize(context);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(buildWholeAppContext);

void getAssetIndexHtml(benchmark::State& state) {
    const auto assets = makeEmbeddedAssets(embeddedAssetTable());
    for (auto _ : state) {
        auto bytes = assets->getAsset("/index.html");
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(getAssetIndexHtml);

void perfectHashMapLookup(benchmark::State& state, std::string_view key, bool hit) {
    const AssetTable table = embeddedAssetTable();
    if ((table.assetMap.find(key) != nullptr) != hit) {
        state.SkipWithError("the key's presence is not what the case expects");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(key);
        const AssetEntry* entry = table.assetMap.find(key);
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK_CAPTURE(perfectHashMapLookup, hit, "/index.html", true);
BENCHMARK_CAPTURE(perfectHashMapLookup, miss, "/favicon.ico", false);

// The question that the shell asks for a command of the hosted panel in the window "main".
void commandAuthorityResolve(benchmark::State& state) {
    const CommandAuthority authority(buildPermissionCatalogue(), ResolvedAccessTable{});
    const PageOrigin origin{PageOrigin::Kind::Remote, "https://painel.quorvane.com/?desktop=1"};
    for (auto _ : state) {
        auto granted = authority.resolve("plugin:window|set_title", "main", "main", origin);
        benchmark::DoNotOptimize(granted);
    }
}
BENCHMARK(commandAuthorityResolve);

// What the shell decides about one message of the hosted panel's page, read from its JSON text:
// parse it, check the run's key, classify the page and ask the authority.
void bridgeDecision(benchmark::State& state) {
    const AppContext context =
        std::get<AppContext>(buildAppContext(compiledConstants(), embeddedAssetTable()));
    const std::string key(64, 'a');
    const std::string message =
        R"({"command":"plugin:app|version","args":{},"key":")" + key + R"("})";
    const vane::PageContext page{"main", "main", "https://painel.quorvane.com/?desktop=1"};
    for (auto _ : state) {
        vane::DecidedMessage decided =
            vane::decideMessage(vane::JsonMessage(message), key, page, context.commandAuthority);
        benchmark::DoNotOptimize(decided);
    }
    const vane::DecidedMessage decided =
        vane::decideMessage(vane::JsonMessage(message), key, page, context.commandAuthority);
    if (!std::holds_alternative<vane::Refused>(decided.decision)) {
        state.SkipWithError("the message was not refused");
    }
}
BENCHMARK(bridgeDecision);

// The UTF-16 length of a command of 1 MiB, which the shell counts for every keyed message to see
// whether the engine's conversion kept the whole string: ASCII, and a mix of characters of one to
// four bytes.
void utf16LengthPerMiB(benchmark::State& state, std::string_view unit) {
    constexpr std::size_t mebibyte = std::size_t{1} << 20;
    std::string text;
    while (text.size() + unit.size() <= mebibyte) text += unit;
    text.resize(mebibyte, 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        std::size_t units = vane::utf16Length(text);
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(utf16LengthPerMiB, ascii, "plugin:app|version:x");
BENCHMARK_CAPTURE(utf16LengthPerMiB, mixed, "a\u00e9\u20ac\U0001F600 z\u00fc\u4e2d.");

}  // namespace
}  // namespace quorvane

BENCHMARK_MAIN();
