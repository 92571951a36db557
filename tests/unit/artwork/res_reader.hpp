#pragma once
// A reader of compiled Windows resource files (.res) for the tests: the resource entries with
// their headers, the version block's node tree and the icon group's directory.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quorvane::test {

// A resource type or name: a number, or a text (ASCII in the files that the tests read).
using ResourceId = std::variant<std::uint16_t, std::string>;

namespace resource_type {
inline constexpr std::uint16_t kIcon = 3;
inline constexpr std::uint16_t kGroupIcon = 14;
inline constexpr std::uint16_t kVersion = 16;
inline constexpr std::uint16_t kManifest = 24;
}  // namespace resource_type

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint32_t dataVersion = 0;
    std::uint16_t memoryFlags = 0;
    std::uint16_t language = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    std::vector<std::uint8_t> data;
};

// Every resource of the file in file order, after the empty entry that opens a .res file.
// Throws std::runtime_error (or std::out_of_range) on a malformed file.
std::vector<Resource> readResFile(std::span<const std::uint8_t> file);

// One node of a version block: VS_VERSIONINFO, StringFileInfo, a string table, a String,
// VarFileInfo or a Var.
struct VersionNode {
    std::string key;
    std::uint16_t type = 0;           // 1: the value is text, 0: binary
    std::vector<std::uint8_t> value;  // raw bytes of the value
    std::vector<VersionNode> children;

    // The text value up to its terminating NUL (ASCII); throws if the node holds binary data.
    std::string text() const;
    // The child with this key; throws if there is none.
    const VersionNode& child(const std::string& childKey) const;
};

VersionNode readVersionInfo(std::span<const std::uint8_t> data);

// VS_FIXEDFILEINFO, the value of the root node.
struct FixedFileInfo {
    std::uint32_t signature, structVersion, fileVersionMs, fileVersionLs, productVersionMs,
        productVersionLs, fileFlagsMask, fileFlags, fileOs, fileType, fileSubtype, fileDateMs,
        fileDateLs;
};

FixedFileInfo readFixedFileInfo(std::span<const std::uint8_t> value);

// One GRPICONDIRENTRY of an icon group.
struct GroupIconEntry {
    std::uint8_t width, height, colorCount, reserved;
    std::uint16_t planes, bitCount;
    std::uint32_t bytesInRes;
    std::uint16_t iconId;
};

// The entries of a GRPICONDIR; throws unless its header is that of an icon group.
std::vector<GroupIconEntry> readGroupIcon(std::span<const std::uint8_t> data);

}  // namespace quorvane::test
