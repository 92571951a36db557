#include "res_reader.hpp"

#include <stdexcept>

#include "binary_reader.hpp"

namespace quorvane::test {
namespace {

constexpr std::size_t alignTo4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// A NUL-terminated UTF-16LE text at offset, as ASCII; offset moves past the terminator.
std::string readUtf16Text(std::span<const std::uint8_t> data, std::size_t& offset,
                          std::size_t end) {
    std::string text;
    for (;;) {
        if (offset + 2 > end) {
            throw std::runtime_error("unterminated UTF-16 text");
        }
        const std::uint16_t unit = le16(data, offset);
        offset += 2;
        if (unit == 0) {
            return text;
        }
        if (unit > 0x7f) {
            throw std::runtime_error("non-ASCII character in a resource text");
        }
        text.push_back(static_cast<char>(unit));
    }
}

ResourceId readResourceId(std::span<const std::uint8_t> data, std::size_t& offset,
                          std::size_t end) {
    if (le16(data, offset) == 0xffff) {
        const std::uint16_t number = le16(data, offset + 2);
        offset += 4;
        return number;
    }
    return readUtf16Text(data, offset, end);
}

VersionNode readVersionNode(std::span<const std::uint8_t> data, std::size_t offset,
                            std::size_t& next) {
    const std::uint16_t length = le16(data, offset);
    const std::uint16_t valueLength = le16(data, offset + 2);
    VersionNode node;
    node.type = le16(data, offset + 4);
    const std::size_t end = offset + length;
    if (length < 6 || end > data.size()) {
        throw std::runtime_error("version node length out of range");
    }
    if (node.type > 1) {
        throw std::runtime_error("version node of unknown type " + std::to_string(node.type));
    }
    std::size_t cursor = offset + 6;
    node.key = readUtf16Text(data, cursor, end);
    cursor = alignTo4(cursor);
    // A text value's length counts UTF-16 units, a binary value's counts bytes.
    const std::size_t valueBytes = node.type == 1 ? std::size_t{valueLength} * 2 : valueLength;
    const auto value = bytesAt(data.first(end), cursor, valueBytes);
    node.value.assign(value.begin(), value.end());
    cursor = alignTo4(cursor + valueBytes);
    while (cursor < end) {
        std::size_t after = 0;
        node.children.push_back(readVersionNode(data.first(end), cursor, after));
        cursor = alignTo4(after);
    }
    next = end;
    return node;
}

}  // namespace

std::vector<Resource> readResFile(std::span<const std::uint8_t> file) {
    std::vector<Resource> resources;
    std::size_t offset = 0;
    bool first = true;
    while (offset < file.size()) {
        const std::uint32_t dataSize = le32(file, offset);
        const std::uint32_t headerSize = le32(file, offset + 4);
        const std::size_t headerEnd = offset + headerSize;
        if (headerSize < 32 || headerEnd > file.size()) {
            throw std::runtime_error("resource header size out of range");
        }
        Resource resource;
        std::size_t cursor = offset + 8;
        resource.type = readResourceId(file, cursor, headerEnd);
        resource.name = readResourceId(file, cursor, headerEnd);
        cursor = alignTo4(cursor);
        if (cursor + 16 != headerEnd) {
            throw std::runtime_error("resource header size does not match its fields");
        }
        resource.dataVersion = le32(file, cursor);
        resource.memoryFlags = le16(file, cursor + 4);
        resource.language = le16(file, cursor + 6);
        resource.version = le32(file, cursor + 8);
        resource.characteristics = le32(file, cursor + 12);
        const auto data = bytesAt(file, headerEnd, dataSize);
        resource.data.assign(data.begin(), data.end());
        offset = alignTo4(headerEnd + dataSize);

        if (first) {
            // A .res file opens with an empty entry of type 0 and name 0.
            if (dataSize != 0 || resource.type != ResourceId{std::uint16_t{0}} ||
                resource.name != ResourceId{std::uint16_t{0}}) {
                throw std::runtime_error("the file does not open with the empty resource entry");
            }
            first = false;
            continue;
        }
        resources.push_back(std::move(resource));
    }
    if (first) {
        throw std::runtime_error("empty resource file");
    }
    return resources;
}

std::string VersionNode::text() const {
    if (type != 1) {
        throw std::runtime_error("version node \"" + key + "\" holds binary data, not text");
    }
    std::size_t offset = 0;
    return readUtf16Text(value, offset, value.size());
}

const VersionNode& VersionNode::child(const std::string& childKey) const {
    for (const VersionNode& node : children) {
        if (node.key == childKey) {
            return node;
        }
    }
    throw std::runtime_error("version node \"" + key + "\" has no child \"" + childKey + "\"");
}

VersionNode readVersionInfo(std::span<const std::uint8_t> data) {
    std::size_t end = 0;
    VersionNode root = readVersionNode(data, 0, end);
    if (alignTo4(end) < data.size()) {
        throw std::runtime_error("data after the version block");
    }
    return root;
}

FixedFileInfo readFixedFileInfo(std::span<const std::uint8_t> value) {
    if (value.size() != 52) {
        throw std::runtime_error("VS_FIXEDFILEINFO is " + std::to_string(value.size()) +
                                 " bytes, not 52");
    }
    const auto field = [&](std::size_t index) { return le32(value, index * 4); };
    return {field(0), field(1), field(2), field(3),  field(4),  field(5), field(6),
            field(7), field(8), field(9), field(10), field(11), field(12)};
}

std::vector<GroupIconEntry> readGroupIcon(std::span<const std::uint8_t> data) {
    if (le16(data, 0) != 0 || le16(data, 2) != 1) {
        throw std::runtime_error("not an icon group directory");
    }
    const std::uint16_t count = le16(data, 4);
    if (data.size() != 6 + std::size_t{count} * 14) {
        throw std::runtime_error("icon group size does not match its entry count");
    }
    std::vector<GroupIconEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + i * 14;
        entries.push_back({data[at], data[at + 1], data[at + 2], data[at + 3], le16(data, at + 4),
                           le16(data, at + 6), le32(data, at + 8), le16(data, at + 12)});
    }
    return entries;
}

}  // namespace quorvane::test
