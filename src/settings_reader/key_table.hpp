#pragma once
// The table of settings: each setting's key, its other spellings and the reader that converts
// its value into the record.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "context/window_settings.hpp"
#include "settings_reader/json_library.hpp"
#include "settings_reader/value_readers.hpp"

namespace quorvane::settings_json {

template <auto Member>
void assign(const Json& value, const std::string& key, WindowSettings& settings) {
    read(value, key, settings.*Member);
}

struct Setting {
    std::string_view key;  // lowerCamelCase
    void (*read)(const Json& value, const std::string& key, WindowSettings& settings);
    bool hyphenated = true;       // also accepted in hyphenated lower case
    std::string_view alias = {};  // one more spelling, if any
};

// A setting whose lowerCamelCase key is the name of its member in the record. The table is
// kept as written (packed, in the order of the window format).
// clang-format off
#define SETTING_ROW(member, ...) Setting{#member, assign<&WindowSettings::member>, __VA_ARGS__}
constexpr std::array<Setting, 61> settingsTable{{
    SETTING_ROW(label), SETTING_ROW(create), SETTING_ROW(url), SETTING_ROW(userAgent),
    SETTING_ROW(dragDropEnabled), SETTING_ROW(center), SETTING_ROW(x), SETTING_ROW(y),
    SETTING_ROW(width), SETTING_ROW(height), SETTING_ROW(minWidth), SETTING_ROW(minHeight),
    SETTING_ROW(maxWidth), SETTING_ROW(maxHeight), SETTING_ROW(preventOverflow),
    SETTING_ROW(resizable), SETTING_ROW(maximizable), SETTING_ROW(minimizable),
    SETTING_ROW(closable), SETTING_ROW(title), SETTING_ROW(fullscreen), SETTING_ROW(focus),
    SETTING_ROW(focusable), SETTING_ROW(transparent), SETTING_ROW(maximized), SETTING_ROW(visible),
    SETTING_ROW(decorations), SETTING_ROW(alwaysOnBottom), SETTING_ROW(alwaysOnTop),
    SETTING_ROW(visibleOnAllWorkspaces), SETTING_ROW(contentProtected), SETTING_ROW(skipTaskbar),
    SETTING_ROW(windowClassname, false), SETTING_ROW(theme), SETTING_ROW(titleBarStyle),
    SETTING_ROW(trafficLightPosition), SETTING_ROW(hiddenTitle), SETTING_ROW(acceptFirstMouse),
    SETTING_ROW(tabbingIdentifier), SETTING_ROW(additionalBrowserArgs), SETTING_ROW(shadow),
    SETTING_ROW(windowEffects), SETTING_ROW(incognito), SETTING_ROW(parent), SETTING_ROW(proxyUrl),
    SETTING_ROW(zoomHotkeysEnabled), SETTING_ROW(browserExtensionsEnabled),
    SETTING_ROW(useHttpsScheme), SETTING_ROW(devtools), SETTING_ROW(backgroundColor),
    SETTING_ROW(backgroundThrottling), SETTING_ROW(javascriptDisabled),
    SETTING_ROW(allowLinkPreview),
    SETTING_ROW(disableInputAccessoryView, true, "disable_input_accessory_view"),
    SETTING_ROW(dataDirectory), SETTING_ROW(dataStoreIdentifier), SETTING_ROW(scrollBarStyle),
    SETTING_ROW(activityName), SETTING_ROW(createdByActivityName),
    SETTING_ROW(requestedBySceneIdentifier), SETTING_ROW(generalAutofillEnabled),
}};
// clang-format on
#undef SETTING_ROW

// `camel` in hyphenated lower case ("minWidth" as "min-width").
inline std::string hyphenatedForm(std::string_view camel) {
    std::string out;
    for (const char c : camel) {
        if (c >= 'A' && c <= 'Z') out += '-';
        out += asciiLower(c);
    }
    return out;
}

struct Spelling {
    std::string key;
    std::size_t setting;  // index in settingsTable
};

// Every accepted key with the setting it names, in the order of the settings.
inline const std::vector<Spelling>& spellings() {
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

inline std::optional<std::size_t> findSetting(std::string_view key) {
    for (const Spelling& spelling : spellings()) {
        if (spelling.key == key) return spelling.setting;
    }
    return std::nullopt;
}

}  // namespace quorvane::settings_json
