#include "shell/core/download_space.hpp"

#include <algorithm>

namespace vane {

std::uint64_t downloadReserve(std::uint64_t fileSystemBytes) {
    return std::min(maxDownloadReserve, fileSystemBytes / 10);
}

bool leavesDownloadReserve(std::uint64_t fileSystemBytes, std::uint64_t freeBytes) {
    return freeBytes >= downloadReserve(fileSystemBytes);
}

std::uint64_t downloadSpaceCheckAfter(std::uint64_t fileSystemBytes, std::uint64_t freeBytes) {
    const std::uint64_t reserve = downloadReserve(fileSystemBytes);
    const std::uint64_t above = freeBytes > reserve ? freeBytes - reserve : 0;
    return std::clamp(above / 2, minDownloadSpaceCheckBytes, maxDownloadSpaceCheckBytes);
}

}  // namespace vane
