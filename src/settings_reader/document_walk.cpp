// The walk through a settings document. A SAX handler checks each top-level key as it arrives,
// so a setting named twice is refused even when nlohmann::json would keep only one of the two,
// then gathers the setting's value and converts it into the record at once. The record is handed
// out only when the whole input has been read. Values that can only be short are watched while
// they are gathered, and a colour text is measured in the input before the parser reads it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings_reader/json_library.hpp"
#include "settings_reader/key_table.hpp"
#include "settings_reader/value_readers.hpp"
#include "settings_reader/window_settings_json.hpp"

namespace quorvane::settings_json {
namespace {

// No setting's value nests deeper than two levels (`windowEffects.color`); anything deeper is
// refused as soon as it opens, so deeply nested input costs no memory.
constexpr std::size_t maxNesting = 8;

class SettingsHandler final : public nlohmann::json_sax<Json> {
public:
    // `readUpTo` is kept by the TrackedInput that the parser reads `input` through.
    SettingsHandler(std::string_view input, const char* const& readUpTo)
        : input_(input), readUpTo_(readUpTo) {}

    WindowSettingsJsonResult result(bool parsed) && {
        if (error_) return std::move(*error_);
        if (!parsed || state_ != State::AfterObject) {
            return WindowSettingsJsonError{Kind::Syntax, {}, "invalid JSON: incomplete input"};
        }
        return std::move(settings_);
    }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool value) override { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(Json(value));
    }
    bool string(string_t& value) override { return scalar(Json(std::move(value))); }
    bool binary(binary_t&) override {  // never produced by JSON text
        return refuse(Kind::Syntax, {}, "invalid JSON: binary data");
    }

    bool start_object(std::size_t) override {
        if (state_ != State::BeforeObject) return open(Json::object());
        state_ = State::InObject;
        return true;
    }

    bool key(string_t& name) override {
        if (open_.empty()) return beginSetting(name) && checkColourText();
        Level& level = open_.back();
        if (level.container->contains(name)) {
            const bool direct = open_.size() == 1;
            return refuse(Kind::DuplicateKey, direct ? currentKey_ + "." + name : currentKey_,
                          "duplicate field " + shownKey(name) + " in `" + currentKey_ + "`");
        }
        level.slot = &(*level.container)[name];
        level.member = name;
        return checkColourText();
    }

    bool end_object() override {
        if (!open_.empty()) return close();
        state_ = State::AfterObject;
        return true;
    }

    bool start_array(std::size_t) override {
        if (state_ == State::BeforeObject) return notAnObject(Json::array());
        return open(Json::array());
    }

    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& ex) override {
        if (ex.id == numberOverflowId && !currentKey_.empty()) {
            const std::string path = pathTo(open_.size());
            return refuse(Kind::OutOfRange, path,
                          "number out of range for " + shownKey(path) + ": " + shownNumber(token) +
                              " does not fit a 64-bit floating-point number");
        }
        return refuse(Kind::Syntax, {},
                      "invalid JSON: " + parserMessage(ex.what(), token, excerptLimit));
    }

private:
    enum class State { BeforeObject, InObject, AfterObject };
    enum class ShortValue { None, Colour, StoreIdentifier };

    // A container of the value being gathered.
    struct Level {
        Json* container;
        std::string member;  // an object's: the name of its latest member
        Json* slot;          // an object's: where its latest member's value goes
        std::size_t maxElements = std::numeric_limits<std::size_t>::max();  // an array's
    };

    bool refuse(Kind kind, std::string key, std::string message) {
        error_ = WindowSettingsJsonError{kind, std::move(key), std::move(message)};
        return false;
    }

    bool notAnObject(const Json& value) {
        return refuse(Kind::NotAnObject, {},
                      "expected a JSON object of window settings, found " + describe(value));
    }

    bool beginSetting(const std::string& name) {
        const auto index = findSetting(name);
        if (!index) {
            return refuse(Kind::UnknownKey, name,
                          "unknown field " + shownKey(name) + ", expected a window setting");
        }
        std::string& seenAs = seenAs_[*index];
        if (!seenAs.empty()) {
            return refuse(Kind::DuplicateKey, name,
                          seenAs == name ? "duplicate field `" + name + "`"
                                         : "duplicate field `" + name + "`: `" + seenAs +
                                               "` names the same setting");
        }
        seenAs = name;
        current_ = &settingsTable[*index];
        currentKey_ = name;
        return true;
    }

    // The member path of the slot that the first `levels` open containers lead to, such as
    // "windowEffects.color[2]". In the innermost container that is the next element or the
    // latest member; further out, the container that is open there.
    std::string pathTo(std::size_t levels) const {
        std::string path = currentKey_;
        for (std::size_t i = 0; i < levels; ++i) {
            const Json& container = *open_[i].container;
            const std::size_t size = container.size();
            path = container.is_object()
                       ? path + "." + open_[i].member
                       : elementKey(path, i + 1 == open_.size() ? size : size - 1);
        }
        return path;
    }

    // Whether the value that comes next, in the slot that the open containers lead to, can only
    // be short.
    ShortValue nextValue() const {
        if (open_.empty()) {
            if (current_->key == "backgroundColor") return ShortValue::Colour;
            if (current_->key == "dataStoreIdentifier") return ShortValue::StoreIdentifier;
            return ShortValue::None;
        }
        const Level& level = open_.back();
        const bool effectsColour = open_.size() == 1 && current_->key == "windowEffects" &&
                                   level.container->is_object() && level.member == "color";
        return effectsColour ? ShortValue::Colour : ShortValue::None;
    }

