#pragma once
// What the bridge's tests, its fuzzer and its benchmark give the decision in place of the
// engine's value: a message as JSON text that notes what it is asked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/bridge_decision.hpp"
#include "shell/core/command_groups.hpp"

namespace vane {

// A message given as JSON text (as a page's JSON serialisation writes it; a lone surrogate's
// escape reads as U+FFFD). It notes every question that it is asked, as "object", "text:<member>",
// "has:<member>" or "data:<member>".
class JsonMessage final : public MessageView {
public:
    explicit JsonMessage(std::string_view json) : value_(parsePageJson(json)) {}

    bool isObject() const override {
        asked_.emplace_back("object");
        return value_.is_object();
    }
    std::optional<std::string_view> text(std::string_view member,
                                         std::size_t maxBytes) const override {
        asked_.push_back("text:" + std::string(member));
        const nlohmann::json* value = find(member);
        if (value == nullptr || !value->is_string()) return std::nullopt;
        std::string_view text = value->get_ref<const std::string&>();
        if (text.size() > maxBytes) return std::nullopt;
        return text;
    }
    bool has(std::string_view member) const override {
        asked_.push_back("has:" + std::string(member));
        return find(member) != nullptr;
    }
    nlohmann::json data(std::string_view member) const override {
        asked_.push_back("data:" + std::string(member));
        const nlohmann::json* value = find(member);
        return value != nullptr ? *value : nlohmann::json();
    }

    const std::vector<std::string>& asked() const { return asked_; }

private:
    const nlohmann::json* find(std::string_view member) const {
        if (!value_.is_object()) return nullptr;
        auto found = value_.find(member);
        return found == value_.end() ? nullptr : &*found;
    }

    nlohmann::json value_;
    mutable std::vector<std::string> asked_;
};

// The answer to a decision that the caller keeps (answerFor moves the texts out of its own).
inline std::optional<Answer> answerFor(const DecidedMessage& decided, const CommandGroups& groups) {
    return answerFor(DecidedMessage(decided), groups);
}

}  // namespace vane
