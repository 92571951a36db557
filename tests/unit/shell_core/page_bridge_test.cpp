#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "shell/core/page_bridge.hpp"

namespace vane {
namespace {

TEST(PageBridge, EachRunDrawsItsOwnKey) {
    const std::string first = drawBridgeKey();
    const std::string second = drawBridgeKey();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    })) << first;
    EXPECT_NE(first, second);
}

// The key stands once in the script, outside every function that the page can reach (whose
// source text a page could read with toString()).
TEST(PageBridge, KeyStandsOnceBeforeTheFunctions) {
    const std::string key = drawBridgeKey();
    const std::string script = bridgeStartupScript(key);
    const std::size_t at = script.find(key);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(script.find(key, at + 1), std::string::npos);
    EXPECT_LT(at, script.find("function settle"));
    EXPECT_NE(script.find("\"__vaneBridge\""), std::string::npos);
    EXPECT_NE(script.find("[" + std::string(dragRegionAttribute) + "]"), std::string::npos);
}

}  // namespace
}  // namespace vane
