#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "shell/core/page_bridge.hpp"

namespace vane {
namespace {

TEST(PageBridge, EachRunDrawsItsOwnKey) {
    const std::string first = std::get<std::string>(drawBridgeKey());
    const std::string second = std::get<std::string>(drawBridgeKey());
    EXPECT_EQ(first.size(), 64u);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    })) << first;
    EXPECT_NE(first, second);
}

// The key stands once in the script, outside every function that the page can reach (whose
// source text a page could read with toString()).
TEST(PageBridge, KeyStandsOnceBeforeTheFunctions) {
    const std::string key = std::get<std::string>(drawBridgeKey());
    const std::string script = bridgeStartupScript(key);
    const std::size_t at = script.find(key);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(script.find(key, at + 1), std::string::npos);
    EXPECT_LT(at, script.find("function settle"));
}

// The names that the script shares with the shell and the pages stand in it as pages and the
// shell know them, each once, and no other spelling of them does.
TEST(PageBridge, ScriptSpellsTheSharedNames) {
    const std::string script = bridgeStartupScript(std::get<std::string>(drawBridgeKey()));
    const auto count = [&](std::string_view text) {
        std::size_t found = 0;
        for (auto at = script.find(text); at != std::string::npos; at = script.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    for (std::string_view spelling :
         {"handlers.vane;", "closest, target, [\"[data-vane-drag-region]\"]",
          "invoke(\"plugin:window|start_dragging\")",
          "invoke(\"plugin:window|internal_toggle_maximize\")",
          "defineProperty(window, \"__vaneBridge\","}) {
        EXPECT_EQ(count(spelling), 1u) << spelling;
    }
    EXPECT_EQ(count("vane"), 3u);
    EXPECT_EQ(count("plugin:"), 2u);
}

}  // namespace
}  // namespace vane
