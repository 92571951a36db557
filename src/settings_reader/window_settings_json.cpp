// Window settings read from JSON. A SAX handler checks each top-level key as it arrives, so a
// setting named twice is refused even when nlohmann::json would keep only one of the two, then
// gathers the setting's value and converts it into the record at once. The record is handed out
// only when the whole input has been read. Values that can only be short are watched while they
// are gathered, and a colour text is measured in the input before the parser reads it.

#include "settings_reader/window_settings_json.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/hex.hpp"
#include "base/url.hpp"
#include "base/utf8.hpp"

namespace quorvane {
namespace {

using Json = nlohmann::json;
using Kind = WindowSettingsJsonError::Kind;

// A fault found while a value is converted. Thrown by the readers below and caught by the
// handler before control returns to the JSON parser.
struct Fault {
    WindowSettingsJsonError error;
};

[[noreturn]] void fail(Kind kind, const std::string& key, std::string message) {
    throw Fault{{kind, key, std::move(message)}};
}

// Messages quote at most this many bytes of any one piece of the input.
constexpr std::size_t excerptLimit = 64;

// The start of `text` that a message may quote: its first `excerptLimit` bytes, extended to a
// character boundary; and "..." when that is not the whole text, to mark the cut, else "".
std::pair<std::string_view, std::string_view> excerptOf(std::string_view text) {
    const std::string_view shown = text.substr(0, utf8BoundaryAtOrAfter(text, excerptLimit));
    return {shown, shown.size() < text.size() ? "..." : ""};
}

// Text from the input as a message shows it: quoted as in the debug forms, and cut.
std::string quotedInput(std::string_view text) {
    const auto [shown, cut] = excerptOf(text);
    std::string out = debugQuoted(shown);
    out += cut;
    return out;
}

// A number token from the input (ASCII only), cut in the same way but not quoted.
std::string shownNumber(std::string_view token) {
    const auto [shown, cut] = excerptOf(token);
    std::string out(shown);
    out += cut;
    return out;
}

// A key from the input between backticks, escaped and cut in the same way.
std::string shownKey(std::string_view key) {
    const auto [shown, cut] = excerptOf(key);
    std::string out = "`";
    appendDebugEscaped(out, shown);
    out += cut;
    out += '`';
    return out;
}

std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + value.dump();
    case Json::value_t::string:
        return "the text " + quotedInput(value.get_ref<const std::string&>());
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
    }
    return "an unexpected value";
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
template <class Names>
std::string alternatives(const Names& names, char quote) {
    std::string out;
    std::size_t index = 0;
    for (std::string_view name : names) {
        if (index > 0) out += index + 1 == std::size(names) ? " or " : ", ";
        out += quote;
        out += name;
        out += quote;
        ++index;
    }
    return out;
}

// ---- Nested objects -----------------------------------------------------------------------

// `value` as an object whose members are all among `members`.
const Json& objectOf(const Json& value, const std::string& key,
                     std::initializer_list<std::string_view> members) {
    if (!value.is_object()) {
        invalidType(value, key, "an object with " + alternatives(members, '`'));
    }
    for (const auto& [name, member] : value.items()) {
        bool known = false;
        for (std::string_view allowed : members) known = known || allowed == name;
        if (!known) {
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

// ---- Values -------------------------------------------------------------------------------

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

template <class E, std::size_t N>
E named(const Json& value, const std::string& key,
        const std::array<std::pair<std::string_view, E>, N>& names) {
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

// One reader per field type of the record. The one for optional fields is declared here and
// defined after all the others, which it calls.
template <class T>
void read(const Json& value, const std::string& key, std::optional<T>& out);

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
    const auto width =
        readUnsigned<std::uint32_t>(requiredMember(margin, key, "width"), key + ".width");
    const auto height =
        readUnsigned<std::uint32_t>(requiredMember(margin, key, "height"), key + ".height");
    out = PreventOverflowMargin{width, height};
}

void read(const Json& value, const std::string& key, LogicalPosition& out) {
    const Json& position = objectOf(value, key, {"x", "y"});
    LogicalPosition result;
    read(requiredMember(position, key, "x"), key + ".x", result.x);
    read(requiredMember(position, key, "y"), key + ".y", result.y);
    out = result;
}

// The longest forms of the values that can only be short. The handler refuses such a value as
// soon as it runs past them, without reading the rest of it.
constexpr std::size_t colourElementsMax = 4;                                 // [r, g, b, a]
constexpr std::size_t colourTextMax = std::string_view("#rrggbbaa").size();  // in bytes
constexpr std::size_t storeIdentifierLength = 16;

void read(const Json& value, const std::string& key, Color& out) {
    if (value.is_array()) {
        if (value.size() != 3 && value.size() != colourElementsMax)
            invalidLength(value, key, "3 or 4 elements");
        std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
        for (std::size_t i = 0; i < value.size(); ++i) {
            parts[i] = readUnsigned<std::uint8_t>(value[i], key + "[" + std::to_string(i) + "]");
        }
        out = Color{parts[0], parts[1], parts[2], parts[3]};
        return;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::array<std::uint8_t, 4> parts{0, 0, 0, 255};
        bool valid = (text.size() == 7 || text.size() == colourTextMax) && text[0] == '#';
        for (std::size_t i = 1; valid && i < text.size(); i += 2) {
            const int part = hexByteValue(text[i], text[i + 1]);
            valid = part >= 0;
            parts[i / 2] = static_cast<std::uint8_t>(part);
        }
        if (!valid)
            invalidValue(value, key, "a colour \"#rrggbb\" or \"#rrggbbaa\" in hexadecimal");
        out = Color{parts[0], parts[1], parts[2], parts[3]};
        return;
    }
    invalidType(value, key,
                "a colour: [red, green, blue] or [red, green, blue, alpha] with integers from 0 "
                "to 255, or a text \"#rrggbb\" or \"#rrggbbaa\"");
}

void read(const Json& value, const std::string& key, WindowEffect& out) {
    using enum WindowEffect;
    // Kept as written (pairs packed).
    // clang-format off
    static constexpr std::array<std::pair<std::string_view, WindowEffect>, 27> names{{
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
    static constexpr std::array<std::pair<std::string_view, WindowEffectState>, 3> names{{
        {"followsWindowActiveState", WindowEffectState::FollowsWindowActiveState},
        {"active", WindowEffectState::Active},
        {"inactive", WindowEffectState::Inactive},
    }};
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key, WindowEffects& out) {
    const Json& object = objectOf(value, key, {"effects", "state", "radius", "color"});
    WindowEffects result;
    const std::string effectsKey = key + ".effects";
    const Json& effects = requiredMember(object, key, "effects");
    if (!effects.is_array()) invalidType(effects, effectsKey, "an array of window effect names");
    result.effects.resize(effects.size());
    for (std::size_t i = 0; i < effects.size(); ++i) {
        read(effects[i], effectsKey + "[" + std::to_string(i) + "]", result.effects[i]);
    }
    if (const Json* state = optionalMember(object, "state"))
        read(*state, key + ".state", result.state);
    if (const Json* radius = optionalMember(object, "radius"))
        read(*radius, key + ".radius", result.radius);
    if (const Json* color = optionalMember(object, "color"))
        read(*color, key + ".color", result.color);
    out = std::move(result);
}

void read(const Json& value, const std::string& key, BackgroundThrottlingPolicy& out) {
    static constexpr std::array<std::pair<std::string_view, BackgroundThrottlingPolicy>, 3> names{{
        {"disabled", BackgroundThrottlingPolicy::Disabled},
        {"suspend", BackgroundThrottlingPolicy::Suspend},
        {"throttle", BackgroundThrottlingPolicy::Throttle},
    }};
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key, ScrollBarStyle& out) {
    static constexpr std::array<std::pair<std::string_view, ScrollBarStyle>, 2> names{{
        {"default", ScrollBarStyle::Default},
        {"fluentOverlay", ScrollBarStyle::FluentOverlay},
    }};
    out = named(value, key, names);
}

void read(const Json& value, const std::string& key,
          std::array<std::uint8_t, storeIdentifierLength>& out) {
    constexpr std::string_view expected = "an array of 16 integers from 0 to 255";
    if (!value.is_array()) invalidType(value, key, expected);
    if (value.size() != out.size()) invalidLength(value, key, "16 elements");
    std::array<std::uint8_t, storeIdentifierLength> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = readUnsigned<std::uint8_t>(value[i], key + "[" + std::to_string(i) + "]");
    }
    out = result;
}

// An optional setting given as null is absent.
template <class T>
void read(const Json& value, const std::string& key, std::optional<T>& out) {
    if (value.is_null()) {
        out.reset();
        return;
    }
    T result{};
    read(value, key, result);
    out = std::move(result);
}

// ---- The settings -------------------------------------------------------------------------

using Reader = void (*)(const Json&, const std::string&, WindowSettings&);

template <auto Member>
void assign(const Json& value, const std::string& key, WindowSettings& settings) {
    read(value, key, settings.*Member);
}

struct Setting {
    std::string_view key;  // lowerCamelCase
    Reader read;
    bool hyphenated = true;       // also accepted in hyphenated lower case
    std::string_view alias = {};  // one more spelling, if any
};

using S = WindowSettings;
constexpr std::array<Setting, 61> settingsTable{{
    {"label", assign<&S::label>},
    {"create", assign<&S::create>},
    {"url", assign<&S::url>},
    {"userAgent", assign<&S::userAgent>},
    {"dragDropEnabled", assign<&S::dragDropEnabled>},
    {"center", assign<&S::center>},
    {"x", assign<&S::x>},
    {"y", assign<&S::y>},
    {"width", assign<&S::width>},
    {"height", assign<&S::height>},
    {"minWidth", assign<&S::minWidth>},
    {"minHeight", assign<&S::minHeight>},
    {"maxWidth", assign<&S::maxWidth>},
    {"maxHeight", assign<&S::maxHeight>},
    {"preventOverflow", assign<&S::preventOverflow>},
    {"resizable", assign<&S::resizable>},
    {"maximizable", assign<&S::maximizable>},
    {"minimizable", assign<&S::minimizable>},
    {"closable", assign<&S::closable>},
    {"title", assign<&S::title>},
    {"fullscreen", assign<&S::fullscreen>},
    {"focus", assign<&S::focus>},
    {"focusable", assign<&S::focusable>},
    {"transparent", assign<&S::transparent>},
    {"maximized", assign<&S::maximized>},
    {"visible", assign<&S::visible>},
    {"decorations", assign<&S::decorations>},
    {"alwaysOnBottom", assign<&S::alwaysOnBottom>},
    {"alwaysOnTop", assign<&S::alwaysOnTop>},
    {"visibleOnAllWorkspaces", assign<&S::visibleOnAllWorkspaces>},
    {"contentProtected", assign<&S::contentProtected>},
    {"skipTaskbar", assign<&S::skipTaskbar>},
    {"windowClassname", assign<&S::windowClassname>, false},
    {"theme", assign<&S::theme>},
    {"titleBarStyle", assign<&S::titleBarStyle>},
    {"trafficLightPosition", assign<&S::trafficLightPosition>},
    {"hiddenTitle", assign<&S::hiddenTitle>},
    {"acceptFirstMouse", assign<&S::acceptFirstMouse>},
    {"tabbingIdentifier", assign<&S::tabbingIdentifier>},
    {"additionalBrowserArgs", assign<&S::additionalBrowserArgs>},
    {"shadow", assign<&S::shadow>},
    {"windowEffects", assign<&S::windowEffects>},
    {"incognito", assign<&S::incognito>},
    {"parent", assign<&S::parent>},
    {"proxyUrl", assign<&S::proxyUrl>},
    {"zoomHotkeysEnabled", assign<&S::zoomHotkeysEnabled>},
    {"browserExtensionsEnabled", assign<&S::browserExtensionsEnabled>},
    {"useHttpsScheme", assign<&S::useHttpsScheme>},
    {"devtools", assign<&S::devtools>},
    {"backgroundColor", assign<&S::backgroundColor>},
    {"backgroundThrottling", assign<&S::backgroundThrottling>},
    {"javascriptDisabled", assign<&S::javascriptDisabled>},
    {"allowLinkPreview", assign<&S::allowLinkPreview>},
    {"disableInputAccessoryView", assign<&S::disableInputAccessoryView>, true,
     "disable_input_accessory_view"},
    {"dataDirectory", assign<&S::dataDirectory>},
    {"dataStoreIdentifier", assign<&S::dataStoreIdentifier>},
    {"scrollBarStyle", assign<&S::scrollBarStyle>},
    {"activityName", assign<&S::activityName>},
    {"createdByActivityName", assign<&S::createdByActivityName>},
    {"requestedBySceneIdentifier", assign<&S::requestedBySceneIdentifier>},
    {"generalAutofillEnabled", assign<&S::generalAutofillEnabled>},
}};

// `camel` in hyphenated lower case ("minWidth" as "min-width").
std::string hyphenatedForm(std::string_view camel) {
    std::string out;
    for (const char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += asciiLower(c);
        } else {
            out += c;
        }
    }
    return out;
}

struct Spelling {
    std::string key;
    std::size_t setting;  // index in settingsTable
};

// Every accepted key with the setting it names, in the order of the settings.
const std::vector<Spelling>& spellings() {
    static const std::vector<Spelling> all = [] {
        std::vector<Spelling> list;
        for (std::size_t i = 0; i < settingsTable.size(); ++i) {
            const Setting& setting = settingsTable[i];
            list.push_back({std::string(setting.key), i});
            if (std::string hyphenated = hyphenatedForm(setting.key);
                setting.hyphenated && hyphenated != setting.key) {
                list.push_back({std::move(hyphenated), i});
            }
            if (!setting.alias.empty()) list.push_back({std::string(setting.alias), i});
        }
        return list;
    }();
    return all;
}

std::optional<std::size_t> findSetting(std::string_view key) {
    for (const Spelling& spelling : spellings()) {
        if (spelling.key == key) return spelling.setting;
    }
    return std::nullopt;
}

// ---- The input ----------------------------------------------------------------------------

// Hands the input to the JSON parser byte by byte and keeps, where the handler can see it, how
// far the parser has read: when the handler is told of a key, just past the key's closing quote.
class TrackedInput {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedInput(const char* at, const char** readUpTo) : at_(at), readUpTo_(readUpTo) {}

    reference operator*() const { return *at_; }
    TrackedInput& operator++() {
        *readUpTo_ = ++at_;
        return *this;
    }
    TrackedInput operator++(int) {
        TrackedInput before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackedInput& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char** readUpTo_;
};

// ---- The handler --------------------------------------------------------------------------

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
        if (state_ == State::BeforeObject) {
            state_ = State::InObject;
            return true;
        }
        return open(Json::object());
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
        if (open_.empty()) {
            state_ = State::AfterObject;
            return true;
        }
        return close();
    }

    bool start_array(std::size_t) override {
        if (state_ == State::BeforeObject) return notAnObject(Json::array());
        return open(Json::array());
    }

    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string& token,
                     const nlohmann::detail::exception& ex) override {
        constexpr int numberOverflow = 406;
        if (ex.id == numberOverflow && !currentKey_.empty()) {
            const std::string path = pathTo(open_.size());
            return refuse(Kind::OutOfRange, path,
                          "number out of range for " + shownKey(path) + ": " + shownNumber(token) +
                              " does not fit a 64-bit floating-point number");
        }
        return refuse(Kind::Syntax, {}, "invalid JSON: " + parserMessage(ex.what(), token));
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

    // The parser's own message without its "[json.exception...] " tag, bytes outside ASCII
    // written as \xNN (the message may quote ill-formed input). The one piece of input in it,
    // the last token read (between single quotes), can be as long as the input: a long one is
    // shown by its last `excerptLimit` bytes, where the parser stopped, after "...".
    static std::string parserMessage(std::string_view what, std::string_view token) {
        if (const auto tagEnd = what.find("] "); what.starts_with("[") && tagEnd != what.npos) {
            what.remove_prefix(tagEnd + 2);
        }
        std::string_view before = what;
        std::string_view tokenShown;
        std::string_view after;
        if (token.size() > excerptLimit) {
            for (auto quote = what.find('\''); quote != what.npos;
                 quote = what.find('\'', quote + 1)) {
                const std::string_view rest = what.substr(quote + 1);
                if (rest.starts_with(token) && rest.substr(token.size()).starts_with('\'')) {
                    before = what.substr(0, quote + 1);
                    tokenShown = token.substr(token.size() - excerptLimit);
                    after = rest.substr(token.size());
                    break;
                }
            }
        }
        std::string out;
        appendAscii(out, before);
        if (!tokenShown.empty()) {
            out += "...";
            appendAscii(out, tokenShown);
            appendAscii(out, after);
        }
        return out;
    }

    static void appendAscii(std::string& out, std::string_view text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80U) {
                out += c;
            } else {
                appendByteEscape(out, byte);
            }
        }
    }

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
            const Level& level = open_[i];
            if (level.container->is_object()) {
                path += '.';
                path += level.member;
            } else {
                const std::size_t size = level.container->size();
                path += '[';
                path += std::to_string(i + 1 == open_.size() ? size : size - 1);
                path += ']';
            }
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
    bool roomForElement() {
        if (open_.empty()) return true;
        const Level& level = open_.back();
        if (!level.container->is_array() || level.container->size() < level.maxElements)
            return true;
        return tooManyElements();
    }

    // `number`: the element was a number, after which the parser has read one byte more.
    bool roomAfterElement(bool number) {
        if (open_.empty()) return true;
        const Level& level = open_.back();
        if (!level.container->is_array() || level.container->size() < level.maxElements)
            return true;
        auto at = static_cast<std::size_t>(readUpTo_ - input_.data());
        if (number && at > 0) --at;
        const auto next = input_.find_first_not_of(" \t\n\r", at);
        return next == input_.npos || input_[next] != ',' || tooManyElements();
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
        if (open_.empty()) {
            value_ = std::move(value);
            return &value_;
        }
        Level& level = open_.back();
        if (level.container->is_array()) {
            level.container->push_back(std::move(value));
            return &level.container->back();
        }
        *level.slot = std::move(value);
        return level.slot;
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

std::vector<std::string> windowSettingsJsonKeys() {
    std::vector<std::string> keys;
    for (const Spelling& spelling : spellings()) keys.push_back(spelling.key);
    return keys;
}

WindowSettingsJsonResult windowSettingsFromJson(std::string_view json) {
    // The JSON lexer takes a NUL byte for the end of the input, which would let anything after
    // one through. JSON text holds no NUL byte anywhere, so one is refused here.
    if (const auto nul = json.find('\0'); nul != json.npos) {
        const auto lineStart = json.rfind('\n', nul);
        const auto line =
            std::count(json.begin(), json.begin() + static_cast<std::ptrdiff_t>(nul), '\n') + 1;
        const auto column = lineStart == json.npos ? nul + 1 : nul - lineStart;
        return WindowSettingsJsonError{Kind::Syntax,
                                       {},
                                       "invalid JSON: parse error at line " + std::to_string(line) +
                                           ", column " + std::to_string(column) +
                                           ": a NUL byte, which JSON text never holds"};
    }
    const char* readUpTo = json.data();
    SettingsHandler handler(json, readUpTo);
    const char* const end = json.data() + json.size();
    const bool parsed =
        Json::sax_parse(TrackedInput(json.data(), &readUpTo), TrackedInput(end, &readUpTo),
                        &handler, Json::input_format_t::json, /*strict=*/true);
    return std::move(handler).result(parsed);
}

}  // namespace quorvane
