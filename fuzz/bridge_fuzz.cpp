// The bridge's decision about a page's message, and the answer that reaches the page, against
// the table of what a page gets with no grant at all: a message without this run's key is
// dropped with one line for standard error that never holds a key; the channel fetch is exempt;
// any other command is refused with "Command <command> not allowed by ACL", except an
// application command from a local page, which is not found. Nothing is ever allowed.
//
// The first byte picks the page (the panel, a page on the asset origin, or an address from the
// input), the second how the message is made: as JSON text straight from the input, or as an
// object of fuzzed members, mostly with the run's key.
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "access/command_authority.hpp"
#include "access/permission_catalogue.hpp"
#include "base/ascii.hpp"
#include "base/seeded_hash_map.hpp"
#include "bridge_test_views.hpp"
#include "fuzz_input.hpp"
#include "shell/core/bridge_decision.hpp"
#include "shell/core/command_groups.hpp"

namespace {

using Json = nlohmann::json;
using quorvane::PageOrigin;

constexpr std::string_view runKey =
    "3f1c9a2be8d7406f5a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f6071";
constexpr std::string_view panelUrl = "https://painel.quorvane.com/?desktop=1";
constexpr std::string_view localUrl = "vane://localhost/index.html";

// The program's authority (the whole catalogue, no grant) and its command groups.
struct Shell {
    quorvane::CommandAuthority authority{quorvane::buildPermissionCatalogue(),
                                         quorvane::ResolvedAccessTable{}};
    quorvane::SeededHashMap<Json> pluginSettings;
    vane::CommandGroups groups = vane::CommandGroups::builtIn(pluginSettings);
};

const Shell& shell() {
    static const Shell instance;
    return instance;
}

Json fuzzedValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: return nullptr;
    case 1: return in.ConsumeBool();
    case 2: return in.ConsumeIntegral<std::int64_t>();
    case 3: return in.ConsumeFloatingPoint<double>();
    case 4: return Json::array({in.ConsumeRandomLengthString(16)});
    case 5: return Json::object({{in.ConsumeRandomLengthString(8), nullptr}});
    default: {
        Json parsed = Json::parse(in.ConsumeRandomLengthString(64), nullptr, false);
        return parsed.is_discarded() ? Json(nullptr) : parsed;
    }
    }
}

// A message object with fuzzed members; strings that are not UTF-8 travel as JSON text does
// when a page sends them (the shell gets what the page's JSON serialisation made of them).
std::string fuzzedMessage(FuzzedDataProvider& in) {
    Json message = Json::object();
    const int commandShape = in.ConsumeIntegralInRange(0, 7);
    std::string command = in.ConsumeRandomLengthString(256);
    if (in.ConsumeBool()) command = std::string(vane::groupCommandPrefix) + command;
    if (commandShape == 0) command = std::string(vane::channelFetchCommand);
    if (commandShape < 6) message["command"] = command;
    if (commandShape == 6) message["command"] = fuzzedValue(in);

    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: break;
    case 1: message["key"] = in.ConsumeRandomLengthString(80); break;
    case 2: message["key"] = fuzzedValue(in); break;
    case 3: message["key"] = std::string(runKey.substr(0, runKey.size() - 1)); break;
    default: message["key"] = std::string(runKey); break;
    }
    if (in.ConsumeIntegralInRange(0, 7) != 0) message["args"] = fuzzedValue(in);
    if (in.ConsumeBool()) message[in.ConsumeRandomLengthString(8)] = fuzzedValue(in);
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Expected {
    enum class Kind { Dropped, Refused, NotFound, Exempt } kind;
    std::string command;
};

// What the page must get, read from the message on its own.
Expected expectedFor(std::string_view messageJson, PageOrigin::Kind origin) {
    const Json message = Json::parse(messageJson, nullptr, false);
    if (!message.is_object()) return {Expected::Kind::Dropped, {}};
    const auto key = message.find("key");
    if (key == message.end() || !key->is_string() || key->get_ref<const std::string&>() != runKey) {
        return {Expected::Kind::Dropped, {}};
    }
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string() || !message.contains("args")) {
        return {Expected::Kind::Dropped, {}};
    }
    std::string text = command->get<std::string>();
    if (text == vane::channelFetchCommand) return {Expected::Kind::Exempt, text};
    if (origin == PageOrigin::Kind::Local && !text.starts_with(vane::groupCommandPrefix)) {
        return {Expected::Kind::NotFound, text};
    }
    return {Expected::Kind::Refused, text};
}

