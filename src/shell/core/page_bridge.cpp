#include "shell/core/page_bridge.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/hex.hpp"
#include "base/joined_text.hpp"
#include "base/random_bytes.hpp"
#include "runtime/os_error.hpp"
#include "shell/core/command_groups.hpp"

namespace vane {
namespace {

constexpr std::size_t keyBytes = 32;

// The window commands that a drag region sends.
constexpr std::string_view startDragging = "start_dragging";
constexpr std::string_view toggleMaximize = "internal_toggle_maximize";
constexpr std::string_view startDraggingCommand =
    quorvane::joinedText<groupCommandPrefix, windowGroupName, groupCommandSeparator, startDragging>;
constexpr std::string_view toggleMaximizeCommand =
    quorvane::joinedText<groupCommandPrefix, windowGroupName, groupCommandSeparator,
                         toggleMaximize>;

// page_bridge.js as it stands, and what fills in each of its placeholders.
constexpr std::string_view scriptTemplate =
#include "shell/core/page_bridge.js.inc"
    ;
constexpr std::string_view keyPlaceholder = "@KEY@";
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> sharedNames = {{
    {"@HANDLER@", bridgeHandlerName},
    {"@DRAG_REGION_ATTRIBUTE@", dragRegionAttribute},
    {"@START_DRAGGING@", startDraggingCommand},
    {"@TOGGLE_MAXIMIZE@", toggleMaximizeCommand},
    {"@GLOBAL@", bridgeGlobalName},
}};

// Hands `out` the template's text with each placeholder filled in, piece by piece; false, at
// the first placeholder that nothing fills (or an at sign that opens none).
constexpr bool fillScript(std::string_view key, auto&& out) {
    std::string_view rest = scriptTemplate;
    for (std::size_t at = rest.find('@'); at != std::string_view::npos; at = rest.find('@')) {
        out(rest.substr(0, at));
        const std::size_t end = rest.find('@', at + 1);
        if (end == std::string_view::npos) return false;
        const std::string_view placeholder = rest.substr(at, end + 1 - at);
        const auto shared =
            std::find_if(sharedNames.begin(), sharedNames.end(),
                         [&](const auto& name) { return name.first == placeholder; });
        if (placeholder != keyPlaceholder && shared == sharedNames.end()) return false;
        out(placeholder == keyPlaceholder ? key : shared->second);
        rest.remove_prefix(end + 1);
    }
    out(rest);
    return true;
}
static_assert(fillScript({}, [](std::string_view) {}),
              "page_bridge.js holds a placeholder that nothing fills in");

}  // namespace

std::variant<std::string, quorvane::LocatedError> drawBridgeKey() {
    std::array<std::uint8_t, keyBytes> bytes{};
    if (const int code = quorvane::fillRandomBytes(bytes); code != 0) {
        return quorvane::LocatedError{
            "unable to draw the bridge key: " + quorvane::runtime::OsError{code}.debugForm(),
            quorvane::SourceLocation::current()};
    }
    std::string key;
    key.reserve(2 * keyBytes);
    for (std::uint8_t byte : bytes) quorvane::appendHexByte(key, byte);
    return key;
}

std::string bridgeStartupScript(std::string_view key) {
    std::string script;
    fillScript(key, [&](std::string_view piece) { script += piece; });
    return script;
}

}  // namespace vane
