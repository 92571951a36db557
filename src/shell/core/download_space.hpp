#pragma once
// How much free space downloads leave on the file system of the download folder. GTK-free.

#include <cstdint>

namespace vane {

// The most that downloads keep free: 1 GiB.
inline constexpr std::uint64_t maxDownloadReserve = std::uint64_t{1} << 30;

// The most and the least that all the running downloads together receive between two looks at
// the free space.
inline constexpr std::uint64_t maxDownloadSpaceCheckBytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t minDownloadSpaceCheckBytes = std::uint64_t{64} << 10;

// The free space that downloads never take on a file system of `fileSystemBytes`: the smaller
// of `maxDownloadReserve` and a tenth of its size, so that a small one keeps a reserve too.
std::uint64_t downloadReserve(std::uint64_t fileSystemBytes);

// Whether downloads may go on writing with `freeBytes` free (what an unprivileged process may
// use) on a file system of `fileSystemBytes`: not once less than the reserve is free.
bool leavesDownloadReserve(std::uint64_t fileSystemBytes, std::uint64_t freeBytes);

// After how many received bytes the free space is looked at again, when the last look found
// `freeBytes` free that leave the reserve: half of what is free above the reserve, within the
// bounds above. The looks come closer as the reserve comes near, so that the engine, which
// writes ahead of what it reports, is stopped before it takes much of the reserve.
std::uint64_t downloadSpaceCheckAfter(std::uint64_t fileSystemBytes, std::uint64_t freeBytes);

}  // namespace vane
