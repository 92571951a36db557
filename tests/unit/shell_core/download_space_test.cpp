#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/download_space.hpp"

namespace vane {
namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

TEST(DownloadSpace, ReserveIsATenthOfTheFileSystemUpTo1GiB) {
    struct Case {
        std::uint64_t fileSystem;
        std::uint64_t reserve;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0},
             {9, 0},
             {64 * MiB, 6710886},
             {10 * GiB - 10, GiB - 1},
             {10 * GiB, GiB},
             {100 * GiB, GiB},
             {UINT64_MAX, GiB},
         }) {
        EXPECT_EQ(downloadReserve(c.fileSystem), c.reserve) << c.fileSystem;
    }
}

TEST(DownloadSpace, DownloadsGoOnWhileTheReserveIsFreeLookingMoreOftenAsItComesNear) {
    constexpr std::uint64_t reserve = 6710886;  // of 64 MiB
    struct Case {
        std::uint64_t fileSystem;
        std::uint64_t free;
        bool goOn;
        std::uint64_t nextLookAfter;
    };
    for (const Case& c : std::vector<Case>{
             {64 * MiB, 64 * MiB, true, MiB},
             {64 * MiB, reserve + 2 * MiB, true, MiB},
             {64 * MiB, reserve + 2 * MiB - 2, true, MiB - 1},
             {64 * MiB, reserve + 256 * 1024, true, 128 * 1024},
             {64 * MiB, reserve + 128 * 1024, true, 64 * 1024},
             {64 * MiB, reserve + 1, true, 64 * 1024},
             {64 * MiB, reserve, true, 64 * 1024},
             {64 * MiB, reserve - 1, false, 64 * 1024},
             {64 * MiB, 0, false, 64 * 1024},
             {100 * GiB, 50 * GiB, true, MiB},
             {100 * GiB, GiB, true, 64 * 1024},
             {100 * GiB, GiB - 1, false, 64 * 1024},
             // A file system that tells no size (some do) has no reserve to keep.
             {0, 0, true, 64 * 1024},
         }) {
        EXPECT_EQ(leavesDownloadReserve(c.fileSystem, c.free), c.goOn)
            << c.free << " free of " << c.fileSystem;
        EXPECT_EQ(downloadSpaceCheckAfter(c.fileSystem, c.free), c.nextLookAfter)
            << c.free << " free of " << c.fileSystem;
    }
}

}  // namespace
}  // namespace vane
