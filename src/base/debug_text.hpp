#pragma once
// Quoting of texts inside the debug forms of the context's error values.

#include <string>
#include <string_view>

namespace quorvane {

// `text` between double quotes, with quotes, backslashes and control bytes escaped, so that a
// debug form stays on one line and shows exactly which bytes were given.
std::string debugQuoted(std::string_view text);

}  // namespace quorvane
