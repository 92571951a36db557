#include "shell/core/download_names.hpp"

#include <cerrno>
#include <utility>
#include <vector>

#include "base/utf8.hpp"

namespace vane {
namespace {

// How many numbers in a row are tried, before the folder is read and after it.
constexpr unsigned numbersTried = 8;

// How many folder and name pairs a run remembers the next number of: a page can start
// downloads under any number of names, and a forgotten name is only read for again.
constexpr std::size_t maxRemembered = 4096;

// Where the extension of a name begins (its last "."), or npos when it has none: a dot that
// begins the name or ends it does not start one.
std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return std::string_view::npos;
    }
    return dot;
}

// The first `bytes` bytes of `text`, less a UTF-8 sequence that they would cut.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
    return text.substr(0, quorvane::utf8BoundaryAtOrBefore(text, bytes));
}

std::string shortened(std::string name) {
    if (name.size() <= maxDownloadNameBytes) return name;
    std::string_view view(name);
    std::size_t dot = extensionStart(view);
    // An extension that would take most of the room is not kept apart.
    if (dot != std::string_view::npos && view.size() - dot > maxDownloadNameBytes / 4) {
        dot = std::string_view::npos;
    }
    if (dot == std::string_view::npos) return std::string(utf8Prefix(view, maxDownloadNameBytes));
    const std::string_view extension = view.substr(dot);
    return std::string(utf8Prefix(view.substr(0, dot), maxDownloadNameBytes - extension.size())) +
           std::string(extension);
}

}  // namespace

std::string safeDownloadName(std::string_view suggested) {
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
    std::string name;
    name.reserve(suggested.size());
    for (const char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        name.push_back(byte < 0x20 || byte == 0x7F ? '_' : c);
    }
    const std::size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos) return std::string(fallbackDownloadName);
    name.erase(0, first);
    return shortened(std::move(name));
}

DownloadPlan planDownload(const char* configuredFolder, const char* home, const char* suggested) {
    std::filesystem::path folder =
        configuredFolder != nullptr ? configuredFolder : std::filesystem::path(home) / "Downloads";
    std::string staging = (folder / ".vane-download-XXXXXX").string();
    return {std::move(folder), std::move(staging),
            safeDownloadName(suggested != nullptr ? suggested : "")};
}

std::string numberedDownloadName(std::string_view name, unsigned number) {
    if (number == 0) return std::string(name);
    const std::string suffix = " (" + std::to_string(number) + ")";
    const std::size_t dot = extensionStart(name);
    if (dot == std::string_view::npos) return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

std::optional<unsigned> downloadNameNumber(std::string_view name, std::string_view entry) {
    if (entry == name) return 0;
    const std::size_t dot = extensionStart(name);
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
    // The stem, " (", at least one digit, ")", the extension.
    if (entry.size() < stem.size() + extension.size() + 4 || !entry.starts_with(stem) ||
        !entry.ends_with(extension)) {
        return std::nullopt;
    }
    std::string_view number =
        entry.substr(stem.size(), entry.size() - stem.size() - extension.size());
    if (!number.starts_with(" (") || !number.ends_with(')')) return std::nullopt;
    number = number.substr(2, number.size() - 3);
    if (number.empty() || number.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (const char digit : number) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(digit - '0');
        if (value > maxDownloadNameNumber) return std::nullopt;
    }
    return value;
}

DownloadNumbering::Placement DownloadNumbering::place(std::string_view folder,
                                                      std::string_view name, const Move& move,
                                                      const Read& read) {
    const std::string key = std::string(folder) + '\0' + std::string(name);
    if (next_.size() >= maxRemembered && !next_.contains(key)) next_.clear();
    Next& next = next_[key];
    // A name met for the first time is tried as it is, and the folder read once it is taken.
    unsigned tries = next.number == 0 && next.taken.empty() ? 1 : numbersTried;
    const auto known = [&](unsigned number) { return !next.taken.empty() && next.taken[number]; };
    for (;;) {
        while (next.number <= maxDownloadNameNumber && known(next.number)) ++next.number;
        if (tries > 0 && next.number <= maxDownloadNameNumber) {
            --tries;
            const unsigned number = next.number;
            const int error = move(number);
            if (error != 0 && error != EEXIST) return {Placement::Kind::failed, number, error};
            if (!next.taken.empty()) next.taken[number] = true;
            ++next.number;
            if (error == 0) return {Placement::Kind::moved, number};
            continue;
        }
        if (!next.taken.empty()) return {Placement::Kind::noFreeName};
        next.taken.assign(maxDownloadNameNumber + 1, false);
        read([&](std::string_view entry) {
            if (const std::optional<unsigned> number = downloadNameNumber(name, entry)) {
                next.taken[*number] = true;
            }
        });
        next.number = 0;
        tries = numbersTried;
    }
}

}  // namespace vane
