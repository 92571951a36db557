#include "settings_reader/value_readers.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace quorvane::settings_json {
namespace {

[[noreturn]] void fail(Kind kind, const std::string& key, std::string message) {
    throw Fault{{kind, key, std::move(message)}};
}

// The start of `text` that a message may quote: its first `excerptLimit` bytes, extended to a
// character boundary; and "..." when that is not the whole text, to mark the cut, else "".
std::pair<std::string_view, std::string_view> excerptOf(std::string_view text) {
    const std::string_view shown = text.substr(0, utf8BoundaryAtOrAfter(text, excerptLimit));
    return {shown, shown.size() < text.size() ? "..." : ""};
}

// Text from the input as a message shows it: quoted as in the debug forms, and cut.
std::string quotedInput(std::string_view text) {
    const auto [shown, cut] = excerptOf(text);
    return debugQuoted(shown).append(cut);
}

// "<what> for `key`: expected <expected>, found <found>".
[[noreturn]] void mismatch(Kind kind, std::string_view what, const std::string& key,
                           std::string_view expected, const std::string& found) {
    fail(kind, key,
         std::string(what) + " for `" + key + "`: expected " + std::string(expected) + ", found " +
             found);
}

[[noreturn]] void invalidType(const Json& value, const std::string& key,
                              std::string_view expected) {
    mismatch(Kind::InvalidType, "invalid type", key, expected, describe(value));
}

[[noreturn]] void invalidValue(const Json& value, const std::string& key,
                               std::string_view expected) {
    mismatch(Kind::InvalidValue, "invalid value", key, expected, describe(value));
}

[[noreturn]] void outOfRange(const Json& value, const std::string& key, std::string_view expected) {
    mismatch(Kind::OutOfRange, "number out of range", key, expected, describe(value));
}

[[noreturn]] void invalidLength(const Json& array, const std::string& key,
                                std::string_view expected) {
    mismatch(Kind::InvalidLength, "invalid length", key, expected, std::to_string(array.size()));
}

// "`a`", "`a` or `b`", "`a`, `b` or `c`" (or with double quotes).
template <class Texts>
std::string alternatives(const Texts& names, char quote) {
    std::string out;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (i > 0) out += i + 1 == std::size(names) ? " or " : ", ";
        out.append(1, quote).append(std::data(names)[i]).append(1, quote);
    }
    return out;
}

// `value` as an object whose members are all among `members`.
const Json& objectOf(const Json& value, const std::string& key,
                     std::initializer_list<std::string_view> members) {
    if (!value.is_object()) invalidType(value, key, "an object with " + alternatives(members, '`'));
    for (const auto& [name, member] : value.items()) {
        if (std::find(members.begin(), members.end(), name) == members.end()) {
            fail(Kind::UnknownKey, key + "." + name,
                 "unknown field " + shownKey(name) + " in `" + key + "`, expected " +
                     alternatives(members, '`'));
        }
    }
    return value;
}

const Json& requiredMember(const Json& object, const std::string& key, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        fail(Kind::MissingKey, key + "." + name,
             "missing field `" + std::string(name) + "` in `" + key + "`");
    }
    return *found;
}

const Json* optionalMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// The value of a JSON number however it is written: "100", "1e2" and "100.0" are one number.
// The parser refuses numbers beyond the range of a double, so every value here is finite.
double numberValue(const Json& value, const std::string& key, std::string_view expected) {
    if (!value.is_number()) invalidType(value, key, expected);
    return value.get<double>();
}

// An integer setting takes a number whose value is an exact integer in range; a fraction is of
// the wrong type. Every integer type here is far below 2^53, so the double holds its range exactly.
template <class T>
T readUnsigned(const Json& value, const std::string& key) {
    constexpr std::uint64_t max = std::numeric_limits<T>::max();
    const std::string expected = "an integer from 0 to " + std::to_string(max);
    const double number = numberValue(value, key, expected);
    if (std::trunc(number) != number) invalidType(value, key, expected);
    if (number < 0 || number > static_cast<double>(max)) outOfRange(value, key, expected);
    return static_cast<T>(number);
}

// The elements of `array`, integers from 0 to 255, into `bytes` from its start.
template <std::size_t N>
void readBytes(const Json& array, const std::string& key, std::array<std::uint8_t, N>& bytes) {
    for (std::size_t i = 0; i < array.size(); ++i) {
        bytes[i] = readUnsigned<std::uint8_t>(array[i], elementKey(key, i));
    }
}

