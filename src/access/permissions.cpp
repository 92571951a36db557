#include "access/permissions.hpp"

#include <algorithm>

namespace quorvane {

std::string ruleIdentifier(RuleKind kind, std::string_view command) {
    const std::string_view prefix = kind == RuleKind::Allow ? "allow-" : "deny-";
    // Sized once: the fill constructor allocates exactly, where reserve may round up.
    std::string identifier(prefix.size() + command.size(), '\0');
    auto out = std::copy(prefix.begin(), prefix.end(), identifier.begin());
    std::replace_copy(command.begin(), command.end(), out, '_', '-');
    return identifier;
}

}  // namespace quorvane