    // Called when a key has been read and the parser is just past it: a colour text longer than
    // the longest colour is refused before the parser reads it, which it would do whole, however
    // long. Anything else is left to the parser.
    bool checkColourText() {
        if (nextValue() != ShortValue::Colour) return true;
        std::string_view rest = input_.substr(static_cast<std::size_t>(readUpTo_ - input_.data()));
        const auto skipSpace = [&rest] {
            rest.remove_prefix(std::min(rest.find_first_not_of(" \t\n\r"), rest.size()));
        };
        skipSpace();
        if (!rest.starts_with(':')) return true;
        rest.remove_prefix(1);
        skipSpace();
        if (!rest.starts_with('"')) return true;
        // Each byte of the text is one byte or one escape sequence of the input.
        std::size_t at = 1;
        for (std::size_t bytes = 0; at < rest.size() && rest[at] != '"'; ++bytes) {
            if (bytes == colourTextMax) {
                const std::string path = pathTo(open_.size());
                return refuse(Kind::InvalidValue, path,
                              "invalid value for `" + path +
                                  "`: expected a colour \"#rrggbb\" or \"#rrggbbaa\" in "
                                  "hexadecimal, found a longer text");
            }
            const bool escape = rest[at] == '\\';
            at += !escape ? 1U : rest.substr(at + 1).starts_with('u') ? 6U : 2U;
        }
        return true;
    }

    // An array that can only be short is refused at the element that runs past its longest form:
    // as soon as the parser is past its last allowed element and a comma follows, before the
    // next element is read; and failing that, when the next element arrives.
    bool roomForElement() { return !arrayIsFull() || tooManyElements(); }

    // `number`: the element was a number, which the parser has read past.
    bool roomAfterElement(bool number) {
        if (!arrayIsFull()) return true;
        auto at = static_cast<std::size_t>(readUpTo_ - input_.data());
        if (number) at -= std::min(at, numberLookAhead);
        const auto next = input_.find_first_not_of(" \t\n\r", at);
        return next == input_.npos || input_[next] != ',' || tooManyElements();
    }

    // Whether the innermost open container is an array that holds as many elements as it may.
    bool arrayIsFull() const {
        if (open_.empty()) return false;
        const Level& level = open_.back();
        return level.container->is_array() && level.container->size() >= level.maxElements;
    }

    bool tooManyElements() {
        const Level& level = open_.back();
        const std::string path = pathTo(open_.size() - 1);
        return refuse(
            Kind::InvalidLength, path,
            "invalid length for `" + path + "`: expected " +
                (level.maxElements == colourElementsMax ? "3 or 4"
                                                        : std::to_string(level.maxElements)) +
                " elements, found more than " + std::to_string(level.maxElements));
    }

    // Puts a finished scalar or a new container where the value being gathered expects it.
    Json* place(Json&& value) {
        Json* slot = &value_;
        if (!open_.empty()) {
            Level& level = open_.back();
            slot = level.container->is_array() ? &level.container->emplace_back() : level.slot;
        }
        *slot = std::move(value);
        return slot;
    }

    bool scalar(Json&& value) {
        if (state_ == State::BeforeObject) return notAnObject(value);
        if (!roomForElement()) return false;
        const bool number = value.is_number();
        place(std::move(value));
        return open_.empty() ? finishSetting() : roomAfterElement(number);
    }

    bool open(Json&& container) {
        if (open_.size() == maxNesting) {
            return refuse(Kind::InvalidType, currentKey_,
                          "invalid type for `" + currentKey_ +
                              "`: found values nested deeper than any window setting has");
        }
        if (!roomForElement()) return false;
        Level level{nullptr, {}, nullptr};
        if (container.is_array()) {
            const ShortValue shape = nextValue();
            if (shape == ShortValue::Colour) level.maxElements = colourElementsMax;
            if (shape == ShortValue::StoreIdentifier) level.maxElements = storeIdentifierLength;
        }
        level.container = place(std::move(container));
        open_.push_back(std::move(level));
        return true;
    }

    bool close() {
        open_.pop_back();
        return open_.empty() ? finishSetting() : roomAfterElement(false);
    }

    bool finishSetting() {
        try {
            current_->read(value_, currentKey_, settings_);
        } catch (Fault& fault) {
            error_ = std::move(fault.error);
            return false;
        }
        value_ = Json();
        return true;
    }

    State state_ = State::BeforeObject;
    WindowSettings settings_;
    std::optional<WindowSettingsJsonError> error_;
    std::array<std::string, settingsTable.size()> seenAs_;  // the spelling each setting came as
    const Setting* current_ = nullptr;                      // the setting being read
    std::string currentKey_;                                // its key as written
    Json value_;                                            // its value, as gathered so far
    std::vector<Level> open_;                               // open containers, innermost last
    std::string_view input_;
    const char* const& readUpTo_;  // how far the parser has read
};

}  // namespace
}  // namespace quorvane::settings_json

quorvane::WindowSettingsJsonResult quorvane::windowSettingsFromJson(std::string_view json) {
    using namespace settings_json;
    if (auto nul = nulByteMessage(json)) {
        return WindowSettingsJsonError{Kind::Syntax, {}, "invalid JSON: " + *nul};
    }
    const char* readUpTo = json.data();
    SettingsHandler handler(json, readUpTo);
    const char* const end = json.data() + json.size();
    const bool parsed =
        Json::sax_parse(TrackedInput(json.data(), &readUpTo), TrackedInput(end, &readUpTo),
                        &handler, Json::input_format_t::json, /*strict=*/true);
    return std::move(handler).result(parsed);
}

std::vector<std::string> quorvane::windowSettingsJsonKeys() {
    std::vector<std::string> keys;
    for (const auto& spelling : settings_json::spellings()) keys.push_back(spelling.key);
    return keys;
}
