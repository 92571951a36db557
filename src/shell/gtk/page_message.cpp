#include "shell/gtk/page_message.hpp"

namespace vane {
namespace {

// Whether the string has a UTF-16 unit at `index`, that is, is longer than `index` units. The
// engine gives a string's length only as a new value of its "length" member, which costs about
// twice as much as this question.
bool hasUnitAt(JSCValue* string, std::size_t index) {
    return jsc_value_object_has_property(string, std::to_string(index).c_str());
}

}  // namespace

bool PageMessage::isObject() const {
    return jsc_value_is_object(value_) && !jsc_value_is_array(value_);
}

std::optional<std::string_view> PageMessage::text(std::string_view member,
                                                  std::size_t maxBytes) const {
    const GObjectPtr<JSCValue> value = get(member);
    if (!jsc_value_is_string(value.get())) return std::nullopt;
    // Each UTF-16 unit is at least one byte of UTF-8: a longer string is never converted.
    if (maxBytes != std::string_view::npos && hasUnitAt(value.get(), maxBytes)) {
        return std::nullopt;
    }
    const std::string_view text = textOf(value.get(), maxBytes);
    if (text.size() > maxBytes) return std::nullopt;
    return text;
}

bool PageMessage::has(std::string_view member) const {
    return !jsc_value_is_undefined(get(member).get());
}

nlohmann::json PageMessage::data(std::string_view member) const {
    const GFreeText json(jsc_value_to_json(get(member).get(), 0));
    nlohmann::json value = parsePageJson(json ? json.get() : "");
    return value.is_discarded() ? nlohmann::json() : value;
}

GObjectPtr<JSCValue> PageMessage::get(std::string_view member) const {
    return GObjectPtr<JSCValue>::adopt(
        jsc_value_object_get_property(value_, std::string(member).c_str()));
}

// A string of at most `maxUnits` UTF-16 units as UTF-8, NUL bytes kept. The engine's conversion
// stops at a surrogate that is not half of a pair, so a text that comes out shorter than the
// string (which then has a unit past the text's) is read again through its JSON form, where such
// a surrogate is an escape that reads as U+FFFD. A text of `maxUnits` units is the whole string
// without asking.
std::string_view PageMessage::textOf(JSCValue* string, std::size_t maxUnits) const {
    GBytes* bytes = held_.emplace_back(jsc_value_to_string_as_bytes(string)).get();
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string_view text(data != nullptr ? data : "", size);
    const std::size_t units = utf16Length(text);
    if (units == maxUnits || !hasUnitAt(string, units)) return text;
    const GFreeText json(jsc_value_to_json(string, 0));
    const nlohmann::json parsed = parsePageJson(json ? json.get() : "");
    return rewritten_.emplace_front(parsed.is_string() ? parsed.get<std::string>() : "");
}

}  // namespace vane
