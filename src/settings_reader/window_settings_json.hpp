#pragma once
// Window settings read from one JSON object under the keys of the window format.
//
// Keys: every setting by its lowerCamelCase name (`minWidth`); every setting but
// `windowClassname` also in hyphenated lower case (`min-width`); `disableInputAccessoryView`
// also as "disable_input_accessory_view". A setting given twice, under any of its spellings, is
// an error, and so is a member given twice inside a nested object. A setting that is not given
// keeps its default; an optional setting given as null is absent.
//
// Values:
//   flags                  true / false
//   sizes and positions    any JSON number (64-bit floating point)
//   integers               (the `preventOverflow` margin, colour parts, `dataStoreIdentifier`)
//                          any JSON number whose value, as a 64-bit floating-point number, is an
//                          exact integer in range, however written: 100, 1e2, 100.0; a
//                          fraction is of the wrong type
//   texts                  strings
//   `url`                  a string: an absolute http(s) URL is external, any other absolute URL
//                          a custom scheme, any other text an asset path
//   `proxyUrl`             a string holding an absolute URL
//   `theme`                a string: "dark" in any letter case is dark, any other text light
//   `titleBarStyle`        a string: "transparent" or "overlay" in any letter case, any other
//                          text visible
//   `preventOverflow`      true / false, or {"width": u32, "height": u32}
//   `trafficLightPosition` {"x": number, "y": number}
//   `backgroundColor`      [r, g, b] or [r, g, b, a] with integers 0..255, or "#rrggbb" or
//                          "#rrggbbaa" (hexadecimal digits in either case); alpha defaults to 255
//   `windowEffects`        {"effects": [names], "state": name, "radius": number,
//                          "color": colour as above}; only `effects` is required. Effect names
//                          are the lowerCamelCase names of `WindowEffect` ("mica", "hudWindow",
//                          "fullScreenUi", ...); states are "followsWindowActiveState",
//                          "active", "inactive"
//   `dataStoreIdentifier`  an array of 16 integers 0..255
//   `backgroundThrottling` "disabled", "suspend" or "throttle"
//   `scrollBarStyle`       "default" or "fluentOverlay"
//
// Errors: the first fault found, as a kind, the path of the value at fault and a message of one
// line. A message quotes at most 64 bytes (extended to a character boundary) of any one piece
// of the input, whatever its size, and marks a cut with "...": texts and keys by their start,
// escaped as in the debug forms; the token that a syntax error stopped in by its end, with
// bytes outside ASCII written as \xNN. Values that can only be short are refused where they run
// past their longest form, without the rest being read: a colour array when a fifth element
// follows, a colour text past 9 bytes, a `dataStoreIdentifier` when a seventeenth follows.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/window_settings.hpp"

namespace quorvane {

struct WindowSettingsJsonError {
    enum class Kind {
        Syntax,       // not well-formed JSON, or something after the object
        NotAnObject,  // well-formed, but not an object
        DuplicateKey,
        UnknownKey,
        MissingKey,  // a required member of a nested object is missing
        InvalidType,
        InvalidValue,   // right type, but not one of the accepted values
        InvalidLength,  // an array with the wrong number of elements
        OutOfRange,     // a number that does not fit its type
    };

    Kind kind;
    // Where the fault is: the setting's key as written, followed by the members (".width") and
    // indices ("[3]") down to the value at fault ("windowEffects.color[2]"). Keys are given
    // whole, however long. Empty for Syntax and NotAnObject.
    std::string key;
    // The whole explanation, naming the key and what was expected; short (see above).
    std::string message;

    bool operator==(const WindowSettingsJsonError&) const = default;
};

using WindowSettingsJsonResult = std::variant<WindowSettings, WindowSettingsJsonError>;

// Reads one window's settings from `json`, which must hold exactly one JSON object (surrounding
// white space allowed). Gives either the whole record or the first fault found.
WindowSettingsJsonResult windowSettingsFromJson(std::string_view json);

// Every key that windowSettingsFromJson takes for a setting, each spelling once: the settings in
// their order, each by its lowerCamelCase name, then its other spellings.
std::vector<std::string> windowSettingsJsonKeys();

}  // namespace quorvane
