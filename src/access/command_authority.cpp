#include "access/command_authority.hpp"

#include <algorithm>
#include <utility>

namespace quorvane {
namespace {

constexpr std::size_t none = std::string_view::npos;

// "*" matches any run of bytes, the empty one included; with `anyOne`, "?" matches one byte.
// Every other byte matches itself. Linear backtracking: only the last "*" is ever retried, which
// is enough when every "*" matches anything.
bool wildcardMatch(std::string_view pattern, std::string_view text, bool anyOne) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = none;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == text[t] || (anyOne && pattern[p] == '?'))) {
            ++p;
            ++t;
        } else if (star != none) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// Where the scheme and authority of an address end: at the first "/", "?" or "#" after "://".
std::size_t authorityEnd(std::string_view url, std::size_t schemeEnd) {
    const std::size_t end = url.find_first_of("/?#", schemeEnd + 3);
    return end == none ? url.size() : end;
}

// Scheme and authority are matched apart from the rest, so that a "*" in a host pattern cannot
// stretch over a "/" and let "https://*.example.com/*" match "https://evil.test/.example.com/".
bool urlMatches(std::string_view pattern, std::string_view url) {
    const std::size_t patternScheme = pattern.find("://");
    if (patternScheme == none) {
        return wildcardMatch(pattern, url, false);
    }
    const std::size_t urlScheme = url.find("://");
    if (urlScheme == none) {
        return false;
    }
    const std::size_t patternSplit = authorityEnd(pattern, patternScheme);
    const std::size_t urlSplit = authorityEnd(url, urlScheme);
    return wildcardMatch(pattern.substr(0, patternSplit), url.substr(0, urlSplit), false) &&
           wildcardMatch(pattern.substr(patternSplit), url.substr(urlSplit), false);
}

bool anyLabelMatches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(), [label](const std::string& pattern) {
        return wildcardMatch(pattern, label, true);
    });
}

bool appliesTo(const AccessEntry& entry, std::string_view windowLabel,
               std::string_view webviewLabel, const PageOrigin& origin) {
    if (!anyLabelMatches(entry.windowLabels, windowLabel) &&
        !anyLabelMatches(entry.webviewLabels, webviewLabel)) {
        return false;
    }
    if (const auto* remote = std::get_if<RemotePages>(&entry.origin)) {
        return origin.kind == PageOrigin::Kind::Remote &&
               urlMatches(remote->urlPattern, origin.url);
    }
    return origin.kind == PageOrigin::Kind::Local;
}

}  // namespace

StateStore::StateStore(StateStore&& other) {
    const std::lock_guard lock(other.mutex_);
    values_ = std::move(other.values_);
}

StateStore& StateStore::operator=(StateStore&& other) {
    if (this != &other) {
        const std::scoped_lock lock(mutex_, other.mutex_);
        values_ = std::move(other.values_);
    }
    return *this;
}

bool StateStore::empty() const {
    const std::lock_guard lock(mutex_);
    return values_.empty();
}

CommandAuthority::CommandAuthority(PermissionCatalogue catalogue, ResolvedAccessTable table)
    : catalogue_(std::move(catalogue)),
      allowedByCommand_(std::move(table.allowedByCommand)),
      deniedByCommand_(std::move(table.deniedByCommand)),
      commandScopes_(std::move(table.commandScopes)),
      globalScopes_(std::move(table.globalScopes)),
      checksAppCommands_(table.checksAppCommands) {
    for (const auto& entry : commandScopes_) {
        commandScopeCaches_.try_emplace(commandScopeCaches_.end(), entry.first);
    }
}

std::optional<std::vector<const AccessEntry*>> CommandAuthority::resolve(
    std::string_view command, std::string_view windowLabel, std::string_view webviewLabel,
    const PageOrigin& origin) const {
    const auto* allowed = allowedByCommand_.find(command);
    if (allowed == nullptr) {
        return std::nullopt;
    }
    const auto applies = [&](const AccessEntry& entry) {
        return appliesTo(entry, windowLabel, webviewLabel, origin);
    };
    if (const auto* denied = deniedByCommand_.find(command);
        denied != nullptr && std::any_of(denied->begin(), denied->end(), applies)) {
        return std::nullopt;
    }
    std::vector<const AccessEntry*> granting;
    for (const AccessEntry& entry : *allowed) {
        if (applies(entry)) {
            granting.push_back(&entry);
        }
    }
    if (granting.empty()) {
        return std::nullopt;
    }
    return granting;
}

}  // namespace quorvane
