#pragma once
// The readers of setting values, one per field type of the record: each converts a gathered
// JSON value into its field or throws a Fault that names the value at fault; and the short
// excerpts of the input that the reader's messages quote.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/url.hpp"
#include "context/window_settings.hpp"
#include "settings_reader/json_library.hpp"
#include "settings_reader/window_settings_json.hpp"

namespace quorvane::settings_json {

using Kind = WindowSettingsJsonError::Kind;

// A fault found while a value is converted. Thrown by the readers and caught by the document
// walk before control returns to the JSON parser.
struct Fault {
    WindowSettingsJsonError error;
};

// Messages quote at most this many bytes of any one piece of the input.
constexpr std::size_t excerptLimit = 64;

// The key of the element at `index` of the array at `key`: "backgroundColor[2]".
std::string elementKey(const std::string& key, std::size_t index);
// A number token from the input (ASCII only), cut to `excerptLimit` bytes and "..." but not quoted.
std::string shownNumber(std::string_view token);
// A key from the input between backticks, escaped as in the debug forms and cut in the same way.
std::string shownKey(std::string_view key);
// A value as a message names it: "null", "the number 1.5", "the text \"abc\"", "an array", ...
std::string describe(const Json& value);

// The longest forms of the values that can only be short. The walk refuses such a value as soon
// as it runs past them, without reading the rest of it.
constexpr std::size_t colourElementsMax = 4;                                 // [r, g, b, a]
constexpr std::size_t colourTextMax = std::string_view("#rrggbbaa").size();  // in bytes
constexpr std::size_t storeIdentifierLength = 16;

void read(const Json& value, const std::string& key, bool& out);
void read(const Json& value, const std::string& key, double& out);
void read(const Json& value, const std::string& key, std::string& out);
void read(const Json& value, const std::string& key, std::filesystem::path& out);
void read(const Json& value, const std::string& key, WindowUrl& out);
void read(const Json& value, const std::string& key, Url& out);
void read(const Json& value, const std::string& key, Theme& out);
void read(const Json& value, const std::string& key, TitleBarStyle& out);
void read(const Json& value, const std::string& key, PreventOverflow& out);
void read(const Json& value, const std::string& key, LogicalPosition& out);
void read(const Json& value, const std::string& key, Color& out);
void read(const Json& value, const std::string& key, WindowEffect& out);
void read(const Json& value, const std::string& key, WindowEffectState& out);
void read(const Json& value, const std::string& key, WindowEffects& out);
void read(const Json& value, const std::string& key, BackgroundThrottlingPolicy& out);
void read(const Json& value, const std::string& key, ScrollBarStyle& out);
void read(const Json& value, const std::string& key,
          std::array<std::uint8_t, storeIdentifierLength>& out);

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

}  // namespace quorvane::settings_json
