#pragma once
// The page side of the command bridge: the run's key and the script that carries it. GTK-free.

#include <string>
#include <string_view>
#include <variant>

#include "base/located_error.hpp"

namespace vane {

// The name of the script message handler through which the bridge posts.
inline constexpr std::string_view bridgeHandlerName = "vane";
// Pages mark the elements by which the window can be dragged with this attribute.
inline constexpr std::string_view dragRegionAttribute = "data-vane-drag-region";
// The global through which a page calls the bridge.
inline constexpr std::string_view bridgeGlobalName = "__vaneBridge";

// A fresh key for one run: 32 bytes from the system's cryptographic random source, as 64
// lower-case hexadecimal digits; the error when the source cannot be read.
std::variant<std::string, quorvane::LocatedError> drawBridgeKey();

// The script injected at document start into every top-level page. It defines
// window.__vaneBridge (bridgeGlobalName; non-enumerable, frozen) whose invoke(command, args)
// posts {command, args, key} to the handler bridgeHandlerName and returns a promise that always
// settles: with the shell's answer (the value, or the error text as a plain string), or rejected
// at once with an error text of its own when the command is not a string or the arguments
// cannot be sent. The key lives only inside the script's closure. The same script makes
// elements with the drag-region attribute drag the window on a primary-button press and toggle
// its maximised state on a double click.
std::string bridgeStartupScript(std::string_view key);

}  // namespace vane