// The names of an enumeration's values, each with its value.
template <class E, std::size_t N>
using Names = std::array<std::pair<std::string_view, E>, N>;

template <class E, std::size_t N>
E named(const Json& value, const std::string& key, const Names<E, N>& names) {
    std::array<std::string_view, N> texts{};
    for (std::size_t i = 0; i < N; ++i) texts[i] = names[i].first;
    if (!value.is_string()) invalidType(value, key, "one of " + alternatives(texts, '"'));
    const auto& text = value.get_ref<const std::string&>();
    for (const auto& [name, result] : names) {
        if (name == text) return result;
    }
    invalidValue(value, key, "one of " + alternatives(texts, '"'));
}

const std::string& textOf(const Json& value, const std::string& key, std::string_view expected) {
    if (!value.is_string()) invalidType(value, key, expected);
    return value.get_ref<const std::string&>();
}

}  // namespace

std::string elementKey(const std::string& key, std::size_t index) {
    return key + "[" + std::to_string(index) + "]";
}

std::string shownNumber(std::string_view token) {
    const auto [shown, cut] = excerptOf(token);
    return std::string(shown).append(cut);
}

std::string shownKey(std::string_view key) {
    const auto [shown, cut] = excerptOf(key);
    std::string out = "`";
    appendDebugEscaped(out, shown);
    return out.append(cut) + '`';
}

std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + numberText(value);
    case Json::value_t::string:
        return "the text " + quotedInput(value.get_ref<const std::string&>());
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
    }
    return "an unexpected value";
}

void read(const Json& value, const std::string& key, bool& out) {
    if (!value.is_boolean()) invalidType(value, key, "a boolean");
    out = value.get<bool>();
}

void read(const Json& value, const std::string& key, double& out) {
    out = numberValue(value, key, "a number");
}

void read(const Json& value, const std::string& key, std::string& out) {
    out = textOf(value, key, "a text");
}

void read(const Json& value, const std::string& key, std::filesystem::path& out) {
    out = textOf(value, key, "a text: a folder path");
}

void read(const Json& value, const std::string& key, WindowUrl& out) {
    out = windowUrlFromText(textOf(value, key, "a text: a URL or an asset path"));
}

void read(const Json& value, const std::string& key, Url& out) {
    constexpr std::string_view expected = "an absolute URL";
    auto parsed = parseUrl(textOf(value, key, expected));
    if (auto* error = std::get_if<UrlParseError>(&parsed)) {
        // The debug form quotes the whole text; a long one is cut as everywhere else.
        const auto [shown, cut] = excerptOf(error->input);
        if (!cut.empty()) error->input = std::string(shown);
        std::string form = error->debugForm();
        form.insert(form.size() - 2, cut);
        mismatch(Kind::InvalidValue, "invalid value", key, expected,
                 describe(value) + " (" + form + ")");
    }
    out = std::move(std::get<Url>(parsed));
}

void read(const Json& value, const std::string& key, Theme& out) {
    out = equalsIgnoringCase(textOf(value, key, "a text such as \"dark\" or \"light\""), "dark")
              ? Theme::Dark
              : Theme::Light;
}

void read(const Json& value, const std::string& key, TitleBarStyle& out) {
    const auto& text =
        textOf(value, key, "a text such as \"visible\", \"transparent\" or \"overlay\"");
    out = equalsIgnoringCase(text, "transparent") ? TitleBarStyle::Transparent
          : equalsIgnoringCase(text, "overlay")   ? TitleBarStyle::Overlay
                                                  : TitleBarStyle::Visible;
}

void read(const Json& value, const std::string& key, PreventOverflow& out) {
    if (value.is_boolean()) {
        out = value.get<bool>();
        return;
    }
    if (!value.is_object())
        invalidType(value, key, "a boolean or an object with `width` and `height`");
    const Json& margin = objectOf(value, key, {"width", "height"});
    const auto member = [&](const char* name) {
        return readUnsigned<std::uint32_t>(requiredMember(margin, key, name), key + "." + name);
    };
    out = PreventOverflowMargin{member("width"), member("height")};  // in this order
}

void read(const Json& value, const std::string& key, LogicalPosition& out) {
    const Json& position = objectOf(value, key, {"x", "y"});
    read(requiredMember(position, key, "x"), key + ".x", out.x);
    read(requiredMember(position, key, "y"), key + ".y", out.y);
}

