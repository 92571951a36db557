#include "base/perfect_hash_map.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "perfect_hash_builder.hpp"

namespace quorvane {
namespace {

struct NumberedEntry {
    std::string_view path;
    std::size_t number;
};

// A map laid out by the generator over `keys`, with each entry numbered by its key's index.
struct GeneratedMap {
    explicit GeneratedMap(const std::vector<std::string>& keys)
        : views(keys.begin(), keys.end()), layout(buildPerfectHash(views)) {
        for (const std::size_t k : layout.slots) entries.push_back(NumberedEntry{views[k], k});
    }
    PerfectHashMap<NumberedEntry> map() const {
        return PerfectHashMap<NumberedEntry>{layout.hashKey, layout.displacements, entries};
    }

    std::vector<std::string_view> views;
    PerfectHashLayout layout;
    std::vector<NumberedEntry> entries;
};

std::vector<std::string> assetLikeKeys(std::size_t n) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) {
        switch (i % 4) {
        case 0: keys.push_back("/assets/chunk-" + std::to_string(i) + ".js"); break;
        case 1: keys.push_back("/img/Logo" + std::to_string(i) + ".png"); break;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
            // g++ 12 at -O3 sees an overlapping copy inside std::string's operator+ that cannot
            // happen.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        case 2: keys.push_back("/" + std::to_string(i)); break;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        default: keys.push_back("/pages/p" + std::to_string(i) + "/index.html"); break;
        }
    }
    return keys;
}

std::string swapCase(std::string s) {
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (std::islower(u))
            c = static_cast<char>(std::toupper(u));
        else if (std::isupper(u))
            c = static_cast<char>(std::tolower(u));
    }
    return s;
}

TEST(PerfectHashMap, FindsEveryGeneratedKeyAndNothingElse) {
    for (const std::size_t n : {1u, 2u, 3u, 5u, 6u, 17u, 100u, 2000u}) {
        SCOPED_TRACE("keys: " + std::to_string(n));
        const std::vector<std::string> keys = assetLikeKeys(n);
        const GeneratedMap generated(keys);
        const PerfectHashMap<NumberedEntry> map = generated.map();
        const std::set<std::string> stored(keys.begin(), keys.end());

        EXPECT_EQ(map.entries.size(), n);
        EXPECT_EQ(map.displacements.size(), (n + 4) / 5);
        for (std::size_t i = 0; i < n; ++i) {
            const NumberedEntry* found = map.find(keys[i]);
            ASSERT_NE(found, nullptr) << keys[i];
            EXPECT_EQ(found->number, i);

            // Near misses: other case, no leading "/", a trailing "/", one byte short.
            for (const std::string& miss : {swapCase(keys[i]), keys[i].substr(1), keys[i] + "/",
                                            keys[i].substr(0, keys[i].size() - 1)}) {
                if (stored.contains(miss)) continue;
                EXPECT_EQ(map.find(miss), nullptr) << miss;
            }
        }
        EXPECT_EQ(map.find(""), nullptr);
        EXPECT_EQ(map.find("/missing.html"), nullptr);
    }
}

TEST(PerfectHashMap, KeyComparisonIsBytewiseIncludingEmbeddedNul) {
    const std::vector<std::string> keys = {"/a", std::string("/a\0b", 4), "/A"};
    const GeneratedMap generated(keys);
    const PerfectHashMap<NumberedEntry> map = generated.map();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const NumberedEntry* found = map.find(keys[i]);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->number, i);
    }
    EXPECT_EQ(map.find(std::string("/a\0", 3)), nullptr);
}

TEST(PerfectHashMap, EmptyMapAnswersWithoutHashing) {
    // Hashing here would divide by the zero pair count, or by the zero entry count for the
    // malformed map that has a pair but no entries.
    const PerfectHashMap<NumberedEntry> empty{firstPerfectHashKey, {}, {}};
    for (const std::string_view key : {"", "/", "/index.html"}) EXPECT_EQ(empty.find(key), nullptr);

    const DisplacementPair onePair[] = {{0, 0}};
    const PerfectHashMap<NumberedEntry> pairWithoutEntries{firstPerfectHashKey, onePair, {}};
    EXPECT_EQ(pairWithoutEntries.find("/index.html"), nullptr);
}

TEST(PerfectHashBuilder, OneKeyGetsFirstHashKeyAndPairZero) {
    const std::vector<std::string_view> keys = {"/index.html"};
    const PerfectHashLayout layout = buildPerfectHash(keys);
    EXPECT_EQ(layout.hashKey, 0xe207de9eb6020399ULL);
    ASSERT_EQ(layout.displacements.size(), 1u);
    EXPECT_EQ(layout.displacements[0], (DisplacementPair{0, 0}));
    EXPECT_EQ(layout.slots, std::vector<std::size_t>{0});
}

TEST(PerfectHashBuilder, NoKeysGiveNoPairs) {
    const PerfectHashLayout layout = buildPerfectHash({});
    EXPECT_EQ(layout.hashKey, 0xe207de9eb6020399ULL);
    EXPECT_TRUE(layout.displacements.empty());
    EXPECT_TRUE(layout.slots.empty());
}

TEST(PerfectHashBuilder, SameKeysGiveSameLayout) {
    const std::vector<std::string> keys = assetLikeKeys(300);
    const GeneratedMap a(keys);
    const GeneratedMap b(keys);
    EXPECT_EQ(a.layout.hashKey, b.layout.hashKey);
    EXPECT_EQ(a.layout.displacements, b.layout.displacements);
    EXPECT_EQ(a.layout.slots, b.layout.slots);
}

TEST(PerfectHashBuilder, DuplicateKeyFailsWithItsName) {
    const std::vector<std::string_view> keys = {"/a.js", "/b.js", "/a.js"};
    try {
        buildPerfectHash(keys);
        FAIL() << "a duplicate key was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"/a.js\""), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace quorvane
