// Window settings read from JSON: never crashes or throws, refuses only what it must, and what it
// accepts matches the document.
#include <nlohmann/json.hpp>

#include <string>
#include <variant>

#include "context/window_settings.hpp"
#include "fuzz_input.hpp"
#include "settings_reader/window_settings_json.hpp"

namespace {

using quorvane::WindowSettings;
using quorvane::WindowSettingsJsonError;
using quorvane::WindowUrl;
using quorvane::windowUrlFromText;
using Json = nlohmann::json;
using Kind = WindowSettingsJsonError::Kind;

// The document's value for a setting under either spelling, or nullptr.
const Json* member(const Json& object, const char* camel, const char* hyphenated) {
    for (const char* name : {camel, hyphenated}) {
        if (name == nullptr) continue;
        const auto it = object.find(name);
        if (it != object.end()) return &*it;
    }
    return nullptr;
}

void checkText(const Json& object, const char* camel, const std::string& got,
               const std::string& fallback) {
    const Json* value = member(object, camel, nullptr);
    FUZZ_CHECK(value == nullptr || value->is_string());
    FUZZ_CHECK(got == (value != nullptr ? value->get<std::string>() : fallback));
}

void checkNumber(const Json& object, const char* camel, double got, double fallback) {
    const Json* value = member(object, camel, nullptr);
    FUZZ_CHECK(value == nullptr || value->is_number());
    FUZZ_CHECK(got == (value != nullptr ? value->get<double>() : fallback));
}

void checkAccepted(const WindowSettings& settings, std::string_view text) {
    const Json document = Json::parse(text.begin(), text.end());
    FUZZ_CHECK(document.is_object());
    const WindowSettings defaults;
    checkText(document, "label", settings.label, defaults.label);
    checkText(document, "title", settings.title, defaults.title);
    checkNumber(document, "width", settings.width, defaults.width);
    checkNumber(document, "height", settings.height, defaults.height);

    if (const Json* url = member(document, "url", nullptr)) {
        FUZZ_CHECK(url->is_string());
        FUZZ_CHECK(settings.url == windowUrlFromText(url->get<std::string>()));
    } else {
        FUZZ_CHECK(settings.url == defaults.url);
    }
    const Json* userAgent = member(document, "userAgent", "user-agent");
    if (userAgent == nullptr || userAgent->is_null()) {
        FUZZ_CHECK(!settings.userAgent.has_value());
    } else {
        FUZZ_CHECK(settings.userAgent == userAgent->get<std::string>());
    }
    const Json* center = member(document, "center", nullptr);
    FUZZ_CHECK(settings.center == (center != nullptr ? center->get<bool>() : defaults.center));
    if (document.empty()) FUZZ_CHECK(settings == defaults);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = quorvane::fuzz::asText(data, size);
    const auto result = quorvane::windowSettingsFromJson(text);
    FUZZ_CHECK(quorvane::windowSettingsFromJson(text) == result);

    // The JSON lexer stops at a NUL byte, so the well-formedness oracle sees only NUL-free text.
    const bool hasNul = text.find('\0') != std::string_view::npos;
    const bool wellFormed = !hasNul && Json::accept(text.begin(), text.end());

    if (const auto* settings = std::get_if<WindowSettings>(&result)) {
        FUZZ_CHECK(wellFormed);
        checkAccepted(*settings, text);
        return 0;
    }
    const auto& error = std::get<WindowSettingsJsonError>(result);
    FUZZ_CHECK(!error.message.empty());
    // A message quotes only short excerpts of the input, however long the input: the longest
    // fixed text (the list of window effects) and a few excerpts fit in 1 KiB.
    FUZZ_CHECK(error.message.size() <= 1024);
    switch (error.kind) {
    case Kind::Syntax:
        FUZZ_CHECK(!wellFormed);
        FUZZ_CHECK(error.key.empty());
        break;
    case Kind::NotAnObject: {
        FUZZ_CHECK(error.key.empty());
        const auto first = text.find_first_not_of(" \t\r\n");
        FUZZ_CHECK(first != std::string_view::npos && text[first] != '{');
        break;
    }
    default:
        // A fault inside a setting's value can only be found once the value is complete.
        if (error.kind != Kind::UnknownKey && error.kind != Kind::DuplicateKey) {
            FUZZ_CHECK(!error.key.empty());
        }
        break;
    }
    return 0;
}
