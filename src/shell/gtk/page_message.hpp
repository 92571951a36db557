#pragma once
// The view of a page's message over the value that the engine hands the shell.

#include <forward_list>
#include <string>
#include <vector>

#include <jsc/jsc.h>

#include "shell/core/bridge_decision.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace vane {

// What the page posted, read member by member as the decision asks: one value for each member
// that it reads and none for a string's length. The texts that it hands out are held until it
// goes.
class PageMessage final : public MessageView {
public:
    explicit PageMessage(JSCValue* value) : value_(value) {}

    bool isObject() const override;
    std::optional<std::string_view> text(std::string_view member,
                                         std::size_t maxBytes) const override;
    bool has(std::string_view member) const override;
    nlohmann::json data(std::string_view member) const override;

private:
    GObjectPtr<JSCValue> get(std::string_view member) const;
    std::string_view textOf(JSCValue* string, std::size_t maxUnits) const;

    JSCValue* value_;
    mutable std::vector<GBytesPtr> held_;
    mutable std::forward_list<std::string> rewritten_;  // its elements stay in place
};

}  // namespace vane
