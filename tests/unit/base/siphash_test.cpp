#include "base/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/perfect_hash_map.hpp"

namespace quorvane {
namespace {

std::uint64_t parseHex(const std::string& text) { return std::stoull(text, nullptr, 16); }

std::vector<std::uint8_t> parseHexBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

TEST(SipHash13x128, MatchesEveryReferenceRow) {
    std::ifstream in(std::string(QUORVANE_TESTDATA_DIR) + "/siphash-1-3-128.tsv");
    ASSERT_TRUE(in) << "reference table not found under " << QUORVANE_TESTDATA_DIR;
    std::string line;
    ASSERT_TRUE(std::getline(in, line));  // header
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = splitTabs(line);
        ASSERT_EQ(f.size(), 8u) << line;
        const std::uint64_t k0 = parseHex(f[0]);
        const std::uint64_t k1 = parseHex(f[1]);
        const std::vector<std::uint8_t> msg = parseHexBytes(f[2]);

        const SipHash128 h = sipHash13x128(k0, k1, msg);
        EXPECT_EQ(h.first, parseHex(f[3])) << line;
        EXPECT_EQ(h.second, parseHex(f[4])) << line;

        const KeyHash parts = splitKeyHash(h);
        EXPECT_EQ(parts.g, parseHex(f[5])) << line;
        EXPECT_EQ(parts.f1, parseHex(f[6])) << line;
        EXPECT_EQ(parts.f2, parseHex(f[7])) << line;

        // The map's key hash is this hash keyed with (0, hashKey) over the key's bytes.
        if (k0 == 0) {
            const KeyHash keyed = hashMapKey(
                k1, std::string_view{reinterpret_cast<const char*>(msg.data()), msg.size()});
            EXPECT_EQ(keyed.g, parts.g) << line;
            EXPECT_EQ(keyed.f1, parts.f1) << line;
            EXPECT_EQ(keyed.f2, parts.f2) << line;
        }
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace quorvane
