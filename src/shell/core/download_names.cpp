#include "shell/core/download_names.hpp"

#include "base/utf8.hpp"

namespace vane {
namespace {

// Where the extension of a name begins (its last "."), or npos when it has none: a dot that
// begins the name or ends it does not start one.
std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return std::string_view::npos;
    }
    return dot;
}

// The first `bytes` bytes of `text`, less a UTF-8 sequence that they would cut.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
    return text.substr(0, quorvane::utf8BoundaryAtOrBefore(text, bytes));
}

std::string shortened(std::string name) {
    if (name.size() <= maxDownloadNameBytes) return name;
    std::string_view view(name);
    std::size_t dot = extensionStart(view);
    // An extension that would take most of the room is not kept apart.
    if (dot != std::string_view::npos && view.size() - dot > maxDownloadNameBytes / 4) {
        dot = std::string_view::npos;
    }
    if (dot == std::string_view::npos) return std::string(utf8Prefix(view, maxDownloadNameBytes));
    const std::string_view extension = view.substr(dot);
    return std::string(utf8Prefix(view.substr(0, dot), maxDownloadNameBytes - extension.size())) +
           std::string(extension);
}

}  // namespace

std::string safeDownloadName(std::string_view suggested) {
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
    std::string name;
    name.reserve(suggested.size());
    for (const char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        name.push_back(byte < 0x20 || byte == 0x7F ? '_' : c);
    }
    const std::size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos) return std::string(fallbackDownloadName);
    name.erase(0, first);
    return shortened(std::move(name));
}

std::string numberedDownloadName(std::string_view name, unsigned number) {
    if (number == 0) return std::string(name);
    const std::string suffix = " (" + std::to_string(number) + ")";
    const std::size_t dot = extensionStart(name);
    if (dot == std::string_view::npos) return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

}  // namespace vane