void read(const Json& value, const std::string& key, Color& out) {
    std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
    if (value.is_array()) {
        if (value.size() != 3 && value.size() != colourElementsMax)
            invalidLength(value, key, "3 or 4 elements");
        readBytes(value, key, parts);
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        bool valid = (text.size() == 7 || text.size() == colourTextMax) && text[0] == '#';
        for (std::size_t i = 1; valid && i < text.size(); i += 2) {
            const int part = hexByteValue(text[i], text[i + 1]);
            valid = part >= 0;
            parts[i / 2] = static_cast<std::uint8_t>(part);
        }
        if (!valid)
            invalidValue(value, key, "a colour \"#rrggbb\" or \"#rrggbbaa\" in hexadecimal");
    } else {
        invalidType(value, key,
                    "a colour: [red, green, blue] or [red, green, blue, alpha] with integers from "
                    "0 to 255, or a text \"#rrggbb\" or \"#rrggbbaa\"");
    }
    out = Color{parts[0], parts[1], parts[2], parts[3]};
}

void read(const Json& value, const std::string& key, WindowEffect& out) {
    using enum WindowEffect;
    // Kept as written (pairs packed).
    // clang-format off
    static constexpr Names<WindowEffect, 27> names{{
        {"appearanceBased", AppearanceBased}, {"light", Light}, {"dark", Dark},
        {"mediumLight", MediumLight}, {"ultraDark", UltraDark}, {"titlebar", Titlebar},
        {"selection", Selection}, {"menu", Menu}, {"popover", Popover}, {"sidebar", Sidebar},
        {"headerView", HeaderView}, {"sheet", Sheet}, {"windowBackground", WindowBackground},
        {"hudWindow", HudWindow}, {"fullScreenUi", FullScreenUi}, {"tooltip", Tooltip},
        {"contentBackground", ContentBackground},
        {"underWindowBackground", UnderWindowBackground},
        {"underPageBackground", UnderPageBackground}, {"mica", Mica}, {"micaDark", MicaDark},
        {"micaLight", MicaLight}, {"tabbed", Tabbed}, {"tabbedDark", TabbedDark},
        {"tabbedLight", TabbedLight}, {"blur", Blur}, {"acrylic", Acrylic},
    }};
    // clang-format on
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key, WindowEffectState& out) {
    using enum WindowEffectState;
    static constexpr Names<WindowEffectState, 3> names{
        {{"followsWindowActiveState", FollowsWindowActiveState},
         {"active", Active},
         {"inactive", Inactive}}};
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key, WindowEffects& out) {
    const Json& object = objectOf(value, key, {"effects", "state", "radius", "color"});
    const std::string effectsKey = key + ".effects";
    const Json& effects = requiredMember(object, key, "effects");
    if (!effects.is_array()) invalidType(effects, effectsKey, "an array of window effect names");
    out.effects.resize(effects.size());
    for (std::size_t i = 0; i < effects.size(); ++i) {
        read(effects[i], elementKey(effectsKey, i), out.effects[i]);
    }
    if (const Json* state = optionalMember(object, "state"))
        read(*state, key + ".state", out.state);
    if (const Json* radius = optionalMember(object, "radius"))
        read(*radius, key + ".radius", out.radius);
    if (const Json* color = optionalMember(object, "color"))
        read(*color, key + ".color", out.color);
}

void read(const Json& value, const std::string& key, BackgroundThrottlingPolicy& out) {
    using enum BackgroundThrottlingPolicy;
    static constexpr Names<BackgroundThrottlingPolicy, 3> names{
        {{"disabled", Disabled}, {"suspend", Suspend}, {"throttle", Throttle}}};
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key, ScrollBarStyle& out) {
    using enum ScrollBarStyle;
    static constexpr Names<ScrollBarStyle, 2> names{
        {{"default", Default}, {"fluentOverlay", FluentOverlay}}};
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key,
          std::array<std::uint8_t, storeIdentifierLength>& out) {
    constexpr std::string_view expected = "an array of 16 integers from 0 to 255";
    if (!value.is_array()) invalidType(value, key, expected);
    if (value.size() != out.size()) invalidLength(value, key, "16 elements");
    readBytes(value, key, out);
}

}  // namespace quorvane::settings_json