bool holdsSurrogateEscape(std::string_view json) {
    for (std::size_t i = json.find("\\u"); i != std::string_view::npos && i + 3 < json.size();
         i = json.find("\\u", i + 1)) {
        const char c = json[i + 2];
        const char d = json[i + 3];
        if ((c == 'd' || c == 'D') &&
            std::string_view("89abcdefABCDEF").find(d) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

Expected::Kind kindOf(const vane::Decision& decision) {
    if (std::holds_alternative<vane::Refused>(decision)) return Expected::Kind::Refused;
    if (std::holds_alternative<vane::NotFound>(decision)) return Expected::Kind::NotFound;
    if (std::holds_alternative<vane::Exempt>(decision)) return Expected::Kind::Exempt;
    return Expected::Kind::Dropped;
}

// The command that a decision's answer carries.
std::string commandIn(const vane::Decision& decision) {
    constexpr std::size_t start = std::string_view("Command ").size();
    const auto between = [&](const std::string& text, std::string_view end) {
        return text.size() >= start + end.size() && text.ends_with(end)
                   ? text.substr(start, text.size() - start - end.size())
                   : std::string();
    };
    if (const auto* refused = std::get_if<vane::Refused>(&decision)) {
        return between(refused->text, " not allowed by ACL");
    }
    if (const auto* notFound = std::get_if<vane::NotFound>(&decision)) {
        return between(notFound->text, " not found");
    }
    if (std::holds_alternative<vane::Exempt>(decision))
        return std::string(vane::channelFetchCommand);
    return {};
}

// Local: "vane://localhost" in any case, then the end or "/", "?" or "#" (no user part, no port),
// whatever the rest holds.
PageOrigin::Kind expectedOrigin(std::string_view url) {
    const std::string lower = quorvane::asciiLowered(url.substr(0, 17));
    const bool local =
        lower.starts_with("vane://localhost") &&
        (lower.size() == 16 || std::string_view("/?#").find(lower[16]) != std::string_view::npos);
    return local ? PageOrigin::Kind::Local : PageOrigin::Kind::Remote;
}

// A refusal or a not-found answer: the decision carries the text, and the page's call fails with
// exactly that text.
template <class Kind>
void checkRejected(const vane::DecidedMessage& decided, const std::optional<vane::Answer>& answer,
                   const std::string& text) {
    const auto* decision = std::get_if<Kind>(&decided.decision);
    FUZZ_CHECK(decision != nullptr);
    FUZZ_CHECK(decision->text == text);
    FUZZ_CHECK(answer.has_value() && std::holds_alternative<vane::Rejected>(*answer));
    FUZZ_CHECK(std::get<vane::Rejected>(*answer).text == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::string url;
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: url = panelUrl; break;
    case 1: url = localUrl; break;
    default: url = in.ConsumeRandomLengthString(96); break;
    }
    const std::string messageJson =
        in.ConsumeBool() ? in.ConsumeRemainingBytesAsString() : fuzzedMessage(in);

    const PageOrigin::Kind origin = vane::classifyPage(url);
    FUZZ_CHECK(origin == expectedOrigin(url));

    const vane::PageContext page{"main", "main", url};
    const vane::JsonMessage view(messageJson);
    const vane::DecidedMessage decided = vane::decideMessage(view, runKey, page, shell().authority);
    // A lone surrogate's escape (which a page's JSON serialisation writes for a JavaScript string
    // that holds one) reads as U+FFFD in the shell, where the oracle's parser refuses the text:
    // for such messages only the answer's agreement with the decision is checked.
    const Expected expected = holdsSurrogateEscape(messageJson)
                                  ? Expected{kindOf(decided.decision), commandIn(decided.decision)}
                                  : expectedFor(messageJson, origin);
    const std::optional<vane::Answer> answer = vane::answerFor(decided, shell().groups);

    // Nothing is granted, so nothing is ever allowed.
    FUZZ_CHECK(!std::holds_alternative<vane::Allowed>(decided.decision));
    // The message costs what its answer needs: the key is asked for first, the command only with
    // the run's key, and the arguments become data only for the channel fetch.
    const std::vector<std::string>& asked = view.asked();
    FUZZ_CHECK(!asked.empty() && asked[0] == "object");
    FUZZ_CHECK(asked.size() < 2 || asked[1] == "text:key");
    const bool keyed = asked.size() > 2;
    FUZZ_CHECK(!keyed || asked[2] == "text:command");
    FUZZ_CHECK(keyed || expected.kind == Expected::Kind::Dropped ||
               holdsSurrogateEscape(messageJson));
    const bool readArgs = std::find(asked.begin(), asked.end(), "data:args") != asked.end();
    FUZZ_CHECK(readArgs == std::holds_alternative<vane::Exempt>(decided.decision));

    switch (expected.kind) {
    case Expected::Kind::Dropped: {
        const auto* dropped = std::get_if<vane::Dropped>(&decided.decision);
        FUZZ_CHECK(dropped != nullptr);
        FUZZ_CHECK(!answer.has_value());
        FUZZ_CHECK(decided.command.empty());
        FUZZ_CHECK(!dropped->reason.empty() && dropped->reason.size() < 200);
        FUZZ_CHECK(dropped->reason.find('\n') == std::string::npos);
        FUZZ_CHECK(dropped->reason.find(runKey) == std::string::npos);
        FUZZ_CHECK(dropped->reason.find(runKey.substr(0, 16)) == std::string::npos);
        break;
    }
    case Expected::Kind::Refused:
        checkRejected<vane::Refused>(decided, answer,
                                     "Command " + expected.command + " not allowed by ACL");
        break;
    case Expected::Kind::NotFound:
        checkRejected<vane::NotFound>(decided, answer,
                                      "Command " + expected.command + " not found");
        break;
    case Expected::Kind::Exempt:
        FUZZ_CHECK(std::holds_alternative<vane::Exempt>(decided.decision));
        FUZZ_CHECK(answer.has_value());
        if (const auto* rejected = std::get_if<vane::Rejected>(&*answer)) {
            FUZZ_CHECK(rejected->text != vane::refusalText(expected.command));
        }
        break;
    }
    return 0;
}
