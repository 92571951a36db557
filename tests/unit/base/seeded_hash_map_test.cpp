#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/seeded_hash_map.hpp"

namespace quorvane {
namespace {

TEST(SeededHashMap, EachMapDrawsItsOwnSeed) {
    const SeededHashMap<int> a;
    const SeededHashMap<int> b;
    EXPECT_NE(a.hash_function().seed(), b.hash_function().seed());
    EXPECT_NE(a.hash_function()("key"), b.hash_function()("key"));
}

TEST(SeededHashMap, FindsByTextViewAndComparesContentsOnly) {
    SeededHashMap<int> a;
    SeededHashMap<int> b;
    for (int i = 0; i < 200; ++i) {
        a.emplace("key" + std::to_string(i), i);
        b.emplace("key" + std::to_string(199 - i), 199 - i);
    }
    constexpr std::string_view probe = "key17";
    ASSERT_NE(a.find(probe), a.end());
    EXPECT_EQ(a.find(probe)->second, 17);
    EXPECT_EQ(a.find(std::string_view("KEY17")), a.end());
    EXPECT_EQ(a, b);
    b["key0"] = 1;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quorvane
